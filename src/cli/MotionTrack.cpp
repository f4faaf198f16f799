#include <algorithm>
#include <cmath>
#include <numbers>

#include "cli/Scenario.h"

namespace cli {
namespace {

constexpr device::Acceleration kUpright{0, -1, 0};

std::uint64_t splitmix64(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// A standard normal value that depends on (seed, t) only (Box-Muller on two hashed uniforms).
double gaussian(std::uint64_t seed, device::Nanos t) {
    const auto a = splitmix64(seed ^ splitmix64(static_cast<std::uint64_t>(t)));
    const auto b = splitmix64(a);
    const double u1 = (static_cast<double>(a >> 11) + 1.0) * 0x1p-53;  // (0, 1]: the log stays finite
    const double u2 = static_cast<double>(b >> 11) * 0x1p-53;
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * std::numbers::pi * u2);
}

struct Reading {
    device::Nanos t, from;
    device::Acceleration operator()(const ConstantMotion& m) const { return m.value; }
    device::Acceleration operator()(const SwayMotion& m) const {
        const double phase = 2.0 * std::numbers::pi * device::toSeconds(t - from) / m.period;
        const double x = m.amplitude * std::sin(phase) + (m.noise > 0 ? m.noise * gaussian(m.seed, t) : 0.0);
        return {x, -1, 0};
    }
    device::Acceleration operator()(const SampledMotion& m) const {
        auto after = std::upper_bound(m.samples.begin(), m.samples.end(), t,
                                      [](device::Nanos at, const auto& sample) { return at < sample.first; });
        return after == m.samples.begin() ? kUpright : std::prev(after)->second;
    }
};

}  // namespace

device::Acceleration MotionTrack::at(device::Nanos t) const {
    auto segment = std::upper_bound(segments_.begin(), segments_.end(), t,
                                    [](device::Nanos at, const MotionSegment& s) { return at < s.from; });
    if (segment == segments_.begin()) return kUpright;
    --segment;
    if (t >= segment->to) return kUpright;
    return std::visit(Reading{t, segment->from}, segment->motion);
}

}  // namespace cli
