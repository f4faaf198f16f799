// The `trelvo simulate` command: its outputs, its exit statuses and messages for bad input, the state
// folder, and several scenarios run together.
#include <gtest/gtest.h>

#include <signal.h>

#include <nlohmann/json.hpp>

#include "cli/GifDecoder.h"
#include "cli/ProgramRunner.h"

namespace {

namespace fs = std::filesystem;
using testing_support::readAll;
using testing_support::runTrelvo;
using testing_support::ScratchFolder;

std::string example(const std::string& name) { return std::string(TRELVO_EXAMPLES) + "/" + name + ".json"; }

// Width and height from a PNG's header.
std::pair<int, int> pngSize(const fs::path& path) {
    const auto bytes = readAll(path);
    if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0) return {0, 0};
    auto be32 = [&](std::size_t at) {
        return static_cast<int>(
            static_cast<unsigned char>(bytes[at]) << 24 | static_cast<unsigned char>(bytes[at + 1]) << 16 |
            static_cast<unsigned char>(bytes[at + 2]) << 8 | static_cast<unsigned char>(bytes[at + 3]));
    };
    return {be32(16), be32(20)};
}

const char* const kShortRun = R"({"duration": 3, "defaults": {"contact": "5550123"},
  "actions": [{"at": 1, "screenshot": "main"}, {"at": 2, "tap": "setupBtn"}, {"at": 2.8, "screenshot": "sub/setup.png"}]})";

TEST(CommandTest, WritesScreenshotsAnAnimationAndAReport) {
    ScratchFolder dir;
    const auto scenario = dir.write("short.json", kShortRun);
    const auto run = runTrelvo({"simulate", scenario.string(), "--screenshots", (dir / "shots").string(), "--animation",
                                (dir / "out/run.gif").string(), "--report", (dir / "out/report.png").string()});
    ASSERT_EQ(run.status, 0) << run.err;
    // The whole screen at the display's two pixels a point.
    EXPECT_EQ(pngSize(dir / "shots/main.png"), std::make_pair(640, 960));
    EXPECT_EQ(pngSize(dir / "shots/sub/setup.png"), std::make_pair(640, 960));
    EXPECT_EQ(pngSize(dir / "out/report.png"), std::make_pair(1200, 800));

    // One frame every tenth of a second from launch to the end; the setup screen flips in over the main one.
    const auto gif = testing_support::decodeGif((dir / "out/run.gif").string());
    EXPECT_EQ(gif.width, 240);
    EXPECT_EQ(gif.height, 360);
    int total = 0;
    for (auto& f : gif.frames) total += f.delay;
    EXPECT_EQ(total, 310);
    EXPECT_GE(gif.frames.size(), 10u);
    EXPECT_NE(gif.frames.front().canvas, gif.frames.back().canvas);
}

TEST(CommandTest, TheReportFormatFollowsTheExtension) {
    ScratchFolder dir;
    const auto scenario = dir.write("short.json", kShortRun);
    for (auto [name, start] : {std::pair{"r.svg", "<?xml"}, std::pair{"r.PDF", "%PDF"}}) {
        const auto run = runTrelvo({"simulate", scenario.string(), "--report", (dir / name).string()});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(readAll(dir / name).substr(0, std::string(start).size()), start) << name;
    }
}

TEST(CommandTest, ScreenshotActionsWithoutAFolderWriteNothing) {
    ScratchFolder dir;
    const auto scenario = dir.write("short.json", kShortRun);
    const auto run = runTrelvo({"simulate", scenario.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
    EXPECT_EQ(run.err, scenario.string() + ": 2 screenshot actions are skipped: no --screenshots folder was given\n");
}

TEST(CommandTest, ADashReadsTheScenarioFromStandardInput) {
    ScratchFolder dir;
    const auto scenario = dir.write("short.json", kShortRun);
    const auto fromFile = runTrelvo({"simulate", scenario.string(), "--json"});
    const auto fromInput = runTrelvo({"simulate", "-", "--json"}, {}, scenario);
    ASSERT_EQ(fromInput.status, 0) << fromInput.err;
    EXPECT_EQ(fromInput.out, fromFile.out);
    const auto bad = dir.write("bad.json", "{\"duration\": 4,,}");
    const auto rejected = runTrelvo({"simulate", "-"}, {}, bad);
    EXPECT_EQ(rejected.status, 2);
    EXPECT_EQ(rejected.err.substr(0, 11), "stdin:1:16:") << rejected.err;
    EXPECT_EQ(runTrelvo({"simulate", "-", scenario.string()}, {}, scenario).status, 2)
        << "standard input holds one scenario";
}

// Every output is checked before launch: a path that cannot be written is bad input, found at once
// instead of after the whole run.
TEST(CommandTest, OutputsThatCannotBeWrittenAreRejectedBeforeLaunch) {
    struct Case {
        const char* name;
        const char* flag;
        const char* path;     // in the scratch folder, which holds a folder "taken.gif" and a file "plain"
        const char* message;  // stderr after the path
    };
    const Case cases[] = {
        {"animation is a folder", "--animation", "taken.gif", ": the animation file is a folder; give a file name"},
        {"report is a folder", "--report", "taken.gif/inner.svg", ""},  // filled below
        {"report folder is a file", "--report", "plain/r.png", ": cannot make the report folder"},
        {"state folder under a file", "--state-dir", "plain/state", ": cannot make the state folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder dir;
        fs::create_directories(dir / "taken.gif/inner.svg");
        dir.write("plain", "x");
        const auto scenario = dir.write("short.json", "{\"duration\": 3}");
        const auto path = dir / c.path;
        const auto run = runTrelvo({"simulate", scenario.string(), c.flag, path.string()});
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "") << "rejected before launch";
        const std::string message = *c.message ? c.message : ": the report file is a folder; give a file name";
        const auto expected =
            (std::string(c.flag) == "--report" && *c.message ? path.parent_path() : path).string() + message;
        EXPECT_EQ(run.err.substr(0, expected.size()), expected) << run.err;
    }
}

// SIGTERM or SIGINT during a run: the program ends by that signal and leaves neither a truncated
// animation nor a temporary file or folder behind (it makes no temporary folder at all).
TEST(CommandTest, AnInterruptedRunLeavesNoPartialOutputs) {
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        ScratchFolder dir;
        fs::create_directories(dir / "tmp");
        const auto scenario = dir.write("long.json", "{\"duration\": 3600}");
        const auto gif = dir / "out/run.gif";
        std::vector<std::string> argStrings{TRELVO_BINARY, "simulate", scenario.string(), "--animation", gif.string()};
        std::vector<char*> argv;
        for (auto& a : argStrings) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> envStrings{"TMPDIR=" + (dir / "tmp").string(), "LSAN_OPTIONS=print_suppressions=0"};
        for (char** e = environ; *e; ++e)
            if (std::string(*e).rfind("TMPDIR=", 0) != 0) envStrings.emplace_back(*e);
        std::vector<char*> envp;
        for (auto& e : envStrings) envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, TRELVO_BINARY, &actions, nullptr, argv.data(), envp.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        // Until the animation is being written.
        const auto partialExists = [&] {
            std::error_code ec;
            if (!fs::is_directory(dir / "out", ec)) return false;
            for (const auto& e : fs::directory_iterator(dir / "out", ec))
                if (fs::file_size(e.path(), ec) > 0) return true;
            return false;
        };
        for (int i = 0; i < 1000 && !partialExists(); ++i) ::usleep(10'000);
        ASSERT_TRUE(partialExists()) << "the run never started writing its animation";
        EXPECT_TRUE(fs::is_empty(dir / "tmp")) << "without a state folder the settings stay in memory";
        ::kill(pid, signal);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
        EXPECT_TRUE(fs::is_empty(dir / "out")) << "no animation, whole or partial";
        EXPECT_TRUE(fs::is_empty(dir / "tmp")) << "no temporary state folder";
    }
}

// A scenario rejected in a batch leaves the journal an earlier run of the same name wrote.
TEST(CommandTest, ARejectedScenarioInABatchKeepsTheEarlierJournal) {
    ScratchFolder dir;
    const auto a = dir.write("a.json", "{\"duration\": 2}");
    const auto b = dir.write("b.json", "{\"duration\": 2}");
    const auto report = (dir / "out/r.svg").string();
    ASSERT_EQ(runTrelvo({"simulate", a.string(), b.string(), "--report", report}).status, 0);
    const auto earlier = readAll(dir / "out/b.journal.txt");
    ASSERT_NE(earlier.find("summary"), std::string::npos);
    dir.write("b.json", "{\"duration\": -2}");
    const auto run = runTrelvo({"simulate", a.string(), b.string(), "--report", report});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(readAll(dir / "out/b.journal.txt"), earlier);
    EXPECT_NE(run.out.find(b.string() + ": rejected; no journal written"), std::string::npos) << run.out;
    for (const auto& e : fs::directory_iterator(dir / "out"))
        EXPECT_EQ(e.path().filename().string().find("partial"), std::string::npos) << e.path();
}

// Bad input stops the run with status 2 and one line on stderr that names the file and the place; a
// run rejected before launch leaves the state folder as it was.
TEST(CommandTest, RejectsBadInputWithStatusTwoAndTheFileAndPlace) {
    struct Case {
        const char* name;
        const char* scenario;           // written to <name>.json
        std::vector<std::string> args;  // after the scenario
        const char* message;            // stderr after "<scenario path>"; ":" starts a place
        bool beforeLaunch;
    };
    const std::string deep =
        "{\"duration\": 4, \"description\": " + std::string(30'000, '[') + std::string(30'000, ']') + "}";
    const Case cases[] = {
        {"syntax", "{\"duration\": 4,,}", {}, ":1:16: unexpected ','; expected a member name in double quotes", true},
        {"unknown",
         "{\"duration\": 4, \"screen\": [320, 480], \"sound\": true}",
         {},
         ":1:39: unknown key \"sound\" in the scenario",
         true},
        {"type",
         "{\"duration\": 4, \"camera\": \"yes\"}",
         {},
         ":1:27: camera: must be true or false, not the string \"yes\"",
         true},
        {"order",
         "{\"duration\": 4, \"actions\": [{\"at\": 2, \"tap\": \"startBtn\"}, {\"at\": 1, \"tap\": \"setupBtn\"}]}",
         {},
         ":1:66: actions[1].at: comes before the action before it (times out of order)",
         true},
        {"csv",
         "{\"duration\": 4, \"accelerometer\": [{\"from\": 0, \"to\": 4, \"csv\": \"gone.csv\"}]}",
         {},
         ":1:63: accelerometer[0].csv: names a file that cannot be read: ",
         true},
        {"report", "{\"duration\": 4}", {"--report", "r.jpg"}, "", true},
        {"tap",
         "{\"duration\": 4, \"defaults\": {\"contact\": \"1\"},\n \"actions\": [{\"at\": 1, \"tap\": \"callNumber\"}]}",
         {},
         ":2:14: actions[0] (\"tap\": \"callNumber\") at 1.000 s: no control \"callNumber\" on the front screen "
         "(ViewController; its controls: startBtn, start, setupBtn, setup)",
         false},
        // A label's outlet and an empty name are no controls (the empty name tapped the screen's own view).
        {"label",
         "{\"duration\": 4, \"defaults\": {\"contact\": \"1\"},\n \"actions\": [{\"at\": 1, \"tap\": "
         "\"distanceLbl\"}]}",
         {},
         ":2:14: actions[0] (\"tap\": \"distanceLbl\") at 1.000 s: no control \"distanceLbl\" on the front screen "
         "(ViewController; its controls: startBtn, start, setupBtn, setup)",
         false},
        {"unnamed",
         "{\"duration\": 4, \"defaults\": {\"contact\": \"1\"},\n \"actions\": [{\"at\": 1, \"tap\": \"\"}]}",
         {},
         ":2:14: actions[0] (\"tap\": \"\") at 1.000 s: no control \"\" on the front screen",
         false},
        // What the file holds is shown, not sent to the terminal: one line, no control sequences.
        {"control",
         "{\"duration\": 4, \"\\u001b[2J\\n\": 1}",
         {},
         ":1:17: unknown key \"\\u001b[2J\\n\" in the scenario",
         true},
        {"keyboard",
         "{\"duration\": 4, \"actions\": [{\"at\": 1.5, \"type\": \"555\"}]}",
         {},
         ":1:29: actions[0] (\"type\": \"555\") at 1.500 s: nothing has the keyboard",
         false},
        {"alert",
         "{\"duration\": 4, \"actions\": [{\"at\": 0, \"alert\": \"Close\"}]}",
         {},
         ":1:29: actions[0] (\"alert\": \"Close\") at 0.000 s: no alert to close",
         false},
        {"huge",
         "{\"duration\": 4, \"screen\": [320, 1e400]}",
         {},
         ":1:33: screen[1]: 1e400 is beyond the range of a number",
         true},
        {"narrow",
         "{\"duration\": 4, \"screen\": [90, 480]}",
         {},
         ":1:27: screen: is too small for the screen layout ViewController",
         true},
        {"deep", deep.c_str(), {}, ":1:287: description", true},
    };
    for (const auto& c : cases) {
        ScratchFolder dir;
        const auto scenario = dir.write(std::string(c.name) + ".json", c.scenario);
        std::vector<std::string> args{"simulate", scenario.string(), "--state-dir", (dir / "state").string()};
        for (auto& a : c.args) args.push_back(a == "r.jpg" ? (dir / a).string() : a);
        const auto run = runTrelvo(args);
        EXPECT_EQ(run.status, 2) << c.name;
        const std::string expectedStart = std::string(c.name) == "report"
                                              ? (dir / "r.jpg").string() + ": a report must be"
                                              : scenario.string() + c.message;
        EXPECT_EQ(run.err.substr(0, expectedStart.size()), expectedStart) << c.name;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << c.name << ": " << run.err;
        if (c.beforeLaunch) {
            EXPECT_FALSE(fs::exists(dir / "state")) << c.name;
            EXPECT_EQ(run.out, "") << c.name;
        }
    }
}

TEST(CommandTest, ARejectedRunLeavesAnExistingStateFolderUntouched) {
    ScratchFolder dir;
    fs::create_directories(dir / "state");
    const auto scenario =
        dir.write("bad.json", "{\"duration\": 4, \"defaults\": {\"contact\": \"1\", \"colour\": \"red\"}}");
    const auto run = runTrelvo({"simulate", scenario.string(), "--state-dir", (dir / "state").string()});
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(fs::is_empty(dir / "state"));
}

// A folder in the store's place is set aside by the launch as any unreadable store is, not taken for an output
// the run cannot write; nor is a folder in the screenshots folder that no screenshot is named after.
TEST(CommandTest, AFolderInTheStoresPlaceIsSetAsideAndTheRunGoesOn) {
    ScratchFolder dir;
    fs::create_directories(dir / "state/user-defaults.json/inside");
    fs::create_directories(dir / "shots/screenshot.png");
    const auto scenario = dir.write("s.json", R"({"duration": 2, "defaults": {"contact": "5550123"},
      "actions": [{"at": 1, "screenshot": "main"}]})");
    const auto run = runTrelvo({"simulate", scenario.string(), "--state-dir", (dir / "state").string(), "--screenshots",
                                (dir / "shots").string()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::is_directory(dir / "state/user-defaults.json.unreadable/inside"));
    EXPECT_NE(readAll(dir / "state/user-defaults.json").find("5550123"), std::string::npos);
    EXPECT_NE(run.out.find("kept it as " + (dir / "state/user-defaults.json.unreadable").string()), std::string::npos)
        << run.out;
    EXPECT_TRUE(fs::exists(dir / "shots/main.png"));
}

TEST(CommandTest, TwoRunsWithTheSameStateFolderSeeTheSameSettings) {
    ScratchFolder dir;
    const auto later = dir.write("later.json", R"({"duration": 3})");
    auto setupOpens = [&](const fs::path& state) {
        const auto run = runTrelvo({"simulate", later.string(), "--json", "--state-dir", state.string()});
        EXPECT_EQ(run.status, 0) << run.err;
        return run.out.find("\"event\":\"present\",\"screen\":\"SetupViewController\"") != std::string::npos;
    };
    // Nothing stored: the setup screen opens by itself. After the first launch's Done, it does not.
    EXPECT_TRUE(setupOpens(dir / "fresh"));
    const auto first = runTrelvo({"simulate", example("first-launch"), "--state-dir", (dir / "phone").string()});
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_FALSE(setupOpens(dir / "phone"));
    // Without a state folder every run starts empty.
    const auto noState = runTrelvo({"simulate", later.string(), "--json"});
    EXPECT_NE(noState.out.find("\"screen\":\"SetupViewController\""), std::string::npos);
}

TEST(CommandTest, AFailureOfTheProgramItselfExitsWithOne) {
    const auto run = runTrelvo({"simulate", example("walk-pass")}, {"TRELVO_RESOURCES=/nonexistent-resources"});
    EXPECT_EQ(run.status, 1);
    // After the note on the scenario's skipped screenshots.
    const auto lastLine = run.err.substr(run.err.rfind('\n', run.err.size() - 2) + 1);
    EXPECT_EQ(lastLine.substr(0, 8), "trelvo: ") << run.err;
}

TEST(CommandTest, HelpDescribesTheCommandAndTheScenarioFormat) {
    const auto run = runTrelvo({"simulate", "--help"});
    EXPECT_EQ(run.status, 0);
    for (const char* words :
         {"--json", "--state-dir", "--screenshots", "--animation", "--report", "\"accelerometer\"", "\"actions\"",
          "walking speed: 0 to 15 m/s", "accelerations (constant, samples, csv, sway amplitude): -16 to 16 g"})
        EXPECT_NE(run.out.find(words), std::string::npos) << words;
    EXPECT_EQ(runTrelvo({"simulate", "a.json", "--no-such-flag"}).status, 2);
    // The controls each screen offers, as the layouts give them.
    for (const char* line : {"  ViewController: startBtn, start, setupBtn, setup\n",
                             "  SetupViewController: message, contact, addContact, done\n",
                             "  EnergencyViewController: callNumber, sendSMS, closeEmergency\n"})
        EXPECT_NE(run.out.find(line), std::string::npos) << line << run.out;
}

// `trelvo run` takes the screens a scenario may have and scales a display can show, and says why not before any
// window opens (the video driver named here has none to open, so an accepted size fails with status 1).
TEST(CommandTest, RunRejectsAScreenOrScaleNoPhoneHasWithStatusTwo) {
    ScratchFolder dir;
    const struct {
        std::vector<std::string> args;
        const char* message;  // the start of stderr
    } cases[] = {
        {{"--screen", "320x480x"}, "--screen 320x480x: give the screen as WIDTHxHEIGHT in points, e.g. 390x844\n"},
        {{"--screen", "320"}, "--screen 320: give the screen as WIDTHxHEIGHT in points"},
        {{"--screen", "nanx480"}, "--screen nanx480: the width and height must be from 1 to 4096 points\n"},
        {{"--screen", "320xinf"}, "--screen 320xinf: the width and height must be from 1 to 4096 points\n"},
        {{"--screen", "1e400x480"}, "--screen 1e400x480: the width and height must be from 1 to 4096 points\n"},
        {{"--screen", "99999x480"}, "--screen 99999x480: the width and height must be from 1 to 4096 points\n"},
        {{"--screen", "90x480"},
         "--screen 90x480: is too small for the screen layout ViewController (90 x 480 points)"},
        {{"--scale", "1000"}, "--scale: the scale must be from 0.5 to 8 pixels a point, not 1000\n"},
        {{"--scale", "nan"}, "--scale: the scale must be from 0.5 to 8 pixels a point, not nan\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"run", "--state-dir", (dir / "state").string(), "--camera", "none"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto run = runTrelvo(args, {"SDL_VIDEODRIVER=no-such-driver"});
        EXPECT_EQ(run.status, 2) << c.args[1] << ": " << run.err;
        EXPECT_EQ(run.err.rfind(c.message, 0), 0u) << run.err;
    }
}

TEST(CommandTest, SeveralScenariosRunInParallelEachWithItsOwnJournal) {
    ScratchFolder dir;
    const auto run = runTrelvo({"simulate", example("walk-pass"), example("standing-still"), "--json", "--report",
                                (dir / "out/report.svg").string(), "--state-dir", (dir / "state").string()});
    ASSERT_EQ(run.status, 0) << run.err;
    // Each journal is what the scenario gives when run alone.
    for (const char* name : {"walk-pass", "standing-still"}) {
        const auto alone = runTrelvo({"simulate", example(name), "--json"});
        EXPECT_EQ(readAll(dir / "out" / (std::string(name) + ".journal.jsonl")), alone.out) << name;
        EXPECT_TRUE(fs::exists(dir / "out" / (std::string(name) + ".report.svg"))) << name;
        EXPECT_TRUE(fs::is_directory(dir / "state" / name)) << name;
        EXPECT_NE(run.out.find(example(name) + ": done"), std::string::npos) << run.out;
    }
}

TEST(CommandTest, OneBadScenarioAmongSeveralGivesStatusTwoAndTheOthersStillRun) {
    ScratchFolder dir;
    const auto bad = dir.write("bad.json", "{\"duration\": -1}");
    const auto run = runTrelvo({"simulate", bad.string(), example("walk-pass"), "--report", (dir / "r.png").string()});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err.substr(0, bad.string().size() + 6), bad.string() + ":1:14:") << run.err;
    const auto journal = readAll(dir / "walk-pass.journal.txt");
    EXPECT_NE(journal.find("  summary  count=375"), std::string::npos) << journal;
    EXPECT_TRUE(fs::exists(dir / "walk-pass.r.png"));

    const auto twins = runTrelvo({"simulate", example("walk-pass"), (dir / "walk-pass.json").string()});
    EXPECT_EQ(twins.status, 2);

    // "...json" would name its outputs "..": its state would land beside the state folder.
    const auto dots = dir.write("...json", "{\"duration\": 4}");
    const auto escaped =
        runTrelvo({"simulate", dots.string(), example("walk-pass"), "--state-dir", (dir / "state").string()});
    EXPECT_EQ(escaped.status, 2);
    EXPECT_EQ(escaped.err.rfind(dots.string() + ": a scenario run with others needs a name of its own", 0), 0u)
        << escaped.err;
    EXPECT_FALSE(fs::exists(dir / "user-defaults.json"));
}

// The state folder and the journals of a batch hold the contact's number and message: only the user may
// read them.
TEST(CommandTest, SettingsAndBatchJournalsAreTheUsersAlone) {
    ScratchFolder dir;
    const auto mode = [](const fs::path& p) { return fs::status(p).permissions() & fs::perms::all; };
    const auto single = runTrelvo({"simulate", example("first-launch"), "--state-dir", (dir / "one/state").string()});
    ASSERT_EQ(single.status, 0) << single.err;
    EXPECT_EQ(mode(dir / "one/state"), fs::perms::owner_all);
    EXPECT_EQ(mode(dir / "one/state/user-defaults.json"), fs::perms::owner_read | fs::perms::owner_write);

    const auto batch = runTrelvo({"simulate", example("first-launch"), example("walk-pass"), "--report",
                                  (dir / "out/report.svg").string(), "--state-dir", (dir / "many").string()});
    ASSERT_EQ(batch.status, 0) << batch.err;
    for (const char* name : {"first-launch", "walk-pass"}) {
        EXPECT_EQ(mode(dir / "many" / name), fs::perms::owner_all) << name;
        EXPECT_EQ(mode(dir / "out" / (std::string(name) + ".journal.txt")),
                  fs::perms::owner_read | fs::perms::owner_write)
            << name;
    }
}

// The journal reads as the whole story: the user's own actions come in as "action" entries ahead of what
// they set off, read-outs start from the texts on screen, and whole numbers print as integers.
TEST(CommandTest, TheJournalTellsTheWholeStoryInItsOwnTerms) {
    ScratchFolder dir;
    const auto scenario = dir.write("still.json", R"({"duration": 6, "defaults": {"contact": "5550123"},
      "location": [{"from": 0, "to": 6, "still": {"at": [47, 8.5], "speed": 1.5}}],
      "actions": [{"at": 1, "tap": "startBtn"}, {"at": 2, "rotate": "landscapeLeft"}]})");
    const auto run = runTrelvo({"simulate", scenario.string(), "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<nlohmann::json> journal;
    for (const auto& line : run.outLines()) journal.push_back(nlohmann::json::parse(line));
    const auto index = [&](const std::string& event, const std::string& key) {
        for (std::size_t i = 0; i < journal.size(); ++i)
            if (journal[i]["event"] == event && journal[i].contains(key)) return static_cast<std::ptrdiff_t>(i);
        return std::ptrdiff_t{-1};
    };
    const auto tap = index("action", "tap"), rotate = index("action", "rotate"), countDown = index("announce", "text");
    ASSERT_GE(tap, 0) << run.out;
    ASSERT_GE(rotate, 0) << run.out;
    EXPECT_EQ(journal[tap]["tap"], "startBtn");
    EXPECT_EQ(journal[rotate]["rotate"], "landscapeLeft");
    EXPECT_LT(tap, countDown) << "the tap comes before the count-down it starts";
    const auto readouts = index("readouts", "speed");
    ASSERT_GE(readouts, 0) << run.out;
    EXPECT_EQ(journal[readouts]["speed"], "1.50");
    EXPECT_EQ(journal[readouts]["distance"], "0.00") << "a read-out that has not changed shows its text on screen";
    EXPECT_NE(run.out.find("\"t\":1,"), std::string::npos) << run.out;
    const auto& summary = journal.back();
    ASSERT_EQ(summary["event"], "summary");
    EXPECT_TRUE(summary["count"].is_number_integer()) << summary.dump();
    EXPECT_EQ(run.out.find(".0,"), std::string::npos) << "a whole number printed with a fraction";
}

}  // namespace
