// Banner ads: house ads shown and rotated for a valid ad unit, an empty banner and one log line otherwise,
// banners that go with their screens, and the settings file the ad unit comes from.
#include "platform/ads/BannerView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/ads/HouseAds.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/InfoDictionary.h"
#include "platform/graphics/ImageContext.h"
#include "platform/graphics/Pixels.h"
#include "platform/ui/ViewController.h"
#include "support/SimPhone.h"

using ads::BannerView;
using graphics::Color;

namespace {

constexpr const char* kGoodID = "a14f2c9b8d7e6f1";

class BannerTest : public ::testing::Test {
protected:
    std::shared_ptr<BannerView> banner(const std::string& adUnitID) {
        auto view = std::make_shared<BannerView>(graphics::Rect(0, 430, 320, 50));
        view->setBackgroundColor(Color::blackColor());
        view->setAdUnitID(adUnitID);
        return view;
    }

    static std::shared_ptr<graphics::Image> render(BannerView& view) {
        graphics::ImageContext image(view.bounds().size, false, 1.0);
        view.drawContent(image.context());
        return image.image();
    }

    std::vector<std::string> logLines() {
        std::vector<std::string> lines;
        for (const auto& entry : phone.journal().all("log")) lines.push_back(entry.field("line"));
        return lines;
    }

    testing_support::SimPhone phone;
};

TEST_F(BannerTest, AGoodAdUnitShowsAHouseAdAndTheNextOneEvery30Seconds) {
    auto view = banner(kGoodID);
    view->loadRequest(ads::Request::request());
    const auto ads = ads::houseAds();
    ASSERT_GE(ads.size(), 2u);
    EXPECT_EQ(view->currentMessage(), ads[0].message);
    EXPECT_TRUE(logLines().empty());

    // The ad is drawn over the background: its card and light text, not plain black.
    const auto shown = render(*view);
    EXPECT_TRUE(pixels::near(*shown, 300, 45, ads[0].card));
    int lightPixels = 0;
    for (int y = 0; y < 50; ++y)
        for (int x = 52; x < 320; ++x) lightPixels += shown->pixelAt(x, y).red > 0.8;
    EXPECT_GT(lightPixels, 100);

    phone.runUntil(29.9);
    EXPECT_EQ(view->currentMessage(), ads[0].message);
    phone.runUntil(30.0);
    EXPECT_EQ(view->currentMessage(), ads[1].message);
    EXPECT_TRUE(pixels::near(*render(*view), 300, 45, ads[1].card)) << "the new ad is drawn";
    phone.runUntil(30.0 * static_cast<double>(ads.size()));
    EXPECT_EQ(view->currentMessage(), ads[0].message) << "the rotation wraps round";
}

TEST_F(BannerTest, AMissingOrMalformedAdUnitLogsOnceAndLeavesTheBannerEmpty) {
    for (const std::string id : {"", "a14f2c9b8d7e6f", "a14f2c9b8d7e6f12"}) {
        phone.journal().clear();
        auto view = banner(id);
        view->loadRequest(ads::Request::request());
        EXPECT_EQ(view->currentMessage(), "") << id;
        EXPECT_EQ(logLines(),
                  std::vector<std::string>{"Banner: ad unit identifier missing or malformed; not loading ads"})
            << id;
        const auto shown = render(*view);
        for (auto [x, y] : {std::pair{0, 0}, {26, 25}, {160, 25}, {319, 49}})
            EXPECT_TRUE(pixels::near(*shown, x, y, Color::blackColor())) << id;
        phone.runFor(60);
        EXPECT_EQ(view->currentMessage(), "") << "no rotation starts for " << id;
    }
}

TEST_F(BannerTest, ReloadingFollowsTheCurrentAdUnit) {
    auto view = banner(kGoodID);
    view->loadRequest(ads::Request::request());
    view->setAdUnitID("short");
    view->loadRequest(ads::Request::request());
    EXPECT_EQ(view->currentMessage(), "");
    phone.runFor(30);
    EXPECT_EQ(view->currentMessage(), "") << "the earlier rotation was stopped";

    view->setAdUnitID(kGoodID);
    view->loadRequest(ads::Request::request());
    EXPECT_FALSE(view->currentMessage().empty());
}

TEST_F(BannerTest, ABannerGoesWithItsScreenAndHoldsNoController) {
    const auto pendingBefore = phone.loop().pendingCount();
    auto screen = std::make_shared<ui::View>(graphics::Rect(0, 0, 320, 480));
    auto controller = std::make_shared<ui::ViewController>();
    std::weak_ptr<BannerView> watch;
    {
        auto view = banner(kGoodID);
        view->setRootViewController(controller);
        screen->addSubview(view);
        view->loadRequest(ads::Request::request());
        watch = view;
    }
    EXPECT_EQ(phone.loop().pendingCount(), pendingBefore + 1);  // the rotation timer
    EXPECT_EQ(watch.lock()->rootViewController(), controller);

    std::weak_ptr<ui::ViewController> controllerWatch = controller;
    controller.reset();
    EXPECT_TRUE(controllerWatch.expired());

    screen.reset();
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(phone.loop().pendingCount(), pendingBefore) << "the rotation timer is cancelled with its banner";
    phone.runFor(90);
}

class InfoDictionaryTest : public ::testing::Test {
protected:
    InfoDictionaryTest() { std::filesystem::create_directories(dir); }
    ~InfoDictionaryTest() override { std::filesystem::remove_all(dir); }

    void write(const std::string& text) { std::ofstream(dir / "Info.json") << text; }

    testing_support::SimPhone phone;
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() /
        ("trelvo-info-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    foundation::Bundle bundle{dir};
};

TEST_F(InfoDictionaryTest, TheApplicationShipsAValidAdUnit) {
    const auto id = foundation::infoDictionaryValue("AdUnitID");
    ASSERT_TRUE(id.has_value());
    EXPECT_EQ(id->size(), BannerView::kAdUnitIDLength);
}

TEST_F(InfoDictionaryTest, ValuesAreStringsUnderTheirKeys) {
    EXPECT_EQ(foundation::infoDictionaryValue("AdUnitID", bundle), std::nullopt) << "no file";
    write(R"({"AdUnitID": "abc", "Count": 3})");
    EXPECT_EQ(foundation::infoDictionaryValue("AdUnitID", bundle), "abc");
    EXPECT_EQ(foundation::infoDictionaryValue("Count", bundle), std::nullopt) << "not a string";
    EXPECT_EQ(foundation::infoDictionaryValue("Missing", bundle), std::nullopt);
    EXPECT_TRUE(phone.journal().all("log").empty());
}

TEST_F(InfoDictionaryTest, ABrokenFileIsLoggedWithItsNameAndPlace) {
    write("{\"AdUnitID\": \"abc\",\n  oops}");
    EXPECT_EQ(foundation::infoDictionaryValue("AdUnitID", bundle), std::nullopt);
    write(R"(["AdUnitID"])");
    EXPECT_EQ(foundation::infoDictionaryValue("AdUnitID", bundle), std::nullopt);
    const auto lines = phone.journal().all("log");
    ASSERT_EQ(lines.size(), 2u);
    const auto file = (dir / "Info.json").string();
    EXPECT_EQ(lines[0].field("line"), file + ":2:3: unexpected 'o'; expected a member name in double quotes");
    EXPECT_EQ(lines[1].field("line"), file + ":1:1: the settings must be one JSON object, not a list");
}

}  // namespace
