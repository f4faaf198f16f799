// The application's three layouts, loaded against controllers with the same outlet and action tables
// as the screens', on each supported screen size.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "devices/sim/SimDevice.h"
#include "platform/graphics/Font.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/KeyboardPainter.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutLoader.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"
#include "support/SimPhone.h"

namespace {

using testing_support::SimPhone;

// The third field is left out, so each action made this way is required: a layout that does not
// use it fails to load. What the action does plays no part in these tests.
ui::ActionSlot noop(const std::string& name) {
    return {name, [](const std::shared_ptr<ui::View>&) {}};
}

// Loading is itself a check here: a name in the layout that is not in these tables, an outlet of
// another type, or a required entry the layout lacks throws LayoutError and fails the test.
class MainScreen : public ui::ViewController {
public:
    std::shared_ptr<ui::ImageView> cross, dash, level;
    std::shared_ptr<ui::Label> speedLbl, distanceLbl, sttLbl;
    std::shared_ptr<ui::Button> startBtn, setupBtn;
    std::shared_ptr<ui::View> emergency;
    std::vector<ui::Outlet> outlets() override {
        return {ui::outlet("cross", cross, "ImageView"),         ui::outlet("dash", dash, "ImageView"),
                ui::outlet("level", level, "ImageView"),         ui::outlet("speedLbl", speedLbl, "Label"),
                ui::outlet("distanceLbl", distanceLbl, "Label"), ui::outlet("sttLbl", sttLbl, "Label"),
                ui::outlet("startBtn", startBtn, "Button"),      ui::outlet("setupBtn", setupBtn, "Button"),
                ui::outlet("emergency", emergency, "View")};
    }
    std::vector<ui::ActionSlot> actions() override { return {noop("start"), noop("setup")}; }
};

// Has to be a text view delegate, since the layout names its owner as the delegate of `message`.
class SetupScreen : public ui::ViewController, public ui::TextViewDelegate {
public:
    std::shared_ptr<ui::TextView> message;
    std::shared_ptr<ui::TextField> contact;
    std::shared_ptr<ui::Label> name;
    std::vector<ui::Outlet> outlets() override {
        return {ui::outlet("message", message, "TextView"), ui::outlet("contact", contact, "TextField"),
                ui::outlet("name", name, "Label")};
    }
    std::vector<ui::ActionSlot> actions() override { return {noop("addContact"), noop("done"), noop("hideKeyboard")}; }
};

class EmergencyScreen : public ui::ViewController {
public:
    std::shared_ptr<ui::ActivityIndicatorView> act;
    std::vector<ui::Outlet> outlets() override { return {ui::outlet("act", act, "ActivityIndicatorView")}; }
    std::vector<ui::ActionSlot> actions() override {
        return {noop("callNumber"), noop("sendSMS"), noop("closeEmergency")};
    }
};

// Calls `f` with each view below `root` and its frame in the root's coordinates.
void forEachDescendant(const std::shared_ptr<ui::View>& root, graphics::Point origin,
                       const std::function<void(const std::shared_ptr<ui::View>&, graphics::Rect)>& f) {
    // Each view is visited before its own children, and the root is not visited. Frames are
    // relative to the parent, so origins add up on the way down: a child at 5,5 in a view at 10,20
    // is placed at 15,25. Transforms are not taken into account.
    for (const auto& child : root->subviews()) {
        const auto fr = child->frame();
        const graphics::Rect placed{origin.x + fr.minX(), origin.y + fr.minY(), fr.width(), fr.height()};
        f(child, placed);
        forEachDescendant(child, placed.origin, f);
    }
}

bool overlap(graphics::Rect a, graphics::Rect b) {
    // The comparisons are strict, so views that merely share an edge, such as 0..100 and 100..200,
    // do not overlap.
    return a.minX() < b.maxX() && b.minX() < a.maxX() && a.minY() < b.maxY() && b.minY() < a.maxY();
}

std::string describe(const std::shared_ptr<ui::View>& v) {
    // The loader names a view after its outlet or its action, so this is usually enough to find it
    // in the layout. A plain label has no such name and is told by its text.
    if (!v->identifier().empty()) return v->identifier();
    if (auto label = std::dynamic_pointer_cast<ui::Label>(v)) return "label \"" + label->text() + "\"";
    return "an unnamed view";
}

// Everything lies on the screen above the banner strip, controls that take taps do not overlap, and
// every text fits its view (a label may shrink its font as far as its minimum scale factor allows).
void expectWellPlaced(const std::shared_ptr<ui::View>& root, double width, double height, const std::string& where) {
    // The strip takes the bottom 50 points: on a 480 point screen everything must end by 430.
    const graphics::Rect usable{0, 0, static_cast<float>(width), static_cast<float>(height - 50)};
    std::vector<std::pair<std::shared_ptr<ui::View>, graphics::Rect>> controls;
    // Frames arrive in root coordinates, so nested views are held to the screen and not just to
    // their parent.
    forEachDescendant(root, {0, 0}, [&](const std::shared_ptr<ui::View>& v, graphics::Rect f) {
        const std::string what = where + ": " + describe(v);
        EXPECT_TRUE(f.minX() >= usable.minX() && f.maxX() <= usable.maxX() && f.minY() >= usable.minY() &&
                    f.maxY() <= usable.maxY())
            << what << " at " << f.minX() << "," << f.minY() << " " << f.width() << "x" << f.height();
        EXPECT_GT(f.width(), 0) << what;
        EXPECT_GT(f.height(), 0) << what;
        if (auto label = std::dynamic_pointer_cast<ui::Label>(v); label && !label->text().empty()) {
            // A factor of 0 means the label does not shrink, so its text must fit at full size.
            // With a factor of 0.5, text 200 points wide fits a label of 100.
            const float shrink = label->minimumScaleFactor() > 0 ? label->minimumScaleFactor() : 1;
            EXPECT_LE(label->font()->sizeOfText(label->text()).width * shrink, f.width()) << what << " does not fit";
        }
        if (auto button = std::dynamic_pointer_cast<ui::Button>(v)) {
            // The title needs 16 points to spare across the button's width.
            EXPECT_LE(button->font()->sizeOfText(button->title()).width + 16, f.width()) << what << " does not fit";
            EXPECT_GE(f.height(), 44) << what << " is too small to hit";
        }
        // The overlap check waits until the walk is done, because it needs all the placed frames
        // together.
        if (std::dynamic_pointer_cast<ui::Button>(v) || std::dynamic_pointer_cast<ui::TextInput>(v))
            controls.emplace_back(v, f);
    });
    // Starting at i + 1 compares each pair once and no control with itself. A control nested
    // inside another would count as overlapping it.
    for (std::size_t i = 0; i < controls.size(); ++i)
        for (std::size_t j = i + 1; j < controls.size(); ++j)
            EXPECT_FALSE(overlap(controls[i].second, controls[j].second))
                << where << ": " << describe(controls[i].first) << " overlaps " << describe(controls[j].first);
}

// Returns null when no button sends the action. If several do, the last one in the walk is
// returned.
std::shared_ptr<ui::Button> buttonSending(const std::shared_ptr<ui::View>& root, const std::string& action) {
    std::shared_ptr<ui::Button> found;
    forEachDescendant(root, {0, 0}, [&](const std::shared_ptr<ui::View>& v, graphics::Rect) {
        if (auto b = std::dynamic_pointer_cast<ui::Button>(v); b && b->sendsAction(action)) found = b;
    });
    return found;
}

// The parameter is the screen's width and height in points; every test below runs once for each
// size listed at the end.
class ScreenLayouts : public ::testing::TestWithParam<std::pair<double, double>> {
protected:
    // Static, so that it can be called while the fixture is still being built, to initialise
    // `phone_`. The phone is then in place before the test body loads a layout.
    static sim::SimDevice::Options options() {
        sim::SimDevice::Options o;
        o.screenWidth = GetParam().first;
        o.screenHeight = GetParam().second;
        return o;
    }
    std::string where(const std::string& layout) const {
        // The sizes are cast to int because to_string would print a double as 320.000000.
        return layout + " on " + std::to_string(static_cast<int>(GetParam().first)) + "x" +
               std::to_string(static_cast<int>(GetParam().second));
    }
    SimPhone phone_{options()};
};

// Beyond placement, this checks what the controller relies on: the nesting of its views, the
// button behind each action, and the texts shown before any reading arrives.
TEST_P(ScreenLayouts, MainScreen) {
    auto owner = std::make_shared<MainScreen>();
    auto root = ui::loadLayout("ViewController", *owner);
    expectWellPlaced(root, GetParam().first, GetParam().second, where("ViewController"));
    // The controller orders these by z-position, which only works among siblings of the root.
    for (const auto& v : std::vector<std::shared_ptr<ui::View>>{owner->cross, owner->dash, owner->level,
                                                                owner->speedLbl, owner->distanceLbl, owner->sttLbl,
                                                                owner->startBtn, owner->setupBtn, owner->emergency})
        EXPECT_EQ(v->superview(), root) << v->identifier();
    // Compares pointers, so the outlet and the action must belong to the same button.
    EXPECT_EQ(buttonSending(root, "start"), owner->startBtn);
    EXPECT_EQ(buttonSending(root, "setup"), owner->setupBtn);
    ASSERT_NE(owner->cross->image(), nullptr);
    EXPECT_EQ(owner->speedLbl->text(), "0.00");
    EXPECT_EQ(owner->distanceLbl->text(), "0.00");
    // The sway indicator turns about its centre; its picture lies within the circle its frame's width
    // spans, which must stay clear of the read-outs' panel and the status line.
    const auto c = owner->cross->frame();
    // Half the width is used above and below the centre, not half the height. A frame 120 wide
    // centred at y = 210 sweeps 150 to 270, and both neighbours must lie outside that.
    EXPECT_LT(c.midY() + c.width() / 2, owner->dash->frame().minY()) << where("ViewController");
    EXPECT_GT(c.midY() - c.width() / 2, owner->sttLbl->frame().maxY()) << where("ViewController");
}

TEST_P(ScreenLayouts, SetupScreen) {
    auto owner = std::make_shared<SetupScreen>();
    auto root = ui::loadLayout("SetupViewController", *owner);
    expectWellPlaced(root, GetParam().first, GetParam().second, where("SetupViewController"));
    EXPECT_TRUE(owner->contact->sendsAction("hideKeyboard")) << "return in the number field hides the keyboard";
    // Converted to the delegate base first, since that base has its own address within the screen
    // object.
    EXPECT_EQ(owner->message->delegate(), std::static_pointer_cast<ui::TextViewDelegate>(owner));
    EXPECT_NE(buttonSending(root, "addContact"), nullptr);
    EXPECT_NE(buttonSending(root, "done"), nullptr);
    EXPECT_FALSE(owner->message->text().empty());
    EXPECT_EQ(owner->contact->placeholder(), "Phone number");
    const float lineHeight = owner->message->font()->sizeOfText("X").height;
    EXPECT_GE(owner->message->frame().height(), 3 * lineHeight + 16)
        << where("SetupViewController") << ": room for three lines";
    // Whichever view is being typed in stays in sight above the keyboard.
    const float keyboardTop = static_cast<float>(GetParam().second) - ui::KeyboardPainter::kHeight;
    EXPECT_LE(owner->message->frame().maxY(), keyboardTop) << where("SetupViewController");
    EXPECT_LE(owner->contact->frame().maxY(), keyboardTop) << where("SetupViewController");
}

TEST_P(ScreenLayouts, EmergencyScreen) {
    auto owner = std::make_shared<EmergencyScreen>();
    // The name is used as it is spelled here; a corrected spelling would not find the layout.
    auto root = ui::loadLayout("EnergencyViewController", *owner);
    expectWellPlaced(root, GetParam().first, GetParam().second, where("EnergencyViewController"));
    for (const std::string action : {"callNumber", "sendSMS", "closeEmergency"}) {
        auto button = buttonSending(root, action);
        // Leaves the test at the first missing button, since the lines below dereference it.
        ASSERT_NE(button, nullptr) << action;
        // Stricter than the 44 points expectWellPlaced asks of every button.
        EXPECT_GE(button->frame().height(), 56) << action << " is not big enough for an unsteady hand";
        EXPECT_GE(button->font()->pointSize(), 22) << action;
    }
    // Checked straight after loading, with nothing started: the indicator must begin at rest and
    // out of sight.
    EXPECT_FALSE(owner->act->isAnimating());
    EXPECT_TRUE(owner->act->isHidden()) << "the indicator shows only while it spins";
}

INSTANTIATE_TEST_SUITE_P(Phones, ScreenLayouts,
                         ::testing::Values(std::pair{320.0, 480.0}, std::pair{320.0, 568.0}, std::pair{390.0, 844.0}),
                         [](const ::testing::TestParamInfo<std::pair<double, double>>& p) {
                             // Test names may hold only letters, digits and underscores, and must
                             // differ within the suite. The casts drop the decimal point, giving
                             // names such as 320x480.
                             return std::to_string(static_cast<int>(p.param.first)) + "x" +
                                    std::to_string(static_cast<int>(p.param.second));
                         });

}  // namespace
