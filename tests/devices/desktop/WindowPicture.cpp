/*
 * Opens its own connection to the named display, asks the window for its size, copies that whole
 * area in one request and unpacks it row by row into 24-bit values.
 */
#include "devices/desktop/WindowPicture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace testing_support {

std::vector<std::uint32_t> windowPicture(const std::string& display, unsigned long window, int& width, int& height) {
    std::vector<std::uint32_t> pixels;
    Display* x = XOpenDisplay(display.c_str());
    if (!x) return pixels;
    XWindowAttributes attributes{};
    XGetWindowAttributes(x, window, &attributes);
    width = attributes.width;
    height = attributes.height;
    // Without an image the result stays empty, though width and height are already set.
    if (XImage* image = XGetImage(x, window, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height),
                                  AllPlanes, ZPixmap)) {
        for (int py = 0; py < height; ++py)
            for (int px = 0; px < width; ++px)
                pixels.push_back(static_cast<std::uint32_t>(XGetPixel(image, px, py)) & 0xFFFFFFu);
        XDestroyImage(image);
    }
    XCloseDisplay(x);
    return pixels;
}

}  // namespace testing_support
