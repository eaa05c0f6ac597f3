/*
 * Turns a stored run into a hand-drawn table row of two lines, or three when it has notes. A row
 * object loads the run, and refresh() formats its values into display strings. The view's
 * drawRect() calls refresh() when it meets a row whose date string is not yet set, then picks four
 * strings by cell type and lays them out. Drawing never chooses the icon: it has to be set on the
 * row object beforehand, as leaderboardRow() does. Rows share the icons and the date formatter.
 */
#include "history/RunCell.h"

#include <map>

#include "foundation/Globals.h"
#include "foundation/Helpers.h"
#include "foundation/Identity.h"
#include "foundation/Units.h"
#include "gfx/Font.h"
#include "ns/DateFormatter.h"
#include "ns/Format.h"
#include "ns/TimeZone.h"
#include "storage/Activity.h"
#include "storage/Competitor.h"
#include "storage/Route.h"

namespace kelvo {
namespace {

// Made on first use and kept: every row shares them.
std::map<std::int32_t, std::shared_ptr<gfx::Image>>& gRunCellDataIcons() {
  static std::map<std::int32_t, std::shared_ptr<gfx::Image>> icons;
  return icons;
}
void loadImage_forKey(const char* file, std::int32_t key) { gRunCellDataIcons()[key] = gfx::Image::imageNamed(file); }
ns::DateFormatter& gDateFormatter() {
  static ns::DateFormatter formatter;
  return formatter;
}

constexpr gfx::Color gTextColorMain = gfx::Color::blackColor();
constexpr gfx::Color gTextColorOther = gfx::Color::grayColor();
constexpr gfx::Color gTextColorBlue = gfx::Color::blueColor();
constexpr gfx::Color gTextColorHighlighted = gfx::Color::whiteColor();

// A row shows one line of a stored text (the route's name, the notes): far fewer
// characters than this, where a damaged database may hold megabytes in every row.
constexpr std::size_t kCellTextCharacters = 1024;

}  // namespace

// The location-records field is requested just when run IDs are shown, because refresh() calls
// hasLocationRecords() in that case alone. A new use of it needs the field requested here too.
RunCellData::RunCellData(std::int32_t runCellType, std::int32_t runID)
    : Run(runID, (kRunFieldAllColumns & ~kRunFieldDailymileEntryID) | (gShowRunID ? kRunFieldHasLocationRecords : 0)),
      runCellType_(runCellType) {
  // Rows of a long list stay small: the notes show on one line.
  if (notes().size() > kCellTextCharacters) setNotes(FirstCharacters(notes(), kCellTextCharacters));
}

// The first call loads the seven images, starting at key 1 because key 0 has no file; later calls
// are lookups. An unknown key gives null and adds no entry to the map.
std::shared_ptr<gfx::Image> RunCellData::imageForRunCellDataIcon(std::int32_t icon) {
  auto& icons = gRunCellDataIcons();
  if (icons.empty()) {
    static constexpr const char* kFiles[8] = {nullptr,     "best.png",  "better.png",   "median.png",
                                              "worse.png", "worst.png", "official.png", "iconCurrent.png"};
    for (std::int32_t key = 1; key < 8; ++key) loadImage_forKey(kFiles[key], key);
  }
  const auto found = icons.find(icon);
  return found != icons.end() ? found->second : nullptr;
}

// Dispositions and icon keys are ordered differently, so the table translates: 0 gives key 1
// (best.png), 1 gives 3 (median.png), 2 gives 5 (worst.png), 3 gives 2 (better.png) and 4 gives 4
// (worse.png). Other values, such as the history list's 5 for unranked runs, give no icon.
std::shared_ptr<gfx::Image> RunCellData::imageForDisposition(std::int32_t disposition) {
  static constexpr std::int32_t kIcons[5] = {1, 3, 5, 2, 4};
  return disposition >= 0 && disposition < 5 ? imageForRunCellDataIcon(kIcons[disposition]) : nullptr;
}

// Rebuilds the strings from the run's current values. drawRect() takes a set strStartDate_ as the
// sign that they exist, so a run changed after its first drawing keeps showing the old texts until
// refresh() is called again.
void RunCellData::refresh() {
  const std::int32_t measure = activity() ? activity()->distanceMeasure() : gAppDistanceMeasure;
  ns::DateFormatter& formatter = gDateFormatter();
  const ns::TimeZone zone = startTimeZone().value_or(ns::TimeZone::defaultTimeZone());
  formatter.setTimeZone(zone);
  const ns::Date start = startTime().value_or(ns::Date());
  strStartDate_ = RelativeDayStringFromDate(start, zone);
  if (!strStartDate_) {
    formatter.setDateFormat("EEE");
    // The weekday is taken before the styles are set, because they replace the "EEE" pattern on
    // the same formatter.
    const std::string weekday = formatter.stringFromDate(start);
    formatter.setDateStyle(ns::DateFormatterStyle::Medium);
    formatter.setTimeStyle(ns::DateFormatterStyle::None);
    strStartDate_ = ns::format("%@, %@", weekday, formatter.stringFromDate(start));
  }
  formatter.setDateStyle(ns::DateFormatterStyle::None);
  formatter.setTimeStyle(ns::DateFormatterStyle::Short);
  strStartTime_ = formatter.stringFromDate(start);
  strRouteName_ = FirstCharacters(Route::nameForRouteID(routeID()).value_or(""), kCellTextCharacters);
  strRunTime_ = TimeIntervalFormatter::stringFromTimeInterval_unlimited(runTime(), false);
  strDistance_ = DistanceMajorString(measure, distance(), false, true, false);
  strAscent_ = DistanceMinorString(measure, ascent(), true, false);
  if (activity() && activity()->speedBased())
    strSpeedPace_ = SpeedMajorString(measure, ComputeSpeed(distance(), runTime()), true);
  else
    strSpeedPace_ = PaceMajorString(measure, ComputePace(distance(), runTime()), true);
  // Run 12 gets " (12L)" after its speed or pace when it has location records, and " (12)" when it
  // has none.
  if (gShowRunID) strSpeedPace_ = ns::format("%@ (%d%@)", strSpeedPace_, runID(), hasLocationRecords() ? "L" : "");
}

RunCellView::RunCellView(const gfx::Rect& frame) : ui::View(frame) {
  setOpaque(true);
  setBackgroundColor(gfx::Color::whiteColor());
  // A change of size draws the row again instead of stretching the old picture; the right-hand
  // texts are placed by the width.
  setContentMode(ui::kViewContentModeRedraw);
  setAutoresizingMask(ui::kViewAutoresizingFlexibleWidth | ui::kViewAutoresizingFlexibleHeight);
}

// The second text line ends at 22 + 17 = 39, within 44; the notes line ends at 41 + 17 = 58,
// within 66. Keep these heights in step with the positions in drawRect().
float RunCellView::heightForRunCellData(const RunCellData& data) { return data.notes().empty() ? 44 : 66; }

void RunCellView::setRunCellData(std::shared_ptr<RunCellData> data) {
  runCellData_ = std::move(data);
  setNeedsDisplay();
}

void RunCellView::setHighlighted(bool on) {
  highlighted_ = on;
  setNeedsDisplay();
}

void RunCellView::drawRect(gfx::Context& context) {
  static const gfx::Font gTextCFontMain = gfx::Font::boldSystemFontOfSize(16);
  static const gfx::Font gTextCFontOther = gfx::Font::systemFontOfSize(16);
  static const gfx::Font gTextCFontBlue = gfx::Font::systemFontOfSize(16);
  RunCellData* data = runCellData_.get();
  if (!data) return;
  if (!data->strStartDate()) data->refresh();
  const float w = bounds().size.width;
  if (const auto& image = data->image()) {
    gfx::Size size = image->size();
    // Wide images shrink in proportion: 64 by 48 becomes 32 by 24. The height comes first because
    // it needs the old width. Whatever its size, the image is then centred on the point (11, 20).
    if (size.width > 32) {
      size.height = size.height * 32 / size.width;
      size.width = 32;
    }
    context.drawImage(gfx::Rect{{(22 - size.width) / 2, (22 - size.height) / 2 + 9}, size}, *image);
  }
  auto color = [&](const gfx::Color& own) { return highlighted_ ? gTextColorHighlighted : own; };
  const std::string& date = *data->strStartDate();
  // These point into the row's own strings, so the row must not be refreshed between choosing the
  // texts and drawing them.
  struct Texts {
    const std::string *mainLeft, *mainRight, *otherLeft, *otherRight;
    bool rightBlue1, rightBlue2;
  };
  Texts t{};
  switch (data->runCellType()) {
    case 1:
      t = {&data->strRunTime(), &data->strRouteName(), &data->strSpeedPace(), &data->strDistance(), true, false};
      break;
    case 2: t = {&data->strDistance(), &date, &data->strAscent(), &data->strStartTime(), true, false}; break;
    case 3: t = {&data->strRunTime(), &date, &data->strSpeedPace(), &data->strRouteName(), true, false}; break;
    case 4: t = {&data->strDistance(), &date, &data->strAscent(), &data->strRouteName(), true, false}; break;
    // The value the runs are ranked by leads the top line: run time for 1 and 2, distance for 3,
    // otherwise speed or pace. When it is not the run time, the run time moves to the second line
    // and the blue date goes with it.
    default:
      if (gBestRunHas == 1 || gBestRunHas == 2)
        t = {&data->strRunTime(), &date, &data->strSpeedPace(), &data->strStartTime(), true, false};
      else
        t = {gBestRunHas == 3 ? &data->strDistance() : &data->strSpeedPace(),
             &data->strStartTime(),
             &data->strRunTime(),
             &date,
             false,
             true};
      break;
  }
  // A right-hand text follows its left text, right-aligned when there is room.
  auto drawRight = [&](const std::string& left, const std::string& right, float y, const gfx::Font& font,
                       const gfx::Color& own) {
    // With w 300 and a left text 60 wide, x is 102 and the room 198. A right text 80 wide moves to
    // x 220 and ends at the edge; one 250 wide stays at 102 and loses its tail.
    float x = 32 + gfx::sizeWithFont(left, gTextCFontMain).width + 10;
    // Only whether the text is narrower than the room counts: measured no wider than the row.
    const float width =
        gfx::sizeWithFont_forWidth_lineBreakMode(right, font, w, gfx::kLineBreakModeTailTruncation).width;
    if (w - x > width) x = w - width;
    context.setFillColorWithColor(color(own));
    context.drawText(right, gfx::Rect{{x, y}, {w - x, 17}}, font, gfx::kLineBreakModeTailTruncation,
                     gfx::kTextAlignmentLeft, 1);
  };
  context.setFillColorWithColor(color(gTextColorMain));
  context.drawText(*t.mainLeft, gfx::Rect{{32, 3}, {w - 32, 17}}, gTextCFontMain, gfx::kLineBreakModeTailTruncation,
                   gfx::kTextAlignmentLeft, 1);
  drawRight(*t.mainLeft, *t.mainRight, 3, t.rightBlue1 ? gTextCFontBlue : gTextCFontOther,
            t.rightBlue1 ? gTextColorBlue : gTextColorOther);
  context.setFillColorWithColor(color(gTextColorOther));
  context.drawText(*t.otherLeft, gfx::Rect{{32, 22}, {w - 32, 17}}, gTextCFontOther, gfx::kLineBreakModeTailTruncation,
                   gfx::kTextAlignmentLeft, 1);
  drawRight(*t.otherLeft, *t.otherRight, 22, gTextCFontOther, t.rightBlue2 ? gTextColorBlue : gTextColorOther);
  if (!data->notes().empty()) {
    context.setFillColorWithColor(color(gTextColorBlue));
    context.drawText(data->notes(), gfx::Rect{{32, 41}, {w - 32, 17}}, gTextCFontOther,
                     gfx::kLineBreakModeTailTruncation, gfx::kTextAlignmentLeft, 1);
  }
}

RunCell::RunCell(ui::TableViewCellStyle, const std::string& reuseIdentifier)
    : ui::TableViewCell(ui::kTableViewCellStyleDefault, reuseIdentifier) {
  const gfx::Rect content = contentView()->bounds();
  runCellView_ = std::make_shared<RunCellView>(gfx::Rect{{10, 0}, {content.size.width - 20, content.size.height}});
  contentView()->addSubview(runCellView_);
}

// A competitor's run gets no other icon when the competitor is not found. Among own runs the first
// match wins: a marked run that is also the best shows icon 7, and a run that is both best and
// worst shows as best.
std::shared_ptr<RunCellData> RunCellData::leaderboardRow(std::int32_t runID, std::int32_t markedRunID,
                                                         const SpecialRuns& special) {
  auto data = std::make_shared<RunCellData>(0, runID);
  if (data->competitorID() != 0) {
    if (auto competitor = Competitor::competitorWithCompetitorID(data->competitorID()))
      data->setImage(competitor->pinIconImage());
  } else if (runID == markedRunID) {
    data->setImage(imageForRunCellDataIcon(7));
  } else if (runID == special.best) {
    data->setImage(imageForRunCellDataIcon(1));
  } else if (runID == special.median) {
    data->setImage(imageForRunCellDataIcon(3));
  } else if (runID == special.worst) {
    data->setImage(imageForRunCellDataIcon(5));
  }
  return data;
}

}  // namespace kelvo
