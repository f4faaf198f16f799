// One sampling tick of a running test. Besides its time (target: under 1 us) it counts the heap allocations
// the tick makes, with a counting global operator new for this program; the only ones allowed are the growth
// of the list of grades.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "../tests/support/AppHarness.h"

namespace {
std::atomic<long long> allocations{0};
}  // namespace

// The whole family is replaced, so every allocation and its release meet the same allocator (a sanitizer's
// own operators included). Kept out of line, so the compiler does not pair the malloc inside with the deletes
// of inlined callers.
[[gnu::noinline]] void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new[](std::size_t size) { return ::operator new(size); }
[[gnu::noinline]] void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size == 0 ? 1 : size);
}
[[gnu::noinline]] void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return ::operator new(size, tag);
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

void BM_SampleRotation(benchmark::State& state) {
    testing_support::AppHarness app;
    auto& vc = app.screen();
    app.runFor(0.04);
    vc.start(nullptr);
    vc.startTimer();  // ticked by hand below
    // Walking, 12 m so far: no rule ends the test, however many ticks.
    vc.distance = 12;
    vc.speed = 1.25f;
    vc.valueX = 0.1f;
    vc.sampleRotation();  // the read-outs now show this walk's values

    long long growths = 0;
    const long long before = allocations.load();
    for (auto _ : state) {
        const auto capacity = vc.stat->capacity();
        vc.sampleRotation();
        growths += vc.stat->capacity() != capacity;
    }
    const long long made = allocations.load() - before;
    state.counters["allocations"] = static_cast<double>(made);
    state.counters["statGrowths"] = static_cast<double>(growths);
    state.counters["beyondGrowth"] = static_cast<double>(made - growths);
    if (made != growths) state.SkipWithError("the tick allocates beyond the growth of stat");
}

// A fixed count keeps the list of grades (4 bytes a tick) at a known size.
BENCHMARK(BM_SampleRotation)->Iterations(1 << 22)->Unit(benchmark::kNanosecond);

}  // namespace
