#pragma once
// A private D-Bus daemon per test (a config of our own, a socket in the test's scratch folder) and
// python-dbusmock services on it, standing in for feedbackd, ModemManager, GeoClue and Evolution Data Server
// (or the real services, started by the bus from their service files).

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "devices/linux/Peers.h"

namespace peers {

class PrivateBus {
public:
    // `services`: a folder of D-Bus service files the bus starts services from on demand, with `environment`
    // (entries "NAME=value") added to the daemon's, which the services it starts inherit.
    explicit PrivateBus(const ScratchFolder& dir, const std::string& name, const std::string& services = "",
                        const std::vector<std::string>& environment = {}) {
        const auto socket = dir / (name + "-bus");
        address_ = "unix:path=" + socket.string();
        const auto config = dir.write(
            name + "-bus.conf", R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>)" + address_ + R"(</listen>
  <auth>EXTERNAL</auth>)" + (services.empty() ? std::string() : "\n  <servicedir>" + services + "</servicedir>") +
                                    R"(
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)");
        daemon_ = std::make_unique<Process>(
            std::vector<std::string>{"/usr/bin/dbus-daemon", "--config-file=" + config.string(), "--nofork"},
            dir / (name + "-bus.out"), dir / (name + "-bus.err"), environment);
        waitFor([&] { return std::filesystem::exists(socket); }, std::chrono::seconds(10));
    }
    const std::string& address() const { return address_; }

    // Whether `busName` has an owner within `seconds`.
    bool waitForName(const std::string& busName, int seconds = 20) const {
        ScratchFolder out;
        Process wait({"/usr/bin/gdbus", "wait", "--address", address_, "--timeout", std::to_string(seconds), busName},
                     out / "out", out / "err");
        return wait.wait() == 0;
    }

private:
    std::string address_;
    std::unique_ptr<Process> daemon_;
};

// A unix socket that takes connections and never says a word: a bus whose daemon hangs.
class SilentBus {
public:
    explicit SilentBus(const ScratchFolder& dir) : fd_(::socket(AF_UNIX, SOCK_STREAM, 0)) {
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const auto path = (dir / "silent-bus").string();
        std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
        ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(fd_, 64);
        address_ = "unix:path=" + path;
    }
    ~SilentBus() { ::close(fd_); }
    SilentBus(const SilentBus&) = delete;
    SilentBus& operator=(const SilentBus&) = delete;
    const std::string& address() const { return address_; }

private:
    int fd_;
    std::string address_;
};

// Log lines from a service, which come on its worker thread.
struct Lines {
    std::mutex mutex;
    std::vector<std::string> lines;
    std::function<void(const std::string&)> sink() {
        return [this](const std::string& l) {
            std::lock_guard lock(mutex);
            lines.push_back(l);
        };
    }
    std::vector<std::string> all() {
        std::lock_guard lock(mutex);
        return lines;
    }
};

inline bool haveDBusMock() {
    return haveProgram("/usr/bin/dbus-daemon") && haveProgram("/usr/bin/gdbus") &&
           std::filesystem::exists("/usr/lib/python3/dist-packages/dbusmock");
}

// A dbusmock service from one of the templates in tests/devices/linux/dbus, with its method calls logged.
class MockService {
public:
    MockService(const ScratchFolder& dir, const PrivateBus& bus, const std::string& templateName,
                const std::string& parametersJson, bool systemBus)
        : log_(dir / (templateName + ".calls")) {
        process_ = std::make_unique<Process>(
            std::vector<std::string>{"/usr/bin/python3", "-m", "dbusmock", "--template",
                                     std::string(TRELVO_DBUS_MOCKS) + "/" + templateName + ".py", "-l", log_.string(),
                                     "-p", parametersJson},
            dir / (templateName + ".out"), dir / (templateName + ".err"),
            std::vector<std::string>{(systemBus ? "DBUS_SYSTEM_BUS_ADDRESS=" : "DBUS_SESSION_BUS_ADDRESS=") +
                                     bus.address()});
    }
    std::string calls() const { return readAll(log_); }
    void kill() { process_->kill(); }

private:
    std::filesystem::path log_;
    std::unique_ptr<Process> process_;
};

}  // namespace peers
