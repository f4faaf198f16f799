#pragma once
// A person of the address book as the picker hands it to its delegate, read through property accessors:
// ABRecordCopyValue(person, kABPersonFirstNameProperty) gives a text or no value, and
// kABPersonPhoneProperty gives the person's phone numbers as a multi-value list.
//
// Records and lists are immutable and shared (std::shared_ptr<const ...>), so a delegate may keep them.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/device/Device.h"

namespace contacts {

using PropertyID = std::int32_t;
constexpr PropertyID kABPersonFirstNameProperty = 0;
constexpr PropertyID kABPersonLastNameProperty = 1;
constexpr PropertyID kABPersonPhoneProperty = 3;

// An ordered list of values of one property (a person's phone numbers).
class MultiValue {
public:
    explicit MultiValue(std::vector<std::string> values) : values_(std::move(values)) {}
    std::size_t count() const { return values_.size(); }
    // The entry at `index`, or no value when the index is out of range.
    std::optional<std::string> valueAtIndex(std::ptrdiff_t index) const;

private:
    std::vector<std::string> values_;
};
using MultiValueRef = std::shared_ptr<const MultiValue>;

// A property's value: nothing, a text, or a multi-value list.
class PropertyValue {
public:
    PropertyValue() = default;
    explicit PropertyValue(std::string text) : value_(std::move(text)) {}
    explicit PropertyValue(MultiValueRef list) : value_(std::move(list)) {}

    bool hasValue() const { return !std::holds_alternative<std::monostate>(value_); }
    std::optional<std::string> text() const;
    // The list, or nullptr when the value is not one.
    MultiValueRef multiValue() const;

private:
    std::variant<std::monostate, std::string, MultiValueRef> value_;
};

class Record {
public:
    explicit Record(device::Person person);

    // The value of `property`, or no value (a name the person lacks, an unknown property).
    PropertyValue copyValue(PropertyID property) const;
    // How the address book lists the person: "First Last", one of them, else the first phone number,
    // else "No Name".
    const std::string& displayName() const { return displayName_; }

private:
    device::Person person_;
    MultiValueRef phones_;
    std::string displayName_;
};
using RecordRef = std::shared_ptr<const Record>;

// The address book's accessors, under the names the application calls.
PropertyValue ABRecordCopyValue(const RecordRef& record, PropertyID property);
std::optional<std::string> ABMultiValueCopyValueAtIndex(const MultiValueRef& list, std::ptrdiff_t index);
std::ptrdiff_t ABMultiValueGetCount(const MultiValueRef& list);

}  // namespace contacts
