#include "platform/ui/ImageView.h"

#include <algorithm>

#include "platform/graphics/Context.h"
#include "platform/graphics/Image.h"

namespace ui {

ImageView::ImageView(graphics::Rect frame) : View(frame) { setUserInteractionEnabled(false); }

ImageView::ImageView(std::shared_ptr<graphics::Image> image)
    : View(image ? graphics::Rect{0, 0, image->size().width, image->size().height} : graphics::Rect{}),
      image_(std::move(image)) {
    setUserInteractionEnabled(false);
}

void ImageView::drawContent(graphics::Context& context) {
    View::drawContent(context);
    if (!image_) return;
    const auto b = bounds();
    const auto s = image_->size();
    switch (contentMode_) {
        case kScaleAspectFill: context.drawImageAspectFill(*image_, b); break;
        case kScaleAspectFit: {
            const float k = std::min(b.width() / s.width, b.height() / s.height);
            const float w = s.width * k, h = s.height * k;
            context.drawImage(*image_, {(b.width() - w) / 2, (b.height() - h) / 2, w, h});
            break;
        }
        case kCenter:
            context.drawImage(*image_, {(b.width() - s.width) / 2, (b.height() - s.height) / 2, s.width, s.height});
            break;
        default: context.drawImage(*image_, b); break;
    }
}

}  // namespace ui
