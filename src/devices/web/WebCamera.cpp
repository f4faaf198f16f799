#include "devices/web/WebCamera.h"

#include <emscripten.h>

namespace web {

void WebCamera::start() {
    EM_ASM({ Module.trelvo.camera.start(); });
}

void WebCamera::stop() {
    EM_ASM({ Module.trelvo.camera.stop(); });
    latest_.reset();
}

bool WebCamera::running() const {
    return EM_ASM_INT({ return Module.trelvo.camera.running() ? 1 : 0; }) != 0;
}

std::uint32_t* WebCamera::bufferFor(int width, int height) {
    if (width <= 0 || height <= 0 || width > 4096 || height > 4096) return nullptr;
    // A picture still shown elsewhere keeps its pixels: write into a fresh one then.
    if (!writing_ || writing_.use_count() > 1 || writing_->width != width || writing_->height != height) {
        writing_ = std::make_shared<device::CameraFrame>();
        writing_->width = width;
        writing_->height = height;
        writing_->stride = width * 4;
        writing_->pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    }
    return writing_->pixels.data();
}

std::shared_ptr<const device::CameraFrame> WebCamera::frameAt(device::Nanos) {
    if (!running()) return nullptr;
    if (EM_ASM_INT({ return Module.trelvo.camera.frame($0); }, kMaxWidth) && writing_) {
        latest_ = writing_;
        writing_.reset();
    }
    return latest_;
}

}  // namespace web
