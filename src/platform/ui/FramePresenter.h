#pragma once
// Hands the composed screen to a device that shows it (Device::wantsFrames): after a run-loop turn that
// ran any event, at most once per the device's frame interval, the compositor composes the screen at the device's
// scale and the device receives the frame with the rectangle of pixels that changed since the frame
// before (the whole frame the first time). A frame with no changed pixel is not handed over. While a view
// animation runs, frames follow each other at the frame interval without any other event. The pixels
// handed over are the last frame as the presenter keeps it, in the device's memory where it lends it
// (Device::frameMemory: only the changed pixels are written there) or in a copy of its own; they stay
// as they are until the next frame.
//
// Made by the session only for such devices, so the simulated phone composes nothing it was not asked
// for. Main thread only.

#include <cstdint>
#include <vector>

#include "platform/device/Device.h"

namespace foundation {
class RunLoop;
}

namespace ui {

class FramePresenter {
public:
    FramePresenter(foundation::RunLoop& loop, device::Device& device);
    ~FramePresenter();
    FramePresenter(const FramePresenter&) = delete;
    FramePresenter& operator=(const FramePresenter&) = delete;

    // Composes and presents now (a first frame at launch, or a test).
    void present();

private:
    void turnEnded(std::size_t eventsRun);
    void schedulePresent();

    foundation::RunLoop& loop_;
    device::Device& device_;
    std::vector<std::uint32_t> previous_;  // the last frame, unless the device lends its memory
    device::FrameMemory kept_;             // where the last frame is
    int width_ = 0, height_ = 0;
    device::Nanos lastPresent_ = 0;
    bool presented_ = false, scheduled_ = false;
    std::size_t ownEvents_ = 0;  // the presenter's own events in the turn, which change nothing
};

// Where two rows of `n` pixels differ: the first and the last pixel that do; false when none does.
bool differingSpan(const std::uint32_t* a, const std::uint32_t* b, int n, int& first, int& last);

}  // namespace ui
