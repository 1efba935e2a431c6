// Simulated times as the answers write them, and read back.
#include <gtest/gtest.h>

#include "simulator/cluster/sim_time.hpp"

namespace tarvel::sim::cluster {
namespace {

TEST(SimTime, IsoTimesAcrossEpochLeapDaysAndMilliseconds) {
  const struct {
    Millis at;
    const char* text;
  } cases[] = {
      {0, "1970-01-01T00:00:00.000Z"},
      {-1, "1969-12-31T23:59:59.999Z"},
      {1'800'000'000'000, "2027-01-15T08:00:00.000Z"},
      {1'709'251'199'123, "2024-02-29T23:59:59.123Z"},
      {1'835'481'599'999, "2028-02-29T23:59:59.999Z"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(iso_time(c.at), c.text);
    EXPECT_EQ(parse_time(c.text), c.at) << c.text;
  }
  EXPECT_EQ(iso_date(1'709'251'199'123), "2024-02-29");
}

}  // namespace
}  // namespace tarvel::sim::cluster
