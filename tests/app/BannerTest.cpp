#include <gtest/gtest.h>

#include "app/EnergencyViewController.h"
#include "app/ScreenFixture.h"
#include "app/SetupViewController.h"
#include "platform/ads/BannerView.h"
#include "platform/foundation/InfoDictionary.h"

namespace {

// Both screens end their set-up with the banner: the last child of their view, a 320-point strip whose
// bottom edge is the screen's, showing the publisher's ad unit for this screen.
TEST(ScreenBanner, IsTheLastChildAlongTheBottomEdgeWithThePublishersAdUnit) {
    for (double height : {480.0, 568.0}) {
        SCOPED_TRACE(height);
        sim::SimDevice::Options options;
        options.screenHeight = height;
        screens_test::ScreenEnvironment env(options);
        const std::shared_ptr<ui::ViewController> screens[] = {
            std::make_shared<app::SetupViewController>("SetupViewController"),
            std::make_shared<app::EnergencyViewController>("EnergencyViewController")};
        for (auto& screen : screens) {
            SCOPED_TRACE(screen->screenName());
            env.present(screen);
            auto banner = std::dynamic_pointer_cast<ads::BannerView>(screen->view()->subviews().back());
            ASSERT_NE(banner, nullptr);
            EXPECT_EQ(banner->frame(), (graphics::Rect{0, static_cast<float>(height) - 50, 320, 50}));
            EXPECT_EQ(banner->adUnitID(), foundation::infoDictionaryValue("AdUnitID"));
            EXPECT_EQ(banner->adUnitID().size(), ads::BannerView::kAdUnitIDLength);
            EXPECT_EQ(banner->rootViewController(), screen);
            EXPECT_FALSE(banner->currentMessage().empty()) << "the banner was not loaded";
            screen->dismissModalViewControllerAnimated(false);
        }
    }
}

}  // namespace
