#include "cli/run/DesktopSession.h"

#include <chrono>
#include <ctime>
#include <fstream>
#include <iostream>
#include <optional>

#include "app/AppDelegate.h"
#include "app/Names.h"
#include "cli/JournalPrinter.h"
#include "cli/Scenario.h"
#include "cli/run/DesktopServices.h"
#include "cli/run/InputActions.h"
#include "cli/run/PhoneSensorFeed.h"
#include "cli/run/SessionRecorder.h"
#include "devices/desktop/Folders.h"
#include "devices/desktop/WindowDevice.h"
#include "devices/linux/LocationPermission.h"
#include "devices/linux/PhoneServices.h"
#include "devices/sim/Journal.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/session/Session.h"
#include "platform/ui/Application.h"

namespace cli {

namespace {

// "12:34:56.789 line" on stderr.
void logLine(const std::string& line) {
    const auto now = std::chrono::system_clock::now();
    const auto seconds = std::chrono::system_clock::to_time_t(now);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%02d:%02d:%02d.%03d", local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<int>(ms));
    std::cerr << stamp << ' ' << line << '\n';
}

// The same journal as `trelvo simulate` prints, plus every fix the app was given, with times counted from
// the app's launch as a replay counts them (entries wait until that is known, a few readings in).
class JournalWriter final : public desktop::SessionObserver {
public:
    JournalWriter(const std::filesystem::path& file, const LaunchOrigin& origin)
        : origin_(origin), out_(file, std::ios::trunc), printer_(journal_, out_, false) {
        if (!out_) throw ScenarioError(file.string() + ": cannot write the journal");
        journal_.setReadouts(app::names::kDistanceLabel, app::names::kSpeedLabel);
        // A live session has no instant at which time is known to have moved on, so every line is written
        // at once; only the read-outs wait for the next line, as changes at their instant update them.
        journal_.setListener([this](const sim::Entry& entry) {
            if (!origin_.known()) return;
            if (entry.event == "readouts")
                printer_.entryAdded();
            else
                printer_.finish();
        });
    }
    ~JournalWriter() override { printer_.finish(); }

    void noticed(device::Nanos t, const device::Notice& notice) override {
        settle();
        journal_.addNotice(since(t), notice);
    }
    void sampled(device::Nanos, const device::Acceleration&) override { settle(); }
    // The person's own doings, as a scenario's actions are journaled: ahead of what they set off.
    void input(device::Nanos t, const device::InputEvent& event) override {
        if (auto action = inputActions_.take(event)) {
            settle();
            journal_.add({since(t), "action", {{action->key, action->text()}}});
        }
    }
    void fixed(device::Nanos t, const device::LocationFix& f) override {
        settle();
        journal_.add({since(t),
                      "fix",
                      {{"latitude", f.latitude},
                       {"longitude", f.longitude},
                       {"horizontalAccuracy", f.horizontalAccuracy},
                       {"verticalAccuracy", f.verticalAccuracy},
                       {"speed", f.speed}}});
    }

private:
    device::Nanos since(device::Nanos t) const {
        return origin_.known() ? std::max<device::Nanos>(0, t - origin_.origin()) : t;
    }
    // Once the origin is known, the entries kept until then take their times from it.
    void settle() {
        if (!origin_.known() || settled_) return;
        settled_ = true;
        std::vector<sim::Entry> early = journal_.entries();
        journal_.clear();
        for (auto& e : early) {
            e.t = std::max<device::Nanos>(0, e.t - origin_.origin());
            journal_.add(std::move(e));
        }
    }

    const LaunchOrigin& origin_;
    bool settled_ = false;
    InputActions inputActions_;
    std::ofstream out_;
    sim::Journal journal_;
    JournalPrinter printer_;
};

// Hands everything on to each observer in turn.
class Observers final : public desktop::SessionObserver {
public:
    std::vector<desktop::SessionObserver*> all;
    void noticed(device::Nanos t, const device::Notice& n) override {
        for (auto* o : all) o->noticed(t, n);
    }
    void sampled(device::Nanos t, const device::Acceleration& a) override {
        for (auto* o : all) o->sampled(t, a);
    }
    void fixed(device::Nanos t, const device::LocationFix& f) override {
        for (auto* o : all) o->fixed(t, f);
    }
    void input(device::Nanos t, const device::InputEvent& e) override {
        for (auto* o : all) o->input(t, e);
    }
};

}  // namespace

int runDesktopSession(const DesktopOptions& options) {
    auto state = options.stateDir.empty() ? desktop::stateFolder() : options.stateDir;
    std::error_code ec;
    if (std::filesystem::exists(state, ec) && !std::filesystem::is_directory(state, ec))
        throw ScenarioError(state.string() + ": the state folder is a file");
    auto services = makeDesktopServices(options.sensors, options.camera, options.contacts, logLine);
    // On a Linux phone its own accelerometer and gpsd serve in front of the desktop's sensors.
    linuxphone::PhoneSensors::Options phoneOptions;
    phoneOptions.sysfsRoot = linuxphone::PhoneSensors::configuredSysfsRoot();
    if (!options.gpsd.empty()) phoneOptions.gpsd = linuxphone::GpsdEndpoint::parse(options.gpsd);
    // The location prompt's answer: given now (and kept), else the one kept from before, else asked.
    auto permission = linuxphone::parseLocationPermission(options.locationPermission);
    if (permission != device::LocationPermission::NotDetermined)
        linuxphone::storeLocationPermission(state, permission);
    else
        permission = linuxphone::storedLocationPermission(state);
    // The phone's services, asked of all at once (within one display interval) before anything starts.
    linuxphone::PhoneServiceOptions serviceOptions{"", "", options.camera != "none"};
    // The phone's address books, unless a vCard file is named.
    if (options.contacts.empty()) {
        serviceOptions.readVCards = [](const std::string& vcards, const std::string& book) {
            return desktop::readVCards(vcards, "Evolution Data Server's \"" + book + "\"", logLine);
        };
    }
    const auto survey = linuxphone::surveyPhone(serviceOptions, !phoneOptions.gpsd);
    phoneOptions.localGpsd = survey.localGpsd;
    phoneOptions.geoClue = survey.geoClue;
    auto phoneSensors = std::make_unique<linuxphone::PhoneSensors>(phoneOptions, logLine);
    serviceOptions.ownLocation = phoneSensors->hasLocation();
    serviceOptions.permission = permission;
    if (phoneSensors->hasAccelerometer() || phoneSensors->hasLocation()) {
        services.sensors = std::make_unique<PhoneSensorFeed>(std::move(phoneSensors), std::move(services.sensors));
    }

    Observers observers;
    LaunchOrigin origin;
    observers.all.push_back(&origin);
    std::optional<JournalWriter> journal;
    if (!options.journal.empty()) observers.all.push_back(&journal.emplace(options.journal, origin));
    std::optional<SessionRecorder> recorder;
    if (!options.record.empty()) {
        observers.all.push_back(&recorder.emplace(origin, options.screenWidth, options.screenHeight,
                                                  services.camera != nullptr, services.addressBook));
    }

    desktop::WindowDevice::Options deviceOptions;
    deviceOptions.screenWidth = options.screenWidth;
    deviceOptions.screenHeight = options.screenHeight;
    deviceOptions.scale = options.scale;
    deviceOptions.storageFolder = state;
    deviceOptions.sensors = std::move(services.sensors);
    deviceOptions.camera = services.camera;
    deviceOptions.addressBook = services.addressBook;
    deviceOptions.log = logLine;
    deviceOptions.observer = &observers;
    // Vibration, the camera, text messages and calls from the phone's services where they run.
    auto device = linuxphone::makePhoneDevice(std::make_shared<desktop::WindowDevice>(std::move(deviceOptions)),
                                              serviceOptions, survey, logLine);
    if (services.keyboardSensors) std::cerr << kDeskKeys << '\n';

    int status = 0;
    device::Nanos end = 0;
    {
        platform::Session session(device);
        // The store as loaded before launch (every key), as the recording's defaults; an unreadable one was set
        // aside by the load and the app starts empty, and so does the recording.
        if (recorder) recorder->setDefaults(foundation::UserDefaults::standardUserDefaults().values());
        char name[] = "trelvo";
        char* argv[] = {name, nullptr};
        status = ui::ApplicationMain(1, argv, [] { return std::make_shared<app::AppDelegate>(); });
        end = session.now();
    }
    if (recorder) recorder->write(options.record, end);
    return status;
}

}  // namespace cli
