#pragma once
// The session of `trelvo run`, inside the run module: the desktop window with the phone's services where they
// run, the sensors, the journal and the recording, from launch until the window closes.

#include "cli/DesktopRun.h"

namespace cli {

// Runs the session; returns the exit status. Bad input (a scenario, a folder) is a ScenarioError.
int runDesktopSession(const DesktopOptions& options);

}  // namespace cli
