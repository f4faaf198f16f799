// Alerts show one at a time, like a phone's: show() returns at once, a later alert waits until the one on
// screen is closed, and while an alert is up no touch reaches the screen beneath it.
#include <gtest/gtest.h>

#include "automation/User.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "support/SimPhone.h"

namespace {

// Keeps the title beside the index, because each alert here has a single button and the index
// alone would not tell two alerts apart.
struct Recorder : ui::AlertViewDelegate {
    std::vector<std::pair<std::string, int>> clicks;
    void alertViewClickedButtonAtIndex(ui::AlertView& alert, int index) override {
        clicks.emplace_back(alert.title(), index);
    }
};

class AlertTest : public ::testing::Test {
protected:
    // The member initialisers have run by now, with the phone first, so the session exists before
    // any view is made. The button covers the bottom 80 points of the screen, y from 400 to 480.
    AlertTest() {
        window = std::make_shared<ui::Window>(graphics::Rect{0, 0, 320, 480});
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        button->addAction("press", [this](const std::shared_ptr<ui::View>&) { ++presses; });
        root->view()->addSubview(button);
    }

    // "Close" is the one button and so has index 0, the index the recorder is expected to receive.
    std::shared_ptr<ui::AlertView> alert(const std::string& title) {
        return std::make_shared<ui::AlertView>(title, "Message of " + title, recorder, std::nullopt,
                                               std::vector<std::string>{"Close"});
    }

    testing_support::SimPhone phone;
    std::shared_ptr<ui::ViewController> root = std::make_shared<ui::ViewController>();
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::Button> button = std::make_shared<ui::Button>(graphics::Rect{0, 400, 320, 80});
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    int presses = 0;
};

TEST_F(AlertTest, ALaterAlertWaitsUntilTheOneOnScreenIsClosed) {
    alert("First")->show();
    alert("Second")->show();  // the alerts are held by the application, not by the caller
    // The journal gets an entry when an alert comes on screen, not when show() is called, so the
    // waiting alert has none yet.
    auto shown = phone.journal().all("alert");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].field("title"), "First");
    EXPECT_EQ(shown[0].field("message"), "Message of First");
    EXPECT_EQ(shown[0].field("buttons"), "Close");

    // Closing the first alert brings up the second within the same call: the test does not run the
    // clock before it looks for the new entry.
    automation::User().closeAlert("Close");
    ASSERT_EQ(phone.journal().count("alert"), 2u);
    EXPECT_EQ(phone.journal().last("alert")->field("title"), "Second");
    automation::User().closeAlert("Close");
    EXPECT_EQ(recorder->clicks, (std::vector<std::pair<std::string, int>>{{"First", 0}, {"Second", 0}}));
    EXPECT_EQ(ui::Application::sharedApplication().visibleAlert(), nullptr);
    // With nothing left on screen, closing is an error and not a silent no-op.
    EXPECT_THROW(automation::User().closeAlert("Close"), automation::ActionError);
}

TEST_F(AlertTest, WhileAnAlertIsUpTouchesGoToItAlone) {
    auto& app = ui::Application::sharedApplication();
    auto shown = alert("Blocking");
    shown->show();
    // The centre of the button: x 0 to 320, y 400 to 480.
    app.tap({160, 440});  // on the button beneath, outside the alert's box
    EXPECT_EQ(presses, 0);
    EXPECT_TRUE(shown->isVisible());
    // The scripted user finds the button by its action's name and is refused with an error, where
    // the raw tap above was merely swallowed.
    EXPECT_THROW(automation::User().tap("press"), automation::ActionError);
    EXPECT_THROW(automation::User().closeAlert("OK"), automation::ActionError) << "no such button";

    // The place is asked of the alert, so the test does not depend on how the alert lays out its
    // box.
    const auto close = shown->buttonFrame(0);
    app.tap({close.midX(), close.midY()});
    EXPECT_FALSE(shown->isVisible());
    ASSERT_EQ(recorder->clicks.size(), 1u);
    // The same tap as before now counts, which shows that it was the alert that held it back.
    app.tap({160, 440});
    EXPECT_EQ(presses, 1);
}

}  // namespace
