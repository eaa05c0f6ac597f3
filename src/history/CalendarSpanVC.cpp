/*
 * Shows a table of run totals by calendar period, each row a right-aligned column of captions
 * beside a column of values. The entries come from a CalendarRunArray built for span_, created on
 * demand and released once the screen has disappeared. Row height and row text go through the same
 * steps, caption width, then value column width, then lines per value, and must keep doing so or
 * the two columns drift apart. The day in currentDateComponents_ links this screen to
 * nextController_: it is read back on appearing, used to scroll the table, and moved when a row in
 * another section is tapped.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <unordered_map>

#include "foundation/Analytics.h"
#include "foundation/Globals.h"
#include "foundation/Identity.h"
#include "foundation/KelvoValues.h"
#include "foundation/Units.h"
#include "foundation/ui/ScreenHelpers.h"
#include "gfx/Font.h"
#include "history/CalendarRunArray.h"
#include "history/CalendarVC.h"
#include "history/SelectActivityVC.h"
#include "ns/Clock.h"
#include "ns/Format.h"
#include "storage/Activity.h"
#include "ui/Label.h"
#include "ui/NavigationBar.h"

namespace kelvo {

namespace {

// Indexed by span_, from 1 to 5. Callers check the range first and fall back to entry 0, so a bad
// span does not read past the array.
constexpr const char* spanTitles[] = {"",           "CalendarDays", "CalendarWeeks", "CalendarMonths", "CalendarYears",
                                      "CalendarAll"};
// The label blue of the record screens' captions.
constexpr KelvoColor kLabelBlue{85 / 255.0f, 101 / 255.0f, 149 / 255.0f, 1};
// Tags find the two labels again in a reused cell, where no pointer to them is kept.
constexpr int kCaptionTag = 2000;
constexpr int kValueTag = 2001;

// The order here has to match rowValues line for line, since the two lists are paired by index
// alone. With calories there are 13 keys, without them 11: the total goes in after the descent and
// the average after the average descent.
std::vector<std::string> captionKeys(bool cals, bool speed) {
  const char* total = gAppUseCalories ? "CalendarTotalCalories" : "CalendarTotalEnergyBurn";
  const char* average = gAppUseCalories ? "CalendarAverageCalories" : "CalendarAverageEnergyBurn";
  std::vector<std::string> keys = {"CalendarActivity",  "CalendarCount",       "CalendarTotalDistance",
                                   "CalendarTotalTime", "CalendarTotalAscent", "CalendarTotalDescent"};
  // The same test, calories above zero, decides the matching pushes in rowValues. Changing one
  // side alone would shift every later value against its caption.
  if (cals) keys.push_back(total);
  for (const char* k :
       {"CalendarAverageDistance", "CalendarAverageTime", "CalendarAverageAscent", "CalendarAverageDescent"})
    keys.push_back(k);
  if (cals) keys.push_back(average);
  keys.push_back(speed ? "CalendarAverageSpeed" : "CalendarAveragePace");
  return keys;
}

// An entry without an activity counts as pace based, which also keeps the pointer from being
// followed when null.
bool isSpeedBased(const CalendarRunDetail& e) { return e.activity && e.activity->speedBased(); }

// A value is one line of the row: breaks and tabs typed into a name read as spaces, or the values
// below would each stand a line lower than their captions.
std::string oneLine(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // The CR is dropped and the LF after it becomes the space, so "A\r\nB" gives "A B" with a
    // single space. A CR on its own falls through to the control character test and becomes a
    // space itself.
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;  // CR LF is one break
    if (c < 0x20 || c == 0x7F) {
      // The separators tested below are multi-byte UTF-8 sequences, so each branch checks that
      // enough bytes remain and then skips the bytes it has consumed. Other multi-byte characters
      // are copied through unchanged, byte by byte.
      out += ' ';
    } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x85) {
      out += ' ';  // next line
      ++i;
    } else if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
               (static_cast<unsigned char>(text[i + 2]) == 0xA8 || static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
      out += ' ';  // line and paragraph separators
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// A name wraps onto at most this many lines of the value column; past that it is cut.
constexpr int kMostNameLines = 3;
// The UTF-8 bytes of the single ellipsis character.
constexpr const char* kEllipsis = "\xE2\x80\xA6";

// The value label stands right of the captions and ends where the disclosure indicator begins.
float valueColumnWidth(float captionWidth) { return 280 - captionWidth - 15; }

gfx::Font valueFont() { return gfx::Font::boldSystemFontOfSize(14); }

// Whether plain ASCII text surely fits on one line `width` wide: the sum of its characters' own widths,
// each rounded up, is never less than the text's. Days of rides give thousands of rows, all measured
// on every reload; their numbers and units are settled here without laying each one out.
bool surelyOneLine(const std::string& text, float width) {
  // Shared by all calls and filled as characters turn up. The widths hold for valueFont() alone,
  // so another font would need its own table.
  static std::array<float, 128> advance{};  // 0: not measured yet
  float total = 0;
  for (char c : text) {
    const auto code = static_cast<unsigned char>(c);
    // False means "not sure", not "too wide": linesInColumn then does the full layout. Non-ASCII
    // text always ends up there.
    if (code < 0x20 || code >= 0x7F) return false;
    // The floor of 1 keeps a character of zero width from looking unmeasured and being laid out
    // again on each call.
    if (advance[code] == 0) advance[code] = std::max(1.0f, gfx::sizeWithFont(std::string(1, c), valueFont()).width);
    total += advance[code];
    // The sum can overstate the real width, so text that goes over may still fit on one line. The
    // layout in linesInColumn decides.
    if (total > width) return false;
  }
  return true;
}

// The lines a value takes in a column `width` wide, drawn as the value label draws it.
int linesInColumn(const std::string& value, float width) {
  if (surelyOneLine(value, width)) return 1;
  // Nine line breaks make ten lines, so a tenth of their height is the pitch of one. Dividing a
  // measured height by it and rounding gives the count: with a pitch of 18, a height of 54 is 3
  // lines.
  const gfx::Font font = valueFont();
  // The height of ten lines, unrounded enough to count many.
  static const float pitch = gfx::sizeWithFont(std::string(9, '\n'), font).height / 10;
  const float height =
      gfx::sizeWithFont_constrainedToSize_lineBreakMode(value, font, {width, 100000}, gfx::kLineBreakModeTailTruncation)
          .height;
  // At least one line even for text that measures as nothing, because its caption still takes a
  // line.
  return std::max(1, static_cast<int>(std::lround(height / pitch)));
}

// The longest start of `name` that, with an ellipsis, takes at most `most` lines of the column.
std::string cutToLines(const std::string& name, float width, int most) {
  // UTF-8 continuation bytes have the form 10xxxxxx and are passed over, so a cut can't split a
  // character. A two-byte letter adds one start, not two.
  std::vector<std::size_t> starts;  // where each character begins, then the end
  for (std::size_t i = 0; i < name.size(); ++i)
    if ((static_cast<unsigned char>(name[i]) & 0xC0) != 0x80) starts.push_back(i);
  starts.push_back(name.size());
  // Binary search over the number of characters kept: `fits` is taken to fit and `past` not to.
  // The full name is assumed too long without being tested, so call this just for names that are.
  // For 40 characters the first try keeps 20, then 30 or 10.
  std::size_t fits = 0, past = starts.size() - 1;
  while (past - fits > 1) {
    const std::size_t mid = fits + (past - fits) / 2;
    if (linesInColumn(name.substr(0, starts[mid]) + kEllipsis, width) <= most)
      fits = mid;
    else
      past = mid;
  }
  // Spaces before the cut are removed so that the ellipsis follows the last visible character
  // directly.
  std::string cut = name.substr(0, starts[fits]);
  while (!cut.empty() && cut.back() == ' ') cut.pop_back();
  return cut + kEllipsis;
}

// A row's values in the order of its captions.
std::vector<std::string> rowValues(const CalendarRunDetail& e) {
  // Both flags are computed just as for captionKeys, which keeps the two lists equal in length and
  // order.
  const bool cals = e.calories > 0, speed = isSpeedBased(e);
  const std::int32_t measure = e.activity ? e.activity->distanceMeasure() : 0;
  // An entry with no runs divides by 1, so its averages equal its totals and no division by zero
  // occurs.
  const double n = e.runCount > 0 ? e.runCount : 1;
  std::vector<std::string> values = {
      e.activity ? oneLine(e.activity->name()) : std::string(),
      ns::format("%d", e.runCount),
      DistanceMajorString(measure, e.distance, false, true, true),
      TimeIntervalFormatter::stringFromTimeInterval_unlimited(e.runTime, true),
      DistanceMinorString(measure, e.ascent, true, true),
      DistanceMinorString(measure, e.descent, true, true),
  };
  if (cals) values.push_back(CaloriesString(e.calories, true));
  values.push_back(DistanceMajorString(measure, e.distance / n, false, true, false));
  values.push_back(TimeIntervalFormatter::stringFromTimeInterval_unlimited(e.runTime / n, true));
  values.push_back(DistanceMinorString(measure, e.ascent / n, true, false));
  values.push_back(DistanceMinorString(measure, e.descent / n, true, false));
  if (cals) values.push_back(CaloriesString(e.calories / n, true));
  // Over the sums: the period's speed, not the mean of its runs' speeds.
  values.push_back(speed ? SpeedMajorString(measure, ComputeSpeed(e.distance, e.runTime), true)
                         : PaceMajorString(measure, ComputePace(e.distance, e.runTime), true));
  return values;
}

// The lines each value takes in a column `width` wide; a name too long for its lines is cut in place.
std::vector<int> linesOfValues(std::vector<std::string>& values, float width) {
  std::vector<int> lines;
  lines.reserve(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    int n = linesInColumn(values[i], width);
    // Index 0 is the activity name, the one value that gets cut. It is measured again afterwards
    // because the cut text may take fewer lines than the limit.
    if (i == 0 && n > kMostNameLines) {
      values[i] = cutToLines(values[i], width, kMostNameLines);
      n = linesInColumn(values[i], width);
    }
    lines.push_back(n);
  }
  return lines;
}

}  // namespace

CalendarSpanVC::CalendarSpanVC(std::int32_t span) : ui::TableViewController(ui::kTableViewStylePlain), span_(span) {
  // Out-of-range spans use entry 0 here and in viewDidAppear.
  setTitle(LocStr(spanTitles[span_ >= 1 && span_ <= 5 ? span_ : 0]));
  navigationItem()->setRightBarButtonItem(
      std::make_shared<ui::BarButtonItem>(LocStr("SummarizeActivities"), ui::kBarButtonItemStyleBordered, this,
                                          [this](ns::Object*) { summarizeActivities(); }));
  if (span_ == 1) {
    navigationItem()->setBackBarButtonItem(std::make_shared<ui::BarButtonItem>(
        LocStr("CalendarSummaries"), ui::kBarButtonItemStylePlain, nullptr, nullptr));
  }
}

gfx::Size CalendarSpanVC::labelSizeWithLabelStrings(const std::vector<std::string>& keys) {
  // Each of the five span screens measures its four caption sets at launch: 240 layouts of 14
  // texts. Kept by the text itself, so another language or wording is measured anew.
  static std::unordered_map<std::string, gfx::Size> measured;
  // Width and height are maximised separately and may come from different captions: 100 by 18 and
  // 120 by 17 give 120 by 18.
  gfx::Size largest{0, 0};
  for (const auto& key : keys) {
    std::string text = LocStr(key);
    auto it = measured.find(text);
    if (it == measured.end())
      it = measured.emplace(text, gfx::sizeWithFont(text, gfx::Font::systemFontOfSize(14))).first;
    const gfx::Size size = it->second;
    largest.width = std::max(largest.width, size.width);
    largest.height = std::max(largest.height, size.height);
  }
  return largest;
}

// The four sizes are measured together on first use and kept for the life of this controller. The
// caption set depends on both flags, so each combination has its own width.
gfx::Size CalendarSpanVC::labelSizeFor(bool cals, bool speed) const {
  if (!labelSizesMeasured_) {
    labelSizesMeasured_ = true;
    labelSizeCalsSpeed_ = labelSizeWithLabelStrings(captionKeys(true, true));
    labelSizeCalsPace_ = labelSizeWithLabelStrings(captionKeys(true, false));
    labelSizeNoCalsSpeed_ = labelSizeWithLabelStrings(captionKeys(false, true));
    labelSizeNoCalsPace_ = labelSizeWithLabelStrings(captionKeys(false, false));
  }
  if (cals) return speed ? labelSizeCalsSpeed_ : labelSizeCalsPace_;
  return speed ? labelSizeNoCalsSpeed_ : labelSizeNoCalsPace_;
}

// Gives each value exactly one line and does no measuring. Use rowTextsInColumn where a value may
// wrap.
CalendarSpanVC::RowTexts CalendarSpanVC::rowTexts(const CalendarRunDetail& e) {
  RowTexts out;
  for (const auto& key : captionKeys(e.calories > 0, isSpeedBased(e))) out.captions += LocStr(key) + "\n";
  const std::vector<std::string> values = rowValues(e);
  for (std::size_t i = 0; i < values.size(); ++i) out.values += (i ? "\n" : "") + values[i];
  out.lines = static_cast<int>(values.size());
  return out;
}

CalendarSpanVC::RowTexts CalendarSpanVC::rowTextsInColumn(const CalendarRunDetail& e, float width) {
  const std::vector<std::string> captions = captionKeys(e.calories > 0, isSpeedBased(e));
  std::vector<std::string> values = rowValues(e);
  const std::vector<int> lines = linesOfValues(values, width);
  RowTexts out;
  for (std::size_t i = 0; i < values.size(); ++i) {
    // The caption's line, then a blank one for each further line of its value.
    out.captions += (i < captions.size() ? LocStr(captions[i]) : std::string()) +
                    std::string(static_cast<std::size_t>(lines[i]), '\n');
    out.values += (i ? "\n" : "") + values[i];
    out.lines += lines[i];
  }
  return out;
}

void CalendarSpanVC::summarizeActivities() {
  presentModalViewController_animated(std::make_shared<ui::NavigationController>(SelectActivityVC::initForSummary()),
                                      true);
}

// Does nothing while an array is held. Since viewDidDisappear drops it, the next appearance builds
// a new one and picks up changed runs. The count callbacks call this too, so they work whether or
// not viewWillAppear has run.
void CalendarSpanVC::loadRunSpans() {
  if (!runSpans_) runSpans_ = std::make_shared<CalendarRunArray>(span_);
}

void CalendarSpanVC::viewWillAppear(bool) {
  loadRunSpans();
  std::shared_ptr<ns::DateComponents> next;
  // The next screen down is either another span screen or the month calendar, and the day it was
  // left on becomes the current day here. If it gives none, today is used.
  if (auto* span = dynamic_cast<CalendarSpanVC*>(nextController_.get())) next = span->currentDateComponents();
  if (auto* month = dynamic_cast<CalendarVC*>(nextController_.get())) next = month->currentDateComponents();
  if (next) {
    currentDateComponents_ = next;
  } else {
    auto now = ns::Calendar::currentCalendar().components(ns::Clock::now());
    currentDateComponents_ = std::make_shared<ns::DateComponents>();
    currentDateComponents_->year = now.year;
    currentDateComponents_->month = now.month;
    currentDateComponents_->day = now.day;
  }
  auto table = tableView();
  // The selection has to be read before reloadData, while the table still holds it.
  if (auto selected = table->indexPathForSelectedRow()) table->deselectRowAtIndexPath_animated(*selected, true);
  table->reloadData();
  // Scrolling comes after the reload, when the table knows the rows that the index path refers to.
  // If no entry covers the current day, the table stays where it is.
  if (!runSpans_->array().empty()) {
    if (auto entry = runSpans_->runWithDateComponents(*currentDateComponents_))
      table->scrollToRowAtIndexPath_atScrollPosition_animated(entry->indexPath, ui::kTableViewScrollPositionTop, false);
  }
}

void CalendarSpanVC::viewDidAppear(bool) {
  Analytics::logEvent(ns::format("vdaCalendarSpan%@VC", std::string(spanTitles[span_ >= 1 && span_ <= 5 ? span_ : 0])));
}

void CalendarSpanVC::viewDidDisappear(bool) { runSpans_.reset(); }

std::optional<std::int32_t> CalendarSpanVC::numberOfSectionsInTableView(ui::TableView*) {
  loadRunSpans();
  return runSpans_->numberOfSections();
}

std::int32_t CalendarSpanVC::tableView_numberOfRowsInSection(ui::TableView*, std::int32_t section) {
  loadRunSpans();
  return runSpans_->numberOfRowsInSection(section);
}

std::optional<std::string> CalendarSpanVC::tableView_titleForHeaderInSection(ui::TableView*, std::int32_t section) {
  // Span 5 has no section headers. Elsewhere the first row of a section supplies the title for the
  // whole section.
  if (span_ == 5 || !runSpans_) return std::nullopt;
  auto entry = runSpans_->runWithIndexPath({section, 0});
  if (!entry) return std::nullopt;
  if (span_ == 2) return ns::format(LocStr("CalendarWeekOfFmt").c_str(), entry->dateTitle);
  return entry->dateTitle;
}

std::optional<float> CalendarSpanVC::tableView_heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath& indexPath) {
  auto entry = runSpans_ ? runSpans_->runWithIndexPath(indexPath) : nullptr;
  if (!entry) return std::nullopt;
  const gfx::Size size = labelSizeFor(entry->calories > 0, isSpeedBased(*entry));
  std::vector<std::string> values = rowValues(*entry);
  int lines = 0;
  for (int n : linesOfValues(values, valueColumnWidth(size.width))) lines += n;
  // The sum of lines must equal RowTexts::lines for the same entry, as the labels get that height.
  // With 13 values, a name on 2 lines and a line height of 18, the row is 14 * 18 + 6 = 258 high.
  return size.height * static_cast<float>(lines) + 6;
}

std::shared_ptr<ui::TableViewCell> CalendarSpanVC::tableView_cellForRowAtIndexPath(ui::TableView* tv,
                                                                                   const ui::IndexPath& indexPath) {
  auto entry = runSpans_ ? runSpans_->runWithIndexPath(indexPath) : nullptr;
  if (!entry) return std::make_shared<ui::TableViewCell>(ui::kTableViewCellStyleDefault, "");
  const bool cals = entry->calories > 0, speed = isSpeedBased(*entry);
  const gfx::Size size = labelSizeFor(cals, speed);
  // One reuse pool per combination of flags, because the label widths are set when the cell is
  // created and depend on the caption set. A shared pool would hand a row labels of the wrong
  // width.
  const std::string identifier = ns::format("spanCell_%d_%d", cals ? 1 : 0, speed ? 1 : 0);
  auto cell = tv->dequeueReusableCellWithIdentifier(identifier);
  if (!cell) {
    cell = std::make_shared<ui::TableViewCell>(ui::kTableViewCellStyleDefault, identifier);
    cell->setAccessoryType(ui::kTableViewCellAccessoryDisclosureIndicator);
    auto captions = std::make_shared<ui::Label>(gfx::Rect{{10, 0}, {size.width, 0}});
    captions->setFont(gfx::Font::systemFontOfSize(14));
    captions->setTextColor(UIColorFromKelvoColor(kLabelBlue));
    captions->setHighlightedTextColor(gfx::Color::whiteColor());
    captions->setTextAlignment(gfx::kTextAlignmentRight);
    // Zero means no limit on lines; the text carries its own breaks.
    captions->setNumberOfLines(0);
    captions->setTag(kCaptionTag);
    cell->contentView()->addSubview(captions);
    auto values = std::make_shared<ui::Label>(gfx::Rect{{size.width + 15, 0}, {valueColumnWidth(size.width), 0}});
    values->setFont(gfx::Font::boldSystemFontOfSize(14));
    values->setHighlightedTextColor(gfx::Color::whiteColor());
    values->setNumberOfLines(0);
    values->setTag(kValueTag);
    cell->contentView()->addSubview(values);
  }
  // This width must be that of the value label, or the label would wrap at other places than the
  // ones counted.
  RowTexts texts = rowTextsInColumn(*entry, valueColumnWidth(size.width));
  const float height = size.height * static_cast<float>(texts.lines);
  if (auto* captions = dynamic_cast<ui::Label*>(cell->contentView()->viewWithTag(kCaptionTag))) {
    captions->setText(texts.captions);
    // A reused cell keeps its origin and width; just the height follows the new entry.
    captions->setFrame({captions->frame().origin, {captions->frame().size.width, height}});
  }
  if (auto* values = dynamic_cast<ui::Label*>(cell->contentView()->viewWithTag(kValueTag))) {
    values->setText(texts.values);
    values->setFrame({values->frame().origin, {values->frame().size.width, height}});
  }
  return cell;
}

void CalendarSpanVC::tableView_didSelectRowAtIndexPath(ui::TableView* tv, const ui::IndexPath& indexPath) {
  tv->deselectRowAtIndexPath_animated(indexPath, true);
  auto chosen = runSpans_ ? runSpans_->runWithIndexPath(indexPath) : nullptr;
  if (chosen && currentDateComponents_) {
    auto holding = runSpans_->runWithDateComponents(*currentDateComponents_);
    // A tap in the section that already holds the current day leaves that day alone, so a more
    // exact day survives. If the day lies in section 4 and the tapped row in section 6, it moves
    // to the tapped entry's date.
    if (!holding || holding->indexPath.section != indexPath.section) {
      // The fields are written in place rather than replacing the object, so anyone sharing these
      // components sees the new day.
      currentDateComponents_->year = chosen->dateComponents.year;
      currentDateComponents_->month = chosen->dateComponents.month;
      currentDateComponents_->day = chosen->dateComponents.day;
    }
  }
  if (nextController_ && navigationController())
    navigationController()->pushViewController_animated(nextController_, true);
}

}  // namespace kelvo
