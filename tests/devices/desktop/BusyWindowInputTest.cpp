// A window whose loop never catches up (a display tick that takes longer than its interval, as on a slow
// machine or under a sanitizer) still takes its input: the window's events are read in the clock's wait,
// and an overdue loop must come round to it. SDL's offscreen driver stands in for a display.
#include <gtest/gtest.h>

#include <SDL.h>
#include <stdlib.h>

#include <chrono>
#include <thread>
#include <variant>

#include "devices/desktop/KeyboardSensors.h"
#include "devices/desktop/WindowDevice.h"
#include "platform/device/Input.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/session/Session.h"
#include "support/ScratchFolder.h"

namespace {

using namespace std::chrono_literals;

TEST(BusyWindow, InputReachesTheAppWhileATimerRunsBehindItsInterval) {
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    testing_support::ScratchFolder dir;
    desktop::WindowDevice::Options options;
    options.scale = 1;
    options.storageFolder = dir / "state";
    options.sensors = std::make_unique<desktop::KeyboardSensors>();
    auto device = std::make_shared<desktop::WindowDevice>(std::move(options));
    platform::Session session(device);
    auto& loop = session.loop();

    // Every 10 ms, 20 ms of work: the timer is overdue whenever the loop looks. After 2 s of it the loop is
    // stopped, so a loop that never takes its input fails the test instead of hanging it.
    int ticks = 0;
    auto tick = foundation::Timer::scheduledTimer(0.01, nullptr, [&] {
        std::this_thread::sleep_for(20ms);
        if (++ticks >= 100) loop.stop();
    });
    bool quit = false;
    int ticksAtQuit = -1;
    loop.setInputHandler([&](const device::InputEvent& event) {
        if (!std::holds_alternative<device::Quit>(event)) return;
        quit = true;
        ticksAtQuit = ticks;
        loop.stop();
    });
    loop.runFor(device::fromSeconds(0.1));
    ASSERT_GE(ticks, 1);
    const int ticksAtSend = ticks;
    SDL_Event event{};
    event.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
    loop.runFor(device::fromSeconds(1.0));
    tick->invalidate();
    ::unsetenv("SDL_VIDEODRIVER");
    ASSERT_TRUE(quit) << "the window's input was never taken; " << ticks << " ticks ran";
    // Taken within a few turns, not once the timer has caught up (it never does). Counted in the timer's
    // turns rather than in seconds, so a loaded machine that stretches each turn does not fail it.
    EXPECT_LE(ticksAtQuit - ticksAtSend, 3);
}

}  // namespace
