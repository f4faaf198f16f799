#pragma once
// A view that shows an image, scaled to fill its bounds. Takes no touches unless told otherwise.
#include <memory>

#include "platform/ui/View.h"

namespace graphics {
class Image;
}

namespace ui {

class ImageView : public View {
public:
    enum ContentMode : int { kScaleToFill = 0, kScaleAspectFit = 1, kScaleAspectFill = 2, kCenter = 4 };

    explicit ImageView(graphics::Rect frame = {});
    // Sized to the image (or empty without one), as initWithImage: does.
    explicit ImageView(std::shared_ptr<graphics::Image> image);

    const std::shared_ptr<graphics::Image>& image() const { return image_; }
    void setImage(std::shared_ptr<graphics::Image> image) { image_ = std::move(image); }
    int contentMode() const { return contentMode_; }
    void setContentMode(int mode) { contentMode_ = mode; }

    void drawContent(graphics::Context& context) override;

private:
    std::shared_ptr<graphics::Image> image_;
    int contentMode_ = kScaleToFill;
};

}  // namespace ui
