#include "devices/linux/IioAccelerometer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace linuxphone {
namespace {

constexpr double kStandardGravity = 9.80665;  // m/s^2 per g
constexpr const char* kAxisNames[3] = {"x", "y", "z"};

// A number filling the whole text but for surrounding white space.
std::optional<double> parseNumber(const std::string& text) {
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(begin, &end);
    if (end == begin || errno == ERANGE || !std::isfinite(value)) return std::nullopt;
    while (*end == ' ' || *end == '\t' || *end == '\n' || *end == '\r') ++end;
    if (*end != '\0') return std::nullopt;
    return value;
}

std::optional<std::string> readText(const std::filesystem::path& path) {
    std::ifstream in(path);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The axis's own attribute file (in_accel_x_scale) if present, else the shared one (in_accel_scale).
std::optional<std::filesystem::path> attribute(const std::filesystem::path& dir, int axis, const std::string& what) {
    for (const auto& name : {"in_accel_" + std::string(kAxisNames[axis]) + "_" + what, "in_accel_" + what}) {
        if (std::filesystem::exists(dir / name)) return dir / name;
    }
    return std::nullopt;
}

bool hasRawAxes(const std::filesystem::path& dir) {
    return std::all_of(std::begin(kAxisNames), std::end(kAxisNames), [&](const char* axis) {
        return std::filesystem::exists(dir / ("in_accel_" + std::string(axis) + "_raw"));
    });
}

}  // namespace

// One axis: its raw file kept open (sysfs attributes are reread from offset 0), offset and scale.
struct IioAccelerometer::Axis {
    int fd = -1;
    double offset = 0, scale = 1;
    ~Axis() {
        if (fd >= 0) ::close(fd);
    }
    std::optional<double> raw() const {
        char buffer[64];
        const ssize_t n = ::pread(fd, buffer, sizeof buffer - 1, 0);
        if (n <= 0) return std::nullopt;
        buffer[n] = '\0';
        return parseNumber(buffer);
    }
};

IioAccelerometer::IioAccelerometer(std::filesystem::path path, ServiceLog log)
    : path_(std::move(path)), log_(std::move(log)) {}
IioAccelerometer::~IioAccelerometer() = default;

std::optional<MountMatrix> IioAccelerometer::parseMountMatrix(const std::string& text) {
    MountMatrix m{};
    std::string cell;
    int count = 0;
    std::istringstream in(text);
    for (int row = 0; row < 3; ++row) {
        std::string rowText;
        if (!std::getline(in, rowText, ';')) return std::nullopt;
        std::istringstream cells(rowText);
        for (int column = 0; column < 3; ++column) {
            if (!std::getline(cells, cell, ',')) return std::nullopt;
            auto value = parseNumber(cell);
            if (!value) return std::nullopt;
            m[row][column] = *value;
            ++count;
        }
        if (std::getline(cells, cell, ',')) return std::nullopt;
    }
    std::string rest;
    if (std::getline(in, rest) && rest.find_first_not_of(" \t\r\n") != std::string::npos) return std::nullopt;
    return count == 9 ? std::optional(m) : std::nullopt;
}

std::unique_ptr<IioAccelerometer> IioAccelerometer::open(const std::filesystem::path& sysfsRoot,
                                                         const ServiceLog& log) {
    const auto devices = sysfsRoot / "bus" / "iio" / "devices";
    std::error_code ec;
    std::vector<std::filesystem::path> candidates;
    for (const auto& entry : std::filesystem::directory_iterator(devices, ec)) {
        if (hasRawAxes(entry.path())) candidates.push_back(entry.path());
    }
    if (candidates.empty()) {
        log("No accelerometer under " + devices.string() + "; the accelerometer is off.");
        return nullptr;
    }
    std::sort(candidates.begin(), candidates.end());
    // Combined chips (accelerometer and gyroscope) also have accel channels; a device named as an
    // accelerometer is the more likely screen-mounted one.
    auto named = std::find_if(candidates.begin(), candidates.end(), [](const std::filesystem::path& dir) {
        auto name = readText(dir / "name");
        return name && name->find("accel") != std::string::npos;
    });
    const auto dir = named != candidates.end() ? *named : candidates.front();

    std::unique_ptr<IioAccelerometer> accel(new IioAccelerometer(dir, log));
    auto unusable = [&](const std::string& why) {
        log("The accelerometer at " + dir.string() + " is unusable (" + why + "); the accelerometer is off.");
        return nullptr;
    };
    for (int i = 0; i < 3; ++i) {
        auto axis = std::make_unique<Axis>();
        const auto rawPath = dir / ("in_accel_" + std::string(kAxisNames[i]) + "_raw");
        axis->fd = ::open(rawPath.c_str(), O_RDONLY | O_CLOEXEC);
        if (axis->fd < 0) return unusable("cannot open " + rawPath.filename().string());
        for (auto [what, target] : {std::pair{"offset", &axis->offset}, std::pair{"scale", &axis->scale}}) {
            auto file = attribute(dir, i, what);
            if (!file) continue;
            auto text = readText(*file);
            auto value = text ? parseNumber(*text) : std::nullopt;
            if (!value) return unusable(file->filename().string() + " is not a number");
            *target = *value;
        }
        accel->axes_[i] = std::move(axis);
    }
    accel->mount_ = MountMatrix{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    for (auto name : {"in_accel_mount_matrix", "mount_matrix"}) {
        if (!std::filesystem::exists(dir / name)) continue;
        auto text = readText(dir / name);
        auto matrix = text ? parseMountMatrix(*text) : std::nullopt;
        if (!matrix) return unusable(std::string(name) + " is not a 3 x 3 matrix");
        accel->mount_ = *matrix;
        break;
    }
    return accel;
}

std::optional<device::Acceleration> IioAccelerometer::read() {
    std::array<double, 3> sensor{};
    for (int i = 0; i < 3; ++i) {
        auto raw = axes_[i]->raw();
        if (!raw) {
            if (!failing_)
                log_("The accelerometer's " + std::string(kAxisNames[i]) +
                     " reading is unreadable; keeping the last one.");
            failing_ = true;
            return std::nullopt;
        }
        sensor[i] = (*raw + axes_[i]->offset) * axes_[i]->scale;
    }
    if (failing_) log_("The accelerometer reads again.");
    failing_ = false;
    std::array<double, 3> screen{};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) screen[row] += mount_[row][column] * sensor[column];
    }
    // Proper acceleration (IIO) to the gravity vector (the app's convention): see the header.
    return device::Acceleration{-screen[0] / kStandardGravity, -screen[1] / kStandardGravity,
                                -screen[2] / kStandardGravity};
}

}  // namespace linuxphone
