#include <algorithm>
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

constexpr const char* spanTitles[] = {"",           "CalendarDays", "CalendarWeeks", "CalendarMonths", "CalendarYears",
                                      "CalendarAll"};
// The label blue of the record screens' captions.
constexpr KelvoColor kLabelBlue{85 / 255.0f, 101 / 255.0f, 149 / 255.0f, 1};
constexpr int kCaptionTag = 2000;
constexpr int kValueTag = 2001;

std::vector<std::string> captionKeys(bool cals, bool speed) {
  const char* total = gAppUseCalories ? "CalendarTotalCalories" : "CalendarTotalEnergyBurn";
  const char* average = gAppUseCalories ? "CalendarAverageCalories" : "CalendarAverageEnergyBurn";
  std::vector<std::string> keys = {"CalendarActivity",  "CalendarCount",       "CalendarTotalDistance",
                                   "CalendarTotalTime", "CalendarTotalAscent", "CalendarTotalDescent"};
  if (cals) keys.push_back(total);
  for (const char* k :
       {"CalendarAverageDistance", "CalendarAverageTime", "CalendarAverageAscent", "CalendarAverageDescent"})
    keys.push_back(k);
  if (cals) keys.push_back(average);
  keys.push_back(speed ? "CalendarAverageSpeed" : "CalendarAveragePace");
  return keys;
}

bool isSpeedBased(const CalendarRunDetail& e) { return e.activity && e.activity->speedBased(); }

}  // namespace

CalendarSpanVC::CalendarSpanVC(std::int32_t span) : ui::TableViewController(ui::kTableViewStylePlain), span_(span) {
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

CalendarSpanVC::RowTexts CalendarSpanVC::rowTexts(const CalendarRunDetail& e) {
  const bool cals = e.calories > 0, speed = isSpeedBased(e);
  const std::int32_t measure = e.activity ? e.activity->distanceMeasure() : 0;
  const double n = e.runCount > 0 ? e.runCount : 1;
  RowTexts out;
  for (const auto& key : captionKeys(cals, speed)) out.captions += LocStr(key) + "\n";
  std::vector<std::string> values = {
      e.activity ? e.activity->name() : std::string(),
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
  for (std::size_t i = 0; i < values.size(); ++i) out.values += (i ? "\n" : "") + values[i];
  out.lines = static_cast<int>(values.size());
  return out;
}

void CalendarSpanVC::summarizeActivities() {
  presentModalViewController_animated(std::make_shared<ui::NavigationController>(SelectActivityVC::initForSummary()),
                                      true);
}

void CalendarSpanVC::loadRunSpans() {
  if (!runSpans_) runSpans_ = std::make_shared<CalendarRunArray>(span_);
}

void CalendarSpanVC::viewWillAppear(bool) {
  loadRunSpans();
  std::shared_ptr<ns::DateComponents> next;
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
  if (auto selected = table->indexPathForSelectedRow()) table->deselectRowAtIndexPath_animated(*selected, true);
  table->reloadData();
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
  if (span_ == 5 || !runSpans_) return std::nullopt;
  auto entry = runSpans_->runWithIndexPath({section, 0});
  if (!entry) return std::nullopt;
  if (span_ == 2) return ns::format(LocStr("CalendarWeekOfFmt").c_str(), entry->dateTitle);
  return entry->dateTitle;
}

std::optional<float> CalendarSpanVC::tableView_heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath& indexPath) {
  auto entry = runSpans_ ? runSpans_->runWithIndexPath(indexPath) : nullptr;
  if (!entry) return std::nullopt;
  const bool cals = entry->calories > 0;
  return labelSizeFor(cals, isSpeedBased(*entry)).height * (cals ? 13 : 11) + 6;
}

std::shared_ptr<ui::TableViewCell> CalendarSpanVC::tableView_cellForRowAtIndexPath(ui::TableView* tv,
                                                                                   const ui::IndexPath& indexPath) {
  auto entry = runSpans_ ? runSpans_->runWithIndexPath(indexPath) : nullptr;
  if (!entry) return std::make_shared<ui::TableViewCell>(ui::kTableViewCellStyleDefault, "");
  const bool cals = entry->calories > 0, speed = isSpeedBased(*entry);
  const gfx::Size size = labelSizeFor(cals, speed);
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
    captions->setNumberOfLines(0);
    captions->setTag(kCaptionTag);
    cell->contentView()->addSubview(captions);
    auto values = std::make_shared<ui::Label>(gfx::Rect{{size.width + 15, 0}, {280 - size.width - 15, 0}});
    values->setFont(gfx::Font::boldSystemFontOfSize(14));
    values->setHighlightedTextColor(gfx::Color::whiteColor());
    values->setNumberOfLines(0);
    values->setTag(kValueTag);
    cell->contentView()->addSubview(values);
  }
  RowTexts texts = rowTexts(*entry);
  const float height = size.height * static_cast<float>(texts.lines);
  if (auto* captions = dynamic_cast<ui::Label*>(cell->contentView()->viewWithTag(kCaptionTag))) {
    captions->setText(texts.captions);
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
    if (!holding || holding->indexPath.section != indexPath.section) {
      currentDateComponents_->year = chosen->dateComponents.year;
      currentDateComponents_->month = chosen->dateComponents.month;
      currentDateComponents_->day = chosen->dateComponents.day;
    }
  }
  if (nextController_ && navigationController())
    navigationController()->pushViewController_animated(nextController_, true);
}

}  // namespace kelvo
