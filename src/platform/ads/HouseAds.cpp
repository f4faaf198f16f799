#include "platform/ads/HouseAds.h"

#include <array>

#include "platform/graphics/Context.h"
#include "platform/graphics/Font.h"

namespace ads {
namespace {

using graphics::Color;
using graphics::Context;
using graphics::Rect;

const std::array<HouseAd, 5> kRotation = {{
    {"Walk safe \u2014 get home with a friend", {0.10, 0.30, 0.38, 1}, HouseAdIcon::Friends},
    {"Plan a ride before you go out", {0.16, 0.22, 0.40, 1}, HouseAdIcon::Car},
    {"Drink water between drinks", {0.08, 0.32, 0.30, 1}, HouseAdIcon::WaterDrop},
    {"Keep a taxi number in your phone", {0.28, 0.20, 0.36, 1}, HouseAdIcon::Phone},
    {"Look out for your friends tonight", {0.20, 0.24, 0.30, 1}, HouseAdIcon::Moon},
}};

Color lighter(Color c, double amount) {
    return {c.red + (1 - c.red) * amount, c.green + (1 - c.green) * amount, c.blue + (1 - c.blue) * amount, c.alpha};
}

void fillCircle(Context& context, float x, float y, float radius, Color color) {
    context.setFillColor(color);
    context.beginPath();
    context.addRoundedRect({x - radius, y - radius, 2 * radius, 2 * radius}, radius);
    context.fillPath();
}

void fillRounded(Context& context, Rect rect, float radius, Color color) {
    context.setFillColor(color);
    context.beginPath();
    context.addRoundedRect(rect, radius);
    context.fillPath();
}

// A glyph about 22 points across, centred on the origin, in `ink` on a background of `paper`.
void drawIcon(Context& context, HouseAdIcon icon, Color ink, Color paper) {
    switch (icon) {
        case HouseAdIcon::Friends: {
            // Two heads over two pairs of shoulders (rounded tops, cut off flat).
            fillCircle(context, -5, -5, 3.2f, ink);
            fillCircle(context, 5, -5, 3.2f, ink);
            graphics::StateSaver saved(context);
            context.clipToRect({-11, -2, 22, 10});
            fillRounded(context, {-10.5f, -0.5f, 11, 16}, 5, ink);
            fillRounded(context, {-0.5f, -0.5f, 11, 16}, 5, ink);
            break;
        }
        case HouseAdIcon::Car:
            fillRounded(context, {-6, -9, 12, 7}, 2.5f, ink);
            fillRounded(context, {-11, -4, 22, 8}, 3, ink);
            fillCircle(context, -6, 5, 3, paper);
            fillCircle(context, 6, 5, 3, paper);
            fillCircle(context, -6, 5, 1.8f, ink);
            fillCircle(context, 6, 5, 1.8f, ink);
            break;
        case HouseAdIcon::WaterDrop:
            context.setFillColor(ink);
            context.beginPath();
            context.moveToPoint(0, -10);
            context.addLineToPoint(6, 1);
            context.addLineToPoint(-6, 1);
            context.closePath();
            context.fillPath();
            fillCircle(context, 0, 3, 6.5f, ink);
            break;
        case HouseAdIcon::Phone:
            fillRounded(context, {-6, -10, 12, 20}, 2.5f, ink);
            context.fillRect({-4.5f, -7.5f, 9, 13}, paper);
            fillCircle(context, 0, 7.5f, 1.2f, paper);
            break;
        case HouseAdIcon::Moon:
            fillCircle(context, 0, 0, 9, ink);
            fillCircle(context, 4.5f, -3, 8, paper);
            break;
    }
}

}  // namespace

std::span<const HouseAd> houseAds() { return kRotation; }

void drawHouseAd(const HouseAd& ad, Context& context, Rect rect) {
    context.fillRect(rect, ad.card);
    context.fillRect({rect.minX(), rect.minY(), rect.width(), 1}, lighter(ad.card, 0.3));  // a lit top edge

    const float iconX = rect.minX() + 26, iconY = rect.midY();
    const Color disc = lighter(ad.card, 0.2);
    fillCircle(context, iconX, iconY, 17, disc);
    {
        graphics::StateSaver saved(context);
        context.translate(iconX, iconY);
        drawIcon(context, ad.icon, Color{0.96, 0.97, 0.95, 1}, disc);
    }

    const Rect textArea{rect.minX() + 52, rect.minY() + 3, rect.width() - 60, rect.height() - 6};
    if (textArea.width() <= 0 || textArea.height() <= 0) return;
    graphics::Font::boldSystemFont(14)->drawText(context, ad.message, textArea, Color::whiteColor(),
                                                 graphics::kTextAlignmentLeft, true, true);
}

}  // namespace ads
