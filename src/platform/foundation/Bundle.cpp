#include "platform/foundation/Bundle.h"

#include <cstdlib>

#include "platform/foundation/URL.h"

#ifndef TRELVO_DEFAULT_RESOURCE_DIR
#define TRELVO_DEFAULT_RESOURCE_DIR "resources"
#endif

namespace foundation {

Bundle& Bundle::mainBundle() {
    static Bundle bundle([] {
        const char* env = std::getenv("TRELVO_RESOURCES");
        return std::filesystem::path(env && *env ? env : TRELVO_DEFAULT_RESOURCE_DIR);
    }());
    return bundle;
}

std::optional<std::filesystem::path> Bundle::pathForResource(const std::string& name, const std::string& extension) const {
    if (name.empty() || name.find('/') != std::string::npos || name.find("..") != std::string::npos) return std::nullopt;
    auto path = root_ / (extension.empty() ? name : name + "." + extension);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    return path;
}

std::shared_ptr<URL> Bundle::URLForResource(const std::string& name, const std::string& extension) const {
    const auto path = pathForResource(name, extension);
    return path ? URL::fileURLWithPath(*path) : nullptr;
}

}  // namespace foundation
