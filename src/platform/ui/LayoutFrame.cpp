#include "platform/ui/LayoutFrame.h"

#include <cmath>
#include <cstdlib>

#include "platform/ui/View.h"

namespace ui::detail {
namespace {

// "25%", "25% + 10" or "25% - 10": a share of the parent's length and an offset in points.
std::optional<LayoutFrame::Length> parseRelative(const std::string& text) {
    char* end = nullptr;
    const double percent = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || *end != '%' || !std::isfinite(percent)) return std::nullopt;
    const char* p = end + 1;
    auto skipSpaces = [&] {
        while (*p == ' ') ++p;
    };
    skipSpaces();
    if (*p == '\0') return LayoutFrame::Length{percent, 0, true};
    if (*p != '+' && *p != '-') return std::nullopt;
    const double sign = *p == '-' ? -1 : 1;
    ++p;
    skipSpaces();
    if (*p == '+' || *p == '-') return std::nullopt;
    const double points = std::strtod(p, &end);
    if (end == p || !std::isfinite(points)) return std::nullopt;
    p = end;
    skipSpaces();
    if (*p != '\0') return std::nullopt;
    return LayoutFrame::Length{percent, sign * points, true};
}

std::optional<LayoutFrame::Length> readLength(LayoutNode& node, const std::string& key) {
    const auto v = node.value(key);
    if (!v) return std::nullopt;
    using Kind = foundation::JsonValue::Kind;
    if (v->kind() == Kind::Number) return LayoutFrame::Length{0, v->number(), false};
    if (v->kind() == Kind::String)
        if (auto length = parseRelative(v->string())) return length;
    node.fail(key, "expected points, or a percentage such as \"25%\" or \"25% + 10\", not " +
                       (v->kind() == Kind::String ? std::string(v->source()) : v->describe()));
}

LayoutFrame::Axis readAxis(LayoutNode& node, const char* start, const char* size, const char* end, const char* centre) {
    LayoutFrame::Axis axis{readLength(node, start), readLength(node, size), readLength(node, end),
                           readLength(node, centre)};
    const int given = axis.start.has_value() + axis.size.has_value() + axis.end.has_value();
    const bool ok = axis.centre ? (axis.size && !axis.start && !axis.end) : (given == 2 || (given == 1 && axis.size));
    if (!ok)
        node.failHere(std::string("give two of ") + start + ", " + size + " and " + end + ", or " + size +
                      " alone or with " + centre);
    return axis;
}

// Origin and length along one axis of a parent `parent` long.
std::pair<double, double> resolveAxis(const LayoutFrame::Axis& a, double parent) {
    if (a.start && a.size) return {a.start->in(parent), a.size->in(parent)};
    if (a.start && a.end) return {a.start->in(parent), parent - a.end->in(parent)-a.start->in(parent)};
    const double size = a.size->in(parent);
    if (a.end) return {parent - a.end->in(parent)-size, size};
    const double offset = a.centre ? a.centre->in(parent) : 0;
    return {(parent - size) / 2 + offset, size};
}

}  // namespace

bool LayoutFrame::Axis::anyPercent() const {
    for (const auto* l : {&start, &size, &end, &centre})
        if (*l && (*l)->relative) return true;
    return false;
}

LayoutFrame LayoutFrame::read(LayoutNode& frame) {
    LayoutFrame f;
    f.horizontal = readAxis(frame, "left", "width", "right", "centerX");
    f.vertical = readAxis(frame, "top", "height", "bottom", "centerY");
    frame.rejectUnreadKeys("a frame");
    return f;
}

graphics::Rect LayoutFrame::resolve(graphics::Size parent, const LayoutNode& at) const {
    const auto [x, w] = resolveAxis(horizontal, parent.width);
    const auto [y, h] = resolveAxis(vertical, parent.height);
    if (w < 0 || h < 0)
        at.fail("frame", "the frame's size comes out negative (" + std::to_string(static_cast<int>(std::lround(w))) +
                             " x " + std::to_string(static_cast<int>(std::lround(h))) + ") in a parent of " +
                             std::to_string(static_cast<int>(parent.width)) + " x " +
                             std::to_string(static_cast<int>(parent.height)));
    return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(w), static_cast<float>(h)};
}

unsigned LayoutFrame::autoresizingMask() const {
    auto axisMask = [](const Axis& a, unsigned startFlex, unsigned sizeFlex, unsigned endFlex) -> unsigned {
        if (a.anyPercent()) return startFlex | sizeFlex | endFlex;  // proportional: let every part share the change
        if (a.start && a.end) return sizeFlex;
        if (a.start) return endFlex;
        if (a.end) return startFlex;
        return startFlex | endFlex;  // centred
    };
    return axisMask(horizontal, kAutoresizingFlexibleLeftMargin, kAutoresizingFlexibleWidth,
                    kAutoresizingFlexibleRightMargin) |
           axisMask(vertical, kAutoresizingFlexibleTopMargin, kAutoresizingFlexibleHeight,
                    kAutoresizingFlexibleBottomMargin);
}

}  // namespace ui::detail
