#pragma once
// A progress bar for one long run: drawn on a terminal once the run has taken a few seconds of the wall clock,
// redrawn at most ten times a second and removed at the end. Nothing at all when the descriptor is not a
// terminal, so what is redirected to a file stays as it is.

#include <chrono>
#include <string>

namespace cli {

// "[#########.....................]": `fraction` (0 to 1) of the bar filled.
std::string progressBar(double fraction);

class TerminalProgress {
public:
    using Clock = std::chrono::steady_clock;

    // A run of `totalSeconds` of virtual time, shown on `fd` once `after` has passed.
    TerminalProgress(int fd, double totalSeconds, Clock::duration after = std::chrono::seconds(2));
    ~TerminalProgress();  // removes the bar
    TerminalProgress(const TerminalProgress&) = delete;
    TerminalProgress& operator=(const TerminalProgress&) = delete;

    // `doneSeconds` of virtual time have run.
    void update(double doneSeconds);
    // Takes the bar off the terminal until the next update (before other text goes to the same terminal).
    void hide();

private:
    void write(const std::string& text) const;

    int fd_;
    bool terminal_;
    double total_;
    Clock::time_point showFrom_, drawn_{};
    bool shown_ = false;
};

}  // namespace cli
