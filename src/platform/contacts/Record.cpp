#include "platform/contacts/Record.h"

namespace contacts {
namespace {

std::string makeDisplayName(const device::Person& person) {
    std::string shown;
    if (person.firstName && !person.firstName->empty()) shown = *person.firstName;
    if (person.lastName && !person.lastName->empty()) shown += (shown.empty() ? "" : " ") + *person.lastName;
    if (shown.empty() && !person.phones.empty()) shown = person.phones.front();
    return shown.empty() ? "No Name" : shown;
}

}  // namespace

std::optional<std::string> MultiValue::valueAtIndex(std::ptrdiff_t index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= values_.size()) return std::nullopt;
    return values_[static_cast<std::size_t>(index)];
}

std::optional<std::string> PropertyValue::text() const {
    if (auto* s = std::get_if<std::string>(&value_)) return *s;
    return std::nullopt;
}

MultiValueRef PropertyValue::multiValue() const {
    if (auto* list = std::get_if<MultiValueRef>(&value_)) return *list;
    return nullptr;
}

Record::Record(device::Person person)
    : person_(std::move(person)),
      phones_(std::make_shared<const MultiValue>(person_.phones)),
      displayName_(makeDisplayName(person_)) {}

PropertyValue Record::copyValue(PropertyID property) const {
    switch (property) {
        case kABPersonFirstNameProperty: return person_.firstName ? PropertyValue(*person_.firstName) : PropertyValue();
        case kABPersonLastNameProperty: return person_.lastName ? PropertyValue(*person_.lastName) : PropertyValue();
        case kABPersonPhoneProperty: return PropertyValue(phones_);
        default: return {};
    }
}

PropertyValue ABRecordCopyValue(const RecordRef& record, PropertyID property) {
    return record ? record->copyValue(property) : PropertyValue();
}

std::optional<std::string> ABMultiValueCopyValueAtIndex(const MultiValueRef& list, std::ptrdiff_t index) {
    return list ? list->valueAtIndex(index) : std::nullopt;
}

std::ptrdiff_t ABMultiValueGetCount(const MultiValueRef& list) {
    return list ? static_cast<std::ptrdiff_t>(list->count()) : 0;
}

}  // namespace contacts
