#pragma once
// A layer: what the compositor draws. Every view has one; standalone layers (the camera preview) can be
// added as sublayers of a view's layer. Among siblings, the larger z-position draws in front; at equal z,
// sublayer order decides (later in front).
//
// Ownership: a layer holds its sublayers; the superlayer is a weak link. A view's layer points back to
// its view weakly and draws that view's content.

#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"

namespace graphics {
class Context;
}

namespace ui {

class View;

// Everything one drawing's pixels depend on, byte for byte, and the objects it shows (held, so that a new
// object at an old one's address is never taken for the old one). Two equal descriptions draw the same pixels.
class ContentDescription {
public:
    template <class T>
    void add(const T& value) {
        static_assert(std::is_trivially_copyable_v<T>);
        bytes_.append(reinterpret_cast<const char*>(&value), sizeof value);
    }
    void add(const std::string& text) {
        add(text.size());
        bytes_ += text;
    }
    void add(std::shared_ptr<const void> object) {
        add(object.get());
        objects_.push_back(std::move(object));
    }
    bool operator==(const ContentDescription& other) const { return bytes_ == other.bytes_; }
    void append(const ContentDescription& other) {
        bytes_ += other.bytes_;
        objects_.insert(objects_.end(), other.objects_.begin(), other.objects_.end());
    }

private:
    std::string bytes_;
    std::vector<std::shared_ptr<const void>> objects_;
};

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
    // For a layer kind of its own: adds to `into` everything drawInContext's picture depends on besides the
    // layer's geometry, and returns true; false (the default) when that is not known, and the compositor then
    // draws the whole screen anew in every frame the layer is on it.
    virtual bool describeContent(ContentDescription& into);
    // Whether drawInContext sets every pixel of the bounds to an opaque colour whatever lay beneath (a camera
    // picture): the compositor may then keep that picture and copy it while the description stays the same.
    virtual bool coversBoundsOpaquely() const { return false; }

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
