#pragma once
// The phone's screen in an SDL window, drawn into the window's own surface (shared memory on X11 and
// Wayland, no GPU or software GL in between): each frame copies and updates only its damaged rectangle,
// 1:1, so the picture is sharp at the window's pixel scale. A window the person resized shows the whole
// screen scaled to fit, centred. Owns SDL's video subsystem and the window. Main thread only.

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <string>

#include "platform/device/Device.h"

namespace desktop {

class SdlWindow {
public:
    // A window for a screen of `width` x `height` points at `scale` pixels a point; `scale` 0 picks the
    // largest whole scale whose window fits the display (at least 1). Throws std::runtime_error when no
    // window can be made (no display).
    SdlWindow(const std::string& title, double width, double height, double scale);
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    double scale() const { return scale_; }

    // The window's surface, lent for frames of the screen's size while it shows them 1:1 in a format
    // that takes the screen's rows as they are; none otherwise (see device::Device::frameMemory).
    device::FrameMemory frameMemory(int width, int height);
    // Shows the damaged rectangle of `frame`, which stays valid until the next one (the platform keeps
    // it, in the lent surface or apart): the window shows it again from there when it is exposed or resized.
    void present(const device::Frame& frame, device::PixelRect damaged);
    // Shows the whole last frame again: after the window was exposed, or resized. A frame kept in a
    // surface that a resize replaced is lost: the window is black until the next frame, which `frameLost`
    // (set by the owner) asks for.
    void redraw();
    void resized();
    void onFrameLost(std::function<void()> frameLost) { frameLost_ = std::move(frameLost); }
    // A point of the window (SDL's window coordinates) in screen points; false outside the screen.
    bool toScreenPoint(int windowX, int windowY, double& x, double& y) const;
    SDL_Window* handle() const { return window_; }
    // The window's size in its own coordinates.
    void size(int& width, int& height) const { SDL_GetWindowSize(window_, &width, &height); }

    int pixelWidth() const { return pixelWidth_; }
    int pixelHeight() const { return pixelHeight_; }

private:
    SDL_Rect target(const SDL_Surface& surface) const;  // where the screen lies in the surface
    // Copies `rect` of the frame shown to the same place in a surface of the screen's size.
    void copyToSurface(SDL_Surface& surface, const SDL_Rect& rect) const;
    bool direct(const SDL_Surface& surface) const;  // the screen's rows copy into it as they are, 1:1
    void forgetLentFrame();

    double width_, height_, scale_ = 1;
    int pixelWidth_ = 0, pixelHeight_ = 0;
    SDL_Window* window_ = nullptr;
    device::Frame shown_;   // the platform's pixels; none before the first frame
    void* lent_ = nullptr;  // the surface's pixels while lent
    std::uint64_t generation_ = 0;
    std::function<void()> frameLost_;
};

}  // namespace desktop
