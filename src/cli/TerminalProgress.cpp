#include "cli/TerminalProgress.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace cli {
namespace {

constexpr auto kRedraw = std::chrono::milliseconds(100);
constexpr char kClearLine[] = "\r\033[K";

}  // namespace

std::string progressBar(double fraction) {
    constexpr int kWidth = 30;
    const int filled = static_cast<int>(std::lround(std::clamp(fraction, 0.0, 1.0) * kWidth));
    return "[" + std::string(static_cast<std::size_t>(filled), '#') +
           std::string(static_cast<std::size_t>(kWidth - filled), '.') + "]";
}

TerminalProgress::TerminalProgress(int fd, double totalSeconds, Clock::duration after)
    : fd_(fd), terminal_(::isatty(fd) == 1), total_(totalSeconds), showFrom_(Clock::now() + after) {}

TerminalProgress::~TerminalProgress() { hide(); }

void TerminalProgress::write(const std::string& text) const {
    if (::write(fd_, text.data(), text.size()) < 0) {
        // Progress is a nicety; a terminal that went away does not stop the run.
    }
}

void TerminalProgress::update(double doneSeconds) {
    if (!terminal_ || !(total_ > 0)) return;
    const auto now = Clock::now();
    if (now < showFrom_ || (shown_ && now - drawn_ < kRedraw)) return;
    drawn_ = now;
    shown_ = true;
    const double fraction = std::clamp(doneSeconds / total_, 0.0, 1.0);
    char figures[96];
    std::snprintf(figures, sizeof figures, " %3d%%  %.0f of %.0f s of virtual time", static_cast<int>(fraction * 100),
                  doneSeconds, total_);
    write(kClearLine + progressBar(fraction) + figures);
}

void TerminalProgress::hide() {
    if (!shown_) return;
    shown_ = false;
    write(kClearLine);
}

}  // namespace cli
