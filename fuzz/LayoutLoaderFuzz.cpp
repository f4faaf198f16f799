// Any text given as a screen layout is loaded or rejected with a LayoutError; a failed load binds nothing.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "devices/sim/SimDevice.h"
#include "platform/session/Session.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutLoader.h"
#include "platform/ui/ViewController.h"

namespace {

class Owner : public ui::ViewController {
public:
    std::shared_ptr<ui::Label> title;
    std::vector<ui::Outlet> outlets() override { return {ui::outlet("title", title, "Label")}; }
    std::vector<ui::ActionSlot> actions() override {
        return {{"go", [](const std::shared_ptr<ui::View>&) {}, false}};
    }
};

struct Phone {
    std::shared_ptr<sim::SimDevice> device = std::make_shared<sim::SimDevice>(sim::SimDevice::Options{});
    platform::Session session{device};
    std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("trelvo-fuzz-layout-" + std::to_string(::getpid()) + ".json");
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Phone phone;
    {
        std::ofstream(phone.file, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    auto owner = std::make_shared<Owner>();
    try {
        ui::checkLayoutFits(phone.file, 320, 480);
    } catch (const ui::LayoutError&) {}
    try {
        (void)ui::loadLayoutFile(phone.file, *owner);
        if (!owner->title) std::abort();
    } catch (const ui::LayoutError&) {
        if (owner->title) std::abort();
    }
    return 0;
}
