#pragma once
// An RGBA colour with components from 0 to 1, not premultiplied.

namespace graphics {

struct Color {
    double red = 0, green = 0, blue = 0, alpha = 0;
    bool operator==(const Color&) const = default;

    static Color blackColor() { return {0, 0, 0, 1}; }
    static Color whiteColor() { return {1, 1, 1, 1}; }
    static Color greenColor() { return {0, 1, 0, 1}; }
    static Color yellowColor() { return {1, 1, 0, 1}; }
    static Color redColor() { return {1, 0, 0, 1}; }
    static Color blueColor() { return {0, 0, 1, 1}; }
    static Color orangeColor() { return {1, 0.5, 0, 1}; }
    static Color grayColor() { return {0.5, 0.5, 0.5, 1}; }
    static Color darkGrayColor() { return {1.0 / 3, 1.0 / 3, 1.0 / 3, 1}; }
    static Color lightGrayColor() { return {2.0 / 3, 2.0 / 3, 2.0 / 3, 1}; }
    static Color clearColor() { return {0, 0, 0, 0}; }
    Color withAlpha(double a) const { return {red, green, blue, a}; }
};

}  // namespace graphics
