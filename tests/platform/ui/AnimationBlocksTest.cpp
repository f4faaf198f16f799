// The animation blocks being recorded belong to the session: a block that ends by an exception leaves nothing
// recording after it, in its session or the next, and outside a session nothing animates.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>

#include "platform/ui/Animation.h"
#include "platform/ui/View.h"
#include "support/SimPhone.h"

namespace {

// Moves a view with no block open: the move shows at once.
bool movesAtOnce(testing_support::SimPhone& phone) {
    auto view = std::make_shared<ui::View>(graphics::Rect{0, 0, 10, 10});
    view->setCenter({100, 100});
    phone.runFor(0.01);
    return view->presentationCenter().x == 100 && ui::detail::currentTransaction() == nullptr;
}

TEST(AnimationBlocksTest, ABlockThatThrowsLeavesNothingOpen) {
    std::optional<testing_support::SimPhone> phone(std::in_place);
    auto view = std::make_shared<ui::View>(graphics::Rect{0, 0, 10, 10});
    EXPECT_THROW(ui::animateWithDuration(1.0,
                                         [&] {
                                             view->setCenter({50, 50});
                                             throw std::runtime_error("a failing block");
                                         }),
                 std::runtime_error);
    phone->runFor(0.5);
    EXPECT_GT(view->presentationCenter().x, 5) << "what the block changed before it threw still animates";
    EXPECT_LT(view->presentationCenter().x, 50);
    EXPECT_TRUE(movesAtOnce(*phone)) << "in the same session";
    phone.reset();

    EXPECT_EQ(ui::detail::currentTransaction(), nullptr) << "between sessions";
    view->setCenter({7, 7});
    EXPECT_EQ(view->presentationCenter().x, 7);
    phone.emplace();
    EXPECT_TRUE(movesAtOnce(*phone)) << "in the next session";
}

TEST(AnimationBlocksTest, NestedBlocksRecordIntoTheInnermost) {
    testing_support::SimPhone phone;
    auto outer = std::make_shared<ui::View>(graphics::Rect{0, 0, 10, 10});
    auto inner = std::make_shared<ui::View>(graphics::Rect{0, 0, 10, 10});
    ui::animateWithDuration(1.0, [&] {
        ui::animateWithDuration(0.2, [&] { inner->setCenter({105, 5}); });
        outer->setCenter({105, 5});
    });
    phone.runFor(0.3);
    EXPECT_EQ(inner->presentationCenter().x, 105) << "the inner block's 0.2 s are over";
    EXPECT_LT(outer->presentationCenter().x, 105) << "the outer block's second is not";
}

}  // namespace
