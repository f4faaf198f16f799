#include "cli/PendingFile.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

namespace cli {

PendingFile::PendingFile(std::filesystem::path path) : path_(std::move(path)) {
    static std::atomic<unsigned> counter{0};
    const auto name = "." + path_.stem().string() + ".partial-" + std::to_string(::getpid()) + "-" +
                      std::to_string(counter++) + path_.extension().string();
    temporary_ = path_.parent_path() / name;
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
