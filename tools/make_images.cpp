// Draws the application's images with Cairo: make_images OUTDIR
//   cross.png        the background's first picture: a faint crosshair on transparent, 320 x 480 points
//   level.N.png      signal strength 0 to 4: a satellite and four rising bars, 60 x 40 points
//   indicator.png    the sway indicator: a level ring with a horizon bar and a centre mark, 120 x 120 points
// Each is written at 1x and, as NAME@2x.png, at 2x. Everything is drawn in points, so both match.
// make_images --icon SIZE FILE draws the application's icon, SIZE pixels square, for the home screens
// that take a picture rather than data/app.trelvo.Trelvo.svg (the browser build's touch icon).
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr double kPi = std::numbers::pi;

struct Rgba {
    double r, g, b, a;
};

// The palette of the phone's own interface.
constexpr Rgba kWhite{1, 1, 1, 0.95};
constexpr Rgba kDim{1, 1, 1, 0.28};
constexpr Rgba kHalo{0, 0, 0, 0.35};  // a soft dark edge that keeps light strokes legible over the camera
constexpr Rgba kGreen{0.20, 0.78, 0.35, 1};
constexpr Rgba kAmber{1.00, 0.80, 0.00, 1};
constexpr Rgba kOrange{1.00, 0.58, 0.00, 1};
constexpr Rgba kRed{1.00, 0.23, 0.19, 1};

void set(cairo_t* cr, Rgba c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -kPi / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, kPi / 2);
    cairo_arc(cr, x + r, y + h - r, r, kPi / 2, kPi);
    cairo_arc(cr, x + r, y + r, r, kPi, 3 * kPi / 2);
    cairo_close_path(cr);
}

// Strokes the current path twice: a wider dark halo first, then the colour itself.
void haloStroke(cairo_t* cr, Rgba color, double width) {
    cairo_set_line_width(cr, width + 2);
    set(cr, kHalo);
    cairo_stroke_preserve(cr);
    cairo_set_line_width(cr, width);
    set(cr, color);
    cairo_stroke(cr);
}

using Drawing = std::function<void(cairo_t*)>;

bool writeImage(const std::filesystem::path& path, double width, double height, double scale, const Drawing& draw) {
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(std::lround(width * scale)),
                                   static_cast<int>(std::lround(height * scale))),
        &cairo_surface_destroy);
    {
        std::unique_ptr<cairo_t, decltype(&cairo_destroy)> cr(cairo_create(surface.get()), &cairo_destroy);
        cairo_scale(cr.get(), scale, scale);
        cairo_set_line_cap(cr.get(), CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr.get(), CAIRO_LINE_JOIN_ROUND);
        draw(cr.get());
        if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) return false;
    }
    return cairo_surface_write_to_png(surface.get(), path.c_str()) == CAIRO_STATUS_SUCCESS;
}

// A faint crosshair: hair lines through the centre with a gap, a ring, and ticks every 20 points.
void drawCross(cairo_t* cr) {
    const double cx = 160, cy = 240, gap = 24;
    cairo_set_line_width(cr, 1);
    set(cr, {1, 1, 1, 0.22});
    cairo_move_to(cr, 16, cy), cairo_line_to(cr, cx - gap, cy);
    cairo_move_to(cr, cx + gap, cy), cairo_line_to(cr, 304, cy);
    cairo_move_to(cr, cx, 40), cairo_line_to(cr, cx, cy - gap);
    cairo_move_to(cr, cx, cy + gap), cairo_line_to(cr, cx, 440);
    cairo_stroke(cr);

    set(cr, {1, 1, 1, 0.16});
    for (double d = 40; d <= 140; d += 20) {
        const double tick = std::fmod(d, 40) == 0 ? 6 : 3;
        cairo_move_to(cr, cx - d, cy - tick), cairo_line_to(cr, cx - d, cy + tick);
        cairo_move_to(cr, cx + d, cy - tick), cairo_line_to(cr, cx + d, cy + tick);
    }
    for (double d = 40; d <= 200; d += 20) {
        const double tick = std::fmod(d, 40) == 0 ? 6 : 3;
        cairo_move_to(cr, cx - tick, cy - d), cairo_line_to(cr, cx + tick, cy - d);
        cairo_move_to(cr, cx - tick, cy + d), cairo_line_to(cr, cx + tick, cy + d);
    }
    cairo_stroke(cr);

    set(cr, {1, 1, 1, 0.25});
    cairo_arc(cr, cx, cy, gap - 6, 0, 2 * kPi);
    cairo_stroke(cr);
    cairo_arc(cr, cx, cy, 1.5, 0, 2 * kPi);
    cairo_fill(cr);
}

// A small satellite: a body between two solar panels, turned 45 degrees, with a signal arc.
void drawSatellite(cairo_t* cr, double cx, double cy, Rgba color) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_rotate(cr, -kPi / 4);
    auto shape = [&] {
        cairo_new_path(cr);
        roundedRect(cr, -3, -4, 6, 8, 1.2);    // body
        cairo_rectangle(cr, -12, -2.5, 7, 5);  // left panel
        cairo_rectangle(cr, 5, -2.5, 7, 5);    // right panel
    };
    shape();
    cairo_set_line_width(cr, 2);
    set(cr, kHalo);
    cairo_stroke_preserve(cr);
    set(cr, color);
    cairo_fill(cr);
    cairo_set_line_width(cr, 1);
    cairo_move_to(cr, -5, 0), cairo_line_to(cr, -3, 0);  // panel struts
    cairo_move_to(cr, 3, 0), cairo_line_to(cr, 5, 0);
    cairo_stroke(cr);
    cairo_new_path(cr);
    cairo_arc(cr, 0, -4, 5, -kPi * 0.8, -kPi * 0.2);  // the dish's signal
    haloStroke(cr, color, 1.4);
    cairo_restore(cr);
}

Rgba levelColor(int level) {
    switch (level) {
        case 4: return kGreen;
        case 3: return kGreen;
        case 2: return kAmber;
        default: return kOrange;
    }
}

// Four rising bars, `level` of them filled; level 0 shows empty bars and a red strike through the satellite.
void drawLevel(cairo_t* cr, int level) {
    const double baseY = 34, barW = 6, gap = 3, x0 = 25;
    for (int i = 0; i < 4; ++i) {
        const double h = 8 + 6.5 * i, x = x0 + i * (barW + gap);
        cairo_new_path(cr);
        roundedRect(cr, x, baseY - h, barW, h, 1.6);
        if (i < level) {
            cairo_set_line_width(cr, 2);
            set(cr, kHalo);
            cairo_stroke_preserve(cr);
            set(cr, levelColor(level));
            cairo_fill(cr);
        } else {
            set(cr, {0, 0, 0, 0.18});
            cairo_fill_preserve(cr);
            cairo_set_line_width(cr, 1.2);
            set(cr, kDim);
            cairo_stroke(cr);
        }
    }
    drawSatellite(cr, 12, 21, level == 0 ? kDim : kWhite);
    if (level == 0) {
        cairo_new_path(cr);
        cairo_move_to(cr, 3, 31), cairo_line_to(cr, 21, 11);
        haloStroke(cr, kRed, 2.4);
    }
}

// The sway indicator: a ring with a horizon bar across it, a centre mark and a pointer at the top, so its
// turn is easy to read at a glance.
void drawIndicator(cairo_t* cr) {
    const double c = 60, ring = 38;
    cairo_new_path(cr);
    cairo_arc(cr, c, c, ring, 0, 2 * kPi);
    set(cr, {0, 0, 0, 0.12});
    cairo_fill_preserve(cr);
    haloStroke(cr, kWhite, 2.5);

    for (int i = 0; i < 12; ++i) {  // minor ticks inside the ring, every 30 degrees
        const double a = i * kPi / 6, inner = i % 3 == 0 ? ring - 8 : ring - 5;
        cairo_move_to(cr, c + inner * std::cos(a), c + inner * std::sin(a));
        cairo_line_to(cr, c + (ring - 2) * std::cos(a), c + (ring - 2) * std::sin(a));
    }
    haloStroke(cr, {1, 1, 1, 0.7}, 1.2);

    cairo_move_to(cr, 8, c), cairo_line_to(cr, c - 12, c);  // the horizon, broken around the centre
    cairo_move_to(cr, c + 12, c), cairo_line_to(cr, 112, c);
    haloStroke(cr, kWhite, 3);

    cairo_new_path(cr);
    cairo_arc(cr, c, c, 6, 0, 2 * kPi);
    haloStroke(cr, kWhite, 2);
    cairo_arc(cr, c, c, 2, 0, 2 * kPi);
    set(cr, kGreen);
    cairo_fill(cr);

    cairo_move_to(cr, c, c - ring - 12);  // the pointer above the ring
    cairo_line_to(cr, c - 6, c - ring - 3);
    cairo_line_to(cr, c + 6, c - ring - 3);
    cairo_close_path(cr);
    cairo_set_line_width(cr, 2);
    set(cr, kHalo);
    cairo_stroke_preserve(cr);
    set(cr, kGreen);
    cairo_fill(cr);
}

// The icon as data/app.trelvo.Trelvo.svg draws it (its 112-unit tile from 8 to 120), filling the whole
// square opaque: home screens round a picture's corners themselves and show a transparent corner black.
void drawAppIcon(cairo_t* cr, double size) {
    const double k = size / 112;
    cairo_scale(cr, k, k);
    cairo_translate(cr, -8, -8);
    cairo_set_source_rgb(cr, 0x1b / 255.0, 0x1f / 255.0, 0x24 / 255.0);
    cairo_paint(cr);

    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_set_line_width(cr, 6);
    const double dashes[] = {12, 8};
    cairo_set_dash(cr, dashes, 2, 0);
    cairo_move_to(cr, 44, 112), cairo_line_to(cr, 58, 24);
    cairo_move_to(cr, 84, 112), cairo_line_to(cr, 70, 24);
    cairo_set_source_rgb(cr, 0x3f / 255.0, 0xbf / 255.0, 0x4a / 255.0);
    cairo_stroke(cr);

    cairo_set_dash(cr, nullptr, 0, 0);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_save(cr);
    cairo_translate(cr, 64, 58);  // the cross turned by -12 degrees about the centre mark
    cairo_rotate(cr, -12 * kPi / 180);
    cairo_move_to(cr, -24, 0), cairo_line_to(cr, 24, 0);
    cairo_move_to(cr, 0, -18), cairo_line_to(cr, 0, 18);
    cairo_restore(cr);
    cairo_set_source_rgb(cr, 0xe8 / 255.0, 0xe8 / 255.0, 0xe8 / 255.0);
    cairo_stroke(cr);

    cairo_arc(cr, 64, 58, 6, 0, 2 * kPi);
    cairo_set_source_rgb(cr, 0xe0 / 255.0, 0x40 / 255.0, 0x40 / 255.0);
    cairo_fill(cr);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--icon") {
        char* end = nullptr;
        const double size = static_cast<double>(std::strtol(argv[2], &end, 10));
        if (*end != '\0' || size < 16 || size > 4096) {
            std::fprintf(stderr, "make_images: icon size %s is not between 16 and 4096\n", argv[2]);
            return 2;
        }
        if (!writeImage(argv[3], size, size, 1, [size](cairo_t* cr) { drawAppIcon(cr, size); })) {
            std::fprintf(stderr, "make_images: cannot write %s\n", argv[3]);
            return 1;
        }
        return 0;
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_images OUTDIR | make_images --icon SIZE FILE\n");
        return 2;
    }
    const std::filesystem::path out = argv[1];
    struct Picture {
        std::string name;
        double width, height;
        Drawing draw;
    };
    std::vector<Picture> pictures = {{"cross", 320, 480, drawCross}, {"indicator", 120, 120, drawIndicator}};
    for (int level = 0; level <= 4; ++level)
        pictures.push_back({"level." + std::to_string(level), 60, 40, [level](cairo_t* cr) { drawLevel(cr, level); }});

    for (const auto& p : pictures) {
        for (const double scale : {1.0, 2.0}) {
            const auto file = out / (p.name + (scale == 2.0 ? "@2x" : "") + ".png");
            if (!writeImage(file, p.width, p.height, scale, p.draw)) {
                std::fprintf(stderr, "make_images: cannot write %s\n", file.c_str());
                return 1;
            }
        }
    }
    return 0;
}
