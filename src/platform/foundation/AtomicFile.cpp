#include "platform/foundation/AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <random>
#include <vector>

#include "platform/foundation/FileDescriptor.h"

namespace foundation {
namespace {

std::string failed(const std::string& what, const std::filesystem::path& path, int error) {
    return "cannot " + what + " " + path.string() + ": " + std::strerror(error);
}

bool writeAll(int fd, std::string_view text) {
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The content written (and flushed when asked) to `fd`; empty on success.
std::string fill(int fd, const std::filesystem::path& shownAs, std::string_view text, mode_t mode, bool flush) {
    if (!writeAll(fd, text)) return failed("write", shownAs, errno);
    if (::fchmod(fd, mode) != 0) return failed("set the permissions of", shownAs, errno);
    if (flush && ::fsync(fd) != 0) return failed("flush", shownAs, errno);
    return {};
}

constexpr const char* kTemporaryMark = ".tmp.";

// "<file>.tmp.<pid>.": the start of this process's temporary names for `file`.
std::string temporaryPrefix(const std::filesystem::path& file) {
    return file.string() + kTemporaryMark + std::to_string(::getpid()) + ".";
}

bool allOf(std::string_view text, int (*test)(int)) {
    return std::all_of(text.begin(), text.end(), [&](char c) { return test(static_cast<unsigned char>(c)) != 0; });
}

// The random part of a temporary name: 16 hex digits, or mkostemp's 6 letters and digits.
bool isRandomSuffix(std::string_view text) {
    return (text.size() == 16 && allOf(text, ::isxdigit)) || (text.size() == 6 && allOf(text, ::isalnum));
}

// Whether a temporary file of the name's tail ("<pid>.<random>", or "<random>" alone from a writer that did not
// name itself) may go: its writer is gone, or an unnamed writer's file is older than an hour.
bool writerIsGone(std::string_view tail, const struct stat& info) {
    const auto dot = tail.find('.');
    if (dot == std::string_view::npos) return isRandomSuffix(tail) && ::time(nullptr) - info.st_mtime > 3600;
    const std::string_view pid = tail.substr(0, dot);
    if (pid.empty() || pid.size() > 9 || !allOf(pid, ::isdigit) || !isRandomSuffix(tail.substr(dot + 1))) return false;
    return processIsGone(std::stoi(std::string(pid)));
}

// An unnamed file in `folder` (O_TMPFILE) holding the text, given a unique name only once complete, so a
// writer killed while writing leaves nothing behind. Sets `name`; false when the file system or /proc
// does not allow it (nothing was published), with `error` set only for a real failure.
bool writeUnnamedThenLink(const std::filesystem::path& folder, const std::filesystem::path& file, std::string_view text,
                          mode_t mode, bool flush, std::filesystem::path& name, std::string& error) {
    FileDescriptor fd(::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    if (fd.get() < 0) return false;
    error = fill(fd.get(), folder / "(unnamed)", text, mode, flush);
    if (!error.empty()) return false;
    const std::string self = "/proc/self/fd/" + std::to_string(fd.get());
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = temporaryPrefix(file) + randomNamePart();
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            if (!fd.close()) {
                error = failed("close", name, errno);
                ::unlink(name.c_str());
                return false;
            }
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

}  // namespace

std::string replaceFileAtomically(const std::filesystem::path& file, std::string_view text, mode_t mode, bool flush) {
    const auto folder = file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
    std::filesystem::path temp;
    std::string error;
    if (!writeUnnamedThenLink(folder, file, text, mode, flush, temp, error)) {
        if (!error.empty()) return error;
        // mkostemp creates with O_EXCL and mode 0600: never an existing file, never through a symlink.
        std::string name = temporaryPrefix(file) + "XXXXXX";
        FileDescriptor fd(::mkostemp(name.data(), O_CLOEXEC));
        temp = name;
        if (fd.get() < 0) return failed("create a temporary file in", folder, errno);
        error = fill(fd.get(), temp, text, mode, flush);
        if (!fd.close() && error.empty()) error = failed("close", temp, errno);
    }
    // The rename is the only publication: the file holds the old content or the complete new one.
    if (error.empty() && ::rename(temp.c_str(), file.c_str()) != 0)
        error = failed("rename " + temp.string() + " to", file, errno);
    if (!error.empty()) {
        ::unlink(temp.c_str());
        return error;
    }
    // The rename is durable only once the folder's entry is on disk.
    if (!flush) return {};
    FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0 || ::fsync(dir.get()) != 0) return failed("flush the folder", folder, errno);
    return {};
}

std::string randomNamePart() {
    static std::mt19937_64 random{std::random_device{}() ^ static_cast<std::uint64_t>(::getpid())};
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(random()));
    return text;
}

bool processIsGone(int pid) {
    // EPERM: the process exists, another user's; only "no such process" means it is gone.
    return pid > 0 && pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH;
}

std::size_t removeLeftoverTemporaryFiles(const std::filesystem::path& file) {
    const auto folder = file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
    const std::string prefix = file.filename().string() + kTemporaryMark;
    FileDescriptor dirFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dirFd.get() < 0) return 0;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::fdopendir(::dup(dirFd.get())), ::closedir);
    if (!dir) return 0;
    std::vector<std::string> gone;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        if (!name.starts_with(prefix)) continue;
        struct stat info {};
        // Not through a symlink, and only the user's own regular files.
        if (::fstatat(dirFd.get(), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode) ||
            info.st_uid != ::geteuid())
            continue;
        if (writerIsGone(name.substr(prefix.size()), info)) gone.emplace_back(name);
    }
    std::size_t removed = 0;
    for (const auto& name : gone) removed += ::unlinkat(dirFd.get(), name.c_str(), 0) == 0 ? 1 : 0;
    return removed;
}

std::string makePrivateFolders(const std::filesystem::path& folder) {
    if (folder.empty()) return {};
    std::filesystem::path built;
    for (const auto& part : folder) {
        built /= part;
        if (::mkdir(built.c_str(), 0700) == 0 || errno == EEXIST) continue;
        // Some file systems answer for the root with another error (the browser's in-memory one: EINVAL).
        const int mkdirErrno = errno;
        struct stat existing {};
        if (::stat(built.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) continue;
        return failed("create the folder", built, mkdirErrno);
    }
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) return failed("use the folder", folder, errno);
    if (!S_ISDIR(info.st_mode)) return folder.string() + " is not a folder";
    return {};
}

}  // namespace foundation
