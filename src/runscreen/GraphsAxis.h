#pragma once
// The axes of the graphs view: an X axis of distance and a Y axis of rate or
// altitude, each made for one data rectangle. An axis picks the values that
// get labels (a step of 1 to 9 times a power of ten, or a step from a table
// of times for pace), formats them, makes their on-screen labels in the
// graphs view and draws its band with ticks or grid lines. Numeric labels are
// worked out in decimal arithmetic, so steps such as 0.1 or 0.3 stay exact.
//
// Main thread only. Releasing an axis takes its labels off the screen.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gfx/Context.h"
#include "gfx/Gradient.h"
#include "ns/Decimal.h"
#include "ns/Object.h"
#include "ui/Label.h"

namespace kelvo {

class GraphsAxisLabel : public ns::Object {
  KELVO_CLASS(GraphsAxisLabel, ns::Object)
 public:
  virtual double value() const = 0;
  const std::string& valueString() const { return valueString_; }
  void setValueString(std::string text) { valueString_ = std::move(text); }
  const std::shared_ptr<ui::Label>& uiLabel() const { return uiLabel_; }
  void setUiLabel(std::shared_ptr<ui::Label> label) { uiLabel_ = std::move(label); }

 private:
  std::string valueString_;
  std::shared_ptr<ui::Label> uiLabel_;
};

class GraphsAxisDecimalLabel : public GraphsAxisLabel {
  KELVO_CLASS(GraphsAxisDecimalLabel, GraphsAxisLabel)
 public:
  // initWithDecimalValue:
  explicit GraphsAxisDecimalLabel(ns::Decimal value) : valueDecimal_(value) {}
  double value() const override { return valueDecimal_.doubleValue(); }
  const ns::Decimal& valueDecimal() const { return valueDecimal_; }

 private:
  ns::Decimal valueDecimal_;
};

class GraphsAxisDoubleLabel : public GraphsAxisLabel {
  KELVO_CLASS(GraphsAxisDoubleLabel, GraphsAxisLabel)
 public:
  // initWithDoubleValue:
  explicit GraphsAxisDoubleLabel(double value) : value_(value) {}
  double value() const override { return value_; }
  void setValue(double value) { value_ = value; }

 private:
  double value_;
};

// The decimal of a double's shortest text (0.1 stays 0.1).
ns::Decimal DecimalNumberFromDouble(double value);
// op is one of "==", "!=", "<", "<=", ">=", ">"; any other raises.
bool DecimalNumberCompare(const ns::Decimal& left, const char* op, const ns::Decimal& right);

class GraphsAxis : public ns::Object {
  KELVO_CLASS(GraphsAxis, ns::Object)
 public:
  // Time steps in seconds, ended by 0.
  static constexpr double timeUnits[] = {1,    5,    10,   20,   30,    60,    300,   600,
                                         1200, 1800, 3600, 7200, 18000, 36000, 86400, 0};

  // Stores the values; the subclasses then work out their labels at once.
  GraphsAxis(const gfx::Rect& graphDataRect, std::int32_t minimumNumberOfLabels, bool speedBased,
             std::int32_t distanceMeasure);
  ~GraphsAxis() override;

  // In display units.
  virtual double minValue() const = 0;
  virtual double maxValue() const = 0;
  virtual gfx::TextAlignment labelTextAlignment() const = 0;
  virtual void drawAxis(gfx::Context& context) = 0;
  // Stores the rectangles; the subclasses then put one label per value into view.
  virtual void createUILabelsWithAxisViewRect_graphViewRect_graphBackgroundViewRect_view(
      const gfx::Rect& axisViewRect, const gfx::Rect& graphViewRect, const gfx::Rect& graphBackgroundViewRect,
      ui::View* view);

  // In the 14-point system font; 0 without labels.
  float getMaxLabelWidth() const;
  std::shared_ptr<ui::Label> getNewLabelWithFrame_text(const gfx::Rect& frame, const std::string& text) const;
  double findMaxTimeUnit(double segment) const;
  ns::Decimal findMaxDecimalUnitWithRange_segmentSize(const ns::Decimal& range, const ns::Decimal& segmentSize) const;
  static int getPrecision(const ns::Decimal& value);

  const std::vector<std::shared_ptr<GraphsAxisLabel>>& graphsAxisLabels() const { return graphsAxisLabels_; }
  gfx::Rect axisViewRect() const { return axisViewRect_; }
  gfx::Rect graphDataRect() const { return graphDataRect_; }
  gfx::Rect graphViewRect() const { return graphViewRect_; }
  gfx::Rect graphBackgroundViewRect() const { return graphBackgroundViewRect_; }
  std::int32_t minimumNumberOfLabels() const { return minimumNumberOfLabels_; }
  bool speedBased() const { return speedBased_; }
  std::int32_t distanceMeasure() const { return distanceMeasure_; }

 protected:
  void createNumericLabelValuesAndStrings();
  void createTimeLabelValuesAndStrings();
  // Makes the label's on-screen label centred on `centre` and adds it to view.
  void placeLabel(GraphsAxisLabel& label, const gfx::Rect& frame, const gfx::Point& centre, ui::View* view);
  void dropLabel(std::size_t index);
  // The view point of a data point.
  gfx::Point viewPoint(const gfx::Point& dataPoint) const;

  std::vector<std::shared_ptr<GraphsAxisLabel>> graphsAxisLabels_;
  gfx::Rect axisViewRect_ = gfx::RectZero;
  gfx::Rect graphDataRect_;
  gfx::Rect graphViewRect_ = gfx::RectZero;
  gfx::Rect graphBackgroundViewRect_ = gfx::RectZero;
  std::int32_t minimumNumberOfLabels_;
  bool speedBased_;
  std::int32_t distanceMeasure_;
};

class GraphsXAxis : public GraphsAxis {
  KELVO_CLASS(GraphsXAxis, GraphsAxis)
 public:
  GraphsXAxis(const gfx::Rect& graphDataRect, std::int32_t minimumNumberOfLabels, bool speedBased,
              std::int32_t distanceMeasure);
  double minValue() const override;
  double maxValue() const override;
  gfx::TextAlignment labelTextAlignment() const override { return gfx::kTextAlignmentCenter; }
  void drawAxis(gfx::Context& context) override;
  void createUILabelsWithAxisViewRect_graphViewRect_graphBackgroundViewRect_view(
      const gfx::Rect& axisViewRect, const gfx::Rect& graphViewRect, const gfx::Rect& graphBackgroundViewRect,
      ui::View* view) override;
  const gfx::Gradient& xAxisGradient() const { return xAxisGradient_; }

 private:
  gfx::Gradient xAxisGradient_;
};

// What the rate and altitude axes share: a column at the chart's side.
class GraphsYAxis : public GraphsAxis {
  KELVO_CLASS(GraphsYAxis, GraphsAxis)
 public:
  using GraphsAxis::GraphsAxis;
  gfx::TextAlignment labelTextAlignment() const override { return gfx::kTextAlignmentRight; }
  void drawAxis(gfx::Context& context) override;
  void createUILabelsWithAxisViewRect_graphViewRect_graphBackgroundViewRect_view(
      const gfx::Rect& axisViewRect, const gfx::Rect& graphViewRect, const gfx::Rect& graphBackgroundViewRect,
      ui::View* view) override;

 protected:
  // Data units per display unit.
  virtual double oneUnit() const = 0;
};

class GraphsRateYAxis : public GraphsYAxis {
  KELVO_CLASS(GraphsRateYAxis, GraphsYAxis)
 public:
  GraphsRateYAxis(const gfx::Rect& graphDataRect, std::int32_t minimumNumberOfLabels, bool speedBased,
                  std::int32_t distanceMeasure);
  double minValue() const override;
  double maxValue() const override;

 protected:
  double oneUnit() const override;
};

class GraphsAltitudeYAxis : public GraphsYAxis {
  KELVO_CLASS(GraphsAltitudeYAxis, GraphsYAxis)
 public:
  GraphsAltitudeYAxis(const gfx::Rect& graphDataRect, std::int32_t minimumNumberOfLabels, bool speedBased,
                      std::int32_t distanceMeasure);
  double minValue() const override;
  double maxValue() const override;

 protected:
  double oneUnit() const override;
};

}  // namespace kelvo
