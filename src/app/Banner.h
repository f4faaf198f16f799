#pragma once
// Every screen carries the house banner along the bottom edge of the screen: 320 x 50 points, with the
// publisher's ad unit identifier from the application's settings and the screen as its root.
#include <memory>

#include "platform/ads/BannerView.h"
#include "platform/graphics/Geometry.h"

namespace ui {
class ViewController;
}

namespace app {

std::shared_ptr<ads::BannerView> makeBanner(float screenHeight, std::weak_ptr<ui::ViewController> rootViewController);

}  // namespace app
