#include "platform/ui/LayoutLoader.h"

namespace ui {

std::shared_ptr<View> loadLayout(const std::string& name, ViewController&) {
    throw LayoutError(name + ".json: layouts cannot be loaded yet");
}

}  // namespace ui
