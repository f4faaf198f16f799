// The display tick in the browser: the main screen launched on the web device in a page, its drawInfo
// timed through the WebAssembly build against the floor of clearing a screen-sized buffer in the same
// page, in the cases of the native benchmark (BM_DrawInfo: two screens, the phone held still or swaying as
// a walk does). bench/web/measure.js runs it and sets the
// figures beside the native ones of the same run. The page's clock is coarse (0.1 ms where the page is
// not isolated), so each figure is the mean of batches timed whole, the two kinds taking turns. The browser
// first runs a module on a quick baseline compiler and swaps in optimised code a little later, so the
// cases run once unreported before the pass that counts.
#include <emscripten.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/AppDelegate.h"
#include "app/ViewController.h"
#include "devices/web/WebDevice.h"
#include "platform/foundation/RunLoop.h"
#include "platform/session/Session.h"
#include "platform/ui/Application.h"

namespace {

struct Figures {
    double drawInfoMicros = 0, memsetMicros = 0;
};

Figures measure(double width, double height, bool swaying, int batches, int perBatch) {
    web::WebDevice::Options options;
    options.screenWidth = width;
    options.screenHeight = height;
    auto device = std::make_shared<web::WebDevice>(options);
    web::setRunningDevice(device.get());
    Figures figures;
    {
        platform::Session session(device);
        auto delegate = std::make_shared<app::AppDelegate>();
        if (session.application().launch(delegate)) {
            session.loop().runDueEvents();
            auto& screen = *delegate->viewController();
            // Until the first accelerometer sample (0.04 s after launch, not yet due here) the road's foot
            // lies at the screen's left edge; the native benchmark's screen has had that sample of the phone
            // held upright, which centres it. Held still, both draw the same road from the same state.
            screen.valueX = 0;
            screen.valueY = 0;
            screen.pointX = static_cast<float>(width / 2);
            // A running display tick has seen every dash phase (they come round every 30 ticks).
            for (int i = 0; i < 30; ++i) screen.drawInfo();
            std::vector<std::uint32_t> floor(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
            double tick = 0, clear = 0;
            int ticks = 0;
            for (int b = 0; b < batches; ++b) {
                const double t0 = emscripten_get_now();
                for (int i = 0; i < perBatch; ++i) {
                    if (swaying) {  // as BM_DrawInfo sways it: the road's foot moves every tick
                        screen.valueX = static_cast<float>(0.1 * std::sin(++ticks * 0.05));
                        screen.pointX = static_cast<float>(width / 2 + screen.valueX * (width / 2));
                    }
                    screen.drawInfo();
                }
                const double t1 = emscripten_get_now();
                for (int i = 0; i < perBatch; ++i) {
                    std::memset(floor.data(), 0, floor.size() * sizeof floor[0]);
                    EM_ASM({}, floor.data());  // the buffer escapes, so the clearing stays
                }
                const double t2 = emscripten_get_now();
                tick += t1 - t0;
                clear += t2 - t1;
            }
            const double n = static_cast<double>(batches) * perBatch;
            figures = {tick * 1000 / n, clear * 1000 / n};
        }
    }
    web::setRunningDevice(nullptr);
    return figures;
}

}  // namespace

int main() {
    for (const int sway : {0, 1}) measure(320, 480, sway != 0, 40, 50);
    std::string json = "[";
    for (const int sway : {0, 1})
        for (const auto& [w, h] : {std::pair{320, 480}, std::pair{390, 844}}) {
            const auto f = measure(w, h, sway != 0, 40, 50);
            if (json.size() > 1) json += ",";
            json += "{\"case\":\"" + std::to_string(w) + "/" + std::to_string(h) + "/" + std::to_string(sway) +
                    "\",\"drawInfo_us\":" + std::to_string(f.drawInfoMicros) +
                    ",\"memset_us\":" + std::to_string(f.memsetMicros) + "}";
        }
    json += "]";
    EM_ASM({ window.trelvoBench = JSON.parse(UTF8ToString($0)); }, json.c_str());
    return 0;
}
