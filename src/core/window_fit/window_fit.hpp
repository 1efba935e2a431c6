#pragma once
// Fitting the main window to the work area of its monitor: never more than 90 % of the
// area nor closer than 16 logical pixels to its edges, centred, with a sensible minimum.
// Pure arithmetic, so the desktop program only supplies the numbers and applies the plan.
// All sizes and positions are physical pixels.

#include <cstdint>

namespace tarvel::window_fit {

struct WorkArea {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// Identifies the monitor a window is on, to tell a move onto another monitor (or a new
// scale) from a move within one.
struct MonitorKey {
  WorkArea area;
  double scale_factor = 1.0;

  // Scale factors compare by bit pattern, so a key always equals itself, NaN included.
  bool operator==(const MonitorKey& other) const;
};

struct WindowFitPlan {
  std::uint32_t width = 0;  // inner size to use
  std::uint32_t height = 0;
  std::uint32_t min_width = 0;  // minimum inner size to set
  std::uint32_t min_height = 0;
  std::int32_t x = 0;  // outer position to set
  std::int32_t y = 0;

  bool operator==(const WindowFitPlan&) const = default;
};

// Subtraction that stops at 0 and addition that stops at the largest value.
std::uint32_t saturating_sub(std::uint32_t a, std::uint32_t b);
std::uint32_t saturating_add(std::uint32_t a, std::uint32_t b);

// The outer extent to plan with, from what the window reports: never below the inner one.
inline std::uint32_t outer_extent(std::uint32_t outer, std::uint32_t inner) {
  return saturating_add(saturating_sub(outer, inner), inner);
}

// The size, minimum and position for a window with the given inner and outer sizes on a
// work area with the given scale factor (zero, negative or non-finite scales count as 1).
WindowFitPlan compute_window_fit(const WorkArea& area, double scale_factor,
                                 std::uint32_t inner_width, std::uint32_t inner_height,
                                 std::uint32_t outer_width, std::uint32_t outer_height);

}  // namespace tarvel::window_fit
