#include "platform/ui/Accessibility.h"

#include "platform/device/Device.h"

namespace ui {
void postAccessibilityAnnouncement(const std::string& text) {
    device::current().notice({"announce", {{"text", text}}});
}
}  // namespace ui
