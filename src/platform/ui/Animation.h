#pragma once
// View animations over virtual or real time, as the platform's block animations work: inside
// animateWithDuration's `animations` block, changes to a view's centre, frame, transform and alpha are
// recorded as animations; the model value changes at once and the presentation value follows.
// The completion runs once every animation of the block has ended, whether it finished (true) or was
// interrupted by a later animation of the same property (false).

#include <functional>
#include <memory>
#include <vector>

#include "platform/device/Device.h"

namespace ui {

enum AnimationCurve : int {
    kAnimationCurveEaseInOut = 0,
    kAnimationCurveEaseIn = 1,
    kAnimationCurveEaseOut = 2,
    kAnimationCurveLinear = 3,
};

void animateWithDuration(double duration, const std::function<void()>& animations,
                         std::function<void(bool finished)> completion = {});
void animateWithDuration(double duration, double delay, int curve, const std::function<void()>& animations,
                         std::function<void(bool finished)> completion = {});
// Inside an animation block: the timing curve of the block's animations.
void setAnimationCurve(int curve);

// When the last view animation started so far ends (0 when none has, or outside a session): a device that
// shows frames keeps presenting until then, since an animation moves with no event of its own.
device::Nanos animationsEnd();

// The eased progress (0..1) of a curve at linear progress t (0..1).
double easedProgress(int curve, double t);

namespace detail {
struct Transaction {
    device::Nanos start = 0;
    device::Nanos duration = 0;
    int curve = kAnimationCurveEaseInOut;
    int pending = 0;
    bool interrupted = false;
    std::function<void(bool)> completion;
};
// The blocks being recorded, the innermost last: the session's (made by makeAnimationTransactions).
struct AnimationTransactions {
    std::vector<std::shared_ptr<Transaction>> open;
    device::Nanos lastEnd = 0;  // the end of the latest-ending block that animated anything
};
std::shared_ptr<AnimationTransactions> makeAnimationTransactions();

// The block being recorded, or none (also when no session is running).
Transaction* currentTransaction();
std::shared_ptr<Transaction> currentTransactionShared();

// One animated property of a view: up to six numbers interpolated from `from` to `to`.
struct PropertyAnimation {
    std::shared_ptr<Transaction> transaction;
    double from[6] = {};
    double to[6] = {};
    // The value at time `now`; false once the animation has ended (the model value then holds).
    bool valueAt(device::Nanos now, int count, double* out) const;
};
}  // namespace detail

}  // namespace ui
