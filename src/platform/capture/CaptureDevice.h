#pragma once
// A capture device: the phone's camera as the capture framework sees it.
//
// Ownership: shared. An input holds its device, and the device holds the phone's camera.

#include <memory>
#include <string_view>

#include "platform/device/Device.h"

namespace capture {

// Media types, as the platform spells them.
inline constexpr std::string_view kMediaTypeVideo = "vide";
inline constexpr std::string_view kMediaTypeAudio = "soun";

class CaptureDevice {
    struct Key {};  // keeps construction to defaultDeviceWithMediaType

public:
    CaptureDevice(Key, std::shared_ptr<device::Camera> camera) : camera_(std::move(camera)) {}

    // The phone's default device for the media type (its back camera for video), or nullptr when it has none.
    // There is no audio capture: asking for it gives nullptr.
    static std::shared_ptr<CaptureDevice> defaultDeviceWithMediaType(std::string_view mediaType);

    device::Camera& camera() const { return *camera_; }

private:
    std::shared_ptr<device::Camera> camera_;
};

}  // namespace capture
