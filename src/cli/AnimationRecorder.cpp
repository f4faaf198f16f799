#include "cli/AnimationRecorder.h"

#include <cmath>
#include <cstring>
#include <stdexcept>

#include "platform/graphics/Image.h"
#include "platform/ui/Compositor.h"

namespace cli {

AnimationRecorder::AnimationRecorder(const std::filesystem::path& path, double screenWidth, double screenHeight)
    : file_(path),
      gif_(file_.temporary(), static_cast<int>(std::lround(screenWidth * kScale)),
           static_cast<int>(std::lround(screenHeight * kScale))),
      encoder_([this] { encodeFrames(); }) {}

AnimationRecorder::~AnimationRecorder() { stopEncoder(true); }

void AnimationRecorder::capture() {
    auto image = ui::Compositor::renderScreen(kScale);
    const int width = gif_.width(), height = gif_.height();
    if (!image || image->pixelWidth() != width || image->pixelHeight() != height)
        throw std::runtime_error("the screen could not be rendered for the animation");
    auto* surface = image->cairoSurface();
    cairo_surface_flush(surface);
    const auto* rows = cairo_image_surface_get_data(surface);
    const auto stride = static_cast<std::size_t>(cairo_image_surface_get_stride(surface));

    Pixels frame;
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return waiting_.size() < kMostWaiting || failure_; });
        if (failure_) std::rethrow_exception(failure_);
        if (!spare_.empty()) {
            frame = std::move(spare_.back());
            spare_.pop_back();
        }
    }
    const auto rowPixels = static_cast<std::size_t>(width);
    frame.resize(rowPixels * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
        std::memcpy(frame.data() + static_cast<std::size_t>(y) * rowPixels, rows + static_cast<std::size_t>(y) * stride,
                    rowPixels * 4);
    {
        std::lock_guard lock(mutex_);
        waiting_.push_back(std::move(frame));
    }
    changed_.notify_all();
}

void AnimationRecorder::encodeFrames() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return !waiting_.empty() || ending_; });
        if (dropWaiting_ || waiting_.empty()) return;
        Pixels frame = std::move(waiting_.front());
        waiting_.pop_front();
        lock.unlock();
        try {
            gif_.addFrame(frame.data(), gif_.width() * 4, 100 / kFramesPerSecond);
        } catch (...) {
            lock.lock();
            failure_ = std::current_exception();
            changed_.notify_all();
            return;
        }
        lock.lock();
        spare_.push_back(std::move(frame));
        changed_.notify_all();
    }
}

void AnimationRecorder::stopEncoder(bool dropWaiting) {
    if (!encoder_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        ending_ = true;
        dropWaiting_ = dropWaiting;
    }
    changed_.notify_all();
    encoder_.join();
}

void AnimationRecorder::finish() {
    stopEncoder(false);
    if (failure_) std::rethrow_exception(failure_);
    gif_.finish();
    file_.commit();
}

}  // namespace cli
