// What the phone services cost the main thread, in the worst conditions they meet: an IIO file full of
// junk, a bus whose peer never answers (at start-up too), gpsd absent or silent, a camera streaming large
// frames. Each
// benchmark reports its mean and, as the counter worst_us, the slowest single call seen; the promise is
// that none comes near one display interval (40 ms).
#include "devices/linux/PhoneServices.h"

#include <benchmark/benchmark.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "devices/linux/EvolutionAddressBook.h"
#include "devices/linux/Feedback.h"
#include "devices/linux/GpsdClient.h"
#include "devices/linux/GstCamera.h"
#include "devices/linux/IioAccelerometer.h"
#include "devices/linux/ModemManager.h"
#include "devices/linux/Peers.h"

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

// Start and stop of the location feed, with gpsd absent (nothing on the port) or silent (a listener that
// never sends a report): the destructor's join is the longest the main thread can wait on it.
void BM_GpsdClientStartStop(benchmark::State& state) {
    const bool silent = state.range(0) == 1;
    int portNumber = 0;
    const int listener = peers::loopbackSocket(portNumber, silent ? 64 : 0);
    if (!silent) ::close(listener);  // the port is free: connections are refused
    const std::string port = std::to_string(portNumber);
    timed(state, [&] {
        linuxphone::GpsdClient client(
            {"127.0.0.1", port}, [](const device::LocationFix&) {}, [](const std::string&) {});
        std::this_thread::sleep_for(std::chrono::milliseconds(5));  // let it connect (or fail) first
    });
    if (silent) ::close(listener);
    state.SetLabel(silent ? "gpsd silent" : "gpsd absent");
}
BENCHMARK(BM_GpsdClientStartStop)->Arg(0)->Arg(1)->Iterations(40)->UseRealTime();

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
