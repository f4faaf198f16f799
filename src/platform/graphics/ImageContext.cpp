#include "platform/graphics/ImageContext.h"

#include <cmath>
#include <thread>
#include <variant>
#include <vector>

#include "platform/foundation/SessionSlot.h"

namespace graphics {

namespace {

int pixels(float points, double scale) {
    const double p = std::ceil(static_cast<double>(points) * scale - 1e-9);
    return std::isfinite(p) && p > 0 ? static_cast<int>(p) : 1;
}

double usableScale(double scale) { return scale > 0 ? scale : 1.0; }

// Rows per box of a picture's ink: fine enough to follow a slanted shape, few enough boxes to clip by cheaply.
constexpr int kInkBandRows = 32;

}  // namespace

ImageContext::ImageContext(Size size, bool opaque, double scale)
    : surface_(pixels(size.width, usableScale(scale)), pixels(size.height, usableScale(scale)), opaque),
      scale_(usableScale(scale)),
      context_(surface_.get()) {
    // The buffer starts transparent, or opaque black.
    context_.trackDrawing(surface_.drawn(), !opaque, surface_.stale(), surface_.startPixel(), surface_.painted());
    if (scale_ != 1.0) cairo_scale(context_.cr_.get(), scale_, scale_);
}

std::shared_ptr<Image> ImageContext::image() {
    if (auto shared = context_.sharedTarget()) return shared;
    context_.flushStale();
    cairo_surface_flush(surface_.get());
    auto image = std::make_shared<Image>(Image::Key{}, retainSurface(surface_.get()), scale_);
    // Untouched pixels of a transparent start are transparent: where the picture has ink is known.
    if (!surface_.opaque())
        image->ink_ = std::make_shared<const std::vector<PixelBox>>(surface_.drawn().bands(kInkBandRows));
    context_.shareTargetWith(image);
    return image;
}

// Either an image context the stack owns or a context pushed from outside. The session's thread draws on the
// session's stack, so a context left open when a session ends goes with it; another thread (or a thread with
// no session) keeps a stack of its own.
struct ContextStack {
    using Entry = std::variant<std::unique_ptr<ImageContext>, Context*>;
    std::vector<Entry> entries;
    std::thread::id thread = std::this_thread::get_id();
};

std::shared_ptr<ContextStack> makeContextStack() { return std::make_shared<ContextStack>(); }

namespace {

std::vector<ContextStack::Entry>& stack() {
    auto* session = foundation::SessionSlot<ContextStack>::existing();
    if (session && session->thread == std::this_thread::get_id()) return session->entries;
    thread_local ContextStack own;
    return own.entries;
}

}  // namespace

void beginImageContextWithOptions(Size size, bool opaque, double scale) {
    stack().emplace_back(std::make_unique<ImageContext>(size, opaque, scale));
}

Context* currentContext() {
    auto& contextStack = stack();
    if (contextStack.empty()) return nullptr;
    auto& top = contextStack.back();
    if (auto* owned = std::get_if<std::unique_ptr<ImageContext>>(&top)) return &(*owned)->context();
    return std::get<Context*>(top);
}

std::shared_ptr<Image> imageFromCurrentImageContext() {
    auto& contextStack = stack();
    if (contextStack.empty()) return nullptr;
    auto* owned = std::get_if<std::unique_ptr<ImageContext>>(&contextStack.back());
    return owned ? (*owned)->image() : nullptr;
}

void endImageContext() {
    auto& contextStack = stack();
    if (!contextStack.empty() && std::holds_alternative<std::unique_ptr<ImageContext>>(contextStack.back()))
        contextStack.pop_back();
}

void pushContext(Context& context) { stack().emplace_back(&context); }

void popContext() {
    auto& contextStack = stack();
    if (!contextStack.empty() && std::holds_alternative<Context*>(contextStack.back())) contextStack.pop_back();
}

}  // namespace graphics
