#include "cli/PendingFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

namespace cli {
namespace {

std::string randomPart() {
    static std::mt19937_64 random{std::random_device{}() ^ static_cast<std::uint64_t>(::getpid())};
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(random()));
    return text;
}

}  // namespace

PendingFile::PendingFile(std::filesystem::path path, mode_t mode) : path_(std::move(path)) {
    // A name no one can guess, created here and exclusively: a file or a symlink planted in the output folder
    // is never written through.
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary_ = path_.parent_path() / ("." + path_.stem().string() + ".partial-" + std::to_string(::getpid()) +
                                            "-" + randomPart() + path_.extension().string());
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
}

}  // namespace cli
