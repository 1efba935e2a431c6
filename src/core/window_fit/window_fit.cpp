/*
 * Works out the inner size, the minimum size and the centred position of a window from plain
 * numbers. compute_window_fit turns logical lengths into physical ones, takes the decoration
 * (outer minus inner) off the room in each direction, and centres the result with the decoration
 * added back. The saturating helpers keep extreme sizes from wrapping round.
 */
#include "core/window_fit/window_fit.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace tarvel::window_fit {
namespace {

constexpr std::uint32_t kU32Max = std::numeric_limits<std::uint32_t>::max();

// Logical pixels to physical: nearest integer, halves away from zero, clamped to u32.
std::uint32_t scaled(double logical, double scale) {
  const double value = std::round(logical * scale);
  // Converting a double outside the u32 range is undefined, so both ends are cut off before the
  // cast.
  if (value <= 0.0) {
    return 0;
  }
  if (value >= static_cast<double>(kU32Max)) {
    return kU32Max;
  }
  return static_cast<std::uint32_t>(value);
}

// The largest outer extent that fits the area: within the margins and within 90 %.
std::uint32_t max_inner(std::uint32_t area, std::uint32_t margin, std::uint32_t decoration) {
  // Widened because area * 9 no longer fits 32 bits once area passes about 477 million.
  const auto ninety_percent = static_cast<std::uint32_t>(std::uint64_t{area} * 9 / 10);
  const std::uint32_t outer =
      std::min(saturating_sub(area, saturating_add(margin, margin)), ninety_percent);
  return std::max(saturating_sub(outer, decoration), std::uint32_t{1});
}

// Start of a span of `extent` centred in `area` at `origin`, kept inside the i32 range.
std::int32_t centred(std::int32_t origin, std::uint32_t area, std::uint32_t extent) {
  // pos cannot fall below origin, so only the upper end needs a limit.
  const std::int64_t pos = std::int64_t{origin} + saturating_sub(area, extent) / 2;
  return static_cast<std::int32_t>(
      std::min<std::int64_t>(pos, std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

bool MonitorKey::operator==(const MonitorKey& other) const {
  return area.x == other.area.x && area.y == other.area.y && area.width == other.area.width &&
         area.height == other.area.height &&
         std::bit_cast<std::uint64_t>(scale_factor) ==
             std::bit_cast<std::uint64_t>(other.scale_factor);
}

std::uint32_t saturating_sub(std::uint32_t a, std::uint32_t b) {
  return a > b ? a - b : 0;
}

std::uint32_t saturating_add(std::uint32_t a, std::uint32_t b) {
  // Compares a with the room left above b, since a + b itself could already have wrapped.
  return a > kU32Max - b ? kU32Max : a + b;
}

WindowFitPlan compute_window_fit(const WorkArea& area, double scale_factor,
                                 std::uint32_t inner_width, std::uint32_t inner_height,
                                 std::uint32_t outer_width, std::uint32_t outer_height) {
  const double scale = std::isfinite(scale_factor) && scale_factor > 0.0 ? scale_factor : 1.0;
  const std::uint32_t margin = scaled(16.0, scale);
  const std::uint32_t deco_w = saturating_sub(outer_width, inner_width);
  const std::uint32_t deco_h = saturating_sub(outer_height, inner_height);

  WindowFitPlan plan;
  // With an area 1920 wide, scale 1 and 16 pixels of decoration, the outer limit is min(1888,
  // 1728), so an inner width of 2000 becomes 1712 and x lies 96 right of the area's edge.
  plan.width = std::max(std::min(inner_width, max_inner(area.width, margin, deco_w)), 1U);
  plan.height = std::max(std::min(inner_height, max_inner(area.height, margin, deco_h)), 1U);
  // Capped at the size just chosen: a plan 800 wide at scale 1 gets a minimum of 800, not 900.
  plan.min_width = std::min(scaled(900.0, scale), plan.width);
  plan.min_height = std::min(scaled(560.0, scale), plan.height);
  plan.x = centred(area.x, area.width, saturating_add(deco_w, plan.width));
  plan.y = centred(area.y, area.height, saturating_add(deco_h, plan.height));
  return plan;
}

}  // namespace tarvel::window_fit
