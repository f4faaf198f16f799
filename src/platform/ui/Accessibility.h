#pragma once
// Spoken announcements for screen-reader users: what a sighted user sees appear briefly (a count-down
// word) is also posted as an announcement. The device voices it (the simulated phone journals it).
#include <string>

namespace ui {
void postAccessibilityAnnouncement(const std::string& text);
}
