/*
 * Drives the emergency screen on a simulated phone: the tests tap its controls by name and read
 * the outcome back from the phone's journal, the spinner, the status bar and the screen in front.
 * A tap on the call or message button acts only half a second later, so the tests advance
 * simulated time around that delay and also close the screen inside it. The journal gathers
 * entries for the whole of a test, so a count of zero means that nothing has happened since the
 * start or since the last clear. Alerts are checked and closed in one step by a fixture helper.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/EnergencyViewController.h"
#include "app/ScreenFixture.h"
#include "platform/ui/ActivityIndicatorView.h"

using app::EnergencyViewController;

namespace {

// Alert texts are compared whole, so a change of wording on the screen has to be made here as
// well.
const char* const kNoContactText = "No emergency contact is set up. Please choose one on the setup screen.";
const char* const kCannotTextText = "This phone cannot send text messages. Please call your contact instead.";

class EmergencyScreenTest : public screens_test::ScreenFixture {
protected:
    std::shared_ptr<EnergencyViewController> openEmergency(std::optional<std::string> contact,
                                                           std::optional<std::string> message) {
        auto screen = std::make_shared<EnergencyViewController>("EnergencyViewController");
        screen->setModalTransitionStyle(ui::kModalTransitionStyleCrossDissolve);
        screen->setContact(std::move(contact));
        screen->setMessage(std::move(message));
        return present(screen);
    }
    // Checks the newest alert and then closes it, so that it does not stay up for the rest of the
    // test. A failed `ASSERT_TRUE` leaves only this helper; the calling test carries on.
    void expectAlert(const std::string& message) {
        auto alert = phone.journal().last("alert");
        ASSERT_TRUE(alert) << "no alert shown";
        EXPECT_EQ(alert->field("title"), "Trelvo");
        EXPECT_EQ(alert->field("message"), message);
        EXPECT_EQ(alert->field("buttons"), "Close");
        user.closeAlert("Close");
    }
    // Index of the last journal entry of `event`, or -1.
    long indexOfLast(const std::string& event) {
        const auto& entries = phone.journal().entries();
        // The counter is signed so that the loop can end below zero. With an empty journal it
        // starts at -1, the body never runs and -1 is returned.
        for (long i = static_cast<long>(entries.size()) - 1; i >= 0; --i)
            if (entries[static_cast<std::size_t>(i)].event == event) return i;
        // -1 is lower than any real index, so a "later than" comparison also holds when the
        // earlier event is absent. Callers therefore assert first that the earlier event exists.
        return -1;
    }
};

// ---- Calling ------------------------------------------------------------------------------------------

TEST_F(EmergencyScreenTest, TheCallGoesOutHalfASecondAfterTheTapEvenIfTheScreenClosedMeanwhile) {
    // Only a weak pointer is kept. The shared one returned by the helper dies with this statement,
    // so the test itself does not prolong the screen's life and the expiry check at the end means
    // something.
    std::weak_ptr<EnergencyViewController> screen = openEmergency("5550123", "msg");
    const auto tapped = phone.now();
    user.tap("callNumber");
    EXPECT_EQ(phone.journal().count("openURL"), 0u);
    // Closes the screen at 0.1 s, with 0.4 s of the delay still to run. The call must survive
    // that.
    phone.runFor(0.1);
    user.tap("closeEmergency");
    phone.runFor(2.0);
    const auto opened = phone.journal().all("openURL");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].field("url"), "tel://5550123");
    // The delay counts from the tap and is not restarted by the closing, hence the exact
    // comparison.
    EXPECT_EQ(opened[0].t, tapped + device::fromSeconds(0.5));
    EXPECT_EQ(front(), root);
    EXPECT_TRUE(screen.expired()) << "the screen is released once the call has gone out";
}

TEST_F(EmergencyScreenTest, TheNumberReachesThePhoneServiceAsOneEncodedURL) {
    struct Case {
        const char* contact;
        const char* url;
    };
    for (const Case& c :
         {Case{"555 0123", "tel://555%200123"}, Case{"+1 (555) 555-0123", "tel://+1%20(555)%20555-0123"},
          Case{"*31#5550123", "tel://*31%235550123"}, Case{"555;rm -rf", "tel://555%3B%72%6D%20-%72%66"},
          Case{"123/456", "tel://123%2F456"}, Case{"", "tel://"}}) {
        SCOPED_TRACE(c.contact);
        auto screen = openEmergency(c.contact, "msg");
        user.tap("callNumber");
        phone.runFor(0.5);
        ASSERT_TRUE(phone.journal().last("openURL"));
        // The journal is not cleared between cases, but the six URLs all differ, so an entry left
        // by the case before cannot match.
        EXPECT_EQ(phone.journal().last("openURL")->field("url"), c.url);
        screen->dismissModalViewControllerAnimated(false);
    }
}

TEST_F(EmergencyScreenTest, WithNoNumberHandedOverNeitherCallNorMessageGoesOutAndTheUserIsTold) {
    // No contact at all, although a message is present: both buttons must end in the same alert.
    auto screen = openEmergency(std::nullopt, "msg");
    user.tap("callNumber");
    phone.runFor(0.5);
    EXPECT_EQ(phone.journal().count("openURL"), 0u);
    expectAlert(kNoContactText);

    user.tap("sendSMS");
    phone.runFor(0.5);
    EXPECT_EQ(phone.journal().count("composer"), 0u);
    // Without a contact the spinner must not be left running, and the status bar stays untouched
    // because no composer is coming.
    EXPECT_FALSE(screen->act->isAnimating());
    EXPECT_EQ(phone.journal().count("statusBar"), 0u);
    expectAlert(kNoContactText);
    EXPECT_EQ(front(), screen);
}

// ---- Sending the message ------------------------------------------------------------------------------

TEST_F(EmergencyScreenTest, TheComposerComesUpAfterHalfASecondWithTheContactAndTheMessage) {
    // The line break in the message has to reach the composer body unchanged.
    auto screen = openEmergency("5550123", "Come get me\nat the bar");
    const auto tapped = phone.now();
    user.tap("sendSMS");
    EXPECT_TRUE(screen->act->isAnimating());
    // Brackets the delay: at 0.49 s nothing is up and the spinner still turns; the remaining 0.01
    // s brings the composer.
    phone.runFor(0.49);
    EXPECT_EQ(phone.journal().count("composer"), 0u);
    EXPECT_TRUE(screen->act->isAnimating());
    phone.runFor(0.01);

    const auto composer = phone.journal().last("composer");
    ASSERT_TRUE(composer);
    EXPECT_EQ(composer->t, tapped + device::fromSeconds(0.5));
    EXPECT_EQ(composer->field("title"), "Emergency SMS");
    EXPECT_EQ(composer->field("recipients"), "5550123");
    EXPECT_EQ(composer->field("body"), "Come get me\nat the bar");
    EXPECT_FALSE(screen->act->isAnimating());
    const auto bar = phone.journal().last("statusBar");
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->field("hidden"), "false");
    EXPECT_EQ(bar->field("animation"), "slide");
    EXPECT_FALSE(ui::Application::sharedApplication().isStatusBarHidden());
    EXPECT_EQ(phone.journal().last("present")->field("screen"), "MessageComposer");
}

TEST_F(EmergencyScreenTest, NoMessageHandedOverGivesAnEmptyBody) {
    // A missing message does not stop the composer, unlike a missing contact.
    openEmergency("5550123", std::nullopt);
    user.tap("sendSMS");
    phone.runFor(0.5);
    ASSERT_TRUE(phone.journal().last("composer"));
    EXPECT_EQ(phone.journal().last("composer")->field("body"), "");
}

TEST_F(EmergencyScreenTest, EachComposerResultClosesTheComposerFirstAndThenLogsOrAlerts) {
    // `texts` is a running total kept by the device, which clearing the journal does not reset: 0
    // after the cancel, 1 after the send and still 1 after the failure.
    struct Case {
        const char* outcome;
        const char* logLine;  // nullptr: none
        bool alert;
        std::size_t texts;  // messages handed to the device so far
    };
    auto screen = openEmergency("5550123", "msg");
    for (const Case& c : {Case{"cancel", "Message cancelled", false, 0}, Case{"send", "Message sent", false, 1},
                          Case{"fail", nullptr, true, 1}}) {
        SCOPED_TRACE(c.outcome);
        // Starts each case with an empty journal, so that the zero counts and the order checks
        // below concern this composer alone.
        phone.journal().clear();
        user.tap("sendSMS");
        phone.runFor(0.5);
        user.composer(c.outcome);
        ASSERT_TRUE(phone.journal().last("dismiss"));
        EXPECT_EQ(phone.journal().last("dismiss")->field("screen"), "MessageComposer");
        if (c.logLine) {
            ASSERT_TRUE(phone.journal().last("log"));
            EXPECT_EQ(phone.journal().last("log")->field("line"), c.logLine);
            // A larger index means a later entry: the composer is dismissed before the result is
            // logged.
            EXPECT_GT(indexOfLast("log"), indexOfLast("dismiss"));
        } else {
            EXPECT_EQ(phone.journal().count("log"), 0u);
        }
        if (c.alert) {
            EXPECT_GT(indexOfLast("alert"), indexOfLast("dismiss"));
            expectAlert("Failed to send SMS!");
        } else {
            EXPECT_EQ(phone.journal().count("alert"), 0u);
        }
        EXPECT_EQ(phone.device().sentTexts().size(), c.texts);
        settle();
        EXPECT_EQ(front(), screen) << "the emergency screen stays up";
        EXPECT_FALSE(ui::Application::sharedApplication().isStatusBarHidden());
    }
    EXPECT_EQ(phone.device().sentTexts()[0].first, std::vector<std::string>{"5550123"});
    EXPECT_EQ(phone.device().sentTexts()[0].second, "msg");
}

TEST_F(EmergencyScreenTest, APhoneThatCannotTextStopsTheSpinnerAndSaysSo) {
    // Set before the tap. The refusal appears only after the usual half second, with neither a
    // composer nor a status bar change.
    phone.device().setCanSendText(false);
    auto screen = openEmergency("5550123", "msg");
    user.tap("sendSMS");
    phone.runFor(0.5);
    EXPECT_FALSE(screen->act->isAnimating());
    EXPECT_EQ(phone.journal().count("composer"), 0u);
    EXPECT_EQ(phone.journal().count("statusBar"), 0u);
    expectAlert(kCannotTextText);
    EXPECT_EQ(front(), screen);
}

TEST_F(EmergencyScreenTest, TheStatusBarShowsForTheComposerAndHidesWhenTheScreenCloses) {
    openEmergency("5550123", "msg");
    user.tap("sendSMS");
    phone.runFor(0.5);
    user.composer("cancel");
    settle();
    user.tap("closeEmergency");
    settle();
    const auto bars = phone.journal().all("statusBar");
    // Exactly two changes: shown for the composer, hidden when the emergency screen closes.
    // Cancelling the composer in between adds none.
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_EQ(bars[0].field("hidden"), "false");
    EXPECT_EQ(bars[1].field("hidden"), "true");
    for (auto& bar : bars) EXPECT_EQ(bar.field("animation"), "slide");
    EXPECT_TRUE(ui::Application::sharedApplication().isStatusBarHidden());
    EXPECT_EQ(phone.journal().last("dismiss")->field("screen"), "EnergencyViewController");
    EXPECT_EQ(front(), root);
}

TEST_F(EmergencyScreenTest, AMessageTappedJustBeforeClosingShowsNoComposerOverTheMainScreen) {
    auto screen = openEmergency("5550123", "msg");
    user.tap("sendSMS");
    // Closes 0.3 s before the composer is due. Unlike a pending call, a pending message is dropped
    // with the screen.
    phone.runFor(0.2);
    user.tap("closeEmergency");
    phone.runFor(2.0);
    EXPECT_EQ(phone.journal().count("composer"), 0u);
    EXPECT_TRUE(ui::Application::sharedApplication().isStatusBarHidden());
    // The test's own shared pointer keeps the closed screen alive, so its spinner can still be
    // read here.
    EXPECT_FALSE(screen->act->isAnimating());
    EXPECT_EQ(front(), root);
}

TEST_F(EmergencyScreenTest, OnlyUprightPortraitIsAccepted) {
    auto screen = openEmergency("5550123", "msg");
    // Of the values 1 to 4 only 1 is accepted; the rotation below checks that the application
    // obeys that answer.
    for (int orientation : {1, 2, 3, 4})
        EXPECT_EQ(screen->shouldAutorotateToInterfaceOrientation(orientation), orientation == 1);
    user.rotate("landscapeLeft");
    EXPECT_EQ(ui::Application::sharedApplication().interfaceOrientation(), ui::kInterfaceOrientationPortrait);
}

}  // namespace
