#include "cli/Trace.h"

#include "app/Names.h"
#include "app/ViewController.h"

namespace cli {
namespace {

namespace names = app::names;

// How a journal entry ends (or refuses) a test, if it does.
std::optional<Outcome> outcomeOf(const sim::Entry& e) {
    if (e.event == "sound" && e.field("name") == names::kSirenSound) return Outcome::Failed;
    if (e.event != "alert") return std::nullopt;
    const auto title = e.field("title"), message = e.field("message");
    if (title == names::kRefusedTitle) return Outcome::Refused;
    if (title == names::kNotWalkingTitle) return Outcome::NotWalking;
    if (title == names::kTestTitle && message == names::kWeakSignalMessage) return Outcome::WeakSignal;
    if (title == names::kTestTitle && message == names::kPassedMessage) return Outcome::Passed;
    return std::nullopt;
}

std::optional<TraceMarker> markerOf(const sim::Entry& e) {
    using Kind = TraceMarker::Kind;
    if (e.event == "announce") return TraceMarker{e.seconds(), Kind::Announcement, e.field("text")};
    if (e.event == "sound") {
        if (e.field("name") == names::kSirenSound) return TraceMarker{e.seconds(), Kind::Siren, "siren"};
        return TraceMarker{e.seconds(), Kind::Beep, ""};
    }
    if (e.event == "alert") return TraceMarker{e.seconds(), Kind::Alert, "alert"};
    if (e.event == "present") {
        static const std::pair<const char*, const char*> names[] = {{app::names::kSetupScreen, "setup screen"},
                                                                    {app::names::kEmergencyScreen, "emergency screen"},
                                                                    {"MessageComposer", "message composer"},
                                                                    {"PeoplePicker", "address book"}};
        auto screen = e.field("screen");
        for (auto& [name, shown] : names)
            if (screen == name) screen = shown;
        return TraceMarker{e.seconds(), Kind::Screen, screen};
    }
    return std::nullopt;
}

}  // namespace

std::string outcomeText(Outcome outcome) {
    switch (outcome) {
        case Outcome::NoTest: return "no test";
        case Outcome::Running: return "still running";
        case Outcome::Passed: return "passed";
        case Outcome::Failed: return "failed: siren and emergency screen";
        case Outcome::NotWalking: return "ended: not walking";
        case Outcome::WeakSignal: return "ended: weak GPS signal";
        case Outcome::Refused: return "refused: weak GPS signal";
    }
    return {};
}

TraceRecorder::TraceRecorder(std::string title, std::string description, double duration) {
    trace_.title = std::move(title);
    trace_.description = std::move(description);
    trace_.duration = duration;
}

void TraceRecorder::sample(double t, const app::ViewController& vc) {
    trace_.samples.push_back({t, vc.valueX, vc.distance, vc.speed, vc.isRuning, vc.signalLevel});
    if (vc.isRuning && !running_) trace_.tests.emplace_back(t, t);
    if (!vc.isRuning && running_) trace_.tests.back().second = t;
    running_ = vc.isRuning;

    // Grades appear in `stat` one per sampling tick; a new test starts a new list.
    const std::size_t size = vc.stat ? vc.stat->size() : 0;
    std::size_t from = lastCount_;
    if (size < from) {
        trace_.grades.clear();
        from = 0;
    }
    for (auto i = from; i < size; ++i) trace_.grades.push_back({t, (*vc.stat)[i]});
    lastCount_ = size;
}

void TraceRecorder::journaled(const sim::Entry& entry) {
    if (auto o = outcomeOf(entry)) trace_.outcome = *o;
    if (auto m = markerOf(entry)) trace_.markers.push_back(std::move(*m));
}

Trace TraceRecorder::finish(const app::ViewController& vc) {
    if (running_) trace_.tests.back().second = trace_.duration;
    if (vc.isRuning) trace_.outcome = Outcome::Running;
    trace_.count = vc.count;
    trace_.score = vc.score;
    trace_.distance = vc.distance;
    trace_.speed = vc.speed;
    if (vc.count > 0) trace_.average = static_cast<double>(vc.score / static_cast<float>(vc.count));
    return std::move(trace_);
}

}  // namespace cli
