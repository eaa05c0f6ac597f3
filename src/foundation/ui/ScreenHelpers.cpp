/*
 * Gathers stateless helpers that screens call for drawing colours, checking and converting
 * rectangles and map regions, reading the keyboard's place, measuring rows and building legends.
 * The legend builders measure their texts first to find a centred start, then pass a running x
 * from one image or label to the next. Row measuring works on a real cell, which it changes, and
 * relies on the cell's own layout for the label widths. Bad input is mostly logged and answered
 * with a usable fallback rather than reported to the caller.
 */
#include "foundation/ui/ScreenHelpers.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>

#include "foundation/Applog.h"
#include "foundation/Identity.h"
#include "gfx/Font.h"
#include "gfx/Image.h"
#include "ns/Format.h"
#include "ns/RunLoop.h"
#include "ui/Application.h"
#include "ui/Device.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationBar.h"
#include "ui/TableView.h"
#include "ui/TableViewCell.h"
#include "ui/View.h"

namespace kelvo {

namespace {

constexpr float kLegendWidth = 320;
constexpr float kLegendImageSize = 16;
constexpr float kLegendImageAdvance = 21;  // the image and a 5-point gap
constexpr float kLegendLabelGap = 10;
// Grouped rows stand this far in from each side of the table.
constexpr float kGroupedRowInset = 10;
// What a row grown to its labels adds to them, half above and half below.
constexpr float kGrownRowMargin = 10;

// Reads the platform's "{{x, y}, {w, h}}" rectangle text.
bool rectFromString(const std::string& text, gfx::Rect* out) {
  // Spaces in the pattern match any amount of white space, none included, so "{{0,264},{320,216}}"
  // reads as well. Unless all four numbers are read, out is left untouched.
  float x, y, w, h;
  if (std::sscanf(text.c_str(), " {{ %f , %f } , { %f , %f }}", &x, &y, &w, &h) != 4) return false;
  *out = gfx::RectMake(x, y, w, h);
  return true;
}

std::shared_ptr<ui::View> makeLegendView() {
  auto view = std::make_shared<ui::View>(gfx::RectMake(0, 5, kLegendWidth, 50));
  view->setBackgroundColor(gfx::Color::clearColor());
  return view;
}

// Measured in a fresh label's font, the same one addLabelText draws with, so the centring sums
// agree with the labels placed later.
float legendTextWidth(const std::string& key) { return gfx::sizeWithFont(LocStr(key), ui::Label().font()).width; }

float legendTextWidthOfText(const std::string& text) { return gfx::sizeWithFont(text, ui::Label().font()).width; }

// Takes finished text, not a key to look up. A text 40 wide placed at x 100 answers 150.
float addLabelText(ui::View* view, const std::string& text, float x, float y) {
  auto label = std::make_shared<ui::Label>();
  label->setBackgroundColor(gfx::Color::clearColor());
  label->setText(text);
  gfx::Size size = gfx::sizeWithFont(text, label->font());
  label->setFrame(gfx::RectMake(x, y, size.width, size.height));
  view->addSubview(label);
  return x + size.width + kLegendLabelGap;
}

}  // namespace

void CGContextSetKelvoFillColor(gfx::Context& context, const KelvoColor& color) {
  context.setRGBFillColor(color.red, color.green, color.blue, color.alpha);
}

void CGContextSetKelvoStrokeColor(gfx::Context& context, const KelvoColor& color) {
  context.setRGBStrokeColor(color.red, color.green, color.blue, color.alpha);
}

gfx::Color UIColorFromKelvoColor(const KelvoColor& color) {
  return gfx::Color::colorWithRed_green_blue_alpha(color.red, color.green, color.blue, color.alpha);
}

bool CGRectIsZero(const gfx::Rect& rect) {
  // The comparison is exact: a tiny rectangle is not zero, and one with a NaN in it is not zero
  // either.
  return rect.origin.x == 0 && rect.origin.y == 0 && rect.size.width == 0 && rect.size.height == 0;
}

bool CGPointIsZero(const gfx::Point& point) { return point.x == 0 && point.y == 0; }

bool CGRectIsBad(const gfx::Rect& rect) {
  const float values[] = {rect.origin.x, rect.origin.y, rect.size.width, rect.size.height};
  // NaN is looked for first, because it compares false with everything and could slip through the
  // tests below.
  for (float v : values)
    if (std::isnan(v)) return true;
  bool null = std::isinf(rect.origin.x) || std::isinf(rect.origin.y);
  // A size of FLT_MAX counts as infinite although isinf does not report it; fabs catches the
  // negative end as well.
  bool infinite = std::isinf(rect.size.width) || std::isinf(rect.size.height) ||
                  std::fabs(rect.size.width) >= FLT_MAX || std::fabs(rect.size.height) >= FLT_MAX;
  return null || infinite || gfx::RectIsEmpty(rect);
}

bool MKCoordinateRegionIsNull(const mk::CoordinateRegion& region) {
  return region.center.latitude == 0 && region.center.longitude == 0 && region.span.latitudeDelta == 0 &&
         region.span.longitudeDelta == 0;
}

bool MKCoordinateRegionIsEmpty(const mk::CoordinateRegion& region) {
  // Written as !(x > 0) rather than x <= 0 so that a NaN span counts as empty too.
  return !(region.span.latitudeDelta > 0) || !(region.span.longitudeDelta > 0) || MKCoordinateRegionIsNull(region);
}

bool MKCoordinateRegionIsBad(const mk::CoordinateRegion& region) {
  // A NaN centre with a positive span passes both calls here, so it needs its own test.
  return MKCoordinateRegionIsNull(region) || MKCoordinateRegionIsEmpty(region) || std::isnan(region.center.latitude) ||
         std::isnan(region.center.longitude) || std::isnan(region.span.latitudeDelta) ||
         std::isnan(region.span.longitudeDelta);
}

gfx::Rect CGRectFromMKCoordinateRegion(const mk::CoordinateRegion& region) {
  // The origin is the centre less half the span: latitude 48, longitude 11 with spans 2 and 4 give
  // x 9, y 47, width 4, height 2. The subtraction is done in double before narrowing to float,
  // which holds about seven digits.
  return gfx::RectMake(static_cast<float>(region.center.longitude - region.span.longitudeDelta / 2),
                       static_cast<float>(region.center.latitude - region.span.latitudeDelta / 2),
                       static_cast<float>(region.span.longitudeDelta), static_cast<float>(region.span.latitudeDelta));
}

mk::CoordinateRegion MKCoordinateRegionFromCGRect(const gfx::Rect& rect) {
  mk::CoordinateRegion region;
  // Inverse of the conversion above: x 9 and width 4 give back longitude 11. Precision lost to
  // float does not come back.
  region.center.latitude = gfx::RectGetMidY(rect);
  region.center.longitude = gfx::RectGetMidX(rect);
  region.span.latitudeDelta = rect.size.height;
  region.span.longitudeDelta = rect.size.width;
  return region;
}

gfx::Rect CGRectCenterRectOnPoint(const gfx::Rect& rect, const gfx::Point& point) {
  return gfx::RectMake(point.x - rect.size.width / 2, point.y - rect.size.height / 2, rect.size.width,
                       rect.size.height);
}

gfx::Rect CGRectCenterRectOnRect(const gfx::Rect& rect, const gfx::Rect& other) {
  // Both midpoints must match, so a rect larger than other sticks out equally on opposite sides.
  return CGRectCenterRectOnPoint(rect, gfx::PointMake(gfx::RectGetMidX(other), gfx::RectGetMidY(other)));
}

std::string KelvoNSStringFromMKCoordinateRegion(const mk::CoordinateRegion& region) {
  // Latitude comes first here, whereas the rectangle made from a region has longitude as its x;
  // the two log texts are not interchangeable.
  return ns::format("{{%f, %f}, {%f, %f}}", region.center.latitude, region.center.longitude, region.span.latitudeDelta,
                    region.span.longitudeDelta);
}

std::string KelvoNSStringFromCGRect(const gfx::Rect& rect) {
  return ns::format("{{%f, %f}, {%f, %f}}", rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
}

double GetYPegLimit(double a, double b, double c, double d, double e) {
  // With -5, 3, 7, 0 and 2 the largest is 7 and the limit 14. When none is above 0 the limit is 0.
  double m = std::max({a > 0 ? a : 0.0, b, c, d, e});
  return 2 * std::max(m, 0.0);
}

gfx::Rect KeyboardBoundsRect(const ns::Value& userInfo, const ui::View* view) {
  gfx::Rect rect;
  // Systems before 4 use a different key, and its rectangle is handed back without conversion.
  if (ui::Device::currentDevice().systemMajorVersion() < 4) {
    if (!rectFromString(userInfo["UIKeyboardBoundsUserInfoKey"].stringValue(), &rect))
      applog("KeyboardBoundsRect", "no keyboard bounds");
    return rect;
  }
  if (!rectFromString(userInfo["UIKeyboardFrameEndUserInfoKey"].stringValue(), &rect)) {
    applog("KeyboardBoundsRect", "no keyboard frame");
    return rect;
  }
  if (!view || !view->superview()) return rect;
  // A null source view means the rectangle is in window coordinates. Without a superview there is
  // nothing to convert to, hence the early return above.
  return view->superview()->convertRect_fromView(rect, nullptr);
}

double GetDistanceBetweenLocations(const loc::Location& a, const loc::Location& b) { return a.distanceFromLocation(b); }

std::vector<std::shared_ptr<ui::BarButtonItem>> ToolBarItems(
    const std::vector<std::shared_ptr<ui::BarButtonItem>>& items, const std::string& title, float width) {
  // The copy shares its items with the caller's list, but replacing the third one leaves that list
  // as it was.
  std::vector<std::shared_ptr<ui::BarButtonItem>> out = items;
  // The title replaces an existing third item and is not appended, so a shorter list comes back
  // unchanged.
  if (out.size() < 3) {
    applog("ToolBarItems", "no third item among %lu", static_cast<unsigned long>(out.size()));
    return out;
  }
  auto label = std::make_shared<ui::Label>(gfx::RectMake(0, 0, width - 80, 40));
  label->setAutoresizingMask(ui::kViewAutoresizingFlexibleHeight);
  label->setBackgroundColor(gfx::Color::clearColor());
  label->setFont(gfx::Font::boldSystemFontOfSize(20));
  label->setTextColor(gfx::Color::whiteColor());
  label->setShadowColor(gfx::Color::darkGrayColor());
  label->setTextAlignment(gfx::kTextAlignmentCenter);
  label->setText(title);
  out[2] = std::make_shared<ui::BarButtonItem>(label);
  return out;
}

void SetStatusBarHidden(bool hidden) {
  ui::Application::sharedApplication().setStatusBarHidden_animated(hidden, false);
}

float OfficialLegendViewHeight() { return 27; }
float BBMWWLegendViewHeight() { return 67; }

float AddImageToLegend(ui::View* view, const std::string& imageName, float x, float y) {
  if (!view) {
    applog("AddImageToLegend", "no view");
    // The advance is answered even without a view, so a caller's running x stays consistent.
    return x + kLegendImageAdvance;
  }
  auto image = std::make_shared<ui::ImageView>(gfx::RectMake(x, y, kLegendImageSize, kLegendImageSize));
  image->setImage(gfx::Image::imageNamed(imageName));
  view->addSubview(image);
  return x + kLegendImageAdvance;
}

float AddLabelToLegend(ui::View* view, const std::string& key, float x, float y) {
  if (!view) {
    applog("AddLabelToLegend", "no view");
    return x + legendTextWidth(key) + kLegendLabelGap;
  }
  return addLabelText(view, LocStr(key), x, y);
}

std::shared_ptr<ui::View> OfficialLegendView() {
  auto view = makeLegendView();
  float w = kLegendImageAdvance + legendTextWidth("Official");
  // Image advance and text are centred together: a text 59 wide makes w 80, so the image starts at
  // 120 and the label at 141.
  float x = std::round((kLegendWidth - w) / 2);
  x = AddImageToLegend(view.get(), "official.png", x, 10);
  AddLabelToLegend(view.get(), "Official", x, 7);
  return view;
}

std::shared_ptr<ui::View> BBMWWLegendView(const ActivityTypeText& activityTypeText) {
  auto text = [&activityTypeText](const char* format) {
    // Without a type the placeholder is filled with nothing, so "Best%@Short" becomes the key
    // "BestShort", which is then looked up.
    return activityTypeText ? activityTypeText(format) : LocStr(ns::format(format, ""));
  };
  if (!activityTypeText) applog("BBMWWLegendView", "no activity type");
  const std::string best = text("Best%@Short"), better = text("Better%@Short"), median = text("Median%@Short"),
                    worse = text("Worse%@Short"), worst = text("Worst%@Short");
  const float row1 = legendTextWidthOfText(best) + legendTextWidthOfText(better) + 2 * kLegendImageAdvance;
  const float row2 = legendTextWidthOfText(median) + kLegendImageAdvance;
  const float row3 = legendTextWidthOfText(worse) + legendTextWidthOfText(worst) + 2 * kLegendImageAdvance;
  const float m = std::max({row1, row2, row3});
  // The widest row is centred and narrower ones are centred within it. With m 200 and a row of 100
  // the start is 60 + 50 = 110, the same as centring the row on 320 alone.
  auto start = [m](float row) { return std::round((kLegendWidth - m) / 2 + (m - row) / 2); };

  auto view = makeLegendView();
  ui::View* v = view.get();
  float x = start(row1);
  x = AddImageToLegend(v, "best.png", x, 10);
  x = addLabelText(v, best, x, 7);
  x = AddImageToLegend(v, "better.png", x, 10);
  addLabelText(v, better, x, 7);
  x = start(row2);
  // Rows are 20 points apart, and each label sits 3 points above its image's y. A change to one
  // must be made to the other.
  x = AddImageToLegend(v, "median.png", x, 30);
  addLabelText(v, median, x, 27);
  x = start(row3);
  x = AddImageToLegend(v, "worse.png", x, 50);
  x = addLabelText(v, worse, x, 47);
  x = AddImageToLegend(v, "worst.png", x, 50);
  addLabelText(v, worst, x, 47);
  return view;
}

void KeepAliveUntilNextPass(std::shared_ptr<void> object) {
  // The empty task does its work through its capture: the copied pointer keeps the object alive
  // until the loop has run and dropped the task.
  if (object) ns::RunLoop::current().post([object] {});
}

void ShrinkRowTitleToFit(ui::Label& title) {
  title.setAdjustsFontSizeToFitWidth(true);
  title.setMinimumFontSize(14);
}

float RowHeightShowingLabels(ui::TableView& table, const ui::IndexPath& path, ui::TableViewCell& cell, float minimum) {
  const float inset = table.style() == ui::kTableViewStyleGrouped ? kGroupedRowInset : 0;
  // A grouped table 320 wide has rows of 300, a plain one rows of 320.
  const float width = table.bounds().size.width - 2 * inset;
  // Without a width yet the labels cannot be measured; the table asks again once it has one.
  if (width <= 0) return minimum;
  const bool editing = table.isEditing();
  // Editing is set before layout because its controls can take width from the labels. A row whose
  // editing style is none is measured as a plain row even while the table is being edited.
  cell.setEditingStyle(editing ? table.editingStyleForRow(path) : ui::kTableViewCellEditingStyleNone);
  cell.setEditing_animated(editing && cell.editingStyle() != ui::kTableViewCellEditingStyleNone, false);
  cell.setFrame(gfx::RectMake(0, 0, width, minimum));
  // Layout must run now: the label frames and shrunk font sizes read below come from it.
  cell.layoutIfNeeded();
  auto needs = [](const ui::Label* label) {
    if (!label || label->isHidden() || label->text().empty()) return 0.0f;
    // A one-line label may have shrunk to fit, so its height is taken at the font size really
    // used. Other labels wrap at the width layout gave them, with a height of 0 setting no limit.
    if (label->numberOfLines() == 1) return label->font().fontWithSize(label->actualFontSize()).lineHeight();
    return label->sizeThatFits({label->frame().size.width, 0}).height;
  };
  const float text = needs(cell.textLabel()), detail = needs(cell.detailTextLabel());
  // Stacked labels add up, side-by-side ones need only the taller. A subtitle row with 44 of text
  // and 18 of detail needs 62 and becomes 72; a total of exactly 44 keeps the default minimum.
  const float labels = cell.style() == ui::kTableViewCellStyleSubtitle ? text + detail : std::max(text, detail);
  if (labels <= minimum) return minimum;
  return std::ceil(labels) + kGrownRowMargin;
}

}  // namespace kelvo
