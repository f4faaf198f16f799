// End to end: the built program replays each example scenario, and its journal tells that example's story.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "cli/ProgramRunner.h"

namespace {

using nlohmann::json;
using testing_support::runTrelvo;
using testing_support::ScratchFolder;

std::string example(const std::string& name) { return std::string(TRELVO_EXAMPLES) + "/" + name + ".json"; }

// One journal entry that must appear: at time t (seconds, to the millisecond), with these fields.
struct Expected {
    double t;
    const char* event;
    json fields = json::object();
};

struct ExampleCase {
    const char* name;
    std::vector<Expected> entries;
    bool passes;  // the summary's average reaches the pass mark
};

std::vector<json> journalOf(const testing_support::ProgramResult& run) {
    std::vector<json> entries;
    for (auto& line : run.outLines()) entries.push_back(json::parse(line));
    return entries;
}

bool matches(const json& entry, const Expected& e) {
    if (entry.at("event") != e.event || std::abs(entry.at("t").get<double>() - e.t) > 0.0005) return false;
    for (auto& [key, value] : e.fields.items())
        if (!entry.contains(key) || entry.at(key) != value) return false;
    return true;
}

std::vector<json> all(const std::vector<json>& journal, const std::string& event) {
    std::vector<json> out;
    for (auto& e : journal)
        if (e.at("event") == event) out.push_back(e);
    return out;
}

class ExamplesTest : public ::testing::TestWithParam<ExampleCase> {};

TEST_P(ExamplesTest, JournalTellsTheStory) {
    const auto& c = GetParam();
    ScratchFolder state;
    const auto run = runTrelvo({"simulate", example(c.name), "--json", "--state-dir", (state / "phone").string()});
    ASSERT_EQ(run.status, 0) << run.err;
    // Nothing on stderr but the one note on screenshot actions skipped without a folder.
    const auto note = example(c.name) + ": ";
    EXPECT_TRUE(run.err.empty() ||
                (run.err.rfind(note, 0) == 0 && run.err.find("skipped: no --screenshots folder") != std::string::npos &&
                 std::count(run.err.begin(), run.err.end(), '\n') == 1))
        << run.err;
    const auto journal = journalOf(run);
    ASSERT_FALSE(journal.empty());

    // Every line: a number "t" that never goes back and an "event"; an instant's read-outs print once.
    double previousT = 0, previousReadouts = -1;
    for (auto& e : journal) {
        ASSERT_TRUE(e.at("t").is_number()) << e;
        ASSERT_TRUE(e.at("event").is_string()) << e;
        EXPECT_GE(e["t"].get<double>(), previousT) << e;
        previousT = e["t"].get<double>();
        if (e["event"] == "readouts") {
            EXPECT_NE(e["t"].get<double>(), previousReadouts) << e;
            previousReadouts = e["t"].get<double>();
        }
    }
    for (auto& expected : c.entries) {
        bool found = false;
        for (auto& e : journal) found = found || matches(e, expected);
        EXPECT_TRUE(found) << "no " << expected.event << " " << expected.fields << " at " << expected.t;
    }

    // The summary closes the journal with the test state at the end.
    const auto& summary = journal.back();
    EXPECT_EQ(summary.at("event"), "summary");
    for (const char* key : {"count", "score", "distance", "speed"}) EXPECT_TRUE(summary.at(key).is_number()) << key;
    EXPECT_EQ(summary.at("isRuning"), false);
    const double count = summary["count"], score = summary["score"];
    if (count > 0) {
        EXPECT_EQ(static_cast<double>(static_cast<float>(score) / static_cast<float>(count)) >= 2.9, c.passes);
    }
}

const json kMessage = "I may have had too much to drink. Please call me.";

INSTANTIATE_TEST_SUITE_P(
    Examples, ExamplesTest,
    ::testing::Values(
        ExampleCase{"first-launch",
                    {{0, "locationPrompt", {{"purpose", "For best results please use this app outdoors."}}},
                     {2.0, "present", {{"screen", "SetupViewController"}, {"transition", "flipHorizontal"}}},
                     {3.5, "present", {{"screen", "PeoplePicker"}, {"transition", "default"}}},
                     {5.0, "dismiss", {{"screen", "PeoplePicker"}}},
                     {6.0, "keyboard", {{"shown", true}, {"view", "message"}}},
                     {7.0, "keyboard", {{"shown", false}, {"view", "message"}}},
                     {8.5, "dismiss", {{"screen", "SetupViewController"}}},
                     {11.0, "summary", {{"count", 0}}}},
                    false},
        ExampleCase{"walk-pass",
                    {{3.0, "announce", {{"text", "3"}}},
                     {4.0, "announce", {{"text", "2"}}},
                     {5.0, "announce", {{"text", "1"}}},
                     {6.0, "announce", {{"text", "GO"}}},
                     {6.04, "readouts"},
                     {21.0,
                      "alert",
                      {{"title", "Trelvo Test"},
                       {"message", "Great!\nIt's seems that you are not drunk."},
                       {"buttons", {"Close"}}}}},
                    true},
        ExampleCase{"walk-fail",
                    {{23.0, "sound", {{"name", "sirenSound"}}},
                     {24.0, "present", {{"screen", "EnergencyViewController"}, {"transition", "crossDissolve"}}},
                     {25.5, "statusBar", {{"hidden", false}, {"animation", "slide"}}},
                     {25.5, "composer", {{"title", "Emergency SMS"}, {"recipients", {"5550123"}}, {"body", kMessage}}},
                     {27.0, "log", {{"line", "Message sent"}}},
                     {28.0, "dismiss", {{"screen", "EnergencyViewController"}}}},
                    false},
        ExampleCase{"call-contact",
                    {{22.0, "sound", {{"name", "sirenSound"}}},
                     {23.0, "present", {{"screen", "EnergencyViewController"}, {"transition", "crossDissolve"}}},
                     {25.5, "openURL", {{"url", "tel://5550123"}}},
                     {26.5, "dismiss", {{"screen", "EnergencyViewController"}}}},
                    false},
        ExampleCase{
            "weak-signal",
            {{3.0,
              "alert",
              {{"title", "Trelvo Test can not start"}, {"message", "Weak GPS Signal...\nPlease use it outdoors."}}},
             {7.0, "announce", {{"text", "3"}}},
             {16.04,
              "alert",
              {{"title", "Trelvo Test"}, {"message", "Weak GPS Signal...\nPlease use this App outdoors."}}}},
            true},
        ExampleCase{"standing-still",
                    {{8.0, "orientation", {{"device", "landscapeLeft"}, {"interface", "portrait"}}},
                     {15.04, "announce", {{"text", "WALK"}}},
                     {25.04,
                      "alert",
                      {{"title", "Trelvo Test Failed"}, {"message", "You are not walking!\nPlease start over."}}},
                     {28.0, "summary", {{"count", 501}, {"distance", 0}, {"speed", 0}}}},
                    true}),
    [](const auto& test) {
        std::string name = test.param.name;
        std::erase(name, '-');
        return name;
    });

TEST(ExamplesBeeps, TheSwayingWalkBeepsWithAVibrationAtMostOnceASecond) {
    const auto journal = journalOf(runTrelvo({"simulate", example("walk-fail"), "--json"}));
    std::vector<double> beeps;
    for (auto& e : all(journal, "sound"))
        if (e["name"] == "errorSound") beeps.push_back(e["t"]);
    ASSERT_GE(beeps.size(), 15u);
    for (std::size_t i = 1; i < beeps.size(); ++i) EXPECT_GE(beeps[i] - beeps[i - 1], 1.0 - 1e-9);
    std::vector<double> vibrations;
    for (auto& e : all(journal, "vibrate")) vibrations.push_back(e["t"]);
    EXPECT_EQ(vibrations, beeps);
    // No beep once the test has ended with the siren.
    const double siren = all(journal, "sound").back()["t"];
    EXPECT_LT(beeps.back(), siren);
}

TEST(ExamplesText, TheTextJournalShowsTheSameEntriesAsTheJson) {
    const auto text = runTrelvo({"simulate", example("walk-fail")});
    const auto jsonRun = runTrelvo({"simulate", example("walk-fail"), "--json"});
    ASSERT_EQ(text.status, 0);
    const auto lines = text.outLines();
    const auto journal = journalOf(jsonRun);
    ASSERT_EQ(lines.size(), journal.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        char time[32];
        std::snprintf(time, sizeof time, "%9.3f", journal[i]["t"].get<double>());
        EXPECT_EQ(lines[i].substr(0, 9 + 2 + journal[i]["event"].get<std::string>().size()),
                  std::string(time) + "  " + journal[i]["event"].get<std::string>())
            << lines[i];
    }
    EXPECT_NE(text.out.find("  composer  title=\"Emergency SMS\"  recipients=[\"5550123\"]  body=" + kMessage.dump()),
              std::string::npos);
    EXPECT_NE(text.out.find("  summary  count=425  score="), std::string::npos);
}

}  // namespace
