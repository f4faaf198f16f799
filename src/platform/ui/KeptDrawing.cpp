/*
 * Records a drawing once as runs of pixels and blends those runs onto later targets. The capture
 * renders into an image of its own and scans it row by row, which leaves runs_ ordered by row and
 * then by column, with their pixels packed one after another in pixels_. Compositing depends on
 * that order to find its first row by binary search, and on each run's offset to find its pixels.
 * Positions are device pixels of the captured screen and are used unchanged on the target.
 */
#include "platform/ui/KeptDrawing.h"

#include <algorithm>
#include <cstring>

#include "platform/graphics/BilinearKernel.h"
#include "platform/graphics/Context.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageContext.h"

namespace ui::compositing {

namespace {
// Clear gaps shorter than this stay inside a run: OVER passes over clear pixels quickly, a new run costs more.
constexpr int kShortestGap = 16;
}  // namespace

KeptDrawing KeptDrawing::capture(graphics::Size screen, double scale,
                                 const std::vector<graphics::AffineTransform>& transforms, graphics::PixelBox box,
                                 const std::function<void(graphics::Context&)>& draw) {
    graphics::ImageContext clear(screen, false, scale);
    {
        graphics::Context& context = clear.context();
        graphics::StateSaver saved(context);
        for (const auto& t : transforms) context.concatCTM(t);
        draw(context);
    }
    const auto image = clear.image();
    cairo_surface_t* surface = image->cairoSurface();
    // The pixels are read straight from memory below, so cairo has to finish its pending drawing
    // first.
    cairo_surface_flush(surface);
    const auto* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    KeptDrawing kept;
    // Cut to the image so that the scan cannot read outside it; an empty result gives a drawing
    // without runs, which composite skips.
    box = {std::max(box.x0, 0), std::max(box.y0, 0), std::min(box.x1, cairo_image_surface_get_width(surface)),
           std::min(box.y1, cairo_image_surface_get_height(surface))};
    kept.box_ = box;
    if (!data || box.empty()) return kept;
    for (int y = box.y0; y < box.y1; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        int x = box.x0;
        while (x < box.x1) {
            while (x < box.x1 && row[x] == 0) ++x;
            if (x == box.x1) break;
            const int start = x;
            // Moves only on ink, so clear pixels after the last ink are never stored. Ink at 0 to
            // 3 and again at 10 gives one run [0, 11), with the six clear pixels between them kept
            // inside.
            int end = x;  // one past the last ink pixel so far
            while (x < box.x1) {
                if (row[x] != 0) {
                    end = ++x;
                } else if (x - end >= kShortestGap) {
                    break;
                } else {
                    ++x;
                }
            }
            // The offset is the number of pixels stored so far, so the run has to be recorded
            // before its pixels are appended.
            kept.runs_.push_back({y, start, end, kept.pixels_.size()});
            kept.pixels_.insert(kept.pixels_.end(), row + start, row + end);
            x = end;
        }
    }
    return kept;
}

void KeptDrawing::composite(cairo_surface_t* target, const std::vector<graphics::PixelBox>* clip) const {
    if (runs_.empty()) return;
    cairo_surface_flush(target);
    auto* data = cairo_image_surface_get_data(target);
    const int stride = cairo_image_surface_get_stride(target);
    const int width = cairo_image_surface_get_width(target), height = cairo_image_surface_get_height(target);
    if (!data) return;
    const graphics::PixelBox within{std::max(box_.x0, 0), std::max(box_.y0, 0), std::min(box_.x1, width),
                                    std::min(box_.y1, height)};
    std::vector<graphics::PixelBox> boxes;
    graphics::PixelBox touched;
    // Without a clip the whole kept box serves as the single clip box.
    for (const auto& c : clip ? *clip : std::vector<graphics::PixelBox>{within}) {
        const graphics::PixelBox b{std::max(c.x0, within.x0), std::max(c.y0, within.y0), std::min(c.x1, within.x1),
                                   std::min(c.y1, within.y1)};
        if (b.empty()) continue;
        boxes.push_back(b);
        // Grows to the bounding box of the clip boxes; it limits the rows visited and the
        // rectangle reported to cairo at the end.
        touched = touched.empty() ? b
                                  : graphics::PixelBox{std::min(touched.x0, b.x0), std::min(touched.y0, b.y0),
                                                       std::max(touched.x1, b.x1), std::max(touched.y1, b.y1)};
    }
    if (boxes.empty()) return;
    // The clip's boxes may overlap: each pixel is drawn once, through the spans the boxes cover in its row.
    std::vector<std::pair<int, int>> spans;
    // A row may hold several runs; this finds the first run of the first touched row that has any.
    auto run = std::lower_bound(runs_.begin(), runs_.end(), touched.y0, [](const Run& r, int y) { return r.y < y; });
    for (; run != runs_.end() && run->y < touched.y1; ++run) {
        spans.clear();
        for (const auto& b : boxes)
            if (b.y0 <= run->y && run->y < b.y1 && std::max(b.x0, run->x0) < std::min(b.x1, run->x1))
                spans.emplace_back(std::max(b.x0, run->x0), std::min(b.x1, run->x1));
        // Sorting by left edge lets one position, done, tell what is already drawn.
        std::sort(spans.begin(), spans.end());
        std::uint8_t* row = data + static_cast<std::ptrdiff_t>(run->y) * stride;
        int done = run->x0;  // pixels before this are drawn
        for (auto [x0, x1] : spans) {
            // Spans [2, 8) and [5, 12) draw [2, 8) and then [8, 12). Blending the shared pixels
            // twice would make translucent ones too dense.
            x0 = std::max(x0, done);
            if (x0 >= x1) continue;
            // The run's offset plus the distance into the run gives the source pixel, since a clip
            // may cut off the run's left part.
            graphics::bilinear::overRow(pixels_.data() + run->at + (x0 - run->x0), static_cast<std::size_t>(x1 - x0),
                                        row + std::ptrdiff_t{x0} * 4);
            done = x1;
        }
    }
    // The rows were written without cairo's knowledge, so it must be told which area to read
    // afresh.
    cairo_surface_mark_dirty_rectangle(target, touched.x0, touched.y0, touched.x1 - touched.x0,
                                       touched.y1 - touched.y0);
}

}  // namespace ui::compositing
