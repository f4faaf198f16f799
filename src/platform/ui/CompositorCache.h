#pragma once
// Pictures the compositor keeps between frames, so a frame redraws only what changed:
// - the content of labels and buttons (Pango text is the costly part), keyed by every property their
//   drawing reads;
// - a shadowed layer's picture with its blurred shadow behind it, kept per layer while the pixels of its
//   content stay the same.
// Plus the rules both follow for the resolution of a kept picture and for drawing it on the pixel grid.
//
// Main thread only. The caches are shared by every compositor call and belong to the session;
// purgeCompositorCaches drops what belongs to layers that are gone.
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"

namespace graphics {
class Context;
class Image;
}  // namespace graphics

namespace ui {

class Layer;
class View;

namespace compositing {

// Pixels per point of a kept picture for a context whose transform scales by `deviceScale`: whole scales
// as they are, others rounded up to a power of two, so an animated scale reuses one picture.
double rasterScale(double deviceScale);
// How much the context's current transform scales areas, as one linear factor.
double currentDeviceScale(const graphics::Context& context);

// Draws `picture` with its top-left corner at `origin` (current coordinates, points). When the picture's
// pixels map one to one onto the target's, its corner is moved to the nearest whole pixel, so the copy
// stays sharp instead of being resampled.
void drawPicture(graphics::Context& context, const graphics::Image& picture, graphics::Point origin,
                 double alpha = 1.0);

// The picture of `view`'s content (View::drawContent) at `pixelScale`, for the kinds of views whose drawing
// the cache knows the inputs of (labels, buttons); nullptr for any other view.
std::shared_ptr<graphics::Image> contentPicture(View& view, double pixelScale);

struct Shadow {
    graphics::Size offset;
    float radius = 0;
    graphics::Color color;
    float opacity = 0;
    bool operator==(const Shadow&) const = default;
};

struct PlacedPicture {
    std::shared_ptr<graphics::Image> image;
    graphics::Point origin;  // in the layer's coordinates
};

// `content` (placed at `contentOrigin` in the layer's coordinates) with `shadow` behind it, in one picture
// at the content's scale. Reused while the same layer shows the same pixels with the same shadow.
PlacedPicture shadowedPicture(const Layer& layer, const std::shared_ptr<graphics::Image>& content,
                              graphics::Point contentOrigin, const Shadow& shadow);

// A picture kept under `name` while `key` stays the same (the status bar for one clock reading, the keyboard
// for one size), drawn by `draw` when missing or when the key changed.
std::shared_ptr<graphics::Image> keptPicture(const std::string& name, const std::string& key,
                                             const std::function<std::shared_ptr<graphics::Image>()>& draw);

// What the compositor keeps of the screen it composed last (its buffer, what each layer drew), defined by the
// compositor and held here.
struct ScreenMemory;
// Numbers as a key, each exactly (hexadecimal floating point).
std::string exactKey(std::initializer_list<double> numbers);
std::shared_ptr<ScreenMemory>& screenMemory();

// The kept pictures, for the session to own.
struct CompositorCaches;
std::shared_ptr<CompositorCaches> makeCompositorCaches();

// Drops the pictures of layers that no longer exist.
void purgeCompositorCaches();
// Drops every kept picture and the screen memory: the next frame is composed whole.
void clearCompositorCaches();

}  // namespace compositing
}  // namespace ui
