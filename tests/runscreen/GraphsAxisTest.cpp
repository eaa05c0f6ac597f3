// Graph axes: which values get labels and how they read, in decimal for
// numbers and from the table of time steps for pace; on-screen labels that
// would stick out are dropped; the bands' ticks and grid lines.
#include <gtest/gtest.h>

#include <cfloat>
#include <memory>
#include <string>
#include <vector>

#include "../storage/StorageTestSupport.h"
#include "foundation/Exception.h"
#include "gfx/RecordingContext.h"
#include "runscreen/GraphsAxis.h"
#include "ui/View.h"

namespace kelvo::test {
namespace KELVO_FILE_NS {

constexpr std::int32_t kMiles = 1, kKilometres = 2;

std::vector<std::string> texts(const GraphsAxis& axis) {
  std::vector<std::string> out;
  for (const auto& label : axis.graphsAxisLabels()) out.push_back(label->valueString());
  return out;
}

// An axis over given display values, numeric or in time.
class ValuesAxis : public GraphsYAxis {
 public:
  ValuesAxis(double lo, double hi, std::int32_t labels, bool time)
      : GraphsYAxis(gfx::RectMake(0, 0, 1, 1), labels, !time, kKilometres), lo_(lo), hi_(hi) {
    if (time) {
      createTimeLabelValuesAndStrings();
    } else {
      createNumericLabelValuesAndStrings();
    }
  }
  double minValue() const override { return lo_; }
  double maxValue() const override { return hi_; }

 protected:
  double oneUnit() const override { return 1; }

 private:
  double lo_, hi_;
};

class GraphsAxisTest : public DatabaseTest {};

TEST_F(GraphsAxisTest, LabelValuesAndTexts) {
  enum Kind { X, Speed, Pace, Altitude, Numbers, Times };
  struct Case {
    const char* name;
    Kind kind;
    std::int32_t measure;
    float lo, hi;  // data units: metres, metres per second, seconds per metre
    std::int32_t labels;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"x 0 to 5 km", X, kKilometres, 0, 5000, 5, {"0", "1", "2", "3", "4"}},
      {"x 0 to 0.5 km", X, kKilometres, 0, 500, 5, {"0.0", "0.1", "0.2", "0.3", "0.4"}},
      // Summing binary 0.1s would reach 0.9999999 and label a 1.0.
      {"x 0.3 to 1 km", X, kKilometres, 300, 1000, 5, {"0.3", "0.4", "0.5", "0.6", "0.7", "0.8", "0.9"}},
      {"speed 10 to 60 km/h", Speed, kKilometres, 10 / 3.6f, 60 / 3.6f, 3, {"10", "20", "30", "40", "50"}},
      {"altitude 47 to 150 m", Altitude, kKilometres, 47, 150, 3, {"70", "100", "130"}},
      {"pace 8:00 to 12:00", Times, 0, 480, 720, 3, {"9:00", "10:00", "11:00"}},
      {"pace 6:15 to 12:30 per km", Pace, kKilometres, 0.375f, 0.75f, 3, {"7:00", "9:00", "11:00"}},
      {"numbers 47 to 150", Numbers, 0, 47, 150, 3, {"70", "100", "130"}},
      {"altitude 100 to 500 m", Altitude, kKilometres, 100, 500, 3, {"100", "200", "300", "400"}},
      {"flat altitude", Altitude, kKilometres, 200, 200, 3, {}},
      {"flat pace", Pace, kKilometres, 0.5f, 0.5f, 3, {}},
      // Under a second a segment has no time step; no label, and the loops end.
      {"pace within a second", Pace, kKilometres, 0.5f, 0.5004f, 3, {}},
      // "No pace" is the largest float: a few labels far out, never a loop without end.
      {"pace up to no pace", Pace, kMiles, 0.3f, FLT_MAX, 3, {}},
  };
  for (const Case& c : cases) {
    std::unique_ptr<GraphsAxis> axis;
    gfx::Rect data = c.kind == X ? gfx::RectMake(c.lo, 0, c.hi - c.lo, 1) : gfx::RectMake(0, c.lo, 1000, c.hi - c.lo);
    switch (c.kind) {
      case X: axis = std::make_unique<GraphsXAxis>(data, c.labels, true, c.measure); break;
      case Speed: axis = std::make_unique<GraphsRateYAxis>(data, c.labels, true, c.measure); break;
      case Pace: axis = std::make_unique<GraphsRateYAxis>(data, c.labels, false, c.measure); break;
      case Altitude: axis = std::make_unique<GraphsAltitudeYAxis>(data, c.labels, true, c.measure); break;
      case Numbers: axis = std::make_unique<ValuesAxis>(c.lo, c.hi, c.labels, false); break;
      case Times: axis = std::make_unique<ValuesAxis>(c.lo, c.hi, c.labels, true); break;
    }
    if (std::string(c.name) == "pace up to no pace") {
      EXPECT_LE(axis->graphsAxisLabels().size(), 4u) << c.name;
      continue;
    }
    EXPECT_EQ(texts(*axis), c.expected) << c.name;
    if (c.expected.empty()) {
      EXPECT_EQ(axis->getMaxLabelWidth(), 0) << c.name;
    }
  }
}

TEST_F(GraphsAxisTest, DecimalHelpersAndTimeUnits) {
  GraphsXAxis axis(gfx::RectMake(0, 0, 1000, 1), 5, true, kKilometres);
  EXPECT_EQ(GraphsAxis::getPrecision(*ns::Decimal::fromString("12.250")), 2);
  EXPECT_EQ(GraphsAxis::getPrecision(ns::Decimal(40)), 0);
  EXPECT_EQ(axis.findMaxDecimalUnitWithRange_segmentSize(ns::Decimal(103), *ns::Decimal::fromString("34.3")),
            ns::Decimal(10));
  EXPECT_EQ(
      axis.findMaxDecimalUnitWithRange_segmentSize(*ns::Decimal::fromString("0.5"), *ns::Decimal::fromString("0.01")),
      *ns::Decimal::fromString("0.01"));
  EXPECT_EQ(axis.findMaxTimeUnit(4), 1);
  EXPECT_EQ(axis.findMaxTimeUnit(5), 1);
  EXPECT_EQ(axis.findMaxTimeUnit(60), 30);
  EXPECT_EQ(axis.findMaxTimeUnit(80), 60);
  EXPECT_EQ(axis.findMaxTimeUnit(1e6), 86400);
  EXPECT_TRUE(DecimalNumberCompare(ns::Decimal(1), "<=", ns::Decimal(1)));
  EXPECT_FALSE(DecimalNumberCompare(ns::Decimal(2), "<", ns::Decimal(1)));
  EXPECT_THROW(DecimalNumberCompare(ns::Decimal(1), "<>", ns::Decimal(1)), kelvo::Exception);
}

TEST_F(GraphsAxisTest, OnScreenLabelsAtTheEdgesAreDroppedAndTheBandsDrawn) {
  auto view = std::make_shared<ui::View>(gfx::RectMake(0, 0, 320, 200));
  const gfx::Rect plot = gfx::RectMake(40, 0, 280, 170);
  {
    GraphsXAxis x(gfx::RectMake(0, 0, 5000, 1), 5, true, kKilometres);
    x.createUILabelsWithAxisViewRect_graphViewRect_graphBackgroundViewRect_view(gfx::RectMake(40, 170, 280, 30), plot,
                                                                                plot, view.get());
    // "0" sits on the plot's left edge: dropped.
    EXPECT_EQ(texts(x), (std::vector<std::string>{"1", "2", "3", "4"}));
    EXPECT_EQ(view->subviews().size(), 4u);
    gfx::RecordingContext context;
    x.drawAxis(context);
    std::string all = context.text();
    EXPECT_NE(all.find("linearGradient 180 170 180 200"), std::string::npos) << all;
    EXPECT_NE(all.find("moveTo 96 170\nlineTo 96 174.5"), std::string::npos) << all;  // the tick of 1 km
  }
  EXPECT_TRUE(view->subviews().empty());  // a released axis takes its labels away

  GraphsAltitudeYAxis y(gfx::RectMake(0, 100, 5000, 400), 3, true, kKilometres);
  y.createUILabelsWithAxisViewRect_graphViewRect_graphBackgroundViewRect_view(gfx::RectMake(0, 0, 40, 170), plot, plot,
                                                                              view.get());
  // "100" sits on the bottom edge: dropped.
  EXPECT_EQ(texts(y), (std::vector<std::string>{"200", "300", "400"}));
  gfx::RecordingContext context;
  y.drawAxis(context);
  EXPECT_NE(context.text().find("fillRect 0 0 40 170 rgba(0,0,0,1)\nbeginPath\nmoveTo 40 127.5\nlineTo 320 127.5"),
            std::string::npos)
      << context.text();
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
