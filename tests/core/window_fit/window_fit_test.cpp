#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/window_fit/window_fit.hpp"

namespace {

using namespace tarvel::window_fit;

constexpr std::uint32_t kU32Max = std::numeric_limits<std::uint32_t>::max();
constexpr std::int32_t kI32Max = std::numeric_limits<std::int32_t>::max();

TEST(WindowFit, PlansForCommonMonitors) {
  const struct {
    WorkArea area;
    double scale;
    std::uint32_t w, h, ow, oh;
    WindowFitPlan plan;
  } cases[] = {
      // Fits as it is in width; height trimmed to 90 % of the area less the title bar.
      {{0, 0, 1920, 1040}, 1.0, 1440, 900, 1456, 939, {1440, 897, 900, 560, 232, 52}},
      // A small laptop screen: both sides trimmed.
      {{0, 0, 1366, 728}, 1.0, 1440, 900, 1456, 939, {1213, 616, 900, 560, 68, 36}},
      // A second monitor to the right at 150 %: margin 24, minimum scaled as well.
      {{1920, 0, 2560, 1400}, 1.5, 2160, 1350, 2184, 1408, {2160, 1202, 1350, 840, 2108, 70}},
      // A window smaller than the minimum keeps its size; the minimum follows it down.
      {{0, 0, 1920, 1040}, 1.0, 800, 500, 800, 500, {800, 500, 800, 500, 560, 270}},
      // Work area smaller than the decorations: never below 1 × 1.
      {{0, 0, 10, 10}, 1.0, 1440, 900, 1456, 939, {1, 1, 1, 1, 0, 0}},
      {{-1920, -100, 1920, 1040}, 0.5, 1440, 900, 1440, 900, {1440, 900, 450, 280, -1680, -30}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(compute_window_fit(c.area, c.scale, c.w, c.h, c.ow, c.oh), c.plan)
        << c.area.width << "x" << c.area.height << " @" << c.scale;
  }
}

TEST(WindowFit, UnusableScaleCountsAsOne) {
  const WorkArea area{0, 0, 1920, 1040};
  const WindowFitPlan at_one = compute_window_fit(area, 1.0, 1440, 900, 1456, 939);
  for (const double bad : {0.0, -2.0, std::nan(""), std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity()}) {
    EXPECT_EQ(compute_window_fit(area, bad, 1440, 900, 1456, 939), at_one) << bad;
  }
}

// Extreme inputs from a misbehaving platform must not wrap around (UBSan also watches).
TEST(WindowFit, SaturatesInsteadOfOverflowing) {
  const WindowFitPlan huge =
      compute_window_fit({kI32Max, kI32Max, kU32Max, kU32Max}, 1e300, kU32Max, kU32Max, 0, 0);
  EXPECT_EQ(huge.x, kI32Max);
  EXPECT_EQ(huge.y, kI32Max);
  EXPECT_GE(huge.width, 1U);
  EXPECT_LE(huge.min_width, huge.width);

  // Decorations as large as the type allows.
  const WindowFitPlan deco = compute_window_fit({0, 0, 1920, 1040}, 1.0, 1, 1, kU32Max, kU32Max);
  EXPECT_EQ(deco.width, 1U);
  EXPECT_EQ(deco.x, 0);

  EXPECT_EQ(outer_extent(939, 900), 939U);
  EXPECT_EQ(outer_extent(800, 900), 900U);  // outer reported smaller than inner
  EXPECT_EQ(saturating_add(kU32Max, 1), kU32Max);
  EXPECT_EQ(saturating_sub(1, 2), 0U);
}

TEST(MonitorKey, ComparesScaleByBitPattern) {
  const MonitorKey key{{0, 0, 1920, 1040}, 1.25};
  EXPECT_EQ(key, (MonitorKey{{0, 0, 1920, 1040}, 1.25}));
  EXPECT_NE(key, (MonitorKey{{0, 0, 1920, 1040}, 1.5}));
  EXPECT_NE(key, (MonitorKey{{1, 0, 1920, 1040}, 1.25}));
  EXPECT_NE(key, (MonitorKey{{0, 0, 1920, 1080}, 1.25}));
  EXPECT_NE((MonitorKey{{}, 0.0}), (MonitorKey{{}, -0.0}));
  const MonitorKey nan{{}, std::nan("")};
  EXPECT_EQ(nan, nan);
}

}  // namespace
