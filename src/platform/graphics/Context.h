#pragma once
// A drawing context over a Cairo surface, with the calls of CoreGraphics: a graphics state stack, paths of
// straight segments and rounded rectangles, clipping, fills and dashed strokes, linear gradients, images,
// transparency layers and blurred shadows. Coordinates are points, y down; the transform maps them to pixels.
//
// Main thread only. A Context draws into a surface it holds a reference to; it never outlives its use.
//
// Over an image context's buffer it also keeps a conservative record of the pixels it has drawn on (so a
// reused buffer is reset only there), and it paints a vertical gradient through a just-set clip path onto
// still-transparent pixels by table look-up, with the same bytes as Cairo's clip and paint. For that a clip
// of a path is kept pending and only handed to Cairo when some other call needs it. What the buffer's earlier
// picture left is reset lazily: where the fast paths write anyway it is simply overwritten.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/graphics/CairoHandles.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"

namespace graphics {

class DirtyRegion;
struct PaintedShape;
class Gradient;
class Image;
struct PixelBox;

// Options of drawLinearGradient: without them the gradient stops at its two end points.
enum GradientDrawingOptions : int {
    kGradientDrawsBeforeStartLocation = 1,  // the first colour continues before the start point
    kGradientDrawsAfterEndLocation = 2,     // the last colour continues after the end point
};

class Context {
public:
    // Draws into `target` (ARGB32 image surfaces are what the rest of the layer uses).
    explicit Context(cairo_surface_t* target);
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    // Graphics state: transform, clip, colours, line width and dashes. Unbalanced restores are ignored.
    void saveGState();
    void restoreGState();

    void concatCTM(const AffineTransform& transform);
    void translate(float x, float y);
    void scale(float sx, float sy);
    void rotate(float radians);
    AffineTransform currentTransform() const;

    // The current path. Non-finite coordinates are dropped, so a bad value cannot poison the context.
    void beginPath();
    void moveToPoint(float x, float y);
    void addLineToPoint(float x, float y);
    void closePath();
    void addRect(Rect rect);
    void addRoundedRect(Rect rect, float radius);  // radius clamped to half the shorter side

    // Intersects the clip with the current path (open figures closed, non-zero winding) and empties the path.
    void clip();
    void clipToRect(Rect rect);
    void clipToRoundedRect(Rect rect, float radius);

    void setFillColor(const Color& color);
    void setStrokeColor(const Color& color);
    void setLineWidth(float width);
    // `count` lengths, alternately drawn and left out, starting `phase` points into the pattern. No lengths, or
    // lengths that are negative or all zero, give a solid line.
    void setLineDash(float phase, const float* lengths, std::size_t count);

    void fillPath();    // with the fill colour, non-zero winding; empties the path
    void strokePath();  // with the stroke colour, line width and dashes; empties the path
    void fillRect(Rect rect);
    void fillRect(Rect rect, const Color& color);
    void clearRect(Rect rect);  // makes the pixels transparent
    // A border of `width` lying inside `rect`, as a layer's border does.
    void strokeRoundedRect(Rect rect, float radius, float width, const Color& color);

    // Fills the clip with a linear gradient from `start` to `end`, extended beyond them as `options` asks.
    void drawLinearGradient(const Gradient& gradient, Point start, Point end, int options);

    // The image scaled into `dest` (bilinear).
    void drawImage(const Image& image, Rect dest, double alpha = 1.0);
    // The image scaled to cover all of `dest`, centred, keeping its aspect ratio, and cropped to `dest`.
    void drawImageAspectFill(const Image& image, Rect dest);

    // Everything drawn between the two calls is composited at once with the given opacity.
    void beginTransparencyLayer();
    void endTransparencyLayer(double alpha);

    // The blurred shadow of `content` (drawn at the origin with its size in points) shaped by its alpha,
    // displaced by `offset`, in `color` at `opacity`. The blur approximates a Gaussian of sigma blurRadius / 2.
    void drawShadowOf(const Image& content, Point offset, float blurRadius, Color color, double opacity);

    // Direct access for drawing the layer offers no call for. Counts as drawing anywhere (see willDraw), and
    // turns the table-driven gradient off for the rest of the context's life.
    cairo_t* cairo();

private:
    friend class ImageContext;
    friend class Font;
    friend class TextLayout;

    struct PaintState {
        Color fill = Color::blackColor();
        Color stroke = Color::blackColor();
        bool layer = false;    // pushed by beginTransparencyLayer rather than saveGState
        bool clipped = false;  // a clip has been set in this state or an enclosing one
    };

    // A clip() not yet handed to Cairo: the path in user space of the transform it was set under, and how
    // Cairo would have rasterised it then.
    struct PendingClip {
        PathHandle path;
        cairo_matrix_t ctm;
        double tolerance;
        cairo_antialias_t antialias;
    };

    // Called before anything touches the target's pixels: an image still sharing them gets its own copy first,
    // and a pending clip is applied.
    void willDraw();
    void detachSharedImage();
    void shareTargetWith(const std::shared_ptr<Image>& image) { sharedTarget_ = image; }
    std::shared_ptr<Image> sharedTarget() const { return sharedTarget_.lock(); }
    // The image context's record of drawn pixels; `transparentStart` when its buffer started transparent; and
    // the pixels an earlier picture left, to be reset to `startPixel` before anything else reads them.
    // `painted` is the buffer's record of what the table-driven gradient painted into it last.
    void trackDrawing(DirtyRegion& drawn, bool transparentStart, DirtyRegion& stale, std::uint32_t startPixel,
                      PaintedShape& painted);
    // Resets every stale pixel now.
    void flushStale();
    // Anything drawn but by the table-driven gradient and the kept strokes (which write untouched pixels only)
    // may cover what the gradient painted.
    void forgetPainted();
    void setSourceColor(const Color& color);

    void applyPendingClip();
    bool canDeferClip() const;
    bool paintGradientThroughPendingClip(cairo_pattern_t* pattern);

    // Recording what a drawing may touch: a box in user space grown by `userPad`, in device pixels.
    PixelBox deviceBox(double x0, double y0, double x1, double y1, double userPad) const;
    void markDrawn(Rect userRect, double userPad = 0);
    void markDrawn(const PixelBox& box);
    void markCurrentPath(bool stroked);
    void markClipExtents();

    CairoHandle cr_;
    PaintState state_;
    std::vector<PaintState> saved_;
    std::weak_ptr<Image> sharedTarget_;
    std::optional<PendingClip> pendingClip_;
    DirtyRegion* drawn_ = nullptr;     // not owned: the image context's buffer keeps it
    DirtyRegion* stale_ = nullptr;     // likewise
    PaintedShape* painted_ = nullptr;  // likewise
    std::uint32_t startPixel_ = 0;
    bool transparentStart_ = false;
    bool handedOut_ = false;  // cairo() was called
    int openLayers_ = 0;
};

// Saves the graphics state and restores it when it goes out of scope.
class StateSaver {
public:
    explicit StateSaver(Context& context) : context_(context) { context_.saveGState(); }
    ~StateSaver() { context_.restoreGState(); }
    StateSaver(const StateSaver&) = delete;
    StateSaver& operator=(const StateSaver&) = delete;

private:
    Context& context_;
};

}  // namespace graphics
