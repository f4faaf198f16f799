#include "platform/graphics/Image.h"

#include "platform/foundation/Bundle.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace graphics {

namespace {

bool usable(cairo_surface_t* s) { return s && cairo_surface_status(s) == CAIRO_STATUS_SUCCESS; }

SurfaceHandle newSurface(int width, int height) {
    if (width <= 0 || height <= 0) return nullptr;
    SurfaceHandle s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    return usable(s.get()) ? std::move(s) : nullptr;
}

// A copy of `source` as ARGB32 (PNGs without alpha load as RGB24).
SurfaceHandle copyAsARGB32(cairo_surface_t* source) {
    SurfaceHandle copy = newSurface(cairo_image_surface_get_width(source), cairo_image_surface_get_height(source));
    if (!copy) return nullptr;
    CairoHandle cr(cairo_create(copy.get()));
    cairo_set_operator(cr.get(), CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr.get(), source, 0, 0);
    cairo_paint(cr.get());
    cr.reset();
    cairo_surface_flush(copy.get());
    return copy;
}

// "level.3.png" -> "level.3@2x.png"
std::string doubleScaleName(const std::string& name) {
    const auto dot = name.rfind('.');
    if (dot == std::string::npos || name.find("@2x") != std::string::npos) return {};
    return name.substr(0, dot) + "@2x" + name.substr(dot);
}

}  // namespace

Image::Image(Key, SurfaceHandle surface, double scale) : surface_(std::move(surface)), scale_(scale > 0 ? scale : 1.0) {}

std::shared_ptr<Image> Image::imageNamed(const std::string& name) {
    static std::mutex mutex;
    static std::unordered_map<std::string, std::shared_ptr<Image>> cache;
    std::lock_guard lock(mutex);
    if (auto it = cache.find(name); it != cache.end()) return it->second;

    const auto& bundle = foundation::Bundle::mainBundle();
    std::shared_ptr<Image> image;
    if (const auto retina = doubleScaleName(name); !retina.empty()) {
        if (auto path = bundle.pathForResource(retina)) image = fromPNG(*path, 2.0);
    }
    if (!image) {
        if (auto path = bundle.pathForResource(name)) image = fromPNG(*path, 1.0);
    }
    if (image) cache.emplace(name, image);
    return image;
}

std::shared_ptr<Image> Image::fromPNG(const std::filesystem::path& path, double scale) {
    SurfaceHandle loaded(cairo_image_surface_create_from_png(path.c_str()));
    if (!usable(loaded.get())) return nullptr;
    if (cairo_image_surface_get_format(loaded.get()) != CAIRO_FORMAT_ARGB32) {
        loaded = copyAsARGB32(loaded.get());
        if (!loaded) return nullptr;
    }
    return std::make_shared<Image>(Key{}, std::move(loaded), scale);
}

std::shared_ptr<Image> Image::create(int pixelWidth, int pixelHeight, double scale) {
    auto surface = newSurface(pixelWidth, pixelHeight);
    if (!surface) return nullptr;
    return std::make_shared<Image>(Key{}, std::move(surface), scale);
}

std::shared_ptr<Image> Image::fromARGB32(int pixelWidth, int pixelHeight, int stride, const std::uint32_t* pixels,
                                         double scale) {
    if (!pixels || stride < pixelWidth * 4) return nullptr;
    auto surface = newSurface(pixelWidth, pixelHeight);
    if (!surface) return nullptr;
    const auto* from = reinterpret_cast<const unsigned char*>(pixels);
    unsigned char* to = cairo_image_surface_get_data(surface.get());
    const int toStride = cairo_image_surface_get_stride(surface.get());
    for (int y = 0; y < pixelHeight; ++y)
        std::memcpy(to + static_cast<std::ptrdiff_t>(y) * toStride, from + static_cast<std::ptrdiff_t>(y) * stride,
                    static_cast<std::size_t>(pixelWidth) * 4);
    cairo_surface_mark_dirty(surface.get());
    return std::make_shared<Image>(Key{}, std::move(surface), scale);
}

std::shared_ptr<Image> Image::wrappingARGB32(std::shared_ptr<const void> owner, int pixelWidth, int pixelHeight, int stride,
                                             const std::uint32_t* pixels, double scale) {
    if (!pixels || pixelWidth <= 0 || pixelHeight <= 0 || stride < pixelWidth * 4) return nullptr;
    if (stride % 4 != 0 || stride < cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, pixelWidth))
        return fromARGB32(pixelWidth, pixelHeight, stride, pixels, scale);
    // Cairo only reads these pixels: the image is a drawing source, never a target.
    SurfaceHandle surface(cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(pixels)), CAIRO_FORMAT_ARGB32, pixelWidth, pixelHeight, stride));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return fromARGB32(pixelWidth, pixelHeight, stride, pixels, scale);
    // The surface keeps the pixels' owner until Cairo releases the surface.
    static const cairo_user_data_key_t ownerKey{};
    using Owner = std::shared_ptr<const void>;
    auto held = std::make_unique<Owner>(std::move(owner));
    const auto release = [](void* p) { std::unique_ptr<Owner>(static_cast<Owner*>(p)); };
    if (cairo_surface_set_user_data(surface.get(), &ownerKey, held.get(), release) != CAIRO_STATUS_SUCCESS)
        return fromARGB32(pixelWidth, pixelHeight, stride, pixels, scale);
    held.release();  // now the surface's to release
    return std::make_shared<Image>(Key{}, std::move(surface), scale);
}

bool Image::writePNG(const std::filesystem::path& path) const {
    cairo_surface_flush(surface_.get());
    return cairo_surface_write_to_png(surface_.get(), path.c_str()) == CAIRO_STATUS_SUCCESS;
}

Size Image::size() const {
    return {static_cast<float>(pixelWidth() / scale_), static_cast<float>(pixelHeight() / scale_)};
}

int Image::pixelWidth() const { return cairo_image_surface_get_width(surface_.get()); }
int Image::pixelHeight() const { return cairo_image_surface_get_height(surface_.get()); }

Color Image::pixelAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= pixelWidth() || y >= pixelHeight()) return Color::clearColor();
    cairo_surface_flush(surface_.get());
    const unsigned char* row =
        cairo_image_surface_get_data(surface_.get()) + static_cast<std::ptrdiff_t>(y) * cairo_image_surface_get_stride(surface_.get());
    std::uint32_t argb;
    std::memcpy(&argb, row + static_cast<std::ptrdiff_t>(x) * 4, 4);
    const double a = (argb >> 24) / 255.0;
    if (a == 0) return Color::clearColor();
    auto channel = [&](int shift) { return std::min(1.0, ((argb >> shift) & 0xff) / 255.0 / a); };
    return {channel(16), channel(8), channel(0), a};
}

void Image::detachFromSharedSurface() {
    if (auto copy = copyAsARGB32(surface_.get())) surface_ = std::move(copy);
}

}  // namespace graphics
