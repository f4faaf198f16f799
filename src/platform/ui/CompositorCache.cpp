#include "platform/ui/CompositorCache.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <typeinfo>
#include <unordered_map>

#include "platform/foundation/SessionSlot.h"
#include "platform/graphics/Context.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageCompare.h"
#include "platform/graphics/ImageContext.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"

namespace ui::compositing {

namespace {

constexpr double kSmallestRasterScale = 0.125, kLargestRasterScale = 8;
constexpr std::size_t kMaxContentPictures = 256;

// Everything Label::drawContent and Button::drawContent read. A view kind is cached only when its drawing
// depends on nothing else, so a kept picture can never show stale content.
struct ContentKey {
    enum class Kind { label, button } kind = Kind::label;
    std::string text;
    std::shared_ptr<graphics::Font> font;
    std::shared_ptr<graphics::Image> image;
    graphics::Color color;
    std::optional<graphics::Color> background;
    int alignment = 0, lines = 0;
    float minimumScale = 0, cornerRadius = 0;
    bool enabled = true;
    graphics::Size size;
    double scale = 1;
    bool operator==(const ContentKey&) const = default;
};

struct ContentKeyHash {
    std::size_t operator()(const ContentKey& k) const {
        std::size_t h = std::hash<std::string>{}(k.text);
        auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
        mix(static_cast<std::size_t>(k.kind));
        mix(std::hash<const void*>{}(k.font.get()));
        mix(std::hash<const void*>{}(k.image.get()));
        mix(std::hash<float>{}(k.size.width));
        mix(std::hash<float>{}(k.size.height));
        mix(std::hash<double>{}(k.scale));
        mix(std::hash<double>{}(k.color.red + 2 * k.color.green + 4 * k.color.blue + 8 * k.color.alpha));
        return h;
    }
};

struct ContentEntry {
    std::shared_ptr<graphics::Image> picture;
    std::uint64_t lastUse = 0;
};

struct ShadowEntry {
    std::weak_ptr<const Layer> owner;
    std::shared_ptr<graphics::Image> content;
    graphics::Point contentOrigin;
    Shadow shadow;
    PlacedPicture picture;
};

struct Caches {
    std::unordered_map<ContentKey, ContentEntry, ContentKeyHash> content;
    std::unordered_map<const Layer*, ShadowEntry> shadows;
    std::uint64_t uses = 0;
};

}  // namespace

struct KeptPicture {
    std::string key;
    std::shared_ptr<graphics::Image> picture;
};

struct CompositorCaches {
    Caches kept;
    std::unordered_map<std::string, KeptPicture> named;
    std::shared_ptr<ScreenMemory> screen;
};

std::shared_ptr<CompositorCaches> makeCompositorCaches() { return std::make_shared<CompositorCaches>(); }

namespace {

CompositorCaches& all() { return foundation::SessionSlot<CompositorCaches>::current(); }
Caches& caches() { return all().kept; }

std::optional<ContentKey> contentKeyOf(View& view, double scale) {
    const auto size = view.bounds().size;
    if (!(size.width > 0 && size.height > 0)) return std::nullopt;
    ContentKey key;
    key.size = size;
    key.scale = scale;
    key.background = view.backgroundColor();
    // Exact types only: a subclass may draw more than its base's properties say.
    if (typeid(view) == typeid(Label)) {
        const auto& label = static_cast<const Label&>(view);
        key.kind = ContentKey::Kind::label;
        key.text = label.text();
        key.font = label.font();
        key.color = label.textColor();
        key.alignment = label.textAlignment();
        key.lines = label.numberOfLines();
        key.minimumScale = label.minimumScaleFactor();
        return key;
    }
    if (typeid(view) == typeid(Button)) {
        const auto& button = static_cast<const Button&>(view);
        key.kind = ContentKey::Kind::button;
        key.text = button.title();
        key.font = button.font();
        key.image = button.image();
        key.color = button.titleColor();
        key.enabled = button.isEnabled();
        key.cornerRadius = view.layer().cornerRadius();
        return key;
    }
    return std::nullopt;
}

void evictLeastRecentlyUsed(Caches& c) {
    while (c.content.size() >= kMaxContentPictures) {
        auto oldest = std::min_element(c.content.begin(), c.content.end(), [](const auto& a, const auto& b) {
            return a.second.lastUse < b.second.lastUse;
        });
        c.content.erase(oldest);
    }
}

double snapToPixels(double points, double scale, bool up) {
    const double pixels = points * scale;
    return (up ? std::ceil(pixels - 1e-4) : std::floor(pixels + 1e-4)) / scale;
}

// The smallest rectangle on the pixel grid of `scale` that holds `r`.
graphics::Rect alignedToPixels(graphics::Rect r, double scale) {
    const double x0 = snapToPixels(r.minX(), scale, false), y0 = snapToPixels(r.minY(), scale, false);
    const double x1 = snapToPixels(r.maxX(), scale, true), y1 = snapToPixels(r.maxY(), scale, true);
    return {static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1 - x0), static_cast<float>(y1 - y0)};
}

graphics::Rect unionOf(graphics::Rect a, graphics::Rect b) {
    const float x0 = std::min(a.minX(), b.minX()), y0 = std::min(a.minY(), b.minY());
    const float x1 = std::max(a.maxX(), b.maxX()), y1 = std::max(a.maxY(), b.maxY());
    return {x0, y0, x1 - x0, y1 - y0};
}

// The picture whose alpha shapes the shadow. A wide blur hides all fine detail, so it is blurred at a
// reduced resolution (halved until its sigma is a few pixels): the cost of the blur grows with the pixels
// it covers. Halving by bilinear sampling at the centre of each 2 x 2 block averages the block exactly.
std::shared_ptr<graphics::Image> shadowShape(const std::shared_ptr<graphics::Image>& content, float radius) {
    constexpr double kEnoughSigmaPixels = 4;
    auto shape = content;
    double sigma = std::max(0.0f, radius) / 2 * content->scale();
    while (sigma > 2 * kEnoughSigmaPixels && shape->pixelWidth() > 8 && shape->pixelHeight() > 8) {
        const double half = shape->scale() / 2;
        const graphics::Size size = shape->size();
        graphics::ImageContext smaller(size, false, half);
        smaller.context().drawImage(*shape, {0, 0, size.width, size.height});
        shape = smaller.image();
        sigma /= 2;
    }
    return shape;
}

PlacedPicture drawShadowed(const std::shared_ptr<graphics::Image>& content, graphics::Point contentOrigin,
                           const Shadow& shadow) {
    const double scale = content->scale();
    // The blur (a Gaussian of sigma radius / 2) reaches about 1.4 radii beyond the content.
    const float margin = std::ceil(std::max(0.0f, shadow.radius) * 1.5f) + 2;
    const graphics::Rect contentBox(contentOrigin.x, contentOrigin.y, content->size().width, content->size().height);
    const graphics::Rect shadowBox(contentBox.minX() + shadow.offset.width - margin,
                                   contentBox.minY() + shadow.offset.height - margin, contentBox.width() + 2 * margin,
                                   contentBox.height() + 2 * margin);
    const graphics::Rect area = alignedToPixels(unionOf(contentBox, shadowBox), scale);

    graphics::ImageContext picture(area.size, false, scale);
    auto& ctx = picture.context();
    ctx.translate(contentBox.minX() - area.minX(), contentBox.minY() - area.minY());
    ctx.drawShadowOf(*shadowShape(content, shadow.radius), {shadow.offset.width, shadow.offset.height}, shadow.radius,
                     shadow.color, shadow.opacity);
    ctx.drawImage(*content, {0, 0, contentBox.width(), contentBox.height()});
    return {picture.image(), area.origin};
}

}  // namespace

double rasterScale(double deviceScale) {
    if (!(deviceScale > 0) || !std::isfinite(deviceScale)) return 1;
    const double whole = std::round(deviceScale);
    if (whole >= 1 && std::abs(deviceScale - whole) < 1e-3) return std::min(whole, kLargestRasterScale);
    return std::clamp(std::exp2(std::ceil(std::log2(deviceScale))), kSmallestRasterScale, kLargestRasterScale);
}

double currentDeviceScale(const graphics::Context& context) {
    const auto m = context.currentTransform();
    return std::sqrt(std::abs(m.a * m.d - m.b * m.c));
}

void drawPicture(graphics::Context& context, const graphics::Image& picture, graphics::Point origin, double alpha) {
    const auto m = context.currentTransform();
    const double scale = picture.scale();
    graphics::Rect dest(origin.x, origin.y, picture.size().width, picture.size().height);
    const bool oneToOne = m.b == 0 && m.c == 0 && std::abs(m.a - scale) < 1e-6 && std::abs(m.d - scale) < 1e-6;
    if (oneToOne) {
        const double x = origin.x * m.a + m.tx, y = origin.y * m.d + m.ty;
        dest.origin.x = static_cast<float>(origin.x + (std::round(x) - x) / m.a);
        dest.origin.y = static_cast<float>(origin.y + (std::round(y) - y) / m.d);
    }
    context.drawImage(picture, dest, alpha);
}

std::shared_ptr<graphics::Image> contentPicture(View& view, double pixelScale) {
    auto key = contentKeyOf(view, pixelScale);
    if (!key) return nullptr;
    auto& c = caches();
    if (auto it = c.content.find(*key); it != c.content.end()) {
        it->second.lastUse = ++c.uses;
        return it->second.picture;
    }
    graphics::ImageContext picture(key->size, false, pixelScale);
    view.drawContent(picture.context());
    evictLeastRecentlyUsed(c);
    auto image = picture.image();
    c.content.emplace(std::move(*key), ContentEntry{image, ++c.uses});
    return image;
}

PlacedPicture shadowedPicture(const Layer& layer, const std::shared_ptr<graphics::Image>& content,
                              graphics::Point contentOrigin, const Shadow& shadow) {
    auto owner = layer.weak_from_this();
    if (owner.expired()) return drawShadowed(content, contentOrigin, shadow);  // not shared: nothing to key on
    auto& entries = caches().shadows;
    auto it = entries.find(&layer);
    if (it != entries.end()) {
        auto& e = it->second;
        const bool sameLayer = e.owner.lock().get() == &layer;
        if (sameLayer && e.shadow == shadow && e.contentOrigin == contentOrigin &&
            (e.content == content || graphics::samePixels(*e.content, *content))) {
            e.content = content;
            return e.picture;
        }
    }
    auto picture = drawShadowed(content, contentOrigin, shadow);
    entries[&layer] = ShadowEntry{std::move(owner), content, contentOrigin, shadow, picture};
    return picture;
}

void purgeCompositorCaches() {
    std::erase_if(caches().shadows, [](const auto& entry) { return entry.second.owner.expired(); });
}

void clearCompositorCaches() {
    auto& c = caches();
    c.content.clear();
    c.shadows.clear();
    all().named.clear();
    all().screen.reset();
}

std::shared_ptr<graphics::Image> keptPicture(const std::string& name, const std::string& key,
                                             const std::function<std::shared_ptr<graphics::Image>()>& draw) {
    auto& kept = all().named[name];
    if (!kept.picture || kept.key != key) kept = {key, draw()};
    return kept.picture;
}

std::shared_ptr<ScreenMemory>& screenMemory() { return all().screen; }

std::string exactKey(std::initializer_list<double> numbers) {
    std::string key;
    for (const double n : numbers) {
        char text[40];
        std::snprintf(text, sizeof text, "%a ", n);
        key += text;
    }
    return key;
}

}  // namespace ui::compositing
