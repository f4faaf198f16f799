#pragma once
// `trelvo run`: the application in a window on this desktop, in real time from launch until the window
// is closed or the application quits, with its sensors from a scenario or the keyboard, and optionally
// a journal of the session and a recording of it as a scenario that `trelvo simulate` replays.

#include <filesystem>
#include <string>

namespace cli {

struct DesktopOptions {
    double screenWidth = 320, screenHeight = 480;  // points
    double scale = 0;                              // 0: what fits the display
    std::filesystem::path stateDir;                // empty: $XDG_CONFIG_HOME/trelvo
    std::filesystem::path sensors;                 // a scenario; empty: the keyboard
    std::string camera = "synthetic";              // or "none"
    std::filesystem::path
        contacts;  // empty: Evolution Data Server's address books, else $XDG_DATA_HOME/trelvo/contacts.vcf if present
    std::filesystem::path journal;   // empty: none
    std::filesystem::path record;    // empty: none
    std::string gpsd;                // HOST:PORT; empty: localhost:2947 when gpsd listens there
    std::string locationPermission;  // "granted" or "denied"; empty: the answer kept from before
};

// Pixels a point that --scale accepts.
inline constexpr double kMinScale = 0.5, kMaxScale = 8;

// Reads --screen, "WIDTHxHEIGHT" in points, into the options. Throws ScenarioError ("--screen TEXT: why") for text
// that is not two numbers, sizes outside what a scenario's screen may be, or a screen the layouts do not fit.
void setScreen(DesktopOptions& options, const std::string& text);

// The keys, for --help and the terminal.
extern const char* const kDeskKeys;

// Runs the session; returns the exit status. Bad input (a scenario, a folder) is a ScenarioError.
//
// The session runs in the run module (trelvo-run.so, with the desktop and phone devices and SDL, GStreamer,
// libgps ... behind them), loaded only here, so that `trelvo simulate` starts without any of them. The module
// is found beside the program (a build tree) or in the library folder it was installed to; it takes the
// program's own platform and app (exported by the program), so nothing is loaded twice. Failing to load it is
// a std::runtime_error.
int runDesktop(const DesktopOptions& options);

// The name under which the run module exports its entry, an `int (const DesktopOptions&)`.
inline constexpr const char* kRunModuleEntry = "trelvo_run_desktop";

}  // namespace cli
