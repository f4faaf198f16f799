/*
 * Checks the people picker from both ends: the rows it lists and scrolls, and the records it hands
 * to its delegate. The fixture fills the device's address book, presents a picker over root and
 * records picks and cancels. Picks come through the picker itself, the simulated user or a tap at
 * a screen position. The delegate dismisses only on cancel, so a picker stays up after a pick and
 * can be used again in the same test.
 */
#include <gtest/gtest.h>

#include <vector>

#include "app/ScreenFixture.h"
#include "platform/contacts/PeopleListView.h"
#include "platform/contacts/PeoplePickerNavigationController.h"

using contacts::PeoplePickerNavigationController;
using contacts::RecordRef;

namespace {

struct RecordingDelegate : contacts::PeoplePickerNavigationControllerDelegate {
    void peoplePickerNavigationControllerDidCancel(PeoplePickerNavigationController& picker) override {
        ++cancels;
        picker.dismissModalViewControllerAnimated(true);
    }
    bool peoplePickerNavigationControllerShouldContinueAfterSelectingPerson(PeoplePickerNavigationController&,
                                                                            const RecordRef& person) override {
        picked.push_back(person);
        // Returning false tells the picker not to go on to the person's details. Nothing is
        // dismissed here, which is what lets one test pick twice from the same picker.
        return false;
    }
    bool peoplePickerNavigationControllerShouldContinueAfterSelectingPersonPropertyIdentifier(
        PeoplePickerNavigationController&, const RecordRef&, std::int32_t, std::int32_t) override {
        return false;
    }
    int cancels = 0;
    std::vector<RecordRef> picked;
};

class PeoplePickerTest : public screens_test::ScreenFixture {
protected:
    std::shared_ptr<PeoplePickerNavigationController> openPicker(std::vector<device::Person> book) {
        // The book is in place before the picker exists, so the picker can't list an older one,
        // whenever it loads its rows.
        phone.device().setAddressBook(std::move(book));
        auto picker = std::make_shared<PeoplePickerNavigationController>();
        picker->setPeoplePickerDelegate(delegate);
        return present(picker);
    }
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
};

TEST_F(PeoplePickerTest, ListsEveryoneByTheNameShownSortedIgnoringCase) {
    auto picker = openPicker({{"zoe", "Adams", {"1"}},
                              {std::nullopt, "Lee", {"2"}},
                              {"Anna", std::nullopt, {"3"}},
                              {std::nullopt, std::nullopt, {"+1 555"}},
                              {std::nullopt, std::nullopt, {}},
                              {"Bob", "Young", {}}});
    std::vector<std::string> shown;
    for (auto& person : picker->people()) shown.push_back(person->displayName());
    // Order follows the whole text shown, not the last name: "zoe Adams" sorts under z. Without
    // names the first number stands in, and without a number "No Name" does.
    EXPECT_EQ(shown, (std::vector<std::string>{"+1 555", "Anna", "Bob Young", "Lee", "No Name", "zoe Adams"}));
    EXPECT_EQ(phone.journal().last("present")->field("screen"), "PeoplePicker");
    EXPECT_EQ(phone.journal().last("present")->field("transition"), "default");
}

TEST_F(PeoplePickerTest, HandsTheDelegateThePersonsNamesAndPhoneList) {
    auto picker = openPicker({{"Ann", "Lee", {"555 1", "555 2"}}, {"Max", std::nullopt, {}}});
    ASSERT_TRUE(picker->pick("Ann Lee"));
    ASSERT_TRUE(picker->pick("Max"));
    ASSERT_EQ(delegate->picked.size(), 2u);

    const auto& ann = delegate->picked[0];
    EXPECT_EQ(contacts::ABRecordCopyValue(ann, contacts::kABPersonFirstNameProperty).text(), "Ann");
    EXPECT_EQ(contacts::ABRecordCopyValue(ann, contacts::kABPersonLastNameProperty).text(), "Lee");
    const auto phones = contacts::ABRecordCopyValue(ann, contacts::kABPersonPhoneProperty).multiValue();
    ASSERT_NE(phones, nullptr);
    EXPECT_EQ(contacts::ABMultiValueGetCount(phones), 2);
    EXPECT_EQ(contacts::ABMultiValueCopyValueAtIndex(phones, 0), "555 1");
    EXPECT_EQ(contacts::ABMultiValueCopyValueAtIndex(phones, 1), "555 2");
    // An index past the end or below zero gives no value instead of failing; with two numbers only
    // 0 and 1 are valid.
    EXPECT_EQ(contacts::ABMultiValueCopyValueAtIndex(phones, 2), std::nullopt);
    EXPECT_EQ(contacts::ABMultiValueCopyValueAtIndex(phones, -1), std::nullopt);
    // The phone property holds a list, so asking it for a single text gives nothing, even when
    // numbers exist.
    EXPECT_FALSE(contacts::ABRecordCopyValue(ann, contacts::kABPersonPhoneProperty).text());

    const auto& max = delegate->picked[1];
    // A missing name is an absent value, not an empty text.
    EXPECT_FALSE(contacts::ABRecordCopyValue(max, contacts::kABPersonLastNameProperty).hasValue());
    EXPECT_EQ(contacts::ABMultiValueCopyValueAtIndex(
                  contacts::ABRecordCopyValue(max, contacts::kABPersonPhoneProperty).multiValue(), 0),
              std::nullopt);
}

TEST_F(PeoplePickerTest, ATapOnARowAfterScrollingPicksThePersonUnderTheFinger) {
    std::vector<device::Person> book;
    // The four-digit suffixes 1000 to 1099 make text order equal to numeric order, so row i holds
    // "Person " followed by 1000 + i.
    for (int i = 0; i < 100; ++i) book.push_back({"Person", std::to_string(1000 + i), {std::to_string(i)}});
    auto picker = openPicker(book);
    picker->scrollBy(10 * contacts::PeopleListView::kRowHeight);
    // The list starts below the 44-point title bar; half a row down is the first row in view.
    ui::Application::sharedApplication().tap({100, 44 + contacts::PeopleListView::kRowHeight * 2.5f});
    ASSERT_EQ(delegate->picked.size(), 1u);
    // Ten rows are scrolled away and the tap lands 2.5 rows below the title bar, inside row 10 + 2
    // = 12, hence 1012.
    EXPECT_EQ(delegate->picked[0]->displayName(), "Person 1012");
}

TEST_F(PeoplePickerTest, ScrollingStaysWithinTheListAndDrawsOnlyTheRowsInView) {
    std::vector<device::Person> book(10'000, device::Person{"Some", "One", {"5"}});
    auto picker = openPicker(book);
    auto list = std::dynamic_pointer_cast<contacts::PeopleListView>(picker->view()->subviews().front());
    ASSERT_NE(list, nullptr);

    picker->scrollBy(-50);
    EXPECT_EQ(picker->scrollOffset(), 0);
    picker->scrollBy(1e9f);
    // The furthest offset puts the last row at the bottom edge: the height of all rows less the
    // height of the list.
    EXPECT_EQ(picker->scrollOffset(), 10'000 * contacts::PeopleListView::kRowHeight - list->bounds().height());
    const auto [first, end] = list->visibleRows();
    // The range is half open: end is one past the last visible row.
    EXPECT_EQ(end, 10'000u);
    // The extra two allow for rows cut off at the top and bottom: a list 9.4 rows high can touch
    // 11 rows, which is 9 + 2.
    EXPECT_LE(end - first,
              static_cast<std::size_t>(list->bounds().height() / contacts::PeopleListView::kRowHeight) + 2);
}

TEST_F(PeoplePickerTest, UnknownNamesPickNobodyAndCancelGoesToTheDelegate) {
    auto picker = openPicker({{"Ann", "Lee", {"1"}}});
    // A pick needs the full name as shown; the first name alone matches nobody.
    EXPECT_FALSE(picker->pick("Ann"));
    EXPECT_TRUE(delegate->picked.empty());
    // The picker answers an unknown name with false, while the simulated user turns it into an
    // error.
    EXPECT_THROW(user.pick("Nobody"), automation::ActionError);

    user.tap("cancel");  // the title bar's Cancel button
    EXPECT_EQ(delegate->cancels, 1);
    settle();
    EXPECT_EQ(front(), root);
    EXPECT_THROW(user.cancelPicker(), automation::ActionError);
    EXPECT_THROW(user.pick("Ann Lee"), automation::ActionError);
}

TEST_F(PeoplePickerTest, TheSimulatedUserPicksAndCancelsOnThePickerOnScreen) {
    openPicker({{"Ann", "Lee", {"1"}}});
    user.pick("Ann Lee");
    ASSERT_EQ(delegate->picked.size(), 1u);
    // The picker is still in front here, since the pick did not dismiss it.
    user.cancelPicker();
    EXPECT_EQ(delegate->cancels, 1);
}

}  // namespace
