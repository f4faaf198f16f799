// What the phone services cost the main thread, in the worst conditions they meet: an IIO file full of
// junk, a bus whose peer never answers (at start-up too), gpsd absent, silent or sending garbage, a vCard
// file with broken cards, a camera streaming large frames. Each benchmark reports its mean and, as the
// counter worst_us, the slowest single call seen; the promise is that none comes near one display interval
// (40 ms).
#include "devices/linux/PhoneServices.h"

#include <benchmark/benchmark.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>
#include <vector>

#include "devices/desktop/VCardReader.h"
#include "devices/linux/EvolutionAddressBook.h"
#include "devices/linux/Feedback.h"
#include "devices/linux/GpsdClient.h"
#include "devices/linux/GstCamera.h"
#include "devices/linux/IioAccelerometer.h"
#include "devices/linux/ModemManager.h"
#include "devices/linux/Peers.h"
#include "devices/linux/PhoneSensors.h"

namespace {

using Clock = std::chrono::steady_clock;

// Times each call of `body` and reports the slowest.
template <typename Body>
void timed(benchmark::State& state, Body body) {
    double worst = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        body();
        worst = std::max(worst, std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    state.counters["worst_us"] = worst;
}

struct Folder {
    std::filesystem::path path;
    Folder() {
        auto pattern = (std::filesystem::temp_directory_path() / "trelvo-bench-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    ~Folder() { std::filesystem::remove_all(path); }
};

void fakeAccelerometer(const std::filesystem::path& root, const char* xRaw) {
    const auto dir = root / "bus/iio/devices/iio:device0";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "in_accel_x_raw") << xRaw;
    std::ofstream(dir / "in_accel_y_raw") << "1000\n";
    std::ofstream(dir / "in_accel_z_raw") << "12\n";
    std::ofstream(dir / "in_accel_scale") << "0.00980665\n";
    std::ofstream(dir / "in_accel_mount_matrix") << "0, 1, 0; -1, 0, 0; 0, 0, 1\n";
}

void BM_IioAccelerometerRead(benchmark::State& state) {
    Folder sys;
    fakeAccelerometer(sys.path, state.range(0) ? "\xff junk \x01" : "-25\n");
    auto accel = linuxphone::IioAccelerometer::open(sys.path, [](const std::string&) {});
    timed(state, [&] { benchmark::DoNotOptimize(accel->read()); });
    state.SetLabel(state.range(0) ? "junk in a raw file" : "good readings");
}
BENCHMARK(BM_IioAccelerometerRead)->Arg(0)->Arg(1);

// A unix socket that takes connections and never says a word: a bus whose daemon hangs.
struct SilentBus {
    Folder dir;
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    std::string address;
    SilentBus() {
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const auto path = (dir.path / "bus").string();
        std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
        ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(fd, 64);
        address = "unix:path=" + path;
    }
    ~SilentBus() { ::close(fd); }
};

void BM_VibrateWithFeedbackdHanging(benchmark::State& state) {
    SilentBus bus;
    linuxphone::Feedback feedback({bus.address}, [](const std::string&) {});
    timed(state, [&] { feedback.vibrate(); });
}
BENCHMARK(BM_VibrateWithFeedbackdHanging)->Iterations(2000);

void BM_SendTextWithModemManagerHanging(benchmark::State& state) {
    SilentBus bus;
    linuxphone::ModemManager modems({bus.address}, [](const std::string&) {});
    timed(state, [&] {
        benchmark::DoNotOptimize(modems.canSendText());
        modems.sendText({"+41795550102"}, "I need a lift home.", [](int) {});
    });
}
BENCHMARK(BM_SendTextWithModemManagerHanging)->Iterations(2000);

// The start-up survey of the phone's services with both buses hanging: it waits for its limit (one display
// interval) and no longer.
void BM_StartUpSurveyWithBusesHanging(benchmark::State& state) {
    SilentBus session, system;
    const linuxphone::PhoneServiceOptions options{session.address, system.address, false};
    timed(state, [&] { benchmark::DoNotOptimize(linuxphone::surveyPhone(options, true)); });
}
BENCHMARK(BM_StartUpSurveyWithBusesHanging)->Iterations(20)->UseRealTime();

// The address book asked for while Evolution Data Server's bus hangs: the vCard file's people at once.
void BM_AddressBookWithEdsHanging(benchmark::State& state) {
    SilentBus bus;
    linuxphone::EvolutionAddressBook books(
        {bus.address}, [](const std::string&, const std::string&) { return std::vector<device::Person>{}; },
        [](const std::string&) {});
    timed(state, [&] { benchmark::DoNotOptimize(books.people()); });
}
BENCHMARK(BM_AddressBookWithEdsHanging)->Iterations(2000);

// A server on the loopback that takes every connection and never says a word: a gpsd that hangs.
class SilentGpsd {
public:
    SilentGpsd() {
        listener_ = peers::loopbackSocket(port_, 64);
        thread_ = std::thread([this] {
            for (int fd; (fd = ::accept(listener_, nullptr, nullptr)) >= 0;) taken_.push_back(fd);
        });
    }
    ~SilentGpsd() {
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
        thread_.join();
        for (const int fd : taken_) ::close(fd);
    }
    int port() const { return port_; }

private:
    int listener_ = -1, port_ = 0;
    std::vector<int> taken_;  // the accepting thread's until it is joined
    std::thread thread_;
};

// Start and stop of the location feed, with gpsd absent (nothing on the port), silent (connections taken,
// no report ever sent) or not answering (a listener whose queue is full, so the connection requests are
// dropped, as by a distant host behind a firewall): the destructor's join is the longest the main thread can
// wait on it.
void BM_GpsdClientStartStop(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0));
    std::optional<SilentGpsd> silent;
    int portNumber = 0, listener = -1;
    std::vector<int> queued;
    if (kind == 1) {
        portNumber = silent.emplace().port();
    } else {
        listener = peers::loopbackSocket(portNumber, kind == 0 ? 0 : 1);
        if (kind == 0) ::close(listener);  // the port is free: connections are refused
    }
    if (kind == 2) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<std::uint16_t>(portNumber));
        for (int i = 0; i < 4; ++i) {
            queued.push_back(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0));
            (void)::connect(queued.back(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
        }
    }
    const std::string port = std::to_string(portNumber);
    timed(state, [&] {
        linuxphone::GpsdClient client(
            {"127.0.0.1", port}, [](const device::LocationFix&) {}, [](const std::string&) {});
        std::this_thread::sleep_for(std::chrono::milliseconds(5));  // let it connect (or fail) first
    });
    for (const int fd : queued) ::close(fd);
    if (kind == 2) ::close(listener);
    state.SetLabel(kind == 0 ? "gpsd absent" : kind == 1 ? "gpsd silent" : "gpsd host not answering");
}
BENCHMARK(BM_GpsdClientStartStop)->Arg(0)->Arg(1)->Arg(2)->Iterations(40)->UseRealTime();

// A server on the loopback that greets as gpsd does and then sends, as fast as the client takes them, lines
// of garbage, reports with NaN and missing fields, and now and then a good report.
class GarbageGpsd {
public:
    GarbageGpsd() {
        listener_ = peers::loopbackSocket(port_);
        thread_ = std::thread([this] { serve(); });
    }
    ~GarbageGpsd() {
        stop_ = true;
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
        thread_.join();
    }
    std::string port() const { return std::to_string(port_); }

private:
    void serve() {
        const std::string greeting =
            "{\"class\":\"VERSION\",\"release\":\"3.22\",\"proto_major\":3,\"proto_minor\":14}\r\n";
        std::string lines;
        for (int i = 0; i < 50; ++i) {
            lines += "\x01\x02 not JSON at all \xff\xfe\r\n";
            lines += "{\"class\":\"TPV\",\"mode\":3,\"lat\":NaN,\"lon\":nan,\"eph\":NaN}\r\n";
            lines += "{\"class\":\"TPV\",\"mode\":3,\"lat\":\"north\",\"lon\":7.5}\r\n";
            lines += "{\"class\":\"TPV\",\"mode\":3,\"lon\":7.5,\"eph\":12.0}\r\n";
            lines += "{\"class\":\"TPV\",\"mode\":3,\"lat\":46.5,\"lon\":7.5,\"eph\":nan,\"epv\":NaN}\r\n";
        }
        while (!stop_) {
            const int fd = ::accept(listener_, nullptr, nullptr);
            if (fd < 0) return;
            bool open = ::send(fd, greeting.data(), greeting.size(), MSG_NOSIGNAL) > 0;
            while (open && !stop_) open = ::send(fd, lines.data(), lines.size(), MSG_NOSIGNAL) > 0;
            ::close(fd);
        }
    }
    int listener_ = -1, port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// The main thread's take of the fixes on each display tick while gpsd floods the reader thread with bad
// reports: the take waits at most for the reader's hand-over of one fix.
void BM_FixesTakenWhileGpsdSendsGarbage(benchmark::State& state) {
    GarbageGpsd server;
    linuxphone::PhoneSensors::Options options;
    options.sysfsRoot = "/nonexistent-sysfs-root";
    options.gpsd = linuxphone::GpsdEndpoint{"127.0.0.1", server.port()};
    linuxphone::PhoneSensors sensors(options, [](const std::string&) {});
    std::size_t fixes = 0;
    double worst = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        fixes += sensors.takeFixes().size();
        const auto took = Clock::now() - start;
        worst = std::max(worst, std::chrono::duration<double, std::micro>(took).count());
        state.SetIterationTime(std::chrono::duration<double>(took).count());
        std::this_thread::sleep_for(std::chrono::microseconds(200));  // the reader runs on meanwhile
    }
    if (fixes == 0) state.SkipWithError("no good report came through the garbage");
    state.counters["worst_us"] = worst;
    state.counters["fixes"] = static_cast<double>(fixes);
}
BENCHMARK(BM_FixesTakenWhileGpsdSendsGarbage)->Iterations(2000)->UseManualTime();

// The vCard file read at start-up, before the window shows: a phone's address book of 1000 cards, every
// other one broken (a line without a colon, text that is not UTF-8, a card left open), each broken card
// a log line.
void BM_VCardFileWithBrokenCards(benchmark::State& state) {
    Folder dir;
    const auto file = dir.path / "contacts.vcf";
    {
        std::ofstream out(file, std::ios::binary);
        for (int i = 0; i < 1000; ++i) {
            out << "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Person" << i << ";Ann;;;\r\nFN:Ann Person" << i << "\r\n";
            switch (i % 6) {
                case 1: out << "TEL;TYPE=CELL +41 79 555 " << i << "\r\n"; break;
                case 3: out << "NOTE:\xff\xfe\xfd\r\n"; break;
                case 5: out << "TEL:555 0" << i << "\r\n"; continue;  // left open: the next BEGIN:VCARD
                default: out << "TEL;TYPE=CELL:+41 79 555 " << i << "\r\n";
            }
            out << "END:VCARD\r\n";
        }
    }
    std::size_t logged = 0;
    timed(state,
          [&] { benchmark::DoNotOptimize(desktop::loadVCardFile(file, [&](const std::string&) { ++logged; })); });
    state.counters["log_lines_per_read"] = static_cast<double>(logged) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_VCardFileWithBrokenCards)->Unit(benchmark::kMillisecond);

void BM_CameraNewestFrame(benchmark::State& state) {
    linuxphone::GstCamera camera(
        "videotestsrc is-live=true pattern=ball ! video/x-raw,width=1280,height=720,framerate=30/1",
        [](const std::string&) {});
    camera.start();
    while (camera.running() && !camera.frameAt(0)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    timed(state, [&] { benchmark::DoNotOptimize(camera.frameAt(0)); });
    if (!camera.running()) state.SkipWithError("the test source did not start");
}
BENCHMARK(BM_CameraNewestFrame);

}  // namespace
