#include "platform/graphics/Image.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/SessionSlot.h"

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

// The size a PNG's header gives, or nothing when the file is missing or no PNG.
bool pngSize(const std::filesystem::path& path, int& width, int& height) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    unsigned char header[24];
    const bool read = std::fread(header, 1, sizeof header, file) == sizeof header;
    std::fclose(file);
    static const unsigned char signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (!read || std::memcmp(header, signature, 8) != 0 || std::memcmp(header + 12, "IHDR", 4) != 0) return false;
    auto be32 = [&](int at) {
        return static_cast<std::uint32_t>(header[at]) << 24 | static_cast<std::uint32_t>(header[at + 1]) << 16 |
               static_cast<std::uint32_t>(header[at + 2]) << 8 | header[at + 3];
    };
    if (be32(16) == 0 || be32(20) == 0 || be32(16) > 32767 || be32(20) > 32767) return false;
    width = static_cast<int>(be32(16));
    height = static_cast<int>(be32(20));
    return true;
}

}  // namespace

Image::Image(Key, SurfaceHandle surface, double scale)
    : surface_(std::move(surface)), scale_(scale > 0 ? scale : 1.0) {}

Image::Image(Key, std::filesystem::path png, int pixelWidth, int pixelHeight, double scale)
    : scale_(scale > 0 ? scale : 1.0), png_(std::move(png)), pngWidth_(pixelWidth), pngHeight_(pixelHeight) {}

cairo_surface_t* Image::cairoSurface() const {
    if (!png_.empty()) {
        std::call_once(decoded_, [this] {
            SurfaceHandle loaded(cairo_image_surface_create_from_png(png_.c_str()));
            if (usable(loaded.get()) && cairo_image_surface_get_format(loaded.get()) != CAIRO_FORMAT_ARGB32)
                loaded = copyAsARGB32(loaded.get());
            const bool fits = usable(loaded.get()) && cairo_image_surface_get_width(loaded.get()) == pngWidth_ &&
                              cairo_image_surface_get_height(loaded.get()) == pngHeight_;
            surface_ = fits ? std::move(loaded) : newSurface(pngWidth_, pngHeight_);
        });
    }
    return surface_.get();
}

struct NamedImages {
    std::mutex mutex;
    std::unordered_map<std::string, std::shared_ptr<Image>> loaded;
};

std::shared_ptr<NamedImages> makeNamedImages() { return std::make_shared<NamedImages>(); }

std::shared_ptr<Image> Image::imageNamed(const std::string& name) {
    auto& images = foundation::SessionSlot<NamedImages>::current();
    std::lock_guard lock(images.mutex);
    auto& cache = images.loaded;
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
    int width = 0, height = 0;
    if (!pngSize(path, width, height)) return nullptr;
    return std::make_shared<Image>(Key{}, path, width, height, scale);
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

std::shared_ptr<Image> Image::wrappingARGB32(std::shared_ptr<const void> owner, int pixelWidth, int pixelHeight,
                                             int stride, const std::uint32_t* pixels, double scale) {
    if (!pixels || pixelWidth <= 0 || pixelHeight <= 0 || stride < pixelWidth * 4) return nullptr;
    if (stride % 4 != 0 || stride < cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, pixelWidth))
        return fromARGB32(pixelWidth, pixelHeight, stride, pixels, scale);
    // Cairo only reads these pixels: the image is a drawing source, never a target.
    SurfaceHandle surface(
        cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(pixels)),
                                            CAIRO_FORMAT_ARGB32, pixelWidth, pixelHeight, stride));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        return fromARGB32(pixelWidth, pixelHeight, stride, pixels, scale);
    // The surface keeps the pixels' owner until Cairo releases the surface.
    static const cairo_user_data_key_t ownerKey{};
    using Owner = std::shared_ptr<const void>;
    auto held = std::make_unique<Owner>(std::move(owner));
    const auto release = [](void* p) { std::unique_ptr<Owner>(static_cast<Owner*>(p)); };
    if (cairo_surface_set_user_data(surface.get(), &ownerKey, held.get(), release) != CAIRO_STATUS_SUCCESS)
        return fromARGB32(pixelWidth, pixelHeight, stride, pixels, scale);
    static_cast<void>(held.release());  // now the surface's to release
    return std::make_shared<Image>(Key{}, std::move(surface), scale);
}

bool Image::writePNG(const std::filesystem::path& path) const {
    cairo_surface_t* surface = cairoSurface();
    cairo_surface_flush(surface);
    return cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

Size Image::size() const {
    return {static_cast<float>(pixelWidth() / scale_), static_cast<float>(pixelHeight() / scale_)};
}

int Image::pixelWidth() const {
    return surface_ || png_.empty() ? cairo_image_surface_get_width(surface_.get()) : pngWidth_;
}
int Image::pixelHeight() const {
    return surface_ || png_.empty() ? cairo_image_surface_get_height(surface_.get()) : pngHeight_;
}

Color Image::pixelAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= pixelWidth() || y >= pixelHeight()) return Color::clearColor();
    cairo_surface_t* surface = cairoSurface();
    cairo_surface_flush(surface);
    const unsigned char* row = cairo_image_surface_get_data(surface) +
                               static_cast<std::ptrdiff_t>(y) * cairo_image_surface_get_stride(surface);
    std::uint32_t argb;
    std::memcpy(&argb, row + static_cast<std::ptrdiff_t>(x) * 4, 4);
    const double a = (argb >> 24) / 255.0;
    if (a == 0) return Color::clearColor();
    auto channel = [&](int shift) { return std::min(1.0, ((argb >> shift) & 0xff) / 255.0 / a); };
    return {channel(16), channel(8), channel(0), a};
}

void Image::detachFromSharedSurface() {
    if (auto copy = copyAsARGB32(cairoSurface())) surface_ = std::move(copy);
}

}  // namespace graphics
