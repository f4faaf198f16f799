// The process entry. `trelvo simulate` runs the real application on the simulated phone in virtual time,
// driven by scenario files, and prints the journal of everything it does.
//
// Exit status: 0 for a run to the end, 2 for bad input (the scenario, a file it names, an action that
// cannot be carried out, the command line), 1 for a failure of the program itself.

#include <signal.h>

#include <CLI/CLI.hpp>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "cli/Batch.h"
#include "cli/ControlsHelp.h"
#include "cli/DesktopRun.h"
#include "cli/Interruption.h"
#include "cli/PlainText.h"
#include "cli/Scenario.h"
#include "cli/Simulation.h"

namespace {

constexpr int kBadInput = 2, kFailure = 1;

const char* const kScenarioHelp = R"(A scenario is a JSON object; times are seconds since launch:
  "description": "what the run shows"               optional
  "screen": [320, 480]                               points
  "duration": 60                                     seconds of virtual time (required)
  "camera", "canSendText", "locationPermission"      true or false; default true
  "defaults": {"contact", "message", "name", "firstRun"}   stored before launch
  "addressBook": [{"firstName", "lastName", "phones": [...]}]
  "accelerometer": [{"from", "to", and one of
      "constant": [x, y, z] (g), "sway": {"amplitude", "period", "noise", "seed"},
      "samples": [[t, x, y, z], ...], "csv": "file.csv" (header t,x,y,z)}]
      Outside every segment the phone lies still upright (0, -1, 0).
  "location": [{"from", "to", and one of
      "walk": {"start": [lat, lon], "bearing", "speed", "every", "horizontalAccuracy", "verticalAccuracy"},
      "still": {"at": [lat, lon], "every", "horizontalAccuracy", "verticalAccuracy", "speed"},
      "fixes": [[t, lat, lon, horizontalAccuracy, verticalAccuracy, speed], ...]}]
      Segments cover [from, to); fixes come every "every" seconds (default 1), accuracies default to 5 m.
  "actions": [{"at": 3, "tap": "startBtn"}, {"touch": [x, y]} (a tap at a point, in points), {"type": "..."}, {"key": "return" | "delete"},
      {"paste": "..."}, {"pick": "First Last"}, {"cancelPicker": true}, {"alert": "Close"},
      {"composer": "send" | "cancel" | "fail"}, {"rotate": "portrait" | "portraitUpsideDown" |
      "landscapeLeft" | "landscapeRight"}, {"screenshot": "name.png"}]
  An action at time t comes after everything else the phone does at t; what it sets off at once
  happens before the next action. An action that cannot be carried out stops the run (status 2).
Several scenarios run in parallel, one process each; every output name then starts with the
scenario's name, screenshots go to DIR/<name>/, the state to DIR/<name>/, and each journal to
<name>.journal.txt (or .jsonl) in the report's, else the animation's, else the screenshots folder.)";

int simulate(const std::vector<std::filesystem::path>& scenarios, const cli::RunOptions& options) {
    if (scenarios.size() > 1) return cli::runBatch("/proc/self/exe", scenarios, options);
    // Everything that can reject the run does so before launch, so a rejected run leaves the state alone.
    const auto scenario = cli::loadScenario(scenarios.front());
    cli::prepareOutputs(options);
    cli::runScenario(scenario, options, std::cout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) try {
    CLI::App app{"Trelvo: a walking sobriety self-test for the phone, here run on a simulated phone."};
    app.require_subcommand(1);
    app.set_help_all_flag("--help-all", "Show the help of every command");
    app.set_version_flag("--version", std::string("trelvo ") + TRELVO_VERSION, "Print the version and exit");
    app.footer(
        "Example:\n  trelvo simulate examples/walk-fail.json --screenshots out/shots --animation out/walk-fail.gif "
        "--report out/walk-fail.png\nExit status: 0 done, 2 bad input, 1 a failure of the program.\n"
        "Resources (layouts, images, sounds, fonts) are found next to the program; TRELVO_RESOURCES=DIR "
        "overrides.");

    std::vector<std::filesystem::path> scenarios;
    cli::RunOptions options;
    std::string stateDir, screenshots, animation, report;
    auto* sim = app.add_subcommand("simulate",
                                   "Run the application on the simulated phone in virtual time, from launch until each "
                                   "scenario's duration; print its journal, then a summary of the test state.");
    sim->add_option("scenarios", scenarios, "Scenario files (JSON); several run in parallel")->required();
    sim->add_flag("--json", options.json, "Print the journal as one JSON object a line instead of text");
    sim->add_option("--state-dir", stateDir,
                    "The phone's storage folder (settings store); default: a fresh temporary one");
    sim->add_option("--screenshots", screenshots, "Folder for the PNGs of the scenario's screenshot actions");
    sim->add_option("--animation", animation,
                    "Animated GIF of the whole run: 10 frames a second, 3 pixels for 4 points");
    sim->add_option("--report", report, "Plot of the test: .png, .svg or .pdf");
    sim->add_option("--progress-fd", options.progressFd, "Descriptor for progress lines")->group("");
    // Read when help is asked for: the controls come from the layouts.
    sim->footer([] { return std::string(kScenarioHelp) + "\n" + cli::rangesHelp() + "\n" + cli::controlsHelp(); });

    cli::DesktopOptions desk;
    std::string screen = "320x480", deskState, sensors, contacts, journal, record;
    auto* run = app.add_subcommand(
        "run", "Run the application in a window in real time, from launch until the window is closed.");
    run->add_option("--screen", screen,
                    "The phone's screen in points: 320x480, 390x844 or any WxH from 1 to 4096 a side that the "
                    "screens fit")
        ->capture_default_str();
    run->add_option("--scale", desk.scale,
                    "Pixels a point, from 0.5 to 8; default: the largest whole scale that fits the display")
        ->check(CLI::Validator(
            [](const std::string& text) -> std::string {
                char* end = nullptr;
                const double scale = std::strtod(text.c_str(), &end);
                if (end == text.c_str() || *end != '\0' || !(scale >= cli::kMinScale && scale <= cli::kMaxScale))
                    return "the scale must be from 0.5 to 8 pixels a point, not " + text;
                return {};
            },
            "", ""));
    run->add_option("--state-dir", deskState, "The settings store's folder; default: $XDG_CONFIG_HOME/trelvo");
    run->add_option(
        "--sensors", sensors,
        "A scenario whose accelerometer and location segments are played in real time (its actions are not); "
        "default: the keyboard");
    run->add_option("--camera", desk.camera, "The backdrop: the synthetic street, or none")
        ->check(CLI::IsMember({"none", "synthetic"}))
        ->capture_default_str();
    run->add_option("--contacts", contacts,
                    "The address book, a vCard file; default: Evolution Data Server's address books when it runs, else "
                    "$XDG_DATA_HOME/trelvo/contacts.vcf");
    run->add_option("--journal", journal,
                    "Write the journal of the session (as trelvo simulate prints it, plus every fix)");
    run->add_option("--record", record, "Write the session as a scenario that trelvo simulate replays");
    run->add_option("--gpsd", desk.gpsd, "gpsd's address, HOST:PORT; default: localhost:2947 when gpsd listens there");
    run->add_option("--location-permission", desk.locationPermission,
                    "Answer the location prompt for an unattended run: granted or denied (kept for later runs)")
        ->check(CLI::IsMember({"granted", "denied"}));
    run->footer(cli::kDeskKeys);

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        app.exit(e);
        return kBadInput;
    }
    if (*run) {
        try {
            cli::setScreen(desk, screen);
        } catch (const cli::ScenarioError& e) {
            std::cerr << cli::plainText(e.what()) << '\n';
            return kBadInput;
        }
        desk.stateDir = deskState;
        desk.sensors = sensors;
        desk.contacts = contacts;
        desk.journal = journal;
        desk.record = record;
        try {
            return cli::runDesktop(desk);
        } catch (const cli::ScenarioError& e) {
            std::cerr << cli::plainText(e.what()) << '\n';
            return kBadInput;
        } catch (const std::exception& e) {
            std::cerr << "trelvo: " << cli::plainText(e.what()) << '\n';
            return kFailure;
        }
    }
    options.stateDir = stateDir;
    options.screenshots = screenshots;
    options.animation = animation;
    options.report = report;
    if (options.progressFd >= 0) ::signal(SIGPIPE, SIG_IGN);  // a progress reader that goes away stops nothing

    cli::catchInterruptions();
    try {
        return simulate(scenarios, options);
    } catch (const cli::InterruptedError& e) {
        std::cout.flush();
        cli::endBy(e.signal());
    } catch (const cli::ScenarioError& e) {
        std::cout.flush();
        std::cerr << cli::plainText(e.what()) << '\n';
        return kBadInput;
    } catch (const std::exception& e) {
        std::cout.flush();
        std::cerr << "trelvo: " << cli::plainText(e.what()) << '\n';
        return kFailure;
    }
} catch (const std::exception& e) {
    // Setting up the command line itself failed.
    std::cerr << "trelvo: " << cli::plainText(e.what()) << '\n';
    return kFailure;
}
