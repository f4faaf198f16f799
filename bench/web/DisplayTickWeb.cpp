// The display tick in the browser: the main screen launched on the web device in a page, its drawInfo
// timed through the WebAssembly build against the floor of clearing a screen-sized buffer in the same
// page, on the screens of the native benchmark (BM_DrawInfo). bench/web/measure.js runs it and sets the
// figures beside the native ones of the same run. The page's clock is coarse (0.1 ms where the page is
// not isolated), so each figure is the mean of batches timed whole, the two kinds taking turns.
#include <emscripten.h>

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

Figures measure(double width, double height, int batches, int perBatch) {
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
            // A running display tick has seen every dash phase (they come round every 30 ticks).
            for (int i = 0; i < 30; ++i) screen.drawInfo();
            std::vector<std::uint32_t> floor(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
            double tick = 0, clear = 0;
            for (int b = 0; b < batches; ++b) {
                const double t0 = emscripten_get_now();
                for (int i = 0; i < perBatch; ++i) screen.drawInfo();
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
    std::string json = "[";
    for (const auto& [w, h] : {std::pair{320, 480}, std::pair{390, 844}}) {
        const auto f = measure(w, h, 40, 50);
        if (json.size() > 1) json += ",";
        json += "{\"screen\":\"" + std::to_string(w) + "x" + std::to_string(h) +
                "\",\"drawInfo_us\":" + std::to_string(f.drawInfoMicros) +
                ",\"memset_us\":" + std::to_string(f.memsetMicros) + "}";
    }
    json += "]";
    EM_ASM({ window.trelvoBench = JSON.parse(UTF8ToString($0)); }, json.c_str());
    return 0;
}
