#pragma once
// A layer: what the compositor draws. Every view has one; standalone layers (the camera preview) can be
// added as sublayers of a view's layer. Among siblings, the larger z-position draws in front; at equal z,
// sublayer order decides (later in front).
//
// Ownership: a layer holds its sublayers; the superlayer is a weak link. A view's layer points back to
// its view weakly and draws that view's content.

#include <memory>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"

namespace graphics {
class Context;
}

namespace ui {

class View;

class Layer : public std::enable_shared_from_this<Layer> {
public:
    Layer() = default;
    virtual ~Layer() = default;
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;

    // Frame in the superlayer's coordinates. A view's layer follows its view's geometry instead.
    graphics::Rect frame() const;
    void setFrame(graphics::Rect frame) { frame_ = frame; }

    float zPosition() const { return zPosition_; }
    void setZPosition(float z) { zPosition_ = z; }

    float shadowRadius() const { return shadowRadius_; }
    void setShadowRadius(float r) { shadowRadius_ = r; }
    graphics::Color shadowColor() const { return shadowColor_; }
    void setShadowColor(graphics::Color c) { shadowColor_ = c; }
    float shadowOpacity() const { return shadowOpacity_; }
    void setShadowOpacity(float o) { shadowOpacity_ = o; }
    graphics::Size shadowOffset() const { return shadowOffset_; }
    void setShadowOffset(graphics::Size o) { shadowOffset_ = o; }

    float borderWidth() const { return borderWidth_; }
    void setBorderWidth(float w) { borderWidth_ = w; }
    graphics::Color borderColor() const { return borderColor_; }
    void setBorderColor(graphics::Color c) { borderColor_ = c; }
    float cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(float r) { cornerRadius_ = r; }
    bool masksToBounds() const { return masksToBounds_; }
    void setMasksToBounds(bool m) { masksToBounds_ = m; }

    // Appends at the end: drawn after (in front of) earlier sublayers of the same z-position.
    void addSublayer(std::shared_ptr<Layer> layer);
    void insertSublayer(std::shared_ptr<Layer> layer, std::size_t index);
    void removeFromSuperlayer();
    const std::vector<std::shared_ptr<Layer>>& sublayers() const { return sublayers_; }
    std::shared_ptr<Layer> superlayer() const { return superlayer_.lock(); }
    // Sublayers in drawing order: by z-position, stable for equal z.
    std::vector<std::shared_ptr<Layer>> sublayersInDrawingOrder() const;

    // The view this layer belongs to, if any. The view owns its layer and clears this link when it goes.
    View* view() const { return view_; }

    // Draws the layer's own content in its bounds (origin 0,0); sublayers are drawn by the compositor.
    virtual void drawInContext(graphics::Context& context);

private:
    friend class View;
    graphics::Rect frame_;
    float zPosition_ = 0;
    float shadowRadius_ = 3;
    graphics::Color shadowColor_ = graphics::Color::blackColor();
    float shadowOpacity_ = 0;
    graphics::Size shadowOffset_{0, -3};
    float borderWidth_ = 0;
    graphics::Color borderColor_ = graphics::Color::blackColor();
    float cornerRadius_ = 0;
    bool masksToBounds_ = false;
    std::vector<std::shared_ptr<Layer>> sublayers_;
    std::weak_ptr<Layer> superlayer_;
    View* view_ = nullptr;
};

}  // namespace ui
