#pragma once
// The application's resources: layouts, images, sounds, fonts and settings, found in one folder:
// TRELVO_RESOURCES in the environment, else the folder found next to the running program (see
// resourceFolderNear), so an installed or a built program finds its own without a path compiled in.
// The main bundle belongs to the platform session (a SessionSlot), like the rest of its process-wide state.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace foundation {

class URL;

class Bundle {
public:
    // The resources of a program at `executable`: its folder's "resources" (a build tree), then
    // "../share/trelvo" (an installation), then "../resources" (programs in a build tree's subfolders).
    // The first that holds Info.json; none when none does.
    static std::optional<std::filesystem::path> resourceFolderNear(const std::filesystem::path& executable);

    // The running program's resources, looked up now (for work outside a session, such as checking a scenario
    // before launch).
    static Bundle ofThisProgram();
    // The session's: the running program's resources, looked up once when the session starts.
    static Bundle& mainBundle();
    static std::shared_ptr<Bundle> makeMain();
    explicit Bundle(std::filesystem::path root) : root_(std::move(root)) {}

    const std::filesystem::path& root() const { return root_; }
    // The file's path, or none when there is no such resource.
    std::optional<std::filesystem::path> pathForResource(const std::string& name,
                                                         const std::string& extension = "") const;
    // The file's URL, or nullptr when there is no such resource.
    std::shared_ptr<URL> URLForResource(const std::string& name, const std::string& extension) const;

private:
    std::filesystem::path root_;
};

}  // namespace foundation
