/*
 * Drives the message composer through a simulated user and checks what reaches its delegate, the
 * journal and the device's list of sent texts. The fixture presents a prepared composer over the
 * root screen, the user action ends it, and the delegate records the result code and dismisses the
 * sheet. Results and sent texts pile up within a test, so a test that opens several composers has
 * to clear or compare relatively, and let each dismissal finish first.
 */
#include <gtest/gtest.h>

#include <vector>

#include "app/ScreenFixture.h"
#include "platform/messaging/MessageComposeViewController.h"

using messaging::MessageComposeViewController;

namespace {

struct RecordingDelegate : messaging::MessageComposeViewControllerDelegate {
    void messageComposeViewControllerDidFinishWithResult(MessageComposeViewController& composer, int result) override {
        results.push_back(result);
        // Closing the sheet is the delegate's part; the later check that root is in front again
        // depends on it.
        composer.dismissModalViewControllerAnimated(true);
    }
    std::vector<int> results;
};

class MessageComposerTest : public screens_test::ScreenFixture {
protected:
    std::shared_ptr<MessageComposeViewController> openComposer() {
        auto composer = std::make_shared<MessageComposeViewController>();
        composer->setTitle("Emergency SMS");
        composer->setBody("Come get me\nplease");
        composer->setRecipients({"5550123"});
        composer->setMessageComposeDelegate(delegate);
        return present(composer);
    }
    // One delegate serves each composer a test opens, so results from successive openings line up
    // in order.
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
};

TEST_F(MessageComposerTest, JournalsThePreparedMessageWhenShown) {
    openComposer();
    const auto shown = phone.journal().last("composer");
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->field("title"), "Emergency SMS");
    EXPECT_EQ(shown->field("recipients"), "5550123");
    EXPECT_EQ(shown->field("body"), "Come get me\nplease");
    EXPECT_EQ(phone.journal().last("present")->field("screen"), "MessageComposer");
}

TEST_F(MessageComposerTest, EachOutcomeReportsItsResultAndOnlySendingHandsTheTextOver) {
    struct Case {
        const char* outcome;
        int result;
        bool sent;
    };
    for (const Case& c : {Case{"cancel", 0, false}, Case{"send", 1, true}, Case{"fail", 2, false}}) {
        SCOPED_TRACE(c.outcome);
        delegate->results.clear();
        // The device's list is not cleared between rounds, so each round compares with its own
        // start: "send" goes from 0 to 1, "fail" stays at 1.
        const auto sentBefore = phone.device().sentTexts().size();
        openComposer();
        user.composer(c.outcome);
        EXPECT_EQ(delegate->results, std::vector<int>{c.result});
        EXPECT_EQ(phone.device().sentTexts().size(), sentBefore + (c.sent ? 1 : 0));
        settle();
        EXPECT_EQ(front(), root);
    }
    ASSERT_EQ(phone.device().sentTexts().size(), 1u);
    EXPECT_EQ(phone.device().sentTexts()[0].first, std::vector<std::string>{"5550123"});
    EXPECT_EQ(phone.device().sentTexts()[0].second, "Come get me\nplease");
}

TEST_F(MessageComposerTest, AMessageHandedToAnotherAppIsHandedOverButNotReportedAsSent) {
    // A browser opens the messages app with the text; whether the person then sends it nobody knows.
    phone.device().setKnowsTextWasSent(false);
    openComposer();
    user.composer("send");
    // The text reaches the device, yet the delegate hears "cancelled", because the device can't
    // confirm that it was sent.
    EXPECT_EQ(delegate->results, std::vector<int>{messaging::kMessageComposeResultCancelled});
    ASSERT_EQ(phone.device().sentTexts().size(), 1u);
    EXPECT_EQ(phone.device().sentTexts()[0].second, "Come get me\nplease");
}

TEST_F(MessageComposerTest, TheSheetsButtonsSendAndCancel) {
    openComposer();
    user.tap("send");
    // Lets the first sheet's dismissal finish before root presents the next one.
    settle();
    openComposer();
    user.tap("cancel");
    EXPECT_EQ(delegate->results, (std::vector<int>{1, 0}));
}

TEST_F(MessageComposerTest, TheSimulatedUserNeedsAComposerOnScreenAndAKnownOutcome) {
    EXPECT_THROW(user.composer("send"), automation::ActionError);
    openComposer();
    EXPECT_THROW(user.composer("maybe"), automation::ActionError);
    // An unknown outcome must be refused before the delegate hears of it.
    EXPECT_TRUE(delegate->results.empty());
}

TEST_F(MessageComposerTest, CanSendTextAsksTheDevice) {
    EXPECT_TRUE(MessageComposeViewController::canSendText());
    phone.device().setCanSendText(false);
    EXPECT_FALSE(MessageComposeViewController::canSendText());
}

}  // namespace
