#pragma once
// An input that feeds a capture device's picture into a capture session.
//
// Ownership: the session holds its inputs; an input holds its device.

#include <memory>
#include <string>

#include "platform/capture/CaptureDevice.h"

namespace capture {

class CaptureDeviceInput {
    struct Key {};  // keeps construction to deviceInputWithDevice

public:
    CaptureDeviceInput(Key, std::shared_ptr<CaptureDevice> device) : device_(std::move(device)) {}

    // An input for `device`, or nullptr when none can be made: no device, or the user refused access to the
    // camera. Then `error`, when given, receives the reason; on success it is left as it was.
    static std::shared_ptr<CaptureDeviceInput> deviceInputWithDevice(std::shared_ptr<CaptureDevice> device,
                                                                     std::string* error = nullptr);

    const std::shared_ptr<CaptureDevice>& device() const { return device_; }

private:
    std::shared_ptr<CaptureDevice> device_;
};

}  // namespace capture
