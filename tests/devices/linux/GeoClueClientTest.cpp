// Location from GeoClue2 when there is no gpsd: its locations become the app's fixes (with no vertical
// accuracy: -1, invalid), through a python-dbusmock stand-in on a private system bus; a service that errors,
// never answers or is not there gives one log line and no fixes.
#include "devices/linux/GeoClueClient.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "devices/linux/DBusPeers.h"
#include "devices/linux/PhoneSensors.h"
#include "devices/linux/PhoneServices.h"

namespace {

using namespace std::chrono_literals;
using peers::Lines;

// The rules of the conversion: a position that is not a number or out of range gives no fix at
// all, while an unusable accuracy or speed becomes -1 and an unusable altitude 0, and the fix
// stands.
TEST(GeoClueFix, LocationsBecomeFixesWithoutAVerticalAccuracy) {
    struct Case {
        const char* name;
        // The values are in the order latitude, longitude, accuracy, altitude, speed, as the first
        // row shows.
        linuxphone::GeoClueLocation location;
        bool fix;
        double horizontal, altitude, speed;
    };
    // In "negative accuracy" all three extras are unusable: -3 becomes -1, the NaN altitude
    // becomes 0 and the infinite speed -1, yet the position is still delivered. The zeros in rows
    // without a fix are fillers and are not compared.
    const Case cases[] = {
        {"everything", {46.5, 7.5, 12, 430, 1.4}, true, 12, 430, 1.4},
        {"no altitude (GeoClue's -DBL_MAX)", {46.5, 7.5, 12, -DBL_MAX, 1.4}, true, 12, 0, 1.4},
        {"unknown speed", {46.5, 7.5, 12, 430, -1}, true, 12, 430, -1},
        {"accuracy not a number", {46.5, 7.5, NAN, 430, NAN}, true, -1, 430, -1},
        {"negative accuracy", {46.5, 7.5, -3, NAN, INFINITY}, true, -1, 0, -1},
        {"latitude not a number", {NAN, 7.5, 12, 430, 1.4}, false, 0, 0, 0},
        {"latitude out of range", {91, 7.5, 12, 430, 1.4}, false, 0, 0, 0},
        {"longitude out of range", {46.5, -180.5, 12, 430, 1.4}, false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto fix = linuxphone::fixFromGeoClue(c.location);
        // An ASSERT, because a row that expects a fix goes on to dereference it.
        ASSERT_EQ(fix.has_value(), c.fix);
        if (!fix) continue;
        // Each row with a fix uses this position, and it is passed through unchanged, so exact
        // comparison is right.
        EXPECT_EQ(fix->latitude, 46.5);
        EXPECT_EQ(fix->longitude, 7.5);
        EXPECT_EQ(fix->horizontalAccuracy, c.horizontal);
        EXPECT_EQ(fix->verticalAccuracy, -1);
        EXPECT_EQ(fix->altitude, c.altitude);
        EXPECT_EQ(fix->speed, c.speed);
    }
}

// As in the other D-Bus tests, a skip in SetUp keeps the body from running, and the scratch folder
// outlives the buses made in it.
class GeoClue : public ::testing::Test {
protected:
    void SetUp() override {
        if (!peers::haveDBusMock())
            GTEST_SKIP() << "dbus-daemon, gdbus or python3-dbusmock is missing (scripts/setup-debian.sh installs them)";
    }
    peers::ScratchFolder dir;
};

// Without gpsd the survey finds GeoClue and the phone's sensors take their fixes from it.
TEST_F(GeoClue, WithoutGpsdItsLocationsAreThePhonesFixes) {
    peers::PrivateBus system(dir, "system");
    // Three locations but two fixes: the middle one has latitude 91 and must be dropped. The nulls
    // of the third must come out as altitude 0 and speed -1.
    peers::MockService geoclue(dir, system, "geoclue2",
                               R"({"locations": [[47.0, 8.5, 12.0, 430.0, 1.4], [91.0, 8.5, 5.0, 0, 0],
                                                 [47.0001, 8.5, 30.0, null, null]]})",
                               true);
    ASSERT_TRUE(system.waitForName("org.freedesktop.GeoClue2"));
    // The session bus address leads nowhere, so what the survey finds comes from the private
    // system bus.
    const linuxphone::PhoneServiceOptions services{"unix:path=" + (dir / "no-bus").string(), system.address(), false};
    const auto survey = linuxphone::surveyPhone(services, false, 2000ms);
    ASSERT_EQ(survey.geoClue, linuxphone::Presence::Present);

    Lines log;
    linuxphone::PhoneSensors::Options options;
    // A folder that does not exist keeps the sensors of the machine running the test out of it;
    // the log then also has a line about the accelerometer.
    options.sysfsRoot = dir / "no-sysfs";
    options.geoClue = survey.geoClue;
    options.systemBus = system.address();
    linuxphone::PhoneSensors sensors(options, log.sink());
    // True as soon as a source is chosen, before the first fix has come.
    ASSERT_TRUE(sensors.hasLocation());
    std::vector<device::LocationFix> fixes;
    ASSERT_TRUE(peers::waitFor(
        [&] {
            // Each call hands over the fixes that came since the last one, so they are gathered
            // across the polls; the two may arrive in different polls.
            for (auto& f : sensors.takeFixes()) fixes.push_back(f);
            return fixes.size() >= 2;
        },
        5000ms))
        << geoclue.calls();
    ASSERT_EQ(fixes.size(), 2u);
    EXPECT_EQ(fixes[0].latitude, 47.0);
    EXPECT_EQ(fixes[0].horizontalAccuracy, 12.0);
    EXPECT_EQ(fixes[0].verticalAccuracy, -1);
    EXPECT_EQ(fixes[0].altitude, 430.0);
    EXPECT_EQ(fixes[0].speed, 1.4);
    // This latitude belongs to the third location, which shows that the one out of range was left
    // out and not clamped.
    EXPECT_EQ(fixes[1].latitude, 47.0001);
    EXPECT_EQ(fixes[1].horizontalAccuracy, 30.0);
    EXPECT_EQ(fixes[1].altitude, 0);
    EXPECT_EQ(fixes[1].speed, -1);
    // The app is named and asks for the best accuracy.
    const auto calls = geoclue.calls();
    EXPECT_NE(calls.find("org.freedesktop.GeoClue2.Client.DesktopId \"app.trelvo.Trelvo\""), std::string::npos)
        << calls;
    EXPECT_NE(calls.find("org.freedesktop.GeoClue2.Client.RequestedAccuracyLevel 8"), std::string::npos) << calls;
    // Besides the missing accelerometer's: one line for the choice of source, one for the location out of range.
    std::vector<std::string> lines;
    // Keeps only the lines about GeoClue. Their order matters below: the choice of source is
    // logged before any location arrives.
    for (auto& l : log.all())
        if (l.find("GeoClue") != std::string::npos) lines.push_back(l);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("location comes from GeoClue"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("without a valid position"), std::string::npos) << lines[1];
}

// GeoClue stopped while the app runs and started again: one log line, and the new service's locations reach
// the app (the client asks the new manager for a client of its own).
TEST_F(GeoClue, AServiceThatGoesAndComesBackGivesOneLogLineAndItsLocationsAgain) {
    peers::PrivateBus system(dir, "system");
    const std::string locations = R"({"locations": [[47.0, 8.5, 12.0, 430.0, 1.4]]})";
    auto geoclue = std::make_unique<peers::MockService>(dir, system, "geoclue2", locations, true);
    ASSERT_TRUE(system.waitForName("org.freedesktop.GeoClue2"));
    Lines log;
    // Atomic because the client's callback raises it while the test is polling it.
    std::atomic<int> fixes{0};
    linuxphone::GeoClueClient client(
        {system.address()}, [&](const device::LocationFix&) { ++fixes; }, log.sink());
    // Each run of the mock gives one location, so the count tells the runs apart: 1 from the first
    // service, 2 once the second is in use.
    ASSERT_TRUE(peers::waitFor([&] { return fixes.load() == 1; }, 5000ms)) << geoclue->calls();
    // Killed explicitly, because the assignment below builds the new mock before it destroys the
    // old one, and the old one would still own the bus name.
    geoclue->kill();
    // The client must have noticed the loss before the new service starts; otherwise a quick
    // replacement could pass without the log line that is tested.
    ASSERT_TRUE(peers::waitFor([&] { return !log.all().empty(); }, 5000ms));
    EXPECT_NE(log.all()[0].find("GeoClue is not running"), std::string::npos) << log.all()[0];
    geoclue = std::make_unique<peers::MockService>(dir, system, "geoclue2", locations, true);
    EXPECT_TRUE(peers::waitFor([&] { return fixes.load() == 2; }, 10000ms)) << geoclue->calls();
    // Time for a repeated fix or a second log line to show up. The service's return must not be
    // logged.
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(fixes.load(), 2);
    EXPECT_EQ(log.all().size(), 1u);
}

TEST_F(GeoClue, AServiceThatErrorsHangsOrIsNotThereGivesOneLogLineAndNoFixes) {
    struct Case {
        const char* name;
        const char* answer;  // null: no GeoClue at all
    };
    for (const Case c : {Case{"absent", nullptr}, Case{"error", "error"}, Case{"no answer", "hang"}}) {
        SCOPED_TRACE(c.name);
        peers::PrivateBus system(dir, std::string("system-") + (c.answer ? c.answer : "none"));
        std::unique_ptr<peers::MockService> geoclue;
        if (c.answer) {
            // The failing mocks are given a valid location too, so a count of zero fixes is not
            // just the result of an empty list.
            geoclue = std::make_unique<peers::MockService>(
                dir, system, "geoclue2",
                std::string(R"({"locations": [[47, 8.5, 5, 0, 0]], "answer": ")") + c.answer + "\"}", true);
            ASSERT_TRUE(system.waitForName("org.freedesktop.GeoClue2"));
        }
        Lines log;
        std::atomic<int> fixes{0};
        linuxphone::GeoClueClient::Options options{system.address()};
        // Shorter than the 500 ms pause below, so in the hanging case another call has time to run
        // out and, wrongly, log again.
        options.callTimeout = 300ms;
        {
            // The client lives in a block of its own so that it is stopped before the counts are
            // read: stopping must work while the service hangs, and a line logged on the way out
            // would count as a second one.
            linuxphone::GeoClueClient client(
                options, [&](const device::LocationFix&) { ++fixes; }, log.sink());
            ASSERT_TRUE(peers::waitFor([&] { return !log.all().empty(); }, 5000ms));
            std::this_thread::sleep_for(500ms);  // nothing more comes
        }
        EXPECT_EQ(fixes.load(), 0);
        const auto lines = log.all();
        ASSERT_EQ(lines.size(), 1u);
        // rfind with position 0 matches only at the start, so this checks that the line begins
        // with "GeoClue ".
        EXPECT_EQ(lines[0].rfind("GeoClue ", 0), 0u) << lines[0];
    }
}

}  // namespace
