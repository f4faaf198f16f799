#include "devices/linux/PhoneServices.h"

#include "devices/linux/Presence.h"

namespace linuxphone {
namespace {

constexpr std::chrono::milliseconds kLookTimeout{500};

// Carries the services' log lines to the device once it exists; lines before that are dropped.
struct LogRelay {
    std::mutex mutex;
    PhoneDevice* device = nullptr;
    void operator()(const std::string& line) {
        std::lock_guard lock(mutex);
        if (device) device->logLater(line);
    }
};

}  // namespace

std::shared_ptr<PhoneDevice> makePhoneDevice(std::shared_ptr<device::Device> inner, const PhoneServiceOptions& options,
                                             const ServiceLog& startupLog) {
    auto relay = std::make_shared<LogRelay>();
    auto relayed = [relay](const std::string& line) { (*relay)(line); };
    PhoneDevice::Services services;
    if (busNameHasOwner(Bus::Session, options.sessionBus, "org.sigxcpu.Feedback", kLookTimeout)) {
        services.feedback = std::make_unique<Feedback>(Feedback::Options{options.sessionBus}, relayed);
    } else {
        startupLog("No feedbackd on the session bus; vibrations are only noted in the log.");
    }
    if (options.lookForCamera && GstCamera::cameraPresent()) {
        services.camera = std::make_shared<GstCamera>(GstCamera::configuredSource(), relayed);
    } else if (options.lookForCamera) {
        startupLog("No camera found; the backdrop is the desktop's.");
    }
    if (busNameHasOwner(Bus::System, options.systemBus, "org.freedesktop.ModemManager1", kLookTimeout)) {
        services.modems = std::make_unique<ModemManager>(ModemManager::Options{options.systemBus}, relayed);
    } else {
        startupLog(
            "No ModemManager on the system bus; text messages cannot be sent and calls go to the desktop's tel: "
            "handler.");
    }
    services.shellHandlesTel = hasTelHandler();
    auto device = std::make_shared<PhoneDevice>(std::move(inner), std::move(services));
    std::lock_guard lock(relay->mutex);
    relay->device = device.get();
    return device;
}

}  // namespace linuxphone
