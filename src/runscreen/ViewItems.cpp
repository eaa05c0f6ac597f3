/*
 * Collects paths and icons in data coordinates with their joint bounds, and draws them scaled into
 * a view rectangle. Each path's points are mapped to view coordinates and fed to a BezierCurve,
 * which smooths them and strokes the parts held at the peg limit in red; the icons follow on top.
 * Both lists are drawn from their end to their start, so an item added earlier covers one added
 * later. Image sizes and the set of runs to draw with straight lines are process-wide, shared
 * between ViewItems objects.
 */
#include "runscreen/ViewItems.h"

#include <algorithm>
#include <map>
#include <set>

#include "foundation/Applog.h"
#include "foundation/ui/ScreenHelpers.h"
#include "ns/Clock.h"
#include "storage/Competitor.h"

namespace kelvo {

namespace {

// Made on first use, kept for the process.
std::set<std::int32_t>* gStraightLinesList = nullptr;
std::map<std::string, gfx::Size>& gNamedImageSizeDict() {
  static std::map<std::string, gfx::Size> dict;
  return dict;
}

// Unlike gfx::RectUnion, a zero-size rectangle counts: its point is taken in.
gfx::Rect unionIncluding(const gfx::Rect& a, const gfx::Rect& b) {
  float x0 = std::min(gfx::RectGetMinX(a), gfx::RectGetMinX(b));
  float y0 = std::min(gfx::RectGetMinY(a), gfx::RectGetMinY(b));
  float x1 = std::max(gfx::RectGetMaxX(a), gfx::RectGetMaxX(b));
  float y1 = std::max(gfx::RectGetMaxY(a), gfx::RectGetMaxY(b));
  return gfx::RectMake(x0, y0, x1 - x0, y1 - y0);
}

float area(const gfx::Rect& r) { return r.size.width * r.size.height; }

}  // namespace

// ---- ViewItemPath, ViewItemIcon ----

ViewItemPath::ViewItemPath(std::shared_ptr<RunDataPoints> points, KelvoColor color, float dashed, float lineWidth)
    : points_(std::move(points)), color_(color), dashed_(static_cast<int>(dashed) != 0), lineWidth_(lineWidth) {}

ViewItemIcon::ViewItemIcon(std::optional<std::string> filename, std::int32_t competitorID, gfx::Point point, bool small,
                           bool hideWhenCovered)
    : filename_(std::move(filename)),
      competitorID_(competitorID),
      point_(point),
      small_(small),
      hideWhenCovered_(hideWhenCovered) {}

std::shared_ptr<ViewItemIcon> ViewItemIcon::initWithFilename_point_small_hideWhenCovered(const std::string& filename,
                                                                                         gfx::Point point, bool small,
                                                                                         bool hideWhenCovered) {
  // The ID -1 stands for no competitor; iconRect and the drawing look at the filename first.
  return std::make_shared<ViewItemIcon>(filename, -1, point, small, hideWhenCovered);
}

std::shared_ptr<ViewItemIcon> ViewItemIcon::initWithCompetitorID_point_small_hideWhenCovered(std::int32_t competitorID,
                                                                                             gfx::Point point,
                                                                                             bool small,
                                                                                             bool hideWhenCovered) {
  return std::make_shared<ViewItemIcon>(std::nullopt, competitorID, point, small, hideWhenCovered);
}

// Gives null for the ID -1 and for an ID that finds no competitor. iconRect then gives a
// competitor icon a zero size, and the drawing skips it.
std::shared_ptr<gfx::Image> ViewItemIcon::competitorIconImage() const {
  if (competitorID_ == -1) return nullptr;
  auto competitor = Competitor::competitorWithCompetitorID(competitorID_);
  return competitor ? competitor->pinIconImage() : nullptr;
}

// ---- BezierCurve ----

BezierCurve::BezierCurve(gfx::Context* context, float lineWidth) : context_(context), lineWidth_(lineWidth) {}

// Strokes what is still pending, so the context must outlive the curve.
BezierCurve::~BezierCurve() { flush(); }

void BezierCurve::setStrokeColor(KelvoColor color) {
  // The context applies its colour when the path is stroked, so a pending line would otherwise
  // come out in the new colour.
  flush();
  strokeColor_ = color;
  CGContextSetKelvoStrokeColor(*context_, color);
}

// Colour changes mid-stroke: stroke what is pending, move to the end, set the colour.
void BezierCurve::enterPegColor(gfx::Point end) {
  if (usingPegColor_) return;
  // Stroking uses up the context's path and its current point, so the move is needed for the next
  // piece to join on without a gap.
  context_->strokePath();
  context_->moveToPoint(end.x, end.y);
  CGContextSetKelvoStrokeColor(*context_, gKelvoColorRed);
  usingPegColor_ = true;
}

void BezierCurve::leavePegColor(gfx::Point end) {
  if (!usingPegColor_) return;
  context_->strokePath();
  context_->moveToPoint(end.x, end.y);
  CGContextSetKelvoStrokeColor(*context_, strokeColor_);
  usingPegColor_ = false;
}

void BezierCurve::lineOrCurveTo(gfx::Point to) {
  if (drawStraightLines_) {
    // The straight form joins the same midpoints but leaves out the control point, so corners are
    // cut flat.
    context_->addLineToPoint(to.x, to.y);
  } else {
    context_->addQuadCurveToPoint(cPoint_.x, cPoint_.y, to.x, to.y);
  }
}

// Smooths by midpoints: each point kept becomes the control point of a curve that ends halfway to
// the next one, so output lags one point behind. For (0, 0), (10, 0), (10, 10) the first is only
// stored, the second draws a line to (5, 0), the third a curve around (10, 0) to (10, 5), and
// flush adds the line to (10, 10).
void BezierCurve::addCurveToPoint(gfx::Point point) {
  float x = point.x, y = point.y;
  // A y at or under the limit in value is moved onto it, which flattens the line there.
  if (yPegLimit_ >= y) y = yPegLimit_;
  if (!haveCPoint_) {
    cPoint_ = {x, y};
    haveCPoint_ = true;
    return;
  }
  // A point less than 5 units from the last one kept, on both axes, is dropped. A segment whose
  // later points are all this close to its first has no output, and flush draws it as a dot.
  if (std::fabs(x - cPoint_.x) < 5.0f && std::fabs(y - cPoint_.y) < 5.0f) return;
  gfx::Point h{static_cast<float>(cPoint_.x + (static_cast<double>(x) - cPoint_.x) * 0.5),
               static_cast<float>(cPoint_.y + (static_cast<double>(y) - cPoint_.y) * 0.5)};
  if (yPegLimit_ >= h.y) h.y = yPegLimit_;
  if (!haveOutput_) {
    if (pegged(cPoint_.y) && pegged(h.y)) {
      // No path is pending at the start of a segment, so the colour can be set without stroking
      // first. The flag may still be set from the segment before, because flush leaves it as it
      // is.
      if (!usingPegColor_) {
        CGContextSetKelvoStrokeColor(*context_, gKelvoColorRed);
        usingPegColor_ = true;
      }
      context_->moveToPoint(cPoint_.x, yPegLimit_);
      context_->addLineToPoint(h.x, yPegLimit_);
    } else {
      if (usingPegColor_) {
        CGContextSetKelvoStrokeColor(*context_, strokeColor_);
        usingPegColor_ = false;
      }
      context_->moveToPoint(cPoint_.x, cPoint_.y);
      context_->addLineToPoint(h.x, h.y);
    }
  } else if (pegged(hPoint_.y) && pegged(y) && pegged(h.y)) {
    // Red needs the old end, the new midpoint and the new point all at the limit; a line that is
    // just reaching or leaving it keeps the path's colour.
    enterPegColor({hPoint_.x, yPegLimit_});
    lineOrCurveTo({h.x, yPegLimit_});
  } else {
    leavePegColor(hPoint_);
    lineOrCurveTo(h);
  }
  cPoint_ = {x, y};
  hPoint_ = h;
  haveOutput_ = true;
}

void BezierCurve::flush() {
  if (!haveCPoint_) return;
  if (!haveOutput_) {
    // A single point makes no line, so it becomes a dot twice the line width across: 6 for a width
    // of 3.
    float d = 2 * lineWidth_;
    gfx::Point centre = cPoint_;
    if (pegged(cPoint_.y)) {
      enterPegColor({cPoint_.x, yPegLimit_});
      CGContextSetKelvoFillColor(*context_, gKelvoColorRed);
      centre.y = yPegLimit_;
    } else {
      leavePegColor(cPoint_);
      CGContextSetKelvoFillColor(*context_, strokeColor_);
    }
    context_->fillEllipseInRect(gfx::RectMake(centre.x - d / 2, centre.y - d / 2, d, d));
  } else if (pegged(hPoint_.y) && pegged(cPoint_.y)) {
    enterPegColor({hPoint_.x, yPegLimit_});
    context_->addLineToPoint(cPoint_.x, yPegLimit_);
  } else {
    leavePegColor(hPoint_);
    // The curve has ended at a midpoint, so a straight piece carries it on to the last point kept.
    context_->addLineToPoint(cPoint_.x, cPoint_.y);
  }
  context_->strokePath();
  // With both flags cleared, the next point starts a new segment and leaves a gap before it.
  haveCPoint_ = false;
  haveOutput_ = false;
}

// ---- ViewItems ----

void ViewItems::expandBounds(const gfx::Rect& rect) {
  // A zero rectangle means that nothing has been added yet. Taking it into the union would stretch
  // the bounds to the origin: a first icon at (100, 50) must give just that point, not an area of
  // 100 by 50 from (0, 0).
  bounds_ = CGRectIsZero(bounds_) ? rect : unionIncluding(bounds_, rect);
}

void ViewItems::addPath_expandBounds(std::shared_ptr<ViewItemPath> path, bool expand) {
  if (!path || !path->points()) return;
  gfx::Rect b = path->points()->bounds();
  // A path with zero bounds is not stored at all. The bounds are copied first because the move
  // below empties path.
  if (CGRectIsZero(b)) return;
  paths_.push_back(std::move(path));
  if (expand) expandBounds(b);
}

void ViewItems::addIcon_expandBounds(std::shared_ptr<ViewItemIcon> icon, bool expand) {
  // The point (0, 0) counts as no position, so such an icon is dropped.
  if (!icon || CGPointIsZero(icon->point())) return;
  gfx::Point p = icon->point();
  icons_.push_back(std::move(icon));
  if (expand) expandBounds(gfx::RectMake(p.x, p.y, 0, 0));
}

gfx::Size ViewItems::sizeForImageNamed(const std::string& name) {
  auto& dict = gNamedImageSizeDict();
  auto it = dict.find(name);
  if (it != dict.end()) return it->second;
  auto image = gfx::Image::imageNamed(name);
  gfx::Size size = image ? image->size() : gfx::Size{};
  // A missing image is remembered too, as a zero size, so its lookup is not repeated.
  dict[name] = size;
  return size;
}

bool ViewItems::drawStraightLines(std::int32_t runID) {
  return gStraightLinesList && gStraightLinesList->count(runID) > 0;
}

void ViewItems::addToStraightLinesList(std::int32_t runID) {
  static std::set<std::int32_t> list;
  gStraightLinesList = &list;
  gStraightLinesList->insert(runID);
}

float ViewItems::tallestIconHeight() const {
  float tallest = 0;
  // The height depends only on the image and the small flag, so unit rectangles will do for the
  // mapping.
  const gfx::Rect unit = gfx::RectMake(0, 0, 1, 1);
  for (const auto& icon : icons_) tallest = std::max(tallest, iconRect(*icon, unit, unit).size.height);
  return tallest;
}

gfx::Rect ViewItems::iconRect(const ViewItemIcon& icon, const gfx::Rect& dataRect, const gfx::Rect& viewRect) const {
  gfx::Point p = RunDataPoints::getViewPointFromDataPoint_dataRect_viewRect(icon.point(), dataRect, viewRect);
  gfx::Size size;
  if (icon.filename()) {
    size = sizeForImageNamed(*icon.filename());
  } else if (auto image = icon.competitorIconImage()) {
    size = image->size();
  }
  if (icon.small()) size = {size.width * 0.75f, size.height * 0.75f};
  // The icon stands on its point, centred, like a pin. An image of 32 by 40 at (100, 100) gets the
  // rectangle (84, 60, 32, 40); when small it is 24 by 30 at (88, 70).
  return gfx::RectMake(p.x - size.width / 2, p.y - size.height, size.width, size.height);
}

void ViewItems::drawFromDataRect_intoViewRect(const gfx::Rect& dataRect, const gfx::Rect& viewRect) {
  if (empty()) return;
  if (CGRectIsBad(dataRect)) {
    applog("ViewItems drawFromDataRect", "rect bad, %@", KelvoNSStringFromCGRect(dataRect));
    return;
  }
  gfx::Context* context = gfx::currentContext();
  if (!context) return;
  // The curve gets a limit only when dataRect reaches above it. The limit is a data value and must
  // be mapped like the points; only the y of the result is used.
  bool havePegLine = gfx::RectGetMaxY(dataRect) > pathsYPegLimit_;
  float pegY =
      havePegLine
          ? RunDataPoints::getViewPointFromDataPoint_dataRect_viewRect({0, pathsYPegLimit_}, dataRect, viewRect).y
          : 0;

  for (auto it = paths_.rbegin(); it != paths_.rend(); ++it) {
    const ViewItemPath& path = **it;
    const RunDataPoints& points = *path.points();
    float w = path.lineWidth();
    context->setLineWidth(w);
    if (path.dashed()) {
      const float lengths[] = {w, w};
      context->setLineDash(0, lengths, 2);
    } else {
      // The dash setting stays in the context, so a solid path must clear what a dashed one left.
      context->setLineDash(0, nullptr, 0);
    }
    ns::Date started = ns::Clock::now();
    {
      BezierCurve curve(context, w);
      curve.setStrokeColor(path.color());
      if (havePegLine) curve.setYPegLimit(pegY);
      if (drawStraightLines(points.runID())) curve.setDrawStraightLines(true);
      std::int32_t count = points.count();
      for (std::int32_t i = 0; i < count; ++i) {
        // The flush comes before the draw test, so a new segment breaks the line even when its own
        // first point is not drawn.
        if (points.beginNewSegmentAtIndex(i)) curve.flush();
        if (points.drawPointAtIndex(i))
          curve.addCurveToPoint(
              RunDataPoints::getViewPointFromDataPoint_dataRect_viewRect(points.pointAtIndex(i), dataRect, viewRect));
      }
      curve.flush();
    }
    // A path that took over a second has already been drawn in full; its run ID switches it to
    // straight lines from the next drawing on.
    if (ns::Clock::now().timeIntervalSinceDate(started) > 1.0) {
      addToStraightLinesList(points.runID());
      applog("ViewItems drawFromDataRect", "addToStraightLinesList");
    }
  }

  // Thins out crowded icons on a copy, so icons_ stays complete for another scale. An earlier icon
  // removes a later one when it covers more than a quarter of it, provided both have
  // hideWhenCovered. With two icons of 20 by 20, an offset of (10, 5) overlaps 150 of 400, or
  // 0.375, and removes the later; an offset of (15, 5) gives 0.1875 and keeps it.
  std::vector<std::shared_ptr<ViewItemIcon>> shown = icons_;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    if (!shown[i]->hideWhenCovered()) continue;
    gfx::Rect ri = iconRect(*shown[i], dataRect, viewRect);
    for (std::size_t j = i + 1; j < shown.size();) {
      if (shown[j]->hideWhenCovered()) {
        gfx::Rect rj = iconRect(*shown[j], dataRect, viewRect);
        if (gfx::RectIntersectsRect(ri, rj) && area(gfx::RectIntersection(ri, rj)) / area(rj) > 0.25f) {
          // After the erase, j already names the next icon, so it is not advanced.
          shown.erase(shown.begin() + static_cast<std::ptrdiff_t>(j));
          continue;
        }
      }
      ++j;
    }
  }
  for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
    const ViewItemIcon& icon = **it;
    std::shared_ptr<gfx::Image> image =
        icon.filename() ? gfx::Image::imageNamed(*icon.filename()) : icon.competitorIconImage();
    if (image) context->drawImage(iconRect(icon, dataRect, viewRect), *image);
  }
}

}  // namespace kelvo
