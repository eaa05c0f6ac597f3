#pragma once
// GraphsView: two charts of one activity stacked in the view's bounds, the
// rate (speed or pace over distance) on top and the altitude below, sharing
// one distance extent. Each has a grey plot area, a Y axis column on its left
// and an X axis band below. The contents come as GraphsViewItems, which also
// carry whether the activity is speed-based and its distance measure.
//
// Units inside are the series' own: metres, metres per second, seconds per
// metre; the axes show display units.

#include <cstdint>
#include <memory>
#include <utility>

#include "runscreen/GraphsAxis.h"
#include "runscreen/ViewItems.h"
#include "ui/Label.h"
#include "ui/View.h"

namespace kelvo {

class GraphsViewItems : public ViewItems {
  KELVO_CLASS(GraphsViewItems, ViewItems)
 public:
  // initWithSpeedBased:distanceMeasure:
  GraphsViewItems(bool speedBased, std::int32_t distanceMeasure)
      : speedBased_(speedBased), distanceMeasure_(distanceMeasure) {}

  // Always widens the bounds.
  void addPath(std::shared_ptr<ViewItemPath> path) { addPath_expandBounds(std::move(path), true); }

  bool speedBased() const { return speedBased_; }
  std::int32_t distanceMeasure() const { return distanceMeasure_; }

  static std::shared_ptr<ViewItemPath> graphsViewItemPathCurrentWithPoints(std::shared_ptr<RunDataPoints> points);
  static std::shared_ptr<ViewItemPath> graphsViewItemPathOfficialWithPoints(std::shared_ptr<RunDataPoints> points);
  static std::shared_ptr<ViewItemIcon> graphsViewItemIconBestWithPoint(gfx::Point point);
  static std::shared_ptr<ViewItemIcon> graphsViewItemIconMedianWithPoint(gfx::Point point);
  static std::shared_ptr<ViewItemIcon> graphsViewItemIconWorstWithPoint(gfx::Point point);
  static std::shared_ptr<ViewItemIcon> graphsViewItemIconCurrentWithPoint(gfx::Point point);
  static std::shared_ptr<ViewItemIcon> graphsViewItemIconForCompetitorID_point(std::int32_t competitorID,
                                                                               gfx::Point point);

 private:
  bool speedBased_;
  std::int32_t distanceMeasure_;
};

class GraphsView : public ui::View {
  KELVO_CLASS(GraphsView, ui::View)
 public:
  explicit GraphsView(const gfx::Rect& frame);

  // Either may be null; null or empty contents get the default ranges.
  void updateWithRate_altitude(std::shared_ptr<GraphsViewItems> rate, std::shared_ptr<GraphsViewItems> altitude);
  void drawRect(gfx::Context& context) override;
  // Added to this view.
  std::shared_ptr<ui::Label> getLabelWithText_rect(const std::string& text, const gfx::Rect& rect);
  std::shared_ptr<ui::Label> getMeasureLabelWithText_rect(const std::string& text, const gfx::Rect& rect);

  const std::shared_ptr<GraphsViewItems>& rateViewItems() const { return rateViewItems_; }
  void setRateViewItems(std::shared_ptr<GraphsViewItems> items) { rateViewItems_ = std::move(items); }
  gfx::Rect rateViewItemsBounds() const { return rateViewItemsBounds_; }
  gfx::Rect rateRect() const { return rateRect_; }
  gfx::Rect rateBackgroundRect() const { return rateBackgroundRect_; }
  gfx::Rect rateXAxisRect() const { return rateXAxisRect_; }
  gfx::Rect rateYAxisRect() const { return rateYAxisRect_; }
  GraphsAxis* rateXAxis() const { return rateXAxis_.get(); }
  GraphsAxis* rateYAxis() const { return rateYAxis_.get(); }
  const std::shared_ptr<GraphsViewItems>& altitudeViewItems() const { return altitudeViewItems_; }
  void setAltitudeViewItems(std::shared_ptr<GraphsViewItems> items) { altitudeViewItems_ = std::move(items); }
  gfx::Rect altitudeViewItemsBounds() const { return altitudeViewItemsBounds_; }
  gfx::Rect altitudeRect() const { return altitudeRect_; }
  gfx::Rect altitudeBackgroundRect() const { return altitudeBackgroundRect_; }
  gfx::Rect altitudeXAxisRect() const { return altitudeXAxisRect_; }
  gfx::Rect altitudeYAxisRect() const { return altitudeYAxisRect_; }
  GraphsAxis* altitudeXAxis() const { return altitudeXAxis_.get(); }
  GraphsAxis* altitudeYAxis() const { return altitudeYAxis_.get(); }
  ui::Label* speedLabel() const { return speedLabel_.get(); }
  ui::Label* speedMeasureLabel() const { return speedMeasureLabel_.get(); }
  ui::Label* paceLabel() const { return paceLabel_.get(); }
  ui::Label* paceMeasureLabel() const { return paceMeasureLabel_.get(); }
  ui::Label* altitudeLabel() const { return altitudeLabel_.get(); }
  ui::Label* altitudeMeasureLabel() const { return altitudeMeasureLabel_.get(); }

 private:
  std::shared_ptr<GraphsViewItems> rateViewItems_;
  gfx::Rect rateViewItemsBounds_ = gfx::RectZero;
  gfx::Rect rateRect_ = gfx::RectZero;
  gfx::Rect rateBackgroundRect_ = gfx::RectZero;
  gfx::Rect rateXAxisRect_ = gfx::RectZero;
  gfx::Rect rateYAxisRect_ = gfx::RectZero;
  std::unique_ptr<GraphsAxis> rateXAxis_;
  std::unique_ptr<GraphsAxis> rateYAxis_;
  std::shared_ptr<GraphsViewItems> altitudeViewItems_;
  gfx::Rect altitudeViewItemsBounds_ = gfx::RectZero;
  gfx::Rect altitudeRect_ = gfx::RectZero;
  gfx::Rect altitudeBackgroundRect_ = gfx::RectZero;
  gfx::Rect altitudeXAxisRect_ = gfx::RectZero;
  gfx::Rect altitudeYAxisRect_ = gfx::RectZero;
  std::unique_ptr<GraphsAxis> altitudeXAxis_;
  std::unique_ptr<GraphsAxis> altitudeYAxis_;
  gfx::Color graphBackgroundColor_;
  std::shared_ptr<ui::Label> speedLabel_, speedMeasureLabel_, paceLabel_, paceMeasureLabel_, altitudeLabel_,
      altitudeMeasureLabel_;
};

}  // namespace kelvo
