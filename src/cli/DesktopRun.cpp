#include "cli/DesktopRun.h"

#include <dlfcn.h>

#include <stdexcept>
#include <system_error>

namespace cli {

const char* const kDeskKeys =
    "Keys: hold Up to walk (1.4 m/s), hold Left or Right to tilt the phone (the guide's sway), Ctrl+R turns the\n"
    "phone; click or touch to tap; type into a text field; close the window to quit.";

namespace {

constexpr const char* kRunModule = "trelvo-run.so";

std::filesystem::path findRunModule() {
    std::error_code ec;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) throw std::runtime_error("cannot find the program's own folder: " + ec.message());
    const auto folder = program.parent_path();
    const std::filesystem::path candidates[] = {folder / kRunModule, folder / TRELVO_RUN_MODULE_FOLDER / kRunModule};
    for (const auto& candidate : candidates)
        if (std::filesystem::is_regular_file(candidate, ec)) return candidate.lexically_normal();
    throw std::runtime_error("cannot find " + std::string(kRunModule) + " beside " + program.string() + " or in " +
                             (folder / TRELVO_RUN_MODULE_FOLDER).lexically_normal().string());
}

}  // namespace

int runDesktop(const DesktopOptions& options) {
    const auto module = findRunModule();
    // Every symbol bound at once, so a module that does not fit the program fails here with its name. The module
    // stays loaded until the process ends: its threads and objects may outlive this call.
    void* handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) throw std::runtime_error(std::string("cannot load the run module: ") + ::dlerror());
    using Entry = int (*)(const DesktopOptions&);
    const auto entry = reinterpret_cast<Entry>(::dlsym(handle, kRunModuleEntry));
    if (!entry) throw std::runtime_error(module.string() + " has no " + kRunModuleEntry);
    return entry(options);
}

}  // namespace cli
