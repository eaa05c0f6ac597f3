// The binary searches and index helpers every view goes through, on a bare
// series of time offsets, and the mapping of data points into a view.
#include <gtest/gtest.h>

#include <vector>

#include "storage/RunDataPoints.h"

namespace kelvo {
namespace KELVO_FILE_NS {

// Checks the offset searches, the interpolation helpers and the mapping into a view without a
// database or a stored run. The class serves a plain vector through the two methods the searches
// read, and its offsets must rise for a binary search to work. The interpolation helpers get keys
// and values from lambdas instead.
class Offsets : public RunDataPoints {
 public:
  explicit Offsets(std::vector<double> t) : RunDataPoints(1), t_(std::move(t)) {}
  std::int32_t count() const override { return static_cast<std::int32_t>(t_.size()); }
  double timeOffsetAtIndex(std::int32_t i) const override { return t_[static_cast<std::size_t>(i)]; }

 private:
  std::vector<double> t_;
};

TEST(RunDataPointsTest, SearchFindsExactIndexesOrTheBracketingPair) {
  Offsets empty({});
  // 99 is no possible answer here, so it shows whether an output was written; an exact hit leaves
  // both alone.
  std::int32_t lo = 99, hi = 99;
  EXPECT_EQ(empty.findIndexForTimeOffset_pLow_pHigh(3, &lo, &hi), -1);
  EXPECT_EQ(lo, -1);
  EXPECT_EQ(hi, 0);

  Offsets s({0, 10, 20, 30, 40, 50, 60});
  for (std::int32_t i = 0; i < s.count(); ++i) {
    lo = hi = 99;
    EXPECT_EQ(s.findIndexForTimeOffset_pLow_pHigh(i * 10.0, &lo, &hi), i);
    EXPECT_EQ(lo, 99);
    EXPECT_EQ(hi, 99);
  }
  struct Case {
    double x;
    std::int32_t lo, hi;
  };
  // 45 falls between 40 at index 4 and 50 at index 5. Outside the series one of the pair is no
  // valid index: -1 before the start, the count of 7 after the end.
  for (const Case& c : {Case{45, 4, 5}, Case{0.5, 0, 1}, Case{-1, -1, 0}, Case{61, 6, 7}}) {
    EXPECT_EQ(s.findIndexForTimeOffset_pLow_pHigh(c.x, &lo, &hi), -1) << c.x;
    EXPECT_EQ(lo, c.lo) << c.x;
    EXPECT_EQ(hi, c.hi) << c.x;
  }
}

TEST(RunDataPointsTest, IndexForTimeClampsAndTakesThePointBefore) {
  Offsets s({0, 10, 20, 30});
  struct Case {
    double t;
    std::int32_t index, firstAfterIn3;
  };
  // The last column is the first index, among the first 3 points, whose offset is greater than t,
  // or 3 if there is none: 15 gives 2 and 29 gives 3.
  const Case cases[] = {{-5, 0, 0}, {0, 0, 1}, {10, 1, 2}, {15, 1, 2}, {29, 2, 3}, {30, 3, 3}, {99, 3, 3}};
  for (const Case& c : cases) {
    EXPECT_EQ(s.getIndexForTime(c.t), c.index) << c.t;
    EXPECT_EQ(s.getIndexForTime_count(c.t, 3), c.firstAfterIn3) << c.t;
  }
  // A count beyond the series reads only what exists.
  EXPECT_EQ(s.getIndexForTime_count(99, 50), 50);
  EXPECT_EQ(Offsets({}).getIndexForTime(1), -1);
}

TEST(RunDataPointsTest, LookupRuleInterpolatesInSinglePrecisionAndNeverExtrapolates) {
  const std::vector<float> k = {0, 10, 30};
  const std::vector<float> v = {5, 15, -1};
  auto key = [&k](std::int32_t i) { return k[static_cast<std::size_t>(i)]; };
  auto value = [&v](std::int32_t i) { return v[static_cast<std::size_t>(i)]; };
  EXPECT_DOUBLE_EQ(RunDataPointsLookup(3, -1, key, value), 5);
  EXPECT_DOUBLE_EQ(RunDataPointsLookup(3, 5, key, value), 10);
  EXPECT_DOUBLE_EQ(RunDataPointsLookup(3, 100, key, value), -1);
  EXPECT_DOUBLE_EQ(RunDataPointsLookup(0, 5, key, value), 0);
  double r = -7;
  EXPECT_TRUE(RunDataPointsRateLookup(3, 20, key, value, &r));
  EXPECT_DOUBLE_EQ(r, 15);
  // Past the end the last point answers, and its -1 means no rate: the result is false and the
  // output becomes 0.
  EXPECT_FALSE(RunDataPointsRateLookup(3, 40, key, value, &r));
  EXPECT_EQ(r, 0);
  r = -7;
  EXPECT_FALSE(RunDataPointsRateLookup(0, 5, key, value, &r));
  EXPECT_EQ(r, 0);
}

TEST(RunDataPointsTest, DataRectangleMapsIntoTheViewFlipped) {
  // One data unit is 4 view units both ways (200 / 50 and 80 / 20). For (125, 20), x = 5 + 25 * 4
  // = 105 and y, counted up from the bottom edge, is 87 - 10 * 4 = 47.
  gfx::Rect data = gfx::RectMake(100, 10, 50, 20);
  gfx::Rect view = gfx::RectMake(5, 7, 200, 80);
  EXPECT_EQ(RunDataPoints::getViewPointFromDataPoint_dataRect_viewRect(gfx::PointMake(100, 10), data, view),
            gfx::PointMake(5, 87));
  EXPECT_EQ(RunDataPoints::getViewPointFromDataPoint_dataRect_viewRect(gfx::PointMake(150, 30), data, view),
            gfx::PointMake(205, 7));
  EXPECT_EQ(RunDataPoints::getViewPointFromDataPoint_dataRect_viewRect(gfx::PointMake(125, 20), data, view),
            gfx::PointMake(105, 47));
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo
