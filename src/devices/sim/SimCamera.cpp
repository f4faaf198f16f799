#include "devices/sim/SimCamera.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace sim {
namespace {

struct Rgb {
    float r, g, b;
};

Rgb mix(Rgb a, Rgb b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }
Rgb scaled(Rgb c, float k) { return {c.r * k, c.g * k, c.b * k}; }

std::uint32_t opaquePixel(Rgb c) {
    auto channel = [](float v) { return static_cast<std::uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return 0xff000000u | channel(c.r) << 16 | channel(c.g) << 8 | channel(c.b);
}

// 0 well below `edge`, 1 well above, a linear ramp `soft` wide across it: an edge seen out of focus.
float above(float edge, float x, float soft) { return std::clamp((x - edge) / soft + 0.5f, 0.0f, 1.0f); }

// How much of a line `halfWidth` either side of 0 a blur `soft` wide, centred `d` away, covers: thin lines in
// the distance fade instead of flickering.
float lineInk(float d, float halfWidth, float soft) {
    const float overlap = std::min(d + soft / 2, halfWidth) - std::max(d - soft / 2, -halfWidth);
    return std::clamp(overlap / soft, 0.0f, 1.0f);
}

// Distance from x to the nearest multiple of `period`.
float distanceToGrid(float x, float period) {
    const float r = x - period * std::floor(x / period);
    return std::min(r, period - r);
}

std::uint32_t hash(std::int64_t a, std::int64_t b) {
    auto h = static_cast<std::uint64_t>(a) * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint64_t>(b) * 0xC2B2AE3D27D4EB4Full;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    return static_cast<std::uint32_t>(h >> 32);
}

// The scene: a viewer whose eyes (the phone) are 1.5 m above a pavement walks along it at 1.25 m/s.
constexpr float kFocal = 520;      // pixels
constexpr float kEyeHeight = 1.5;  // metres
constexpr float kHorizon = 200;    // picture row of the horizon at rest
constexpr float kCentreX = SimCamera::kWidth / 2.0f;
constexpr float kBlurPixels = 2.5;  // the soft focus of a small camera
constexpr float kStep = 0.05f;      // metres walked per frame (1.25 m/s at 25 frames a second)
constexpr int kLoopFrames = 180;    // the walk repeats after 9 m: a whole number of slabs and road dashes
constexpr int kBobFrames = 12;      // the phone bobs once per stride
constexpr float kSlab = 0.6f, kJointHalf = 0.012f;
constexpr float kPavementLeft = -1.3f, kKerbLeft = 1.1f, kRoadLeft = 1.25f, kLaneLine = 3.2f;
constexpr float kDash = 1.5f, kDashPeriod = 4.5f;

constexpr Rgb kSkyTop{0.52f, 0.68f, 0.86f}, kHaze{0.86f, 0.88f, 0.90f}, kBuildings{0.58f, 0.62f, 0.68f};
constexpr Rgb kPaving{0.66f, 0.63f, 0.58f}, kJoint{0.44f, 0.42f, 0.39f}, kKerb{0.79f, 0.78f, 0.74f};
constexpr Rgb kRoad{0.33f, 0.34f, 0.36f}, kLine{0.90f, 0.90f, 0.86f}, kVerge{0.40f, 0.52f, 0.32f};

// Rooftops of the far buildings above the horizon (in rows), blended across 4 pixels where blocks meet.
float skylineHeight(int x) {
    constexpr int kBlock = 46;
    auto blockHeight = [](std::int64_t block) { return 14.0f + static_cast<float>(hash(block, 7) % 36); };
    const int shifted = x + 13;
    const std::int64_t block = shifted / kBlock;
    const int within = shifted % kBlock;
    const float h = blockHeight(block);
    if (within < 2) return h + (blockHeight(block - 1) - h) * (2 - within) / 4.0f;
    if (within >= kBlock - 2) return h + (blockHeight(block + 1) - h) * (within - (kBlock - 2) + 1) / 4.0f;
    return h;
}

Rgb ground(float X, float Z, float soft) {
    // Paving slabs, each a touch lighter or darker, with dark joints across and along.
    const auto tint = static_cast<float>(hash(static_cast<std::int64_t>(std::floor(X / kSlab)),
                                              static_cast<std::int64_t>(std::floor(Z / kSlab))) % 9) / 100.0f;
    Rgb c = scaled(kPaving, 0.96f + tint);
    const float joints = std::max(lineInk(distanceToGrid(X, kSlab), kJointHalf, soft),
                                  lineInk(distanceToGrid(Z, kSlab), kJointHalf, soft));
    c = mix(c, kJoint, joints);
    // Verge on the left, kerb and road with its dashed lane line on the right.
    c = mix(kVerge, c, above(kPavementLeft, X, soft));
    c = mix(c, kKerb, above(kKerbLeft, X, soft));
    Rgb road = kRoad;
    const float dashPos = Z - kDashPeriod * std::floor(Z / kDashPeriod);
    const float dash = above(0, dashPos, soft) * (1 - above(kDash, dashPos, soft));
    road = mix(road, kLine, dash * lineInk(std::abs(X - kLaneLine), 0.06f, soft));
    return mix(c, road, above(kRoadLeft, X, soft));
}

}  // namespace

void SimCamera::holdStarts() {
    std::lock_guard lock(startMutex_);
    startsHeld_ = true;
}

void SimCamera::releaseStarts() {
    {
        std::lock_guard lock(startMutex_);
        startsHeld_ = false;
    }
    startReleased_.notify_all();
}

void SimCamera::start() {
    std::unique_lock lock(startMutex_);
    startReleased_.wait(lock, [this] { return !startsHeld_; });
    running_ = true;
}

std::shared_ptr<const device::CameraFrame> SimCamera::frameAt(device::Nanos t) {
    if (!running_) return nullptr;
    const std::int64_t index = std::max<device::Nanos>(t, 0) / kFrameInterval;
    if (index != cachedIndex_ || !cached_) {
        cached_ = picture(index);
        cachedIndex_ = index;
    }
    return cached_;
}

std::shared_ptr<const device::CameraFrame> SimCamera::picture(std::int64_t index) {
    auto frame = std::make_shared<device::CameraFrame>();
    frame->width = kWidth, frame->height = kHeight, frame->stride = kWidth * 4;
    frame->pixels.resize(static_cast<std::size_t>(kWidth) * kHeight);

    // Phase from the frame number alone, never accumulated: the same frame number gives the same picture.
    const float walked = static_cast<float>(index % kLoopFrames) * kStep;
    const float horizon =
        kHorizon + 2.0f * std::sin(2 * std::numbers::pi_v<float> * static_cast<float>(index % kBobFrames) / kBobFrames);

    std::array<float, kWidth> columnShade{}, skyline{};
    for (int x = 0; x < kWidth; ++x) {
        const float u = (static_cast<float>(x) + 0.5f - kCentreX) / kCentreX;
        columnShade[x] = 1 - 0.16f * u * u;  // a soft vignette
        skyline[x] = skylineHeight(x);
    }

    for (int y = 0; y < kHeight; ++y) {
        std::uint32_t* row = frame->pixels.data() + static_cast<std::ptrdiff_t>(y) * kWidth;
        const float v = (static_cast<float>(y) + 0.5f - kHeight / 2.0f) / (kHeight / 2.0f);
        const float rowShade = 1 - 0.10f * v * v;
        const float dy = static_cast<float>(y) + 0.5f - horizon;
        if (dy < 1.0f) {
            // Sky, hazier towards the horizon, with the far buildings standing on it.
            const Rgb sky = mix(kSkyTop, kHaze, std::clamp((static_cast<float>(y) + 0.5f) / horizon, 0.0f, 1.0f));
            const Rgb buildings = mix(kBuildings, kHaze, 0.35f);
            for (int x = 0; x < kWidth; ++x) {
                const Rgb c = mix(sky, buildings, above(-skyline[x], dy, kBlurPixels));
                row[x] = opaquePixel(scaled(c, columnShade[x] * rowShade));
            }
            continue;
        }
        const float Z = kEyeHeight * kFocal / dy;  // distance ahead on the ground, metres
        const float metresPerPixel = Z / kFocal;
        const float soft = metresPerPixel * kBlurPixels;
        const float haze = 1 - std::exp(-Z / 45.0f);
        for (int x = 0; x < kWidth; ++x) {
            const float X = (static_cast<float>(x) + 0.5f - kCentreX) * metresPerPixel;
            const Rgb c = mix(ground(X, Z + walked, soft), kHaze, haze);
            row[x] = opaquePixel(scaled(c, columnShade[x] * rowShade));
        }
    }
    return frame;
}

}  // namespace sim
