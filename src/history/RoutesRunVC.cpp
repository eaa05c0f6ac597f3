/*
 * Shows one stored run as a table of details, actions, map and graphs, and lets the user edit it
 * or type in a new one. Both modes share the same member fields: a stored run loads them from the
 * database and each accepted edit writes them back, while a new run keeps them in memory until
 * Save inserts it. Rows map to command numbers, which pick the label, the value and the editor.
 * Editors report back through delegate calls or are read when the screen reappears. Export, share
 * and calendar sync may first need a short link, and resume when it arrives.
 */
#include "history/RoutesRunVC.h"

#include <sqlite3.h>

#include <cmath>

#include "foundation/Analytics.h"
#include "foundation/AppShell.h"
#include "foundation/Applog.h"
#include "foundation/Globals.h"
#include "foundation/Identity.h"
#include "foundation/KelvoValues.h"
#include "foundation/Units.h"
#include "foundation/ui/ActivityIndicatorAlertView.h"
#include "foundation/ui/ScreenHelpers.h"
#include "history/CalendarSettings.h"
#include "history/CompetitorsVC.h"
#include "history/RunDataMail.h"
#include "history/RunSplitsVC.h"
#include "history/SelectActivityVC.h"
#include "history/SelectRouteVC.h"
#include "messaging/ShareVC.h"
#include "ns/Clock.h"
#include "ns/Format.h"
#include "ns/NotificationCenter.h"
#include "recording/Model.h"
#include "runscreen/GraphsVC.h"
#include "runscreen/GraphsView.h"
#include "runscreen/MapVC.h"
#include "runscreen/MapView.h"
#include "storage/Activity.h"
#include "storage/ActivityType.h"
#include "storage/Calories.h"
#include "storage/Competitor.h"
#include "storage/Route.h"
#include "storage/Run.h"
#include "storage/RunAltitude.h"
#include "storage/RunCoordsByTime.h"
#include "storage/RunSplits.h"
#include "storage/RunStopDetection.h"
#include "storage/SQLStatement.h"
#include "transfer/RunCSV.h"
#include "transfer/RunGPX.h"
#include "transfer/RunKML.h"
#include "ui/Button.h"
#include "ui/NavigationController.h"
#include "ui/TabBarController.h"
#include "ui/TableView.h"

namespace kelvo {
namespace {

// Maps a table row to a command number, with -1 marking the end. The commands index runRecordLabel
// and select the cases in configureRunLabelsForCmd_titleLabel_dataLabel and openEditorForCmd, so a
// new number has to be added in all of them.
constexpr std::int32_t kCmdForRunRow[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, -1};
// The shorter list for a path-only run, which leaves out times, speeds, energy, competitor and
// stop detection. Row 2 here is command 6, the ascent, while row 2 of the full list is command 2,
// the stopped time.
constexpr std::int32_t cmdForPathRow[] = {0, 3, 6, 7, 9, 10, 13, 14, -1};
// Indexed by command, not by row. The empty entries 1, 5 and 8 have titles that depend on the
// activity or on a setting, and are filled in when the label is configured.
constexpr const char* runRecordLabel[15] = {"startedLabel",
                                            "",
                                            "stoppedTimeLabel",
                                            "distanceLabel",
                                            "averageLabel",
                                            "",
                                            "ascentLabel",
                                            "descentLabel",
                                            "",
                                            "routeLabel",
                                            "activityLabel",
                                            "competitorLabel",
                                            "stopDetectionLabel",
                                            "officialLabel",
                                            "notesLabel"};

// The digits the pickers show.
constexpr std::int32_t gPlacesLeftDistanceMajor = 3, gPlacesRightDistanceMajor = 2;
constexpr std::int32_t gPlacesLeftSpeedMajor = 3, gPlacesRightSpeedMajor = 2;
// Whole numbers of up to five digits, shared by the ascent, descent and energy pickers.
constexpr std::int32_t gPlacesLeftZeroDecimalsNumber = 5, gPlacesRightZeroDecimalsNumber = 0;

// Used both as the width of the value label and as the wrapping width in notesHeight. If the two
// differed, the measured height would no longer fit the wrapped notes.
constexpr float kNotesWidth = 165;
// Distance between the tops of two label pairs when one cell holds the whole run.
constexpr float kLabelPitch = 22;

// Counts the entries before the negative end mark: 15 for the full list and 8 for the path-only
// one. An array without that mark would be read past its end.
std::int32_t arrayCounter(const std::int32_t* values) {
  std::int32_t n = 0;
  while (values[n] >= 0) ++n;
  return n;
}

// One way to send the run by mail: the key of its button, the text for the log, and whether the
// file is attached to the mail.
struct ExportForm {
  const char* buttonKey;
  const char* logMessage;
  bool attach;
};
// The order is a contract: emailExport adds the buttons in this order, and the tapped index
// becomes the export type that exportRunData tests by number. Types 1 and 2 are GPX, 5 and 6 CSV,
// and the rest KML.
constexpr ExportForm kExportForms[7] = {
    {"GoogleMapsURL", "googleMapsURL", false}, {"GPXFileAttachment", "gpxFileAttachment", true},
    {"GPXFileURL", "gpxFileURL", false},       {"KMLFileAttachment", "kmlFileAttachment", true},
    {"KMLFileURL", "kmlFileURL", false},       {"CSVFileAttachment", "csvFileAttachment", true},
    {"CSVFileURL", "csvFileURL", false},
};

}  // namespace

// Opens a stored run. The route ID of -2 remains only if no row is found for the run.
RoutesRunVC::RoutesRunVC(std::int32_t runID) : ui::TableViewController(ui::kTableViewStyleGrouped) {
  commonInit();
  isAdd_ = false;
  runID_ = runID;
  routeID_ = -2;
  loadRouteAndRun();
  navigationItem()->setRightBarButtonItem(editButtonItem());
}

// Prepares a run that has no database row yet, so runID_ is -1 until the screen closes. A negative
// route argument means the selected route; a missing date or time zone means now and the default
// zone.
RoutesRunVC::RoutesRunVC(AddTag, std::int32_t routeIDArg, std::optional<ns::Date> date,
                         std::optional<ns::TimeZone> timeZone)
    : ui::TableViewController(ui::kTableViewStyleGrouped) {
  commonInit();
  isAdd_ = true;
  runID_ = -1;
  routeID_ = routeIDArg < 0 ? Route::selectedRouteID() : routeIDArg;
  routeName_ = routeID_ >= 0 ? Route::nameForRouteID(routeID_) : std::nullopt;
  // Has to be set before the special runs are looked up below, because speedBased() reads
  // activityID_.
  activityID_ = Route::activityIDForRouteID(routeID_);
  startTime_ = date.value_or(ns::Clock::now());
  startTimeZone_ = timeZone.value_or(ns::TimeZone::defaultTimeZone());
  notes_.clear();
  isAddRunEditFlags_ = 0;
  // Tests the argument, not routeID_: with -1 passed and route 5 selected, the run gets route 5
  // and its name but no figures filled in.
  if (routeIDArg > 0) {
    SpecialRuns special = SpecialRunsInvalid;
    Route::getSpecialRuns_routeID_speedBased_includeCurrentLiveRun(&special, routeIDArg, speedBased(), false);
    // The best run of the route lends its distance, ascent and descent as starting values. Its
    // times are not copied, as those are what the user is expected to enter.
    if (special.best > 0) {
      SQLStatement stmt("SELECT distance, ascent, descent FROM run WHERE runID = ?");
      stmt.bindInt(special.best);
      if (stmt.step() == SQLITE_ROW) {
        distance_ = stmt.columnDouble();
        ascent_ = stmt.columnDouble();
        descent_ = stmt.columnDouble();
      }
      stmt.reset();
    }
  }
  cancelButton_ =
      std::make_shared<ui::BarButtonItem>(ui::kBarButtonSystemItemCancel, this, [this](ns::Object*) { cancel(); });
  saveButton_ =
      std::make_shared<ui::BarButtonItem>(ui::kBarButtonSystemItemSave, this, [this](ns::Object*) { save(); });
  navigationItem()->setLeftBarButtonItem(cancelButton_);
  navigationItem()->setRightBarButtonItem(saveButton_);
}

// The way to create a screen for a new run. Editing is switched on once the object is owned by a
// shared_ptr, and without animation, so setEditing_animated reloads the table instead of animating
// sections that add mode does not have.
std::shared_ptr<RoutesRunVC> RoutesRunVC::initAddRunWithRouteID_andDate_andTZ(std::int32_t routeID,
                                                                              std::optional<ns::Date> date,
                                                                              std::optional<ns::TimeZone> timeZone) {
  std::shared_ptr<RoutesRunVC> vc(new RoutesRunVC(AddTag{}, routeID, date, timeZone));
  vc->setEditing_animated(true, false);
  return vc;
}

// The editors, sheets and alerts are shared with whatever presents them and may outlive this
// screen, so each one's delegate is cleared before the screen is gone. A new member that takes
// this object as delegate needs a line here too.
RoutesRunVC::~RoutesRunVC() {
  if (numberPickerVCDistance_) numberPickerVCDistance_->setDelegate(nullptr);
  if (numberPickerVCAscent_) numberPickerVCAscent_->setDelegate(nullptr);
  if (numberPickerVCDescent_) numberPickerVCDescent_->setDelegate(nullptr);
  if (numberPickerVCCalories_) numberPickerVCCalories_->setDelegate(nullptr);
  if (numberPickerVCMaxSpeed_) numberPickerVCMaxSpeed_->setDelegate(nullptr);
  if (datePickerVCStartTime_) datePickerVCStartTime_->setDelegate(nullptr);
  if (timePickerVCRunTime_) timePickerVCRunTime_->setDelegate(nullptr);
  if (timePickerVCStoppedTime_) timePickerVCStoppedTime_->setDelegate(nullptr);
  if (timePickerVCMinPace_) timePickerVCMinPace_->setDelegate(nullptr);
  if (composeVCNotes_) composeVCNotes_->setDelegate(nullptr);
  if (chooseVCOfficial_) chooseVCOfficial_->setDelegate(nullptr);
  if (chooseVCStopDetection_) chooseVCStopDetection_->setDelegate(nullptr);
  if (emailActionSheet_) emailActionSheet_->setDelegate(nullptr);
  if (mailSheet_) mailSheet_->setMailComposeDelegate(nullptr);
  // Running link requests are cancelled as well, since their answer would have no one left to
  // receive it.
  for (auto* request : {&shortenURLRunDataExport_, &shortenURLShare_, &shortenURLCalendarSync_})
    if (*request) {
      (*request)->setDelegate(nullptr);
      (*request)->cancel();
    }
  for (auto* alert : {&deleteAlert_, &reviewAlert_, &cantReviewAlert_, &calendarSyncAlert_})
    if (*alert) (*alert)->setDelegate(nullptr);
}

// Shared by both constructors and called first: notesHeight and the cells depend on these fonts.
void RoutesRunVC::commonInit() {
  dateFormatter_.setDateStyle(ns::DateFormatterStyle::Medium);
  dateFormatter_.setTimeStyle(ns::DateFormatterStyle::Short);
  dataLabelFont_ = gfx::Font::boldSystemFontOfSize(16);
  dataLabelItalicsFont_ = gfx::Font::fontWithName_size("Helvetica-BoldOblique", 16);
}

// Fills the fields from the run's row. Without a row the fields keep the values they had.
void RoutesRunVC::loadRouteAndRun() {
  SQLStatement stmt(
      "SELECT routeID, activityID, startTime, startTimeZone, runTime, stoppedTime, distance, ascent, descent, "
      "calories, notes FROM run WHERE runID = ?");
  stmt.bindInt(runID_);
  if (stmt.step() == SQLITE_ROW) {
    // The column calls take no index and move on by one each time, so their order has to match the
    // SELECT list exactly.
    routeID_ = stmt.columnInt();
    activityID_ = stmt.columnInt();
    startTime_ = stmt.columnNSDate().value_or(ns::Date());
    startTimeZone_ = stmt.columnNSTimeZone().value_or(ns::TimeZone::defaultTimeZone());
    runTime_ = stmt.columnDouble();
    stoppedTime_ = stmt.columnDouble();
    distance_ = stmt.columnDouble();
    ascent_ = stmt.columnDouble();
    descent_ = stmt.columnDouble();
    calories_ = stmt.columnDouble();
    notes_ = stmt.columnNSString();
  }
  stmt.reset();
  routeName_ = Route::nameForRouteID(routeID_);
  // Maximum speed and minimum pace are not in the query above; they come from this helper. The
  // descent just read is likewise replaced by the helper's result.
  Run::getMaxSpeed_minPace_forRun_recomputeAndUpdate(&maxSpeed_, &minPace_, runID_, true);
  descent_ = Run::getDescentForRun_recomputeAndUpdate(runID_, true);
}

// Decides between speed and pace for display, editors and graphs. An unknown activity counts as
// speed-based.
bool RoutesRunVC::speedBased() const {
  const auto activity = Activity::activityWithID(activityID_);
  return activity ? activity->speedBased() : true;
}

// The unit system belongs to the activity; the app-wide setting steps in when the activity is
// unknown.
std::int32_t RoutesRunVC::distanceMeasure() const {
  const auto activity = Activity::activityWithID(activityID_);
  return activity ? activity->distanceMeasure() : gAppDistanceMeasure;
}

// A new run is never path-only, and the check on isAdd_ comes first so that no lookup is made with
// the ID -1.
bool RoutesRunVC::isPathOnly() const { return !isAdd_ && Run::getPathOnlyForRun(runID_); }

std::int32_t RoutesRunVC::numRunRows() const { return arrayCounter(isPathOnly() ? cmdForPathRow : kCmdForRunRow); }

// Returns -1 for a row outside the current list, which the label and editor switches both treat as
// nothing to do.
std::int32_t RoutesRunVC::cmdForRunRow(std::int32_t row) const {
  if (row < 0 || row >= numRunRows()) return -1;
  return (isPathOnly() ? cmdForPathRow : kCmdForRunRow)[row];
}

// Height of the notes text when wrapped in the value column. Empty notes take 23, the same as one
// plain line in the details cell; the 10000 is just a bound high enough not to cut the text.
float RoutesRunVC::notesHeight() const {
  if (notes_.empty()) return 23;
  return gfx::sizeWithFont_constrainedToSize_lineBreakMode(notes_, dataLabelFont_, gfx::Size{kNotesWidth, 10000},
                                                           gfx::kLineBreakModeWordWrap)
      .height;
}

// Turns a command into a title and a formatted value and writes them to the labels, either of
// which may be null. Values come from the member fields, except competitor, stop detection and
// official state, which are looked up for runID_ each time.
void RoutesRunVC::configureRunLabelsForCmd_titleLabel_dataLabel(std::int32_t cmd, ui::Label* titleLabel,
                                                                ui::Label* dataLabel) {
  const auto activity = Activity::activityWithID(activityID_);
  const auto type = activity ? activity->activityType() : nullptr;
  const std::int32_t measure = distanceMeasure();
  const bool speed = speedBased();
  // The bounds check lets -1 through as an empty title and value, so a cell with no command is
  // simply blank.
  std::string title = cmd >= 0 && cmd < 15 && *runRecordLabel[cmd] ? LocStr(runRecordLabel[cmd]) : "";
  std::string value;
  bool italic = false;
  switch (cmd) {
    case 0: {
      // The formatter is shared, so the run's own zone is set before each use. The start then
      // reads as local time where the run took place.
      dateFormatter_.setTimeZone(startTimeZone_);
      value = dateFormatter_.stringFromDate(startTime_);
      break;
    }
    case 1:
      title = type ? type->activityTypeLocStrWithFormat("%@TimeLower") : "";
      // Unlimited: an imported ride may be longer than 99:59:59, which the limited form shows as 0:00.
      value = TimeIntervalFormatter::stringFromTimeInterval_unlimited(runTime_, true);
      break;
    case 2: value = TimeIntervalFormatter::stringFromTimeInterval_unlimited(stoppedTime_, true); break;
    case 3: value = DistanceMajorString(measure, distance_, false, true, false); break;
    case 4:
      // The average is derived from distance and time on each call and is not stored, which is why
      // it has no editor.
      value = speed ? SpeedMajorString(measure, ComputeSpeed(distance_, runTime_), true)
                    : PaceMajorString(measure, ComputePace(distance_, runTime_), true);
      break;
    case 5:
      title = LocStr(speed ? "fastestSpeedLabel" : "fastestPaceLabel");
      value = speed ? SpeedMajorString(measure, maxSpeed_, true) : PaceMajorString(measure, minPace_, true);
      break;
    case 6: value = DistanceMinorString(measure, ascent_, true, false); break;
    case 7: value = DistanceMinorString(measure, descent_, true, false); break;
    case 8:
      title = LocStr(gAppUseCalories ? "caloriesLabel" : "energyBurnLabel");
      value = CaloriesString(calories_, true);
      break;
    case 9:
      value = routeName_.value_or("");
      // An ID of 0 or less is not a stored route, so its name is set apart in italics.
      italic = routeID_ <= 0;
      break;
    case 10: value = activity ? activity->name() : ""; break;
    case 11: {
      const std::int32_t competitorID = Run::getCompetitorIDForRun(runID_);
      const auto competitor = Competitor::competitorWithCompetitorID(competitorID);
      value = competitor ? competitor->name() : "";
      // Competitor 0 stands for the user and is shown in italics, with a standard word if it has
      // no name.
      if (competitorID == 0) {
        italic = true;
        if (value.empty()) value = LocStr("CompetitorMe");
      }
      break;
    }
    case 12: value = LocStr(Run::getStopDetection(runID_) ? "On" : "Off"); break;
    case 13: value = LocStr(runID_ == Route::getOfficialRunIDForRouteID(routeID_) ? "Yes" : "No"); break;
    case 14: value = notes_; break;
    default: break;
  }
  if (titleLabel) titleLabel->setText(title);
  if (dataLabel) {
    // The font is set in both cases because labels are reused; otherwise a label that was once
    // italic would stay so.
    dataLabel->setFont(italic ? dataLabelItalicsFont_ : dataLabelFont_);
    dataLabel->setText(value);
  }
}

// Builds the splits on first use and keeps them, so the repeated calls from the row methods do not
// load them again. A run without a stored ID has none.
bool RoutesRunVC::hasSplits() {
  if (isAdd_ || runID_ <= 0) return false;
  if (!runSplits_) runSplits_ = std::make_unique<RunSplits>(runID_);
  return runSplits_->count() > 0;
}

// Maps an action row to 0 export, 1 share, 2 splits or 3 calendar, closing the gap when one is
// missing. With a calendar but no splits, row 2 gives 3 and row 3 gives -1; with both, they give 2
// and 3.
std::int32_t RoutesRunVC::generalCmdForRow(std::int32_t row) {
  const bool splits = hasSplits();
  const bool calendar = CalendarSettings::osSupportsCalendar();
  switch (row) {
    case 0: return 0;
    case 1: return 1;
    case 2: return splits ? 2 : calendar ? 3 : -1;
    case 3: return splits && calendar ? 3 : -1;
    default: return -1;
  }
}

// Has to agree with generalCmdForRow, which gives a command for each row counted here: two fixed
// rows plus one each for splits and calendar. A path-only run keeps just the export row.
std::int32_t RoutesRunVC::numActionRows() {
  if (isPathOnly()) return 1;
  return 2 + (hasSplits() ? 1 : 0) + (CalendarSettings::osSupportsCalendar() ? 1 : 0);
}

std::string RoutesRunVC::actionRowText(std::int32_t row) {
  static constexpr const char* kKeys[4] = {"EmailExport", "Share", "SplitsTitle", "SyncWithCalendar"};
  const std::int32_t cmd = generalCmdForRow(row);
  return cmd >= 0 ? LocStr(kKeys[cmd]) : "";
}

// --- Flags, calories and writing -------------------------------------------------------------

void RoutesRunVC::addRunEditFlags(std::int32_t flags) {
  // A new run has no row to mark, so its flags gather in memory and insertRun passes them on. For
  // a stored run they go straight to the database. The flags record which values were set by hand.
  if (isAdd_)
    isAddRunEditFlags_ |= flags;
  else
    Run::addRunEditFlags_forRun(flags, runID_);
}

// The reverse of addRunEditFlags, with the same split between memory and database.
void RoutesRunVC::clearRunEditFlags(std::int32_t flags) {
  if (isAdd_)
    isAddRunEditFlags_ &= ~flags;
  else
    Run::clearRunEditFlags_forRun(flags, runID_);
}

std::int32_t RoutesRunVC::getRunEditFlags() { return isAdd_ ? isAddRunEditFlags_ : Run::getRunEditFlagsForRun(runID_); }

// Recomputes the energy after a change to something it depends on. The caller has to store the new
// distance, time, ascent or activity in the fields first, because they are read here.
void RoutesRunVC::updateCalories() {
  // Energy typed in by the user is kept; entering 0 in caloriesAccepted lifts this block.
  if (getRunEditFlags() & kRunEditFlagCalories) return;
  double kcal = 0;
  // A stored run is first given to the full calculation. If that fails, or the run is new, the
  // energy is estimated from averages: the rate for the mean speed and climb, times the run time.
  // A distance of 10000 in a time of 3600 is taken as a steady 2.78.
  if (isAdd_ || !Run::calculateCaloriesForRun_flat_pCalories(runID_, false, &kcal)) {
    kcal = 0;
    // Guards the divisions below and leaves the energy at 0 when time or distance is missing.
    if (runTime_ > 0 && distance_ > 0) {
      const auto activity = Activity::activityWithID(activityID_);
      const double climbSpeed = ascent_ > 0 ? ascent_ / runTime_ : 0;
      kcal = Calories::caloriesPerSecondForSpeed_weight_activityTypeID_climbSpeed(
                 distance_ / runTime_, gWeight, activity ? activity->activityTypeID() : 0, climbSpeed) *
             runTime_;
    }
  }
  // The fields hold calories even when kilojoules are shown. The limit is therefore about one unit
  // of what the user sees, and smaller differences are dropped without a write.
  const double threshold = gAppUseCalories ? 1 : gCaloriesPerKilojouleSlightlyLess;
  if (std::fabs(kcal - calories_) >= threshold) {
    calories_ = kcal;
    updateRun();
  }
}

// Writes the editable fields of a stored run and tells the rest of the app. The route, time zone,
// edit flags, official state and stop detection are not part of this statement; those that can be
// edited here have their own setters.
void RoutesRunVC::updateRun() {
  // Lets the editors call this without asking about the mode; a new run is written later by
  // insertRun.
  if (isAdd_) return;
  SQLStatement stmt(
      "UPDATE run SET activityID=?, startTime=?, runTime=?, stoppedTime=?, distance=?, ascent=?, descent=?, "
      "calories=?, notes=? WHERE runID=?");
  // The binds take no index either: their order has to follow the question marks, with runID last
  // for the WHERE clause.
  stmt.bindInt(activityID_);
  stmt.bindNSDate(startTime_);
  stmt.bindDouble(runTime_);
  stmt.bindDouble(stoppedTime_);
  stmt.bindDouble(distance_);
  stmt.bindDouble(ascent_);
  stmt.bindDouble(descent_);
  stmt.bindDouble(calories_);
  stmt.bindNSString(notes_);
  stmt.bindInt(runID_);
  stmt.step();
  stmt.reset();
  Run::setMaxSpeed_minPace_forRun(maxSpeed_, minPace_, runID_);
  // Posted after the row and the speeds are written, so that listeners who read the run again find
  // the new values.
  ns::NotificationCenter::defaultCenter().post(kRunActivityChangedNotification, ns::Value(runID_));
  ns::NotificationCenter::defaultCenter().post(kRunStopDetectionChangedNotification, ns::Value(runID_));
  updateRunCalendarSync();
}

// Refreshes the calendar entry of a run that already has one; it does not create one. The user did
// not ask for this directly, so only a failure raises an alert.
void RoutesRunVC::updateRunCalendarSync() {
  if (isAdd_ || !CalendarSettings::osSupportsCalendar()) return;
  if (!Run::getCalendarEventIDForRun(runID_).empty())
    Run::setCalendarEventForRun_alertOnSuccess_alertOnFailure(runID_, false, true);
}

// Creates the database row for a typed-in run from the fields and the flags collected so far.
void RoutesRunVC::insertRun() {
  const std::int32_t newRunID = Run::
      addRunWithRouteID_activityID_startTime_runTime_stoppedTime_distance_ascent_descent_calories_weight_official_runEditFlags_coordinateHasSpeed_altitudeHasClimbSpeed(
          routeID_, activityID_, startTime_, runTime_, stoppedTime_, distance_, ascent_, descent_, calories_, gWeight,
          false, isAddRunEditFlags_, true, true);
  // Without a valid ID there is no row for the speeds, notes or calendar entry that follow.
  if (newRunID <= 0) {
    applog("RoutesRunVC insertRun", "the run could not be added");
    return;
  }
  // The insert call takes neither maximum speed, minimum pace nor notes, so these are added once
  // the new ID is known.
  Run::setMaxSpeed_minPace_forRun(maxSpeed_, minPace_, newRunID);
  SQLStatement stmt("UPDATE run SET notes=? WHERE runID=?");
  stmt.bindNSString(notes_);
  stmt.bindInt(newRunID);
  stmt.step();
  stmt.reset();
  // A new run has no calendar entry to refresh, so here the sync setting decides, unlike in
  // updateRunCalendarSync.
  if (CalendarSettings::osSupportsCalendar() && CalendarSettings::syncEnabled())
    Run::setCalendarEventForRun_alertOnSuccess_alertOnFailure(newRunID, false, true);
}

// Acts only for a new run, since edits to a stored run are written as each editor closes.
void RoutesRunVC::save() {
  if (!isAdd_) return;
  insertRun();
  // Closing the screen may release its last owner while this method is still running on it, so a
  // reference is held until the next pass of the run loop.
  KeepAliveUntilNextPass(weak_from_this().lock());
  dismissModalViewControllerAnimated(true);
}

// A new run is dropped, as nothing has been written yet. For a stored run this only leaves the
// screen; edits already accepted stay.
void RoutesRunVC::cancel() {
  KeepAliveUntilNextPass(weak_from_this().lock());
  if (isAdd_) {
    dismissModalViewControllerAnimated(true);
  } else if (auto* nav = navigationController()) {
    nav->popViewControllerAnimated(true);
  }
}

// --- Modes and the table -----------------------------------------------------------------------

void RoutesRunVC::setEditing_animated(bool editing, bool animated) {
  // Read before the base class changes it, to tell a real switch from a repeated call.
  const bool was = isEditing();
  ui::TableViewController::setEditing_animated(editing, animated);
  // While a stored run is edited, the back button is hidden so that editing has to be ended first.
  if (!isAdd_) navigationItem()->setHidesBackButton_animated(editing, animated);
  // Without this, a repeated call would delete and insert sections that the table does not have in
  // that state.
  if (was == editing) return;
  auto table = tableView();
  if (animated) {
    // The removed and inserted sections have to match numberOfSectionsInTableView, which gives
    // four for viewing and two for editing. The base call above has already changed isEditing(),
    // so the table sees the new count when the updates end.
    table->beginUpdates();
    if (editing) {
      table->deleteSections_withRowAnimation({0, 1, 2, 3}, ui::kTableViewRowAnimationTop);
      table->insertSections_withRowAnimation({0, 1}, ui::kTableViewRowAnimationTop);
    } else {
      table->deleteSections_withRowAnimation({0, 1}, ui::kTableViewRowAnimationTop);
      table->insertSections_withRowAnimation({0, 1, 2, 3}, ui::kTableViewRowAnimationTop);
    }
    table->endUpdates();
  } else {
    table->reloadData();
  }
}

// Besides the title and bar, this picks up the results of the route and activity screens, which
// are read on return and not through a delegate.
void RoutesRunVC::viewWillAppear(bool) {
  setTitle(isAdd_ ? ns::format(LocStr("AddRunFmt").c_str(), Activity::activityWithID(activityID_)
                                                                ? Activity::activityWithID(activityID_)->name()
                                                                : std::string())
                  : LocStr("Info"));
  if (auto* nav = navigationController()) nav->navigationBar()->setBarStyle(ui::kBarStyleBlack);
  // A table in editing mode ignores taps by default, but here tapping a row is how its editor
  // opens.
  tableView()->setAllowsSelectionDuringEditing(true);
  // A negative ID means no route was chosen. In that case the selector is kept until it is
  // replaced or a choice is found.
  if (selectRouteVC_ && selectRouteVC_->routeID() >= 0) {
    routeID_ = selectRouteVC_->routeID();
    // Dropped once read, so that coming back from another editor does not apply the same choice
    // again.
    selectRouteVC_.reset();
    // A new run keeps the route in routeID_ until it is inserted; a stored run is moved at once
    // and its calendar entry refreshed.
    if (!isAdd_) {
      Run::setRoute_forRun(routeID_, runID_);
      updateRunCalendarSync();
    }
    routeName_ = Route::nameForRouteID(routeID_);
  }
  if (selectActivityVC_) {
    const std::int32_t picked = selectActivityVC_->activityID();
    selectActivityVC_.reset();
    // Skips a screen closed without a choice and a choice equal to the current activity, so the
    // energy is not recomputed for nothing.
    if (picked >= 0 && picked != activityID_) {
      activityID_ = picked;
      updateCalories();
      updateRunCalendarSync();
    }
  }
  // Editors change the fields while this table is covered, so all rows are drawn again.
  tableView()->reloadData();
}

void RoutesRunVC::viewDidAppear(bool) { Analytics::logEvent("vdaRoutesRunVC"); }

// Viewing has four sections: details, actions, map and graphs. Editing has the fields and the
// Delete button, and a new run has only the fields, as there is nothing to delete.
std::optional<std::int32_t> RoutesRunVC::numberOfSectionsInTableView(ui::TableView*) {
  if (isAdd_) return 1;
  return isEditing() ? 2 : 4;
}

// While editing, each field has a row of its own; while viewing, a single cell holds all fields.
std::int32_t RoutesRunVC::tableView_numberOfRowsInSection(ui::TableView*, std::int32_t section) {
  if (isAdd_ || isEditing()) return section == 0 ? numRunRows() : 1;
  return section == 1 ? numActionRows() : 1;
}

std::optional<float> RoutesRunVC::tableView_heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath& indexPath) {
  if (isAdd_ || isEditing()) {
    // The notes are the last row in both command lists, so the last index can stand for them. The
    // extra 22 is room around the text; with empty notes the row is 45 high.
    if (indexPath.section == 0 && indexPath.row == numRunRows() - 1) return notesHeight() + 22;
    return 44.0f;
  }
  switch (indexPath.section) {
    // One line of 23 for each field but the notes, which use their own height. A full run with
    // empty notes gives 23 * 14 + 23 = 345, a path-only one 23 * 7 + 23 = 184.
    case 0: return 23 * static_cast<float>(numRunRows() - 1) + notesHeight();
    case 1: return 44.0f;
    // The map and graph views are 280 high with a margin of 10 above and below.
    default: return 300.0f;
  }
}

// A cell is built once by configureCell_forIndexPath and filled on each use by
// loadCell_forIndexPath. Anything that can change belongs in the second.
std::shared_ptr<ui::TableViewCell> RoutesRunVC::tableView_cellForRowAtIndexPath(ui::TableView* table,
                                                                                const ui::IndexPath& indexPath) {
  const bool editing = isAdd_ || isEditing();
  // Mode, section and row are all part of the identifier, so a reused cell has the subviews its
  // place needs. Row 14 of the fields gives RoutesTabRun1014 when editing; the action in row 2
  // gives RoutesTabRun012 when viewing.
  const std::string identifier = ns::format("RoutesTabRun%d%d%d", editing ? 1 : 0, indexPath.section, indexPath.row);
  auto cell = table->dequeueReusableCellWithIdentifier(identifier);
  if (!cell) {
    cell = std::make_shared<ui::TableViewCell>(ui::kTableViewCellStyleDefault, identifier);
    configureCell_forIndexPath(cell.get(), indexPath);
  }
  loadCell_forIndexPath(cell.get(), indexPath);
  return cell;
}

// Creates the subviews of a new cell: label pairs, the Delete button, or the gray panel for map
// and graphs. Action rows need nothing extra, as they use the cell's own text label.
void RoutesRunVC::configureCell_forIndexPath(ui::TableViewCell* cell, const ui::IndexPath& indexPath) {
  const bool editing = isAdd_ || isEditing();
  if (indexPath.section == 0) {
    const std::int32_t pairs = editing ? 1 : numRunRows();
    const float top = editing ? 13 : 4;
    for (std::int32_t i = 0; i < pairs; ++i) {
      // For the details cell, pair 3 starts at 4 + 22 * 3 = 70. An editing cell has one pair, set
      // at 13 in its 44 high row.
      const float y = top + kLabelPitch * static_cast<float>(i);
      auto title = std::make_shared<ui::Label>(gfx::Rect{{10, y}, {80, 20}});
      title->setFont(gfx::Font::boldSystemFontOfSize(12));
      title->setTextColor(UIColorFromKelvoColor(gKelvoColorLabelBlue));
      title->setHighlightedTextColor(gfx::Color::whiteColor());
      title->setTextAlignment(gfx::kTextAlignmentRight);
      title->setBackgroundColor(gfx::Color::clearColor());
      // Tags 300 and up mark titles, 400 and up mark values; loadCell_forIndexPath finds the
      // labels again by these numbers.
      title->setTag(300 + i);
      cell->contentView()->addSubview(title);
      auto data = std::make_shared<ui::Label>(gfx::Rect{{100, y - 1}, {kNotesWidth, 20}});
      data->setFont(dataLabelFont_);
      data->setHighlightedTextColor(gfx::Color::whiteColor());
      data->setTextAlignment(gfx::kTextAlignmentLeft);
      data->setBackgroundColor(gfx::Color::clearColor());
      data->setTag(400 + i);
      cell->contentView()->addSubview(data);
    }
    if (!editing) cell->setSelectionStyle(ui::kTableViewCellSelectionStyleBlue);
    return;
  }
  if (editing) {
    // The Delete button.
    auto button = ui::Button::buttonWithType(ui::kButtonTypeCustom);
    button->setFrame(gfx::Rect{{0, 0}, {300, 45}});
    button->setTitle_forState(LocStr("DeleteRunButton"), ui::kControlStateNormal);
    button->setFont(gfx::Font::fontWithName_size("HelveticaNeue-Bold", 21));
    button->setTitleShadowColor_forState(gfx::Color::darkGrayColor(), ui::kControlStateNormal);
    button->titleLabel()->setShadowOffset(gfx::Size{0, -0.5f});
    button->setBackgroundImage_forState(gfx::Image::imageNamed("redwidebutton.png"), ui::kControlStateNormal);
    button->addTarget_action_forControlEvents(
        this, [this](ns::Object*) { deleteButtonPushed(); }, ui::kControlEventTouchUpInside);
    cell->contentView()->addSubview(button);
    cell->setAccessoryType(ui::kTableViewCellAccessoryNone);
    // The button fills the cell and shows its own pressed state, so the row is not highlighted
    // too.
    cell->setSelectionStyle(ui::kTableViewCellSelectionStyleNone);
    return;
  }
  if (indexPath.section >= 2) {
    // A plain panel of the same size and place as the map or graphs, seen until they are added
    // over it.
    auto background = std::make_shared<ui::View>(gfx::Rect{{10, 10}, {280, 280}});
    background->setOpaque(true);
    background->setBackgroundColor(UIColorFromKelvoColor(gKelvoColorGrayC0));
    cell->contentView()->addSubview(background);
    // The loading runs later, when the cell may already be gone. A weak reference lets that step
    // do nothing instead of keeping the cell alive.
    std::weak_ptr<ui::TableViewCell> weakCell = std::static_pointer_cast<ui::TableViewCell>(cell->shared_from_this());
    const bool map = indexPath.section == 2;
    // After the table is drawn: the map and the graphs take a while.
    perform_.after(0, map ? "loadMapIntoCell" : "loadGraphsIntoCell", [this, weakCell, map] {
      if (auto held = weakCell.lock()) {
        if (map)
          loadMapIntoCell(held.get());
        else
          loadGraphsIntoCell(held.get());
      }
    });
  }
}

// Fills a new or reused cell with current values. The Delete, map and graph cells need no refresh
// here.
void RoutesRunVC::loadCell_forIndexPath(ui::TableViewCell* cell, const ui::IndexPath& indexPath) {
  const bool editing = isAdd_ || isEditing();
  if (indexPath.section == 0) {
    // An editing cell has one pair, tagged 300 and 400 whatever its row, so the row is added
    // through first. The details cell starts at 0 and runs through all pairs: pair i shows the
    // command of row i.
    const std::int32_t first = editing ? indexPath.row : 0;
    const std::int32_t pairs = editing ? 1 : numRunRows();
    for (std::int32_t i = 0; i < pairs; ++i) {
      auto* title = dynamic_cast<ui::Label*>(cell->contentView()->viewWithTag(300 + i));
      auto* data = dynamic_cast<ui::Label*>(cell->contentView()->viewWithTag(400 + i));
      const std::int32_t cmd = cmdForRunRow(first + i);
      configureRunLabelsForCmd_titleLabel_dataLabel(cmd, title, data);
      if (!data) continue;
      if (cmd == 14) {
        // Only the height changes: the label grows with the notes to the same value the row height
        // was computed from.
        gfx::Rect frame = data->frame();
        frame.size.height = notesHeight();
        data->setFrame(frame);
        data->setNumberOfLines(0);
        data->setLineBreakMode(gfx::kLineBreakModeWordWrap);
        data->setAdjustsFontSizeToFitWidth(false);
      } else {
        // Other values stay on one line and shrink to fit, since their row height is fixed.
        data->setNumberOfLines(1);
        data->setAdjustsFontSizeToFitWidth(true);
      }
    }
    if (editing) {
      // Command 4, the average, follows from distance and time and has no case in
      // openEditorForCmd, so its row shows no arrow and no highlight.
      const bool opens = cmdForRunRow(indexPath.row) != 4;
      cell->setAccessoryType(opens ? ui::kTableViewCellAccessoryDisclosureIndicator : ui::kTableViewCellAccessoryNone);
      // A table in editing mode shows this accessory instead of the normal one, so both are set to
      // look the same in either state.
      cell->setEditingAccessoryType(opens ? ui::kTableViewCellAccessoryDisclosureIndicator
                                          : ui::kTableViewCellAccessoryNone);
      cell->setSelectionStyle(opens ? ui::kTableViewCellSelectionStyleBlue : ui::kTableViewCellSelectionStyleNone);
    }
    return;
  }
  if (indexPath.section == 1 && !editing) {
    const std::int32_t cmd = generalCmdForRow(indexPath.row);
    cell->textLabel()->setText(actionRowText(indexPath.row));
    // The calendar row asks a question in place and opens no further screen, so it looks like a
    // button: centered and without an arrow.
    cell->textLabel()->setTextAlignment(cmd == 3 ? gfx::kTextAlignmentCenter : gfx::kTextAlignmentLeft);
    cell->setAccessoryType(cmd == 3 ? ui::kTableViewCellAccessoryNone : ui::kTableViewCellAccessoryDisclosureIndicator);
  }
}

// Draws the run's path and, if the route has an official run, that run's path too. It is called
// once per cell, after the table has been shown.
void RoutesRunVC::loadMapIntoCell(ui::TableViewCell* cell) {
  auto mapView = std::make_shared<MapView>(gfx::Rect{{10, 10}, {280, 280}});
  // The map is a still preview: a tap on the row leads to the full map, and dragging is left to
  // the table.
  mapView->setZoomEnabled(false);
  mapView->setScrollEnabled(false);
  cell->contentView()->addSubview(mapView);
  const auto path = RunCoordsByTime::initWithRunID(runID_);
  // Routes with an ID of 0 or less have no official run to look up; -1 then keeps the official
  // path null.
  const std::int32_t officialRunID = routeID_ > 0 ? Route::getOfficialRunIDForRouteID(routeID_) : -1;
  const auto officialPath = officialRunID > 0 ? RunCoordsByTime::initWithRunID(officialRunID) : nullptr;
  auto items = std::make_shared<MapViewItems>();
  if (path) {
    auto item = MapViewItems::mapViewItemPathCurrentWithPoints(path);
    // The run's own path sets the area to be shown, so a longer official path does not shrink it.
    items->setLimitPath(item);
    items->addPath(item);
  }
  if (officialPath) items->addPath(MapViewItems::mapViewItemPathOfficialWithPoints(officialPath));
  if (path)
    MapVC::addOtherIconsForRun_mapViewItems_done(runID_, items.get(), true);
  else if (officialPath)
    MapVC::addOtherIconsForRun_mapViewItems_done(officialRunID, items.get(), true);
  // Comes last, as the bounds are computed from the paths and icons gathered above.
  mapView->updateDisplayRectDegrees_mapViewItems(items->minimumBoundsForDisplayAroundPath(true), items);
}

// Builds two graphs, speed or pace and altitude, each with the run's curve and that of the
// official run if there is one. A curve with no data is left out.
void RoutesRunVC::loadGraphsIntoCell(ui::TableViewCell* cell) {
  auto graphsView = std::make_shared<GraphsView>(gfx::Rect{{10, 10}, {280, 280}});
  cell->contentView()->addSubview(graphsView);
  const bool speed = speedBased();
  auto rate = std::make_shared<GraphsViewItems>(speed, distanceMeasure());
  auto altitude = std::make_shared<GraphsViewItems>(speed, distanceMeasure());
  double average = 0, officialAverage = 0;
  std::shared_ptr<RunDataPoints> runRate, officialRate;
  std::shared_ptr<RunAltitudeByDistance> runAltitude, officialAltitude;
  // The averages are collected along with the points because the limit below is worked out from
  // them. The final null means that the coordinates are not wanted here.
  GraphsVC::loadPaths_speedBased_pAverageRate_pRatePathPoints_pAltitudePathPoints_pCoordsByTime(
      runID_, speed, &average, &runRate, &runAltitude, nullptr);
  const std::int32_t officialRunID = routeID_ > 0 ? Route::getOfficialRunIDForRouteID(routeID_) : -1;
  if (officialRunID > 0)
    GraphsVC::loadPaths_speedBased_pAverageRate_pRatePathPoints_pAltitudePathPoints_pCoordsByTime(
        officialRunID, speed, &officialAverage, &officialRate, &officialAltitude, nullptr);
  if (runRate) rate->addPath(GraphsViewItems::graphsViewItemPathCurrentWithPoints(runRate));
  if (officialRate) rate->addPath(GraphsViewItems::graphsViewItemPathOfficialWithPoints(officialRate));
  if (runAltitude) altitude->addPath(GraphsViewItems::graphsViewItemPathCurrentWithPoints(runAltitude));
  if (officialAltitude) altitude->addPath(GraphsViewItems::graphsViewItemPathOfficialWithPoints(officialAltitude));
  // With the setting on, the top of the rate graph is capped by a value based on both averages, so
  // single spikes do not flatten the rest of the curve. A result of 0 or less means no cap.
  if (gGraphsLimitEnabled) {
    const double limit = GetYPegLimit(average, officialAverage, 0, 0, 0);
    if (limit > 0) rate->setPathsYPegLimit(static_cast<float>(limit));
  }
  graphsView->updateWithRate_altitude(rate, altitude);
}

void RoutesRunVC::tableView_didSelectRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath) {
  // Removes the highlight at once, so the row is not still marked when an editor or alert closes.
  table->deselectRowAtIndexPath_animated(indexPath, true);
  if (isAdd_ || isEditing()) {
    if (indexPath.section == 0)
      openEditorForCmd(cmdForRunRow(indexPath.row));
    else if (!isAdd_)
      deleteButtonPushed();  // the button fills the row
    return;
  }
  if (indexPath.section == 1) {
    switch (generalCmdForRow(indexPath.row)) {
      case 0: emailExport(); break;
      case 1: {
        // Sharing needs the network even when the link already exists, so the check, which tells
        // the user, comes first.
        if (IsAppOffline(true)) break;
        // A stored hash means the short link was made before, so sharing can start now. Otherwise
        // the link is requested and shortenURLSucceeded_userHash calls share() later.
        if (!Run::shortenedURLUserHashForRun(runID_).empty()) {
          share();
          break;
        }
        showActivityIndicator();
        startShortenURL(&shortenURLShare_);
        break;
      }
      case 2:
        if (auto* nav = navigationController())
          nav->pushViewController_animated(RunSplitsVC::initWithRunID(runID_), true);
        break;
      case 3: {
        // An earlier alert that is still around must not answer for the new one, so it loses its
        // delegate before the member is replaced.
        if (calendarSyncAlert_) calendarSyncAlert_->setDelegate(nullptr);
        calendarSyncAlert_ = std::make_shared<ui::AlertView>(
            LocStr("Sure"),
            ns::format(LocStr("SyncWithCalendarMessageFmt").c_str(),
                       CalendarSettings::displayNameForCalendar(CalendarSettings::calendar())),
            this, std::optional<std::string>(LocStr("Cancel")), std::vector<std::string>{LocStr("OK")});
        calendarSyncAlert_->show();
        break;
      }
      default: break;
    }
    return;
  }
  // The action section has returned above, so this leaves the details, map and graphs.
  if (indexPath.row == 0) reviewSection(indexPath.section);
}

// --- Editors -----------------------------------------------------------------------------------

void RoutesRunVC::push(std::shared_ptr<ui::ViewController> editor) {
  if (auto* nav = navigationController()) nav->pushViewController_animated(std::move(editor), true);
}

// Opens the editor for a command. Each editor is kept in a member, because the delegate methods
// tell by comparing pointers which value is being edited. The delegate is set before the push, so
// that the call made as the picker appears can fill in the current value.
void RoutesRunVC::openEditorForCmd(std::int32_t cmd) {
  const auto activity = Activity::activityWithID(activityID_);
  const auto type = activity ? activity->activityType() : nullptr;
  switch (cmd) {
    case 0:
      datePickerVCStartTime_ = std::make_shared<DatePickerVC>(LocStr("EditRunStartTime"), "", startTimeZone_);
      datePickerVCStartTime_->setDelegate(this);
      push(datePickerVCStartTime_);
      break;
    case 1:
      timePickerVCRunTime_ =
          std::make_shared<TimePickerVC>(type ? type->activityTypeLocStrWithFormat("%@Time") : std::string(), "");
      timePickerVCRunTime_->setDelegate(this);
      push(timePickerVCRunTime_);
      break;
    case 2:
      timePickerVCStoppedTime_ = std::make_shared<TimePickerVC>(LocStr("EditRunStoppedTime"), "");
      timePickerVCStoppedTime_->setDelegate(this);
      push(timePickerVCStoppedTime_);
      break;
    case 3:
      numberPickerVCDistance_ = std::make_shared<NumberPickerVC>(LocStr("EditRunDistance"), "",
                                                                 gPlacesLeftDistanceMajor, gPlacesRightDistanceMajor);
      numberPickerVCDistance_->setDelegate(this);
      push(numberPickerVCDistance_);
      break;
    case 5:
      // Speed is a decimal number and pace is a time, so the same row uses a different picker for
      // each.
      if (speedBased()) {
        numberPickerVCMaxSpeed_ = std::make_shared<NumberPickerVC>(LocStr("EditRunFastestSpeed"), "",
                                                                   gPlacesLeftSpeedMajor, gPlacesRightSpeedMajor);
        numberPickerVCMaxSpeed_->setDelegate(this);
        push(numberPickerVCMaxSpeed_);
      } else {
        timePickerVCMinPace_ = std::make_shared<TimePickerVC>(LocStr("EditRunFastestPace"), "");
        timePickerVCMinPace_->setDelegate(this);
        push(timePickerVCMinPace_);
      }
      break;
    case 6:
    case 7: {
      // A reference to the member, not a copy: the new picker has to land in numberPickerVCAscent_
      // or numberPickerVCDescent_ for the later comparison to work.
      auto& picker = cmd == 6 ? numberPickerVCAscent_ : numberPickerVCDescent_;
      picker = std::make_shared<NumberPickerVC>(LocStr(cmd == 6 ? "EditRunAscent" : "EditRunDescent"), "",
                                                gPlacesLeftZeroDecimalsNumber, gPlacesRightZeroDecimalsNumber);
      picker->setDelegate(this);
      push(picker);
      break;
    }
    case 8:
      numberPickerVCCalories_ =
          std::make_shared<NumberPickerVC>(LocStr(gAppUseCalories ? "EditRunCalories" : "EditRunEnergyBurn"), "",
                                           gPlacesLeftZeroDecimalsNumber, gPlacesRightZeroDecimalsNumber);
      numberPickerVCCalories_->setDelegate(this);
      push(numberPickerVCCalories_);
      break;
    case 9:
      // A new run has no ID to hand over, so the selector gets the current route instead. In both
      // cases viewWillAppear reads the choice.
      selectRouteVC_ = isAdd_ ? std::make_shared<SelectRouteVC>(-1, routeID_, false, false, false)
                              : std::make_shared<SelectRouteVC>(runID_, -2, false, true, false);
      push(selectRouteVC_);
      break;
    case 10:
      selectActivityVC_ = std::make_shared<SelectActivityVC>(runID_, false, true);
      push(selectActivityVC_);
      break;
    case 11:
      competitorsVC_ = CompetitorsVC::initToEditRunID(runID_);
      push(competitorsVC_);
      break;
    case 12:
      chooseVCStopDetection_ = std::make_shared<ChooseVC>(this, LocStr("SettingsStopDetection"), true);
      push(chooseVCStopDetection_);
      break;
    case 13:
      chooseVCOfficial_ = std::make_shared<ChooseVC>(this, LocStr("Official"), true);
      push(chooseVCOfficial_);
      break;
    case 14: {
      // A composer left over from an earlier tap is detached, so that only the new one can submit.
      if (composeVCNotes_) composeVCNotes_->setDelegate(nullptr);
      composeVCNotes_ = std::make_shared<ComposeVC>();
      composeVCNotes_->setDelegate(this);
      composeVCNotes_->setTitle(LocStr("EditRunNotes"));
      composeVCNotes_->setSubmitBarButtonSystemItem(ui::kBarButtonSystemItemSave);
      // The text is given here, as the composer, unlike the pickers, has no call in this class
      // that fills it in when it appears.
      composeVCNotes_->setText(notes_);
      auto nav = std::make_shared<ui::NavigationController>(composeVCNotes_);
      // Presents from the navigation controller if there is one, so the composer covers its bar as
      // well.
      ui::ViewController* presenter = navigationController();
      (presenter ? presenter : this)->presentModalViewController_animated(nav, false);
      break;
    }
    default: break;
  }
}

void RoutesRunVC::datePickerVCViewWillAppear(DatePickerVC* picker) {
  if (picker == datePickerVCStartTime_.get()) picker->setDate(startTime_);
}

// Takes over the new start time only if the wheels were moved and the result differs by at least a
// second; otherwise the run would be marked as edited for nothing.
void RoutesRunVC::datePickerVCViewWillDisappear(DatePickerVC* picker) {
  if (picker != datePickerVCStartTime_.get() || !picker->turned()) return;
  const ns::Date picked = picker->date();
  if (std::fabs(picked.timeIntervalSinceDate(startTime_)) < 1) return;
  startTime_ = picked;
  addRunEditFlags(kRunEditFlagStartTime);
  if (!isAdd_) {
    updateRun();
    Run::setShortenedURLUserHash_forRun("", runID_);
  }
}

// Converts the stored value to the unit on display. numberPickerVCViewWillDisappear does the
// reverse, so the two have to change together.
void RoutesRunVC::numberPickerVCViewWillAppear(NumberPickerVC* picker) {
  const std::int32_t measure = distanceMeasure();
  if (picker == numberPickerVCDistance_.get())
    picker->setDoubleValue(DistanceMajor(measure, distance_));
  else if (picker == numberPickerVCAscent_.get())
    picker->setDoubleValue(DistanceMinor(measure, ascent_));
  else if (picker == numberPickerVCDescent_.get())
    picker->setDoubleValue(DistanceMinor(measure, descent_));
  else if (picker == numberPickerVCCalories_.get())
    picker->setDoubleValue(gAppUseCalories ? calories_ : calories_ * gKilojoulesPerCalorie);
  else if (picker == numberPickerVCMaxSpeed_.get())
    picker->setDoubleValue(SpeedMajor(measure, maxSpeed_));
}

void RoutesRunVC::numberPickerVCViewWillDisappear(NumberPickerVC* picker) {
  // The wheels round what they are given (a hundredth of a mile is 16 m) and may hold
  // fewer digits than it: closed untouched, they leave the value and its flag as they were.
  if (!picker->turned()) return;
  const std::int32_t measure = distanceMeasure();
  const double value = picker->doubleValue();
  // The common path for distance, ascent and descent: drop a change below one stored unit,
  // otherwise store it, refresh the energy, mark the field and write the run.
  auto accept = [&](double* field, double newValue, std::int32_t bit) {
    if (std::fabs(newValue - *field) < 1) return;
    *field = newValue;
    // Needs the new field value, so it follows the assignment. It writes the run only when the
    // energy changes enough, so updateRun below is still needed.
    updateCalories();
    addRunEditFlags(bit);
    updateRun();
  };
  if (picker == numberPickerVCDistance_.get()) {
    // The display value of one stored unit is the conversion factor. If that is 0.001, a picked
    // 5.25 becomes 5250.
    accept(&distance_, value / DistanceMajor(measure, 1), kRunEditFlagDistance);
  } else if (picker == numberPickerVCAscent_.get()) {
    accept(&ascent_, value / DistanceMinor(measure, 1), kRunEditFlagAscent);
  } else if (picker == numberPickerVCDescent_.get()) {
    accept(&descent_, value / DistanceMinor(measure, 1), kRunEditFlagDescent);
  } else if (picker == numberPickerVCCalories_.get()) {
    // The picker shows kilojoules when calories are switched off, but the field holds calories.
    caloriesAccepted(gAppUseCalories ? value : value / gKilojoulesPerCalorie);
  } else if (picker == numberPickerVCMaxSpeed_.get()) {
    maxSpeed_ = value == 0 ? 0 : value * (1 / SpeedMajor(measure, 1));
    // Speed and pace are two forms of the same value under one flag; the pace is derived here so
    // that they cannot drift apart.
    minPace_ = ComputePaceFromSpeed(maxSpeed_);
    addRunEditFlags(kRunEditFlagMaxSpeedMinPace);
    updateRun();
  }
}

// Stores energy entered by hand. A value other than 0 sets the flag that stops updateCalories; 0
// clears it, so the next change of distance, time, ascent or activity computes the energy again.
void RoutesRunVC::caloriesAccepted(double kcal) {
  const double threshold = gAppUseCalories ? 1 : gCaloriesPerKilojouleSlightlyLess;
  if (std::fabs(kcal - calories_) < threshold) return;
  calories_ = kcal;
  if (kcal != 0)
    addRunEditFlags(kRunEditFlagCalories);
  else
    clearRunEditFlags(kRunEditFlagCalories);
  updateRun();
}

// Seeds the time wheels. The pace is converted to the unit on display, the other two are plain
// seconds.
void RoutesRunVC::timePickerVCViewWillAppear(TimePickerVC* picker) {
  if (picker == timePickerVCRunTime_.get())
    picker->setTime(runTime_);
  else if (picker == timePickerVCStoppedTime_.get())
    picker->setTime(stoppedTime_);
  else if (picker == timePickerVCMinPace_.get())
    picker->setTime(minPace_ == kNoPace ? 0 : PaceMajor(distanceMeasure(), minPace_));  // no pace: 0:00
}

void RoutesRunVC::timePickerVCViewWillDisappear(TimePickerVC* picker) {
  // The wheels hold 99:59:59 at most and whole seconds: closed untouched, a longer ride
  // time or a recorded pace stays as it was, its flag too.
  if (!picker->turned()) return;
  const double value = picker->time();
  if (picker == timePickerVCRunTime_.get()) {
    if (std::fabs(value - runTime_) < 1) return;
    runTime_ = value;
    // A new run time changes the energy estimate, so it is recomputed as for distance. The stopped
    // time below has no part in the estimate and skips this step.
    updateCalories();
    addRunEditFlags(kRunEditFlagRunTime);
    updateRun();
  } else if (picker == timePickerVCStoppedTime_.get()) {
    if (std::fabs(value - stoppedTime_) < 1) return;
    stoppedTime_ = value;
    addRunEditFlags(kRunEditFlagStoppedTime);
    updateRun();
  } else if (picker == timePickerVCMinPace_.get()) {
    // The picked pace is for one displayed unit of distance, so it is scaled back by the factor
    // for one stored unit. Zero is kept as zero.
    minPace_ = value == 0 ? 0 : value * (1 / PaceMajor(distanceMeasure(), 1));
    // The mirror of the speed picker: here the pace is entered and the speed follows from it.
    maxSpeed_ = ComputeSpeedFromPace(minPace_);
    addRunEditFlags(kRunEditFlagMaxSpeedMinPace);
    updateRun();
  }
}

void RoutesRunVC::composeVCSubmit(ComposeVC* composeVC) {
  if (composeVC != composeVCNotes_.get()) return;
  const std::string text = composeVC->text();
  // Unchanged text sets no flag and causes no write.
  if (text != notes_) {
    notes_ = text;
    addRunEditFlags(kRunEditFlagNotes);
    updateRun();
  }
  // The composer is the caller, so releasing it here could destroy it in the middle of its own
  // method. It is held until the next pass.
  KeepAliveUntilNextPass(composeVCNotes_);
  composeVCNotes_->setDelegate(nullptr);
  composeVCNotes_.reset();
  // New notes may need a different row height, which a reload measures again.
  tableView()->reloadData();
}

// Both lists have two choices: row 0 means On or Yes, row 1 Off or No. The methods below rely on
// that order.
int RoutesRunVC::chooseVCNumberOfRows(ChooseVC*) { return 2; }

std::optional<std::string> RoutesRunVC::chooseVC_nameForRow(ChooseVC* chooseVC, int row) {
  if (chooseVC == chooseVCStopDetection_.get()) return LocStr(row == 0 ? "On" : "Off");
  if (chooseVC == chooseVCOfficial_.get()) return LocStr(row == 0 ? "Yes" : "No");
  return std::nullopt;
}

bool RoutesRunVC::chooseVC_selectionForRow(ChooseVC* chooseVC, int row) {
  // A row is ticked when its meaning equals the stored state. With stop detection off, row 0
  // compares true with false and row 1 false with false, so row 1 gets the tick.
  if (chooseVC == chooseVCStopDetection_.get()) return (row == 0) == Run::getStopDetection(runID_);
  if (chooseVC == chooseVCOfficial_.get()) return (row == 0) == (runID_ == Route::getOfficialRunIDForRouteID(routeID_));
  return false;
}

void RoutesRunVC::chooseVC_setSelectionForRow(ChooseVC* chooseVC, int row) {
  if (chooseVC == chooseVCStopDetection_.get()) {
    // Turning detection on needs recorded stop data. A typed-in run has none, so both choices are
    // refused there; a stored run can be turned off without the data.
    if (isAdd_ || (row == 0 && !RunStopDetection::stopDetectionWithRunID(runID_))) {
      showAlert(LocStr("NoStopDetectionDataTitle"), LocStr("NoStopDetectionDataMessage"));
      return;
    }
    // The choice already made changes nothing: recomputed, the times would lose their hand-edited marks.
    if ((row == 0) == Run::getStopDetection(runID_)) return;
    Run::setStopDetection_forRun(row == 0, runID_);
    double runTime = 0, stoppedTime = 0;
    // The setting has been stored by now. If the times cannot be computed, the fields, the row and
    // the flags keep what they had.
    if (!Run::computeRunTime_stoppedTime_forRun(&runTime, &stoppedTime, runID_)) return;
    runTime_ = runTime;
    stoppedTime_ = stoppedTime;
    // Writes just the two recomputed columns and leaves the other fields of the row alone.
    SQLStatement stmt("UPDATE run SET runTime=?, stoppedTime=? WHERE runID=?");
    stmt.bindDouble(runTime_);
    stmt.bindDouble(stoppedTime_);
    stmt.bindInt(runID_);
    stmt.step();
    stmt.reset();
    // The times now come from the recording and no longer from the user, so their marks as
    // hand-edited are removed.
    clearRunEditFlags(kRunEditFlagRunTime | kRunEditFlagStoppedTime);
  } else if (chooseVC == chooseVCOfficial_.get()) {
    // A run typed in is not stored yet: there is nothing to mark.
    if (runID_ > 0) Run::setOfficial_forRun(row == 0, runID_);
  }
}

// --- Actions -----------------------------------------------------------------------------------

void RoutesRunVC::showAlert(const std::string& title, const std::string& message) {
  // Has no delegate and a single OK button, so it only informs; nothing here waits for the answer.
  auto alert = std::make_shared<ui::AlertView>(title, message, nullptr, std::optional<std::string>(LocStr("OK")),
                                               std::vector<std::string>{});
  alert->show();
}

// Shows a waiting alert without buttons. The user cannot close it, so each path that starts one
// has to reach dismissActivityIndicator, on failure as well.
void RoutesRunVC::showActivityIndicator() {
  const auto type = Run::activityTypeForRun(runID_);
  // Removes an indicator still on screen, which would otherwise lose its only reference here and
  // stay up.
  dismissActivityIndicator();
  aiaView_ = ActivityIndicatorAlertView::initWithTitle_message_delegate_cancelButtonTitle_otherButtonTitles(
      type ? type->activityTypeLocStrWithFormat("Generating%@Data") : "", "", nullptr, std::nullopt, {});
  if (aiaView_) aiaView_->show();
}

void RoutesRunVC::dismissActivityIndicator() {
  // Makes the call harmless when nothing is shown, as when share() runs straight from a tap.
  if (!aiaView_) return;
  aiaView_->dismissWithClickedButtonIndex_animated(0, true);
  aiaView_.reset();
}

// Requests a short link to the run's map address. The slot names the action that waits for it: the
// callbacks compare the request with the three members and continue with the matching one.
void RoutesRunVC::startShortenURL(std::shared_ptr<ShortenURL>* slot) {
  // A new request of an action replaces its previous one.
  if (*slot) {
    (*slot)->setDelegate(nullptr);
    (*slot)->cancel();
  }
  *slot = std::make_shared<ShortenURL>();
  (*slot)->setDelegate(this);
  (*slot)->setShowAlertOnError(true);
  (*slot)->shortenURL(Run::googleMapsURLForRun_fileType(runID_, RunKML::fileType()));
}

// Offers the export forms in a sheet; the work goes on in actionSheet_clickedButtonAtIndex.
void RoutesRunVC::emailExport() {
  if (IsAppOffline(true)) return;
  std::vector<std::string> buttons;
  // Adds the buttons in table order, so a button's index is also its export type.
  for (const ExportForm& form : kExportForms) buttons.push_back(LocStr(form.buttonKey));
  if (emailActionSheet_) emailActionSheet_->setDelegate(nullptr);
  emailActionSheet_ =
      std::make_shared<ui::ActionSheet>("", this, std::optional<std::string>(LocStr("Cancel")), std::nullopt, buttons);
  if (ui::TabBarController* tabs = tabBarController())
    emailActionSheet_->showFromTabBar(tabs->tabBar());
  else
    emailActionSheet_->showInView(view().get());
}

void RoutesRunVC::actionSheet_clickedButtonAtIndex(ui::ActionSheet* sheet, std::int32_t buttonIndex) {
  if (sheet != emailActionSheet_.get()) return;
  // The sheet is calling this method, so it is kept alive until the next pass although the member
  // is cleared.
  KeepAliveUntilNextPass(emailActionSheet_);
  emailActionSheet_->setDelegate(nullptr);
  emailActionSheet_.reset();
  // Cancel or any other index outside the seven forms becomes -1 and ends the export.
  runDataExportType_ = buttonIndex >= 0 && buttonIndex <= 6 ? buttonIndex : -1;
  if (runDataExportType_ < 0) return;
  showActivityIndicator();
  // Only type 0, the map link, depends on the short link. The other forms, and a link made
  // earlier, go on without a request.
  if (runDataExportType_ != 0 || !Run::shortenedURLUserHashForRun(runID_).empty()) {
    // Later, so that the indicator is drawn before the file is written.
    perform_.after(0.5, "exportRunData", [this] { exportRunData(); });
    return;
  }
  startShortenURL(&shortenURLRunDataExport_);
}

// Writes the run in the chosen format and opens a mail with it. The indicator is up when this
// starts, so each way out after the type check removes it.
void RoutesRunVC::exportRunData() {
  // Checked before the file is written, so no work is done that cannot be sent.
  if (!mail::MailComposeViewController::canSendMail()) {
    dismissActivityIndicator();
    showAlert(LocStr("CannotSendEmailTitle"), LocStr("CannotSendEmailMessage"));
    return;
  }
  const std::int32_t type = runDataExportType_;
  if (type < 0 || type > 6) return;
  const ExportForm& form = kExportForms[type];
  applog("RoutesRunVC exportRunData", "%s", form.logMessage);
  std::optional<ns::Data> data;
  std::string mimeType, fileType;
  // Picks the writer by type number. Index 4, for example, falls to the last branch: KML, sent as
  // a link because its attach value is false.
  if (type == 1 || type == 2) {
    if (auto writer = RunGPX::initWithRunID_includeTavixXML(runID_, true)) data = writer->data();
    mimeType = RunGPX::mimeType();
    fileType = RunGPX::fileType();
  } else if (type == 5 || type == 6) {
    if (auto writer = RunCSV::initWithRunID(runID_)) data = writer->data();
    mimeType = RunCSV::mimeType();
    fileType = RunCSV::fileType();
  } else {
    if (auto writer = RunKML::initWithRunID_includeTavixXML(runID_, true)) data = writer->data();
    mimeType = RunKML::mimeType();
    fileType = RunKML::fileType();
  }
  // The writer could not be made or gave no data, as may happen for a run with nothing recorded;
  // the user is told and no mail opens.
  if (!data) {
    dismissActivityIndicator();
    const auto activityType = Run::activityTypeForRun(runID_);
    showAlert(LocStr("NoDataTitle"), activityType ? activityType->activityTypeLocStrWithFormat("No%@DataMessage") : "");
    return;
  }
  auto sheet = RunDataMailSheet(runID_, 0, type, form.attach, *data, mimeType, fileType);
  // The waiting alert goes away after the mail is built but before it is presented, so the two are
  // not on screen together.
  dismissActivityIndicator();
  PresentRunDataMailSheet(this, this, &mailSheet_, sheet);
}

void RoutesRunVC::mailComposeController_didFinishWithResult_error(mail::MailComposeViewController* controller,
                                                                  mail::MailComposeResult result,
                                                                  const ns::Error* error) {
  std::string failure;
  // A false result means there is nothing more to do for this call. Otherwise failure holds a
  // message if the mail could not be sent, and is empty if there is nothing to report.
  if (!FinishRunDataMailSheet(&mailSheet_, controller, result, error, &failure)) return;
  if (!failure.empty()) showAlert(LocStr("SendEmailFailedTitle"), failure);
}

void RoutesRunVC::shortenURLSucceeded_userHash(ShortenURL* request, const std::string& userHash) {
  // Answers to requests that have since been replaced match none of the three members and are
  // ignored.
  if (!request || (request != shortenURLRunDataExport_.get() && request != shortenURLShare_.get() &&
                   request != shortenURLCalendarSync_.get()))
    return;
  // Stored before the waiting action resumes, so that it finds the link, and so that later actions
  // on this run need no new request.
  Run::setShortenedURLUserHash_forRun(userHash, runID_);
  if (request == shortenURLRunDataExport_.get()) {
    exportRunData();
  } else if (request == shortenURLShare_.get()) {
    share();
  } else if (request == shortenURLCalendarSync_.get()) {
    calendarSync();
  }
}

// Ends the waiting state of whichever action asked. The error message itself is left to the
// request, which was told in startShortenURL to show one.
void RoutesRunVC::shortenURLFailed(ShortenURL* request) {
  if (request != shortenURLRunDataExport_.get() && request != shortenURLShare_.get() &&
      request != shortenURLCalendarSync_.get())
    return;
  dismissActivityIndicator();
  applog("RoutesRunVC shortenURLFailed", "the short link could not be made");
}

void RoutesRunVC::share() {
  dismissActivityIndicator();
  // A false result means sharing could not be opened for this run, and the user is told.
  if (!ShareVC::shareForShareWithRunID(runID_)) showAlert(LocStr("NoShareTitle"), LocStr("NoShareMessage"));
}

void RoutesRunVC::calendarSync() {
  dismissActivityIndicator();
  // The user asked for this sync, so success is reported too, unlike in the automatic refresh.
  Run::setCalendarEventForRun_alertOnSuccess_alertOnFailure(runID_, true, true);
}

// Runs after the user confirms the sync, and makes a short link first if the calendar entry is to
// contain one.
void RoutesRunVC::doCalendarSync() {
  // With no map link in the title or the note, the entry can be made at once without the network
  // steps below.
  if (!CalendarSettings::calendarSettingsTitleHasMapLink() && !CalendarSettings::calendarSettingsNoteHasMapLink()) {
    Run::setCalendarEventForRun_alertOnSuccess_alertOnFailure(runID_, true, true);
    return;
  }
  // The link points to the run's KML file, so its upload is started before the link is used or
  // requested.
  Run::uploadKMLFileForRun(runID_);
  if (!Run::shortenedURLUserHashForRun(runID_).empty()) {
    Run::setCalendarEventForRun_alertOnSuccess_alertOnFailure(runID_, true, true);
    return;
  }
  showActivityIndicator();
  startShortenURL(&shortenURLCalendarSync_);
}

// Reached from the button and from a tap on its row. It only asks; the run is deleted in
// alertView_clickedButtonAtIndex.
void RoutesRunVC::deleteButtonPushed() {
  const auto type = Run::activityTypeForRun(runID_);
  if (deleteAlert_) deleteAlert_->setDelegate(nullptr);
  deleteAlert_ = std::make_shared<ui::AlertView>(
      LocStr("Sure"), type ? type->activityTypeLocStrWithFormat("Delete%@Warning") : "", this,
      std::optional<std::string>(LocStr("Cancel")), std::vector<std::string>{LocStr("OK")});
  deleteAlert_->show();
}

void RoutesRunVC::reviewSection(std::int32_t section) {
  // These tables are indexed by section. Slot 1 is empty because section 1 holds the actions,
  // which the check below turns away.
  static constexpr const char* kTitles[4] = {"ReviewRunFor%@Title", "", "ReviewMapTitle", "ReviewGraphsTitle"};
  static constexpr const char* kMessages[4] = {"ReviewRunFor%@Message", "", "ReviewMapFor%@Message",
                                               "ReviewGraphsFor%@Message"};
  static constexpr const char* kCantMessages[4] = {"CantReviewRunFor%@Message", "", "CantReviewMapMessage",
                                                   "CantReviewGraphsMessage"};
  if (section != 0 && section != 2 && section != 3) return;
  // Remembered for the alert's answer, which arrives later and has to know which tab to open.
  reviewSection_ = section;
  const std::int32_t state = Model::getRunState();
  // Review is offered only in run states 0 and 3; in any other state the user gets a message
  // instead of a question.
  const bool possible = state == 0 || state == 3;
  const auto type = Run::activityTypeForRun(runID_);
  auto text = [&](const char* key) { return type ? type->activityTypeLocStrWithFormat(key) : LocStr(key); };
  const std::string title = text(kTitles[section]);
  if (possible) {
    if (reviewAlert_) reviewAlert_->setDelegate(nullptr);
    reviewAlert_ = std::make_shared<ui::AlertView>(title, text(kMessages[section]), this,
                                                   std::optional<std::string>(LocStr("Cancel")),
                                                   std::vector<std::string>{LocStr("OK")});
    reviewAlert_->show();
  } else {
    if (cantReviewAlert_) cantReviewAlert_->setDelegate(nullptr);
    cantReviewAlert_ =
        std::make_shared<ui::AlertView>(title, text(kCantMessages[section]), this,
                                        std::optional<std::string>(LocStr("OK")), std::vector<std::string>{});
    cantReviewAlert_->show();
  }
}

// Handles the answers of all four alerts, told apart by pointer. Each branch detaches and drops
// its alert before acting, so a second call for the same alert finds no match.
void RoutesRunVC::alertView_clickedButtonAtIndex(ui::AlertView* alertView, std::int32_t buttonIndex) {
  if (!alertView) return;
  if (alertView == deleteAlert_.get()) {
    deleteAlert_->setDelegate(nullptr);
    deleteAlert_.reset();
    // Cancel is button 0 and OK is button 1, so any other answer leaves the run in place.
    if (buttonIndex != 1) return;
    Run::deleteRun(runID_);
    // Popping the screen may drop its last owner while this method is running, so a reference is
    // held until the next pass.
    KeepAliveUntilNextPass(weak_from_this().lock());
    if (auto* nav = navigationController()) nav->popViewControllerAnimated(true);
  } else if (alertView == reviewAlert_.get()) {
    reviewAlert_->setDelegate(nullptr);
    reviewAlert_.reset();
    if (buttonIndex != 1) return;
    // From section to tab: the details open tab 0, the map tab 1 and the graphs tab 4. The -1
    // stands for the action section, which has no tab.
    static constexpr std::int32_t kTabs[4] = {0, -1, 1, 4};
    const std::int32_t tab = reviewSection_ >= 0 && reviewSection_ < 4 ? kTabs[reviewSection_] : -1;
    // The run is loaded for review only once the tab switch has succeeded.
    if (tab >= 0 && AppShell::selectTabWithTabNumber(tab)) Model::reviewRunID(runID_);
  } else if (alertView == cantReviewAlert_.get()) {
    cantReviewAlert_->setDelegate(nullptr);
    cantReviewAlert_.reset();
  } else if (alertView == calendarSyncAlert_.get()) {
    calendarSyncAlert_->setDelegate(nullptr);
    calendarSyncAlert_.reset();
    if (buttonIndex == 1) doCalendarSync();
  }
}

}  // namespace kelvo
