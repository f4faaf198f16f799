#include "platform/contacts/PeoplePickerNavigationController.h"

#include <algorithm>
#include <cctype>

#include "platform/contacts/PeopleListView.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

namespace contacts {
namespace {

constexpr float kBarHeight = 44;
const graphics::Color kBarColor{0.97, 0.97, 0.97, 1};
const graphics::Color kTintColor{0.0, 0.48, 1.0, 1};

std::string foldedForSorting(const std::string& name) {
    std::string key(name);
    for (auto& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return key;
}

std::vector<RecordRef> sortedPeople(std::vector<device::Person> book) {
    struct Entry {
        std::string key;
        RecordRef record;
    };
    std::vector<Entry> entries;
    entries.reserve(book.size());
    for (auto& person : book) {
        auto record = std::make_shared<const Record>(std::move(person));
        entries.push_back({foldedForSorting(record->displayName()), std::move(record)});
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
    std::vector<RecordRef> people;
    people.reserve(entries.size());
    for (auto& e : entries) people.push_back(std::move(e.record));
    return people;
}

}  // namespace

PeoplePickerNavigationController::PeoplePickerNavigationController()
    : devicePicks_(device::current().picksPerson()),
      people_(devicePicks_ ? std::vector<RecordRef>{} : sortedPeople(device::current().addressBook())) {}

PeoplePickerNavigationController::~PeoplePickerNavigationController() = default;

void PeoplePickerNavigationController::viewDidLoad() {
    auto root = view();
    const auto bounds = root->bounds();
    root->setBackgroundColor(graphics::Color::whiteColor());

    std::vector<std::string> names;
    names.reserve(people_.size());
    for (auto& person : people_) names.push_back(person->displayName());
    // The list calls back through a weak link: the view must not keep its controller alive.
    std::weak_ptr<ViewController> weakSelf = weak_from_this();
    list_ = std::make_shared<PeopleListView>(
        graphics::Rect{0, kBarHeight, bounds.width(), bounds.height() - kBarHeight}, std::move(names),
        [weakSelf](std::size_t row) {
            if (auto self = std::static_pointer_cast<PeoplePickerNavigationController>(weakSelf.lock()))
                self->selectPersonAtIndex(row);
        });
    list_->setAutoresizingMask(ui::kAutoresizingFlexibleWidth | ui::kAutoresizingFlexibleHeight);
    root->addSubview(list_);

    auto bar = std::make_shared<ui::View>(graphics::Rect{0, 0, bounds.width(), kBarHeight});
    bar->setBackgroundColor(kBarColor);
    bar->setAutoresizingMask(ui::kAutoresizingFlexibleWidth);
    auto title = std::make_shared<ui::Label>(graphics::Rect{80, 0, bounds.width() - 160, kBarHeight});
    title->setFont(graphics::Font::boldSystemFont(17));
    title->setTextAlignment(ui::kTextAlignmentCenter);
    title->setText("All Contacts");
    title->setAutoresizingMask(ui::kAutoresizingFlexibleWidth);
    bar->addSubview(title);
    auto cancelButton = std::make_shared<ui::Button>(graphics::Rect{bounds.width() - 80, 0, 80, kBarHeight});
    cancelButton->setTitle("Cancel");
    cancelButton->setTitleColor(kTintColor);
    cancelButton->setFont(graphics::Font::systemFont(17));
    cancelButton->setIdentifier("cancel");
    cancelButton->setAutoresizingMask(ui::kAutoresizingFlexibleLeftMargin);
    cancelButton->addAction("cancel", [weakSelf](const std::shared_ptr<ui::View>&) {
        if (auto self = std::static_pointer_cast<PeoplePickerNavigationController>(weakSelf.lock())) self->cancel();
    });
    bar->addSubview(cancelButton);
    root->addSubview(bar);
}

void PeoplePickerNavigationController::viewDidAppear(bool) {
    if (!devicePicks_) return;
    std::weak_ptr<ViewController> weakSelf = weak_from_this();
    device::current().pickPerson([weakSelf](std::optional<device::Person> person) {
        auto self = std::static_pointer_cast<PeoplePickerNavigationController>(weakSelf.lock());
        if (!self) return;
        if (!person) {
            self->cancel();
            return;
        }
        self->people_ = {std::make_shared<const Record>(std::move(*person))};
        self->selectPersonAtIndex(0);
    });
}

bool PeoplePickerNavigationController::pick(const std::string& displayName) {
    auto found = std::find_if(people_.begin(), people_.end(),
                              [&](const RecordRef& person) { return person->displayName() == displayName; });
    if (found == people_.end()) return false;
    selectPersonAtIndex(static_cast<std::size_t>(found - people_.begin()));
    return true;
}

void PeoplePickerNavigationController::selectPersonAtIndex(std::size_t index) {
    if (index >= people_.size()) return;
    // The delegate usually dismisses the picker from inside the callback.
    auto self = shared_from_this();
    auto person = people_[index];
    if (auto delegate = delegate_.lock())
        delegate->peoplePickerNavigationControllerShouldContinueAfterSelectingPerson(*this, person);
}

void PeoplePickerNavigationController::cancel() {
    auto self = shared_from_this();
    if (auto delegate = delegate_.lock()) delegate->peoplePickerNavigationControllerDidCancel(*this);
}

void PeoplePickerNavigationController::scrollBy(float dy) {
    view();
    list_->setScrollOffset(list_->scrollOffset() + dy);
}

float PeoplePickerNavigationController::scrollOffset() const { return list_ ? list_->scrollOffset() : 0; }

}  // namespace contacts
