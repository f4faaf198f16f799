#include "platform/ui/LayoutNode.h"

#include <cstdint>

#include "platform/ui/LayoutLoader.h"

namespace ui::detail {
namespace {

// The reader's errors become the loader's, message unchanged.
template <class Read>
auto rethrown(Read read) {
    try {
        return read();
    } catch (const foundation::JsonError& e) {
        throw LayoutError(e.what());
    }
}

}  // namespace

LayoutNode::LayoutNode(foundation::JsonValue object) : object_(object) {
    rethrown([&] {
        object_.expectObject();
        return 0;
    });
}

void LayoutNode::fail(const std::string& key, const std::string& message) const {
    const auto v = object_.find(key);
    const auto& at = v ? *v : object_;
    auto path = at.path();
    if (!v) path = path.empty() ? key : path + "." + key;
    throw LayoutError(foundation::placedMessage(at.document().file(), at.place(), path, message));
}

void LayoutNode::failHere(const std::string& message) const {
    throw LayoutError(foundation::placedMessage(object_.document().file(), object_.place(), object_.path(), message));
}

std::optional<foundation::JsonValue> LayoutNode::value(const std::string& key) {
    auto v = object_.find(key);
    if (v) read_.insert(key);
    return v;
}

std::optional<std::string> LayoutNode::string(const std::string& key) {
    const auto v = value(key);
    if (!v) return std::nullopt;
    return rethrown([&] { return v->string(); });
}

std::optional<double> LayoutNode::number(const std::string& key) {
    const auto v = value(key);
    if (!v) return std::nullopt;
    return rethrown([&] { return v->number(); });
}

std::optional<int> LayoutNode::integer(const std::string& key) {
    const auto v = value(key);
    if (!v) return std::nullopt;
    const auto n = rethrown([&] { return v->integer(); });
    if (n < INT32_MIN || n > INT32_MAX) fail(key, "must be a whole number from -2147483648 to 2147483647");
    return static_cast<int>(n);
}

std::optional<bool> LayoutNode::boolean(const std::string& key) {
    const auto v = value(key);
    if (!v) return std::nullopt;
    return rethrown([&] { return v->boolean(); });
}

std::optional<LayoutNode> LayoutNode::object(const std::string& key) {
    const auto v = value(key);
    if (!v) return std::nullopt;
    return LayoutNode(*v);
}

std::vector<LayoutNode> LayoutNode::objects(const std::string& key) {
    std::vector<LayoutNode> result;
    const auto v = value(key);
    if (!v) return result;
    rethrown([&] {
        for (auto e : v->elements()) result.emplace_back(e);
        return 0;
    });
    return result;
}

void LayoutNode::rejectUnreadKeys(const std::string& what) const {
    for (const auto& m : object_.members())
        if (!read_.count(m.key))
            throw LayoutError(
                foundation::placedMessage(object_.document().file(), m.name.place(), object_.path(),
                                          "unknown key \"" + m.key + "\"" + (what.empty() ? "" : " for " + what)));
}

}  // namespace ui::detail
