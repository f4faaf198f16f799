#include "devices/linux/PhoneServices.h"

#include <memory>

#include "devices/linux/GpsdClient.h"

namespace linuxphone {
namespace {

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

PhoneSurvey surveyPhone(const PhoneServiceOptions& options, bool askLocalGpsd, std::chrono::milliseconds timeout) {
    // The questions own what they read: one that overruns the time limit finishes after this returns.
    const auto opts = std::make_shared<const PhoneServiceOptions>(options);
    const auto answers = askAtOnce(
        {[askLocalGpsd, timeout](GCancellable*) {
             const GpsdEndpoint local;
             return askLocalGpsd && tcpListening(local.host, local.port, timeout) ? Presence::Present
                                                                                  : Presence::Absent;
         },
         [opts](GCancellable* cancel) {
             return busNamePresence(Bus::Session, opts->sessionBus, "org.sigxcpu.Feedback", false, cancel);
         },
         [opts](GCancellable* cancel) {
             return busNamePresence(Bus::System, opts->systemBus, "org.freedesktop.ModemManager1", false, cancel);
         },
         [opts](GCancellable* cancel) {
             return busNamePresence(Bus::System, opts->systemBus, "org.freedesktop.GeoClue2", true, cancel);
         },
         [opts](GCancellable* cancel) {
             if (!opts->readVCards) return Presence::Absent;
             return busNamePresence(Bus::Session, opts->sessionBus, "org.gnome.evolution.dataserver.Sources5", true,
                                    cancel);
         }},
        timeout);
    PhoneSurvey survey;
    survey.localGpsd = answers[0];
    survey.feedbackd = answers[1];
    survey.modemManager = answers[2];
    survey.geoClue = answers[3];
    survey.addressBooks = answers[4];
    return survey;
}

std::shared_ptr<PhoneDevice> makePhoneDevice(std::shared_ptr<device::Device> inner, const PhoneServiceOptions& options,
                                             const PhoneSurvey& survey, const ServiceLog& startupLog) {
    auto relay = std::make_shared<LogRelay>();
    auto relayed = [relay](const std::string& line) { (*relay)(line); };
    PhoneDevice::Services services;
    // A bus that did not answer in time: the service finds out for itself, and logs once if it is not there.
    if (survey.feedbackd != Presence::Absent) {
        if (survey.feedbackd == Presence::Unknown)
            startupLog("The session bus did not answer at start-up; feedbackd is tried with each vibration.");
        services.feedback = std::make_unique<Feedback>(Feedback::Options{options.sessionBus}, relayed);
    } else {
        startupLog("No feedbackd on the session bus; vibrations are only noted in the log.");
    }
    if (options.lookForCamera && GstCamera::cameraPresent()) {
        services.camera = std::make_shared<GstCamera>(GstCamera::configuredSource(), relayed);
    } else if (options.lookForCamera) {
        startupLog("No camera found; the backdrop is the desktop's.");
    }
    if (survey.modemManager != Presence::Absent) {
        if (survey.modemManager == Presence::Unknown)
            startupLog("The system bus did not answer at start-up; ModemManager is looked for in the background.");
        services.modems = std::make_unique<ModemManager>(ModemManager::Options{options.systemBus}, relayed);
    } else {
        startupLog(
            "No ModemManager on the system bus; text messages cannot be sent and calls go to the desktop's tel: "
            "handler.");
    }
    if (options.readVCards && survey.addressBooks != Presence::Absent) {
        services.addressBooks = std::make_unique<EvolutionAddressBook>(
            EvolutionAddressBook::Options{options.sessionBus}, options.readVCards, relayed);
    } else if (options.readVCards) {
        startupLog("No Evolution Data Server on the session bus; the address book is the vCard file.");
    }
    services.shellHandlesTel = hasTelHandler();
    services.ownLocation = options.ownLocation;
    services.permission = options.permission;
    auto device = std::make_shared<PhoneDevice>(std::move(inner), std::move(services));
    std::lock_guard lock(relay->mutex);
    relay->device = device.get();
    return device;
}

}  // namespace linuxphone
