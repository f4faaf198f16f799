#pragma once
// The house ads a banner rotates through when it has a valid ad unit: short safety messages, each drawn as a
// card with a small icon. They come from the application itself; no ad is ever fetched from a network.

#include <span>
#include <string>

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"

namespace graphics {
class Context;
}

namespace ads {

enum class HouseAdIcon { Friends, Car, WaterDrop, Phone, Moon };

struct HouseAd {
    std::string message;
    graphics::Color card;  // the card's colour; the text and icon are drawn light on it
    HouseAdIcon icon;
};

// The rotation, in the order banners show it.
std::span<const HouseAd> houseAds();

// Draws `ad` as a card covering `rect`: its colour, the icon at the left, the message in the rest.
void drawHouseAd(const HouseAd& ad, graphics::Context& context, graphics::Rect rect);

}  // namespace ads
