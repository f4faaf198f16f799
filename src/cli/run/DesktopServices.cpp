/*
 * Fills a desktop session's services from the given choices, falling back to the keyboard when no
 * sensor scenario is named and to the user's own contacts file when no address book is.
 */
#include "cli/run/DesktopServices.h"

#include "cli/run/ScenarioSensors.h"
#include "devices/desktop/Folders.h"
#include "devices/desktop/KeyboardSensors.h"
#include "devices/sim/SimCamera.h"

namespace cli {

DesktopServices makeDesktopServices(const std::filesystem::path& sensors, const std::string& camera,
                                    const std::filesystem::path& contacts, const desktop::LogLine& log) {
    DesktopServices services;
    if (sensors.empty()) {
        services.sensors = std::make_unique<desktop::KeyboardSensors>();
        services.keyboardSensors = true;
    } else {
        services.sensors = std::make_unique<ScenarioSensors>(loadScenario(sensors));
    }
    // Any other name leaves the pointer null, which the session takes as no camera.
    if (camera == "synthetic") services.camera = std::make_shared<sim::SimCamera>();
    auto book = contacts;
    if (book.empty()) {
        std::error_code ec;
        try {
            // With ec, a failed lookup counts as no file instead of throwing.
            if (auto fallback = desktop::contactsFile(); std::filesystem::exists(fallback, ec)) book = fallback;
        } catch (const std::runtime_error&) {
            // No home folder: no default address book.
        }
    }
    if (!book.empty()) services.addressBook = desktop::loadVCardFile(book, log);
    return services;
}

}  // namespace cli
