/*
 * Shows a list of activity types with a reset button below it, and an editor for the tuning values
 * of one type. A tapped type opens the editor by id; the editor copies the type's values into its
 * own fields and draws its rows from them. A tapped row creates a picker, which calls back as it
 * appears, to be loaded with the current value, and as it disappears, to hand over a new one.
 * store() then updates the field and the database and reloads the types. Both screens redraw in
 * viewWillAppear(), so a change shows on return.
 */
#include "history/ActivityTypesVC.h"

#include <cmath>

#include "foundation/Analytics.h"
#include "foundation/Globals.h"
#include "foundation/Identity.h"
#include "foundation/Units.h"
#include "ns/Format.h"
#include "storage/ActivityType.h"
#include "storage/SQLStatement.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"

namespace kelvo {
namespace {

constexpr std::int32_t kPlacesLeftSpeedMajor = 3, kPlacesRightSpeedMajor = 2;
// The distances show in metres whatever the app's unit.
constexpr std::int32_t kKilometerMeasure = 2;

void blackBar(ui::ViewController* vc) {
  if (auto* nav = vc->navigationController()) nav->navigationBar()->setBarStyle(ui::kBarStyleBlack);
}

// Without a navigation controller nothing is pushed and the new screen is simply released by this
// function.
void push(ui::ViewController* from, std::shared_ptr<ui::ViewController> vc) {
  if (auto* nav = from->navigationController()) nav->pushViewController_animated(std::move(vc), true);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// The list

ActivityTypesVC::ActivityTypesVC() : ui::TableViewController(ui::kTableViewStyleGrouped) {
  setTitle(LocStr("ATVCTitle"));
}

ActivityTypesVC::~ActivityTypesVC() {
  // The alert is shared and may outlive this screen, so its pointer back here is cleared.
  if (resetAlert_) resetAlert_->setDelegate(nullptr);
}

void ActivityTypesVC::viewWillAppear(bool) {
  blackBar(this);
  tableView()->reloadData();
}

void ActivityTypesVC::viewDidAppear(bool) { Analytics::logEvent("vdaActivityTypesVC"); }

std::int32_t ActivityTypesVC::tableView_numberOfRowsInSection(ui::TableView*, std::int32_t section) {
  return section == 0 ? static_cast<std::int32_t>(ActivityType::activityTypes().size()) : 1;
}

std::shared_ptr<ui::TableViewCell> ActivityTypesVC::tableView_cellForRowAtIndexPath(ui::TableView* table,
                                                                                    const ui::IndexPath& path) {
  // Each section has its own reuse identifier, "ATVC0" or "ATVC1". The reset row sets a selection
  // style that the type rows never set back, so a cell must not move from one section to the
  // other.
  const std::string identifier = ns::format("ATVC%d", path.section);
  auto cell = table->dequeueReusableCellWithIdentifier(identifier);
  if (!cell) cell = std::make_shared<ui::TableViewCell>(ui::kTableViewCellStyleDefault, identifier);
  if (path.section == 0) {
    const auto& types = ActivityType::activityTypes();
    // A negative row becomes a huge index here and fails the size check below, which gives an
    // empty name instead of a read out of bounds.
    const auto index = static_cast<std::size_t>(path.row);
    cell->textLabel()->setText(
        index < types.size() ? types[index]->activityTypeLocStrWithFormat("ActivityTypeNameFor%@") : "");
    cell->textLabel()->setTextAlignment(gfx::kTextAlignmentLeft);
    cell->setAccessoryType(ui::kTableViewCellAccessoryDisclosureIndicator);
  } else {
    cell->textLabel()->setText(LocStr("ATVCResetTitle"));
    cell->textLabel()->setTextAlignment(gfx::kTextAlignmentCenter);
    cell->setAccessoryType(ui::kTableViewCellAccessoryNone);
    cell->setSelectionStyle(ui::kTableViewCellSelectionStyleBlue);
  }
  return cell;
}

void ActivityTypesVC::tableView_didSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath& path) {
  if (path.section == 0) {
    const auto& types = ActivityType::activityTypes();
    if (path.row < 0 || static_cast<std::size_t>(path.row) >= types.size()) return;
    push(this, std::make_shared<ActivityTypeEditVC>(types[static_cast<std::size_t>(path.row)]->activityTypeID()));
    return;
  }
  // A second tap replaces the alert. The old one is detached first, because once it leaves
  // resetAlert_ the destructor can no longer do so.
  if (resetAlert_) resetAlert_->setDelegate(nullptr);
  resetAlert_ = std::make_shared<ui::AlertView>(LocStr("ATVCResetTitle"), LocStr("ATVCResetMessage"), this,
                                                std::optional<std::string>(LocStr("No")),
                                                std::vector<std::string>{LocStr("Yes")});
  resetAlert_->show();
}

void ActivityTypesVC::alertView_clickedButtonAtIndex(ui::AlertView* alert, std::int32_t buttonIndex) {
  // Only the alert shown last may trigger the reset.
  if (alert != resetAlert_.get()) return;
  // Button 0 is the cancel button "No", and button 1 is "Yes", the first of the other titles.
  if (buttonIndex == 1) {
    // The reset must come before the load, so that the types in memory are read from the restored
    // values.
    ActivityType::resetActivityTypes();
    ActivityType::loadActivityTypes();
  }
  resetAlert_.reset();
}

// ---------------------------------------------------------------------------------------------------------
// The editor

ActivityTypeEditVC::ActivityTypeEditVC(std::int32_t activityTypeID)
    : ui::TableViewController(ui::kTableViewStyleGrouped), activityTypeID_(activityTypeID) {
  // With an unknown id the values stay 0, the title stays unset and speedBased_ stays false, so
  // the first row is shown as a pace.
  if (auto type = ActivityType::activityTypeWithID(activityTypeID)) {
    speedBased_ = type->speedBased();
    maxSpeed_ = type->maxSpeed();
    rateTimeThreshold_ = type->rateTimeThreshold();
    rateDistanceThreshold_ = type->rateDistanceThreshold();
    stoppedTimeThreshold_ = type->stoppedTimeThreshold();
    stoppedDistanceThreshold_ = type->stoppedDistanceThreshold();
    maxABDistance_ = type->maxABDistance();
    setTitle(type->activityTypeLocStrWithFormat("ActivityTypeNameFor%@"));
  }
}

ActivityTypeEditVC::~ActivityTypeEditVC() {
  // The pickers are shared and may still be held elsewhere, for instance by the navigation stack.
  // Each one's delegate is cleared so that a late will-disappear call does not reach a destroyed
  // editor.
  for (auto* p : {numberPickerVCMaxSpeed_.get(), numberPickerVCRateDistanceThreshold_.get(),
                  numberPickerVCStoppedDistanceThreshold_.get(), numberPickerVCMaxABDistance_.get()})
    if (p) p->setDelegate(nullptr);
  for (auto* p :
       {timePickerVCMinPace_.get(), timePickerVCRateTimeThreshold_.get(), timePickerVCStoppedTimeThreshold_.get()})
    if (p) p->setDelegate(nullptr);
}

void ActivityTypeEditVC::viewWillAppear(bool) {
  blackBar(this);
  tableView()->reloadData();
}

void ActivityTypeEditVC::viewDidAppear(bool) { Analytics::logEvent("vdaActivityTypeEditVC"); }

// Formats one row's value, either the built-in default or the current one. The cell calls it
// twice, once for each. An unknown row gives an empty string.
std::string ActivityTypeEditVC::rowText(std::int32_t row, bool useDefault, bool withLabel) const {
  // The id indexes the defaults table, so it is checked against both ends first. Without an entry
  // in the table pick() falls back to the current value, even when the default was asked for.
  const ActivityTypeDefaults* d =
      activityTypeID_ >= 0 && activityTypeID_ < kActivityTypeCount ? &gActivityTypeDefaults[activityTypeID_] : nullptr;
  // Taking a pointer to the member lets one lambda serve all the values: it reads that member from
  // the defaults, or returns the current value passed in beside it.
  auto pick = [&](double current, double ActivityTypeDefaults::*field) {
    return useDefault && d ? d->*field : current;
  };
  const std::int32_t measure = gAppDistanceMeasure;
  switch (row) {
    case kMaxSpeedRow: {
      // maxSpeed_ holds a speed for pace-based types too; only the display turns it into a pace.
      // The fastest speed is the smallest pace, which is why the same row is labelled as a minimum
      // pace there.
      const double speed = pick(maxSpeed_, &ActivityTypeDefaults::maxSpeed);
      return speedBased_ ? SpeedMajorString(measure, speed, withLabel)
                         : PaceMajorString(measure, ComputePaceFromSpeed(speed), withLabel);
    }
    case kRateTimeRow:
      return TimeIntervalFormatter::stringFromTimeInterval_unlimited(
          pick(rateTimeThreshold_, &ActivityTypeDefaults::rateTimeThreshold), false);
    case kRateDistanceRow:
      return DistanceMinorString(kKilometerMeasure,
                                 pick(rateDistanceThreshold_, &ActivityTypeDefaults::rateDistanceThreshold), withLabel,
                                 false);
    case kStoppedTimeRow:
      return TimeIntervalFormatter::stringFromTimeInterval_unlimited(
          pick(stoppedTimeThreshold_, &ActivityTypeDefaults::stoppedTimeThreshold), false);
    case kStoppedDistanceRow:
      return DistanceMinorString(kKilometerMeasure,
                                 pick(stoppedDistanceThreshold_, &ActivityTypeDefaults::stoppedDistanceThreshold),
                                 withLabel, false);
    case kMaxABDistanceRow:
      return DistanceMinorString(kKilometerMeasure, pick(maxABDistance_, &ActivityTypeDefaults::maxABDistance),
                                 withLabel, false);
    default: return "";
  }
}

std::shared_ptr<ui::TableViewCell> ActivityTypeEditVC::tableView_cellForRowAtIndexPath(ui::TableView* table,
                                                                                       const ui::IndexPath& path) {
  // The entries are indexed by row and must stay in the order of the Row enum.
  static constexpr const char* kFormats[] = {"ATVCMaxSpeedFmt",
                                             "ATVCRateTimeThresholdFmt",
                                             "ATVCRateDistanceThresholdFmt",
                                             "ATVCStoppedTimeThresholdFmt",
                                             "ATVCStoppedDistanceThresholdFmt",
                                             "ATVCMaxABDistanceFmt"};
  auto cell = table->dequeueReusableCellWithIdentifier("ATEditVC");
  if (!cell) cell = std::make_shared<ui::TableViewCell>(ui::kTableViewCellStyleValue1, "ATEditVC");
  cell->textLabel()->setFont(font_);
  cell->textLabel()->setNumberOfLines(0);
  cell->setAccessoryType(ui::kTableViewCellAccessoryDisclosureIndicator);
  // Guards the lookup in kFormats; a row outside the enum gets a cell without new text.
  if (path.row < 0 || path.row > kMaxABDistanceRow) return cell;
  const char* format = path.row == kMaxSpeedRow && !speedBased_ ? "ATVCMinPaceFmt" : kFormats[path.row];
  // The label carries the default with its unit, and the detail text beside it the current value
  // without one.
  cell->textLabel()->setText(ns::format(LocStr(format).c_str(), rowText(path.row, true, true)));
  cell->detailTextLabel()->setText(rowText(path.row, false, false));
  return cell;
}

// Builds a new picker for the row and keeps it in that row's slot. The delegate methods later tell
// the pickers apart by comparing their pointer with these slots, so each value needs a slot of its
// own. An unknown row gives null.
std::shared_ptr<ui::ViewController> ActivityTypeEditVC::openPickerForRow(std::int32_t row) {
  auto number = [this](std::shared_ptr<NumberPickerVC>& slot, const char* title, std::int32_t left,
                       std::int32_t right) -> std::shared_ptr<ui::ViewController> {
    // The picker being replaced may still be alive elsewhere. It is detached here, since the
    // destructor clears only the pickers still in the slots.
    if (slot) slot->setDelegate(nullptr);
    slot = std::make_shared<NumberPickerVC>(LocStr(title), "", left, right);
    slot->setDelegate(this);
    return slot;
  };
  auto time = [this](std::shared_ptr<TimePickerVC>& slot, const char* title) -> std::shared_ptr<ui::ViewController> {
    if (slot) slot->setDelegate(nullptr);
    slot = std::make_shared<TimePickerVC>(LocStr(title), "");
    slot->setDelegate(this);
    return slot;
  };
  switch (row) {
    case kMaxSpeedRow:
      // speedBased_ is set only in the constructor, so one editor uses just one of these two
      // slots. Both pickers end up changing maxSpeed_.
      return speedBased_
                 ? number(numberPickerVCMaxSpeed_, "ATEVCMaxSpeed", kPlacesLeftSpeedMajor, kPlacesRightSpeedMajor)
                 : time(timePickerVCMinPace_, "ATEVCMinPace");
    case kRateTimeRow: return time(timePickerVCRateTimeThreshold_, "ATEVCRateTimeThreshold");
    case kRateDistanceRow: return number(numberPickerVCRateDistanceThreshold_, "ATEVCRateDistanceThreshold", 3, 0);
    case kStoppedTimeRow: return time(timePickerVCStoppedTimeThreshold_, "ATEVCStoppedTimeThreshold");
    case kStoppedDistanceRow:
      return number(numberPickerVCStoppedDistanceThreshold_, "ATEVCStoppedDistanceThreshold", 2, 0);
    case kMaxABDistanceRow: return number(numberPickerVCMaxABDistance_, "ATEVCMaxABDistance", 3, 0);
    default: return nullptr;
  }
}

void ActivityTypeEditVC::tableView_didSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath& path) {
  // The slot is filled even when there is no navigation controller to push the picker on.
  if (auto picker = openPickerForRow(path.row)) push(this, picker);
}

void ActivityTypeEditVC::numberPickerVCViewWillAppear(NumberPickerVC* picker) {
  // The speed alone is converted to the app's unit. The distances go onto the wheels as stored, in
  // metres, just as rowText() shows them.
  if (picker == numberPickerVCMaxSpeed_.get())
    picker->setDoubleValue(SpeedMajor(gAppDistanceMeasure, maxSpeed_));
  else if (picker == numberPickerVCRateDistanceThreshold_.get())
    picker->setDoubleValue(rateDistanceThreshold_);
  else if (picker == numberPickerVCStoppedDistanceThreshold_.get())
    picker->setDoubleValue(stoppedDistanceThreshold_);
  else if (picker == numberPickerVCMaxABDistance_.get())
    picker->setDoubleValue(maxABDistance_);
}

void ActivityTypeEditVC::numberPickerVCViewWillDisappear(NumberPickerVC* picker) {
  // Left without a turn the value and `modified` stay: the speed converted to the wheels' unit
  // and back is not the one stored.
  if (!picker->turned()) return;
  if (picker == numberPickerVCMaxSpeed_.get()) {
    const double x = picker->doubleValue();
    // Undoes the conversion made on appearing by dividing by what a speed of 1 becomes, which
    // holds because the units differ only by a factor. With a factor of 3.6, 36 on the wheels is
    // stored as 10.
    const double value = x == 0 ? 0 : x * (1.0 / SpeedMajor(gAppDistanceMeasure, 1.0));
    store(&maxSpeed_, value, "UPDATE activityType SET maxSpeed=?, modified=1 WHERE activityTypeID=?", true);
  } else if (picker == numberPickerVCRateDistanceThreshold_.get()) {
    store(&rateDistanceThreshold_, picker->doubleValue(),
          "UPDATE activityType SET rateDistanceThreshold=?, modified=1 WHERE activityTypeID=?", false);
  } else if (picker == numberPickerVCStoppedDistanceThreshold_.get()) {
    store(&stoppedDistanceThreshold_, picker->doubleValue(),
          "UPDATE activityType SET stoppedDistanceThreshold=?, modified=1 WHERE activityTypeID=?", false);
  } else if (picker == numberPickerVCMaxABDistance_.get()) {
    store(&maxABDistance_, picker->doubleValue(),
          "UPDATE activityType SET maxABDistance=?, modified=1 WHERE activityTypeID=?", false);
  }
}

void ActivityTypeEditVC::timePickerVCViewWillAppear(TimePickerVC* picker) {
  if (picker == timePickerVCMinPace_.get()) {
    // No pace (a speed under 0.1 m/s) shows as 0:00, as its row shows it and as a turn to 0:00 stores it.
    const double pace = ComputePaceFromSpeed(maxSpeed_);
    // Seconds per distance unit go onto the wheels as a duration, so 300 reads as 5:00.
    picker->setTime(pace == kNoPace ? 0 : PaceMajor(gAppDistanceMeasure, pace));
  } else if (picker == timePickerVCRateTimeThreshold_.get()) {
    picker->setTime(rateTimeThreshold_);
  } else if (picker == timePickerVCStoppedTimeThreshold_.get()) {
    picker->setTime(stoppedTimeThreshold_);
  }
}

void ActivityTypeEditVC::timePickerVCViewWillDisappear(TimePickerVC* picker) {
  // Storing an unturned value could change it, since time() knows only what the wheels hold. A
  // threshold of 360000 seconds, 100 hours, puts the hour wheel at 99 and would come back as
  // 356400.
  if (!picker->turned()) return;
  if (picker == timePickerVCMinPace_.get()) {
    const double t = picker->time();
    // The pace is scaled back the way the speed is, then turned into a speed, because the column
    // holds a speed for every type. With a factor of 1000, 5:00 is 300 seconds, a pace of 0.3 and
    // a speed of about 3.33.
    const double pace = t == 0 ? 0 : t * (1.0 / PaceMajor(gAppDistanceMeasure, 1.0));
    store(&maxSpeed_, ComputeSpeedFromPace(pace),
          "UPDATE activityType SET maxSpeed=?, modified=1 WHERE activityTypeID=?", true);
  } else if (picker == timePickerVCRateTimeThreshold_.get()) {
    // Times and distances are passed with `always` false, so store() drops a change smaller than
    // 1.
    store(&rateTimeThreshold_, picker->time(),
          "UPDATE activityType SET rateTimeThreshold=?, modified=1 WHERE activityTypeID=?", false);
  } else if (picker == timePickerVCStoppedTimeThreshold_.get()) {
    store(&stoppedTimeThreshold_, picker->time(),
          "UPDATE activityType SET stoppedTimeThreshold=?, modified=1 WHERE activityTypeID=?", false);
  }
}

void ActivityTypeEditVC::store(double* property, double value, const char* sql, bool always) {
  // Speeds pass `always` because a change of well under 1 matters there: 10.0 to 10.4 is written.
  // For a threshold, 30 to 30.4 would leave the field, the database and the modified mark as they
  // were.
  if (!always && std::fabs(value - *property) < 1.0) return;
  *property = value;
  {
    // The inner block ends the statement's life before the types are loaded again. The value is
    // bound before the id, in the order of the question marks in each UPDATE.
    SQLStatement stmt(sql);
    stmt.bindDouble(value);
    stmt.bindInt(activityTypeID_);
    stmt.step();
  }
  // The type objects in memory still carry the old value until this reload.
  ActivityType::loadActivityTypes();
}

}  // namespace kelvo
