#include "devices/desktop/SdlWindow.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace desktop {
namespace {

[[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error(what + ": " + SDL_GetError() + " (is there a display? set DISPLAY or WAYLAND_DISPLAY)");
}

// An SDL surface over pixels it does not own, which replace what they are drawn over (the screen is
// opaque: blending it would only cost time).
struct BorrowedSurface {
    SDL_Surface* surface;
    BorrowedSurface(const std::uint32_t* pixels, int width, int height, int stride)
        : surface(SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(pixels), width, height, 32, stride,
                                                     SDL_PIXELFORMAT_ARGB8888)) {
        if (surface) SDL_SetSurfaceBlendMode(surface, SDL_BLENDMODE_NONE);
    }
    ~BorrowedSurface() { SDL_FreeSurface(surface); }
    BorrowedSurface(const BorrowedSurface&) = delete;
    BorrowedSurface& operator=(const BorrowedSurface&) = delete;
};

}  // namespace

SdlWindow::SdlWindow(const std::string& title, double width, double height, double scale)
    : width_(width), height_(height) {
    // The window's own surface, not a GL texture behind it: a blit of changed rows needs no GPU, and
    // without one (Xvfb, a bare machine) software GL would cost most of a core.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) fail("cannot start SDL video");
    const int w = static_cast<int>(std::lround(width)), h = static_cast<int>(std::lround(height));
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                               SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        fail("cannot open a window");
    }
    // Pixels per window coordinate: 1 on X11, the output's scale on a HiDPI Wayland or macOS display.
    int pw = w, ph = h;
    SDL_GetWindowSizeInPixels(window_, &pw, &ph);
    const double density = std::max(1.0, static_cast<double>(pw) / w);
    if (scale <= 0) {
        SDL_Rect usable{0, 0, 0, 0};
        const int display = std::max(0, SDL_GetWindowDisplayIndex(window_));
        if (SDL_GetDisplayUsableBounds(display, &usable) == 0 && usable.h > 0)
            scale = std::floor(std::min(usable.h * density * 0.95 / height, usable.w * density * 0.95 / width));
        scale = std::max(1.0, scale);
    }
    scale_ = scale;
    pixelWidth_ = static_cast<int>(std::lround(width * scale));
    pixelHeight_ = static_cast<int>(std::lround(height * scale));
    SDL_SetWindowSize(window_, static_cast<int>(std::lround(pixelWidth_ / density)),
                      static_cast<int>(std::lround(pixelHeight_ / density)));
    SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    SDL_ShowWindow(window_);
}

SdlWindow::~SdlWindow() {
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

SDL_Rect SdlWindow::target(const SDL_Surface& surface) const {
    if (surface.w == pixelWidth_ && surface.h == pixelHeight_) return {0, 0, pixelWidth_, pixelHeight_};
    const double fit =
        std::min(static_cast<double>(surface.w) / pixelWidth_, static_cast<double>(surface.h) / pixelHeight_);
    const int tw = std::max(1, static_cast<int>(pixelWidth_ * fit)),
              th = std::max(1, static_cast<int>(pixelHeight_ * fit));
    return {(surface.w - tw) / 2, (surface.h - th) / 2, tw, th};
}

bool SdlWindow::direct(const SDL_Surface& surface) const {
    // 32-bit pixels with red, green and blue where ours are (X11's and Wayland's usual surfaces) take the
    // screen's rows as they are: the screen is opaque, so the alpha byte is not looked at.
    const auto format = surface.format->format;
    return (format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888) && !SDL_MUSTLOCK(&surface) &&
           surface.w == pixelWidth_ && surface.h == pixelHeight_;
}

device::FrameMemory SdlWindow::frameMemory(int width, int height) {
    SDL_Surface* surface = width == pixelWidth_ && height == pixelHeight_ ? SDL_GetWindowSurface(window_) : nullptr;
    if (!surface || !direct(*surface)) {
        lent_ = nullptr;
        return {};
    }
    if (surface->pixels != lent_) {
        lent_ = surface->pixels;
        ++generation_;
    }
    return {static_cast<std::uint32_t*>(surface->pixels), surface->pitch, generation_};
}

void SdlWindow::present(const device::Frame& frame, device::PixelRect damaged) {
    if (frame.width != pixelWidth_ || frame.height != pixelHeight_ || !frame.pixels) return;  // not this screen
    shown_ = frame;  // the platform keeps it until the next frame
    const int left = std::clamp(damaged.x, 0, pixelWidth_),
              right = std::clamp(damaged.x + damaged.width, 0, pixelWidth_);
    const int top = std::clamp(damaged.y, 0, pixelHeight_),
              bottom = std::clamp(damaged.y + damaged.height, 0, pixelHeight_);
    if (right <= left || bottom <= top) return;
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface) return;
    if (target(*surface).w != pixelWidth_ || target(*surface).h != pixelHeight_) return redraw();
    // The window shows the screen 1:1: the damaged rectangle is copied (unless the platform wrote it
    // into the surface itself) and only it is updated.
    const SDL_Rect rect{left, top, right - left, bottom - top};
    if (frame.pixels != surface->pixels) copyToSurface(*surface, rect);
    SDL_UpdateWindowSurfaceRects(window_, &rect, 1);
}

void SdlWindow::copyToSurface(SDL_Surface& surface, const SDL_Rect& rect) const {
    const auto* from = reinterpret_cast<const unsigned char*>(shown_.pixels) +
                       static_cast<std::ptrdiff_t>(rect.y) * shown_.stride + static_cast<std::ptrdiff_t>(rect.x) * 4;
    if (direct(surface)) {
        auto* to = static_cast<unsigned char*>(surface.pixels) + static_cast<std::ptrdiff_t>(rect.y) * surface.pitch +
                   static_cast<std::ptrdiff_t>(rect.x) * 4;
        for (int y = 0; y < rect.h; ++y)
            std::memcpy(to + static_cast<std::ptrdiff_t>(y) * surface.pitch,
                        from + static_cast<std::ptrdiff_t>(y) * shown_.stride, static_cast<std::size_t>(rect.w) * 4);
        return;
    }
    // Any other format: SDL converts, replacing what is there.
    BorrowedSurface source(reinterpret_cast<const std::uint32_t*>(from), rect.w, rect.h, shown_.stride);
    SDL_Rect to = rect;
    if (source.surface) SDL_BlitSurface(source.surface, nullptr, &surface, &to);
}

void SdlWindow::redraw() {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface) return;
    if (shown_.pixels && shown_.pixels == lent_) {
        // The frame is in the surface itself: shown again as it is, or, when the surface was made anew
        // (or no longer shows the screen 1:1), lost: the window asks for the next frame whole.
        if (surface->pixels == lent_ && direct(*surface)) {
            SDL_UpdateWindowSurface(window_);
            return;
        }
        forgetLentFrame();
    }
    if (surface->pixels == lent_) ++generation_;  // drawn over below
    const auto to = target(*surface);
    const bool whole = to.w == pixelWidth_ && to.h == pixelHeight_;
    if (!shown_.pixels || !whole) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    if (shown_.pixels && whole) {
        copyToSurface(*surface, to);
    } else if (shown_.pixels) {
        BorrowedSurface source(shown_.pixels, pixelWidth_, pixelHeight_, shown_.stride);
        auto scaled = to;
        if (source.surface) SDL_BlitScaled(source.surface, nullptr, surface, &scaled);
    }
    SDL_UpdateWindowSurface(window_);
}

void SdlWindow::resized() {
    // A resized window's surface is made anew, perhaps at the same address: what was lent is lost either way.
    if (lent_) forgetLentFrame();
    redraw();
}

void SdlWindow::forgetLentFrame() {
    if (shown_.pixels && shown_.pixels == lent_) {
        shown_ = {};
        if (frameLost_) frameLost_();
    }
    lent_ = nullptr;
    ++generation_;
}

bool SdlWindow::toScreenPoint(int windowX, int windowY, double& x, double& y) const {
    int ww = 1, wh = 1, pw = 1, ph = 1;
    SDL_GetWindowSize(window_, &ww, &wh);
    SDL_GetWindowSizeInPixels(window_, &pw, &ph);
    SDL_Surface probe{};
    probe.w = pw;
    probe.h = ph;
    const auto to = target(probe);
    const double px = windowX * static_cast<double>(pw) / ww - to.x, py = windowY * static_cast<double>(ph) / wh - to.y;
    x = px * width_ / to.w;
    y = py * height_ / to.h;
    return x >= 0 && y >= 0 && x < width_ && y < height_;
}

}  // namespace desktop
