/*
 * Turns a track's segments into timed fixes, one at a time through a cursor that keeps its segment
 * and its index there, or all at once by draining a fresh cursor.
 */
#include <GeographicLib/Geodesic.hpp>

#include "cli/Scenario.h"

namespace cli {
namespace {

struct FixMaker {
    device::Nanos at, from;
    device::LocationFix operator()(const WalkFixes& walk) const {
        device::LocationFix fix;
        GeographicLib::Geodesic::WGS84().Direct(walk.latitude, walk.longitude, walk.bearing,
                                                walk.speed * device::toSeconds(at - from), fix.latitude, fix.longitude);
        fix.horizontalAccuracy = walk.horizontalAccuracy;
        fix.verticalAccuracy = walk.verticalAccuracy;
        fix.speed = walk.speed;
        return fix;
    }
    device::LocationFix operator()(const StillFixes& still) const { return still.fix; }
    // Not reached from next(), which hands out given fixes itself; std::visit needs a case for
    // each alternative.
    device::LocationFix operator()(const GivenFixes&) const { return {}; }
};

}  // namespace

std::optional<TimedFix> LocationTrack::Cursor::next() {
    for (; segment_ < track_->segments_.size(); ++segment_, index_ = 0) {
        const auto& s = track_->segments_[segment_];
        if (const auto* given = std::get_if<GivenFixes>(&s.fixes)) {
            if (static_cast<std::size_t>(index_) < given->fixes.size())
                return given->fixes[static_cast<std::size_t>(index_++)];
            continue;
        }
        // Computed from the segment's start, so steps add no drift. `to` is excluded: from 10 s to
        // 13 s every 1 s gives 10, 11 and 12.
        const device::Nanos at = s.from + index_ * s.every;
        if (at >= s.to) continue;
        ++index_;
        return TimedFix{at, std::visit(FixMaker{at, s.from}, s.fixes)};
    }
    return std::nullopt;
}

std::vector<TimedFix> LocationTrack::all() const {
    std::vector<TimedFix> fixes;
    auto walk = cursor();
    while (auto fix = walk.next()) fixes.push_back(*fix);
    return fixes;
}

}  // namespace cli
