#pragma once
// Program-wide values of the main screen: the accelerometer filter, the walking guide's geometry and
// colours, and the sway bounds and pass mark of the test.
//
// The bounds and the pass mark are double constants compared with single-precision values widened to
// double, which decides the edge cases: the float nearest 0.07 lies just above 0.07 (grade 2), the float
// nearest 0.12 just below 0.12 (grade 2), and 29.0f / 10.0f just above 2.9 (a pass).

#include <cstdint>

namespace app {

// Smoothing factor of the sideways acceleration: each sample contributes a fifth.
inline constexpr float AccelLowPass = 0.2f;

// Offset in points of the dashed marks and of the road's upper edge from the screen's centre.
inline constexpr float dist = 13.0f;
// Distance in points from the centre at which the dashed marks end.
inline constexpr float len = 150.0f;
// The road's gradient: black at 30 % opacity at the top of the screen, white at 70 % at the bottom.
inline constexpr float colors[8] = {0, 0, 0, 0.3f, 1, 1, 1, 0.7f};
// The marks' dash pattern: 10 points drawn, 5 left out.
inline constexpr float dashes[2] = {10.0f, 5.0f};
// One period of the dash pattern: phases that differ by it draw the same dashes.
inline constexpr double kDashPeriod = 15.0;

// Sway bounds (g) of the steady and unsteady grades, and the average grade a test needs to pass.
inline constexpr double kSteadySway = 0.07;
inline constexpr double kUnsteadySway = 0.12;
inline constexpr double kPassMark = 2.9;

// The grade of a sway: 3 within +-0.07, 2 within +-0.12, 1 beyond (bounds included, compared in double).
// The walking guide's band colour follows the same grades: green, yellow, red.
inline std::int32_t swayGrade(float valueX) {
    const double x = valueX;
    if (x >= -kSteadySway && x <= kSteadySway) return 3;
    if (x >= -kUnsteadySway && x <= kUnsteadySway) return 2;
    return 1;
}

}  // namespace app
