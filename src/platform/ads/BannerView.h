#pragma once
// A banner ad view. Given the publisher's ad unit identifier (15 characters) and loaded with a request, it
// shows house ads from a built-in rotation (see HouseAds.h), the next one every 30 s of run-loop time. Without
// a valid identifier, loading logs one line and the banner stays empty: only its background colour shows.
// A tap on the banner does nothing.
//
// Ownership: the banner's superview holds it. The rotation timer holds the banner weakly, so a banner goes
// with the screen that shows it; the root view controller is not held either.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "platform/ads/Request.h"
#include "platform/ui/View.h"

namespace foundation {
class Timer;
}
namespace graphics {
class Image;
}

namespace ads {

class BannerView : public ui::View {
public:
    static constexpr double kRotationSeconds = 30.0;
    static constexpr std::size_t kAdUnitIDLength = 15;

    explicit BannerView(graphics::Rect frame);
    ~BannerView() override;

    const std::string& adUnitID() const { return adUnitID_; }
    void setAdUnitID(std::string adUnitID) { adUnitID_ = std::move(adUnitID); }
    std::shared_ptr<ui::ViewController> rootViewController() const { return rootViewController_.lock(); }
    void setRootViewController(std::weak_ptr<ui::ViewController> controller) {
        rootViewController_ = std::move(controller);
    }

    // Shows the first house ad and starts the rotation; a second load starts it afresh. The banner must be
    // held by a shared_ptr for the rotation to run.
    void loadRequest(const Request& request);

    // The message of the ad on show; empty while the banner is empty.
    std::string currentMessage() const;

    void drawContent(graphics::Context& context) override;
    // The ad on show.
    bool describeContent(ui::ContentDescription& into) override;

private:
    void stopRotation();
    void showNext();

    std::string adUnitID_;
    std::weak_ptr<ui::ViewController> rootViewController_;
    std::optional<std::size_t> shown_;  // index into houseAds()
    std::shared_ptr<foundation::Timer> rotation_;
    // The ad on show as a picture, drawn again only when the ad, the size or the pixel scale changes: its text
    // costs far more to lay out than the picture does to copy.
    struct Card {
        std::size_t ad = 0;
        graphics::Size size;
        double scale = 0;
        std::shared_ptr<graphics::Image> picture;
    } card_;
};

}  // namespace ads
