#pragma once
// An off-screen image context, as UIKit's: a picture of a given size in points, drawn through a Context,
// taken out as an Image. Its buffer comes from a pool and goes back to it, to be reused once no image taken
// from it is alive.
#include <memory>

#include "platform/graphics/Context.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/SurfacePool.h"

namespace graphics {

class ImageContext {
public:
    // Not opaque: the picture starts transparent. Opaque: it starts black and is meant to be covered.
    ImageContext(Size size, bool opaque, double scale);
    ImageContext(const ImageContext&) = delete;
    ImageContext& operator=(const ImageContext&) = delete;

    // Drawing is in points; the context's transform carries the scale.
    Context& context() { return context_; }
    // The picture drawn so far. No pixels are copied unless the context draws again while the image is alive.
    std::shared_ptr<Image> image();

private:
    PooledSurface surface_;  // outlives context_, which holds a reference to it
    double scale_;
    Context context_;
};

// The stack of current contexts: the session holds the one of its thread in its slot.
struct ContextStack;
std::shared_ptr<ContextStack> makeContextStack();

// UIKit's functions over a stack of contexts kept per thread.
void beginImageContextWithOptions(Size size, bool opaque, double scale);
// The top of the stack (an image context, or a context pushed by pushContext), or nullptr when it is empty.
Context* currentContext();
// The picture of the innermost image context, or nullptr when the top of the stack is none.
std::shared_ptr<Image> imageFromCurrentImageContext();
// Pops the innermost image context; does nothing when the top of the stack is not one.
void endImageContext();
// Makes `context` current until the matching popContext (as UIGraphicsPushContext). It must outlive that.
void pushContext(Context& context);
void popContext();

}  // namespace graphics
