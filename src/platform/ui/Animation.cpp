#include "platform/ui/Animation.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SessionSlot.h"

namespace ui {
namespace detail {
namespace {
using Slot = foundation::SessionSlot<AnimationTransactions>;
}  // namespace
std::shared_ptr<AnimationTransactions> makeAnimationTransactions() { return std::make_shared<AnimationTransactions>(); }
Transaction* currentTransaction() { return currentTransactionShared().get(); }
std::shared_ptr<Transaction> currentTransactionShared() {
    if (!Slot::available()) return nullptr;
    const auto& open = Slot::current().open;
    return open.empty() ? nullptr : open.back();
}
}  // namespace detail

namespace {

double easedProgressImpl(int curve, double t);

}  // namespace

bool detail::PropertyAnimation::valueAt(device::Nanos now, int count, double* out) const {
    if (!transaction) return false;
    const auto& tx = *transaction;
    if (now >= tx.start + tx.duration) return false;
    const double linear = now <= tx.start || tx.duration == 0
                              ? 0.0
                              : static_cast<double>(now - tx.start) / static_cast<double>(tx.duration);
    const double p = easedProgressImpl(tx.curve, linear);
    for (int i = 0; i < count; ++i) out[i] = from[i] + (to[i] - from[i]) * p;
    return true;
}

namespace {

// Cubic Bezier timing functions through (0,0), (x1,y1), (x2,y2), (1,1), as the platform defines its curves.
double bezier(double x1, double y1, double x2, double y2, double x) {
    auto coord = [](double p1, double p2, double t) {
        const double u = 1 - t;
        return 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t;
    };
    double lo = 0, hi = 1, t = x;
    for (int i = 0; i < 40; ++i) {  // bisection: monotonic in x, exact enough for drawing
        const double cx = coord(x1, x2, t);
        if (std::abs(cx - x) < 1e-7) break;
        (cx < x ? lo : hi) = t;
        t = (lo + hi) / 2;
    }
    return coord(y1, y2, t);
}

double easedProgressImpl(int curve, double t) {
    t = std::clamp(t, 0.0, 1.0);
    switch (curve) {
        case kAnimationCurveEaseInOut: return bezier(0.42, 0, 0.58, 1, t);
        case kAnimationCurveEaseIn: return bezier(0.42, 0, 1, 1, t);
        case kAnimationCurveEaseOut: return bezier(0, 0, 0.58, 1, t);
        default: return t;
    }
}

}  // namespace

double easedProgress(int curve, double t) { return easedProgressImpl(curve, t); }

void animateWithDuration(double duration, const std::function<void()>& animations,
                         std::function<void(bool)> completion) {
    animateWithDuration(duration, 0, kAnimationCurveEaseInOut, animations, std::move(completion));
}

void animateWithDuration(double duration, double delay, int curve, const std::function<void()>& animations,
                         std::function<void(bool)> completion) {
    auto& loop = foundation::RunLoop::main();
    auto tx = std::make_shared<detail::Transaction>();
    tx->start = loop.now() + device::fromSeconds(std::max(0.0, delay));
    tx->duration = device::fromSeconds(std::max(0.0, duration));
    tx->curve = curve;
    tx->completion = std::move(completion);
    {
        // Closed however the block ends, so a block that throws leaves no animation recording behind it.
        auto& open = detail::Slot::current().open;
        open.push_back(tx);
        struct Close {
            std::vector<std::shared_ptr<detail::Transaction>>& open;
            ~Close() { open.pop_back(); }
        } close{open};
        if (animations) animations();
    }
    // The completion comes when the block's time is up, or on the next turn of the loop if nothing animated.
    const device::Nanos end = tx->pending > 0 ? tx->start + tx->duration : loop.now();
    if (tx->pending > 0) {
        auto& lastEnd = detail::Slot::current().lastEnd;
        lastEnd = std::max(lastEnd, end);
    }
    // The completion runs once and is then released: views keep their finished animations, and a
    // completion that captures a view or its screen must not keep them alive.
    // The same holds when the run loop goes away with the completion still pending.
    struct ReleaseCompletion {
        std::shared_ptr<detail::Transaction> tx;
        ~ReleaseCompletion() { tx->completion = nullptr; }
    };
    auto releaser = std::make_shared<ReleaseCompletion>();
    releaser->tx = tx;
    loop.schedule(end, [guard = std::move(releaser)] {
        auto done = std::move(guard->tx->completion);
        guard->tx->completion = nullptr;
        if (done) done(!guard->tx->interrupted);
    });
}

device::Nanos animationsEnd() { return detail::Slot::available() ? detail::Slot::current().lastEnd : 0; }

void setAnimationCurve(int curve) {
    if (auto* tx = detail::currentTransaction()) tx->curve = curve;
}

}  // namespace ui
