#pragma once
// What an X window shows, read back from the X server (Xlib kept out of the tests' own headers).
#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

// The window's pixels as 0xRRGGBB, rows `width` apart; empty when the display or window cannot be read.
std::vector<std::uint32_t> windowPicture(const std::string& display, unsigned long window, int& width, int& height);

}  // namespace testing_support
