#include "platform/graphics/TextLayout.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/graphics/Context.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/PangoText.h"
#include "platform/graphics/TextSystem.h"

namespace graphics {
namespace {

// A piece of the text laid out at once: big enough that the engine's cost per layout does not count, small enough
// that a change lays out little more than the lines it touches.
constexpr std::size_t kPieceBytes = 2048;
constexpr std::size_t kPieceAfterChange = 512;
// Lines laid out again above a change: shortening the first word of a line can pull it up onto the line before.
constexpr std::size_t kLinesBeforeChange = 3;
// How far back a layout looks for a line that starts on its own (see startsOnItsOwn), and how far past a change
// the lines must fall back into step at one, before it settles for any line start.
constexpr std::size_t kLinesToOwnStart = 64;

struct Line {
    std::size_t start;   // byte offset of the line's first character
    std::size_t length;  // the line's bytes without the newline that ends it
    std::int64_t top;    // from the text's top; this and the rest in Pango units
    int height;
    int baseline;  // below the top
    int x;         // of the line's left edge (right-to-left paragraphs are aligned right)
};

double points(std::int64_t units) { return static_cast<double>(units) / PANGO_SCALE; }

}  // namespace

struct TextLayout::Impl {
    std::shared_ptr<Font> font;
    float wrapWidth;
    std::string text;
    std::vector<Line> lines;
    DescriptionHandle description;
    GObjectHandle<PangoLayout> layout;  // lays out pieces and single lines in turn

    Impl(std::shared_ptr<Font> f, float width) : font(std::move(f)), wrapWidth(width) {
        auto& system = TextSystem::current();
        std::lock_guard lock(system.mutex());
        description = describeFont(font->name(), font->pointSize());
        layout.reset(pango().pango_layout_new(system.backend().context.get()));
        pango().pango_layout_set_font_description(layout.get(), description.get());
        pango().pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
    }

    // The end of a piece of about `bytes` from `start`: just after the last space or newline in its second half, so
    // that every word in it is whole, or else on a character boundary.
    std::size_t pieceEnd(std::size_t start, std::size_t bytes) const {
        const std::size_t end = start + bytes;
        for (std::size_t i = end; i > start + bytes / 2; --i)
            if (text[i - 1] == ' ' || text[i - 1] == '\n') return i;
        std::size_t cut = end;
        while (cut > start + 1 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
        return cut;
    }

    // Lays [start, end) out at the wrap width.
    void layOutPiece(std::size_t start, std::size_t end) const {
        pango().pango_layout_set_width(layout.get(),
                                       wrapWidth > 0 ? static_cast<int>(std::lround(wrapWidth * PANGO_SCALE)) : -1);
        pango().pango_layout_set_text(layout.get(), text.data() + start, static_cast<int>(end - start));
    }

    // Whether the line at `start` begins with a letter of a script of its own. Pango gives spaces, digits and
    // punctuation the script of the text before them, and with it their font (a space after a Chinese word takes
    // the Chinese face, whose height its line then has): only from a line that starts with such a letter does a
    // layout not depend on the text before it.
    bool startsOnItsOwn(std::size_t start) const {
        if (start == 0 || start >= text.size()) return true;
        const gunichar c =
            pango().g_utf8_get_char_validated(text.data() + start, static_cast<gssize>(text.size() - start));
        if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) return false;
        const GUnicodeScript script = pango().g_unichar_get_script(c);
        return script != G_UNICODE_SCRIPT_COMMON && script != G_UNICODE_SCRIPT_INHERITED &&
               script != G_UNICODE_SCRIPT_UNKNOWN;
    }

    // The nearest line at or before `line` that starts on its own, looking back a bounded number of lines.
    std::vector<Line>::const_iterator ownStartAtOrBefore(std::vector<Line>::const_iterator line) const {
        for (std::size_t back = 0; back < kLinesToOwnStart && line != lines.begin() && !startsOnItsOwn(line->start);
             ++back)
            --line;
        return line;
    }

    // Lays out again, from a line starting on its own at or before `from`, the lines up to `to` and one more, so
    // that a word broken at the end of the last gets its hyphen. Returns the index of `from` among the layout's lines.
    std::size_t layOutAgain(std::vector<Line>::const_iterator from, std::vector<Line>::const_iterator to) const {
        const auto own = ownStartAtOrBefore(from);
        const auto after = to == lines.end() ? to : std::next(to);
        layOutPiece(own->start, after == lines.end() ? text.size() : after->start);
        return static_cast<std::size_t>(from - own);
    }

    // Lays the text out from `start`, a line start at `top`, appending to `lines` up to the text's end. With the `old`
    // lines of the text before `removed` bytes were replaced by `inserted` ones, it stops at the first line that
    // starts at or after `settled` where an old line started: the text from there on is the old one, and so are its
    // lines, moved.
    void layOut(std::size_t start, std::int64_t top, std::size_t firstPiece, const std::vector<Line>* old = nullptr,
                std::size_t settled = 0, std::size_t removed = 0, std::size_t inserted = 0) {
        PangoLayout* l = layout.get();
        std::vector<Line> piece;
        std::size_t pastSettled = 0;
        for (std::size_t bytes = firstPiece;;) {
            const bool last = text.size() - start <= bytes;
            layOutPiece(start, last ? text.size() : pieceEnd(start, bytes));
            piece.clear();
            PangoLayoutIter* iter = pango().pango_layout_get_iter(l);
            do {
                const PangoLayoutLine* line = pango().pango_layout_iter_get_line_readonly(iter);
                PangoRectangle logical;
                pango().pango_layout_iter_get_line_extents(iter, nullptr, &logical);
                piece.push_back({start + static_cast<std::size_t>(line->start_index),
                                 static_cast<std::size_t>(line->length), top + logical.y, logical.height,
                                 pango().pango_layout_iter_get_baseline(iter) - logical.y, logical.x});
            } while (pango().pango_layout_iter_next_line(iter));
            pango().pango_layout_iter_free(iter);
            // One line longer than the piece (or, with no width to wrap at, one whole paragraph): a longer piece.
            if (!last && (piece.size() < 2 || piece.back().start <= start)) {
                bytes *= 2;
                continue;
            }
            // The piece's last line may go on past its end: the next piece starts with it, or with the last line
            // before it that starts on its own.
            std::size_t keep = piece.size();
            if (!last) {
                keep = piece.size() - 1;
                for (std::size_t k = keep; k > 0 && piece.size() - k <= kLinesToOwnStart; --k)
                    if (startsOnItsOwn(piece[k].start)) {
                        keep = k;
                        break;
                    }
            }
            const Line next = piece[std::min(keep, piece.size() - 1)];
            piece.resize(keep);
            for (const Line& line : piece) {
                if (old && line.start >= settled && (startsOnItsOwn(line.start) || ++pastSettled > kLinesToOwnStart)) {
                    const std::size_t was = line.start + removed - inserted;
                    auto same = std::lower_bound(old->begin(), old->end(), was,
                                                 [](const Line& o, std::size_t s) { return o.start < s; });
                    if (same != old->end() && same->start == was) {
                        const std::int64_t moved = line.top - same->top;
                        for (; same != old->end(); ++same) {
                            Line kept = *same;
                            kept.start = kept.start + inserted - removed;
                            kept.top += moved;
                            lines.push_back(kept);
                        }
                        return;
                    }
                }
                lines.push_back(line);
            }
            if (last) return;
            start = next.start;
            top = next.top;
            bytes = kPieceBytes;
        }
    }

    std::vector<Line>::const_iterator lineHolding(std::size_t index) const {
        return std::upper_bound(lines.begin(), lines.end(), index,
                                [](std::size_t i, const Line& l) { return i < l.start; }) -
               1;
    }
};

TextLayout::TextLayout(std::shared_ptr<Font> font, float wrapWidth)
    : impl_(std::make_unique<Impl>(std::move(font), wrapWidth)) {
    setText({});
}

// Like a font, without asking for the session's text system: a view may go after its session.
TextLayout::~TextLayout() = default;

const std::shared_ptr<Font>& TextLayout::font() const { return impl_->font; }
float TextLayout::wrapWidth() const { return impl_->wrapWidth; }
const std::string& TextLayout::text() const { return impl_->text; }
std::size_t TextLayout::lineCount() const { return impl_->lines.size(); }

void TextLayout::setText(std::string text) {
    std::lock_guard lock(TextSystem::current().mutex());
    impl_->text = std::move(text);
    impl_->lines.clear();
    impl_->layOut(0, 0, kPieceBytes);
}

void TextLayout::replace(std::size_t location, std::size_t length, const std::string& replacement) {
    auto& m = *impl_;
    location = std::min(location, m.text.size());
    length = std::min(length, m.text.size() - location);
    std::lock_guard lock(TextSystem::current().mutex());
    const auto from = static_cast<std::size_t>(m.lineHolding(location) - m.lines.begin());
    const auto above =
        m.lines.begin() + static_cast<std::ptrdiff_t>(from > kLinesBeforeChange ? from - kLinesBeforeChange : 0);
    const auto first = static_cast<std::size_t>(m.ownStartAtOrBefore(above) - m.lines.cbegin());
    std::vector<Line> old(m.lines.begin() + static_cast<std::ptrdiff_t>(first), m.lines.end());
    m.lines.resize(first);
    m.text.replace(location, length, replacement);
    m.layOut(old.front().start, old.front().top, kPieceAfterChange, &old, location + replacement.size(), length,
             replacement.size());
}

TextLayout::Caret TextLayout::caretAt(std::size_t index) const {
    const auto& m = *impl_;
    index = std::min(index, m.text.size());
    std::lock_guard lock(TextSystem::current().mutex());
    const auto line = m.lineHolding(index);
    m.layOutAgain(line, line);
    const std::size_t own = m.ownStartAtOrBefore(line)->start;
    PangoRectangle caret;
    pango().pango_layout_index_to_pos(m.layout.get(),
                                      static_cast<int>(std::min(index, line->start + line->length) - own), &caret);
    return {points(caret.x), points(line->top), points(line->top + line->height)};
}

void TextLayout::draw(Context& context, Point origin, Color color, Rect visible) const {
    if (!(color.alpha > 0)) return;
    const auto& m = *impl_;
    std::lock_guard lock(TextSystem::current().mutex());
    const double top = (static_cast<double>(visible.minY()) - origin.y) * PANGO_SCALE;
    const double bottom = (static_cast<double>(visible.maxY()) - origin.y) * PANGO_SCALE;
    const auto first = std::partition_point(
        m.lines.begin(), m.lines.end(), [&](const Line& l) { return static_cast<double>(l.top + l.height) <= top; });
    auto last = first;
    while (last != m.lines.end() && static_cast<double>(last->top) < bottom) ++last;
    if (first == last) return;
    // The lines in sight laid out again, which lays them out as before.
    std::size_t skip = m.layOutAgain(first, std::prev(last));
    const GSList* shaped = pango().pango_layout_get_lines_readonly(m.layout.get());
    for (; skip > 0 && shaped; --skip) shaped = shaped->next;
    cairo_t* cr = context.cr_.get();
    auto line = first;
    for (; shaped && line != last; shaped = shaped->next, ++line) {
        auto* pangoLine = static_cast<PangoLayoutLine*>(shaped->data);
        PangoRectangle ink, logical;
        pango().pango_layout_line_get_extents(pangoLine, &ink, &logical);
        if (ink.width <= 0 || ink.height <= 0) continue;
        const double x = origin.x + points(line->x), baseline = origin.y + points(line->top + line->baseline);
        context.willDraw();
        // Ink and logical boxes together, a point more for antialiasing and hinting.
        const int left = std::min(ink.x, logical.x), right = std::max(ink.x + ink.width, logical.x + logical.width);
        const int up = std::min(ink.y, logical.y), down = std::max(ink.y + ink.height, logical.y + logical.height);
        context.markDrawn(Rect(static_cast<float>(x + points(left)), static_cast<float>(baseline + points(up)),
                               static_cast<float>(points(right - left)), static_cast<float>(points(down - up))),
                          1);
        cairo_save(cr);
        cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
        cairo_move_to(cr, x, baseline);
        pango().pango_cairo_show_layout_line(cr, pangoLine);
        cairo_restore(cr);
    }
}

}  // namespace graphics
