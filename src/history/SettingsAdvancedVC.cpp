/*
 * Two settings screens that show global settings as table rows and store each change as it is
 * made. Tapping a row goes through openForRow, which builds a chooser or picker, keeps it in a
 * member and hands it to push. That screen then calls back as a delegate client and is recognised
 * by comparing its pointer with the member. Switches skip this path and report to switchChanged,
 * which finds the setting by the tag. In both cases the global is changed before SettingsStore is
 * called with the setting's key, and viewWillAppear reloads the rows so that new values show.
 */
#include "history/SettingsAdvancedVC.h"

#include <iterator>

#include "foundation/Analytics.h"
#include "foundation/AppShell.h"
#include "foundation/Globals.h"
#include "foundation/Identity.h"
#include "foundation/SupportKey.h"
#include "foundation/Units.h"
#include "history/SettingsVC.h"
#include "ns/Format.h"
#include "recording/Model.h"
#include "runscreen/GraphsVC.h"
#include "runscreen/MapVC.h"
#include "storage/ActivityType.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/TableView.h"
#include "ui/TableViewCell.h"

namespace kelvo {
namespace {

// Each number is at once a table row, an index into kLabels and, for switch rows, the switch's
// tag, so a new row must be added in all these places. The order also counts: rows from
// kDistanceMarkers on get two-line labels, and kSupportKey must stay last as the upper bound.
enum AdvancedRow {
  kScreenOn = 0,
  kUseLocationServices,
  kBestRunHas,
  kBadGPSTime,
  kDistanceMarkers,
  kGraphsLimit,
  kBatterySaver,
  kPeriodicMapUpload,
  kSupportKey
};

// Rows of the bad GPS time screen; the first also serves as its switch's tag.
enum BadGPSTimeRow { kBadGPSTimeEnabled = 0, kBadGPSTimeTimeLimit, kBadGPSTimePercentTime };

// Setting numbers of the choosers on the advanced screen.
constexpr std::int32_t kSettingScreenOn = 1, kSettingBestRunHas = 3;

// Titles are indexed by chooser row and run parallel to the values table below. The number of rows
// is taken from the titles, so both must have the same length.
constexpr const char* gScreenOnTitles[] = {"SettingsScreenOnAutoLock", "SettingsScreenOnAlways",
                                           "SettingsScreenOnWhenRecording"};
// Here each value equals its row, but stored settings hold values, not rows. Going through the two
// conversion functions lets the rows be reordered without changing what saved settings mean.
constexpr std::int32_t gScreenOnValues[] = {0, 1, 2};
constexpr const char* gBestRunHasTitles[] = {"SettingsBestRunHasFastestAverage", "SettingsBestRunHasLeastTime",
                                             "SettingsBestRunHasGreatestTime", "SettingsBestRunHasGreatestDistance"};
constexpr std::int32_t gBestRunHasValues[] = {0, 1, 2, 3};

// The title names the app's current activity type. If that type cannot be found, the general title
// of the advanced screen is used.
std::string bestRunTitle() {
  auto type = ActivityType::activityTypeWithID(ActivityType::appActivityTypeID());
  return type ? type->activityTypeLocStrWithFormat("Best%@Settings") : LocStr("SettingsAdvanced");
}

// A stored value outside the table shows nothing rather than another choice's title.
template <std::size_t N>
std::string titleOfRow(const char* const (&titles)[N], std::int32_t row) {
  // The negative test must come before the cast: -1 as std::size_t is a huge number, and the test
  // against N alone would rest on that wraparound.
  return row >= 0 && static_cast<std::size_t>(row) < N ? LocStr(titles[row]) : std::string();
}

// Accepts null, which openForRow returns for rows that open nothing, and does nothing when the
// source screen has no navigation controller.
void push(ui::ViewController* from, const std::shared_ptr<ui::ViewController>& vc) {
  if (vc)
    if (auto* nav = from->navigationController()) nav->pushViewController_animated(vc, true);
}

// The tag carries the row number, so one handler can serve all the switches of a screen.
std::shared_ptr<ui::Switch> settingSwitch(std::int32_t tag, bool on) {
  auto sw = std::make_shared<ui::Switch>();
  sw->setTag(tag);
  sw->setOn(on);
  return sw;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Advanced screen

SettingsAdvancedVC::SettingsAdvancedVC() : ui::TableViewController(ui::kTableViewStyleGrouped) {
  setTitle(LocStr("SettingsAdvanced"));
}

// The choosers, the picker and the text field call back into this screen and may outlive it in a
// navigation stack or view, so each is detached first.
SettingsAdvancedVC::~SettingsAdvancedVC() {
  for (auto* c : {chooseVCScreenOn_.get(), chooseVCBestRunHas_.get()})
    if (c) c->setDelegate(nullptr);
  if (timePickerVCBatterySaver_) timePickerVCBatterySaver_->setDelegate(nullptr);
  if (supportKeyField_) supportKeyField_->setDelegate(nullptr);
}

// Finds a stored value's chooser row. A Screen On value of 2 gives row 2; a value of 7 is in no
// row and comes back as 7, so titleOfRow shows an empty text and none of the rows 0 to 2 is
// checked. Other setting numbers pass through unchanged.
std::int32_t SettingsAdvancedVC::rowFromValue_setting(std::int32_t value, std::int32_t setting) {
  if (setting != kSettingScreenOn && setting != kSettingBestRunHas) return value;
  const std::int32_t* values = setting == kSettingScreenOn ? gScreenOnValues : gBestRunHasValues;
  const std::size_t n = setting == kSettingScreenOn ? std::size(gScreenOnValues) : std::size(gBestRunHasValues);
  for (std::size_t i = 0; i < n; ++i)
    if (values[i] == value) return static_cast<std::int32_t>(i);
  return value;
}

// The reverse of rowFromValue_setting, used when a choice is stored. A row outside the table is
// returned as it is, so the array is never read out of bounds.
std::int32_t SettingsAdvancedVC::valueFromRow_setting(std::int32_t row, std::int32_t setting) {
  if (setting == kSettingScreenOn && row >= 0 && row < static_cast<std::int32_t>(std::size(gScreenOnValues)))
    return gScreenOnValues[row];
  if (setting == kSettingBestRunHas && row >= 0 && row < static_cast<std::int32_t>(std::size(gBestRunHasValues)))
    return gBestRunHasValues[row];
  return row;
}

void SettingsAdvancedVC::viewWillAppear(bool) {
  if (auto* nav = navigationController()) nav->navigationBar()->setBarStyle(ui::kBarStyleBlack);
  // Shows values changed in a chooser, a picker or the bad GPS time screen when the user comes
  // back.
  tableView()->reloadData();
}

void SettingsAdvancedVC::viewDidAppear(bool) { Analytics::logEvent("vdaSettingsAdvancedVC"); }

// Builds a new cell for each request instead of reusing one, so a switch or the text field cannot
// turn up in another row. Switch rows and the support key row return early; the rest get a
// disclosure arrow and, where there is one, the current value.
std::shared_ptr<ui::TableViewCell> SettingsAdvancedVC::tableView_cellForRowAtIndexPath(ui::TableView*,
                                                                                       const ui::IndexPath& path) {
  // Indexed by AdvancedRow. The best-run entry is null because its title depends on the activity
  // type, and the choice below must keep that null away from LocStr.
  static constexpr const char* kLabels[] = {
      "SettingsScreenOn",          "SettingsUseLocationServices",      nullptr,
      "SettingsBadGPSTimeEnabled", "SettingsDistanceMarkersEnabled",   "SettingsGraphsLimitEnabled",
      "SettingsBatterySaver",      "SettingsPeriodicMapUploadEnabled", "SettingsSupportKey"};
  auto cell =
      std::make_shared<ui::TableViewCell>(ui::kTableViewCellStyleValue1, ns::format("SettingsAdvancedVC %d", path.row));
  // Checked before kLabels is indexed; a row outside the list gets a blank cell.
  if (path.row < 0 || path.row > kSupportKey) return cell;
  cell->textLabel()->setText(path.row == kBestRunHas ? bestRunTitle() : LocStr(kLabels[path.row]));
  if (path.row >= kDistanceMarkers) cell->textLabel()->setNumberOfLines(2);

  std::shared_ptr<ui::Switch> sw;
  switch (path.row) {
    case kUseLocationServices: sw = settingSwitch(path.row, gUseLocationServices); break;
    case kDistanceMarkers: sw = settingSwitch(path.row, gDistanceMarkersEnabled); break;
    case kGraphsLimit: sw = settingSwitch(path.row, gGraphsLimitEnabled); break;
    case kPeriodicMapUpload: sw = settingSwitch(path.row, gPeriodicMapUploadEnabled); break;
    default: break;
  }
  if (sw) {
    // The callback captures a plain pointer. Capturing sw would make the switch hold itself
    // through its own action, and it would not be freed.
    ui::Switch* raw = sw.get();
    sw->addTarget_action_forControlEvents(
        this, [this, raw](ns::Object*) { switchChanged(raw); }, ui::kControlEventValueChanged);
    cell->setAccessoryView(sw);
    // The switch takes the touches, so the row shows no highlight;
    // tableView_willSelectRowAtIndexPath refuses its selection too.
    cell->setSelectionStyle(ui::kTableViewCellSelectionStyleNone);
    return cell;
  }

  if (path.row == kSupportKey) {
    // Each rebuild of this row makes a new field. The old one is detached first, so that an end of
    // editing there cannot write its text over the stored key.
    if (supportKeyField_) supportKeyField_->setDelegate(nullptr);
    supportKeyField_ = std::make_shared<ui::TextField>(gfx::RectMake(170, 10, 120, 24));
    supportKeyField_->setBorderStyle(ui::kTextBorderStyleRoundedRect);
    supportKeyField_->setTextColor(gfx::Color::blackColor());
    supportKeyField_->setFont(gfx::Font::systemFontOfSize(15));
    supportKeyField_->setBackgroundColor(gfx::Color::whiteColor());
    supportKeyField_->setAutocorrectionType(ui::kTextAutocorrectionTypeNo);
    supportKeyField_->setTextAlignment(gfx::kTextAlignmentRight);
    supportKeyField_->setKeyboardType(ui::kKeyboardTypeDefault);
    supportKeyField_->setReturnKeyType(ui::kReturnKeyDone);
    supportKeyField_->setClearButtonMode(ui::kTextFieldViewModeWhileEditing);
    supportKeyField_->setText(SupportKeyRead());
    supportKeyField_->setDelegate(this);
    cell->contentView()->addSubview(supportKeyField_);
    return cell;
  }

  cell->setAccessoryType(ui::kTableViewCellAccessoryDisclosureIndicator);
  // Stays empty for rows without a case below, and also for a stored choice that matches no title.
  std::string detail;
  switch (path.row) {
    case kScreenOn: detail = titleOfRow(gScreenOnTitles, rowFromValue_setting(gScreenOn, kSettingScreenOn)); break;
    case kBestRunHas:
      detail = titleOfRow(gBestRunHasTitles, rowFromValue_setting(gBestRunHas, kSettingBestRunHas));
      break;
    case kBadGPSTime: detail = LocStr(gBadGPSTimeEnabled ? "On" : "Off"); break;
    case kBatterySaver:
      detail = TimeIntervalFormatter::stringFromTimeInterval_unlimited(gBatterySaverTime, false);
      break;
    default: break;
  }
  cell->detailTextLabel()->setText(detail);
  return cell;
}

// Returning no path blocks selection of the four switch rows. The support key row may be selected,
// but openForRow gives null for it and nothing is pushed.
std::optional<ui::IndexPath> SettingsAdvancedVC::tableView_willSelectRowAtIndexPath(ui::TableView*,
                                                                                    const ui::IndexPath& path) {
  switch (path.row) {
    case kUseLocationServices:
    case kDistanceMarkers:
    case kGraphsLimit:
    case kPeriodicMapUpload: return std::nullopt;
    default: return path;
  }
}

void SettingsAdvancedVC::tableView_didSelectRowAtIndexPath(ui::TableView* table, const ui::IndexPath& path) {
  table->deselectRowAtIndexPath_animated(path, true);
  push(this, openForRow(path.row));
}

// Makes a fresh screen each time and detaches the previous one first. The delegate methods compare
// against the member, so only the latest chooser or picker of each kind is answered as such.
std::shared_ptr<ui::ViewController> SettingsAdvancedVC::openForRow(std::int32_t row) {
  switch (row) {
    case kScreenOn:
      if (chooseVCScreenOn_) chooseVCScreenOn_->setDelegate(nullptr);
      chooseVCScreenOn_ = std::make_shared<ChooseVC>(this, LocStr("SettingsScreenOn"), true);
      return chooseVCScreenOn_;
    case kBestRunHas:
      if (chooseVCBestRunHas_) chooseVCBestRunHas_->setDelegate(nullptr);
      chooseVCBestRunHas_ = std::make_shared<ChooseVC>(this, bestRunTitle(), true);
      return chooseVCBestRunHas_;
    // Not kept in a member: this screen stores its own settings and has no delegate link back.
    case kBadGPSTime: return std::make_shared<SettingsBadGPSTimeVC>();
    case kBatterySaver:
      if (timePickerVCBatterySaver_) timePickerVCBatterySaver_->setDelegate(nullptr);
      timePickerVCBatterySaver_ = std::make_shared<TimePickerVC>(LocStr("SettingsBatterySaver"), "");
      timePickerVCBatterySaver_->setDelegate(this);
      return timePickerVCBatterySaver_;
    default: return nullptr;
  }
}

// Sets the global, stores it, then applies it where something is already running. SettingsStore
// receives only the key, so the new value has to be in place before the call.
void SettingsAdvancedVC::switchChanged(ui::Switch* sender) {
  const bool on = sender->isOn();
  switch (sender->tag()) {
    case kUseLocationServices:
      gUseLocationServices = on;
      SettingsStore("useLocationServices");
      // Takes effect at once: the location manager is loaded or unloaded with the switch, not at
      // the next start.
      if (on)
        Model::loadLocationManager();
      else
        Model::unloadLocationManager();
      break;
    case kDistanceMarkers:
      gDistanceMarkersEnabled = on;
      SettingsStore("distanceMarkersEnabled");
      // The map is told to update, so the markers follow the switch; the graphs get the same call
      // for their limit.
      MapVC::update();
      break;
    case kGraphsLimit:
      gGraphsLimitEnabled = on;
      SettingsStore("graphsLimitEnabled");
      GraphsVC::update();
      break;
    case kPeriodicMapUpload:
      gPeriodicMapUploadEnabled = on;
      SettingsStore("periodicMapUpload");
      break;
    default: break;
  }
}

// Any chooser other than the best-run one is treated as Screen On: four rows for the first, three
// for the second.
int SettingsAdvancedVC::chooseVCNumberOfRows(ChooseVC* chooser) {
  return chooser == chooseVCBestRunHas_.get() ? static_cast<int>(std::size(gBestRunHasTitles))
                                              : static_cast<int>(std::size(gScreenOnTitles));
}

std::optional<std::string> SettingsAdvancedVC::chooseVC_nameForRow(ChooseVC* chooser, int row) {
  // The row is checked against the same count that was given to the chooser, so the title arrays
  // are not read past their end.
  if (row < 0 || row >= chooseVCNumberOfRows(chooser)) return std::nullopt;
  return LocStr(chooser == chooseVCBestRunHas_.get() ? gBestRunHasTitles[row] : gScreenOnTitles[row]);
}

// Compares rows, not values, so the stored value is converted first. A best-run value of 3 checks
// row 3 alone.
bool SettingsAdvancedVC::chooseVC_selectionForRow(ChooseVC* chooser, int row) {
  if (chooser == chooseVCBestRunHas_.get()) return row == rowFromValue_setting(gBestRunHas, kSettingBestRunHas);
  return row == rowFromValue_setting(gScreenOn, kSettingScreenOn);
}

// Unlike the reading methods, this tests for both choosers by pointer, so a call from some other
// chooser changes no setting.
void SettingsAdvancedVC::chooseVC_setSelectionForRow(ChooseVC* chooser, int row) {
  if (chooser == chooseVCBestRunHas_.get()) {
    gBestRunHas = valueFromRow_setting(row, kSettingBestRunHas);
    SettingsStore("bestRunHas");
  } else if (chooser == chooseVCScreenOn_.get()) {
    gScreenOn = valueFromRow_setting(row, kSettingScreenOn);
    SettingsStore("screenOn");
    // Screen On affects whether the display may sleep, so the idle timer is looked at again right
    // after the change.
    AppShell::idleTimerCheck();
  }
  tableView()->reloadData();
}

void SettingsAdvancedVC::timePickerVCViewWillAppear(TimePickerVC* picker) {
  // The picker starts from the stored time each time it appears, not from what it held before.
  if (picker == timePickerVCBatterySaver_.get()) picker->setTime(gBatterySaverTime);
}

void SettingsAdvancedVC::timePickerVCViewWillDisappear(TimePickerVC* picker) {
  // Left without a turn, a time past the wheels' 99:59:59 (from an older settings file) stays.
  if (picker != timePickerVCBatterySaver_.get() || !picker->turned()) return;
  // Stored once on leaving, not at each turn of a wheel.
  gBatterySaverTime = picker->time();
  SettingsStore("batterySaverTime");
}

std::optional<bool> SettingsAdvancedVC::textFieldShouldReturn(ui::TextField* field) {
  // Giving up the keyboard ends editing, and that leads to textFieldDidEndEditing, where the key
  // is written. The return key itself stores nothing.
  field->resignFirstResponder();
  return true;
}

// Written as typed: whoever uses the code checks it when it runs.
void SettingsAdvancedVC::textFieldDidEndEditing(ui::TextField* field) { SupportKeyWrite(field->text()); }

// ---------------------------------------------------------------------------------------------------------
// Bad GPS time screen

SettingsBadGPSTimeVC::SettingsBadGPSTimeVC() : ui::TableViewController(ui::kTableViewStyleGrouped) {
  setTitle(LocStr("SettingsBadGPSTimeEnabled"));
}

// Both pickers have this screen as delegate and may outlive it, so they are detached first.
SettingsBadGPSTimeVC::~SettingsBadGPSTimeVC() {
  if (timePickerVCTimeLimit_) timePickerVCTimeLimit_->setDelegate(nullptr);
  if (numberPickerVCPercentTime_) numberPickerVCPercentTime_->setDelegate(nullptr);
}

void SettingsBadGPSTimeVC::viewWillAppear(bool) {
  if (auto* nav = navigationController()) nav->navigationBar()->setBarStyle(ui::kBarStyleBlack);
  tableView()->reloadData();
}

void SettingsBadGPSTimeVC::viewDidAppear(bool) { Analytics::logEvent("vdaBadGPSTimeVC"); }

// The first row holds the on/off switch, the other two show a value and open a picker. The value
// rows stay available while the switch is off.
std::shared_ptr<ui::TableViewCell> SettingsBadGPSTimeVC::tableView_cellForRowAtIndexPath(ui::TableView*,
                                                                                         const ui::IndexPath& path) {
  if (path.row == kBadGPSTimeEnabled) {
    auto cell = std::make_shared<ui::TableViewCell>(ui::kTableViewCellStyleDefault, "SettingsBadGPSTimeVC switch");
    cell->textLabel()->setText(LocStr("SettingsBadGPSTimeEnabled"));
    auto sw = settingSwitch(kBadGPSTimeEnabled, gBadGPSTimeEnabled);
    ui::Switch* raw = sw.get();
    sw->addTarget_action_forControlEvents(
        this, [this, raw](ns::Object*) { switchChanged(raw); }, ui::kControlEventValueChanged);
    cell->setAccessoryView(sw);
    return cell;
  }
  auto cell = std::make_shared<ui::TableViewCell>(ui::kTableViewCellStyleValue1, "SettingsBadGPSTimeVC value");
  // An unknown row gets a blank cell without an arrow, matching openForRow, which has nothing to
  // open for it.
  if (path.row != kBadGPSTimeTimeLimit && path.row != kBadGPSTimePercentTime) return cell;
  cell->setAccessoryType(ui::kTableViewCellAccessoryDisclosureIndicator);
  if (path.row == kBadGPSTimeTimeLimit) {
    cell->textLabel()->setText(LocStr("SettingsBadGPSTimeTimeLimit"));
    cell->detailTextLabel()->setText(
        TimeIntervalFormatter::stringFromTimeInterval_unlimited(gBadGPSTimeTimeLimit, false));
  } else {
    cell->textLabel()->setText(LocStr("SettingsBadGPSTimePercentTime"));
    // The doubled percent sign prints one: a setting of 50 shows as 50%.
    cell->detailTextLabel()->setText(ns::format("%d%%", gBadGPSTimePercentTime));
  }
  return cell;
}

void SettingsBadGPSTimeVC::tableView_didSelectRowAtIndexPath(ui::TableView* table, const ui::IndexPath& path) {
  table->deselectRowAtIndexPath_animated(path, true);
  // The switch row can be selected here, but openForRow returns null for it, so push does nothing.
  push(this, openForRow(path.row));
}

// Replaces the earlier picker as on the advanced screen: detach the old one, build a new one, keep
// it for the pointer checks, then return it for pushing.
std::shared_ptr<ui::ViewController> SettingsBadGPSTimeVC::openForRow(std::int32_t row) {
  if (row == kBadGPSTimeTimeLimit) {
    if (timePickerVCTimeLimit_) timePickerVCTimeLimit_->setDelegate(nullptr);
    timePickerVCTimeLimit_ = std::make_shared<TimePickerVC>(LocStr("SettingsBadGPSTimeTimeLimit"), "");
    timePickerVCTimeLimit_->setDelegate(this);
    return timePickerVCTimeLimit_;
  }
  if (row == kBadGPSTimePercentTime) {
    if (numberPickerVCPercentTime_) numberPickerVCPercentTime_->setDelegate(nullptr);
    numberPickerVCPercentTime_ = std::make_shared<NumberPickerVC>(LocStr("SettingsBadGPSTimePercentTime"), "", 2, 0);
    numberPickerVCPercentTime_->setDelegate(this);
    return numberPickerVCPercentTime_;
  }
  return nullptr;
}

void SettingsBadGPSTimeVC::switchChanged(ui::Switch* sender) {
  if (sender->tag() != kBadGPSTimeEnabled) return;
  // Changes only the flag; the time limit and the percentage keep their values for when it is
  // turned on again.
  gBadGPSTimeEnabled = sender->isOn();
  SettingsStore("badGPSTimeEnabled");
}

void SettingsBadGPSTimeVC::numberPickerVCViewWillAppear(NumberPickerVC* picker) {
  // Loads the stored percentage each time the picker appears, so an untouched picker shows the
  // current setting.
  if (picker == numberPickerVCPercentTime_.get()) picker->setIntValue(gBadGPSTimePercentTime);
}

void SettingsBadGPSTimeVC::numberPickerVCViewWillDisappear(NumberPickerVC* picker) {
  // A picker that was not turned writes nothing, so merely opening and leaving it cannot alter a
  // stored value its wheels may be unable to show.
  if (picker != numberPickerVCPercentTime_.get() || !picker->turned()) return;
  // The cast drops any fraction: 12.9 would be stored as 12.
  gBadGPSTimePercentTime = static_cast<std::int32_t>(picker->doubleValue());
  SettingsStore("badGPSTimePercentTime");
}

void SettingsBadGPSTimeVC::timePickerVCViewWillAppear(TimePickerVC* picker) {
  if (picker == timePickerVCTimeLimit_.get()) picker->setTime(gBadGPSTimeTimeLimit);
}

void SettingsBadGPSTimeVC::timePickerVCViewWillDisappear(TimePickerVC* picker) {
  // The same rule as for the percentage: only the current picker counts, and only after a turn.
  if (picker != timePickerVCTimeLimit_.get() || !picker->turned()) return;
  gBadGPSTimeTimeLimit = picker->time();
  SettingsStore("badGPSTimeTimeLimit");
}

}  // namespace kelvo
