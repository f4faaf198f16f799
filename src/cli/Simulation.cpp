#include "cli/Simulation.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <limits>
#include <optional>

#include "app/AppDelegate.h"
#include "app/Names.h"
#include "app/ViewController.h"
#include "automation/User.h"
#include "cli/AnimationRecorder.h"
#include "cli/Interruption.h"
#include "cli/JournalPrinter.h"
#include "cli/PendingFile.h"
#include "cli/PlainText.h"
#include "cli/Report.h"
#include "cli/TerminalProgress.h"
#include "cli/Trace.h"
#include "devices/sim/SimCamera.h"
#include "devices/sim/SimDevice.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/TextSystem.h"
#include "platform/session/Session.h"
#include "platform/ui/Application.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/Screen.h"

namespace cli {
namespace {

using device::Nanos;
constexpr Nanos kNever = std::numeric_limits<Nanos>::max();
constexpr Nanos kSampleInterval = device::kSecond / 25;  // the app's accelerometer and sampling interval
constexpr Nanos kFrameInterval = device::kSecond / AnimationRecorder::kFramesPerSecond;
// How often in virtual time a run looks for SIGINT or SIGTERM: a few milliseconds of the wall clock.
constexpr Nanos kInterruptionCheck = device::kSecond;

std::string lowerExtension(const std::filesystem::path& path) {
    auto ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

void makeFolder(const std::filesystem::path& folder, const std::string& what) {
    if (folder.empty()) return;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec || !std::filesystem::is_directory(folder)) {
        throw ScenarioError(folder.string() + ": cannot make the " + what + " folder" +
                            (ec ? ": " + ec.message() : ""));
    }
}

// Fails before launch, rather than after the whole run, when `folder` takes no new file (a probe is made and
// removed); `shownAs` names what would be written there.
void checkTakesFiles(const std::filesystem::path& folder, const std::filesystem::path& shownAs,
                     const std::string& what) {
    std::string probe = ((folder.empty() ? std::filesystem::path(".") : folder) / ".trelvo-probe-XXXXXX").string();
    const int fd = ::mkstemp(probe.data());
    if (fd < 0)
        throw ScenarioError(shownAs.string() + ": cannot write the " + what + " there: " + std::strerror(errno));
    ::close(fd);
    ::unlink(probe.c_str());
}

// As checkTakesFiles for the folder of `file`, and `file` must not be a folder nor a file that cannot be replaced.
void checkWritable(const std::filesystem::path& file, const std::string& what) {
    std::error_code ec;
    if (std::filesystem::is_directory(file, ec))
        throw ScenarioError(file.string() + ": the " + what + " file is a folder; give a file name");
    checkTakesFiles(file.parent_path(), file, what);
    if (std::filesystem::exists(file, ec) && ::access(file.c_str(), W_OK) != 0)
        throw ScenarioError(file.string() + ": cannot replace the " + what + " file: " + std::strerror(errno));
}

// A float as its shortest decimal form, widened: 25.3f shows as 25.3, not 25.299999237060547.
double shortest(float value) {
    char text[32];
    auto end = std::to_chars(text, text + sizeof text, value).ptr;
    *end = '\0';
    return std::strtod(text, nullptr);
}

// The simulated phone for one run, in the session that owns everything the platform keeps.
class PhoneSession {
public:
    PhoneSession(const Scenario& scenario, const RunOptions& options)
        : device_(makeDevice(scenario, options)), session_(device_) {}
    ~PhoneSession() { device_->journal().setListener(nullptr); }  // the printer may be gone already
    PhoneSession(const PhoneSession&) = delete;
    PhoneSession& operator=(const PhoneSession&) = delete;

    sim::SimDevice& device() { return *device_; }
    foundation::RunLoop& loop() { return session_.loop(); }
    Nanos now() const { return session_.now(); }

private:
    static std::shared_ptr<sim::SimDevice> makeDevice(const Scenario& scenario, const RunOptions& options) {
        sim::SimDevice::Options deviceOptions;
        deviceOptions.screenWidth = scenario.screenWidth;
        deviceOptions.screenHeight = scenario.screenHeight;
        deviceOptions.locationPermission = scenario.locationPermission;
        deviceOptions.canSendText = scenario.canSendText;
        deviceOptions.storageFolder = options.stateDir;
        // Without a state folder nothing reads the settings after the run: they stay in memory, and no folder is
        // made and removed (on a disk that discards freed blocks, removing one costs a run milliseconds).
        deviceOptions.withoutStorage = options.stateDir.empty();
        deviceOptions.distanceReadout = app::names::kDistanceLabel;
        deviceOptions.speedReadout = app::names::kSpeedLabel;
        return std::make_shared<sim::SimDevice>(deviceOptions);
    }

    std::shared_ptr<sim::SimDevice> device_;
    platform::Session session_;
};

void perform(const Scenario& scenario, const Action& action, const RunOptions& options) {
    automation::User user;
    // The user's own doings are part of the story the journal tells, ahead of what they set off.
    if (action.kind != Action::Kind::Screenshot) {
        device::Notice::Value value = action.argument;
        if (action.kind == Action::Kind::CancelPicker) value = true;
        device::current().notice({"action", {{action.key, value}}});
    }
    try {
        switch (action.kind) {
            case Action::Kind::Tap: user.tap(action.argument); break;
            case Action::Kind::Touch: {
                // A finger down and up at one point, as the device reports it: whatever is there takes it.
                auto& application = ui::Application::sharedApplication();
                application.handleInput(device::Touch{device::Touch::Phase::Began, action.x, action.y, 0});
                application.handleInput(device::Touch{device::Touch::Phase::Ended, action.x, action.y, 0});
                break;
            }
            case Action::Kind::Type: user.type(action.argument); break;
            case Action::Kind::Key: user.key(action.argument); break;
            case Action::Kind::Paste: user.paste(action.argument); break;
            case Action::Kind::Pick: user.pick(action.argument); break;
            case Action::Kind::CancelPicker: user.cancelPicker(); break;
            case Action::Kind::Alert: user.closeAlert(action.argument); break;
            case Action::Kind::Composer: user.composer(action.argument); break;
            case Action::Kind::Rotate: user.rotate(action.argument); break;
            case Action::Kind::Screenshot: {
                if (options.screenshots.empty()) break;  // no folder asked for: nothing to write
                const auto path = options.screenshots / action.argument;
                makeFolder(path.parent_path(), "screenshots");
                auto image = ui::Compositor::renderScreen(ui::Screen::mainScreen().scale());
                PendingFile file(path);
                if (!image || !image->writePNG(file.temporary()))
                    throw std::runtime_error("cannot write the screenshot " + path.string());
                file.commit();
                break;
            }
        }
    } catch (const automation::ActionError& e) {
        throw ScenarioError(scenario.actionMessage(action, e.what()));
    }
}

void reportProgress(int fd, double fraction) {
    if (fd < 0) return;
    char line[32];
    const int n = std::snprintf(line, sizeof line, "%.4f\n", fraction);
    if (::write(fd, line, static_cast<std::size_t>(n)) < 0) {
        // The progress bar is a nicety; a reader that went away does not stop the run.
    }
}

}  // namespace

void prepareOutputs(const RunOptions& options) {
    if (!options.report.empty() && !isReportFormat(options.report))
        throw ScenarioError(options.report.string() + ": a report must be a .png, .svg or .pdf file");
    if (!options.animation.empty() && lowerExtension(options.animation) != ".gif")
        throw ScenarioError(options.animation.string() + ": the animation is written as GIF and must end in .gif");
    if (!options.stateDir.empty() && std::filesystem::exists(options.stateDir) &&
        !std::filesystem::is_directory(options.stateDir))
        throw ScenarioError(options.stateDir.string() + ": the state folder is a file");
    makeFolder(options.screenshots, "screenshots");
    makeFolder(options.animation.parent_path(), "animation");
    makeFolder(options.report.parent_path(), "report");
    if (!options.screenshots.empty()) checkTakesFiles(options.screenshots, options.screenshots, "screenshots");
    if (!options.animation.empty()) checkWritable(options.animation, "animation");
    if (!options.report.empty()) checkWritable(options.report, "report");
    if (!options.stateDir.empty()) {
        if (auto error = foundation::makePrivateFolders(options.stateDir); !error.empty())
            throw ScenarioError(options.stateDir.string() + ": cannot make the state folder: " + error);
        // Only the folder: the store is replaced by a rename, and whatever is in its place (a folder, a file that
        // cannot be read) is set aside by the launch as unreadable.
        checkTakesFiles(options.stateDir, options.stateDir / "user-defaults.json", "state");
    }
}

RunSummary runScenario(const Scenario& scenario, const RunOptions& options, std::ostream& journalOut) {
    // The settings hold the contact's number and message: the folder is the user's alone.
    if (auto error = foundation::makePrivateFolders(options.stateDir); !error.empty())
        throw ScenarioError(options.stateDir.string() + ": cannot make the state folder: " + error);
    if (options.screenshots.empty()) {
        const auto skipped = std::count_if(scenario.actions.begin(), scenario.actions.end(),
                                           [](const Action& a) { return a.kind == Action::Kind::Screenshot; });
        if (skipped > 0)
            std::cerr << plainText(scenario.file.string()) << ": " << skipped
                      << (skipped == 1 ? " screenshot action is" : " screenshot actions are")
                      << " skipped: no --screenshots folder was given\n";
    }
    PhoneSession phone(scenario, options);
    auto& device = phone.device();
    auto& loop = phone.loop();

    std::optional<TraceRecorder> trace;
    if (!options.report.empty())
        trace.emplace(scenario.file.filename().string(), scenario.description, device::toSeconds(scenario.duration));
    // A terminal shows how far a long run has come, unless a batch reads the progress; the bar steps aside
    // for journal lines that go to the same terminal.
    std::optional<TerminalProgress> terminal;
    if (options.progressFd < 0) terminal.emplace(STDERR_FILENO, device::toSeconds(scenario.duration));
    JournalPrinter::Hooks hooks;
    if (terminal && ::isatty(STDOUT_FILENO) == 1) hooks.beforePrinting = [&terminal] { terminal->hide(); };
    if (trace) hooks.printed = [&trace](const sim::Entry& entry) { trace->journaled(entry); };
    // Lines are written as they happen and then forgotten: a long run keeps only what the report needs.
    JournalPrinter printer(device.journal(), journalOut, options.json, true, std::move(hooks));
    device.journal().setListener([&printer](const sim::Entry&) { printer.entryAdded(); });

    if (!scenario.defaults.empty()) {
        auto& store = foundation::UserDefaults::standardUserDefaults();
        for (auto& [key, value] : scenario.defaults) store.setValueForKey(value, key);
        if (!store.synchronize())
            throw std::runtime_error("cannot store the scenario's defaults in " + store.file().string());
    }
    if (scenario.camera) device.setCamera(std::make_shared<sim::SimCamera>());
    device.setAddressBook(scenario.addressBook);
    device.setAcceleration([&track = scenario.accelerometer](Nanos t) { return track.at(t); });
    device.setLocationFixes(
        [fixes = scenario.location.cursor()]() mutable -> std::optional<std::pair<Nanos, device::LocationFix>> {
            if (auto next = fixes.next()) return std::pair{next->at, next->fix};
            return std::nullopt;
        });

    // The camera starts during launch, on this thread: time does not move before it has started either way.
    foundation::runBackgroundTasksInline();
    auto& application = ui::Application::sharedApplication();
    application.launch(std::make_shared<app::AppDelegate>());
    auto delegate = std::dynamic_pointer_cast<app::AppDelegate>(application.delegate());
    if (!delegate || !delegate->viewController())
        throw std::runtime_error("the application did not create its main screen");
    const auto& vc = *delegate->viewController();

    std::optional<AnimationRecorder> animation;
    if (!options.animation.empty()) animation.emplace(options.animation, scenario.screenWidth, scenario.screenHeight);
    const Nanos progressStep = std::max<Nanos>(scenario.duration / 100, kSampleInterval);

    Nanos nextFrame = animation ? 0 : kNever, nextSample = trace ? 0 : kNever;
    Nanos nextProgress = options.progressFd >= 0 ? 0 : kNever;
    Nanos nextCheck = 0;
    std::size_t nextAction = 0;
    for (;;) {
        const Nanos actionAt = nextAction < scenario.actions.size() ? scenario.actions[nextAction].at : kNever;
        const Nanos now = std::min({actionAt, nextFrame, nextSample, nextProgress, nextCheck, scenario.duration});
        loop.runUntil(now);
        printer.settledBefore(now);
        if (nextCheck == now) {
            throwIfInterrupted();  // unwinding removes the temporary outputs and folders
            if (terminal) terminal->update(device::toSeconds(now));
            nextCheck += kInterruptionCheck;
        }
        // Actions in their order; what each sets off at once runs before the next.
        for (; nextAction < scenario.actions.size() && scenario.actions[nextAction].at == now; ++nextAction) {
            perform(scenario, scenario.actions[nextAction], options);
            loop.runUntil(now);
        }
        if (nextSample == now) {
            trace->sample(device::toSeconds(now), vc);
            nextSample += kSampleInterval;
        }
        if (nextFrame == now) {
            animation->capture();
            nextFrame += kFrameInterval;
        }
        if (nextProgress == now) {
            reportProgress(options.progressFd, device::toSeconds(now) / device::toSeconds(scenario.duration));
            nextProgress += progressStep;
        }
        if (now >= scenario.duration) break;
    }

    RunSummary summary{vc.count, vc.score, vc.distance, vc.speed, vc.isRuning};
    device.journal().add({phone.now(),
                          "summary",
                          {{"count", static_cast<double>(summary.count)},
                           {"score", shortest(summary.score)},
                           {"distance", shortest(summary.distance)},
                           {"speed", shortest(summary.speed)},
                           {"isRuning", summary.isRuning}}});
    printer.finish();

    if (animation) animation->finish();
    if (trace) {
        graphics::TextSystem::current().prepare();  // the report's text is drawn on the application's fonts
        PendingFile file(options.report);
        writeReport(trace->finish(vc), file.temporary());
        file.commit();
    }
    reportProgress(options.progressFd, 1.0);
    return summary;
}

}  // namespace cli
