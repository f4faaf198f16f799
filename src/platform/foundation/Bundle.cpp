#include "platform/foundation/Bundle.h"

#include <cstdlib>

#include "platform/foundation/SessionSlot.h"
#include "platform/foundation/URL.h"

namespace foundation {

std::optional<std::filesystem::path> Bundle::resourceFolderNear(const std::filesystem::path& executable) {
    const auto folder = executable.parent_path();
    for (const auto& candidate :
         {folder / "resources", folder / ".." / "share" / "trelvo", folder / ".." / "resources"}) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(candidate / "Info.json", ec)) return candidate.lexically_normal();
    }
    return std::nullopt;
}

Bundle Bundle::ofThisProgram() {
    const char* env = std::getenv("TRELVO_RESOURCES");
    if (env && *env) return Bundle(env);
    std::error_code ec;
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", ec);
    // No folder found: a path that names no file, so every resource reads as missing.
    return Bundle(ec ? std::filesystem::path("resources")
                     : resourceFolderNear(executable).value_or(executable.parent_path() / "resources"));
}

Bundle& Bundle::mainBundle() { return SessionSlot<Bundle>::current(); }

std::shared_ptr<Bundle> Bundle::makeMain() { return std::make_shared<Bundle>(ofThisProgram()); }

std::optional<std::filesystem::path> Bundle::pathForResource(const std::string& name,
                                                             const std::string& extension) const {
    if (name.empty() || name.find('/') != std::string::npos || name.find("..") != std::string::npos)
        return std::nullopt;
    auto path = root_ / (extension.empty() ? name : name + "." + extension);
    std::error_code ec;
#ifdef TRELVO_SOUND_STAND_IN
    // Browsers get each sound as the compressed file they decode themselves, in place of the CAF.
    if (extension == "caf" && !std::filesystem::is_regular_file(path, ec))
        path = root_ / (name + "." TRELVO_SOUND_STAND_IN);
#endif
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    return path;
}

std::shared_ptr<URL> Bundle::URLForResource(const std::string& name, const std::string& extension) const {
    const auto path = pathForResource(name, extension);
    return path ? URL::fileURLWithPath(*path) : nullptr;
}

}  // namespace foundation
