// Text field and text view editing through the simulated user's finger and keyboard.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "automation/User.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "support/SimPhone.h"

namespace {

using testing_support::SimPhone;

// Edits a text field and a text view as a user would: automation::User taps a view by its
// identifier, then types, pastes or presses keys, which go to the shared Application's first
// responder. The text view asks RecordingDelegate before each change, so tests can compare the
// requests with the resulting text and cursor. The phone's journal gives a second account, of when
// the keyboard came and went. A tap has to come before any key, because without a first responder
// the user's actions throw ActionError.
class EditScreen : public ui::ViewController {
public:
    std::shared_ptr<ui::TextField> field;
    std::shared_ptr<ui::TextView> notes;
    // Both controls are null until this has run, so they can be used only once the window has
    // loaded the view.
    void viewDidLoad() override {
        field = std::make_shared<ui::TextField>(graphics::Rect{20, 20, 280, 44});
        // The identifier is the name that tap() looks for and that the keyboard's journal entries
        // carry.
        field->setIdentifier("field");
        notes = std::make_shared<ui::TextView>(graphics::Rect{20, 100, 280, 150});
        notes->setIdentifier("notes");
        notes->setText("abc");
        view()->addSubview(field);
        view()->addSubview(notes);
    }
};

// Records what it was asked; optionally refuses a return and gives up the keyboard, as the setup screen does.
class RecordingDelegate : public ui::TextViewDelegate {
public:
    // The range refers to the text as it was before the change; an empty string stands for a
    // deletion.
    std::vector<std::pair<ui::Range, std::string>> asked;
    bool refuseReturn = false;
    bool textViewShouldChangeTextInRangeReplacementText(ui::TextView& view, ui::Range range,
                                                        const std::string& text) override {
        // Recorded before the decision, so refused changes are in the list too.
        asked.emplace_back(range, text);
        // Only a lone line break is refused. Pasted text that merely contains one does not match
        // and is accepted.
        if (refuseReturn && text == "\n") {
            view.resignFirstResponder();
            return false;
        }
        return true;
    }
};

class TextEditing : public ::testing::Test {
protected:
    void SetUp() override {
        window_ = std::make_shared<ui::Window>(ui::Screen::mainScreen().bounds());
        screen_ = std::make_shared<EditScreen>();
        window_->setRootViewController(screen_);
        window_->makeKeyAndVisible();
        // Has to follow makeKeyAndVisible: by then the view has loaded and notes exists.
        screen_->notes->setDelegate(delegate_);
    }

    std::shared_ptr<ui::View> firstResponder() const { return ui::Application::sharedApplication().firstResponder(); }
    // The keyboard's journal: "+view" when it shows for a view, "-view" when it goes.
    std::vector<std::string> keyboardJournal() {
        // Covers the whole test so far, not just what happened since the last call.
        std::vector<std::string> result;
        for (const auto& e : phone_.journal().all("keyboard"))
            result.push_back((e.field("shown") == "true" ? "+" : "-") + e.field("view"));
        return result;
    }

    SimPhone phone_;
    automation::User user_;
    std::shared_ptr<ui::Window> window_;
    std::shared_ptr<EditScreen> screen_;
    std::shared_ptr<RecordingDelegate> delegate_ = std::make_shared<RecordingDelegate>();
};

using Asked = std::vector<std::pair<ui::Range, std::string>>;

TEST_F(TextEditing, TypingAndDeletingGoThroughTheDelegateAtTheCursor) {
    user_.tap("notes");
    EXPECT_EQ(firstResponder(), screen_->notes);
    user_.type("H\xC3\xA9!");  // "Hé!": é is two bytes
    EXPECT_EQ(screen_->notes->text(), "abcH\xC3\xA9!");
    // Ranges count bytes: 3 for "abc", 1 for "H", 2 for the accented letter and 1 for "!" put the
    // cursor at 7.
    EXPECT_EQ(screen_->notes->selectedRange(), (ui::Range{7, 0}));
    user_.key("delete");
    user_.key("delete");
    EXPECT_EQ(screen_->notes->text(), "abcH") << "delete removes one whole character";
    // Typing asks once per character, not per byte: the accented letter goes in whole at 4 and
    // moves "!" to 6. The second delete takes both its bytes as {4, 2}.
    EXPECT_EQ(delegate_->asked,
              (Asked{{{3, 0}, "H"}, {{4, 0}, "\xC3\xA9"}, {{6, 0}, "!"}, {{6, 1}, ""}, {{4, 2}, ""}}));
    user_.key("return");
    EXPECT_EQ(screen_->notes->text(), "abcH\n") << "an accepting delegate lets return break the line";
    EXPECT_EQ(keyboardJournal(), (std::vector<std::string>{"+notes"}));
}

TEST_F(TextEditing, InsertionReplacesTheSelectionAndDeleteRemovesIt) {
    user_.tap("notes");
    // Selects the "b". "X" replaces it and leaves the cursor at 2, where "Y" is then inserted, so
    // the cursor ends at 3.
    screen_->notes->setSelectedRange({1, 1});
    user_.type("XY");
    EXPECT_EQ(screen_->notes->text(), "aXYc");
    EXPECT_EQ(screen_->notes->selectedRange(), (ui::Range{3, 0}));
    screen_->notes->setSelectedRange({0, 2});
    user_.key("delete");
    EXPECT_EQ(screen_->notes->text(), "Yc");
    EXPECT_EQ(screen_->notes->selectedRange(), (ui::Range{0, 0}));
    // Forgets the earlier requests, so the check below concerns only the delete at the start of
    // the text.
    delegate_->asked.clear();
    user_.key("delete");
    EXPECT_EQ(screen_->notes->text(), "Yc") << "nothing before the cursor";
    EXPECT_TRUE(delegate_->asked.empty()) << "no change to ask about";
    screen_->notes->setSelectedRange({50, 9});
    EXPECT_EQ(screen_->notes->selectedRange(), (ui::Range{2, 0})) << "a range past the end is clamped";
}

TEST_F(TextEditing, ADelegateRefusingReturnHidesTheKeyboardWithoutALineBreakButPastedLinesGoInWhole) {
    delegate_->refuseReturn = true;
    user_.tap("notes");
    user_.key("return");
    EXPECT_EQ(screen_->notes->text(), "abc");
    EXPECT_EQ(firstResponder(), nullptr);
    EXPECT_EQ(keyboardJournal(), (std::vector<std::string>{"+notes", "-notes"}));
    EXPECT_THROW(user_.paste("x"), automation::ActionError);

    user_.tap("notes");
    // The paste reaches the delegate as one request, unlike typing, which would send the line
    // break on its own.
    user_.paste("a\nb");
    EXPECT_EQ(screen_->notes->text(), "abca\nb");
    EXPECT_EQ(delegate_->asked.back(), (std::pair<ui::Range, std::string>{{3, 0}, "a\nb"}));

    // Typed text presses return at its line break, which hides the keyboard before the rest arrives.
    try {
        // "x" goes in, the line break is refused and gives up the keyboard, and "y" then finds no
        // first responder. What was typed before the exception stays in the text.
        user_.type("x\ny");
        ADD_FAILURE() << "typed on without a keyboard";
    } catch (const automation::ActionError& e) {
        EXPECT_STREQ(e.what(), "nothing has the keyboard");
    }
    EXPECT_EQ(screen_->notes->text(), "abca\nbx");
}

TEST_F(TextEditing, TheKeyboardMovesBetweenFieldsAndResigningElsewhereIsHarmless) {
    user_.tap("field");
    user_.type("555 0123");
    EXPECT_EQ(screen_->field->text(), "555 0123");
    user_.tap("notes");
    EXPECT_TRUE(screen_->notes->isFirstResponder());
    EXPECT_FALSE(screen_->field->isFirstResponder());
    // Resigning reports success even for a view that is not editing, and must not take the
    // keyboard from the view that is.
    EXPECT_TRUE(screen_->field->resignFirstResponder());
    EXPECT_EQ(firstResponder(), screen_->notes) << "a field that is not editing leaves the keyboard alone";

    user_.tap("field");
    user_.key("return");
    EXPECT_EQ(firstResponder(), screen_->field) << "return without an action keeps the keyboard";
    std::vector<std::shared_ptr<ui::View>> senders;
    // For a field, return runs its actions and passes the field itself as sender; the keyboard
    // goes only because this action resigns.
    screen_->field->addAction("hideKeyboard", [&](const std::shared_ptr<ui::View>& sender) {
        senders.push_back(sender);
        sender->resignFirstResponder();
    });
    user_.paste("4\n5");
    EXPECT_EQ(screen_->field->text(), "555 012345") << "a single line drops pasted line breaks";
    user_.key("return");
    EXPECT_EQ(senders, (std::vector<std::shared_ptr<ui::View>>{screen_->field}));
    EXPECT_EQ(firstResponder(), nullptr);
    // Moving straight from one view to another logs only the new "+" entry; a "-" appears when the
    // keyboard goes away altogether.
    EXPECT_EQ(keyboardJournal(), (std::vector<std::string>{"+field", "+notes", "+field", "-field"}));

    // A view taken off the screen while editing takes the keyboard with it.
    user_.tap("notes");
    screen_->notes->removeFromSuperview();
    EXPECT_EQ(firstResponder(), nullptr);
}

TEST_F(TextEditing, KeysNeedAKeyboardAndAKnownName) {
    try {
        user_.type("a");
        ADD_FAILURE() << "typed without a keyboard";
    } catch (const automation::ActionError& e) {
        EXPECT_STREQ(e.what(), "nothing has the keyboard");
    }
    EXPECT_THROW(user_.key("delete"), automation::ActionError);
    user_.tap("field");
    // The keyboard is up now, so the exception can come only from the unknown key name, and the
    // field must stay empty.
    EXPECT_THROW(user_.key("tab"), automation::ActionError);
    EXPECT_EQ(screen_->field->text(), "");
}

}  // namespace
