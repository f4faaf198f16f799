#pragma once
// The application's resources: layouts, images, sounds, fonts and settings, found in one folder
// (TRELVO_RESOURCES in the environment, else the folder the build assembled).
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace foundation {

class URL;

class Bundle {
public:
    static Bundle& mainBundle();
    explicit Bundle(std::filesystem::path root) : root_(std::move(root)) {}

    const std::filesystem::path& root() const { return root_; }
    // The file's path, or none when there is no such resource.
    std::optional<std::filesystem::path> pathForResource(const std::string& name, const std::string& extension = "") const;
    // The file's URL, or nullptr when there is no such resource.
    std::shared_ptr<URL> URLForResource(const std::string& name, const std::string& extension) const;

private:
    std::filesystem::path root_;
};

}  // namespace foundation
