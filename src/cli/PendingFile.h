#pragma once
// An output file written under a temporary name in its own folder and renamed to its real name only once
// complete, so an interrupted or failed run never leaves a truncated file under the real name (and never
// replaces an earlier complete one). The temporary file is removed unless committed.
//
// The temporary file is created at once, exclusively and under a random name, so that whatever was planted in
// the folder (a symlink to another file) is never written through; writers then open it by name.

#include <sys/types.h>

#include <filesystem>

namespace cli {

class PendingFile {
public:
    // Creates the temporary file with permissions `mode` (less the umask); throws std::system_error
    // ("cannot write PATH: why", the errno as its code) when it cannot.
    explicit PendingFile(std::filesystem::path path, mode_t mode = 0666);
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    // Where to write; it keeps the real name's extension, so formats chosen by extension still are.
    const std::filesystem::path& temporary() const { return temporary_; }
    const std::filesystem::path& path() const { return path_; }
    // Renames the temporary file to the real name; throws std::runtime_error when that failed. Then removes what
    // runs killed while writing the same file left (temporary files whose process is gone).
    void commit();

private:
    std::filesystem::path path_, temporary_;
    bool committed_ = false;
};

}  // namespace cli
