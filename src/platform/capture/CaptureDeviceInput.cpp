#include "platform/capture/CaptureDeviceInput.h"

namespace capture {

std::shared_ptr<CaptureDeviceInput> CaptureDeviceInput::deviceInputWithDevice(std::shared_ptr<CaptureDevice> device,
                                                                              std::string* error) {
    auto fail = [error](const char* reason) {
        if (error) *error = reason;
        return nullptr;
    };
    if (!device) return fail("no capture device");
    if (!device->camera().accessAllowed()) return fail("access to the camera was refused");
    return std::make_shared<CaptureDeviceInput>(Key{}, std::move(device));
}

}  // namespace capture
