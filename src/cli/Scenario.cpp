#include "cli/Scenario.h"

#include <GeographicLib/Geodesic.hpp>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "cli/SampleCsv.h"
#include "cli/ScenarioReader.h"

namespace cli {
namespace {

constexpr std::size_t kMaxFixesPerSegment = 1'000'000;

std::string readFile(const std::filesystem::path& path, std::string& error) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        error = "it is a folder";
        return {};
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = std::strerror(errno);
        return {};
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) error = std::strerror(errno);
    return text.str();
}

Node required(const Node& object, const std::string& key) {
    if (!object.has(key)) object.fail((object.path().empty() ? "the scenario needs \"" : "needs \"") + key + "\"");
    return object.member(key);
}

double numberOr(const Node& object, const std::string& key, double fallback) {
    return object.has(key) ? object.member(key).number() : fallback;
}

std::pair<double, double> latLon(const Node& node) {
    node.expectArray();
    if (node.size() != 2) node.fail("must be [latitude, longitude]");
    const double lat = node.element(0).number(), lon = node.element(1).number();
    if (lat < -90 || lat > 90) node.element(0).fail("must be a latitude from -90 to 90");
    if (lon < -180 || lon > 180) node.element(1).fail("must be a longitude from -180 to 180");
    return {lat, lon};
}

device::Acceleration vector3(const Node& node, std::size_t first = 0) {
    return {node.element(first).number(), node.element(first + 1).number(), node.element(first + 2).number()};
}

device::Nanos interval(const Node& segment, const Node& body) {
    const double every = body.has("every") ? body.member("every").positive() : 1.0;
    if (every < 0.001) body.member("every").fail("must be at least 0.001 s");
    const auto step = device::fromSeconds(every);
    if (static_cast<std::size_t>((segment.member("to").time() - segment.member("from").time()) / step) > kMaxFixesPerSegment)
        body.member("every").fail("gives more than a million fixes in this segment");
    return step;
}

// "from" and "to" of a segment, in order and after the previous segment's end.
std::pair<device::Nanos, device::Nanos> span(const Node& segment, device::Nanos previousEnd) {
    const auto from = required(segment, "from").time();
    const auto to = required(segment, "to").time();
    if (to <= from) segment.member("to").fail("must come after \"from\"");
    if (from < previousEnd) segment.member("from").fail("lies before the end of the segment before it (times out of order)");
    return {from, to};
}

void checkSampleTime(const Node& t, device::Nanos at, device::Nanos from, device::Nanos to, device::Nanos previous, bool first) {
    if (at < from || at >= to) t.fail("lies outside its segment's [from, to)");
    if (!first && at <= previous) t.fail("comes before or with the sample before it (times out of order)");
}

MotionSegment motionSegment(const Node& segment, device::Nanos previousEnd, const std::filesystem::path& folder) {
    segment.onlyKeys({"from", "to", "constant", "sway", "samples", "csv"});
    const auto [from, to] = span(segment, previousEnd);
    int kinds = 0;
    for (const char* k : {"constant", "sway", "samples", "csv"}) kinds += segment.has(k);
    if (kinds != 1) segment.fail("needs exactly one of \"constant\", \"sway\", \"samples\" or \"csv\"");

    MotionSegment out{from, to, ConstantMotion{}};
    if (segment.has("constant")) {
        auto v = segment.member("constant");
        v.expectArray();
        if (v.size() != 3) v.fail("must be [x, y, z] in g");
        out.motion = ConstantMotion{vector3(v)};
    } else if (segment.has("sway")) {
        auto sway = segment.member("sway");
        sway.onlyKeys({"amplitude", "period", "noise", "seed"});
        SwayMotion m;
        m.amplitude = required(sway, "amplitude").number();
        m.period = required(sway, "period").positive();
        m.noise = sway.has("noise") ? sway.member("noise").nonNegative() : 0.0;
        m.seed = sway.has("seed") ? sway.member("seed").unsignedInteger() : 0;
        out.motion = m;
    } else if (segment.has("samples")) {
        auto list = segment.member("samples");
        list.expectArray();
        SampledMotion m;
        for (std::size_t i = 0; i < list.size(); ++i) {
            auto row = list.element(i);
            row.expectArray();
            if (row.size() != 4) row.fail("must be [t, x, y, z]");
            const auto at = row.element(0).time();
            checkSampleTime(row.element(0), at, from, to, m.samples.empty() ? 0 : m.samples.back().first, m.samples.empty());
            m.samples.emplace_back(at, vector3(row, 1));
        }
        out.motion = std::move(m);
    } else {
        auto name = segment.member("csv");
        const auto path = folder / name.string();
        std::string error;
        const auto text = readFile(path, error);
        if (!error.empty()) name.fail("names a file that cannot be read: " + path.string() + ": " + error);
        out.motion = SampledMotion{readSampleCsv(text, path, from, to)};
    }
    return out;
}

void walkFixes(const Node& segment, const Node& walk, device::Nanos from, device::Nanos to, std::vector<TimedFix>& fixes) {
    walk.onlyKeys({"start", "bearing", "speed", "every", "horizontalAccuracy", "verticalAccuracy"});
    const auto [lat0, lon0] = latLon(required(walk, "start"));
    const double bearing = required(walk, "bearing").number();
    const double speed = required(walk, "speed").nonNegative();
    const auto step = interval(segment, walk);
    const double h = numberOr(walk, "horizontalAccuracy", 5), v = numberOr(walk, "verticalAccuracy", 5);
    const auto& earth = GeographicLib::Geodesic::WGS84();
    for (auto t = from; t < to; t += step) {
        device::LocationFix fix;
        earth.Direct(lat0, lon0, bearing, speed * device::toSeconds(t - from), fix.latitude, fix.longitude);
        fix.horizontalAccuracy = h;
        fix.verticalAccuracy = v;
        fix.speed = speed;
        fixes.push_back({t, fix});
    }
}

void stillFixes(const Node& segment, const Node& still, device::Nanos from, device::Nanos to, std::vector<TimedFix>& fixes) {
    still.onlyKeys({"at", "every", "horizontalAccuracy", "verticalAccuracy", "speed"});
    const auto [lat, lon] = latLon(required(still, "at"));
    const auto step = interval(segment, still);
    device::LocationFix fix;
    fix.latitude = lat;
    fix.longitude = lon;
    fix.horizontalAccuracy = numberOr(still, "horizontalAccuracy", 5);
    fix.verticalAccuracy = numberOr(still, "verticalAccuracy", 5);
    fix.speed = numberOr(still, "speed", 0);
    for (auto t = from; t < to; t += step) fixes.push_back({t, fix});
}

void givenFixes(const Node& list, device::Nanos from, device::Nanos to, std::vector<TimedFix>& fixes) {
    list.expectArray();
    for (std::size_t i = 0; i < list.size(); ++i) {
        auto row = list.element(i);
        row.expectArray();
        if (row.size() != 6) row.fail("must be [t, latitude, longitude, horizontalAccuracy, verticalAccuracy, speed]");
        const auto at = row.element(0).time();
        checkSampleTime(row.element(0), at, from, to, i == 0 ? 0 : fixes.back().at, i == 0);
        device::LocationFix fix;
        fix.latitude = row.element(1).number();
        fix.longitude = row.element(2).number();
        if (fix.latitude < -90 || fix.latitude > 90) row.element(1).fail("must be a latitude from -90 to 90");
        if (fix.longitude < -180 || fix.longitude > 180) row.element(2).fail("must be a longitude from -180 to 180");
        fix.horizontalAccuracy = row.element(3).number();
        fix.verticalAccuracy = row.element(4).number();
        fix.speed = row.element(5).number();
        fixes.push_back({at, fix});
    }
}

void locationSegment(const Node& segment, device::Nanos previousEnd, std::vector<TimedFix>& fixes) {
    segment.onlyKeys({"from", "to", "walk", "still", "fixes"});
    const auto [from, to] = span(segment, previousEnd);
    int kinds = 0;
    for (const char* k : {"walk", "still", "fixes"}) kinds += segment.has(k);
    if (kinds != 1) segment.fail("needs exactly one of \"walk\", \"still\" or \"fixes\"");
    if (segment.has("walk")) walkFixes(segment, segment.member("walk"), from, to, fixes);
    else if (segment.has("still")) stillFixes(segment, segment.member("still"), from, to, fixes);
    else givenFixes(segment.member("fixes"), from, to, fixes);
}

struct ActionKind {
    const char* key;
    Action::Kind kind;
};
constexpr ActionKind kActionKinds[] = {
    {"tap", Action::Kind::Tap},         {"type", Action::Kind::Type},
    {"key", Action::Kind::Key},         {"paste", Action::Kind::Paste},
    {"pick", Action::Kind::Pick},       {"cancelPicker", Action::Kind::CancelPicker},
    {"alert", Action::Kind::Alert},     {"composer", Action::Kind::Composer},
    {"rotate", Action::Kind::Rotate},   {"screenshot", Action::Kind::Screenshot},
};

std::string screenshotName(const Node& value) {
    std::filesystem::path name = value.string();
    if (name.empty() || name.is_absolute()) value.fail("must be a file name inside the screenshots folder");
    for (auto& part : name)
        if (part == "..") value.fail("must stay inside the screenshots folder");
    if (!name.has_extension()) name += ".png";
    if (name.extension() != ".png") value.fail("must name a .png file");
    return name.string();
}

Action action(const Node& node, std::size_t index, device::Nanos duration) {
    node.onlyKeys({"at", "tap", "type", "key", "paste", "pick", "cancelPicker", "alert", "composer", "rotate", "screenshot"});
    Action a;
    a.index = index;
    a.place = node.place();
    a.at = required(node, "at").time();
    if (a.at > duration) node.member("at").fail("comes after the end of the run");
    int found = 0;
    for (auto& [key, kind] : kActionKinds) {
        if (!node.has(key)) continue;
        ++found;
        a.key = key;
        a.kind = kind;
        auto value = node.member(key);
        switch (kind) {
            case Action::Kind::Key: a.argument = value.choice({"return", "delete"}); break;
            case Action::Kind::Composer: a.argument = value.choice({"send", "cancel", "fail"}); break;
            case Action::Kind::Rotate:
                a.argument = value.choice({"portrait", "portraitUpsideDown", "landscapeLeft", "landscapeRight"});
                break;
            case Action::Kind::CancelPicker:
                if (!value.boolean()) value.fail("must be true");
                break;
            case Action::Kind::Screenshot: a.argument = screenshotName(value); break;
            default: a.argument = value.string();
        }
    }
    if (found != 1) node.fail("needs exactly one action (tap, type, key, paste, pick, cancelPicker, alert, composer, rotate or screenshot)");
    return a;
}

device::Person person(const Node& node) {
    node.onlyKeys({"firstName", "lastName", "phones"});
    device::Person p;
    if (node.has("firstName")) p.firstName = node.member("firstName").string();
    if (node.has("lastName")) p.lastName = node.member("lastName").string();
    if (node.has("phones")) {
        auto phones = node.member("phones");
        phones.expectArray();
        for (std::size_t i = 0; i < phones.size(); ++i) p.phones.push_back(phones.element(i).string());
    }
    return p;
}

}  // namespace

std::string Scenario::actionMessage(const Action& action, const std::string& message) const {
    char at[32];
    std::snprintf(at, sizeof at, "%.3f", device::toSeconds(action.at));
    std::string what = "actions[" + std::to_string(action.index) + "] (\"" + action.key + "\"";
    if (action.kind != Action::Kind::CancelPicker) what += ": " + nlohmann::json(action.argument).dump();
    return placedMessage(file, action.place, what + ") at " + at + " s: " + message);
}

Scenario parseScenario(const std::string& text, const std::filesystem::path& file) {
    Document document(file, text);
    Node root(document, document.root, "", "");
    root.onlyKeys({"description", "screen", "duration", "camera", "canSendText", "locationPermission", "defaults",
                   "addressBook", "accelerometer", "location", "actions"});

    Scenario s;
    s.file = file;
    if (root.has("description")) s.description = root.member("description").string();
    if (root.has("screen")) {
        auto screen = root.member("screen");
        screen.expectArray();
        if (screen.size() != 2) screen.fail("must be [width, height] in points");
        s.screenWidth = screen.element(0).positive();
        s.screenHeight = screen.element(1).positive();
        if (s.screenWidth > 4096 || s.screenHeight > 4096) screen.fail("is larger than 4096 points");
    }
    s.duration = required(root, "duration").time();
    if (s.duration <= 0) root.member("duration").fail("must be greater than 0");
    if (root.has("camera")) s.camera = root.member("camera").boolean();
    if (root.has("canSendText")) s.canSendText = root.member("canSendText").boolean();
    if (root.has("locationPermission")) s.locationPermission = root.member("locationPermission").boolean();

    if (root.has("defaults")) {
        auto defaults = root.member("defaults");
        defaults.onlyKeys({"contact", "message", "name", "firstRun"});
        for (auto& [key, value] : defaults.json().items()) s.defaults[key] = defaults.member(key).string();
    }
    if (root.has("addressBook")) {
        auto book = root.member("addressBook");
        book.expectArray();
        for (std::size_t i = 0; i < book.size(); ++i) s.addressBook.push_back(person(book.element(i)));
    }

    const auto folder = file.parent_path();
    if (root.has("accelerometer")) {
        auto list = root.member("accelerometer");
        list.expectArray();
        std::vector<MotionSegment> segments;
        for (std::size_t i = 0; i < list.size(); ++i)
            segments.push_back(motionSegment(list.element(i), segments.empty() ? 0 : segments.back().to, folder));
        s.accelerometer = MotionTrack(std::move(segments));
    }
    if (root.has("location")) {
        auto list = root.member("location");
        list.expectArray();
        device::Nanos end = 0;
        for (std::size_t i = 0; i < list.size(); ++i) {
            locationSegment(list.element(i), end, s.fixes);
            end = list.element(i).member("to").time();
        }
    }
    if (root.has("actions")) {
        auto list = root.member("actions");
        list.expectArray();
        for (std::size_t i = 0; i < list.size(); ++i) {
            auto a = action(list.element(i), i, s.duration);
            if (!s.actions.empty() && a.at < s.actions.back().at)
                list.element(i).member("at").fail("comes before the action before it (times out of order)");
            s.actions.push_back(std::move(a));
        }
    }
    return s;
}

Scenario loadScenario(const std::filesystem::path& file) {
    std::string error;
    auto text = readFile(file, error);
    if (!error.empty()) throw ScenarioError(file.string() + ": cannot read the scenario: " + error);
    return parseScenario(text, file);
}

}  // namespace cli
