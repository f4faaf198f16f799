#pragma once
// What a run showed of the walking test, collected while it runs, for the report: the filtered sway,
// distance and speed over time, the grades of the last test, and how that test ended.

#include <optional>
#include <string>
#include <vector>

#include "devices/sim/Journal.h"

namespace app {
class ViewController;
}

namespace cli {

struct TraceSample {
    double t = 0;  // seconds since launch
    float valueX = 0, distance = 0, speed = 0;
    bool running = false;
    int signalLevel = 0;  // 0 to 4, as the last display tick rated it
};

struct TraceGrade {
    double t = 0;
    int grade = 0;
};

// Something the user saw or heard, marked on the report's time line.
struct TraceMarker {
    enum class Kind { Announcement, Beep, Siren, Alert, Screen };
    double t = 0;
    Kind kind = Kind::Announcement;
    std::string label;
};

enum class Outcome { NoTest, Running, Passed, Failed, NotWalking, WeakSignal, Refused };

struct Trace {
    std::string title, description;
    double duration = 0;
    std::vector<TraceSample> samples;
    std::vector<TraceGrade> grades;                // of the last test
    std::vector<std::pair<double, double>> tests;  // [start, end) of every test, from isRuning
    std::vector<TraceMarker> markers;
    Outcome outcome = Outcome::NoTest;
    std::optional<double> average;  // score / count of the last test, as the verdict divides it
    int count = 0;
    float score = 0, distance = 0, speed = 0;
};

// A few words for the outcome ("passed", "failed: siren and emergency screen" ...).
std::string outcomeText(Outcome outcome);

// Reads the main screen's test state at each sample(), and the journal's entries as they are written, and
// puts the trace together at the end.
class TraceRecorder {
public:
    TraceRecorder(std::string title, std::string description, double duration);

    void sample(double t, const app::ViewController& vc);
    // A journal entry, in the journal's order: the markers and the outcome of the last test.
    void journaled(const sim::Entry& entry);
    // The end of the run: closes an open test.
    Trace finish(const app::ViewController& vc);

private:
    Trace trace_;
    std::size_t lastCount_ = 0;
    bool running_ = false;
};

}  // namespace cli
