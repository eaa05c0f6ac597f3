/*
 * Picks round label values for a graph's axes, turns them into text, places them as views and
 * draws the ticks, grid lines and axis backgrounds. Each concrete axis builds its values in its
 * constructor from the data rectangle, in display units. The createUILabels call then stores the
 * view rectangles and places the labels, so it must come before drawAxis, which reads those
 * rectangles. To find a position, a label's value is divided by the size of one data unit and
 * mapped from data to view. The label list stays in ascending order, which the trimming at both
 * ends relies on.
 */
#include "runscreen/GraphsAxis.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/Applog.h"
#include "foundation/KelvoValues.h"
#include "foundation/Units.h"
#include "foundation/ui/ScreenHelpers.h"
#include "gfx/Font.h"
#include "ns/Format.h"
#include "storage/RunDataPoints.h"

namespace kelvo {

namespace {

// A rounding behaviour of the labels' decimal arithmetic: a scale of -1 keeps the arithmetic's own 38
// digits. A division by zero gives NaN, which every comparison refuses.
struct DecimalHandler {
  int scale;
  ns::RoundingMode mode;
  ns::Decimal round(const ns::Decimal& x) const { return scale < 0 ? x : x.rounded(scale, mode); }
};

// Plain to the nearest, plain to hundredths, and down to a whole number (towards minus infinity).
[[maybe_unused]] constexpr DecimalHandler gHandlerRoundPlain{-1, ns::RoundingMode::Plain};
constexpr DecimalHandler gHandlerRoundPlainHundredths{2, ns::RoundingMode::Plain};
constexpr DecimalHandler gHandlerFloor{0, ns::RoundingMode::Down};

// Shared by measuring and drawing, so getMaxLabelWidth matches the text that is shown.
const gfx::Font& labelFont() {
  static const gfx::Font font = gfx::Font::systemFontOfSize(14);
  return font;
}

}  // namespace

ns::Decimal DecimalNumberFromDouble(double value) { return ns::Decimal::fromDouble(value); }

// A NaN on either side compares as unordered: "!=" then answers true and the other operators
// false. Loops that run while a comparison holds therefore end, and guards written as !(x > 0)
// return early. An unknown operator must not come back from the log call, as there is no answer
// after it.
bool DecimalNumberCompare(const ns::Decimal& left, const char* op, const ns::Decimal& right) {
  std::partial_ordering c = left.compare(right);
  if (std::strcmp(op, "==") == 0) return c == 0;
  if (std::strcmp(op, "!=") == 0) return c != 0;
  if (std::strcmp(op, "<") == 0) return c < 0;
  if (std::strcmp(op, "<=") == 0) return c <= 0;
  if (std::strcmp(op, ">=") == 0) return c >= 0;
  if (std::strcmp(op, ">") == 0) return c > 0;
  applogWithException("DecimalNumberCompare", "bad op");
}

// ---- GraphsAxis ----

GraphsAxis::GraphsAxis(const gfx::Rect& graphDataRect, std::int32_t minimumNumberOfLabels, bool speedBased,
                       std::int32_t distanceMeasure)
    : graphDataRect_(graphDataRect),
      minimumNumberOfLabels_(minimumNumberOfLabels),
      speedBased_(speedBased),
      distanceMeasure_(distanceMeasure) {}

GraphsAxis::~GraphsAxis() {
  // The parent view can hold the label views beyond the life of this axis, so they are taken out
  // of it here; otherwise old labels would stay on screen beside those of a new axis.
  for (const auto& label : graphsAxisLabels_)
    if (label->uiLabel()) label->uiLabel()->removeFromSuperview();
}

void GraphsAxis::createUILabelsWithAxisViewRect_graphViewRect_graphBackgroundViewRect_view(
    const gfx::Rect& axisViewRect, const gfx::Rect& graphViewRect, const gfx::Rect& graphBackgroundViewRect,
    ui::View*) {
  axisViewRect_ = axisViewRect;
  graphViewRect_ = graphViewRect;
  graphBackgroundViewRect_ = graphBackgroundViewRect;
}

// Measures the strings and not the views, so it can be asked before any label is placed. It is 0
// without labels.
float GraphsAxis::getMaxLabelWidth() const {
  float width = 0;
  for (const auto& label : graphsAxisLabels_)
    width = std::max(width, gfx::sizeWithFont(label->valueString(), labelFont()).width);
  return width;
}

std::shared_ptr<ui::Label> GraphsAxis::getNewLabelWithFrame_text(const gfx::Rect& frame,
                                                                 const std::string& text) const {
  auto label = std::make_shared<ui::Label>(frame);
  label->setText(text);
  label->setFont(labelFont());
  label->setTextAlignment(labelTextAlignment());
  label->setTextColor(gfx::Color::whiteColor());
  label->setBackgroundColor(gfx::Color::clearColor());
  label->setOpaque(false);
  return label;
}

// Walks the table, which ends with a 0, and returns the entry before the first one that is at
// least as long as the segment. A segment equal to an entry thus gets the next smaller unit. Below
// the first entry the unit is longer than the segment, and the caller's step becomes 0.
double GraphsAxis::findMaxTimeUnit(double segment) const {
  for (int i = 0; timeUnits[i + 1] != 0; ++i)
    if (segment <= timeUnits[i + 1]) return timeUnits[i];
  return 86400;
}

// Finds the power of ten that label steps are built from. For a range above 1, s climbs until it
// passes the segment, with e one power behind: a segment of 25 takes s through 1, 10 and 100 and
// leaves e at 1, so the unit is 10. For a smaller range s falls from 0.1 until it no longer
// exceeds the segment: 0.04 gives 0.01. The bounds on e also keep it within the 16-bit exponent.
ns::Decimal GraphsAxis::findMaxDecimalUnitWithRange_segmentSize(const ns::Decimal& range,
                                                                const ns::Decimal& segmentSize) const {
  int e = -1;
  if (DecimalNumberCompare(range, ">", ns::Decimal(1))) {
    ns::Decimal s(1);
    // Bounded: a segment beyond any power the type holds ends at NaN.
    while (DecimalNumberCompare(s, "<=", segmentSize) && e < 4000) {
      s = s.multiply(10);
      ++e;
    }
  } else {
    ns::Decimal s = ns::Decimal::decimalNumberWithMantissa_exponent_isNegative(1, -1, false);
    while (DecimalNumberCompare(s, ">", segmentSize) && e > -4000) {
      s = s.divide(10);
      --e;
    }
  }
  return ns::Decimal::decimalNumberWithMantissa_exponent_isNegative(1, static_cast<std::int16_t>(e), false);
}

int GraphsAxis::getPrecision(const ns::Decimal& value) {
  ns::Decimal f = value.subtract(gHandlerFloor.round(value));
  int count = 0;
  while (DecimalNumberCompare(f, ">", ns::Decimal(0)) && count < 40) {
    f = f.multiply(10);
    f = f.subtract(gHandlerFloor.round(f));
    ++count;
  }
  return count;
}

void GraphsAxis::createNumericLabelValuesAndStrings() {
  // Rounding both ends to hundredths cuts the long tail a float leaves, such as 3.2000000477. Ends
  // that round to the same hundredth give a range of 0 and no labels.
  ns::Decimal lo = gHandlerRoundPlainHundredths.round(DecimalNumberFromDouble(minValue()));
  ns::Decimal hi = gHandlerRoundPlainHundredths.round(DecimalNumberFromDouble(maxValue()));
  ns::Decimal range = hi.subtract(lo);
  if (!DecimalNumberCompare(range, ">", ns::Decimal(0)) || minimumNumberOfLabels_ <= 0) return;
  ns::Decimal segment = range.divide(ns::Decimal(minimumNumberOfLabels_));
  ns::Decimal unit = findMaxDecimalUnitWithRange_segmentSize(range, segment);
  // Rounding down to whole units keeps the step from exceeding the segment. With ends 1.3 and 12.8
  // and a minimum of 4 labels, the segment is 2.875, the unit 1 and the step 2.
  ns::Decimal step = gHandlerFloor.round(segment.divide(unit)).multiply(unit);
  // A unit larger than the segment floors to a step of 0, which would keep the loops below from
  // ever ending.
  if (!DecimalNumberCompare(step, ">", ns::Decimal(0))) return;
  ns::Decimal first = gHandlerFloor.round(lo.divide(step)).multiply(step);
  // Aims half a step past the step multiple at or below lo, cut to a whole unit. In the same
  // example first is 0 and start is 1; the loops then move it to 3, the first position not below
  // 1.3, and the labels are 3, 5, 7, 9 and 11.
  ns::Decimal start = gHandlerFloor.round(first.add(step.divide(2)).divide(unit)).multiply(unit);
  if (DecimalNumberCompare(start, ">", lo)) {
    while (DecimalNumberCompare(start.subtract(step), ">", lo)) start = start.subtract(step);
  } else {
    while (DecimalNumberCompare(start, "<", lo)) start = start.add(step);
  }
  std::vector<std::shared_ptr<GraphsAxisLabel>> labels;
  // One precision serves the whole axis, the largest that any label needs, so 0.5 and 1 are
  // written as 0.5 and 1.0.
  int precision = 0;
  for (ns::Decimal v = start; DecimalNumberCompare(v, "<", hi); v = v.add(step)) {
    labels.push_back(std::make_shared<GraphsAxisDecimalLabel>(v));
    precision = std::max(precision, getPrecision(v));
  }
  std::string format = ns::format("%%0.%df", precision);
  for (auto& label : labels) label->setValueString(ns::format(format.c_str(), label->value()));
  graphsAxisLabels_ = std::move(labels);
}

// Works like the numeric version, but in plain doubles and with units from the time table. If the
// unit were 60, a range of 300 to 600 with a minimum of 4 labels would give a segment of 75 and a
// step of 60. Start would be 300, then move to 360, and the labels would be 360, 420, 480 and 540.
void GraphsAxis::createTimeLabelValuesAndStrings() {
  double lo = minValue(), hi = maxValue();
  double range = hi - lo;
  if (!(range > 0) || minimumNumberOfLabels_ <= 0) return;
  double segment = range / minimumNumberOfLabels_;
  double unit = findMaxTimeUnit(segment);
  double step = unit * std::floor(segment / unit);
  double first = std::floor(lo / step) * step;
  double start = unit * std::floor((0.5 * step + first) / unit);
  // A segment under a second gives no step, and a pace of "no distance" holds
  // the largest float: only steps that move the value can end the loops.
  if (!(step > 0) || !(start + step > start) || !std::isfinite(start)) return;
  // Both branches leave start strictly above lo, so the lower end itself never gets a label.
  if (lo < start) {
    while (lo < start - step) start -= step;
  } else {
    while (start <= lo) start += step;
  }
  std::vector<std::shared_ptr<GraphsAxisLabel>> labels;
  for (double v = start; v < hi; v += step) {
    auto label = std::make_shared<GraphsAxisDoubleLabel>(v);
    label->setValueString(TimeIntervalFormatter::stringFromTimeInterval_unlimited(v, false));
    labels.push_back(std::move(label));
  }
  graphsAxisLabels_ = std::move(labels);
}

gfx::Point GraphsAxis::viewPoint(const gfx::Point& dataPoint) const {
  return RunDataPoints::getViewPointFromDataPoint_dataRect_viewRect(dataPoint, graphDataRect_, graphViewRect_);
}

// Makes the view even when there is no parent, because the axes read its frame afterwards to trim
// the ends. Only the size of the given frame counts; its position is replaced by the centre.
void GraphsAxis::placeLabel(GraphsAxisLabel& label, const gfx::Rect& frame, const gfx::Point& centre, ui::View* view) {
  auto uiLabel = getNewLabelWithFrame_text(frame, label.valueString());
  uiLabel->setFrame(CGRectCenterRectOnPoint(uiLabel->frame(), centre));
  if (view) view->addSubview(uiLabel);
  label.setUiLabel(std::move(uiLabel));
}

// The index must be valid. The view leaves its parent before the entry is erased, and the label's
// tick or grid line goes with it, since drawAxis walks the same list.
void GraphsAxis::dropLabel(std::size_t index) {
  if (auto& ui = graphsAxisLabels_[index]->uiLabel()) ui->removeFromSuperview();
  graphsAxisLabels_.erase(graphsAxisLabels_.begin() + static_cast<std::ptrdiff_t>(index));
}

// ---- GraphsXAxis ----

GraphsXAxis::GraphsXAxis(const gfx::Rect& graphDataRect, std::int32_t minimumNumberOfLabels, bool speedBased,
                         std::int32_t distanceMeasure)
    : GraphsAxis(graphDataRect, minimumNumberOfLabels, speedBased, distanceMeasure) {
  auto grey = [](float v) { return gfx::Color{v / 255, v / 255, v / 255, 1}; };
  // The doubled stops at 0.05 and 0.5 make hard edges: a flat strip of 67, a jump to 46 that fades
  // to 20 by the middle, then black.
  xAxisGradient_ =
      gfx::Gradient({grey(67), grey(67), grey(46), grey(20), grey(0), grey(0)}, {0.0f, 0.05f, 0.05f, 0.5f, 0.5f, 1.0f});
  // Called here and not in the base constructor, where the virtual minValue and maxValue would not
  // yet reach this class's versions.
  createNumericLabelValuesAndStrings();
}

double GraphsXAxis::minValue() const { return DistanceMajor(distanceMeasure_, gfx::RectGetMinX(graphDataRect_)); }
double GraphsXAxis::maxValue() const { return DistanceMajor(distanceMeasure_, gfx::RectGetMaxX(graphDataRect_)); }

void GraphsXAxis::createUILabelsWithAxisViewRect_graphViewRect_graphBackgroundViewRect_view(
    const gfx::Rect& axisViewRect, const gfx::Rect& graphViewRect, const gfx::Rect& graphBackgroundViewRect,
    ui::View* view) {
  GraphsAxis::createUILabelsWithAxisViewRect_graphViewRect_graphBackgroundViewRect_view(axisViewRect, graphViewRect,
                                                                                        graphBackgroundViewRect, view);
  gfx::Rect frame = gfx::RectMake(0, 0, 0.1f * axisViewRect.size.width, 0.5f * axisViewRect.size.height);
  // The factor from data units to display units. If one data unit were 0.001 display units, the
  // label 5 would be placed at data position 5000.
  double perUnit = DistanceMajor(distanceMeasure_, 1.0);
  for (auto& label : graphsAxisLabels_) {
    gfx::Point p = viewPoint({static_cast<float>(label->value() / perUnit), 0});
    placeLabel(*label, frame, {p.x, gfx::RectGetMidY(axisViewRect)}, view);
  }
  // A label whose frame touches or crosses the edge of the graph background is dropped. The frame
  // is tested, not the text, so a short text can go although it would have fitted.
  if (!graphsAxisLabels_.empty() &&
      gfx::RectGetMinX(graphsAxisLabels_.front()->uiLabel()->frame()) <= gfx::RectGetMinX(graphBackgroundViewRect))
    dropLabel(0);
  // Tested for empty again, as the first drop may have taken the only label.
  if (!graphsAxisLabels_.empty() &&
      gfx::RectGetMaxX(graphsAxisLabels_.back()->uiLabel()->frame()) >= gfx::RectGetMaxX(graphBackgroundViewRect))
    dropLabel(graphsAxisLabels_.size() - 1);
}

void GraphsXAxis::drawAxis(gfx::Context& context) {
  context.saveGState();
  context.clipToRect(axisViewRect_);
  context.drawLinearGradient(xAxisGradient_, {gfx::RectGetMidX(axisViewRect_), gfx::RectGetMinY(axisViewRect_)},
                             {gfx::RectGetMidX(axisViewRect_), gfx::RectGetMaxY(axisViewRect_)}, 0);
  // Lifts the clip, which is meant for the gradient alone, before the ticks are drawn.
  context.restoreGState();
  CGContextSetKelvoStrokeColor(context, gKelvoColorWhite);
  double perUnit = DistanceMajor(distanceMeasure_, 1.0);
  context.beginPath();
  for (const auto& label : graphsAxisLabels_) {
    float x = viewPoint({static_cast<float>(label->value() / perUnit), 0}).x;
    context.moveToPoint(x, gfx::RectGetMinY(axisViewRect_));
    // Ticks hang from the top edge over 15% of the height: 6 points on an axis 40 high.
    context.addLineToPoint(x, gfx::RectGetMinY(axisViewRect_) + 0.15f * axisViewRect_.size.height);
  }
  context.strokePath();
}

// ---- the Y axes ----

void GraphsYAxis::createUILabelsWithAxisViewRect_graphViewRect_graphBackgroundViewRect_view(
    const gfx::Rect& axisViewRect, const gfx::Rect& graphViewRect, const gfx::Rect& graphBackgroundViewRect,
    ui::View* view) {
  GraphsAxis::createUILabelsWithAxisViewRect_graphViewRect_graphBackgroundViewRect_view(axisViewRect, graphViewRect,
                                                                                        graphBackgroundViewRect, view);
  // Nearly the full axis width, less 2 on each side, so the text alignment decides where the label
  // stands.
  gfx::Rect frame =
      gfx::RectInset(gfx::RectMake(0, 0, axisViewRect.size.width, 0.15f * axisViewRect.size.height), 2, 0);
  double perUnit = oneUnit();
  for (auto& label : graphsAxisLabels_) {
    gfx::Point p = viewPoint({0, static_cast<float>(label->value() / perUnit)});
    placeLabel(*label, frame, {gfx::RectGetMidX(axisViewRect), p.y}, view);
  }
  // The front label has the smallest value and is tested against the bottom edge, where y is
  // largest; the back label is tested against the top.
  if (!graphsAxisLabels_.empty() &&
      gfx::RectGetMaxY(graphsAxisLabels_.front()->uiLabel()->frame()) >= gfx::RectGetMaxY(axisViewRect))
    dropLabel(0);
  if (!graphsAxisLabels_.empty() &&
      gfx::RectGetMinY(graphsAxisLabels_.back()->uiLabel()->frame()) <= gfx::RectGetMinY(axisViewRect))
    dropLabel(graphsAxisLabels_.size() - 1);
}

void GraphsYAxis::drawAxis(gfx::Context& context) {
  CGContextSetKelvoFillColor(context, gKelvoColorBlack);
  context.fillRect(axisViewRect_);
  CGContextSetKelvoStrokeColor(context, gKelvoColorWhite);
  double perUnit = oneUnit();
  context.beginPath();
  for (const auto& label : graphsAxisLabels_) {
    float y = viewPoint({0, static_cast<float>(label->value() / perUnit)}).y;
    // The lines span the graph background and not the axis strip, so they serve as grid lines
    // behind the curves' area.
    context.moveToPoint(gfx::RectGetMinX(graphBackgroundViewRect_), y);
    context.addLineToPoint(gfx::RectGetMaxX(graphBackgroundViewRect_), y);
  }
  context.strokePath();
}

GraphsRateYAxis::GraphsRateYAxis(const gfx::Rect& graphDataRect, std::int32_t minimumNumberOfLabels, bool speedBased,
                                 std::int32_t distanceMeasure)
    : GraphsYAxis(graphDataRect, minimumNumberOfLabels, speedBased, distanceMeasure) {
  // Speeds are labelled as decimal numbers, and the other kind of rate as times.
  if (speedBased) {
    createNumericLabelValuesAndStrings();
  } else {
    createTimeLabelValuesAndStrings();
  }
}

double GraphsRateYAxis::minValue() const {
  return RateMajor(speedBased_, distanceMeasure_, gfx::RectGetMinY(graphDataRect_));
}
double GraphsRateYAxis::maxValue() const {
  return RateMajor(speedBased_, distanceMeasure_, gfx::RectGetMaxY(graphDataRect_));
}
double GraphsRateYAxis::oneUnit() const { return RateMajor(speedBased_, distanceMeasure_, 1.0); }

GraphsAltitudeYAxis::GraphsAltitudeYAxis(const gfx::Rect& graphDataRect, std::int32_t minimumNumberOfLabels,
                                         bool speedBased, std::int32_t distanceMeasure)
    : GraphsYAxis(graphDataRect, minimumNumberOfLabels, speedBased, distanceMeasure) {
  // Only the distance measure affects these values; speedBased is just handed to the base class.
  createNumericLabelValuesAndStrings();
}

double GraphsAltitudeYAxis::minValue() const {
  return DistanceMinor(distanceMeasure_, gfx::RectGetMinY(graphDataRect_));
}
double GraphsAltitudeYAxis::maxValue() const {
  return DistanceMinor(distanceMeasure_, gfx::RectGetMaxY(graphDataRect_));
}
double GraphsAltitudeYAxis::oneUnit() const { return DistanceMinor(distanceMeasure_, 1.0); }

}  // namespace kelvo
