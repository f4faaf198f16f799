// Location fixes streamed into the simulated phone one at a time: delivered as if all had been handed over
// before launch, while the run loop never holds more than the next one.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/SimPhone.h"

namespace {

using device::fromSeconds;
using device::Nanos;

TEST(StreamedFixes, ArriveInTheOrderOfFixesAllQueuedAtStartAndOneAtATime) {
    testing_support::SimPhone phone;
    auto& device = phone.device();
    int made = 0;
    // A fix every second for a day.
    device.setLocationFixes([&made, next = Nanos{0}]() mutable -> std::optional<std::pair<Nanos, device::LocationFix>> {
        if (next >= fromSeconds(24 * 3600)) return std::nullopt;
        ++made;
        device::LocationFix fix;
        fix.latitude = device::toSeconds(next);  // tells the fixes apart
        const auto at = next;
        next += device::kSecond;
        return std::pair{at, fix};
    });

    std::vector<std::string> order;
    phone.loop().schedule(fromSeconds(3), [&] { order.push_back("event scheduled before the start"); });
    phone.runUntil(1.5);
    device.startLocationUpdates("outdoors", [&](const device::LocationFix& fix) {
        order.push_back("fix " + std::to_string(static_cast<int>(fix.latitude)) + " at " +
                        std::to_string(device::toSeconds(fix.timestamp)));
    });
    phone.loop().schedule(fromSeconds(3), [&] { order.push_back("event scheduled after the start"); });
    phone.runUntil(3.5);

    // Those due before the start arrive at once; among events due together the fixes keep the place they
    // took when updates started.
    const std::vector<std::string> expected{"fix 0 at 1.500000", "fix 1 at 1.500000",
                                            "fix 2 at 2.000000", "event scheduled before the start",
                                            "fix 3 at 3.000000", "event scheduled after the start"};
    EXPECT_EQ(order, expected);

    // Nothing piles up: after an hour the loop holds the next fix only, made just before it is due.
    phone.runUntil(3600.5);
    EXPECT_EQ(made, 3602);
    EXPECT_LE(phone.loop().pendingCount(), 1u);
}

// A fix every second from `first` on, its latitude telling the source apart.
sim::SimDevice::FixSource everySecondFrom(Nanos first, double latitude) {
    return [next = first, latitude]() mutable -> std::optional<std::pair<Nanos, device::LocationFix>> {
        device::LocationFix fix;
        fix.latitude = latitude;
        const auto at = next;
        next += device::kSecond;
        return std::pair{at, fix};
    };
}

TEST(StreamedFixes, ANewSourceReplacesTheOneBefore) {
    testing_support::SimPhone phone;
    auto& device = phone.device();
    std::vector<std::pair<double, double>> got;  // (time, latitude)
    device.setLocationFixes(everySecondFrom(0, 1));
    device.startLocationUpdates("outdoors", [&](const device::LocationFix& fix) {
        got.emplace_back(device::toSeconds(fix.timestamp), fix.latitude);
    });
    phone.runUntil(1.5);
    device.setLocationFixes(everySecondFrom(fromSeconds(2.5), 2));
    phone.runUntil(4);
    const std::vector<std::pair<double, double>> expected{{0, 1}, {1, 1}, {2.5, 2}, {3.5, 2}};
    EXPECT_EQ(got, expected);
}

}  // namespace
