#include "cli/PendingFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/foundation/AtomicFile.h"

namespace cli {
namespace {

bool allDigits(std::string_view text, bool hex) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [&](char c) {
        return (c >= '0' && c <= '9') || (hex && c >= 'a' && c <= 'f');
    });
}

// Removes the temporary files of earlier runs killed (SIGKILL) while writing `path`: the user's own regular files
// named as a PendingFile names them ("." stem ".partial-" pid "-" random extension) whose process is gone. Never a
// live writer's file, a symlink or anything else.
void removeLeftovers(const std::filesystem::path& path) {
    const auto folder = path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
    const std::string prefix = "." + path.stem().string() + ".partial-", extension = path.extension().string();
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.size() <= prefix.size() + extension.size() || name.rfind(prefix, 0) != 0 ||
            name.compare(name.size() - extension.size(), extension.size(), extension) != 0)
            continue;
        const std::string_view tail =
            std::string_view(name).substr(prefix.size(), name.size() - prefix.size() - extension.size());
        const auto dash = tail.find('-');
        if (dash == std::string_view::npos || dash > 9 || !allDigits(tail.substr(0, dash), false) ||
            !allDigits(tail.substr(dash + 1), true) || tail.size() - dash - 1 > 16)
            continue;
        struct stat info {};
        if (::lstat(entry.path().c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) continue;
        const int pid = std::stoi(std::string(tail.substr(0, dash)));
        if (foundation::processIsGone(pid)) ::unlink(entry.path().c_str());
    }
}

}  // namespace

PendingFile::PendingFile(std::filesystem::path path, mode_t mode) : path_(std::move(path)) {
    // A name no one can guess, created here and exclusively: a file or a symlink planted in the output folder
    // is never written through.
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary_ = path_.parent_path() / ("." + path_.stem().string() + ".partial-" + std::to_string(::getpid()) +
                                            "-" + foundation::randomNamePart() + path_.extension().string());
        const int fd = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0) {
            ::close(fd);
            return;
        }
        if (errno != EEXIST) break;
    }
    throw std::system_error(errno, std::generic_category(), "cannot write " + path_.string());
}

PendingFile::~PendingFile() {
    if (!committed_) ::unlink(temporary_.c_str());
}

void PendingFile::commit() {
    if (std::rename(temporary_.c_str(), path_.c_str()) != 0)
        throw std::runtime_error("cannot write " + path_.string() + ": " + std::strerror(errno));
    committed_ = true;
    removeLeftovers(path_);
}

}  // namespace cli
