#include "platform/graphics/Context.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "platform/graphics/DirtyRegion.h"
#include "platform/graphics/Gradient.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/KeptStrokes.h"
#include "platform/graphics/PathBounds.h"
#include "platform/graphics/ScaledImageFill.h"
#include "platform/graphics/ShadowBlur.h"
#include "platform/graphics/TurnedImageDrawing.h"
#include "platform/graphics/VerticalGradientFill.h"

namespace graphics {

namespace {

bool finite(float a, float b) { return std::isfinite(a) && std::isfinite(b); }

void appendRoundedRect(cairo_t* cr, Rect r, double radius) {
    radius = std::clamp(radius, 0.0, std::min<double>(r.width(), r.height()) / 2);
    if (radius <= 0) {
        cairo_rectangle(cr, r.minX(), r.minY(), r.width(), r.height());
        return;
    }
    constexpr double quarter = std::numbers::pi / 2;
    cairo_new_sub_path(cr);
    cairo_arc(cr, r.maxX() - radius, r.minY() + radius, radius, -quarter, 0);
    cairo_arc(cr, r.maxX() - radius, r.maxY() - radius, radius, 0, quarter);
    cairo_arc(cr, r.minX() + radius, r.maxY() - radius, radius, quarter, 2 * quarter);
    cairo_arc(cr, r.minX() + radius, r.minY() + radius, radius, 2 * quarter, 3 * quarter);
    cairo_close_path(cr);
}

bool drawable(Rect r) {
    return r.width() > 0 && r.height() > 0 && finite(r.minX(), r.minY()) && finite(r.width(), r.height());
}

// The image as a source mapping its whole picture onto `dest`, bilinear and padded at the edges (pixman's
// fast path, and crisp borders once the fill is limited to `dest`).
void setImageSource(cairo_t* cr, const Image& image, double x, double y, double sx, double sy) {
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(image.cairoSurface());
    cairo_matrix_t m;
    cairo_matrix_init_scale(&m, 1.0 / sx, 1.0 / sy);  // user space -> image pixels
    cairo_matrix_translate(&m, -x, -y);
    cairo_pattern_set_matrix(pattern, &m);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_BILINEAR);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_set_source(cr, pattern);
    cairo_pattern_destroy(pattern);
}

// Whether `v` is a whole number of pixman's fixed-point units (1/65536) within its range.
bool wholeFixed(double v) { return std::abs(v) < 16384 && std::floor(v * 65536) == v * 65536; }
bool powerOfTwo(double v) {
    int exponent = 0;
    return v > 0 && std::frexp(v, &exponent) == 0.5;
}
bool nearWhole(double v) { return std::abs(v - std::round(v)) < 1.0 / 1024; }

// The device-pixel boxes outside which `image`, filled into `dest` by a pattern of image pixels `perUser` per
// user unit, leaves every pixel as it was: the image's ink grown by the reach of the bilinear filter. Only where
// clipping to them changes nothing inside them: the device rectangle on whole pixels (a fill without a mask),
// and a device-to-image mapping that pixman's fixed point holds exactly (an axis-aligned power-of-two scale and
// an offset of whole units), for which Cairo adds no correction that would depend on the area drawn.
std::optional<std::vector<PixelBox>> inkClip(cairo_t* cr, const Image& image, Rect dest, double perUserX,
                                             double perUserY) {
    const auto* ink = image.inkBoxes();
    if (!ink) return std::nullopt;
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    if (m.xy != 0 || m.yx != 0 || !(m.xx > 0) || !(m.yy > 0)) return std::nullopt;
    // Device to user as Cairo holds it (its own inverse), then user to image pixels as the pattern says.
    double invXX = 1, invYX = 0, invXY = 0, invYY = 1, invX0 = 0, invY0 = 0;
    cairo_device_to_user_distance(cr, &invXX, &invYX);
    cairo_device_to_user_distance(cr, &invXY, &invYY);
    cairo_device_to_user(cr, &invX0, &invY0);
    if (invYX != 0 || invXY != 0) return std::nullopt;
    const double a = invXX * perUserX, d = invYY * perUserY;
    const double tx = invX0 * perUserX + perUserX * -static_cast<double>(dest.minX());
    const double ty = invY0 * perUserY + perUserY * -static_cast<double>(dest.minY());
    if (!powerOfTwo(a) || !powerOfTwo(d) || !wholeFixed(tx) || !wholeFixed(ty)) return std::nullopt;
    const double X0 = m.xx * dest.minX() + m.x0, X1 = m.xx * dest.maxX() + m.x0;
    const double Y0 = m.yy * dest.minY() + m.y0, Y1 = m.yy * dest.maxY() + m.y0;
    if (!nearWhole(X0) || !nearWhole(X1) || !nearWhole(Y0) || !nearWhole(Y1)) return std::nullopt;
    const int x0 = static_cast<int>(std::round(X0)), x1 = static_cast<int>(std::round(X1));
    const int y0 = static_cast<int>(std::round(Y0)), y1 = static_cast<int>(std::round(Y1));
    // A device pixel samples image pixels within 1.5 of where its centre lands; two of slack either side.
    auto reach = [](int from, int to, double scale, double offset, int lo, int hi) {
        const int first = static_cast<int>(std::floor((from - 2 - offset) / scale - 0.5)) - 1;
        const int last = static_cast<int>(std::ceil((to + 2 - offset) / scale - 0.5)) + 1;
        return std::pair{std::max(first, lo), std::min(last, hi)};
    };
    std::vector<PixelBox> boxes;
    for (const PixelBox& b : *ink) {
        const auto [bx0, bx1] = reach(b.x0, b.x1, a, tx, x0, x1);
        const auto [by0, by1] = reach(b.y0, b.y1, d, ty, y0, y1);
        if (bx0 < bx1 && by0 < by1) boxes.push_back({bx0, by0, bx1, by1});
    }
    return boxes;
}

}  // namespace

Context::Context(cairo_surface_t* target) : cr_(cairo_create(target)) {
    cairo_set_fill_rule(cr_.get(), CAIRO_FILL_RULE_WINDING);
    cairo_set_line_width(cr_.get(), 1.0);
}

void Context::willDraw() {
    forgetPainted();
    applyPendingClip();
    detachSharedImage();
    flushStale();
}

void Context::forgetPainted() {
    if (painted_) painted_->forget();
}

void Context::flushStale() {
    if (stale_ && !stale_->empty()) stale_->clear(cairo_get_target(cr_.get()), startPixel_);
}

void Context::detachSharedImage() {
    if (sharedTarget_.expired()) return;
    if (auto image = sharedTarget_.lock()) image->detachFromSharedSurface();
    sharedTarget_.reset();
}

void Context::trackDrawing(DirtyRegion& drawn, bool transparentStart, DirtyRegion& stale, std::uint32_t startPixel,
                           PaintedShape& painted) {
    drawn_ = &drawn;
    transparentStart_ = transparentStart;
    stale_ = &stale;
    startPixel_ = startPixel;
    painted_ = &painted;
}

// --- Pending clip ---

bool Context::canDeferClip() const {
    if (!drawn_ || !transparentStart_ || handedOut_ || openLayers_ > 0 || state_.clipped) return false;
    // A path kept in user space converts back to the same fixed-point device coordinates under such a transform.
    cairo_matrix_t m;
    cairo_get_matrix(cr_.get(), &m);
    return isAxisAlignedScaling(m);
}

void Context::applyPendingClip() {
    if (!pendingClip_) return;
    cairo_t* cr = cr_.get();
    // Every call that builds a path applies the clip first, so the current path is empty here.
    cairo_matrix_t now;
    cairo_get_matrix(cr, &now);
    cairo_set_matrix(cr, &pendingClip_->ctm);
    cairo_new_path(cr);
    cairo_append_path(cr, pendingClip_->path.get());
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_clip(cr);
    cairo_set_matrix(cr, &now);
    pendingClip_.reset();
}

bool Context::paintGradientThroughPendingClip(cairo_pattern_t* pattern) {
    if (!pendingClip_ || !drawn_ || !transparentStart_ || handedOut_) return false;
    cairo_t* cr = cr_.get();
    const ClipPath clip{pendingClip_->path.get(), pendingClip_->ctm, pendingClip_->tolerance, pendingClip_->antialias};
    cairo_matrix_t ctm;
    cairo_get_matrix(cr, &ctm);
    return paintVerticalGradientThroughClip(cairo_get_target(cr), clip, pattern, ctm, *drawn_, stale_, painted_);
}

// --- Recording drawn pixels ---

PixelBox Context::deviceBox(double x0, double y0, double x1, double y1, double userPad) const {
    cairo_t* cr = cr_.get();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    double minX = kInf, minY = kInf, maxX = -kInf, maxY = -kInf;
    const double xs[] = {x0 - userPad, x1 + userPad}, ys[] = {y0 - userPad, y1 + userPad};
    for (double x : xs)
        for (double y : ys) {
            double dx = x, dy = y;
            cairo_user_to_device(cr, &dx, &dy);
            minX = std::min(minX, dx), maxX = std::max(maxX, dx);
            minY = std::min(minY, dy), maxY = std::max(maxY, dy);
        }
    // A pixel more on every side for antialiasing; clamped well inside int before the region clips it.
    static constexpr double kLimit = 1 << 30;
    auto pixel = [](double v) { return static_cast<int>(std::clamp(v, -kLimit, kLimit)); };
    if (!(minX <= maxX && minY <= maxY)) return {0, 0, 0, 0};
    return {pixel(std::floor(minX) - 1), pixel(std::floor(minY) - 1), pixel(std::ceil(maxX) + 1),
            pixel(std::ceil(maxY) + 1)};
}

void Context::markDrawn(const PixelBox& box) {
    if (drawn_) drawn_->add(box);
}

void Context::markDrawn(Rect r, double userPad) {
    if (drawn_) markDrawn(deviceBox(r.minX(), r.minY(), r.maxX(), r.maxY(), userPad));
}

void Context::markCurrentPath(bool stroked) {
    if (!drawn_) return;
    cairo_t* cr = cr_.get();
    PathHandle path(cairo_copy_path(cr));
    if (!path || path->status != CAIRO_STATUS_SUCCESS) {
        drawn_->addAll();
        return;
    }
    const PathBounds bounds = boundsOf(*path);
    double pad = 0;
    if (stroked) {
        // How far the pen reaches beyond the path: half the width, more for square caps and mitred corners
        // (a right angle's miter, or the miter limit for any other angle).
        double reach = cairo_get_line_cap(cr) == CAIRO_LINE_CAP_SQUARE ? std::numbers::sqrt2 : 1.0;
        if (cairo_get_line_join(cr) == CAIRO_LINE_JOIN_MITER)
            reach = std::max(reach, bounds.rectilinear ? std::numbers::sqrt2 : cairo_get_miter_limit(cr));
        pad = cairo_get_line_width(cr) / 2 * reach;
    }
    for (const BoundsBox& b : bounds.subpaths) drawn_->add(deviceBox(b.x0, b.y0, b.x1, b.y1, pad));
}

void Context::markClipExtents() {
    if (!drawn_) return;
    double x0, y0, x1, y1;
    cairo_clip_extents(cr_.get(), &x0, &y0, &x1, &y1);
    drawn_->add(deviceBox(x0, y0, x1, y1, 0));
}

void Context::setSourceColor(const Color& c) { cairo_set_source_rgba(cr_.get(), c.red, c.green, c.blue, c.alpha); }

void Context::saveGState() {
    applyPendingClip();
    saved_.push_back(state_);
    cairo_save(cr_.get());
}

void Context::restoreGState() {
    if (saved_.empty() || saved_.back().layer) return;
    pendingClip_.reset();  // set since the matching save, which applied any earlier one
    state_ = saved_.back();
    saved_.pop_back();
    cairo_restore(cr_.get());
}

void Context::concatCTM(const AffineTransform& t) {
    cairo_matrix_t m;
    cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
    // A singular matrix would put Cairo into an error state for good.
    if (cairo_matrix_invert(&m) != CAIRO_STATUS_SUCCESS) return;
    cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
    cairo_transform(cr_.get(), &m);
}

void Context::translate(float x, float y) {
    if (finite(x, y)) cairo_translate(cr_.get(), x, y);
}

void Context::scale(float sx, float sy) {
    if (finite(sx, sy) && sx != 0 && sy != 0) cairo_scale(cr_.get(), sx, sy);
}

void Context::rotate(float radians) {
    if (std::isfinite(radians)) cairo_rotate(cr_.get(), radians);
}

AffineTransform Context::currentTransform() const {
    cairo_matrix_t m;
    cairo_get_matrix(cr_.get(), &m);
    return {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0};
}

void Context::beginPath() {
    applyPendingClip();
    cairo_new_path(cr_.get());
}

void Context::moveToPoint(float x, float y) {
    applyPendingClip();
    if (finite(x, y)) cairo_move_to(cr_.get(), x, y);
}

void Context::addLineToPoint(float x, float y) {
    applyPendingClip();
    if (finite(x, y)) cairo_line_to(cr_.get(), x, y);
}

void Context::closePath() {
    applyPendingClip();
    cairo_close_path(cr_.get());
}

void Context::addRect(Rect r) {
    applyPendingClip();
    if (drawable(r)) cairo_rectangle(cr_.get(), r.minX(), r.minY(), r.width(), r.height());
}

void Context::addRoundedRect(Rect r, float radius) {
    applyPendingClip();
    if (drawable(r)) appendRoundedRect(cr_.get(), r, std::isfinite(radius) ? radius : 0);
}

void Context::clip() {
    applyPendingClip();
    cairo_t* cr = cr_.get();
    if (canDeferClip()) {
        // Kept until something needs it: a gradient painted next can then be drawn through the path directly.
        PathHandle path(cairo_copy_path(cr));
        if (path && path->status == CAIRO_STATUS_SUCCESS) {
            cairo_matrix_t ctm;
            cairo_get_matrix(cr, &ctm);
            pendingClip_ = PendingClip{std::move(path), ctm, cairo_get_tolerance(cr), cairo_get_antialias(cr)};
            cairo_new_path(cr);
            state_.clipped = true;
            return;
        }
    }
    // Cairo closes open sub-paths when it fills or clips, as CoreGraphics does.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_clip(cr);
    state_.clipped = true;
}

void Context::clipToRect(Rect r) {
    applyPendingClip();
    cairo_new_path(cr_.get());
    if (drawable(r)) cairo_rectangle(cr_.get(), r.minX(), r.minY(), r.width(), r.height());
    cairo_clip(cr_.get());  // an empty path clips everything away
    state_.clipped = true;
}

void Context::clipToRoundedRect(Rect r, float radius) {
    applyPendingClip();
    cairo_new_path(cr_.get());
    addRoundedRect(r, radius);
    cairo_clip(cr_.get());
    state_.clipped = true;
}

void Context::setFillColor(const Color& color) { state_.fill = color; }
void Context::setStrokeColor(const Color& color) { state_.stroke = color; }

void Context::setLineWidth(float width) {
    if (std::isfinite(width) && width >= 0) cairo_set_line_width(cr_.get(), width);
}

void Context::setLineDash(float phase, const float* lengths, std::size_t count) {
    std::vector<double> dashes;
    bool anyLength = false, valid = lengths != nullptr && std::isfinite(phase);
    for (std::size_t i = 0; valid && i < count; ++i) {
        valid = std::isfinite(lengths[i]) && lengths[i] >= 0;
        anyLength = anyLength || lengths[i] > 0;
        dashes.push_back(lengths[i]);
    }
    // Cairo refuses (and stops drawing for good) a pattern of zeros or negatives; draw those solid.
    if (!valid || !anyLength) dashes.clear();
    cairo_set_dash(cr_.get(), dashes.data(), static_cast<int>(dashes.size()), dashes.empty() ? 0.0 : phase);
}

void Context::fillPath() {
    willDraw();
    markCurrentPath(false);
    setSourceColor(state_.fill);
    cairo_set_fill_rule(cr_.get(), CAIRO_FILL_RULE_WINDING);
    cairo_fill(cr_.get());
}

void Context::strokePath() {
    applyPendingClip();
    detachSharedImage();
    // A stroke drawn before onto still-transparent pixels is composited from the coverage Cairo gave it then.
    if (drawn_ && transparentStart_ && !handedOut_ && openLayers_ == 0 && !state_.clipped &&
        strokeFromKeptCoverage(cr_.get(), state_.stroke, *drawn_, stale_))
        return;
    forgetPainted();
    flushStale();
    markCurrentPath(true);
    setSourceColor(state_.stroke);
    cairo_stroke(cr_.get());
}

void Context::fillRect(Rect r) { fillRect(r, state_.fill); }

void Context::fillRect(Rect r, const Color& color) {
    if (!drawable(r)) return;
    willDraw();
    markDrawn(r);
    cairo_new_path(cr_.get());
    cairo_rectangle(cr_.get(), r.minX(), r.minY(), r.width(), r.height());
    setSourceColor(color);
    cairo_fill(cr_.get());
}

void Context::clearRect(Rect r) {
    if (!drawable(r)) return;
    willDraw();
    markDrawn(r);  // cleared pixels may differ from an opaque buffer's black
    cairo_save(cr_.get());
    cairo_new_path(cr_.get());
    cairo_rectangle(cr_.get(), r.minX(), r.minY(), r.width(), r.height());
    cairo_set_operator(cr_.get(), CAIRO_OPERATOR_CLEAR);
    cairo_fill(cr_.get());
    cairo_restore(cr_.get());
}

void Context::strokeRoundedRect(Rect r, float radius, float width, const Color& color) {
    if (!drawable(r) || !(width > 0)) return;
    const float inset = std::min({width / 2, r.width() / 2, r.height() / 2});
    const Rect inner(r.minX() + inset, r.minY() + inset, r.width() - 2 * inset, r.height() - 2 * inset);
    willDraw();
    markDrawn(r);  // the border lies inside the rectangle
    cairo_save(cr_.get());
    cairo_new_path(cr_.get());
    appendRoundedRect(cr_.get(), inner, std::max(0.0f, radius - inset));
    setSourceColor(color);
    cairo_set_line_width(cr_.get(), width);
    cairo_set_dash(cr_.get(), nullptr, 0, 0);
    cairo_stroke(cr_.get());
    cairo_restore(cr_.get());
}

void Context::drawLinearGradient(const Gradient& gradient, Point start, Point end, int options) {
    const double dx = end.x - start.x, dy = end.y - start.y;
    if (gradient.stops().empty() || !finite(start.x, start.y) || !finite(end.x, end.y) || (dx == 0 && dy == 0)) return;
    detachSharedImage();  // the pending clip stays pending for the table-driven path
    cairo_t* cr = cr_.get();
    PatternHandle pattern(cairo_pattern_create_linear(start.x, start.y, end.x, end.y));
    for (const auto& stop : gradient.stops())
        cairo_pattern_add_color_stop_rgba(pattern.get(), stop.location, stop.color.red, stop.color.green,
                                          stop.color.blue, stop.color.alpha);
    const bool before = options & kGradientDrawsBeforeStartLocation, after = options & kGradientDrawsAfterEndLocation;
    cairo_pattern_set_extend(pattern.get(), before || after ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_NONE);

    cairo_new_path(cr);
    if (before == after && paintGradientThroughPendingClip(pattern.get())) return;
    forgetPainted();
    applyPendingClip();
    flushStale();
    markClipExtents();
    cairo_save(cr);
    if (before != after) {
        // Cairo extends both ends or neither: pad both and clip away the half-plane beyond the other end.
        const double length = std::hypot(dx, dy), ux = dx / length, uy = dy / length;
        const double far = 1e6;
        const double bx = before ? end.x : start.x, by = before ? end.y : start.y;  // the end that stops
        const double dir = before ? -1 : 1;                                         // towards the side that is kept
        cairo_move_to(cr, bx - uy * far, by + ux * far);
        cairo_line_to(cr, bx + uy * far, by - ux * far);
        cairo_line_to(cr, bx + uy * far + dir * ux * far, by - ux * far + dir * uy * far);
        cairo_line_to(cr, bx - uy * far + dir * ux * far, by + ux * far + dir * uy * far);
        cairo_clip(cr);
    }
    cairo_set_source(cr, pattern.get());
    cairo_paint(cr);
    cairo_restore(cr);
}

void Context::drawImage(const Image& image, Rect dest, double alpha) {
    if (!drawable(dest) || !(alpha > 0)) return;
    willDraw();
    markDrawn(dest);
    cairo_t* cr = cr_.get();
    const float sx = dest.width() / static_cast<float>(image.pixelWidth());
    const float sy = dest.height() / static_cast<float>(image.pixelHeight());
    // Pixels the image cannot reach are left alone: for a mostly clear picture most of the work.
    std::optional<std::vector<PixelBox>> ink;
    if (alpha >= 1 && openLayers_ == 0 && !state_.clipped) ink = inkClip(cr, image, dest, 1.0 / sx, 1.0 / sy);
    if (ink && ink->empty()) return;
    cairo_save(cr);
    setImageSource(cr, image, dest.minX(), dest.minY(), sx, sy);
    if (ink) {
        cairo_matrix_t ctm;
        cairo_get_matrix(cr, &ctm);
        cairo_identity_matrix(cr);
        cairo_new_path(cr);
        for (const PixelBox& b : *ink) cairo_rectangle(cr, b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0);
        cairo_clip(cr);
        cairo_set_matrix(cr, &ctm);
    }
    cairo_new_path(cr);
    if (alpha >= 1 && !ink && fillTurnedRectangle(cr, dest)) {
        cairo_restore(cr);
        return;
    }
    cairo_rectangle(cr, dest.minX(), dest.minY(), dest.width(), dest.height());
    if (alpha >= 1) {
        fillScaledImage(cr);
    } else if (!paintBoxWithAlpha(cr, alpha)) {
        cairo_clip(cr);
        cairo_paint_with_alpha(cr, alpha);
    }
    cairo_restore(cr);
}

void Context::drawImageAspectFill(const Image& image, Rect dest) {
    if (!drawable(dest)) return;
    const double s = std::max(dest.width() / static_cast<float>(image.pixelWidth()),
                              dest.height() / static_cast<float>(image.pixelHeight()));
    const double w = image.pixelWidth() * s, h = image.pixelHeight() * s;
    willDraw();
    markDrawn(dest);  // cropped to it
    cairo_t* cr = cr_.get();
    cairo_save(cr);
    setImageSource(cr, image, dest.midX() - w / 2, dest.midY() - h / 2, s, s);
    cairo_new_path(cr);
    cairo_rectangle(cr, dest.minX(), dest.minY(), dest.width(), dest.height());
    fillScaledImage(cr);
    cairo_restore(cr);
}

void Context::beginTransparencyLayer() {
    willDraw();
    PaintState pushed = state_;
    pushed.layer = true;
    saved_.push_back(pushed);
    ++openLayers_;
    cairo_push_group(cr_.get());
}

void Context::endTransparencyLayer(double alpha) {
    if (saved_.empty() || !saved_.back().layer) return;
    state_ = saved_.back();
    state_.layer = false;
    saved_.pop_back();
    --openLayers_;
    willDraw();  // the layer's drawing marked what it touched; where the layer is clear the target stays as it was
    cairo_pop_group_to_source(cr_.get());
    cairo_paint_with_alpha(cr_.get(), std::clamp(alpha, 0.0, 1.0));
    cairo_set_source_rgba(cr_.get(), 0, 0, 0, 1);  // drop the group surface now
}

void Context::drawShadowOf(const Image& content, Point offset, float blurRadius, Color color, double opacity) {
    const double alpha = color.alpha * std::clamp(opacity, 0.0, 1.0);
    if (!(alpha > 0) || !finite(offset.x, offset.y)) return;
    const double sigma = std::max(0.0f, std::isfinite(blurRadius) ? blurRadius : 0.0f) / 2 * content.scale();
    ShadowMask shadow = blurredAlpha(content.cairoSurface(), sigma);
    if (!shadow.mask) return;
    willDraw();
    const double pad = shadow.padding / content.scale();
    const Size maskSize{static_cast<float>(cairo_image_surface_get_width(shadow.mask.get()) / content.scale()),
                        static_cast<float>(cairo_image_surface_get_height(shadow.mask.get()) / content.scale())};
    markDrawn(
        Rect(static_cast<float>(offset.x - pad), static_cast<float>(offset.y - pad), maskSize.width, maskSize.height),
        1);
    cairo_t* cr = cr_.get();
    cairo_save(cr);
    cairo_translate(cr, offset.x, offset.y);
    cairo_scale(cr, 1.0 / content.scale(), 1.0 / content.scale());
    cairo_set_source_rgba(cr, color.red, color.green, color.blue, alpha);
    cairo_mask_surface(cr, shadow.mask.get(), -shadow.padding, -shadow.padding);
    cairo_restore(cr);
}

cairo_t* Context::cairo() {
    willDraw();
    handedOut_ = true;
    if (drawn_) drawn_->addAll();
    return cr_.get();
}

}  // namespace graphics
