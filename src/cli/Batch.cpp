#include "cli/Batch.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>

#include "cli/Interruption.h"
#include "cli/PendingFile.h"
#include "cli/Scenario.h"
#include "cli/TerminalProgress.h"

extern char** environ;

namespace cli {
namespace {

namespace fs = std::filesystem;

// A descriptor closed when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(Descriptor&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& o) noexcept {
        if (this != &o) {
            reset();
            fd_ = std::exchange(o.fd_, -1);
        }
        return *this;
    }
    int get() const { return fd_; }
    void reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

class SpawnActions {
public:
    SpawnActions() { posix_spawn_file_actions_init(&actions_); }
    ~SpawnActions() { posix_spawn_file_actions_destroy(&actions_); }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;
    void dup(int from, int to) { posix_spawn_file_actions_adddup2(&actions_, from, to); }
    const posix_spawn_file_actions_t* get() const { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
};

constexpr int kProgressFd = 3;  // where a run writes its progress lines

struct Run {
    fs::path scenario;
    BatchPaths paths;
    pid_t pid = -1;
    Descriptor progress, errors;
    std::string pendingProgress;
    double fraction = 0;
    bool started = false, finished = false;
    int status = 0;  // the run's exit status
    std::string messages;
    std::unique_ptr<PendingFile> journal;
    bool wroteJournal = false;
};

fs::path prefixed(const fs::path& file, const std::string& stem) {
    return file.parent_path() / (stem + "." + file.filename().string());
}

std::vector<std::string> arguments(const Run& run) {
    const auto& o = run.paths.options;
    std::vector<std::string> args{"trelvo", "simulate", run.scenario.string()};
    if (o.json) args.emplace_back("--json");
    const std::pair<const char*, const fs::path*> paths[] = {{"--state-dir", &o.stateDir},
                                                             {"--screenshots", &o.screenshots},
                                                             {"--animation", &o.animation},
                                                             {"--report", &o.report}};
    for (auto& [flag, path] : paths)
        if (!path->empty()) {
            args.emplace_back(flag);
            args.push_back(path->string());
        }
    args.emplace_back("--progress-fd");
    args.push_back(std::to_string(kProgressFd));
    return args;
}

void start(Run& run, const std::string& program) {
    // Under a temporary name until the run has written something: a rejected scenario keeps an earlier
    // journal of the same name. Mode 0600: it holds the contact's number.
    try {
        run.journal = std::make_unique<PendingFile>(run.paths.journal, 0600);
    } catch (const std::system_error& e) {
        throw ScenarioError(run.paths.journal.string() + ": cannot write the journal: " + e.code().message());
    }
    Descriptor journal(::open(run.journal->temporary().c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC));
    if (journal.get() < 0)
        throw ScenarioError(run.paths.journal.string() + ": cannot write the journal: " + std::strerror(errno));
    char errorsName[] = "/tmp/trelvo-messages-XXXXXX";
    run.errors = Descriptor(::mkostemp(errorsName, O_CLOEXEC));
    if (run.errors.get() < 0)
        throw std::runtime_error(std::string("cannot make a temporary file: ") + std::strerror(errno));
    ::unlink(errorsName);  // only the descriptor is needed
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::runtime_error(std::string("cannot make a pipe: ") + std::strerror(errno));
    run.progress = Descriptor(pipeEnds[0]);
    Descriptor progressWrite(pipeEnds[1]);
    // The writing end blocks in the run, which writes little; only the reading end here is non-blocking.
    ::fcntl(progressWrite.get(), F_SETFL, 0);

    SpawnActions actions;
    actions.dup(journal.get(), STDOUT_FILENO);
    actions.dup(run.errors.get(), STDERR_FILENO);
    actions.dup(progressWrite.get(), kProgressFd);
    auto args = arguments(run);
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int rc = ::posix_spawn(&run.pid, program.c_str(), actions.get(), nullptr, argv.data(), environ);
    if (rc != 0) throw std::runtime_error("cannot start " + program + ": " + std::strerror(rc));
    run.started = true;
}

void readProgress(Run& run) {
    char buf[256];
    for (;;) {
        const auto n = ::read(run.progress.get(), buf, sizeof buf);
        if (n <= 0) break;
        run.pendingProgress.append(buf, static_cast<std::size_t>(n));
    }
    std::size_t newline;
    while ((newline = run.pendingProgress.find('\n')) != std::string::npos) {
        run.fraction = std::clamp(std::strtod(run.pendingProgress.c_str(), nullptr), 0.0, 1.0);
        run.pendingProgress.erase(0, newline + 1);
    }
}

void collect(Run& run, int waitStatus) {
    run.finished = true;
    run.fraction = 1;
    run.status = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 1;
    if (WIFSIGNALED(waitStatus))
        run.messages =
            run.scenario.string() + ": the run was ended by signal " + std::to_string(WTERMSIG(waitStatus)) + "\n";
    char buf[4096];
    off_t offset = 0;
    for (;;) {
        const auto n = ::pread(run.errors.get(), buf, sizeof buf, offset);
        if (n <= 0) break;
        run.messages.append(buf, static_cast<std::size_t>(n));
        offset += n;
    }
    run.errors.reset();
    run.progress.reset();
    std::error_code ec;
    if (run.journal && std::filesystem::file_size(run.journal->temporary(), ec) > 0 && !ec) {
        try {
            run.journal->commit();
            run.wroteJournal = true;
        } catch (const std::exception& e) {
            run.messages += std::string(e.what()) + "\n";
            if (run.status == 0) run.status = 1;
        }
    }
}

// Redraws the bar when what it shows has changed.
void drawBar(const std::vector<Run>& runs, std::string& shown) {
    double total = 0;
    std::size_t done = 0;
    for (auto& r : runs) {
        total += r.fraction;
        done += r.finished;
    }
    const double fraction = total / static_cast<double>(runs.size());
    std::string bar = "\r" + progressBar(fraction) + " ";
    bar += std::to_string(done) + "/" + std::to_string(runs.size()) + " scenarios  " +
           std::to_string(static_cast<int>(fraction * 100)) + "%";
    if (bar == shown) return;
    shown = bar;
    std::cerr << bar << std::flush;
}

}  // namespace

// The scenario's name in its outputs' names: its file name without ".json", which must stay inside the
// batch folders ("...json" would give "..").
static std::string outputName(const fs::path& scenario) {
    auto stem = scenario.stem().string();
    if (stem.empty() || stem == "." || stem == "..")
        throw ScenarioError(
            scenario.string() +
            ": a scenario run with others needs a name of its own before \".json\" for its outputs; rename the file");
    return stem;
}

BatchPaths batchPaths(const fs::path& scenario, const RunOptions& shared) {
    const auto stem = outputName(scenario);
    BatchPaths p;
    p.options = shared;
    p.options.progressFd = -1;
    if (!shared.stateDir.empty()) p.options.stateDir = shared.stateDir / stem;
    if (!shared.screenshots.empty()) p.options.screenshots = shared.screenshots / stem;
    if (!shared.animation.empty()) p.options.animation = prefixed(shared.animation, stem);
    if (!shared.report.empty()) p.options.report = prefixed(shared.report, stem);
    const fs::path folder = !shared.report.empty()      ? shared.report.parent_path()
                            : !shared.animation.empty() ? shared.animation.parent_path()
                                                        : shared.screenshots;
    p.journal = folder / (stem + (shared.json ? ".journal.jsonl" : ".journal.txt"));
    return p;
}

int runBatch(const std::string& program, const std::vector<fs::path>& scenarios, const RunOptions& shared) {
    std::vector<Run> runs(scenarios.size());
    std::map<std::string, fs::path> stems;
    for (std::size_t i = 0; i < scenarios.size(); ++i) {
        if (scenarios[i] == kStandardInput)
            throw ScenarioError("-: standard input holds one scenario, which runs alone; give the others as files");
        const auto stem = outputName(scenarios[i]);
        if (auto [it, fresh] = stems.emplace(stem, scenarios[i]); !fresh)
            throw ScenarioError(scenarios[i].string() + ": has the same name as " + it->second.string() +
                                "; the outputs of scenarios run together are told apart by their names");
        runs[i].scenario = scenarios[i];
        runs[i].paths = batchPaths(scenarios[i], shared);
    }
    prepareOutputs(shared);
    for (auto& r : runs)
        if (!r.paths.journal.parent_path().empty()) fs::create_directories(r.paths.journal.parent_path());

    const std::size_t parallel = std::max(1u, std::thread::hardware_concurrency());
    const bool bar = ::isatty(STDERR_FILENO);
    std::string barShown;
    std::size_t next = 0, running = 0;
    while (next < runs.size() || running > 0) {
        while (running < parallel && next < runs.size()) {
            auto& r = runs[next++];
            try {
                start(r, program);
                ++running;
            } catch (const std::exception& e) {
                r.finished = true;
                r.fraction = 1;
                r.status = dynamic_cast<const ScenarioError*>(&e) ? 2 : 1;
                r.messages = std::string(e.what()) + "\n";
            }
        }
        if (const int signal = interruption()) {
            // Each run removes its own temporary outputs; this waits for them and removes the journals.
            for (auto& r : runs)
                if (r.started && !r.finished) ::kill(r.pid, SIGTERM);
            for (auto& r : runs)
                if (r.started && !r.finished) ::waitpid(r.pid, nullptr, 0);
            if (bar) std::cerr << "\r\033[K" << std::flush;
            throw InterruptedError(signal);
        }
        std::vector<pollfd> fds;
        for (auto& r : runs)
            if (r.started && !r.finished) fds.push_back({r.progress.get(), POLLIN, 0});
        ::poll(fds.data(), fds.size(), 100);
        for (auto& r : runs) {
            if (!r.started || r.finished) continue;
            readProgress(r);
            int waitStatus = 0;
            if (::waitpid(r.pid, &waitStatus, WNOHANG) == r.pid) {
                collect(r, waitStatus);
                --running;
            }
        }
        if (bar) drawBar(runs, barShown);
    }
    if (bar) std::cerr << "\r\033[K" << std::flush;

    int status = 0;
    for (auto& r : runs) {
        std::cerr << r.messages;
        const char* verdict = r.status == 0 ? "done" : r.status == 2 ? "rejected" : "failed";
        std::cout << r.scenario.string() << ": " << verdict
                  << (r.wroteJournal ? "; journal " + r.paths.journal.string() : std::string("; no journal written"))
                  << '\n';
        if (r.status != 0 && r.status != 2)
            status = 1;
        else if (r.status == 2 && status == 0)
            status = 2;
    }
    std::cout.flush();
    return status;
}

}  // namespace cli
