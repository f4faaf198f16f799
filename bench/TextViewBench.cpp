// Editing a long message in the text view: one frame is a typed character (or a delete, in turn, so the text
// keeps its length) and the view drawn with the cursor at the end, for messages of 50 KB, 250 KB and 1 MB. The
// frame budget is the display tick's 40 ms (counter percent_of_40ms).
//
// References in the same run: one layout of the whole text by Font::sizeOfText, the least a frame that lays the
// whole text out costs (the view's earlier frame did so about 2 + log2(words) times: once to measure, once to draw
// and once per step of a search for the cursor's line); and the view's first draw of a new text, which lays it
// all out once.
#include "platform/ui/TextView.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "devices/sim/SimDevice.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/ImageContext.h"
#include "platform/session/Session.h"

namespace {

constexpr graphics::Rect kFrame{0, 0, 304, 200};

std::string message(std::size_t bytes) {
    std::string text;
    while (text.size() < bytes) text += "Mom, I am walking home now, please call me when you can. ";
    text.resize(bytes);
    return text;
}

void draw(ui::TextView& view) {
    graphics::ImageContext image(kFrame.size, false, 2.0);
    view.drawContent(image.context());
    benchmark::DoNotOptimize(image.image().get());
}

void BM_TextViewEditingFrame(benchmark::State& state) {
    platform::Session session(std::make_shared<sim::SimDevice>());
    auto view = std::make_shared<ui::TextView>(kFrame);
    view->setText(message(static_cast<std::size_t>(state.range(0))));
    view->becomeFirstResponder();
    draw(*view);  // the first draw lays the whole text out
    int frame = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (++frame % 2)
            view->insertText("a");
        else
            view->deleteBackward();
        draw(*view);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["percent_of_40ms"] = 100 * seconds / static_cast<double>(state.iterations()) / 0.04;
}
BENCHMARK(BM_TextViewEditingFrame)
    ->Arg(50 << 10)
    ->Arg(250 << 10)
    ->Arg(1 << 20)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_TextViewFirstDraw(benchmark::State& state) {
    platform::Session session(std::make_shared<sim::SimDevice>());
    auto view = std::make_shared<ui::TextView>(kFrame);
    const std::string text = message(static_cast<std::size_t>(state.range(0)));
    view->becomeFirstResponder();
    for (auto _ : state) {
        view->setText(text);
        draw(*view);
    }
}
BENCHMARK(BM_TextViewFirstDraw)
    ->Arg(50 << 10)
    ->Arg(250 << 10)
    ->Arg(1 << 20)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_WholeTextLayout(benchmark::State& state) {
    platform::Session session(std::make_shared<sim::SimDevice>());
    const auto font = graphics::Font::systemFont(17);
    const std::string text = message(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(font->sizeOfText(text, kFrame.width() - 16));
}
BENCHMARK(BM_WholeTextLayout)->Arg(50 << 10)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
