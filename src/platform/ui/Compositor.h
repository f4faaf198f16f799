#pragma once
// The compositor: renders layer trees into pictures, as the display hardware of the phone would show them.
//
// A layer is drawn in its superlayer's coordinates, placed by its view's presentation geometry (centre,
// transform about the centre) or, for a standalone layer, by its frame's origin. Hidden views and views at
// alpha 0 are skipped. Each layer draws, in order: its shadow (shaped by the alpha of its content and
// sublayers), its content (drawInContext; a view's background follows the corner radius), its sublayers by
// z-position (stable among equal z), and its border. A view at alpha < 1 fades with its subtree as one.
//
// Pictures that stay the same from frame to frame are kept: the text of labels and buttons, and a shadowed
// layer's picture with its blurred shadow, reused while its content's pixels do not change. A label's or
// button's content is therefore cut at its bounds, as a layer's backing store is; a faded subtree is cut at
// the bounds of its layers.
//
// Main thread only; everything is read at the run loop's current time.
#include <memory>

#include "platform/device/Device.h"

namespace graphics {
class Context;
class Image;
}  // namespace graphics

namespace ui {

class Layer;
class Window;

struct ComposedScreen {
    std::shared_ptr<graphics::Image> image;
    device::PixelRect damaged;  // the pixels drawn anew since the last frame (the whole of a first frame); empty: none
};

class Compositor {
public:
    // The whole screen at `scale` pixels per point: the key window, the status bar (when shown), the
    // keyboard (while a view has it) and the alert window (while an alert shows). Opaque: black where
    // nothing is drawn. A picture handed out keeps its pixels.
    //
    // The screen is kept between frames (by the session's caches): each frame tells from what every layer
    // draws (its place, opacity, clip and content) which pixels can differ from the frame before, and draws
    // only those, over the kept picture; the same bytes as drawing it all. A screen with a layer whose drawing
    // it does not know is drawn whole; a frame where nothing changed draws nothing.
    static ComposedScreen composeScreen(double scale = 1.0);
    static std::shared_ptr<graphics::Image> renderScreen(double scale = 1.0);
    // The whole screen drawn afresh into a picture of its own, leaving the kept screen as it is.
    static std::shared_ptr<graphics::Image> renderWholeScreen(double scale = 1.0);

    // The window's layer tree, the window at the origin of the context's current coordinates.
    static void renderWindow(const Window& window, graphics::Context& context);
    // `layer` and its sublayers, placed in the context's current coordinates as its superlayer would place it.
    static void renderLayer(Layer& layer, graphics::Context& context);

    // Forgets every kept picture and the kept screen (memory, or tests that compare cached with fresh drawing).
    static void clearCaches();
};

}  // namespace ui
