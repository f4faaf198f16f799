/*
 * Tests the setup screen against the settings store, the people picker, the keyboard and the
 * delayed close after Done. The layout supplies the initial texts, stored values replace them only
 * when "firstRun" is exactly "no", a pick fills in number and name, and Done writes the four keys
 * at once but dismisses half a second later. The main screen's different rule for reading the same
 * keys is restated here as a helper, so that both readings can be compared. Tests call settle()
 * wherever a transition must end before the next step.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/ScreenFixture.h"
#include "app/SetupViewController.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutLoader.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"

using app::SetupViewController;
using foundation::UserDefaults;

namespace {

// The three texts of the screen as one value, so a test compares them together and notices a
// change in a text it did not mean to touch.
struct Texts {
    std::string contact, message, name;
    bool operator==(const Texts&) const = default;
};
// GoogleTest finds this operator through the type's namespace and prints readable texts when a
// comparison fails.
std::ostream& operator<<(std::ostream& out, const Texts& t) {
    return out << "{contact \"" << t.contact << "\", message \"" << t.message << "\", name \"" << t.name << "\"}";
}

class SetupScreenTest : public screens_test::ScreenFixture {
protected:
    std::shared_ptr<SetupViewController> openSetup() {
        return present(std::make_shared<SetupViewController>("SetupViewController"));
    }
    static Texts shown(const SetupViewController& setup) {
        // The order must match the members of Texts; all three are strings, so a swap would still
        // compile.
        return {setup.contact->text(), setup.message->text(), setup.name->text()};
    }
    // The texts the layout itself gives the three views, before any stored settings are applied.
    static Texts layoutTexts() {
        // This controller is never presented; the loader alone fills its views. Taking the
        // expected texts from the layout spares the tests from repeating its wording.
        auto bare = std::make_shared<SetupViewController>("SetupViewController");
        ui::loadLayout("SetupViewController", *bare);
        return shown(*bare);
    }
    static UserDefaults& store() { return UserDefaults::standardUserDefaults(); }
    static void storeAll(const std::string& firstRun, const Texts& t) {
        // The value comes first and the key second. Both are strings, so the compiler won't notice
        // them reversed.
        store().setValueForKey(firstRun, "firstRun");
        store().setValueForKey(t.contact, "contact");
        store().setValueForKey(t.message, "message");
        store().setValueForKey(t.name, "name");
    }
    // The main screen's reading: it takes the texts once "contact" has a value, whatever "firstRun" holds.
    static bool mainScreenTakesTheTexts() { return store().valueForKey("contact").has_value(); }
    // The setup screen's own reading: the marker must match exactly, and a missing marker counts
    // as not saved.
    static bool setupScreenTakesTheTexts() { return store().valueForKey("firstRun") == "no"; }

    void setTexts(SetupViewController& setup, const Texts& t) {
        setup.contact->setText(t.contact);
        setup.message->setText(t.message);
        setup.name->setText(t.name);
    }
    void openAndPick(SetupViewController&, const std::string& displayName) {
        user.tap("addContact");
        user.pick(displayName);
        // Waits for the picker's dismissal, so the setup screen is in front again and can be
        // tapped for another pick.
        settle();
    }
};

// ---- The settings store -------------------------------------------------------------------------------

TEST_F(SetupScreenTest, NeverSavedStoreShowsTheLayoutTextsAndNeitherReaderTakesAnything) {
    auto setup = openSetup();
    EXPECT_EQ(shown(*setup), layoutTexts());
    // Looked up after the screen has opened, so this also shows that opening alone writes no key.
    for (const char* key : {"firstRun", "contact", "message", "name"}) EXPECT_FALSE(store().valueForKey(key)) << key;
    EXPECT_FALSE(setupScreenTakesTheTexts());
    EXPECT_FALSE(mainScreenTakesTheTexts());
}

TEST_F(SetupScreenTest, OneDoneWritesAllFourKeysAndTheNextOpeningShowsThem) {
    const Texts saved{"5550123", "Please come and get me.", "Ann Lee"};
    auto setup = openSetup();
    setTexts(*setup, saved);
    user.tap("done");
    EXPECT_EQ(store().valueForKey("firstRun"), "no");
    EXPECT_EQ(store().valueForKey("contact"), saved.contact);
    EXPECT_EQ(store().valueForKey("message"), saved.message);
    EXPECT_EQ(store().valueForKey("name"), saved.name);
    EXPECT_TRUE(setupScreenTakesTheTexts());
    EXPECT_TRUE(mainScreenTakesTheTexts());

    // Done closes the screen with a delay; the next opening has to wait until root is free to
    // present again.
    settle();
    EXPECT_EQ(shown(*openSetup()), saved);
}

TEST_F(SetupScreenTest, AMarkerOtherThanExactlyNoKeepsTheLayoutTextsWhileTheMainScreenStillReads) {
    // Near misses of "no": other case, trailing space, another word, and a value that is present
    // but empty.
    for (const char* marker : {"No", "no ", "yes", ""}) {
        SCOPED_TRACE(marker);
        storeAll(marker, {"5550123", "stored message", "stored name"});
        auto setup = openSetup();
        EXPECT_EQ(shown(*setup), layoutTexts());
        EXPECT_TRUE(mainScreenTakesTheTexts());
        // Closes without animation, so the next round can present its own screen from root
        // straight away.
        setup->dismissModalViewControllerAnimated(false);
    }
}

TEST_F(SetupScreenTest, KeysWithoutValueShowAsEmptyTextsOnceMarkedSaved) {
    store().setValueForKey("no", "firstRun");
    // Once the marker says "no", missing keys are not skipped: each one shows as an empty text in
    // place of the layout's.
    EXPECT_EQ(shown(*openSetup()), (Texts{"", "", ""}));
}

TEST_F(SetupScreenTest, AnEmptyNumberIsStoredAsAValue) {
    auto setup = openSetup();
    setTexts(*setup, {"", "msg", ""});
    user.tap("done");
    // Compared with an optional holding "", because an empty value and no value differ: the main
    // screen takes the texts as soon as "contact" has a value, even an empty one.
    EXPECT_EQ(store().valueForKey("contact"), std::optional<std::string>(""));
    EXPECT_EQ(store().valueForKey("name"), std::optional<std::string>(""));
    EXPECT_TRUE(mainScreenTakesTheTexts());
}

TEST_F(SetupScreenTest, APastedMultiLineMessageSurvivesARestart) {
    // Mixes a bare line feed, a CR LF pair and a blank line, so any normalising of line ends on
    // the way to the file or back would show.
    const std::string pasted = "I failed the walking test.\nPlease call me.\r\n\nThanks";
    auto setup = openSetup();
    // The tap gives the message view the focus, which is where the paste goes; clearing it then
    // leaves the pasted text alone in the view.
    user.tap("message");
    setup->message->setText("");
    user.paste(pasted);
    ASSERT_EQ(setup->message->text(), pasted);
    user.tap("done");
    settle();

    const auto file = store().file();
    // A second store object on the same file sees only what was written there, not what the shared
    // store holds in memory.
    EXPECT_EQ(UserDefaults(file).valueForKey("message"), pasted) << "a fresh reader of the file, as after a restart";
    EXPECT_EQ(openSetup()->message->text(), pasted);
}

// ---- Picking a contact --------------------------------------------------------------------------------

TEST(DigitExtraction, KeepsEveryAsciiDigitInOrderAndNothingElse) {
    struct Case {
        std::string number, digits;
    };
    // Digits after the main number are kept and simply appended: "555 0199 ext. 12" gives 5550199
    // followed by 12. A text without digits gives an empty result, not an error.
    for (const Case& c : {Case{"+1 (555) 555-0123", "15555550123"}, Case{"555-CALL", "555"},
                          Case{"555 0199 ext. 12", "555019912"}, Case{"N/A", ""}, Case{"", ""}, Case{"  \t0 1\n", "01"},
                          Case{"\xD9\xA3\xD9\xA4 5", "5"},  // Arabic-Indic digits are dropped
                          Case{"555.0199/7", "55501997"}}) {
        EXPECT_EQ(app::extractDigits(c.number), c.digits) << c.number;
    }
}

TEST_F(SetupScreenTest, APickedPersonsFirstNumberGoesInAsDigits) {
    phone.device().setAddressBook({{"Ann", "Lee", {"+1 (555) 555-0123"}},
                                   {"Bob", "Ray", {"555-CALL"}},
                                   {"Cy", "Fox", {"555 0199 ext. 12", "555 0000"}},
                                   {"Di", "Hu", {"N/A"}},
                                   {"Ed", "Wu", {"(030) 1234", "+49 170 999"}}});
    auto setup = openSetup();
    struct Case {
        const char* person;
        const char* number;
    };
    // Only the first number counts, so Cy's "555 0000" and Ed's second number never appear. Di's
    // "N/A" has no digits and must clear the number left by Cy, and Ed's leading zero must
    // survive.
    for (const Case& c : {Case{"Ann Lee", "15555550123"}, Case{"Bob Ray", "555"}, Case{"Cy Fox", "555019912"},
                          Case{"Di Hu", ""}, Case{"Ed Wu", "0301234"}}) {
        openAndPick(*setup, c.person);
        EXPECT_EQ(setup->contact->text(), c.number) << c.person;
        EXPECT_EQ(setup->name->text(), c.person);
        EXPECT_EQ(front(), setup) << "the pick dismisses the picker";
    }
    EXPECT_FALSE(store().valueForKey("contact")) << "a pick stores nothing before Done";
}

TEST_F(SetupScreenTest, TheNameLabelKeepsNothingOfAnEarlierPick) {
    phone.device().setAddressBook({{"Ann", "Smith", {"555 1111"}},
                                   {std::nullopt, "Lee", {"555 2222"}},
                                   {"Max", std::nullopt, {"555 3333"}},
                                   {std::nullopt, std::nullopt, {"555 4444"}}});
    auto setup = openSetup();
    struct Case {
        const char* shownInPicker;
        const char* label;
        const char* number;
    };
    // The picker's name and the label differ when a name is missing. The label keeps the
    // separating space before a lone last name, " Lee", adds none after a lone first name, and
    // stays empty for a person listed by number, where the picker shows "555 4444".
    for (const Case& c : {Case{"Ann Smith", "Ann Smith", "5551111"}, Case{"Lee", " Lee", "5552222"},
                          Case{"Max", "Max", "5553333"}, Case{"555 4444", "", "5554444"}}) {
        openAndPick(*setup, c.shownInPicker);
        EXPECT_EQ(setup->name->text(), c.label) << c.shownInPicker;
        EXPECT_EQ(setup->contact->text(), c.number) << c.shownInPicker;
    }
}

TEST_F(SetupScreenTest, APersonWithoutAnyNumberGivesTheNameAndAnEmptyNumber) {
    phone.device().setAddressBook({{"Ann", "Lee", {"555 0123"}}, {"No", "Phone", {}}});
    auto setup = openSetup();
    // Fills both views first, so the next pick has an old number to remove.
    openAndPick(*setup, "Ann Lee");
    openAndPick(*setup, "No Phone");
    EXPECT_EQ(setup->name->text(), "No Phone");
    EXPECT_EQ(setup->contact->text(), "");
    EXPECT_EQ(front(), setup);
}

TEST_F(SetupScreenTest, CancellingThePickerChangesNothing) {
    phone.device().setAddressBook({{"Ann", "Lee", {"555 0123"}}});
    auto setup = openSetup();
    // Typed, unsaved texts: cancelling must keep these and not fall back to the layout or the
    // store.
    const Texts before{"123", "typed message", "Someone"};
    setTexts(*setup, before);
    user.tap("addContact");
    const auto presented = phone.journal().last("present");
    EXPECT_EQ(presented->field("screen"), "PeoplePicker");
    EXPECT_EQ(presented->field("transition"), "default");
    user.cancelPicker();
    settle();
    EXPECT_EQ(shown(*setup), before);
    EXPECT_EQ(front(), setup);
    EXPECT_EQ(phone.journal().last("dismiss")->field("screen"), "PeoplePicker");
}

TEST_F(SetupScreenTest, ThePhonesOwnPickerOpensOnceThePickerIsUpAndItsAnswerFillsTheScreenAsAPickDoes) {
    // The book is not empty, so an empty list further down can only mean that the list was left
    // out on purpose.
    phone.device().setAddressBook({{"Listed", "Person", {"555 9999"}}});
    // One answer for each opening: first a person with the whole name in the first-name field,
    // then no person, which stands for cancelling.
    std::vector<std::optional<device::Person>> answers = {
        device::Person{"Ann Lee", std::nullopt, {"+41 (79) 555-01 23", "044 555 00 00"}}, std::nullopt};
    std::size_t asked = 0;
    // A third opening would make at() throw, so an unexpected extra request can't pass unnoticed.
    phone.device().setSystemPersonPicker([&]() { return answers.at(asked++); });
    auto setup = openSetup();

    user.tap("addContact");
    auto picker = std::dynamic_pointer_cast<contacts::PeoplePickerNavigationController>(front());
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(picker->people().empty()) << "the device's own picker replaces the list";
    EXPECT_EQ(asked, 0u) << "opened only once the picker screen is up";
    settle();
    EXPECT_EQ(asked, 1u);
    // The first number, "+41 (79) 555-01 23", shrinks to 41795550123; the message stays as the
    // layout gave it.
    EXPECT_EQ(shown(*setup), (Texts{"41795550123", layoutTexts().message, "Ann Lee"}));
    EXPECT_EQ(front(), setup);
    EXPECT_EQ(phone.journal().last("dismiss")->field("screen"), "PeoplePicker");

    user.tap("addContact");  // and cancelled there
    settle();
    EXPECT_EQ(asked, 2u);
    EXPECT_EQ(shown(*setup), (Texts{"41795550123", layoutTexts().message, "Ann Lee"}));
    EXPECT_EQ(front(), setup);
    // One dismissal per round: a cancelled system picker closes the picker screen just as a chosen
    // person does.
    EXPECT_EQ(phone.journal().count("dismiss"), 2u);
}

TEST_F(SetupScreenTest, ALateCallbackFromAPickerNoLongerShownLeavesTheScreenUp) {
    phone.device().setAddressBook({{"Ann", "Lee", {"555 0123"}}});
    auto setup = openSetup();
    user.tap("addContact");
    // Holding the picker keeps it alive after its dismissal, so it can still call back below.
    auto picker = std::dynamic_pointer_cast<contacts::PeoplePickerNavigationController>(front());
    ASSERT_NE(picker, nullptr);
    user.cancelPicker();
    settle();
    // The setup screen is now in front with no picker above it. Were the callback to dismiss
    // regardless, it would take down the setup screen itself.
    picker->cancel();
    EXPECT_FALSE(
        setup->peoplePickerNavigationControllerShouldContinueAfterSelectingPerson(*picker, picker->people()[0]));
    EXPECT_FALSE(setup->peoplePickerNavigationControllerShouldContinueAfterSelectingPersonPropertyIdentifier(
        *picker, picker->people()[0], contacts::kABPersonPhoneProperty, 0));
    settle();
    EXPECT_EQ(front(), setup);
    // Still only the dismissal from cancelPicker(); the three late calls added none.
    EXPECT_EQ(phone.journal().count("dismiss"), 1u);
}

// ---- Keyboard -----------------------------------------------------------------------------------------

TEST_F(SetupScreenTest, ReturnInTheMessageHidesTheKeyboardWhileAPastedLineFeedGoesIn) {
    auto setup = openSetup();
    user.tap("message");
    setup->message->setText("Help");
    user.key("return");
    EXPECT_EQ(setup->message->text(), "Help");
    EXPECT_EQ(ui::Application::sharedApplication().firstResponder(), nullptr);

    user.tap("message");
    user.paste(" me\nnow");
    // A paste of nothing but a line break is the closest case to the Return key, yet it must go in
    // as text and keep the keyboard.
    user.paste("\r\n");
    EXPECT_EQ(setup->message->text(), "Help me\nnow\r\n");
    EXPECT_EQ(ui::Application::sharedApplication().firstResponder(), setup->message);
}

TEST_F(SetupScreenTest, ReturnInTheNumberFieldHidesTheKeyboard) {
    auto setup = openSetup();
    user.tap("contact");
    // Makes sure the field had the focus, as otherwise the check for no first responder would pass
    // without Return doing anything.
    ASSERT_EQ(ui::Application::sharedApplication().firstResponder(), setup->contact);
    user.key("return");
    EXPECT_EQ(ui::Application::sharedApplication().firstResponder(), nullptr);
}

// ---- Done ---------------------------------------------------------------------------------------------

TEST_F(SetupScreenTest, DoneRightAfterAPickStoresItAtOnceAndTheScreenGoesHalfASecondLater) {
    phone.device().setAddressBook({{"Ann", "Lee", {"+1 555 0123"}}});
    auto setup = openSetup();
    openAndPick(*setup, "Ann Lee");
    // Gives the message view the focus, so that Done has a keyboard to hide.
    user.tap("message");
    const auto tapped = phone.now();
    user.tap("done");
    EXPECT_EQ(ui::Application::sharedApplication().firstResponder(), nullptr);
    EXPECT_EQ(store().valueForKey("contact"), "15550123");
    EXPECT_EQ(store().valueForKey("name"), "Ann Lee");

    // Drops the picker's dismissal from the journal, leaving only what happens after Done to be
    // counted.
    phone.journal().clear();
    phone.runFor(0.49);
    EXPECT_EQ(phone.journal().count("dismiss"), 0u);
    settle();
    const auto dismissed = phone.journal().all("dismiss");
    ASSERT_EQ(dismissed.size(), 1u);
    EXPECT_EQ(dismissed[0].field("screen"), "SetupViewController");
    // Checks the entry's own time, so the result doesn't depend on how far settle() runs the
    // clock: exactly half a second after the tap.
    EXPECT_EQ(dismissed[0].t, tapped + device::fromSeconds(0.5));
    EXPECT_EQ(front(), root);
}

TEST_F(SetupScreenTest, ASecondDoneInTheHalfSecondSavesAgainAndDismissesOnce) {
    // Observes the screen without owning it; the block below drops the test's own pointer, so
    // whatever still holds the screen afterwards is in the code under test.
    std::weak_ptr<SetupViewController> gone;
    {
        auto setup = openSetup();
        gone = setup;
        setup->contact->setText("111");
        user.tap("done");
        // Halfway through the delay, so the second Done arrives while the first dismissal is still
        // pending.
        phone.runFor(0.25);
        setup->contact->setText("222");
        user.tap("done");
        EXPECT_EQ(store().valueForKey("contact"), "222");
    }
    // Long enough for a close due 0.5 s after either tap, and for the half-second transition that
    // follows.
    phone.runFor(2.0);
    EXPECT_EQ(phone.journal().count("dismiss"), 1u);
    EXPECT_EQ(front(), root);
    EXPECT_TRUE(gone.expired()) << "the dismissed screen must not be kept";
}

// ---- Screen set-up ------------------------------------------------------------------------------------

TEST_F(SetupScreenTest, TheEditorsGetRoundedBordersAndOnlyPortraitIsAccepted) {
    auto setup = openSetup();
    // The casts give both editors one common type, which a braced list in a range-based for needs.
    for (ui::View* editor :
         {static_cast<ui::View*>(setup->contact.get()), static_cast<ui::View*>(setup->message.get())}) {
        EXPECT_EQ(editor->layer().cornerRadius(), 8.0f);
        EXPECT_EQ(editor->layer().borderWidth(), 2.0f);
    }
    // Of the four interface orientations, 1 is upright portrait; upside down and both landscape
    // ones are refused.
    for (int orientation : {1, 2, 3, 4})
        EXPECT_EQ(setup->shouldAutorotateToInterfaceOrientation(orientation), orientation == 1);
}

}  // namespace
