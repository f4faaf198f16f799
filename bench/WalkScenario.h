#pragma once
// The benchmarks' walk on a 320 x 480 phone: a test started at 2 s and walked to its verdict, then the phone held
// on until the end (a run shorter than the test only launches).
#include <string>

namespace bench {

inline std::string walk(int seconds) {
    const auto s = std::to_string(seconds);
    const std::string actions = seconds > 30 ? R"([{"at": 2, "tap": "startBtn"}, {"at": 30, "alert": "Close"}])" : "[]";
    return R"({
  "screen": [320, 480], "duration": )" +
           s + R"(,
  "defaults": {"contact": "5550123", "message": "Please call me.", "name": "Ann Lee", "firstRun": "no"},
  "accelerometer": [{"from": 0, "to": )" +
           s + R"(, "sway": {"amplitude": 0.06, "period": 1.1, "noise": 0.03, "seed": 1}}],
  "location": [{"from": 0, "to": )" +
           s + R"(, "walk": {"start": [47.3769, 8.5417], "bearing": 30, "speed": 1.2}}],
  "actions": )" +
           actions + "\n}";
}

}  // namespace bench
