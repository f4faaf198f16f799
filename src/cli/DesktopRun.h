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

// The keys, for --help and the terminal.
extern const char* const kDeskKeys;

// Runs the session; returns the exit status. Bad input (a scenario, a folder) is a ScenarioError.
int runDesktop(const DesktopOptions& options);

}  // namespace cli
