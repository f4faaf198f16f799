#include "platform/ads/BannerView.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "platform/ads/HouseAds.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/graphics/ImageContext.h"

namespace ads {
namespace {

// The rotation timer's target. A timer holds its target until invalidated; this one holds the banner only
// weakly, so the timer never keeps a dismissed screen's banner alive.
struct Rotation {
    std::weak_ptr<ui::View> banner;
};

}  // namespace

BannerView::BannerView(graphics::Rect frame) : View(frame) {}

BannerView::~BannerView() { stopRotation(); }

void BannerView::stopRotation() {
    if (rotation_) rotation_->invalidate();
    rotation_ = nullptr;
}

void BannerView::loadRequest(const Request&) {
    stopRotation();
    shown_.reset();
    if (adUnitID_.size() != kAdUnitIDLength) {
        foundation::log("Banner: ad unit identifier missing or malformed; not loading ads");
        return;
    }
    const auto ads = houseAds();
    // Banners loaded in the same 30 s window start on the same ad, whichever screen shows them.
    const auto now = foundation::RunLoop::hasMain() ? foundation::RunLoop::main().now() : 0;
    const auto window = device::fromSeconds(kRotationSeconds);
    shown_ = static_cast<std::size_t>(now / window) % ads.size();

    if (!foundation::RunLoop::hasMain() || weak_from_this().expired()) return;
    auto rotation = std::make_shared<Rotation>(Rotation{weak_from_this()});
    rotation_ = foundation::Timer::scheduledTimer(kRotationSeconds, rotation, [target = rotation.get()] {
        // The timer holds `target` for as long as it can fire, so the raw pointer stays valid here.
        if (auto banner = target->banner.lock()) static_cast<BannerView&>(*banner).showNext();
    });
}

void BannerView::showNext() {
    if (shown_) shown_ = (*shown_ + 1) % houseAds().size();
}

std::string BannerView::currentMessage() const { return shown_ ? houseAds()[*shown_].message : std::string(); }

bool BannerView::describeContent(ui::ContentDescription& into) {
    if (typeid(*this) != typeid(BannerView)) return false;  // a subclass may draw more
    into.add(shown_.has_value());
    into.add(shown_.value_or(0));
    return true;
}

void BannerView::drawContent(graphics::Context& context) {
    View::drawContent(context);
    if (!shown_) return;
    const auto size = bounds().size;
    // Pixels per point of the target, rounded up to a whole number so the card stays sharp.
    const auto m = context.currentTransform();
    const double scale = std::clamp(std::ceil(std::sqrt(std::abs(m.a * m.d - m.b * m.c)) - 1e-3), 1.0, 4.0);
    if (!card_.picture || card_.ad != *shown_ || card_.size != size || card_.scale != scale) {
        graphics::ImageContext picture(size, false, scale);
        drawHouseAd(houseAds()[*shown_], picture.context(), bounds());
        card_ = {*shown_, size, scale, picture.image()};
    }
    context.drawImage(*card_.picture, bounds());
}

}  // namespace ads
