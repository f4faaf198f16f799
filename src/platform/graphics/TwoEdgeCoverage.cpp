#include "platform/graphics/TwoEdgeCoverage.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <utility>
#include <vector>

namespace graphics {

namespace {

using fullrow::areaToAlpha;
using fullrow::fractionOf;
using fullrow::fullRowAlphas;
using fullrow::kGridX;
using fullrow::kGridY;
using fullrow::pixelOf;
using fullrow::QuoRem;
constexpr int kInputBits = 8;

int inputToGridY(std::int32_t y) {
    return static_cast<int>((static_cast<std::int64_t>(kGridY) * y + (1 << (kInputBits - 1))) >> kInputBits);
}

// An edge being swept down the rows: x in grid units as quotient and remainder of dy, stepped exactly.
struct Edge {
    int ytop = 0, ybot = 0;
    QuoRem x, dxdy, dxdyFull;
    std::int64_t dy = 0;  // 0 for a vertical edge
    int cell = 0;         // x rounded to the grid

    explicit Edge(const FixedLine& l) {
        ytop = inputToGridY(l.y1);
        ybot = inputToGridY(l.y2);
        if (l.x1 == l.x2) {
            cell = l.x1;
            x.quo = l.x1;
            return;
        }
        const std::int64_t ex = static_cast<std::int64_t>(l.x2 - l.x1) * kGridX;
        const std::int64_t ey = static_cast<std::int64_t>(l.y2 - l.y1) * kGridY * (2 << kInputBits);
        dxdy.quo = static_cast<std::int32_t>(ex * (2 << kInputBits) / ey);
        dxdy.rem = ex * (2 << kInputBits) % ey;
        std::int64_t t = static_cast<std::int64_t>(2 * ytop + 1) << kInputBits;
        t -= static_cast<std::int64_t>(l.y1) * kGridY * 2;
        t *= ex;
        x.quo = static_cast<std::int32_t>(t / ey) + l.x1;
        x.rem = t % ey;
        if (x.rem < 0) {
            --x.quo;
            x.rem += ey;
        } else if (x.rem >= ey) {
            ++x.quo;
            x.rem -= ey;
        }
        if (ybot - ytop >= kGridY) {
            t = ex * (2 * kGridY << kInputBits);
            dxdyFull.quo = static_cast<std::int32_t>(t / ey);
            dxdyFull.rem = t % ey;
        }
        dy = ey;
        cell = x.quo + (x.rem >= dy / 2);
    }

    // `at` normalised (0 <= rem < dy) stays so: steps have |rem| < dy. Without branches, whose direction the
    // remainders decide row by row.
    static void advance(QuoRem& at, const QuoRem& by, std::int64_t dy) {
        at.quo += by.quo;
        at.rem += by.rem;
        normalise(at, dy);
    }
    // `by` with its remainder made non-negative (the same distance), for stepOn.
    static QuoRem forward(QuoRem by, std::int64_t dy) {
        if (by.rem < 0) --by.quo, by.rem += dy;
        return by;
    }
    static void normalise(QuoRem& at, std::int64_t dy) {
        const int under = at.rem < 0, over = at.rem >= dy;
        at.quo += over - under;
        at.rem += (under - over) * dy;
    }
    void step() {
        if (!dy) return;
        advance(x, dxdy, dy);
        cell = x.quo + (x.rem >= dy / 2);
    }
    // Back to sampling at the row whose row origin is `origin`: undoes rowOrigin.
    void resumeAt(QuoRem origin) {
        if (!dy) return;
        origin.quo += dxdy.quo / 2;
        origin.rem += dxdy.rem / 2;
        normalise(origin, dy);
        x = origin;
        cell = x.quo + (x.rem >= dy / 2);
    }
    // Where a row's analytic coverage takes the edge: half a sub-row back from the sampled position.
    QuoRem rowOrigin(QuoRem at) const {
        if (!dy) return at;
        at.quo -= dxdy.quo / 2;
        at.rem -= dxdy.rem / 2;
        normalise(at, dy);
        return at;
    }
    // A row origin a full row further on, and the rounded position the check for crossings takes from it.
    QuoRem originAfterFullStep(QuoRem origin) const {
        if (dy) advance(origin, dxdyFull, dy);
        return origin;
    }
    int cellOf(const QuoRem& at) const { return dy ? at.quo + (at.rem >= dy / 2) : cell; }
    // How far the edge moves across a full row, in grid units times dy: the same for every row.
    std::int64_t rowSpan() const {
        const std::int64_t d = static_cast<std::int64_t>(dxdyFull.quo) * dy + dxdyFull.rem;
        return d < 0 ? -d : d;
    }
};

struct Cell {
    int uncoveredArea = 0, coveredHeight = 0;  // summed as Cairo's 16-bit fields wrap
};

// Puts rows and their alphas into the caller's buffer, sized once for the shape, so that a row costs a few stores.
class RowWriter {
public:
    // What the buffer holds from an earlier shape is overwritten, not cleared first.
    RowWriter(CoverageRows& out, int rows) : out_(out) {
        out_.rows.resize(std::max(out_.rows.size(), static_cast<std::size_t>(rows)));
        out_.alphas.resize(std::max(out_.alphas.size(), static_cast<std::size_t>(rows) * 4 + 16));
    }
    RowWriter(const RowWriter&) = delete;
    RowWriter& operator=(const RowWriter&) = delete;
    ~RowWriter() {
        out_.rows.resize(rowEnd_);
        out_.alphas.resize(alphaEnd_);
    }

    // Room for `count` alphas from alphaEnd(); `take` then claims those written.
    std::uint8_t* room(std::size_t count) {
        if (alphaEnd_ + count > out_.alphas.size())
            out_.alphas.resize(std::max(out_.alphas.size() * 2, alphaEnd_ + count));
        return out_.alphas.data() + alphaEnd_;
    }
    std::uint32_t alphaEnd() const { return static_cast<std::uint32_t>(alphaEnd_); }
    void take(std::size_t count) { alphaEnd_ += count; }
    void row(const CoverageRow& r) {
        assert(rowEnd_ < out_.rows.size());
        out_.rows[rowEnd_++] = r;
    }
    // Where the next rows go (room for every row of the shape was made at the start); `takeRows` claims them.
    CoverageRow* rowRoom() { return out_.rows.data() + rowEnd_; }
    void takeRows(std::size_t count) { rowEnd_ += count; }
    // Leaves the buffer empty.
    bool refuse() {
        rowEnd_ = alphaEnd_ = 0;
        return false;
    }

private:
    CoverageRows& out_;
    std::size_t rowEnd_ = 0, alphaEnd_ = 0;
};

// The cells of one row: a run around each edge, the two apart.
class RowCells {
public:
    void reset(int leftLo, int leftHi, int rightLo, int rightHi) {
        left_.lo = leftLo, right_.lo = rightLo;
        left_.cells.assign(static_cast<std::size_t>(leftHi - leftLo) + 1, Cell{});
        right_.cells.assign(static_cast<std::size_t>(rightHi - rightLo) + 1, Cell{});
    }
    Cell& at(int ix) {
        Run& run = ix < right_.lo ? left_ : right_;
        return run.cells[static_cast<std::size_t>(ix - run.lo)];
    }

    // Cairo's sweep over the row's cells into alphas.
    void blit(int y, RowWriter& out) const {
        std::int16_t cover = 0;
        auto alphas = [&cover, &out](const Run& run) {
            const std::uint32_t at = out.alphaEnd();
            std::uint8_t* alpha = out.room(run.cells.size());
            for (const Cell& cell : run.cells) {
                cover = static_cast<std::int16_t>(cover + static_cast<std::int16_t>(cell.coveredHeight) * kGridX * 2);
                *alpha++ =
                    areaToAlpha(static_cast<std::int16_t>(cover - static_cast<std::int16_t>(cell.uncoveredArea)));
            }
            out.take(run.cells.size());
            return at;
        };
        const std::uint32_t leftAt = alphas(left_);
        const std::uint8_t inside = areaToAlpha(cover);
        const std::uint32_t rightAt = alphas(right_);
        out.row({y, left_.lo, right_.lo, leftAt, rightAt, static_cast<std::uint16_t>(left_.cells.size()),
                 static_cast<std::uint16_t>(right_.cells.size()), inside});
    }

private:
    struct Run {
        int lo = 0;
        std::vector<Cell> cells;
    };
    Run left_, right_;
};

// The few cells one edge touches in a row, when the edges lie apart.
struct SmallRun {
    static constexpr int kCapacity = 4;
    int lo = 0, count = 0;
    Cell cells[kCapacity];
    Cell& at(int ix) { return cells[ix - lo]; }
};

// A sub-row's span [x1, x2) in grid units.
void addSubspan(RowCells& cells, int x1, int x2) {
    if (x1 == x2) return;
    const int ix1 = pixelOf(x1), fx1 = fractionOf(x1), ix2 = pixelOf(x2), fx2 = fractionOf(x2);
    if (ix1 != ix2) {
        Cell& a = cells.at(ix1);
        a.uncoveredArea += 2 * fx1;
        ++a.coveredHeight;
        Cell& b = cells.at(ix2);
        b.uncoveredArea -= 2 * fx2;
        --b.coveredHeight;
    } else {
        cells.at(ix1).uncoveredArea += 2 * (fx1 - fx2);
    }
}

// The analytic coverage of an edge crossing a whole row from x1 (top) to x2 (bottom), in grid units with the
// remainders of the edge's dy.
template <typename Cells>
void renderEdge(Cells& cells, QuoRem x1, QuoRem x2, std::int64_t dy, int sign) {
    int ix1 = pixelOf(x1.quo), fx1 = fractionOf(x1.quo), ix2 = pixelOf(x2.quo), fx2 = fractionOf(x2.quo);
    if (ix1 == ix2) {
        Cell& c = cells.at(ix1);
        c.coveredHeight += sign * kGridY;
        c.uncoveredArea += sign * (fx1 + fx2) * kGridY;
        return;
    }
    if (ix2 < ix1) {
        std::swap(ix1, ix2);
        std::swap(fx1, fx2);
        std::swap(x1, x2);
    }
    const std::int64_t dx = static_cast<std::int64_t>(x2.quo - x1.quo) * dy + (x2.rem - x1.rem);
    std::int64_t t = static_cast<std::int64_t>(ix1 + 1) * kGridX * dy;
    t -= static_cast<std::int64_t>(x1.quo) * dy + x1.rem;
    t *= kGridY;
    QuoRem y{static_cast<std::int32_t>(t / dx), t % dx};
    Cell& first = cells.at(ix1);
    first.uncoveredArea += sign * y.quo * (kGridX + fx1);
    first.coveredHeight += sign * y.quo;
    int yLast = y.quo;
    if (ix1 + 1 < ix2) {
        const std::int64_t rise = std::int64_t{kGridY} * kGridX * dy;
        const QuoRem full{static_cast<std::int32_t>(rise / dx), rise % dx};
        ++ix1;
        do {
            y.quo += full.quo;
            y.rem += full.rem;
            if (y.rem >= dx) {
                ++y.quo;
                y.rem -= dx;
            }
            Cell& c = cells.at(ix1);
            c.uncoveredArea += sign * (y.quo - yLast) * kGridX;
            c.coveredHeight += sign * (y.quo - yLast);
            yLast = y.quo;
            ++ix1;
        } while (ix1 != ix2);
    }
    Cell& last = cells.at(ix2);
    last.uncoveredArea += sign * (kGridY - yLast) * fx2;
    last.coveredHeight += sign * (kGridY - yLast);
}

// One edge over a run of common rows: its step across a full row (from Edge::forward), its dy and rowSpan().
struct FullStep {
    QuoRem step;
    std::int64_t dy, span;
};

// A run of common rows from row y (full, the edges apart, each within two pixels, neither upright), stepped
// and worked out with nothing else to check; `left` and `right` are the edges' row origins, moved on. Returns
// the first row that is not one (or fullEnd). Its state is local and written through pointers of its own,
// so that the alpha stores (which may alias anything) leave it in registers.
int commonRows(int y, int fullEnd, QuoRem& left, QuoRem& right, const FullStep& l, const FullStep& r,
               RowWriter& writer) {
    std::uint8_t* const alphas = writer.room(std::size_t{4} * static_cast<std::size_t>(fullEnd - y));
    const std::uint32_t base = writer.alphaEnd();
    CoverageRow* const rows = writer.rowRoom();
    const QuoRem lStep = l.step, rStep = r.step;
    const std::int64_t lDy = l.dy, rDy = r.dy, lSpan = l.span, rSpan = r.span;
    QuoRem l1 = left, r1 = right;
    std::uint32_t at = 0;
    const int first = y;
    for (; y < fullEnd; ++y) {
        QuoRem l2 = l1, r2 = r1;
        fullrow::stepOn(l2, lStep, lDy);
        fullrow::stepOn(r2, rStep, rDy);
        const int lLo = pixelOf(std::min(l1.quo, l2.quo)), lHi = pixelOf(std::max(l1.quo, l2.quo));
        const int rLo = pixelOf(std::min(r1.quo, r2.quo)), rHi = pixelOf(std::max(r1.quo, r2.quo));
        if (!(lHi + 1 < rLo && lHi - lLo <= 1 && rHi - rLo <= 1)) break;
        const int leftCount = fullRowAlphas(l1, l2, lDy, lSpan, true, alphas + at);
        const int rightCount = fullRowAlphas(r1, r2, rDy, rSpan, false, alphas + at + leftCount);
        rows[y - first] = {y,
                           lLo,
                           rLo,
                           base + at,
                           base + at + static_cast<std::uint32_t>(leftCount),
                           static_cast<std::uint16_t>(leftCount),
                           static_cast<std::uint16_t>(rightCount),
                           255};
        at += static_cast<std::uint32_t>(leftCount + rightCount);
        l1 = l2, r1 = r2;
    }
    writer.take(at);
    writer.takeRows(static_cast<std::size_t>(y - first));
    left = l1, right = r1;
    return y;
}

// `at` moved on by `n` full rows, as n steps of stepOn would move it.
QuoRem stepsOn(QuoRem at, const FullStep& e, int n) {
    const std::int64_t rem = at.rem + e.step.rem * n;
    at.quo += static_cast<std::int32_t>(std::int64_t{e.step.quo} * n + rem / e.dy);
    at.rem = rem % e.dy;
    return at;
}

}  // namespace

bool twoEdgeCoverage(const FixedLine& leftLine, const FixedLine& rightLine, CoverageRows& out, CommonRun* common,
                     int width) {
    if (common) *common = {};
    auto refuse = [&out] {
        out.rows.clear();
        out.alphas.clear();
        return false;
    };
    if (leftLine.y1 >= leftLine.y2 || rightLine.y1 >= rightLine.y2) return refuse();
    // Cairo covers a rectangle by its exact area rather than by this rasteriser.
    if (leftLine.x1 == leftLine.x2 && rightLine.x1 == rightLine.x2) return refuse();
    Edge left(leftLine), right(rightLine);
    if (left.ytop != right.ytop || left.ybot != right.ybot || left.ytop < 0 || left.ytop >= left.ybot) return refuse();
    // Lines that meet but do not cross keep their order on every sub-row.
    if (leftLine.x1 > rightLine.x1 || leftLine.x2 > rightLine.x2) return refuse();

    thread_local RowCells cells;
    const int ytop = left.ytop, ybot = left.ybot;
    const std::int64_t leftSpan = left.rowSpan(), rightSpan = right.rowSpan();
    // Over full rows only each edge's row origin (half a sub-row back from its position) is stepped; a sampled
    // row takes the position from it again.
    QuoRem l1, r1;
    bool originsKnown = false;
    const int fullEnd = ybot / kGridY;  // rows before it end above ybot
    const FullStep lFull{Edge::forward(left.dxdyFull, left.dy), left.dy, leftSpan};
    const FullStep rFull{Edge::forward(right.dxdyFull, right.dy), right.dy, rightSpan};
    // Whether every full row is a common one, for the caller to work out: each edge moves less than a pixel
    // across a row (so it lies within two), and the lines lie four pixels apart and a quarter of a pixel inside
    // the sides at both ends, which leaves room for where a row's ends meet them (up to half a sub-row beyond
    // the ends, where the lines' ends fall between sub-rows).
    auto steep = [](const FullStep& e) { return e.step.quo >= -254 && e.step.quo <= 254; };
    const bool leaveRun =
        common && left.dy && right.dy && steep(lFull) && steep(rFull) &&
        std::min(rightLine.x1, rightLine.x2) - std::max(leftLine.x1, leftLine.x2) >= 4 * kGridX &&
        std::min(leftLine.x1, leftLine.x2) >= kGridX / 4 &&
        std::int64_t{std::max(rightLine.x1, rightLine.x2)} + kGridX / 4 <= std::int64_t{width} * kGridX;
    // Room for every row but the run's (the full ones, from the first below ytop): a run starts there.
    const int runRows = leaveRun ? std::max(0, fullEnd - (ytop + kGridY - 1) / kGridY) : 0;
    RowWriter writer(out, (ybot + kGridY - 1) / kGridY - ytop / kGridY - runRows);
    // A common row met outside a run of them (an upright edge's, which commonRows does not step).
    auto commonRow = [&](int y, QuoRem from, QuoRem to, QuoRem rFrom, QuoRem rTo, int lLo, int rLo)
        __attribute__((always_inline)) {
        const std::uint32_t at = writer.alphaEnd();
        std::uint8_t* alphas = writer.room(4);
        const int leftCount = fullRowAlphas(from, to, left.dy, leftSpan, true, alphas);
        const int rightCount = fullRowAlphas(rFrom, rTo, right.dy, rightSpan, false, alphas + leftCount);
        writer.take(static_cast<std::size_t>(leftCount) + static_cast<std::size_t>(rightCount));
        writer.row({y, lLo, rLo, at, at + static_cast<std::uint32_t>(leftCount), static_cast<std::uint16_t>(leftCount),
                    static_cast<std::uint16_t>(rightCount), 255});
    };
    for (int y = ytop / kGridY; y * kGridY < ybot; ++y) {
        // A run of common rows (full, the edges apart, each within two pixels, neither upright): stepped and
        // worked out with nothing else to check. The first row that is not one goes on below.
        if (y * kGridY >= ytop && y < fullEnd && left.dy && right.dy) {
            if (!originsKnown) l1 = left.rowOrigin(left.x), r1 = right.rowOrigin(right.x), originsKnown = true;
            if (leaveRun) {
                *common = {y, fullEnd, {l1, lFull.step, lFull.dy, lFull.span}, {r1, rFull.step, rFull.dy, rFull.span}};
                l1 = stepsOn(l1, lFull, fullEnd - y), r1 = stepsOn(r1, rFull, fullEnd - y);
                y = fullEnd;
            } else {
                y = commonRows(y, fullEnd, l1, r1, lFull, rFull, writer);
            }
            if (y * kGridY >= ybot) break;
        }
        const int rowTop = y * kGridY;
        // A row is covered analytically unless an edge starts below its top, ends above its bottom, or the
        // edges would cross within it.
        bool full = rowTop >= ytop && ybot - rowTop >= kGridY;
        QuoRem l2, r2;
        if (full) {
            if (!originsKnown) l1 = left.rowOrigin(left.x), r1 = right.rowOrigin(right.x), originsKnown = true;
            l2 = left.originAfterFullStep(l1), r2 = right.originAfterFullStep(r1);
            full = l2.quo + 1 < r2.quo || left.cellOf(l2) <= right.cellOf(r2);
        }
        if (full) {
            const QuoRem from = l1, to = l2, rFrom = r1, rTo = r2;
            l1 = l2, r1 = r2;
            const int lLo = pixelOf(std::min(from.quo, to.quo)), lHi = pixelOf(std::max(from.quo, to.quo));
            const int rLo = pixelOf(std::min(rFrom.quo, rTo.quo)), rHi = pixelOf(std::max(rFrom.quo, rTo.quo));
            if (lHi + 1 < rLo && lHi - lLo <= 1 && rHi - rLo <= 1) {  // an upright edge's: not stepped above
                commonRow(y, from, to, rFrom, rTo, lLo, rLo);
                continue;
            }
            if (lHi + 1 < rLo && lHi - lLo < SmallRun::kCapacity && rHi - rLo < SmallRun::kCapacity) {
                // Edges apart, each across a few pixels: their cells on the stack, swept as Cairo sweeps them.
                SmallRun l{lLo, lHi - lLo + 1, {}}, r{rLo, rHi - rLo + 1, {}};
                renderEdge(l, from, to, left.dy, +1);
                renderEdge(r, rFrom, rTo, right.dy, -1);
                const std::uint32_t leftAt = writer.alphaEnd();
                std::uint8_t* alpha = writer.room(std::size_t{2} * SmallRun::kCapacity);
                std::int16_t cover = 0;
                auto sweep = [&cover, &alpha](const SmallRun& run) {
                    for (int i = 0; i < run.count; ++i) {
                        cover = static_cast<std::int16_t>(
                            cover + static_cast<std::int16_t>(run.cells[i].coveredHeight) * kGridX * 2);
                        *alpha++ = areaToAlpha(
                            static_cast<std::int16_t>(cover - static_cast<std::int16_t>(run.cells[i].uncoveredArea)));
                    }
                };
                sweep(l);
                const std::uint8_t inside = areaToAlpha(cover);
                sweep(r);
                writer.take(static_cast<std::size_t>(l.count) + static_cast<std::size_t>(r.count));
                writer.row({y, lLo, rLo, leftAt, leftAt + static_cast<std::uint32_t>(l.count),
                            static_cast<std::uint16_t>(l.count), static_cast<std::uint16_t>(r.count), inside});
                continue;
            }
            // Where the edges come within a pixel of each other, the cells this sweep gives differ from Cairo's.
            if (lHi + 1 >= rLo) return writer.refuse();
            cells.reset(lLo, lHi, rLo, rHi);
            renderEdge(cells, from, to, left.dy, +1);
            renderEdge(cells, rFrom, rTo, right.dy, -1);
        } else {
            if (originsKnown) left.resumeAt(l1), right.resumeAt(r1), originsKnown = false;
            // Supersampled: each active sub-row covers [left, right) at its own positions.
            std::array<std::pair<int, int>, kGridY> spans;
            int count = 0;
            for (int g = std::max(rowTop, ytop); g < std::min(rowTop + kGridY, ybot); ++g) {
                spans[static_cast<std::size_t>(count++)] = {left.cell, right.cell};
                if (g + 1 < ybot) {
                    left.step();
                    right.step();
                }
            }
            if (count == 0) continue;
            int lLo = pixelOf(spans[0].first), lHi = lLo, rLo = pixelOf(spans[0].second), rHi = rLo;
            for (int i = 0; i < count; ++i) {
                lLo = std::min(lLo, pixelOf(spans[static_cast<std::size_t>(i)].first));
                lHi = std::max(lHi, pixelOf(spans[static_cast<std::size_t>(i)].first));
                rLo = std::min(rLo, pixelOf(spans[static_cast<std::size_t>(i)].second));
                rHi = std::max(rHi, pixelOf(spans[static_cast<std::size_t>(i)].second));
            }
            if (lHi + 1 >= rLo) return writer.refuse();
            cells.reset(lLo, lHi, rLo, rHi);
            for (int i = 0; i < count; ++i)
                addSubspan(cells, spans[static_cast<std::size_t>(i)].first, spans[static_cast<std::size_t>(i)].second);
        }
        cells.blit(y, writer);
    }
    return true;
}

}  // namespace graphics
