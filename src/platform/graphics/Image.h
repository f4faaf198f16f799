#pragma once
// A picture: premultiplied ARGB32 pixels in a Cairo image surface, with a scale (pixels per point).
// Images are shared (std::shared_ptr) and their pixels do not change once handed out. A PNG is decoded when
// its pixels are first needed (its size comes from its header), so an image never drawn costs no decoding.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/graphics/CairoHandles.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"

namespace graphics {

struct PixelBox;
// The resource images loaded so far by Image::imageNamed, for the session to own.
struct NamedImages;
std::shared_ptr<NamedImages> makeNamedImages();

class Image {
    struct Key {};  // keeps construction to the factories below

public:
    Image(Key, SurfaceHandle surface, double scale);
    Image(Key, std::filesystem::path png, int pixelWidth, int pixelHeight, double scale);

    // A resource image by its full file name ("level.3.png"), loaded once per session and kept by it. A
    // "name@2x.png" next to it is preferred, at scale 2. nullptr when there is no such resource or it cannot be
    // read.
    static std::shared_ptr<Image> imageNamed(const std::string& name);
    // nullptr when the file is missing or not a PNG. A PNG whose pixels turn out unreadable when first needed
    // shows transparent.
    static std::shared_ptr<Image> fromPNG(const std::filesystem::path& path, double scale = 1.0);
    // Transparent pixels; nullptr for a size Cairo cannot allocate.
    static std::shared_ptr<Image> create(int pixelWidth, int pixelHeight, double scale = 1.0);
    // A copy of premultiplied native-endian ARGB32 rows (stride in bytes), such as a camera frame.
    static std::shared_ptr<Image> fromARGB32(int pixelWidth, int pixelHeight, int stride, const std::uint32_t* pixels,
                                             double scale = 1.0);
    // The same rows shown in place, without a copy: the image keeps `owner` (whatever holds the pixels)
    // alive and must never be drawn into. Falls back to a copy for a stride Cairo cannot use.
    static std::shared_ptr<Image> wrappingARGB32(std::shared_ptr<const void> owner, int pixelWidth, int pixelHeight,
                                                 int stride, const std::uint32_t* pixels, double scale = 1.0);

    [[nodiscard]] bool writePNG(const std::filesystem::path& path) const;

    Size size() const;  // in points: pixels / scale
    double scale() const { return scale_; }
    int pixelWidth() const;
    int pixelHeight() const;
    // An image taken from an ImageContext shares the context's surface until the context draws again; it then
    // moves to a private copy. Do not keep this pointer across drawing.
    cairo_surface_t* cairoSurface() const;
    // The pixel's colour, not premultiplied; transparent outside the image.
    Color pixelAt(int x, int y) const;
    // Boxes of pixels outside which every pixel is transparent, when known (a picture drawn in an image context
    // that started transparent); nullptr when any pixel may show.
    const std::vector<PixelBox>* inkBoxes() const { return ink_.get(); }

private:
    friend class Context;
    friend class ImageContext;
    // Gives this image a private copy of its pixels, so the surface it shared can be drawn on again.
    void detachFromSharedSurface();

    mutable SurfaceHandle surface_;
    double scale_;
    std::shared_ptr<const std::vector<PixelBox>> ink_;
    // A PNG not decoded yet, and its size from its header.
    std::filesystem::path png_;
    int pngWidth_ = 0, pngHeight_ = 0;
    mutable std::once_flag decoded_;
};

}  // namespace graphics
