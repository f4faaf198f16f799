#pragma once
// Programs an end-to-end test runs beside itself: an X server of its own (Xvfb), `trelvo run` in it, and
// xdotool to click. Each is ended when its owner goes.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace testing_support {

// A child process; killed (and reaped) when this goes, unless it has ended.
class LiveProgram {
public:
    // `environment` entries ("NAME=value") replace or add to the test's own; stdout and stderr go to
    // `output` (appended) when given. `extraFd`: a descriptor the child gets as fd 3.
    LiveProgram(const std::vector<std::string>& argv, const std::vector<std::string>& environment = {},
                const std::filesystem::path& output = {}, int extraFd = -1) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (!output.empty()) {
            posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                             0644);
            posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        }
        if (extraFd >= 0) posix_spawn_file_actions_adddup2(&actions, extraFd, 3);
        std::vector<std::string> args = argv;
        std::vector<char*> cargv;
        for (auto& a : args) cargv.push_back(a.data());
        cargv.push_back(nullptr);
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            bool replaced = false;
            for (auto& a : environment)
                replaced = replaced || entry.compare(0, a.find('=') + 1, a, 0, a.find('=') + 1) == 0;
            if (!replaced) env.push_back(entry);
        }
        env.insert(env.end(), environment.begin(), environment.end());
        std::vector<char*> cenv;
        for (auto& e : env) cenv.push_back(e.data());
        cenv.push_back(nullptr);
        const int rc = posix_spawnp(&pid_, cargv[0], &actions, nullptr, cargv.data(), cenv.data());
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) throw std::runtime_error("cannot start " + argv[0]);
    }
    ~LiveProgram() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    LiveProgram(const LiveProgram&) = delete;
    LiveProgram& operator=(const LiveProgram&) = delete;

    pid_t pid() const { return pid_; }
    void signal(int sig) const {
        if (pid_ > 0) ::kill(pid_, sig);
    }
    // The exit status once it has ended within `patience`; -100 - the signal when a signal ended it, -2
    // when it is still running.
    int wait(std::chrono::milliseconds patience) {
        const auto until = std::chrono::steady_clock::now() + patience;
        for (;;) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = 0;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -100 - WTERMSIG(status);
            }
            if (std::chrono::steady_clock::now() >= until) return -2;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

private:
    pid_t pid_ = 0;
};

// Runs a program to its end; its exit status (-1 for a signal).
inline int runToEnd(const std::vector<std::string>& argv, const std::vector<std::string>& environment = {},
                    const std::filesystem::path& output = {}) {
    LiveProgram program(argv, environment, output);
    return program.wait(std::chrono::seconds(60));
}

// An X server of the test's own on a free display.
class VirtualDisplay {
public:
    VirtualDisplay(int width, int height) {
        int fds[2];
        if (::pipe(fds) != 0) throw std::runtime_error("pipe");
        server_ = std::make_unique<LiveProgram>(
            std::vector<std::string>{"Xvfb", "-displayfd", "3", "-screen", "0",
                                     std::to_string(width) + "x" + std::to_string(height) + "x24", "-nolisten", "tcp",
                                     "-noreset"},
            std::vector<std::string>{}, std::filesystem::path("/dev/null"), fds[1]);
        ::close(fds[1]);
        std::string number;
        char c = 0;
        while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(fds[0]);
        if (number.empty()) throw std::runtime_error("Xvfb did not start");
        name_ = ":" + number;
    }
    const std::string& name() const { return name_; }

private:
    std::unique_ptr<LiveProgram> server_;
    std::string name_;
};

// Waits up to `patience` for `done`, checking every 20 ms; returns whether it came true.
inline bool eventually(const std::function<bool()>& done, std::chrono::milliseconds patience) {
    const auto until = std::chrono::steady_clock::now() + patience;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// The id of the visible window titled exactly `title` (xdotool, in `environment`'s display), waiting up to
// `patience` for it; empty when none came. `scratch` is a file the search may write.
inline std::string visibleWindow(const std::string& title, const std::vector<std::string>& environment,
                                 const std::filesystem::path& scratch, std::chrono::milliseconds patience) {
    std::string window;
    eventually(
        [&] {
            std::filesystem::remove(scratch);
            if (runToEnd({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"}, environment, scratch) !=
                0)
                return false;
            std::ifstream in(scratch);
            std::getline(in, window);
            return !window.empty();
        },
        patience);
    return window;
}

}  // namespace testing_support
