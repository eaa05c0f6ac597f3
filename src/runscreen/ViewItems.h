#pragma once
// The retained drawing model of maps and graphs: paths (a point series with a
// colour, dash and width) and icons (an image pinned by its bottom centre to a
// data point), with the data bounds they cover. ViewItems draws them from a
// data rectangle into a view rectangle of the current graphics context: the
// first-added path and icon on top, overlapping hideable icons thinned out.
//
// BezierCurve strokes one path through the midpoints of its points, thinning
// points closer than 5 view units, and pegs values beyond a y limit onto the
// limit line in red.
//
// Main thread only. A ViewItems is built for one drawing and then replaced.

#include <cfloat>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/KelvoValues.h"
#include "gfx/Context.h"
#include "gfx/Geometry.h"
#include "gfx/Image.h"
#include "ns/Object.h"
#include "storage/RunDataPoints.h"

namespace kelvo {

class ViewItemPath : public ns::Object {
  KELVO_CLASS(ViewItemPath, ns::Object)
 public:
  // dashed is a number whose whole part is the flag.
  ViewItemPath(std::shared_ptr<RunDataPoints> points, KelvoColor color, float dashed, float lineWidth);

  const std::shared_ptr<RunDataPoints>& points() const { return points_; }
  void setPoints(std::shared_ptr<RunDataPoints> points) { points_ = std::move(points); }
  KelvoColor color() const { return color_; }
  void setColor(KelvoColor color) { color_ = color; }
  bool dashed() const { return dashed_; }
  void setDashed(bool dashed) { dashed_ = dashed; }
  float lineWidth() const { return lineWidth_; }
  void setLineWidth(float lineWidth) { lineWidth_ = lineWidth; }

 private:
  std::shared_ptr<RunDataPoints> points_;
  KelvoColor color_;
  bool dashed_;
  float lineWidth_;
};

class ViewItemIcon : public ns::Object {
  KELVO_CLASS(ViewItemIcon, ns::Object)
 public:
  // A named image; competitorID -1.
  static std::shared_ptr<ViewItemIcon> initWithFilename_point_small_hideWhenCovered(const std::string& filename,
                                                                                    gfx::Point point, bool small,
                                                                                    bool hideWhenCovered);
  // A competitor's pin; no file name.
  static std::shared_ptr<ViewItemIcon> initWithCompetitorID_point_small_hideWhenCovered(std::int32_t competitorID,
                                                                                        gfx::Point point, bool small,
                                                                                        bool hideWhenCovered);
  ViewItemIcon(std::optional<std::string> filename, std::int32_t competitorID, gfx::Point point, bool small,
               bool hideWhenCovered);

  // Null for a file icon or a competitor without a pin.
  std::shared_ptr<gfx::Image> competitorIconImage() const;

  const std::optional<std::string>& filename() const { return filename_; }
  void setFilename(std::optional<std::string> filename) { filename_ = std::move(filename); }
  std::int32_t competitorID() const { return competitorID_; }
  void setCompetitorID(std::int32_t competitorID) { competitorID_ = competitorID; }
  gfx::Point point() const { return point_; }
  void setPoint(gfx::Point point) { point_ = point; }
  bool small() const { return small_; }
  void setSmall(bool small) { small_ = small; }
  bool hideWhenCovered() const { return hideWhenCovered_; }
  void setHideWhenCovered(bool hide) { hideWhenCovered_ = hide; }

 private:
  std::optional<std::string> filename_;
  std::int32_t competitorID_;
  gfx::Point point_;
  bool small_;
  bool hideWhenCovered_;
};

class BezierCurve {
 public:
  // The context is not owned and must outlive the curve; its stroke colour is left alone.
  BezierCurve(gfx::Context* context, float lineWidth);
  // Flushes what is pending.
  ~BezierCurve();
  BezierCurve(const BezierCurve&) = delete;
  BezierCurve& operator=(const BezierCurve&) = delete;

  // Strokes what is pending, then makes color the context's stroke colour.
  void setStrokeColor(KelvoColor color);
  void setYPegLimit(float yPegLimit) { yPegLimit_ = yPegLimit; }
  void setDrawStraightLines(bool on) { drawStraightLines_ = on; }
  // A point in view coordinates.
  void addCurveToPoint(gfx::Point point);
  // Ends the piece: a lone point becomes a dot, else a straight half-segment to the last point.
  void flush();

 private:
  bool pegged(float y) const { return y <= yPegLimit_; }
  void enterPegColor(gfx::Point end);
  void leavePegColor(gfx::Point end);
  void lineOrCurveTo(gfx::Point to);

  gfx::Context* context_;
  float lineWidth_;
  gfx::Point hPoint_;
  gfx::Point cPoint_;
  bool haveCPoint_ = false;
  bool haveOutput_ = false;
  KelvoColor strokeColor_ = gKelvoColorBlack;
  float yPegLimit_ = -FLT_MAX;
  bool usingPegColor_ = false;
  bool drawStraightLines_ = false;
};

class ViewItems : public ns::Object {
  KELVO_CLASS(ViewItems, ns::Object)
 public:
  ViewItems() = default;

  // A path whose points have all-zero bounds, or an icon at (0, 0), is ignored.
  void addPath_expandBounds(std::shared_ptr<ViewItemPath> path, bool expand);
  void addIcon_expandBounds(std::shared_ptr<ViewItemIcon> icon, bool expand);
  bool empty() const { return paths_.empty() && icons_.empty(); }
  // Into the current graphics context.
  void drawFromDataRect_intoViewRect(const gfx::Rect& dataRect, const gfx::Rect& viewRect);

  // Cached by name for the life of the process.
  static gfx::Size sizeForImageNamed(const std::string& name);
  static bool drawStraightLines(std::int32_t runID);
  static void addToStraightLinesList(std::int32_t runID);

  const std::vector<std::shared_ptr<ViewItemPath>>& paths() const { return paths_; }
  void setPaths(std::vector<std::shared_ptr<ViewItemPath>> paths) { paths_ = std::move(paths); }
  const std::vector<std::shared_ptr<ViewItemIcon>>& icons() const { return icons_; }
  void setIcons(std::vector<std::shared_ptr<ViewItemIcon>> icons) { icons_ = std::move(icons); }
  gfx::Rect bounds() const { return bounds_; }
  void setBounds(const gfx::Rect& bounds) { bounds_ = bounds; }
  // The height of the tallest icon as drawn (0 without icons): a pin stands that far above its point.
  float tallestIconHeight() const;
  float pathsYPegLimit() const { return pathsYPegLimit_; }
  void setPathsYPegLimit(float limit) { pathsYPegLimit_ = limit; }

 private:
  void expandBounds(const gfx::Rect& rect);
  gfx::Rect iconRect(const ViewItemIcon& icon, const gfx::Rect& dataRect, const gfx::Rect& viewRect) const;

  std::vector<std::shared_ptr<ViewItemPath>> paths_;
  std::vector<std::shared_ptr<ViewItemIcon>> icons_;
  gfx::Rect bounds_ = gfx::RectZero;
  float pathsYPegLimit_ = FLT_MAX;
};

}  // namespace kelvo
