#pragma once
// Helpers for tests that run the phone services against real peers: a scratch folder, child processes
// (gpsd, gpsfake, dbus-daemon, mock services) that are killed with their process group when the test ends,
// free TCP ports, and waiting for a condition with a deadline.

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/ScratchFolder.h"

extern char** environ;

namespace peers {

using testing_support::readAll;
using testing_support::ScratchFolder;

inline bool haveProgram(const std::string& path) { return ::access(path.c_str(), X_OK) == 0; }

// A child process in a process group of its own, output to files; killed (the whole group) on destruction.
class Process {
public:
    Process(std::vector<std::string> args, const std::filesystem::path& out, const std::filesystem::path& err,
            const std::vector<std::string>& extraEnvironment = {}) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attr, 0);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        // The extra entries replace the test's own of the same name.
        std::vector<std::string> env(extraEnvironment);
        auto overridden = [&](const std::string& entry) {
            const auto name = entry.substr(0, entry.find('=') + 1);
            for (const auto& e : extraEnvironment)
                if (e.rfind(name, 0) == 0) return true;
            return false;
        };
        for (char** e = environ; *e; ++e)
            if (!overridden(*e)) env.emplace_back(*e);
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        const int rc = posix_spawn(&pid_, argv[0], &actions, &attr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
        if (rc != 0) throw std::runtime_error("cannot start " + args[0]);
    }
    ~Process() { kill(); }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    void kill(int signal = SIGKILL) {
        if (pid_ <= 0) return;
        ::kill(-pid_, signal);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    // Whether the process ends by itself within `d` (it is then reaped, and nothing is left to kill).
    bool endsWithin(std::chrono::milliseconds d) {
        const auto deadline = std::chrono::steady_clock::now() + d;
        while (pid_ > 0) {
            if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                return true;
            }
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }
    // Waits for the process to end by itself; its exit status, or -1.
    int wait() {
        int status = 0;
        if (pid_ <= 0 || ::waitpid(pid_, &status, 0) != pid_) return -1;
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
};

// A TCP socket on the loopback, bound to a port the system chose (given back in `port`), listening with
// `backlog` unless that is 0.
inline int loopbackSocket(int& port, int backlog = 4) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    if (backlog > 0) ::listen(fd, backlog);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    port = ntohs(addr.sin_port);
    return fd;
}

// A TCP port on the loopback for a peer to listen on. It comes from below the kernel's ephemeral range, so no
// outgoing connection or other bind-to-any-port can take it before the peer binds, and it is free on both
// 127.0.0.1 and ::1 (clients of "localhost" may try either). Test processes run in parallel: a lock file per
// port, held until this process ends, keeps two of them from choosing the same one.
inline int freePort() {
    static std::mutex mutex;
    static std::vector<int> heldLocks;
    std::lock_guard lock(mutex);
    auto freeOn = [](int family, int port) {
        const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return family == AF_INET6;  // no IPv6 at all: nothing can take the port there
        const int one = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        int rc;
        if (family == AF_INET) {
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            a.sin_port = htons(static_cast<std::uint16_t>(port));
            rc = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        } else {
            ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &one, sizeof one);
            sockaddr_in6 a{};
            a.sin6_family = AF_INET6;
            a.sin6_addr = in6addr_loopback;
            a.sin6_port = htons(static_cast<std::uint16_t>(port));
            rc = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
            if (rc != 0 && errno == EADDRNOTAVAIL) rc = 0;  // no ::1 on this machine
        }
        ::close(fd);
        return rc == 0;
    };
    std::random_device seed;
    std::mt19937 random(seed());
    std::uniform_int_distribution<int> pick(20000, 32000);
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const int port = pick(random);
        const auto lockPath = "/tmp/trelvo-test-port-" + std::to_string(port) + ".lock";
        const int lockFd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (lockFd < 0) continue;
        if (::flock(lockFd, LOCK_EX | LOCK_NB) != 0 || !freeOn(AF_INET, port) || !freeOn(AF_INET6, port)) {
            ::close(lockFd);
            continue;
        }
        heldLocks.push_back(lockFd);
        return port;
    }
    throw std::runtime_error("no free loopback port between 20000 and 32000");
}

// gpsd started by gpsfake on a private port, replaying one receiver log (`once`: a single pass, then it ends).
// gpsfake names its control socket after its own process id in $TMPDIR; a socket left behind by an earlier,
// killed run whose id came round again would pass for the new gpsd's and the log's device would never be added.
// So each run gets a folder of its own for it.
class GpsFake {
public:
    GpsFake(const ScratchFolder& dir, int port, const std::string& logPath, bool once)
        : errors_(dir / ("gpsfake-" + std::to_string(runs_) + ".err")), process_(start(dir, port, logPath, once)) {}
    void kill() { process_->kill(); }
    void waitForEnd() { process_->wait(); }
    // What gpsfake and its gpsd said on stderr, for a failure's message.
    std::string errors() const { return "gpsfake's stderr:\n" + readAll(errors_); }

private:
    std::unique_ptr<Process> start(const ScratchFolder& dir, int port, const std::string& logPath, bool once) {
        const auto run = std::to_string(runs_++);
        const auto tmp = dir / ("gpsfake-" + run + ".tmp");
        std::filesystem::create_directories(tmp);
        // -n: gpsd reads the log at once; 0.05 s between sentences leaves time for the client to connect.
        std::vector<std::string> args{
            "/usr/bin/gpsfake", "-P", std::to_string(port), "-n", "-c", "0.05", "-W", "1", "-q"};
        if (once) args.push_back("-1");
        args.push_back(logPath);
        return std::make_unique<Process>(
            args, dir / ("gpsfake-" + run + ".out"), errors_,
            std::vector<std::string>{"PATH=/usr/sbin:/usr/bin:/sbin:/bin", "TMPDIR=" + tmp.string()});
    }
    static inline int runs_ = 0;
    std::filesystem::path errors_;
    std::unique_ptr<Process> process_;
};

// The reports gpsd itself prints for its clients, as `gpspipe -w` shows them, from the gpsd on `port`. gpspipe
// gives up at once when nothing listens there yet, so it is started again until it stays connected; it ends
// when gpsd goes away.
class GpsPipe {
public:
    GpsPipe(const ScratchFolder& dir, int port) : out_(dir / "gpspipe.out"), errors_(dir / "gpspipe.err") {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        do {
            process_ = std::make_unique<Process>(std::vector<std::string>{"/usr/bin/gpspipe", "-w", "-o", out_.string(),
                                                                          "localhost:" + std::to_string(port)},
                                                 dir / "gpspipe.stdout", errors_);
        } while (process_->endsWithin(std::chrono::milliseconds(300)) && std::chrono::steady_clock::now() < deadline);
    }
    // Everything it printed, once gpsd has gone away.
    std::string reports() {
        process_->wait();
        return readAll(out_);
    }
    std::string errors() const { return "gpspipe's stderr:\n" + readAll(errors_); }

private:
    std::filesystem::path out_, errors_;
    std::unique_ptr<Process> process_;
};

// Polls `done` until it holds or `timeout` passes; whether it held.
inline bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

}  // namespace peers
