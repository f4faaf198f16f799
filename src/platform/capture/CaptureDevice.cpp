#include "platform/capture/CaptureDevice.h"

namespace capture {

std::shared_ptr<CaptureDevice> CaptureDevice::defaultDeviceWithMediaType(std::string_view mediaType) {
    if (mediaType != kMediaTypeVideo || !device::installed()) return nullptr;
    auto camera = device::current().defaultCamera();
    if (!camera) return nullptr;
    return std::make_shared<CaptureDevice>(Key{}, std::move(camera));
}

}  // namespace capture
