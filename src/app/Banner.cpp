#include "app/Banner.h"

#include "platform/foundation/InfoDictionary.h"

namespace app {

std::shared_ptr<ads::BannerView> makeBanner(float screenHeight, std::weak_ptr<ui::ViewController> rootViewController) {
    // The width is the banner's own 320 points, whatever the screen's width.
    auto banner = std::make_shared<ads::BannerView>(graphics::Rect{0, screenHeight - 50, 320, 50});
    banner->setAdUnitID(foundation::infoDictionaryValue("AdUnitID").value_or(""));
    banner->setRootViewController(std::move(rootViewController));
    return banner;
}

}  // namespace app
