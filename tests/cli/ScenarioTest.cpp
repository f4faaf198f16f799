// Reading scenarios: what a valid file turns into, and how bad input is rejected with its place.
#include "cli/Scenario.h"

#include <gtest/gtest.h>

#include <GeographicLib/Geodesic.hpp>
#include <filesystem>
#include <fstream>

namespace {

using cli::Action;
using cli::ScenarioError;
using device::fromSeconds;

std::string rejection(const std::string& text, const std::filesystem::path& file = "s.json") {
    try {
        cli::parseScenario(text, file);
    } catch (const ScenarioError& e) {
        return e.what();
    }
    return "(accepted)";
}

TEST(ScenarioTest, ReadsEveryPartOfAFullScenario) {
    const auto s = cli::parseScenario(R"({
      "description": "all of it",
      "screen": [320, 568], "duration": 12.5, "camera": false, "canSendText": false, "locationPermission": false,
      "defaults": {"contact": "5550123", "firstRun": "no"},
      "addressBook": [{"firstName": "Ann", "phones": ["+1 555", "2"]}, {"lastName": "Lee"}],
      "location": [
        {"from": 0, "to": 2, "still": {"at": [47.0, 8.0], "horizontalAccuracy": 80, "speed": -1}},
        {"from": 2, "to": 5, "walk": {"start": [47.0, 8.0], "bearing": 90, "speed": 1.5, "every": 0.5}},
        {"from": 6, "to": 9, "fixes": [[6.5, 47.1, 8.1, 3, 4, 1.25]]}
      ],
      "actions": [
        {"at": 1, "tap": "startBtn"}, {"at": 1, "type": "hi"}, {"at": 2, "key": "return"}, {"at": 3, "paste": "a\nb"},
        {"at": 4, "pick": "Ann Lee"}, {"at": 4, "cancelPicker": true}, {"at": 5, "alert": "Close"},
        {"at": 6, "composer": "fail"}, {"at": 7, "rotate": "landscapeLeft"}, {"at": 8, "screenshot": "shots/end"}
      ]})",
                                      "dir/s.json");
    EXPECT_EQ(s.description, "all of it");
    EXPECT_EQ(s.screenHeight, 568);
    EXPECT_EQ(s.duration, fromSeconds(12.5));
    EXPECT_FALSE(s.camera || s.canSendText || s.locationPermission);
    EXPECT_EQ(s.defaults, (std::map<std::string, std::string>{{"contact", "5550123"}, {"firstRun", "no"}}));
    ASSERT_EQ(s.addressBook.size(), 2u);
    EXPECT_EQ(s.addressBook[0].firstName, "Ann");
    EXPECT_FALSE(s.addressBook[0].lastName.has_value());
    EXPECT_EQ(s.addressBook[0].phones, (std::vector<std::string>{"+1 555", "2"}));

    // Still: fixes at 0 and 1 s; walk: 2, 2.5, ... 4.5 s (the segment's end is not included); one given fix.
    const auto fixes = s.location.all();
    ASSERT_EQ(fixes.size(), 2u + 6u + 1u);
    EXPECT_EQ(fixes[1].at, fromSeconds(1));
    EXPECT_EQ(fixes[1].fix.horizontalAccuracy, 80);
    EXPECT_EQ(fixes[1].fix.verticalAccuracy, 5);  // the default
    EXPECT_EQ(fixes[1].fix.speed, -1);
    EXPECT_EQ(fixes[7].at, fromSeconds(4.5));
    EXPECT_EQ(fixes[8].at, fromSeconds(6.5));
    EXPECT_EQ(fixes[8].fix.verticalAccuracy, 4);
    EXPECT_EQ(fixes[8].fix.speed, 1.25);

    ASSERT_EQ(s.actions.size(), 10u);
    const Action::Kind kinds[] = {Action::Kind::Tap,       Action::Kind::Type,     Action::Kind::Key,
                                  Action::Kind::Paste,     Action::Kind::Pick,     Action::Kind::CancelPicker,
                                  Action::Kind::Alert,     Action::Kind::Composer, Action::Kind::Rotate,
                                  Action::Kind::Screenshot};
    for (std::size_t i = 0; i < s.actions.size(); ++i) {
        EXPECT_EQ(s.actions[i].kind, kinds[i]) << i;
        EXPECT_EQ(s.actions[i].index, i);
    }
    EXPECT_EQ(s.actions[3].argument, "a\nb");
    EXPECT_EQ(s.actions[9].argument, "shots/end.png");
    EXPECT_EQ(s.actions[9].place.line, 14u);
}

TEST(ScenarioTest, AWalkAdvancesAlongItsBearingAtItsSpeedOnTheEllipsoid) {
    const auto s = cli::parseScenario(R"({"duration": 20, "location": [
        {"from": 0, "to": 10, "walk": {"start": [60.0, 10.0], "bearing": 45, "speed": 1.4, "every": 2,
                                      "horizontalAccuracy": 7, "verticalAccuracy": 9}}]})",
                                      "s.json");
    const auto fixes = s.location.all();
    ASSERT_EQ(fixes.size(), 5u);
    const auto& earth = GeographicLib::Geodesic::WGS84();
    for (std::size_t i = 0; i < fixes.size(); ++i) {
        double metres = 0, azimuth1 = 0, azimuth2 = 0;
        earth.Inverse(60.0, 10.0, fixes[i].fix.latitude, fixes[i].fix.longitude, metres, azimuth1, azimuth2);
        EXPECT_NEAR(metres, 1.4 * 2.0 * static_cast<double>(i), 1e-6) << i;
        if (i > 0) {
            EXPECT_NEAR(azimuth1, 45, 1e-6);
        }
        EXPECT_EQ(fixes[i].fix.speed, 1.4);
        EXPECT_EQ(fixes[i].fix.horizontalAccuracy, 7);
        EXPECT_EQ(fixes[i].fix.verticalAccuracy, 9);
    }
}

TEST(ScenarioTest, TheAccelerometerFollowsItsSegmentsAndRestsUprightOutsideThem) {
    const auto s = cli::parseScenario(R"({"duration": 20, "accelerometer": [
        {"from": 1, "to": 2, "constant": [0.5, -0.9, 0.1]},
        {"from": 2, "to": 6, "sway": {"amplitude": 0.3, "period": 4}},
        {"from": 7, "to": 9, "samples": [[7.5, 0.1, -1, 0], [8.0, 0.2, -1, 0]]},
        {"from": 10, "to": 12, "sway": {"amplitude": 0, "period": 1, "noise": 0.1, "seed": 42}}]})",
                                      "s.json");
    const auto& track = s.accelerometer;
    auto x = [&](double t) { return track.at(fromSeconds(t)).x; };
    EXPECT_EQ(track.at(fromSeconds(0.5)).y, -1);  // before every segment
    EXPECT_EQ(x(0.5), 0);
    EXPECT_EQ(x(1.0), 0.5);
    EXPECT_EQ(track.at(fromSeconds(1.5)).z, 0.1);
    EXPECT_NEAR(x(2.0), 0, 1e-12);  // the sway starts its period at the segment's start
    EXPECT_NEAR(x(3.0), 0.3, 1e-12);
    EXPECT_NEAR(x(5.0), -0.3, 1e-12);
    EXPECT_EQ(x(6.5), 0);    // between segments
    EXPECT_EQ(x(7.2), 0);    // before the first given sample
    EXPECT_EQ(x(7.5), 0.1);  // the latest sample holds until the next
    EXPECT_EQ(x(7.99), 0.1);
    EXPECT_EQ(x(8.9), 0.2);
    EXPECT_EQ(x(9.0), 0);  // the segment's end is outside it

    // Noise depends on the seed and the instant only: asked again, or in another order, it is the same.
    const double a = x(10.04), b = x(10.08);
    EXPECT_NE(a, b);
    EXPECT_EQ(x(10.08), b);
    EXPECT_EQ(x(10.04), a);
    double sum = 0, squares = 0;
    const int n = 2000;
    for (int i = 0; i < n; ++i) {
        const double v = track.at(fromSeconds(10) + i * 1'000'000).x;
        sum += v;
        squares += v * v;
    }
    EXPECT_NEAR(sum / n, 0, 0.01);
    EXPECT_NEAR(std::sqrt(squares / n), 0.1, 0.01);
}

TEST(ScenarioTest, ReadsAccelerometerSamplesFromACsvFileBesideTheScenario) {
    const auto folder = std::filesystem::temp_directory_path() / "trelvo-scenario-csv";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "walk.csv") << "t, x, y, z\n0.5,0.25,-1,0\n\n1.0,-0.125,-0.98,0.01\r\n";
    std::ofstream(folder / "bad.csv") << "t,x,y,z\n0.5,0.25,-1,0\n0.7,0.1,oops,0\n";
    std::ofstream(folder / "strong.csv") << "t,x,y,z\n0.5,0.25,-1,0\n0.7,0.1,-1, 99\n";
    const auto s = cli::parseScenario(R"({"duration": 3, "accelerometer": [{"from": 0, "to": 3, "csv": "walk.csv"}]})",
                                      folder / "s.json");
    EXPECT_EQ(s.accelerometer.at(fromSeconds(0.7)).x, 0.25);
    EXPECT_EQ(s.accelerometer.at(fromSeconds(2)).y, -0.98);

    const auto message =
        rejection(R"({"duration": 3, "accelerometer": [{"from": 0, "to": 3, "csv": "bad.csv"}]})", folder / "s.json");
    EXPECT_EQ(message, (folder / "bad.csv").string() + ":3:9: \"oops\" is not a number");
    EXPECT_EQ(rejection(R"({"duration": 3, "accelerometer": [{"from": 0, "to": 3, "csv": "strong.csv"}]})",
                        folder / "s.json"),
              (folder / "strong.csv").string() + ":3:13: \"99\": the value must be from -16 to 16 g");
    std::filesystem::remove_all(folder);
}

// Each bad scenario is rejected with the file, the line and column of the culprit, and what is wrong.
TEST(ScenarioTest, RejectsBadInputNamingThePlace) {
    struct Case {
        const char* text;
        const char* message;  // the whole message after "s.json:"
    };
    const Case cases[] = {
        {"{\"duration\": 5,\n \"actions\": [}", "2:14: actions[0]: unexpected '}'; expected a value"},
        {"", "1:1: the text ends where a value is expected"},
        {"[1]", "1:1: must be an object, not a list"},
        {"{\"duration\": 5, \"speed\": 3}",
         "1:17: unknown key \"speed\" in the scenario (known: description, screen, duration, camera, canSendText, "
         "locationPermission, defaults, addressBook, accelerometer, location, actions)"},
        {"{\"duration\": 5,\n  \"location\": [{\"from\": 0, \"to\": 1, \"walk\": {\"start\": [1, 2], \"bearing\": 0, "
         "\"speed\": 1, \"pace\": 2}}]}",
         "2:89: location[0].walk: unknown key \"pace\" (known: start, bearing, speed, every, horizontalAccuracy, "
         "verticalAccuracy)"},
        {"{\"duration\": \"60\"}", "1:14: duration: must be a number, not the string \"60\""},
        {"{\"camera\": 1, \"duration\": 5}", "1:12: camera: must be true or false, not 1"},
        {"{}", "1:1: the scenario needs \"duration\""},
        {"{\"duration\": 5, \"duration\": 6}", "1:17: the key \"duration\" appears twice"},
        {"{\"duration\": 5, \"defaults\": {\"contact\": 5550123}}",
         "1:41: defaults.contact: must be a string, not 5550123"},
        {"{\"duration\": 5, \"accelerometer\": [{\"from\": 2, \"to\": 1, \"constant\": [0, -1, 0]}]}",
         "1:53: accelerometer[0].to: must come after \"from\""},
        {"{\"duration\": 9, \"accelerometer\": [{\"from\": 0, \"to\": 4, \"constant\": [0, -1, 0]},\n"
         "  {\"from\": 3, \"to\": 5, \"constant\": [0, -1, 0]}]}",
         "2:12: accelerometer[1].from: lies before the end of the segment before it (times out of order)"},
        {"{\"duration\": 9, \"accelerometer\": [{\"from\": 0, \"to\": 4, \"samples\": [[2, 0, 0, 0], [1, 0, 0, 0]]}]}",
         "1:83: accelerometer[0].samples[1][0]: comes before or with the sample before it (times out of order)"},
        {"{\"duration\": 9, \"accelerometer\": [{\"from\": 0, \"to\": 4, \"samples\": [[5, 0, 0, 0]]}]}",
         "1:69: accelerometer[0].samples[0][0]: lies outside its segment's [from, to)"},
        {"{\"duration\": 9, \"accelerometer\": [{\"from\": 0, \"to\": 4}]}",
         "1:35: accelerometer[0]: needs exactly one of \"constant\", \"sway\", \"samples\" or \"csv\""},
        {"{\"duration\": 9, \"accelerometer\": [{\"from\": 0, \"to\": 4, \"csv\": \"missing.csv\"}]}",
         "1:63: accelerometer[0].csv: names a file that cannot be read: missing.csv: No such file or directory"},
        {"{\"duration\": 9, \"location\": [{\"from\": 0, \"to\": 4, \"still\": {\"at\": [91, 0]}}]}",
         "1:68: location[0].still.at[0]: must be a latitude from -90 to 90"},
        {"{\"duration\": 9, \"actions\": [{\"at\": 3, \"tap\": \"a\"},\n {\"at\": 2, \"tap\": \"b\"}]}",
         "2:9: actions[1].at: comes before the action before it (times out of order)"},
        {"{\"duration\": 9, \"actions\": [{\"at\": 10, \"tap\": \"a\"}]}",
         "1:36: actions[0].at: comes after the end of the run"},
        {"{\"duration\": 9, \"actions\": [{\"at\": 1, \"wave\": \"a\"}]}",
         "1:39: actions[0]: unknown key \"wave\" (known: at, tap, touch, type, key, paste, pick, cancelPicker, alert, "
         "composer, rotate, screenshot)"},
        {"{\"duration\": 9, \"actions\": [{\"at\": 1, \"tap\": \"a\", \"type\": \"b\"}]}",
         "1:29: actions[0]: needs exactly one action (tap, touch, type, key, paste, pick, cancelPicker, alert, "
         "composer, rotate or screenshot)"},
        {"{\"duration\": 9, \"actions\": [{\"at\": 1, \"touch\": [10]}]}",
         "1:48: actions[0].touch: must be [x, y] in points"},
        {"{\"duration\": 9, \"actions\": [{\"tap\": \"a\"}]}", "1:29: actions[0]: needs \"at\""},
        {"{\"duration\": 9, \"actions\": [{\"at\": 1, \"composer\": \"maybe\"}]}",
         "1:51: actions[0].composer: must be one of \"send\", \"cancel\", \"fail\", not \"maybe\""},
        {"{\"duration\": 9, \"actions\": [{\"at\": 1, \"screenshot\": \"../up.png\"}]}",
         "1:53: actions[0].screenshot: must stay inside the screenshots folder"},
        {"{\"duration\": 9, \"actions\": [{\"at\": 1, \"screenshot\": \"a.jpg\"}]}",
         "1:53: actions[0].screenshot: must name a .png file"},
        {"{\"duration\": 9, \"actions\": [{\"at\": 1, \"screenshot\": \"a\"}, {\"at\": 2, \"screenshot\": \"a.png\"}]}",
         "1:83: actions[1].screenshot: has the same name as actions[0], whose picture it would overwrite"},
        // One file however it is spelt, and none in place of another's folder.
        {"{\"duration\": 9, \"actions\": [{\"at\": 1, \"screenshot\": \"a/./b.png\"}, {\"at\": 2, \"screenshot\": "
         "\"a//b\"}]}",
         "1:91: actions[1].screenshot: has the same name as actions[0], whose picture it would overwrite"},
        {"{\"duration\": 9, \"actions\": [{\"at\": 1, \"screenshot\": \"a.png\"}, {\"at\": 2, \"screenshot\": "
         "\"a.png/b\"}]}",
         "1:87: actions[1].screenshot: needs a folder where actions[0] writes its picture"},
        {"{\"duration\": 9, \"actions\": [{\"at\": 1, \"screenshot\": \"d.png/f\"}, {\"at\": 2, \"screenshot\": "
         "\"./d.png\"}]}",
         "1:89: actions[1].screenshot: names a folder that actions[0] writes its picture in"},
        {"{\"duration\": 9, \"actions\": [{\"at\": 1, \"screenshot\": \"a/\"}]}",
         "1:53: actions[0].screenshot: must be a file name inside the screenshots folder"},
        {"{\"duration\": 9, \"actions\": [{\"at\": 1, \"screenshot\": \"a\\u0000b.png\"}]}",
         "1:53: actions[0].screenshot: must not hold control characters"},
        {"{\"duration\": 9, \"accelerometer\": [{\"from\": 0, \"to\": 4, \"csv\": \"a.csv\\u0000.txt\"}]}",
         "1:63: accelerometer[0].csv: must not hold control characters"},
        {"{\"duration\": 9,\n\t\"screen\": [320]}", "2:12: screen: must be [width, height] in points"},
        {"{\"duration\": 9, \"screen\": [\"é\", 1]}", "1:28: screen[0]: must be a number, not the string \"é\""},
        // Numbers beyond a double, a byte-order mark, and values no phone or person produces.
        {"{\"duration\": 1e400}", "1:14: duration: 1e400 is beyond the range of a number (about 1.8e308)"},
        {"\xEF\xBB\xBF{\"duration\": 5,\n \"duration\": 6}", "2:2: the key \"duration\" appears twice"},
        {"\xEF\xBB\xBF{\"duration\": 5, \"camera\": 0}", "1:27: camera: must be true or false, not 0"},
        {"{\"duration\": 1e9}", "1:14: duration: must be from 0 to 604800 s, not 1e9"},
        {"{\"duration\": 9, \"location\": [{\"from\": 0, \"to\": 2e6, \"still\": {\"at\": [1, 2]}}]}",
         "1:48: location[0].to: must be from 0 to 604800 s, not 2e6"},
        {"{\"duration\": 9, \"location\": [{\"from\": 0, \"to\": 4, \"walk\": {\"start\": [1, 2], \"bearing\": 0, "
         "\"speed\": 1e300}}]}",
         "1:100: location[0].walk.speed: must be from 0 to 15 m/s, not 1e300"},
        {"{\"duration\": 9, \"location\": [{\"from\": 0, \"to\": 4, \"fixes\": [[1, 1, 2, 5, 5, 400]]}]}",
         "1:77: location[0].fixes[0][5]: must be from -1 to 100 m/s, not 400"},
        {"{\"duration\": 9, \"location\": [{\"from\": 0, \"to\": 4, \"still\": {\"at\": [1, 2], "
         "\"horizontalAccuracy\": -3}}]}",
         "1:97: location[0].still.horizontalAccuracy: must be from -1 to 10000 m, not -3"},
        {"{\"duration\": 9, \"accelerometer\": [{\"from\": 0, \"to\": 4, \"sway\": {\"amplitude\": 1e308, \"period\": "
         "1}}]}",
         "1:78: accelerometer[0].sway.amplitude: must be from -16 to 16 g, not 1e308"},
        {"{\"duration\": 9, \"accelerometer\": [{\"from\": 0, \"to\": 4, \"samples\": [[1, 0, -40, 0]]}]}",
         "1:75: accelerometer[0].samples[0][2]: must be from -16 to 16 g, not -40"},
        {"{\"duration\": 9, \"screen\": [5000, 480]}", "1:28: screen[0]: must be from 1 to 4096 points, not 5000"},
    };
    for (const auto& c : cases) EXPECT_EQ(rejection(c.text), std::string("s.json:") + c.message) << c.text;
    // Defaults the store could not read back after the run.
    const std::string huge = "{\"duration\": 9, \"defaults\": {\"message\": \"" + std::string(17 << 20, 'm') + "\"}}";
    EXPECT_EQ(rejection(huge), "s.json:1:29: defaults: would make a settings store larger than the 16 MiB it may take");
}

TEST(ScenarioTest, NamesAnActionByItsIndexKeyAndPlaceWhenItCannotBeCarriedOut) {
    const auto s = cli::parseScenario(
        "{\"duration\": 9,\n \"actions\": [{\"at\": 0.5, \"type\": \"hi\"},\n   {\"at\": 2, \"cancelPicker\": true}]}",
        "x.json");
    EXPECT_EQ(s.actionMessage(s.actions[0], "nothing has the keyboard"),
              "x.json:2:14: actions[0] (\"type\": \"hi\") at 0.500 s: nothing has the keyboard");
    EXPECT_EQ(s.actionMessage(s.actions[1], "no picker"),
              "x.json:3:4: actions[1] (\"cancelPicker\") at 2.000 s: no picker");
}

TEST(ScenarioTest, AMissingScenarioFileIsBadInputNamingIt) {
    try {
        cli::loadScenario("/nonexistent/walk.json");
        FAIL() << "accepted";
    } catch (const ScenarioError& e) {
        EXPECT_EQ(std::string(e.what()), "/nonexistent/walk.json: cannot read the scenario: No such file or directory");
    }
}

}  // namespace
