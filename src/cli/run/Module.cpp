// The run module's entry, which the program looks up by name once it has loaded the module for `trelvo run`.
#include <iostream>

#include "cli/run/DesktopSession.h"
#include "devices/linux/GpsdClient.h"

namespace {
constexpr int kBadInput = 2;  // the program's status for bad input
}

extern "C" __attribute__((visibility("default"))) int trelvo_run_desktop(const cli::DesktopOptions& options) {
    if (!options.gpsd.empty() && !linuxphone::GpsdEndpoint::parse(options.gpsd)) {
        std::cerr << "--gpsd " << options.gpsd << ": give gpsd's address as HOST:PORT, e.g. localhost:2947\n";
        return kBadInput;
    }
    return cli::runDesktopSession(options);
}
