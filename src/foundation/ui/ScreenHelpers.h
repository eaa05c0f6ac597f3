#pragma once
// Helpers the screens share: colours from KelvoColor, tests and conversions
// between rectangles and map regions, log texts of both, the graphs' y limit,
// the keyboard's rectangle, a toolbar title, the status bar, the distance
// between two fixes, the height of a row that shows its labels whole and the
// two legends of special rides.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/KelvoValues.h"
#include "gfx/Color.h"
#include "gfx/Context.h"
#include "gfx/Geometry.h"
#include "loc/Location.h"
#include "mk/Geometry.h"
#include "ns/Value.h"

namespace ui {
class View;
class BarButtonItem;
class Label;
class TableView;
class TableViewCell;
struct IndexPath;
}  // namespace ui

namespace kelvo {

// The activity type's text for a format such as "Best%@Short".
using ActivityTypeText = std::function<std::string(const char* format)>;

void CGContextSetKelvoFillColor(gfx::Context& context, const KelvoColor& color);
void CGContextSetKelvoStrokeColor(gfx::Context& context, const KelvoColor& color);
gfx::Color UIColorFromKelvoColor(const KelvoColor& color);

bool CGRectIsZero(const gfx::Rect& rect);
bool CGPointIsZero(const gfx::Point& point);
// Null (an infinite origin), empty, infinite, or any value NaN.
bool CGRectIsBad(const gfx::Rect& rect);
bool MKCoordinateRegionIsNull(const mk::CoordinateRegion& region);
bool MKCoordinateRegionIsEmpty(const mk::CoordinateRegion& region);
bool MKCoordinateRegionIsBad(const mk::CoordinateRegion& region);
// x and width are longitudes, y and height latitudes.
gfx::Rect CGRectFromMKCoordinateRegion(const mk::CoordinateRegion& region);
mk::CoordinateRegion MKCoordinateRegionFromCGRect(const gfx::Rect& rect);
gfx::Rect CGRectCenterRectOnPoint(const gfx::Rect& rect, const gfx::Point& point);
gfx::Rect CGRectCenterRectOnRect(const gfx::Rect& rect, const gfx::Rect& other);
// "{{%f, %f}, {%f, %f}}" for log lines.
std::string KelvoNSStringFromMKCoordinateRegion(const mk::CoordinateRegion& region);
std::string KelvoNSStringFromCGRect(const gfx::Rect& rect);
// Twice the largest of the five; the first counts only when above 0.
double GetYPegLimit(double a, double b, double c, double d, double e);
// The keyboard's rectangle from a keyboard notification's user info, in the
// coordinates of view's superview (OS 4 on; before, the keyboard's bounds).
gfx::Rect KeyboardBoundsRect(const ns::Value& userInfo, const ui::View* view);
double GetDistanceBetweenLocations(const loc::Location& a, const loc::Location& b);

// A copy of the toolbar items whose third item is a title label width - 80 wide.
std::vector<std::shared_ptr<ui::BarButtonItem>> ToolBarItems(
    const std::vector<std::shared_ptr<ui::BarButtonItem>>& items, const std::string& title, float width);
void SetStatusBarHidden(bool hidden);
// A row's one-line title that the row may leave too narrow (beside a switch, a picture or a disclosure
// mark): it shrinks, down to 14 points, rather than be cut.
void ShrinkRowTitleToFit(ui::Label& title);
// The height of the row at `path` that shows its labels whole: `cell`, made as the table shows that row,
// is laid out at the table's row width in the table's editing state. A row whose labels fit in `minimum`
// keeps it; a taller row is as tall as its labels (the subtitle style's two one over the other) and 10 more.
float RowHeightShowingLabels(ui::TableView& table, const ui::IndexPath& path, ui::TableViewCell& cell,
                             float minimum = 44);

// The legend of the official ride, and of the best, better, median, worse and worst rides.
std::shared_ptr<ui::View> OfficialLegendView();
float OfficialLegendViewHeight();
// Without the type's text the words are the plain keys.
std::shared_ptr<ui::View> BBMWWLegendView(const ActivityTypeText& activityTypeText);
float BBMWWLegendViewHeight();
// Each adds its item at (x, y) and answers the x where the next item goes.
float AddImageToLegend(ui::View* view, const std::string& imageName, float x, float y);
float AddLabelToLegend(ui::View* view, const std::string& key, float x, float y);

// Holds object until the run loop's next pass: a screen that closes itself from
// inside a tap keeps living until the tap has unwound.
void KeepAliveUntilNextPass(std::shared_ptr<void> object);

}  // namespace kelvo
