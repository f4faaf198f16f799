#include "cli/DesktopRun.h"

#include <dlfcn.h>

#include <charconv>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "cli/Scenario.h"

namespace cli {

const char* const kDeskKeys =
    "Keys: hold Up to walk (1.4 m/s), hold Left or Right to tilt the phone (the guide's sway), Ctrl+R turns the\n"
    "phone; click or touch to tap; type into a text field; close the window to quit.";

namespace {

constexpr const char* kRunModule = "trelvo-run.so";

// The whole of `text` as a number (infinite when beyond a double's range, so outside any range), or nothing.
std::optional<double> number(std::string_view text) {
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || end != text.data() + text.size()) return std::nullopt;
    if (ec == std::errc::result_out_of_range) return std::numeric_limits<double>::infinity();
    if (ec != std::errc()) return std::nullopt;
    return value;
}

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

void setScreen(DesktopOptions& options, const std::string& text) {
    const auto fail = [&](const std::string& why) { throw ScenarioError("--screen " + text + ": " + why); };
    const auto x = text.find('x');
    const auto width = number(std::string_view(text).substr(0, x));
    const auto height = x == std::string::npos ? std::nullopt : number(std::string_view(text).substr(x + 1));
    if (!width || !height) fail("give the screen as WIDTHxHEIGHT in points, e.g. 390x844");
    for (const double side : {*width, *height})
        if (!(side >= ranges::kScreen.low && side <= ranges::kScreen.high))
            fail("the width and height " + rangeText(ranges::kScreen));
    if (auto problem = screenLayoutsProblem(*width, *height); !problem.empty()) fail(problem);
    options.screenWidth = *width;
    options.screenHeight = *height;
}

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
