// Views that say what their picture depends on are composed only where they changed: a change of any such
// property redraws the view (and gives the same bytes as drawing the whole screen afresh), and a view left as
// it is draws nothing in the next frame.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/contacts/PeopleListView.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/SameBytes.h"
#include "platform/messaging/MessageBubbleView.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "support/SimPhone.h"

namespace {

using graphics::Color;
using graphics::Rect;

// `make` returns a view without a parent, which the test adds to the screen. `change` also gets
// the phone, because for the spinner the change is the passing of time.
struct PropertyCase {
    const char* name;
    std::function<std::shared_ptr<ui::View>()> make;
    std::function<void(ui::View&, testing_support::SimPhone&)> change;
};

// Wraps a change written for one view class into the form PropertyCase holds. V is named at the
// call, since it cannot be deduced from a lambda, and it must be the class that `make` builds
// because the cast is unchecked.
template <class V>
std::function<void(ui::View&, testing_support::SimPhone&)> on(std::function<void(V&)> change) {
    return [change = std::move(change)](ui::View& v, testing_support::SimPhone&) { change(static_cast<V&>(v)); };
}

std::shared_ptr<ui::View> field(const std::string& text) {
    auto f = std::make_shared<ui::TextField>(Rect{20, 60, 200, 40});
    // Set for all fields, but the case that changes it starts from an empty text, so that the
    // placeholder is what the field shows.
    f->setPlaceholder("Number");
    f->setText(text);
    return f;
}

std::shared_ptr<ui::View> notes(const std::string& text) {
    auto v = std::make_shared<ui::TextView>(Rect{20, 60, 200, 120});
    v->setText(text);
    return v;
}

// `view` holding the keyboard.
std::shared_ptr<ui::View> editing(std::shared_ptr<ui::View> view) {
    // Done before the view has a parent, so it already holds the keyboard in the first frame
    // composed with it. Whoever removes the view must take the keyboard from it again.
    view->becomeFirstResponder();
    return view;
}

std::shared_ptr<ui::View> spinner(bool animating) {
    auto s = std::make_shared<ui::ActivityIndicatorView>(Rect{100, 100, 20, 20},
                                                         ui::ActivityIndicatorView::kStyleWhiteLarge);
    if (animating) s->startAnimating();
    return s;
}

std::shared_ptr<ui::View> people() {
    std::vector<std::string> names;
    // Enough rows to overflow a list 300 points high, so that it has somewhere to scroll.
    for (int i = 0; i < 40; ++i) names.push_back("Person " + std::to_string(i));
    return std::make_shared<contacts::PeopleListView>(Rect{0, 40, 320, 300}, std::move(names), nullptr);
}

std::shared_ptr<ui::View> bubble(const std::string& text) {
    auto b = std::make_shared<messaging::MessageBubbleView>(Rect{20, 60, 280, 100});
    b->setText(text);
    return b;
}

// No delegate listens here: the weak pointer is empty. "Close" has index 0, which the test uses to
// dismiss the alert.
std::shared_ptr<ui::AlertView> alert(const std::string& title) {
    return std::make_shared<ui::AlertView>(title, "A message long enough to be set in two lines or more.",
                                           std::weak_ptr<ui::AlertViewDelegate>{}, std::nullopt,
                                           std::vector<std::string>{"Close", "Call"});
}

class DescribedViewsTest : public ::testing::Test {
protected:
    DescribedViewsTest() {
        window_ = std::make_shared<ui::Window>(Rect{0, 0, 320, 480});
        window_->setRootViewController(root_);
        window_->makeKeyAndVisible();
        root_->view()->setBackgroundColor(Color{0.1, 0.2, 0.3, 1});
    }

    // Composes a frame and holds it to a whole recomposition.
    ui::ComposedScreen compose(const std::string& what) {
        // Composing builds on the frame before and reports in `damaged` what it redrew. Each call
        // thus becomes the starting point of the next, and a second call with nothing changed in
        // between must report an empty rectangle.
        auto frame = ui::Compositor::composeScreen(kScale);
        // Taken at the same clock time as the frame, so animated views such as the spinner are in
        // the same state in both pictures.
        const auto whole = ui::Compositor::renderWholeScreen(kScale);
        EXPECT_TRUE(same_bytes::same(same_bytes::pictureOf(frame.image->cairoSurface()),
                                     same_bytes::pictureOf(whole->cairoSurface())))
            << what;
        return frame;
    }

    // Pixels per point: the 320 by 480 screen is composed as 640 by 960 pixels. Damage is in those
    // pixels, so comparing it with a view's frame needs this factor.
    static constexpr double kScale = 2;
    testing_support::SimPhone phone_;
    std::shared_ptr<ui::ViewController> root_ = std::make_shared<ui::ViewController>();
    std::shared_ptr<ui::Window> window_;
};

// `r` is in pixels and `points` in points, so the latter is scaled first. Rectangles that only
// touch do not intersect: a field from x 20 to 220 spans pixels 40 to 440 at scale 2, and damage
// starting at 440 lies outside it.
bool intersects(const device::PixelRect& r, Rect points, double scale) {
    return r.x < (points.maxX() * scale) && points.minX() * scale < r.x + r.width && r.y < points.maxY() * scale &&
           points.minY() * scale < r.y + r.height;
}

TEST_F(DescribedViewsTest, AChangedPropertyRedrawsTheViewAndNothingElseChanges) {
    const PropertyCase cases[] = {
        {"field text", [] { return field("5550"); }, on<ui::TextField>([](auto& f) { f.setText("5551"); })},
        {"field placeholder", [] { return field(""); }, on<ui::TextField>([](auto& f) { f.setPlaceholder("Phone"); })},
        {"field colour", [] { return field("5550"); },
         on<ui::TextField>([](auto& f) { f.setTextColor(Color::redColor()); })},
        {"field font", [] { return field("5550"); },
         on<ui::TextField>([](auto& f) { f.setFont(graphics::Font::boldSystemFont(20)); })},
        {"field alignment", [] { return field("5550"); },
         on<ui::TextField>([](auto& f) { f.setTextAlignment(ui::kTextAlignmentRight); })},
        {"field background", [] { return field("5550"); },
         on<ui::TextField>([](auto& f) { f.setBackgroundColor(Color::yellowColor()); })},
        {"field takes the keyboard", [] { return field("5550"); },
         on<ui::TextField>([](auto& f) { f.becomeFirstResponder(); })},
        {"field cursor", [] { return editing(field("5550")); }, on<ui::TextField>([](auto& f) {
             // An empty range moves the cursor and selects nothing. The field is already being
             // edited, so this does not mix with the change of taking the keyboard.
             f.setSelectedRange({1, 0});
         })},
        {"notes text", [] { return notes("Call me"); }, on<ui::TextView>([](auto& v) { v.setText("Call me now"); })},
        {"notes colour", [] { return notes("Call me"); },
         on<ui::TextView>([](auto& v) { v.setTextColor(Color::blueColor()); })},
        {"notes font", [] { return notes("Call me"); },
         on<ui::TextView>([](auto& v) { v.setFont(graphics::Font::systemFont(13)); })},
        {"notes typing", [] { return editing(notes("Call me")); },
         on<ui::TextView>([](auto& v) { v.insertText("!"); })},
        {"notes cursor", [] { return editing(notes("Call me")); }, on<ui::TextView>([](auto& v) {
             v.setSelectedRange({2, 0});
         })},
        {"spinner style", [] { return spinner(true); },
         on<ui::ActivityIndicatorView>([](auto& s) { s.setStyle(ui::ActivityIndicatorView::kStyleGray); })},
        {"spinner starts", [] { return spinner(false); },
         on<ui::ActivityIndicatorView>([](auto& s) { s.startAnimating(); })},
        {"spinner turns a step", [] { return spinner(true); },
         [](ui::View&, testing_support::SimPhone& phone) { phone.runFor(1.0 / 12); }},
        {"list scrolls", people, on<contacts::PeopleListView>([](auto& l) { l.setScrollOffset(30); })},
        {"list background", people,
         on<contacts::PeopleListView>([](auto& l) { l.setBackgroundColor(Color::grayColor()); })},
        {"bubble text", [] { return bubble("I may have had too much to drink."); },
         on<messaging::MessageBubbleView>([](auto& b) { b.setText("Please call me."); })},
        {"bubble appears", [] { return bubble(""); },
         on<messaging::MessageBubbleView>([](auto& b) { b.setText("Please call me."); })},
    };
    for (const auto& c : cases) {
        auto view = c.make();
        root_->view()->addSubview(view);
        // Draws the newly added view, along with whatever removing the last case's view uncovered,
        // so that the damage checked below belongs to this view alone.
        compose(c.name);
        // Needed beside the check for a redraw: a view that redrew itself in every frame would
        // pass that one and fail here.
        EXPECT_TRUE(compose(std::string(c.name) + ", left as it is").damaged.empty()) << c.name;
        c.change(*view, phone_);
        const auto changed = compose(std::string(c.name) + ", changed");
        // Overlap is enough to ask for, because compose() has compared the whole screen: anything
        // that changed outside the damage would have made the bytes differ.
        EXPECT_TRUE(intersects(changed.damaged, view->frame(), kScale)) << c.name << ": the view is redrawn";
        EXPECT_TRUE(compose(std::string(c.name) + ", changed and left").damaged.empty()) << c.name;
        // The keyboard is given up while the view is still on screen. Otherwise it could stay with
        // a view that is gone and change what the next case composes.
        if (view->isFirstResponder()) view->resignFirstResponder();
        view->removeFromSuperview();
    }
}

TEST_F(DescribedViewsTest, ASpinnerWithinOneStepAndAStillTextDrawNothing) {
    auto s = spinner(true);
    // Moves the spinner to y 300 to 320, well away from the field at y 60 to 100, so the damage of
    // one cannot touch the other.
    s->setFrame({100, 300, 20, 20});
    auto f = field("5550");
    root_->view()->addSubview(s);
    root_->view()->addSubview(f);
    // Puts the first frame a little inside the spinner's first step, clear of the boundary where
    // rounding could decide which spoke leads.
    phone_.runFor(0.01);
    compose("first frame");
    phone_.runFor(1.0 / 24);  // the same spoke leads until the twelfth of a second is up
    EXPECT_TRUE(compose("within a step").damaged.empty());
    // The clock now stands at 0.01 + 1/24 + 1/12 = 0.135 s. The steps change at 0.083 and 0.167 s,
    // so exactly one has passed since the first frame.
    phone_.runFor(1.0 / 12);
    const auto turned = compose("a step on");
    EXPECT_FALSE(turned.damaged.empty());
    EXPECT_FALSE(intersects(turned.damaged, f->frame(), kScale)) << "only the spinner is redrawn";
}

TEST_F(DescribedViewsTest, AnAlertOnScreenDrawsNothingUntilItChanges) {
    compose("before the alert");
    // The test keeps no pointer to the alert, so the application must keep it alive.
    alert("First")->show();
    EXPECT_FALSE(compose("the alert comes").damaged.empty());
    EXPECT_TRUE(compose("the alert stays").damaged.empty());
    alert("Second")->show();  // waits for the first
    EXPECT_TRUE(compose("a second alert waiting").damaged.empty());
    ASSERT_NE(ui::Application::sharedApplication().visibleAlert(), nullptr);
    // Dismissed without animation, so the second alert can be composed in the next frame without
    // running the clock.
    ui::Application::sharedApplication().visibleAlert()->dismissWithClickedButtonIndex(0, false);
    // The two alerts differ in their title, so a frame without damage would mean that the first
    // one's picture was still shown.
    EXPECT_FALSE(compose("the second alert replaces the first").damaged.empty());
    EXPECT_TRUE(compose("the second alert stays").damaged.empty());
}

}  // namespace
