#pragma once
// The simulated phone's camera: a synthetic 640 x 480 picture of a pavement seen by someone walking along it
// (sky and distant buildings, paving slabs coming towards the viewer, a kerb, a road with a dashed line),
// softly blurred, in premultiplied ARGB32. The picture is a function of time only, at 25 frames a second, so
// runs on the virtual clock are repeatable.
//
// Threads: start, stop, running and accessAllowed may be called from any thread; frameAt and the settings
// from the main thread.

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/device/Device.h"

namespace sim {

class SimCamera final : public device::Camera {
public:
    static constexpr int kWidth = 640, kHeight = 480;
    static constexpr device::Nanos kFrameInterval = device::kSecond / 25;

    // Whether the user lets the application use the camera (default: yes).
    void setAccessAllowed(bool allowed) { accessAllowed_ = allowed; }
    // While held, start() blocks until releaseStarts(): shows what happens while a camera is slow to start.
    void holdStarts();
    void releaseStarts();

    // device::Camera
    void start() override;
    void stop() override { running_ = false; }
    bool running() const override { return running_.load(); }
    std::shared_ptr<const device::CameraFrame> frameAt(device::Nanos t) override;
    bool accessAllowed() const override { return accessAllowed_.load(); }

    // The picture of frame number `index` (time / kFrameInterval), running or not.
    static std::shared_ptr<const device::CameraFrame> picture(std::int64_t index);

private:
    std::atomic<bool> running_{false};
    std::atomic<bool> accessAllowed_{true};
    std::mutex startMutex_;
    std::condition_variable startReleased_;
    bool startsHeld_ = false;
    // Draws frame number `index` into `frame`, with `scene` for the half-size scene.
    static void draw(std::int64_t index, device::CameraFrame& frame, std::vector<std::uint32_t>& scene);

    // The last frame handed out, kept while time stays in its frame interval, and the one before it.
    std::int64_t cachedIndex_ = -1;
    std::shared_ptr<device::CameraFrame> cached_, previous_;
    std::vector<std::uint32_t> scene_;
};

}  // namespace sim
