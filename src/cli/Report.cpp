#include "cli/Report.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <stdexcept>
#include <vector>

#include "platform/graphics/CairoHandles.h"

namespace cli {
namespace {

using graphics::CairoHandle;
using graphics::SurfaceHandle;

constexpr double kWidth = 1200, kHeight = 800;
constexpr double kLeft = 90, kRight = kWidth - 90;
constexpr double kGreenBound = 0.07, kYellowBound = 0.12;  // the grade bounds, in g
constexpr double kFinishDistance = 25, kMinimumDistance = 10;

struct Rgb {
    double r, g, b;
};
constexpr Rgb kInk{0.13, 0.13, 0.16}, kMuted{0.45, 0.45, 0.5}, kGrid{0.86, 0.86, 0.88};
constexpr Rgb kGreen{0.18, 0.68, 0.29}, kYellow{0.93, 0.74, 0.05}, kRed{0.84, 0.19, 0.17};
constexpr Rgb kBlue{0.13, 0.4, 0.78}, kOrange{0.93, 0.49, 0.1};

std::string lowerExtension(const std::filesystem::path& path) {
    auto ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

std::string format(const char* fmt, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, v);
    return buf;
}

// A step of 1, 2 or 5 times a power of ten that splits `range` into about `count` parts.
double niceStep(double range, int count) {
    const double raw = range / count;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (raw <= m * power) return m * power;
    return 10 * power;
}

class Painter {
public:
    explicit Painter(cairo_t* cr) : cr_(cr) {}

    void color(Rgb c, double alpha = 1) { cairo_set_source_rgba(cr_, c.r, c.g, c.b, alpha); }
    void rect(double x, double y, double w, double h, Rgb c, double alpha = 1) {
        color(c, alpha);
        cairo_rectangle(cr_, x, y, w, h);
        cairo_fill(cr_);
    }
    void line(double x0, double y0, double x1, double y1, Rgb c, double width = 1, bool dashed = false) {
        color(c);
        cairo_set_line_width(cr_, width);
        const double dash[] = {5, 4};
        cairo_set_dash(cr_, dash, dashed ? 2 : 0, 0);
        cairo_move_to(cr_, x0, y0);
        cairo_line_to(cr_, x1, y1);
        cairo_stroke(cr_);
        cairo_set_dash(cr_, dash, 0, 0);
    }
    enum class Align { Left, Center, Right };
    void text(double x, double y, const std::string& s, double size, Rgb c, Align align = Align::Left,
              bool bold = false) {
        cairo_select_font_face(cr_, "sans-serif", CAIRO_FONT_SLANT_NORMAL,
                               bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr_, size);
        cairo_text_extents_t e;
        cairo_text_extents(cr_, s.c_str(), &e);
        const double dx = align == Align::Left ? 0 : align == Align::Center ? e.x_advance / 2 : e.x_advance;
        color(c);
        cairo_move_to(cr_, x - dx, y);
        cairo_show_text(cr_, s.c_str());
    }
    double textWidth(const std::string& s, double size, bool bold = false) {
        cairo_select_font_face(cr_, "sans-serif", CAIRO_FONT_SLANT_NORMAL,
                               bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr_, size);
        cairo_text_extents_t e;
        cairo_text_extents(cr_, s.c_str(), &e);
        return e.x_advance;
    }
    // `s`, shortened at a word with "..." so that it fits `width`.
    std::string fitted(const std::string& s, double size, double width) {
        cairo_select_font_face(cr_, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr_, size);
        return fittedAtWord(s, width, [&](const std::string& candidate) {
            cairo_text_extents_t e;
            cairo_text_extents(cr_, candidate.c_str(), &e);
            return e.x_advance;
        });
    }
    // A vertical text label, read from bottom to top, centred on (x, y).
    void verticalText(double x, double y, const std::string& s, double size, Rgb c) {
        cairo_save(cr_);
        cairo_translate(cr_, x, y);
        cairo_rotate(cr_, -std::numbers::pi / 2);
        text(0, 0, s, size, c, Align::Center);
        cairo_restore(cr_);
    }
    // A polyline through `points`, clipped to the box.
    void polyline(const std::vector<std::pair<double, double>>& points, Rgb c, double width, double top,
                  double bottom) {
        if (points.empty()) return;
        cairo_save(cr_);
        cairo_rectangle(cr_, kLeft, top, kRight - kLeft, bottom - top);
        cairo_clip(cr_);
        color(c);
        cairo_set_line_width(cr_, width);
        cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
        cairo_move_to(cr_, points.front().first, points.front().second);
        for (auto& [x, y] : points) cairo_line_to(cr_, x, y);
        cairo_stroke(cr_);
        cairo_restore(cr_);
    }
    cairo_t* cr() const { return cr_; }

private:
    cairo_t* cr_;
};

struct Axis {
    double lo, hi, top, bottom;  // values lo..hi drawn from bottom to top
    double y(double v) const { return bottom - (v - lo) / (hi - lo) * (bottom - top); }
};

struct TimeAxis {
    double duration;
    double x(double t) const { return kLeft + t / duration * (kRight - kLeft); }
};

void timeGrid(Painter& p, const TimeAxis& time, double top, double bottom, bool labels) {
    const double step = niceStep(time.duration, 12);
    for (double t = 0; t <= time.duration + 1e-9; t += step) {
        p.line(time.x(t), top, time.x(t), bottom, kGrid);
        if (labels) p.text(time.x(t), bottom + 18, format("%g", t), 12, kMuted, Painter::Align::Center);
    }
    if (labels) p.text((kLeft + kRight) / 2, bottom + 38, "time since launch (s)", 13, kMuted, Painter::Align::Center);
}

void testSpans(Painter& p, const Trace& trace, const TimeAxis& time, double top, double bottom) {
    for (auto& [start, end] : trace.tests)
        p.rect(time.x(start), top, time.x(end) - time.x(start), bottom - top, kBlue, 0.06);
}

void heading(Painter& p, const Trace& trace) {
    p.text(kLeft, 40, trace.title, 26, kInk, Painter::Align::Left, true);

    const Rgb verdictColor = trace.outcome == Outcome::Passed   ? kGreen
                             : trace.outcome == Outcome::Failed ? kRed
                                                                : kMuted;
    auto verdict = outcomeText(trace.outcome);
    verdict[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(verdict[0])));
    p.text(kRight, 40, verdict, 24, verdictColor, Painter::Align::Right, true);

    p.text(kLeft, 64, p.fitted(trace.description, 14, kRight - kLeft), 14, kMuted);
    std::string facts = trace.average ? "average grade " + format("%.3f", *trace.average) + " (pass mark 2.9) over " +
                                            std::to_string(trace.count) + " ticks"
                                      : "no tick sampled";
    facts += "     distance " + format("%.2f m", trace.distance) + "     speed " + format("%.2f m/s", trace.speed);
    p.text(kLeft, 88, facts, 14, kInk);
}

// What the user saw and heard, along the top of the sway panel: words, beeps, the siren, alerts, screens.
void markers(Painter& p, const Trace& trace, const TimeAxis& time, double top) {
    // Labels go in rows below the panel's top edge, each in the first row where it does not run into
    // the label before it.
    std::vector<double> rowEnds;
    auto label = [&](double x, const std::string& text, double size, Rgb c, bool bold) {
        std::size_t row = 0;
        while (row < rowEnds.size() && rowEnds[row] > x) ++row;
        if (row == rowEnds.size()) rowEnds.push_back(0);
        const double y = top + 18 + 15 * static_cast<double>(row);
        p.line(x, top, x, y + 2, c, 1, !bold);
        p.text(x + 3, y, text, size, c, Painter::Align::Left, bold);
        rowEnds[row] = x + 3 + p.textWidth(text, size, bold) + 6;
    };
    for (auto& m : trace.markers) {
        const double x = time.x(m.t);
        switch (m.kind) {
            case TraceMarker::Kind::Beep: p.rect(x - 1.5, top + 2, 3, 6, kRed); break;
            case TraceMarker::Kind::Siren: label(x, m.label, 12, kRed, true); break;
            case TraceMarker::Kind::Announcement: label(x, m.label, 12, kInk, true); break;
            case TraceMarker::Kind::Alert:
            case TraceMarker::Kind::Screen: label(x, m.label, 11, kMuted, false); break;
        }
    }
}

void swayPanel(Painter& p, const Trace& trace, const TimeAxis& time, double top, double bottom) {
    double largest = 0;
    for (auto& s : trace.samples) largest = std::max(largest, std::abs(static_cast<double>(s.valueX)));
    const double range = std::clamp(std::ceil(largest * 1.15 / 0.05) * 0.05, 0.2, 1.0);
    const Axis axis{-range, range, top, bottom};

    p.rect(kLeft, axis.y(range), kRight - kLeft, axis.y(-range) - axis.y(range), kRed, 0.12);
    p.rect(kLeft, axis.y(kYellowBound), kRight - kLeft, axis.y(-kYellowBound) - axis.y(kYellowBound), kYellow, 0.22);
    p.rect(kLeft, axis.y(kGreenBound), kRight - kLeft, axis.y(-kGreenBound) - axis.y(kGreenBound), kGreen, 0.2);
    timeGrid(p, time, top, bottom, false);
    for (double v : {-range, -kYellowBound, -kGreenBound, 0.0, kGreenBound, kYellowBound, range})
        p.text(kLeft - 8, axis.y(v) + 4, format("%+.2f", v), 11, kMuted, Painter::Align::Right);
    p.text(kRight + 8, axis.y((kGreenBound + 0) / 2) + 4, "steady", 11, kGreen);
    p.text(kRight + 8, axis.y((kGreenBound + kYellowBound) / 2) + 4, "unsteady", 11, kYellow);
    p.text(kRight + 8, axis.y((kYellowBound + range) / 2) + 4, "very", 11, kRed);
    p.text(kRight + 8, axis.y((kYellowBound + range) / 2) + 17, "unsteady", 11, kRed);
    p.verticalText(kLeft - 60, (top + bottom) / 2, "filtered sway (g)", 13, kMuted);

    std::vector<std::pair<double, double>> points;
    points.reserve(trace.samples.size());
    for (auto& s : trace.samples) points.emplace_back(time.x(s.t), axis.y(s.valueX));
    p.polyline(points, kInk, 1.4, top, bottom);
    markers(p, trace, time, top);
}

void gradePanel(Painter& p, const Trace& trace, const TimeAxis& time, double top, double bottom) {
    p.rect(kLeft, top, kRight - kLeft, bottom - top, kGrid, 0.5);
    testSpans(p, trace, time, top, bottom);
    const double tick = 0.04;
    for (auto& g : trace.grades) {
        const Rgb c = g.grade == 3 ? kGreen : g.grade == 2 ? kYellow : kRed;
        const double x0 = time.x(g.t - tick), x1 = time.x(g.t);
        p.rect(x0, top, std::max(x1 - x0, 0.6), bottom - top, c);
    }
    p.text(kLeft - 8, (top + bottom) / 2 + 4, "grades", 12, kMuted, Painter::Align::Right);
}

// The satellite signal level over time: a test needs level 2 or better.
void signalPanel(Painter& p, const Trace& trace, const TimeAxis& time, double top, double bottom) {
    static constexpr Rgb kLevels[] = {kRed, kOrange, kYellow, {0.55, 0.8, 0.35}, kGreen};
    // One rectangle for each run of samples at the same level.
    for (std::size_t i = 0; i < trace.samples.size();) {
        auto j = i + 1;
        while (j < trace.samples.size() && trace.samples[j].signalLevel == trace.samples[i].signalLevel) ++j;
        const double start = trace.samples[i].t, end = j < trace.samples.size() ? trace.samples[j].t : trace.duration;
        const auto level = static_cast<std::size_t>(std::clamp(trace.samples[i].signalLevel, 0, 4));
        p.rect(time.x(start), top, std::max(time.x(end) - time.x(start), 0.6), bottom - top, kLevels[level], 0.85);
        i = j;
    }
    p.text(kLeft - 8, (top + bottom) / 2 + 4, "signal", 12, kMuted, Painter::Align::Right);
    p.text(kRight + 8, (top + bottom) / 2 + 4, "0 to 4", 11, kMuted);
}

void walkPanel(Painter& p, const Trace& trace, const TimeAxis& time, double top, double bottom) {
    double maxDistance = kFinishDistance * 1.2, minSpeed = 0, maxSpeed = 2;
    for (auto& s : trace.samples) {
        maxDistance = std::max(maxDistance, static_cast<double>(s.distance) * 1.1);
        minSpeed = std::min(minSpeed, static_cast<double>(s.speed) * 1.2);
        maxSpeed = std::max(maxSpeed, static_cast<double>(s.speed) * 1.2);
    }
    const Axis distance{0, maxDistance, top, bottom}, speed{minSpeed, maxSpeed, top, bottom};
    testSpans(p, trace, time, top, bottom);
    timeGrid(p, time, top, bottom, true);
    const double dStep = niceStep(maxDistance, 5), sStep = niceStep(maxSpeed - minSpeed, 5);
    for (double d = 0; d <= maxDistance; d += dStep) {
        p.line(kLeft, distance.y(d), kRight, distance.y(d), kGrid);
        p.text(kLeft - 8, distance.y(d) + 4, format("%g", d), 11, kBlue, Painter::Align::Right);
    }
    for (double s = std::ceil(minSpeed / sStep) * sStep; s <= maxSpeed; s += sStep)
        p.text(kRight + 8, speed.y(s) + 4, format("%g", s), 11, kOrange);
    p.line(kLeft, distance.y(kFinishDistance), kRight, distance.y(kFinishDistance), kBlue, 1, true);
    p.text(kLeft + 6, distance.y(kFinishDistance) - 5, "25 m: the verdict", 11, kBlue);
    p.line(kLeft, distance.y(kMinimumDistance), kRight, distance.y(kMinimumDistance), kBlue, 0.8, true);
    p.text(kLeft + 6, distance.y(kMinimumDistance) - 5, "10 m", 11, kBlue);
    p.verticalText(kLeft - 60, (top + bottom) / 2, "distance (m)", 13, kBlue);
    p.verticalText(kRight + 60, (top + bottom) / 2, "speed (m/s)", 13, kOrange);

    std::vector<std::pair<double, double>> d, s;
    for (auto& sample : trace.samples) {
        d.emplace_back(time.x(sample.t), distance.y(sample.distance));
        s.emplace_back(time.x(sample.t), speed.y(sample.speed));
    }
    p.polyline(s, kOrange, 1.6, top, bottom);
    p.polyline(d, kBlue, 2.0, top, bottom);
}

void draw(cairo_t* cr, const Trace& trace) {
    Painter p(cr);
    p.rect(0, 0, kWidth, kHeight, {1, 1, 1});
    const TimeAxis time{std::max(trace.duration, 1e-3)};
    heading(p, trace);
    swayPanel(p, trace, time, 110, 420);
    gradePanel(p, trace, time, 430, 454);
    signalPanel(p, trace, time, 460, 472);
    walkPanel(p, trace, time, 490, 730);
    p.text(kLeft, kHeight - 12,
           "grades: one bar a sampling tick (green 3, yellow 2, red 1);  shaded: a test under way, count-down "
           "included;  red ticks: warning beeps;  signal: red 0 to green 4",
           11, kMuted);
}

void check(cairo_surface_t* surface, const std::filesystem::path& path) {
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error("cannot write the report " + path.string() + ": " +
                                 cairo_status_to_string(cairo_surface_status(surface)));
}

}  // namespace

bool isReportFormat(const std::filesystem::path& path) {
    const auto ext = lowerExtension(path);
    return ext == ".png" || ext == ".svg" || ext == ".pdf";
}

std::string fittedAtWord(const std::string& text, double width,
                         const std::function<double(const std::string&)>& advance) {
    if (advance(text) <= width) return text;
    std::vector<std::size_t> cuts;  // the spaces after the first character
    for (auto at = text.find(' ', 1); at != std::string::npos; at = text.find(' ', at + 1)) cuts.push_back(at);
    const auto cut = [&](std::size_t i) { return text.substr(0, cuts[i]) + "..."; };
    // The first cut that does not fit; the one before it is the longest that does.
    std::size_t low = 0, high = cuts.size();
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (advance(cut(middle)) <= width)
            low = middle + 1;
        else
            high = middle;
    }
    return low == 0 ? std::string() : cut(low - 1);
}

void writeReport(const Trace& trace, const std::filesystem::path& path) {
    const auto ext = lowerExtension(path);
    SurfaceHandle surface;
    if (ext == ".png")
        surface.reset(
            cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(kWidth), static_cast<int>(kHeight)));
    else if (ext == ".svg")
        surface.reset(cairo_svg_surface_create(path.c_str(), kWidth, kHeight));
    else if (ext == ".pdf")
        surface.reset(cairo_pdf_surface_create(path.c_str(), kWidth, kHeight));
    else
        throw std::runtime_error("a report must be .png, .svg or .pdf: " + path.string());
    check(surface.get(), path);
    {
        CairoHandle cr(cairo_create(surface.get()));
        draw(cr.get(), trace);
        if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS)
            throw std::runtime_error("drawing the report failed: " +
                                     std::string(cairo_status_to_string(cairo_status(cr.get()))));
    }
    if (ext == ".png") {
        if (cairo_surface_write_to_png(surface.get(), path.c_str()) != CAIRO_STATUS_SUCCESS)
            throw std::runtime_error("cannot write the report " + path.string());
    }
    cairo_surface_finish(surface.get());
    check(surface.get(), path);
}

}  // namespace cli
