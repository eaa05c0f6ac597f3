/*
 * Draws two charts stacked in one view, rate above altitude, over a common distance range. An
 * update does the work that depends on the data: it picks the units, fixes each chart's data
 * rectangle, builds the axes, divides the view into bands and places the labels, then asks for a
 * redraw. Painting works from the rectangles, axes and items the last update left, so nothing is
 * drawn before the first one. Each chart pairs a data rectangle with a view rectangle, and its
 * paths and icons are mapped from one to the other.
 */
#include "runscreen/GraphsView.h"

#include <algorithm>

#include "foundation/Identity.h"
#include "foundation/KelvoValues.h"
#include "foundation/Units.h"
#include "foundation/ui/ScreenHelpers.h"
#include "gfx/Font.h"
#include "storage/Activity.h"

namespace kelvo {

// ---- GraphsViewItems ----

std::shared_ptr<ViewItemPath> GraphsViewItems::graphsViewItemPathCurrentWithPoints(
    std::shared_ptr<RunDataPoints> points) {
  return std::make_shared<ViewItemPath>(std::move(points), gKelvoColorRunCurrent, 1.0f, 2.0f);
}

std::shared_ptr<ViewItemPath> GraphsViewItems::graphsViewItemPathOfficialWithPoints(
    std::shared_ptr<RunDataPoints> points) {
  return std::make_shared<ViewItemPath>(std::move(points), gKelvoColorRunOfficial, 0.0f, 2.0f);
}

std::shared_ptr<ViewItemIcon> GraphsViewItems::graphsViewItemIconBestWithPoint(gfx::Point point) {
  return ViewItemIcon::initWithFilename_point_small_hideWhenCovered("iconBest.png", point, true, false);
}

std::shared_ptr<ViewItemIcon> GraphsViewItems::graphsViewItemIconMedianWithPoint(gfx::Point point) {
  return ViewItemIcon::initWithFilename_point_small_hideWhenCovered("iconMedian.png", point, true, false);
}

std::shared_ptr<ViewItemIcon> GraphsViewItems::graphsViewItemIconWorstWithPoint(gfx::Point point) {
  return ViewItemIcon::initWithFilename_point_small_hideWhenCovered("iconWorst.png", point, true, false);
}

std::shared_ptr<ViewItemIcon> GraphsViewItems::graphsViewItemIconCurrentWithPoint(gfx::Point point) {
  return ViewItemIcon::initWithFilename_point_small_hideWhenCovered("iconCurrent.png", point, true, false);
}

std::shared_ptr<ViewItemIcon> GraphsViewItems::graphsViewItemIconForCompetitorID_point(std::int32_t competitorID,
                                                                                       gfx::Point point) {
  return ViewItemIcon::initWithCompetitorID_point_small_hideWhenCovered(competitorID, point, true, false);
}

// ---- GraphsView ----

GraphsView::GraphsView(const gfx::Rect& frame) : ui::View(frame) {
  setBackgroundColor(gfx::Color::blackColor());
  // Light grey for the two plot areas alone; the view's black stays behind the axis bands.
  graphBackgroundColor_ = gfx::Color{224 / 255.0f, 224 / 255.0f, 224 / 255.0f, 1};
}

// The frame fits the text and ends 4 points short of the rectangle's right edge: with that edge at
// 320 and text 50 wide, it runs from 266 to 316. Each call adds another subview, so callers keep
// the result.
std::shared_ptr<ui::Label> GraphsView::getLabelWithText_rect(const std::string& text, const gfx::Rect& rect) {
  gfx::Font font = gfx::Font::systemFontOfSize(18);
  gfx::Size size = gfx::sizeWithFont(text, font);
  auto label = std::make_shared<ui::Label>(
      gfx::RectMake(gfx::RectGetMaxX(rect) - 4 - size.width, gfx::RectGetMinY(rect), size.width, size.height));
  label->setText(text);
  label->setFont(font);
  label->setTextAlignment(gfx::kTextAlignmentRight);
  label->setBackgroundColor(gfx::Color::clearColor());
  addSubview(label);
  return label;
}

// Sits 15 points lower than the title label, under it. The frame is measured at 18 points though
// the text is set at 14, so it is roomier than the text; right alignment keeps both labels flush
// at the same edge.
std::shared_ptr<ui::Label> GraphsView::getMeasureLabelWithText_rect(const std::string& text, const gfx::Rect& rect) {
  gfx::Size size = gfx::sizeWithFont(text, gfx::Font::systemFontOfSize(18));
  auto label = std::make_shared<ui::Label>(
      gfx::RectMake(gfx::RectGetMaxX(rect) - 4 - size.width, gfx::RectGetMinY(rect) + 15, size.width, size.height));
  label->setText(text);
  label->setFont(gfx::Font::systemFontOfSize(14));
  label->setTextAlignment(gfx::kTextAlignmentRight);
  label->setBackgroundColor(gfx::Color::clearColor());
  addSubview(label);
  return label;
}

void GraphsView::updateWithRate_altitude(std::shared_ptr<GraphsViewItems> rate,
                                         std::shared_ptr<GraphsViewItems> altitude) {
  // Units come from the first source present: the rate set, the altitude set, then the selected
  // activity.
  bool speedBased = true;
  std::int32_t measure = 0;
  if (rate) {
    speedBased = rate->speedBased();
    measure = rate->distanceMeasure();
  } else if (altitude) {
    speedBased = altitude->speedBased();
    measure = altitude->distanceMeasure();
  } else if (auto activity = Activity::activityWithID(Activity::selectedActivityID())) {
    speedBased = activity->speedBased();
    measure = activity->distanceMeasure();
  }

  // Display units per data unit, so dividing a display value by it gives data units. If it is
  // 0.001, the 0.1 below becomes 100 and the default range of 5 becomes 5000.
  const float perMajor = static_cast<float>(DistanceMajor(measure, 1.0));
  const float widthMin = 0.1f / perMajor;
  float x = 0;
  bool haveX = false;
  for (const auto& items : {rate, altitude}) {
    // Sets too narrow to be worth scaling to are ignored, and the farther right edge of the rest
    // serves both charts: ends at 4000 and 4200 give 4200 for each, so equal distances line up
    // vertically.
    if (items && items->bounds().size.width > widthMin) {
      x = haveX ? std::max(x, gfx::RectGetMaxX(items->bounds())) : gfx::RectGetMaxX(items->bounds());
      haveX = true;
    }
  }
  if (!haveX) x = 5 / perMajor;

  const float perRate = static_cast<float>(RateMajor(speedBased, measure, 1.0));
  const float spanMin = (speedBased ? 1.0f : 120.0f) / perRate;
  float ymin, ymax;
  if (!rate || rate->empty()) {
    ymin = (speedBased ? 10.0f : 480.0f) / perRate;
    ymax = (speedBased ? 60.0f : 720.0f) / perRate;
  } else {
    ymin = gfx::RectGetMinY(rate->bounds());
    ymax = gfx::RectGetMaxY(rate->bounds());
    // A flat or nearly flat line would leave the range with little or no height, so it is widened
    // evenly about its middle. With a least span of 1, rates from 20 to 20.4 become 19.7 to 20.7.
    if (ymax - ymin < spanMin) {
      float half = (spanMin - (ymax - ymin)) / 2;
      ymin -= half;
      ymax += half;
      // Rates do not go below 0, so the range is moved up whole: 0.1 to 0.3 would widen to -0.3 to
      // 0.7 and becomes 0 to 1.
      if (ymin < 0) ymin = 0, ymax = spanMin;
    }
  }
  float amin, amax;
  if (!altitude || altitude->empty()) {
    const float perMinor = static_cast<float>(DistanceMinor(measure, 1.0));
    amin = 100 / perMinor;
    amax = 500 / perMinor;
  } else {
    amin = gfx::RectGetMinY(altitude->bounds());
    amax = gfx::RectGetMaxY(altitude->bounds());
    // The least span here is 100 data units: 250 to 270 becomes 210 to 310. Unlike the rate, the
    // bottom may drop below 0.
    if (amax - amin < 100) {
      float half = (100 - (amax - amin)) / 2;
      amin -= half;
      amax += half;
    }
  }

  // Empty sets stand in for null ones, so the limit, icon and drawing steps below can use both
  // members without a test.
  setRateViewItems(rate ? rate : std::make_shared<GraphsViewItems>(speedBased, measure));
  setAltitudeViewItems(altitude ? altitude : std::make_shared<GraphsViewItems>(speedBased, measure));
  rateViewItemsBounds_ = gfx::RectMake(0, ymin, x, ymax - ymin);
  altitudeViewItemsBounds_ = gfx::RectMake(0, amin, x, amax - amin);
  float limit = rateViewItems_->pathsYPegLimit();
  if (ymin + rateViewItemsBounds_.size.height > limit && limit > 0) {
    // A live ride's average can fall below half its slowest speed (a slow
    // start, a long halt): the range then starts at 0 so the pegged line
    // shows along the limit instead of the chart turning upside down.
    if (limit <= ymin) {
      ymin = 0;
      rateViewItemsBounds_.origin.y = 0;
    }
    // The extra 5 percent keeps the limit just under the chart's top: from 200 with a limit of
    // 600, the height is 400 * 1.05 = 420 and the chart ends at 620. ymin has to match the
    // rectangle's origin here.
    rateViewItemsBounds_.size.height = (limit - ymin) * 1.05f;
  }

  // The old axes take their labels with them.
  rateXAxis_ = std::make_unique<GraphsXAxis>(rateViewItemsBounds_, 5, speedBased, measure);
  // Axes work out their label values on construction, so they are built only once the data
  // rectangles are final.
  rateYAxis_ = std::make_unique<GraphsRateYAxis>(rateViewItemsBounds_, 3, speedBased, measure);
  altitudeXAxis_ = std::make_unique<GraphsXAxis>(altitudeViewItemsBounds_, 5, speedBased, measure);
  altitudeYAxis_ = std::make_unique<GraphsAltitudeYAxis>(altitudeViewItemsBounds_, 3, speedBased, measure);

  const gfx::Rect b = bounds();
  const float w = b.size.width, h = b.size.height;
  const float hh = 0.5f * h, m = 0.025f * w;
  // The wider of the two label columns is used for both charts, so their plot areas start at the
  // same x.
  float lw = std::max(rateYAxis_->getMaxLabelWidth(), altitudeYAxis_->getMaxLabelWidth());
  if (!(lw > 0)) lw = 5 * m;
  // For a 320 by 400 view with labels 36 wide, hh is 200, yw 40, xh 40, pw 280 and ph 160. The
  // plot backgrounds then start at y 0 and 200, with the distance bands below them at 160 and 360.
  const float yw = lw + 4, xh = 0.2f * hh, pw = w - yw, ph = hh - xh;
  rateBackgroundRect_ = gfx::RectMake(yw, 0, pw, ph);
  altitudeBackgroundRect_ = gfx::RectMake(yw, hh, pw, ph);
  bool icons = !rateViewItems_->icons().empty() || !altitudeViewItems_->icons().empty();
  // Icons need a wider margin, since one at the edge of the data reaches beyond its point and
  // would be cut by the clipping in drawRect.
  float inset = icons ? m : 2;
  rateRect_ = gfx::RectInset(rateBackgroundRect_, inset, inset);
  altitudeRect_ = gfx::RectInset(altitudeBackgroundRect_, inset, inset);
  // A pin stands above its point: at the top of a chart it keeps within the chart, whole.
  const float pin = std::max(rateViewItems_->tallestIconHeight(), altitudeViewItems_->tallestIconHeight()) + 1;
  // Only the top moves; the bottom edge stays. With an inset of 8 and an icon 20 tall, pin is 21,
  // so the top drops by 13 and a height of 144 becomes 131. Both charts give way to the tallest
  // icon of either, which keeps them equal in height.
  if (icons && pin > inset) {
    for (gfx::Rect* r : {&rateRect_, &altitudeRect_}) {
      r->origin.y += pin - inset;
      r->size.height -= pin - inset;
    }
  }
  rateYAxisRect_ = gfx::RectMake(0, 0, yw, ph);
  altitudeYAxisRect_ = gfx::RectMake(0, hh, yw, ph);
  // The distance bands span the full width, running under the rate and altitude columns too, which
  // leaves room for a label centred near the plot's left edge.
  rateXAxisRect_ = gfx::RectMake(0, ph, w, xh);
  altitudeXAxisRect_ = gfx::RectMake(0, hh + ph, w, xh);

  // Builds a text key such as majorSpeedMeasureKilometers for measure 2; any value other than 1 or
  // 2 takes the nautical ending.
  auto unitKey = [measure](const char* base) {
    return std::string(base) + (measure == 1 ? "Miles" : measure == 2 ? "Kilometers" : "NauticalMiles");
  };
  // Made once and kept, because making them on each update would pile up subviews. Speed and pace
  // labels both exist from the first update, and the hidden flags below choose between them.
  if (!speedLabel_) {
    speedLabel_ = getLabelWithText_rect(LocStr("GraphsViewLabelSpeed"), rateBackgroundRect_);
    speedMeasureLabel_ = getMeasureLabelWithText_rect(LocStr(unitKey("majorSpeedMeasure")), rateBackgroundRect_);
  }
  if (!paceLabel_) {
    paceLabel_ = getLabelWithText_rect(LocStr("GraphsViewLabelPace"), rateBackgroundRect_);
    paceMeasureLabel_ = getMeasureLabelWithText_rect(LocStr(unitKey("majorPaceMeasure")), rateBackgroundRect_);
  }
  if (!altitudeLabel_) {
    altitudeLabel_ = getLabelWithText_rect(LocStr("GraphsViewLabelAltitude"), altitudeBackgroundRect_);
    altitudeMeasureLabel_ =
        getMeasureLabelWithText_rect(LocStr(unitKey("minorDistanceMeasure")), altitudeBackgroundRect_);
  }
  speedLabel_->setHidden(!speedBased);
  speedMeasureLabel_->setHidden(!speedBased);
  paceLabel_->setHidden(speedBased);
  paceMeasureLabel_->setHidden(speedBased);
  altitudeLabel_->setHidden(false);
  altitudeMeasureLabel_->setHidden(false);

  // Comes after the layout, since the axes place their labels by these rectangles and hold zero
  // rectangles until now.
  rateXAxis_->createUILabelsWithAxisViewRect_graphViewRect_graphBackgroundViewRect_view(rateXAxisRect_, rateRect_,
                                                                                        rateBackgroundRect_, this);
  rateYAxis_->createUILabelsWithAxisViewRect_graphViewRect_graphBackgroundViewRect_view(rateYAxisRect_, rateRect_,
                                                                                        rateBackgroundRect_, this);
  altitudeXAxis_->createUILabelsWithAxisViewRect_graphViewRect_graphBackgroundViewRect_view(
      altitudeXAxisRect_, altitudeRect_, altitudeBackgroundRect_, this);
  altitudeYAxis_->createUILabelsWithAxisViewRect_graphViewRect_graphBackgroundViewRect_view(
      altitudeYAxisRect_, altitudeRect_, altitudeBackgroundRect_, this);
  setNeedsDisplay();
}

void GraphsView::drawRect(gfx::Context& context) {
  // One axis stands for all four, as an update makes them together.
  if (!rateXAxis_) return;
  context.setFillColorWithColor(graphBackgroundColor_);
  context.fillRect(rateBackgroundRect_);
  context.fillRect(altitudeBackgroundRect_);
  // Axes go over the grey and under the paths and icons, so ticks and grid lines do not cross the
  // data.
  rateXAxis_->drawAxis(context);
  rateYAxis_->drawAxis(context);
  altitudeXAxis_->drawAxis(context);
  altitudeYAxis_->drawAxis(context);
  // Each chart's paths and icons stay on its own plot area: a pin standing on the top of the altitude
  // chart would otherwise cover the rate chart's distance labels.
  auto drawClipped = [&context](ViewItems* items, const gfx::Rect& data, const gfx::Rect& into, const gfx::Rect& area) {
    if (!items) return;
    // Clipping can only shrink until the state is restored; left in place, the rate chart's clip
    // would hide the altitude chart entirely.
    context.saveGState();
    context.clipToRect(area);
    items->drawFromDataRect_intoViewRect(data, into);
    context.restoreGState();
  };
  // Items are mapped into the inset rectangle but clipped to the whole background, so icons and
  // thick lines may use the margin.
  drawClipped(rateViewItems_.get(), rateViewItemsBounds_, rateRect_, rateBackgroundRect_);
  drawClipped(altitudeViewItems_.get(), altitudeViewItemsBounds_, altitudeRect_, altitudeBackgroundRect_);
}

}  // namespace kelvo
