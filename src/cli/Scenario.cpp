#include "cli/Scenario.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>
#include <tuple>
#include <unordered_map>

#include "cli/SampleCsv.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/JsonReader.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/WholeFile.h"
#include "platform/ui/LayoutLoader.h"

namespace cli {
namespace {

using foundation::JsonValue;

constexpr std::size_t kMaxFixesPerSegment = 1'000'000;
constexpr std::size_t kMaxScenarioBytes = std::size_t{256} << 20;  // a scenario or a CSV file it names

JsonValue required(const JsonValue& object, std::string_view key) {
    if (auto v = object.find(key)) return *v;
    object.fail((object.isRoot() ? "the scenario needs \"" : "needs \"") + std::string(key) + "\"");
}

std::string shortNumber(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

double inRange(const JsonValue& v, const ValueRange& range) {
    const double n = v.number();
    if (n < range.low || n > range.high) v.fail(rangeText(range) + ", not " + v.describe());
    return n;
}

// Seconds as nanoseconds.
device::Nanos time(const JsonValue& v) { return device::fromSeconds(inRange(v, ranges::kTime)); }

double numberOr(const JsonValue& object, std::string_view key, double fallback, const ValueRange& range) {
    const auto v = object.find(key);
    return v ? inRange(*v, range) : fallback;
}

std::pair<double, double> latLon(const JsonValue& node) {
    node.expectArray();
    if (node.size() != 2) node.fail("must be [latitude, longitude]");
    const auto latNode = node.element(0), lonNode = node.element(1);
    const double lat = latNode.number(), lon = lonNode.number();
    if (lat < -90 || lat > 90) latNode.fail("must be a latitude from -90 to 90");
    if (lon < -180 || lon > 180) lonNode.fail("must be a longitude from -180 to 180");
    return {lat, lon};
}

// Three numbers from `first` on, stepping through the list once.
device::Acceleration vector3(const JsonValue& node, std::size_t first = 0) {
    double v[3] = {};
    std::size_t i = 0;
    for (auto e : node.elements()) {
        if (i >= first && i < first + 3) v[i - first] = inRange(e, ranges::kAcceleration);
        ++i;
    }
    return {v[0], v[1], v[2]};
}

device::Nanos interval(const JsonValue& segment, const JsonValue& body) {
    const auto everyNode = body.find("every");
    const double every = everyNode ? inRange(*everyNode, ranges::kEvery) : 1.0;
    const auto step = device::fromSeconds(every);
    if (static_cast<std::size_t>((time(required(segment, "to")) - time(required(segment, "from"))) / step) >
        kMaxFixesPerSegment) {
        if (everyNode) everyNode->fail("gives more than a million fixes in this segment");
        body.fail("gives more than a million fixes in this segment at one a second; give a longer \"every\"");
    }
    return step;
}

// "from" and "to" of a segment, in order and after the previous segment's end.
std::pair<device::Nanos, device::Nanos> span(const JsonValue& segment, device::Nanos previousEnd) {
    const auto fromNode = required(segment, "from"), toNode = required(segment, "to");
    const auto from = time(fromNode);
    const auto to = time(toNode);
    if (to <= from) toNode.fail("must come after \"from\"");
    if (from < previousEnd) fromNode.fail("lies before the end of the segment before it (times out of order)");
    return {from, to};
}

void checkSampleTime(const JsonValue& t, device::Nanos at, device::Nanos from, device::Nanos to, device::Nanos previous,
                     bool first) {
    if (at < from || at >= to) t.fail("lies outside its segment's [from, to)");
    if (!first && at <= previous) t.fail("comes before or with the sample before it (times out of order)");
}

// A file's name as given: a NUL would end it early (and name another file), and other control characters make
// names no one can type or read back.
std::string fileName(const JsonValue& value) {
    auto text = value.string();
    if (std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }))
        value.fail("must not hold control characters");
    return text;
}

MotionSegment motionSegment(const JsonValue& segment, device::Nanos previousEnd, const std::filesystem::path& folder) {
    segment.onlyKeys({"from", "to", "constant", "sway", "samples", "csv"});
    const auto [from, to] = span(segment, previousEnd);
    int kinds = 0;
    for (const char* k : {"constant", "sway", "samples", "csv"}) kinds += segment.has(k);
    if (kinds != 1) segment.fail("needs exactly one of \"constant\", \"sway\", \"samples\" or \"csv\"");

    MotionSegment out{from, to, ConstantMotion{}};
    if (auto v = segment.find("constant")) {
        v->expectArray();
        if (v->size() != 3) v->fail("must be [x, y, z] in g");
        out.motion = ConstantMotion{vector3(*v)};
    } else if (auto sway = segment.find("sway")) {
        sway->onlyKeys({"amplitude", "period", "noise", "seed"});
        SwayMotion m;
        m.amplitude = inRange(required(*sway, "amplitude"), ranges::kAcceleration);
        m.period = inRange(required(*sway, "period"), ranges::kPeriod);
        const auto noise = sway->find("noise"), seed = sway->find("seed");
        m.noise = noise ? inRange(*noise, ranges::kNoise) : 0.0;
        m.seed = seed ? seed->unsignedInteger() : 0;
        out.motion = m;
    } else if (auto list = segment.find("samples")) {
        SampledMotion m;
        m.samples.reserve(list->size());
        for (auto row : list->elements()) {
            row.expectArray();
            if (row.size() != 4) row.fail("must be [t, x, y, z]");
            const auto t = row.element(0);
            const auto at = time(t);
            checkSampleTime(t, at, from, to, m.samples.empty() ? 0 : m.samples.back().first, m.samples.empty());
            m.samples.emplace_back(at, vector3(row, 1));
        }
        out.motion = std::move(m);
    } else {
        const auto name = required(segment, "csv");
        const auto path = folder / fileName(name);
        auto file = foundation::readWholeFile(path, kMaxScenarioBytes);
        if (!file.ok()) name.fail("names a file that cannot be read: " + path.string() + ": " + file.error);
        out.motion = SampledMotion{readSampleCsv(file.text, path, from, to)};
    }
    return out;
}

LocationSegment walkFixes(const JsonValue& segment, const JsonValue& walk, device::Nanos from, device::Nanos to) {
    walk.onlyKeys({"start", "bearing", "speed", "every", "horizontalAccuracy", "verticalAccuracy"});
    WalkFixes w;
    std::tie(w.latitude, w.longitude) = latLon(required(walk, "start"));
    w.bearing = inRange(required(walk, "bearing"), ranges::kBearing);
    w.speed = inRange(required(walk, "speed"), ranges::kWalkSpeed);
    const auto step = interval(segment, walk);
    w.horizontalAccuracy = numberOr(walk, "horizontalAccuracy", 5, ranges::kAccuracy);
    w.verticalAccuracy = numberOr(walk, "verticalAccuracy", 5, ranges::kAccuracy);
    return {from, to, step, w};
}

LocationSegment stillFixes(const JsonValue& segment, const JsonValue& still, device::Nanos from, device::Nanos to) {
    still.onlyKeys({"at", "every", "horizontalAccuracy", "verticalAccuracy", "speed"});
    const auto [lat, lon] = latLon(required(still, "at"));
    const auto step = interval(segment, still);
    device::LocationFix fix;
    fix.latitude = lat;
    fix.longitude = lon;
    fix.horizontalAccuracy = numberOr(still, "horizontalAccuracy", 5, ranges::kAccuracy);
    fix.verticalAccuracy = numberOr(still, "verticalAccuracy", 5, ranges::kAccuracy);
    fix.speed = numberOr(still, "speed", 0, ranges::kFixSpeed);
    return {from, to, step, StillFixes{fix}};
}

LocationSegment givenFixes(const JsonValue& list, device::Nanos from, device::Nanos to) {
    GivenFixes given;
    auto& fixes = given.fixes;
    bool first = true;
    for (auto row : list.elements()) {
        row.expectArray();
        if (row.size() != 6) row.fail("must be [t, latitude, longitude, horizontalAccuracy, verticalAccuracy, speed]");
        JsonValue field[6] = {row, row, row, row, row, row};
        std::size_t i = 0;
        for (auto e : row.elements()) field[i++] = e;
        const auto at = time(field[0]);
        checkSampleTime(field[0], at, from, to, first ? 0 : fixes.back().at, first);
        first = false;
        device::LocationFix fix;
        fix.latitude = field[1].number();
        fix.longitude = field[2].number();
        if (fix.latitude < -90 || fix.latitude > 90) field[1].fail("must be a latitude from -90 to 90");
        if (fix.longitude < -180 || fix.longitude > 180) field[2].fail("must be a longitude from -180 to 180");
        fix.horizontalAccuracy = inRange(field[3], ranges::kAccuracy);
        fix.verticalAccuracy = inRange(field[4], ranges::kAccuracy);
        fix.speed = inRange(field[5], ranges::kFixSpeed);
        fixes.push_back({at, fix});
    }
    return {from, to, device::kSecond, std::move(given)};
}

LocationSegment locationSegment(const JsonValue& segment, device::Nanos previousEnd) {
    segment.onlyKeys({"from", "to", "walk", "still", "fixes"});
    const auto [from, to] = span(segment, previousEnd);
    int kinds = 0;
    for (const char* k : {"walk", "still", "fixes"}) kinds += segment.has(k);
    if (kinds != 1) segment.fail("needs exactly one of \"walk\", \"still\" or \"fixes\"");
    if (auto walk = segment.find("walk")) return walkFixes(segment, *walk, from, to);
    if (auto still = segment.find("still")) return stillFixes(segment, *still, from, to);
    return givenFixes(required(segment, "fixes"), from, to);
}

struct ActionKind {
    const char* key;
    Action::Kind kind;
};
constexpr ActionKind kActionKinds[] = {
    {"tap", Action::Kind::Tap},
    {"touch", Action::Kind::Touch},
    {"type", Action::Kind::Type},
    {"key", Action::Kind::Key},
    {"paste", Action::Kind::Paste},
    {"pick", Action::Kind::Pick},
    {"cancelPicker", Action::Kind::CancelPicker},
    {"alert", Action::Kind::Alert},
    {"composer", Action::Kind::Composer},
    {"rotate", Action::Kind::Rotate},
    {"screenshot", Action::Kind::Screenshot},
};

// The file a screenshot is written to inside the screenshots folder, in one spelling ("a/./b" and "a//b" are
// both "a/b.png"), so that two actions naming the same file are seen to.
std::string screenshotName(const JsonValue& value) {
    std::filesystem::path name = fileName(value);
    if (name.empty() || name.is_absolute()) value.fail("must be a file name inside the screenshots folder");
    for (auto& part : name)
        if (part == "..") value.fail("must stay inside the screenshots folder");
    name = name.lexically_normal();
    if (!name.has_filename() || name == ".") value.fail("must be a file name inside the screenshots folder");
    if (!name.has_extension()) name += ".png";
    if (name.extension() != ".png") value.fail("must name a .png file");
    return name.string();
}

// The screenshots' files, each given once: no two actions write one file, and none needs as its folder a file
// another writes.
class ScreenshotFiles {
public:
    void add(const JsonValue& node, const Action& a) {
        if (const auto it = files_.find(a.argument); it != files_.end())
            node.fail("has the same name as actions[" + std::to_string(it->second) +
                      "], whose picture it would overwrite");
        if (const auto it = folders_.find(a.argument); it != folders_.end())
            node.fail("names a folder that actions[" + std::to_string(it->second) + "] writes its picture in");
        std::vector<std::string> folders;
        for (auto folder = std::filesystem::path(a.argument).parent_path(); !folder.empty();
             folder = folder.parent_path()) {
            if (const auto it = files_.find(folder.string()); it != files_.end())
                node.fail("needs a folder where actions[" + std::to_string(it->second) + "] writes its picture");
            folders.push_back(folder.string());
        }
        files_.emplace(a.argument, a.index);
        for (auto& folder : folders) folders_.emplace(std::move(folder), a.index);
    }

private:
    std::unordered_map<std::string, std::size_t> files_, folders_;  // each to the first action that needs it
};

Action action(const JsonValue& node, std::size_t index, device::Nanos duration) {
    node.onlyKeys({"at", "tap", "touch", "type", "key", "paste", "pick", "cancelPicker", "alert", "composer", "rotate",
                   "screenshot"});
    Action a;
    a.index = index;
    a.place = node.place();
    const auto atNode = required(node, "at");
    a.at = time(atNode);
    if (a.at > duration) atNode.fail("comes after the end of the run");
    int found = 0;
    for (auto& [key, kind] : kActionKinds) {
        const auto value = node.find(key);
        if (!value) continue;
        ++found;
        a.key = key;
        a.kind = kind;
        switch (kind) {
            case Action::Kind::Key: a.argument = value->choice({"return", "delete"}); break;
            case Action::Kind::Composer: a.argument = value->choice({"send", "cancel", "fail"}); break;
            case Action::Kind::Rotate:
                a.argument = value->choice({"portrait", "portraitUpsideDown", "landscapeLeft", "landscapeRight"});
                break;
            case Action::Kind::CancelPicker:
                if (!value->boolean()) value->fail("must be true");
                break;
            case Action::Kind::Screenshot: a.argument = screenshotName(*value); break;
            case Action::Kind::Touch: {
                value->expectArray();
                if (value->size() != 2) value->fail("must be [x, y] in points");
                a.x = inRange(value->element(0), ranges::kTouch);
                a.y = inRange(value->element(1), ranges::kTouch);
                a.argument = nlohmann::json::array({a.x, a.y}).dump();
                break;
            }
            default: a.argument = value->string();
        }
    }
    if (found != 1)
        node.fail(
            "needs exactly one action (tap, touch, type, key, paste, pick, cancelPicker, alert, composer, rotate or "
            "screenshot)");
    return a;
}

device::Person person(const JsonValue& node) {
    node.onlyKeys({"firstName", "lastName", "phones"});
    device::Person p;
    if (auto v = node.find("firstName")) p.firstName = v->string();
    if (auto v = node.find("lastName")) p.lastName = v->string();
    if (auto phones = node.find("phones"))
        for (auto phone : phones->elements()) p.phones.push_back(phone.string());
    return p;
}

// Every screen layout must fit the scenario's screen, or the app would fail after launch.
void checkScreenLayouts(const JsonValue& screen, double width, double height) {
    if (auto problem = screenLayoutsProblem(width, height); !problem.empty()) screen.fail(problem);
}

Scenario readScenario(const foundation::JsonDocument& document, const std::filesystem::path& file) {
    const auto root = document.root();
    root.onlyKeys({"description", "screen", "duration", "camera", "canSendText", "locationPermission", "defaults",
                   "addressBook", "accelerometer", "location", "actions"},
                  "the scenario");

    Scenario s;
    s.file = file;
    if (auto v = root.find("description")) s.description = v->string();
    if (auto screen = root.find("screen")) {
        screen->expectArray();
        if (screen->size() != 2) screen->fail("must be [width, height] in points");
        s.screenWidth = inRange(screen->element(0), ranges::kScreen);
        s.screenHeight = inRange(screen->element(1), ranges::kScreen);
        checkScreenLayouts(*screen, s.screenWidth, s.screenHeight);
    }
    const auto durationNode = required(root, "duration");
    s.duration = time(durationNode);
    if (s.duration <= 0) durationNode.fail("must be greater than 0");
    if (auto v = root.find("camera")) s.camera = v->boolean();
    if (auto v = root.find("canSendText")) s.canSendText = v->boolean();
    if (auto v = root.find("locationPermission")) s.locationPermission = v->boolean();

    if (auto defaults = root.find("defaults")) {
        defaults->onlyKeys({"contact", "message", "name", "firstRun"});
        for (const auto& m : defaults->members()) s.defaults[m.key] = m.value.string();
        // Stored before launch: a store too large to read back would be lost at the next launch.
        if (foundation::UserDefaults::storeText(s.defaults).size() > foundation::UserDefaults::kMaxBytes)
            defaults->fail("would make a settings store larger than the " +
                           std::to_string(foundation::UserDefaults::kMaxBytes >> 20) + " MiB it may take");
    }
    if (auto book = root.find("addressBook"))
        for (auto entry : book->elements()) s.addressBook.push_back(person(entry));

    const auto folder = file.parent_path();
    if (auto list = root.find("accelerometer")) {
        std::vector<MotionSegment> segments;
        for (auto segment : list->elements())
            segments.push_back(motionSegment(segment, segments.empty() ? 0 : segments.back().to, folder));
        s.accelerometer = MotionTrack(std::move(segments));
    }
    if (auto list = root.find("location")) {
        std::vector<LocationSegment> segments;
        for (auto segment : list->elements())
            segments.push_back(locationSegment(segment, segments.empty() ? 0 : segments.back().to));
        s.location = LocationTrack(std::move(segments));
    }
    if (auto list = root.find("actions")) {
        std::size_t i = 0;
        ScreenshotFiles screenshots;
        for (auto entry : list->elements()) {
            auto a = action(entry, i++, s.duration);
            if (!s.actions.empty() && a.at < s.actions.back().at)
                required(entry, "at").fail("comes before the action before it (times out of order)");
            if (a.kind == Action::Kind::Screenshot) screenshots.add(required(entry, "screenshot"), a);
            s.actions.push_back(std::move(a));
        }
    }
    return s;
}

}  // namespace

std::string screenLayoutsProblem(double width, double height) {
    const auto folder = foundation::Bundle::ofThisProgram().root() / "layouts";
    std::error_code ec;
    std::vector<std::filesystem::path> layouts;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.path().extension() == ".json") layouts.push_back(entry.path());
    std::sort(layouts.begin(), layouts.end());
    for (const auto& layout : layouts) {
        try {
            ui::checkLayoutFits(layout, width, height);
        } catch (const ui::LayoutError& e) {
            return "is too small for the screen layout " + layout.stem().string() + " (" + shortNumber(width) + " x " +
                   shortNumber(height) + " points): " + e.what();
        }
    }
    return {};
}

std::string rangeText(const ValueRange& range) {
    return "must be from " + shortNumber(range.low) + " to " + shortNumber(range.high) + " " + range.unit;
}

std::string rangesHelp() {
    std::string out = "Values a phone or a person can produce (others are rejected):\n";
    for (const auto& r : ranges::kAll) {
        std::string line = "  " + std::string(r.what) + ": ";
        line += shortNumber(r.low) + " to " + shortNumber(r.high) + " " + r.unit + "\n";
        out += line;
    }
    return out;
}

std::string Scenario::actionMessage(const Action& action, const std::string& message) const {
    char at[32];
    std::snprintf(at, sizeof at, "%.3f", device::toSeconds(action.at));
    std::string what = "actions[" + std::to_string(action.index) + "] (\"" + action.key + "\"";
    if (action.kind != Action::Kind::CancelPicker) what += ": " + nlohmann::json(action.argument).dump();
    return foundation::placedMessage(file.string(), action.place, what + ") at " + at + " s", message);
}

Scenario parseScenario(std::string text, const std::filesystem::path& file) {
    try {
        const foundation::JsonDocument document(file.string(), std::move(text));
        return readScenario(document, file);
    } catch (const foundation::JsonError& e) {
        throw ScenarioError(e.what());
    }
}

Scenario loadScenario(const std::filesystem::path& file) {
    if (file == kStandardInput) {
        // Named "stdin" in messages; the files it names are taken from the current folder.
        std::string text;
        char chunk[65536];
        while (std::cin.read(chunk, sizeof chunk) || std::cin.gcount() > 0) {
            text.append(chunk, static_cast<std::size_t>(std::cin.gcount()));
            if (text.size() > kMaxScenarioBytes)
                throw ScenarioError("stdin: the scenario is larger than the limit on a scenario file");
        }
        if (std::cin.bad()) throw ScenarioError("stdin: cannot read the scenario");
        return parseScenario(std::move(text), "stdin");
    }
    auto read = foundation::readWholeFile(file, kMaxScenarioBytes);
    if (!read.ok()) throw ScenarioError(file.string() + ": cannot read the scenario: " + read.error);
    return parseScenario(std::move(read.text), file);
}

}  // namespace cli
