// The progress bar of a long single run: shown on a terminal only, only after its delay, gone at the end.
#include "cli/TerminalProgress.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

namespace {

using namespace std::chrono_literals;

// Everything written to the terminal's other side so far.
std::string drain(int fd) {
    std::string text;
    char buffer[512];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
    return text;
}

class PseudoTerminal {
public:
    PseudoTerminal() {
        main_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (main_ < 0 || ::grantpt(main_) != 0 || ::unlockpt(main_) != 0) return;
        const char* name = ::ptsname(main_);
        if (name) side_ = ::open(name, O_RDWR | O_NOCTTY);
        ::fcntl(main_, F_SETFL, O_NONBLOCK);
    }
    ~PseudoTerminal() {
        if (side_ >= 0) ::close(side_);
        if (main_ >= 0) ::close(main_);
    }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;
    bool ok() const { return side_ >= 0; }
    int terminal() const { return side_; }  // what the program writes to
    std::string shown() const { return drain(main_); }

private:
    int main_ = -1, side_ = -1;
};

TEST(TerminalProgress, ATerminalShowsTheBarOnceTheDelayHasPassedAndLosesItAtTheEnd) {
    PseudoTerminal pty;
    if (!pty.ok()) GTEST_SKIP() << "no pseudo-terminal here";
    {
        cli::TerminalProgress late(pty.terminal(), 100, 1h);
        late.update(50);
    }
    EXPECT_EQ(pty.shown(), "");  // a run that ends before the delay shows nothing at all
    {
        cli::TerminalProgress progress(pty.terminal(), 3600, 0s);
        progress.update(900);
        const auto bar = pty.shown();
        EXPECT_NE(bar.find("[########......................]"), std::string::npos) << bar;
        EXPECT_NE(bar.find(" 25%  900 of 3600 s"), std::string::npos) << bar;
        progress.update(1000);  // within a tenth of a second of the last drawing: not redrawn
        EXPECT_EQ(pty.shown(), "");
        progress.hide();
        EXPECT_EQ(pty.shown(), "\r\033[K");
    }
    EXPECT_EQ(pty.shown(), "");  // already hidden
}

TEST(TerminalProgress, WhatIsNotATerminalGetsNothing) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ::fcntl(ends[0], F_SETFL, O_NONBLOCK);
    {
        cli::TerminalProgress progress(ends[1], 100, 0s);
        progress.update(50);
        progress.update(100);
    }
    ::close(ends[1]);
    EXPECT_EQ(drain(ends[0]), "");
    ::close(ends[0]);
}

}  // namespace
