/*
 * Shows the main settings table and the weight screen, and keeps the table of setting columns that
 * SettingsStore writes through. On the main screen each section and row is turned into a command
 * number, which then picks the label, the value text, the switch tag and the screen to open.
 * Choosers and pickers report back through delegate methods, which compare the sender with the
 * member that holds it, change a global, then store its column. Distances are held in metres and
 * weights in kilograms; they are converted to the user's unit only for display and entry. Entering
 * a first weight can lead to an offer to calculate calories for earlier runs.
 */
#include "history/SettingsVC.h"

#include <cctype>
#include <cmath>

#include "announcements/VoiceSettingsVC.h"
#include "foundation/Analytics.h"
#include "foundation/Globals.h"
#include "foundation/Identity.h"
#include "foundation/Units.h"
#include "foundation/ui/ActivityIndicatorAlertView.h"
#include "foundation/ui/ScreenHelpers.h"
#include "history/CalendarSettingsVC.h"
#include "history/SettingsAdvancedVC.h"
#include "history/SettingsStopwatchVC.h"
#include "messaging/EmailUpdatesVC.h"
#include "ns/Format.h"
#include "ns/NotificationCenter.h"
#include "recording/Model.h"
#include "social/dailymile/DailymileSettingsVC.h"
#include "social/facebook/FacebookSettingsVC.h"
#include "social/twitter/TwitterSettingsVC.h"
#include "storage/ActivityType.h"
#include "storage/Run.h"
#include "storage/SQLStatement.h"
#include "storage/SingleRowSettings.h"
#include "ui/NavigationBar.h"
#include "ui/TableView.h"
#include "ui/TableViewCell.h"

namespace kelvo {
namespace {

// Kilograms in one pound, exact by definition. Multiplying by it turns pounds into kilograms, and
// dividing goes the other way.
constexpr double kKilogramsPerPound = 0.45359237;
// Digits before and after the decimal point on the distance picker, so it can show at most 999.99.
constexpr std::int32_t kPlacesLeftDistanceMajor = 3, kPlacesRightDistanceMajor = 2;

// The order is load-bearing: cmdForIndexPath adds the row to the first command of a section, and
// kLabels is indexed by the result. Commands of one section must stay adjacent and in display
// order, and a new one needs its label at the same position.
enum Cmd {
  kStopDetection = 0,
  kAppOffline,
  kDistanceMeasure,
  kWeight,
  kEnergy,
  kRunSettings,
  kTwitter,
  kFacebook,
  kDailymile,
  kEmailUpdates,
  kVoice,
  kCalendar,
  kOfficialDistance,
  kOfficialRunTime,
  kAdvanced
};

// Setting numbers of the choosers on the main screen.
constexpr std::int32_t kSettingDistanceMeasure = 2, kSettingEnergy = 4;

// Ties each column of the settings row to the address of its global. It is built once, on first
// use, and since it holds addresses rather than values it needs no update when a setting changes.
const SingleRowSettings& settingsRow() {
  static const SingleRowSettings row("settings", {{"stopDetection", &gStopDetectionEnabled},
                                                  {"appOffline", &gAppOffline},
                                                  {"appDistanceMeasure", &gAppDistanceMeasure},
                                                  {"appUseCalories", &gAppUseCalories},
                                                  {"appWeightMeasure", &gAppWeightMeasure},
                                                  {"weight", &gWeight},
                                                  {"newRouteOfficialDistance", &gNewRouteOfficialDistance},
                                                  {"newRouteOfficialTime", &gNewRouteOfficialRunTime},
                                                  {"proximitySensingEnabled", &gProximitySensingEnabled},
                                                  {"landscapeModeEnabled", &gLandscapeModeEnabled},
                                                  {"screenOn", &gScreenOn},
                                                  {"useLocationServices", &gUseLocationServices},
                                                  {"bestRunHas", &gBestRunHas},
                                                  {"badGPSTimeEnabled", &gBadGPSTimeEnabled},
                                                  {"badGPSTimeTimeLimit", &gBadGPSTimeTimeLimit},
                                                  {"badGPSTimePercentTime", &gBadGPSTimePercentTime},
                                                  {"distanceMarkersEnabled", &gDistanceMarkersEnabled},
                                                  {"graphsLimitEnabled", &gGraphsLimitEnabled},
                                                  {"batterySaverTime", &gBatterySaverTime},
                                                  {"periodicMapUpload", &gPeriodicMapUploadEnabled}});
  return row;
}

// Compares without regard to case. The cast to unsigned char is needed because tolower is
// undefined for negative char values.
bool isJapanese() {
  std::string lang = GetSupportedLanguage();
  for (char& c : lang) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lang == "ja";
}

// Does nothing when there is no screen to open or when the caller is not on a navigation stack, so
// callers can pass the result of openForCmd or openForRow unchecked.
void push(ui::ViewController* from, const std::shared_ptr<ui::ViewController>& vc) {
  if (vc)
    if (auto* nav = from->navigationController()) nav->pushViewController_animated(vc, true);
}

// Shared by the picker and pickerWeightRange so that the stated range matches what the wheels can
// hold.
constexpr int kWeightPlacesLeft = 3;

// gWeight is in kilograms whatever unit is shown. With measure 0, 70 kg gives 70 / 0.45359237,
// about 154.3 lb; otherwise 70 is returned as it is.
double shownWeight() { return gAppWeightMeasure == 0 ? gWeight / kKilogramsPerPound : gWeight; }

// The weight picker's note, which names the edition's rides by its own word for them.
std::string weightTutorial() {
  // When no type is found for the app's activity type ID, the general wording is used, as there is
  // no activity to put into the format.
  auto type = ActivityType::activityTypeWithID(ActivityType::appActivityTypeID());
  if (!type) return LocStr(gAppUseCalories ? "SettingsCaloriesTutorial" : "SettingsEnergyBurnTutorial");
  return gAppUseCalories ? type->activityTypeLocStrWithFormat("SettingsCaloriesTutorialFor%@")
                         : type->activityTypeLocStrWithFormat("SettingsEnergyBurnTutorialFor%@");
}

// Rounds for display only: 70 kg with pounds chosen reads as 154 and the pounds abbreviation,
// while gWeight keeps its full value.
std::string weightText() {
  return ns::format("%@ %@", ZeroDecimalsNumberString(shownWeight()),
                    LocStr(gAppWeightMeasure == 0 ? "SettingsPoundsAbbrev" : "SettingsKilogramsAbbrev"));
}

}  // namespace

// Assign the global before calling this, since the column is tied to the global itself and no
// value is passed. The name must be one of those listed in settingsRow.
void SettingsStore(const char* column) { settingsRow().store(column); }

// ---------------------------------------------------------------------------------------------------------
// Main screen

SettingsVC::SettingsVC() : ui::TableViewController(ui::kTableViewStyleGrouped) { setTitle(LocStr("TabSettings")); }

// The choosers and pickers hold this screen as their delegate and may still be held elsewhere, so
// each one that was created is detached before this object goes away.
SettingsVC::~SettingsVC() {
  for (auto* c : {chooseVCAppDistanceMeasure_.get(), chooseVCAppUseCalories_.get()})
    if (c) c->setDelegate(nullptr);
  if (numberPickerVCNewRouteOfficialDistance_) numberPickerVCNewRouteOfficialDistance_->setDelegate(nullptr);
  if (timePickerVCNewRouteOfficialRunTime_) timePickerVCNewRouteOfficialRunTime_->setDelegate(nullptr);
}

// Distance measures count from 1 and rows from 0, so measure 2 (kilometres) is row 1. For energy
// the order is turned round: value 1 (calories) is row 0 and value 0 (kilojoules) is row 1. Other
// settings use the value as the row.
std::int32_t SettingsVC::rowFromValue_setting(std::int32_t value, std::int32_t setting) {
  if (setting == kSettingDistanceMeasure) return value - 1;
  if (setting == kSettingEnergy) return value == 1 ? 0 : 1;
  return value;
}

// The inverse of rowFromValue_setting; change both together, or the checked row will differ from
// the one that was picked. Distance row 2 gives measure 3, and energy row 1 gives 0.
std::int32_t SettingsVC::valueFromRow_setting(std::int32_t row, std::int32_t setting) {
  if (setting == kSettingDistanceMeasure) return row + 1;
  if (setting == kSettingEnergy) return row == 0 ? 1 : 0;
  return row;
}

// The only place that decides how many rows a section has; cmdForIndexPath checks against it.
// Section 2 has five fixed rows, plus voice unless the language is Japanese, plus the calendar
// where the system supports it, so it runs from five to seven rows.
std::int32_t SettingsVC::sectionRows(std::int32_t section) const {
  switch (section) {
    case 0: return 2;
    case 1: return 3;
    case 2: return 5 + (isJapanese() ? 0 : 1) + (OSSupportsCalendar() ? 1 : 0);
    case 3: return 2;
    case 4: return 1;
    default: return 0;
  }
}

// Gives -1 for a position outside the table. The range check comes first, so the additions below
// cannot run into the commands of the next section.
std::int32_t SettingsVC::cmdForIndexPath(const ui::IndexPath& path) const {
  if (path.section < 0 || path.section > 4 || path.row < 0 || path.row >= sectionRows(path.section)) return -1;
  switch (path.section) {
    case 0: return kStopDetection + path.row;
    case 1: return kDistanceMeasure + path.row;
    case 2: {
      // Rows 0 to 4 are the fixed ones, from kRunSettings to kEmailUpdates; row 1, for example,
      // gives kTwitter.
      if (path.row <= 4) return kRunSettings + path.row;
      const bool voice = !isJapanese();
      // Row 5 is voice where that is offered; in Japanese the calendar moves up into its place.
      // The check against sectionRows has already ruled out row 5 when neither is present.
      if (path.row == 5) return voice ? kVoice : kCalendar;
      return kCalendar;
    }
    case 3: return kOfficialDistance + path.row;
    default: return kAdvanced;
  }
}

// Searches through cmdForIndexPath instead of keeping a second mapping, so the hidden rows are
// accounted for. A command with no row at present, such as kVoice in Japanese, gives {-1, -1}.
ui::IndexPath SettingsVC::indexPathForCmd(std::int32_t cmd) const {
  for (std::int32_t s = 0; s < 5; ++s)
    for (std::int32_t r = 0; r < sectionRows(s); ++r)
      if (cmdForIndexPath(ui::IndexPath{s, r}) == cmd) return ui::IndexPath{s, r};
  return ui::IndexPath{-1, -1};
}

// Cells take their text from the globals when they are built, so reloading here picks up changes
// made on the screens opened from this one.
void SettingsVC::viewWillAppear(bool) {
  if (auto* nav = navigationController()) nav->navigationBar()->setBarStyle(ui::kBarStyleBlack);
  tableView()->reloadData();
}

void SettingsVC::viewDidAppear(bool) { Analytics::logEvent("vdaSettingsVC"); }

std::int32_t SettingsVC::tableView_numberOfRowsInSection(ui::TableView*, std::int32_t section) {
  return sectionRows(section);
}

std::optional<std::string> SettingsVC::tableView_titleForHeaderInSection(ui::TableView*, std::int32_t section) {
  if (section == 3) return LocStr("RouteNewRoute");
  return std::nullopt;
}

std::shared_ptr<ui::TableViewCell> SettingsVC::tableView_cellForRowAtIndexPath(ui::TableView*,
                                                                               const ui::IndexPath& path) {
  static constexpr const char* kLabels[] = {"SettingsStopDetection",
                                            "AppOfflineSwitch",
                                            "SettingsAppDistanceMeasure",
                                            "SettingsAppWeightMeasure",
                                            "SettingsAppEnergyBurn",
                                            "TabRun",
                                            "TabTwitter",
                                            "TabFacebook",
                                            "TabDailymile",
                                            "TabEmailUpdates",
                                            "VoiceSettings",
                                            "TabCalendar",
                                            "RouteOfficialDistance",
                                            "RouteOfficialRunTime",
                                            "SettingsAdvanced"};
  const std::int32_t cmd = cmdForIndexPath(path);
  // The command is part of the identifier, so each kind of row has its own.
  auto cell = std::make_shared<ui::TableViewCell>(ui::kTableViewCellStyleValue1, ns::format("SettingsVC %d", cmd));
  // A position without a command gets a blank cell, which also keeps -1 from being used as an
  // index into kLabels.
  if (cmd < 0) return cell;
  cell->textLabel()->setText(LocStr(kLabels[cmd]));
  if (cmd == kStopDetection || cmd == kAppOffline) {
    auto sw = std::make_shared<ui::Switch>();
    sw->setTag(cmd);
    sw->setOn(cmd == kStopDetection ? gStopDetectionEnabled : gAppOffline);
    // A plain pointer is captured because the switch's own action would otherwise keep the switch
    // alive.
    ui::Switch* raw = sw.get();
    sw->addTarget_action_forControlEvents(
        this, [this, raw](ns::Object*) { switchChanged(raw); }, ui::kControlEventValueChanged);
    cell->setAccessoryView(sw);
    cell->setSelectionStyle(ui::kTableViewCellSelectionStyleNone);
    return cell;
  }
  cell->setAccessoryType(ui::kTableViewCellAccessoryDisclosureIndicator);
  std::string detail;
  switch (cmd) {
    case kDistanceMeasure:
      // There is no chooser to name here; passing null makes chooseVC_nameForRow use the distance
      // titles.
      detail =
          chooseVC_nameForRow(nullptr, rowFromValue_setting(gAppDistanceMeasure, kSettingDistanceMeasure)).value_or("");
      break;
    case kWeight: detail = weightText(); break;
    case kEnergy: detail = LocStr(gAppUseCalories ? "SettingsCalories" : "SettingsKilojoules"); break;
    case kOfficialDistance:
      detail = DistanceMajorString(gAppDistanceMeasure, gNewRouteOfficialDistance, false, true, true);
      break;
    case kOfficialRunTime:
      detail = TimeIntervalFormatter::stringFromTimeInterval_unlimited(gNewRouteOfficialRunTime, true);
      break;
    default: break;
  }
  cell->detailTextLabel()->setText(detail);
  // These values have no cap (1609.33 km is more than the picker's wheels hold): the title wraps so the
  // value is shown whole.
  if (cmd == kOfficialDistance || cmd == kOfficialRunTime) cell->textLabel()->setNumberOfLines(0);
  return cell;
}

// Only the two rows whose titles may wrap are measured, using a cell built just for that; the
// others return nullopt and keep the table's own height.
std::optional<float> SettingsVC::tableView_heightForRowAtIndexPath(ui::TableView* table, const ui::IndexPath& path) {
  const std::int32_t cmd = cmdForIndexPath(path);
  if (cmd != kOfficialDistance && cmd != kOfficialRunTime) return std::nullopt;
  return RowHeightShowingLabels(*table, path, *tableView_cellForRowAtIndexPath(table, path));
}

std::optional<ui::IndexPath> SettingsVC::tableView_willSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath& path) {
  const std::int32_t cmd = cmdForIndexPath(path);
  // The switch rows refuse selection, so they change only through the switch itself.
  if (cmd == kStopDetection || cmd == kAppOffline) return std::nullopt;
  return path;
}

void SettingsVC::tableView_didSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath& path) {
  // A position without a command passes -1 on, for which openForCmd returns null and push does
  // nothing.
  push(this, openForCmd(cmdForIndexPath(path)));
}

// Choosers and pickers that report back are kept in members, because the delegate methods
// recognise them by address. The other screens are made afresh and not kept.
std::shared_ptr<ui::ViewController> SettingsVC::openForCmd(std::int32_t cmd) {
  switch (cmd) {
    case kDistanceMeasure:
      // The old chooser is detached before the member is replaced; after that nothing here could
      // reach it to clear its delegate.
      if (chooseVCAppDistanceMeasure_) chooseVCAppDistanceMeasure_->setDelegate(nullptr);
      chooseVCAppDistanceMeasure_ = std::make_shared<ChooseVC>(this, LocStr("SettingsAppDistanceMeasure"), true);
      return chooseVCAppDistanceMeasure_;
    case kEnergy:
      if (chooseVCAppUseCalories_) chooseVCAppUseCalories_->setDelegate(nullptr);
      chooseVCAppUseCalories_ = std::make_shared<ChooseVC>(this, LocStr("SettingsAppEnergyBurn"), true);
      return chooseVCAppUseCalories_;
    case kWeight: return std::make_shared<SettingsWeightVC>();
    case kRunSettings: return std::make_shared<SettingsStopwatchVC>();
    case kTwitter: return std::make_shared<TwitterSettingsVC>(false);
    case kFacebook: return std::make_shared<FacebookSettingsVC>(false);
    case kDailymile: return std::make_shared<DailymileSettingsVC>(false);
    case kEmailUpdates: return std::make_shared<EmailUpdatesSettingsVC>();
    case kVoice: return std::make_shared<VoiceSettingsVC>();
    case kCalendar: return std::make_shared<CalendarSettingsVC>();
    case kAdvanced: return std::make_shared<SettingsAdvancedVC>();
    case kOfficialDistance:
      // Same rule as for the choosers: detach the old picker first, since its member is about to
      // point to a new one.
      if (numberPickerVCNewRouteOfficialDistance_) numberPickerVCNewRouteOfficialDistance_->setDelegate(nullptr);
      numberPickerVCNewRouteOfficialDistance_ = std::make_shared<NumberPickerVC>(
          LocStr("RouteOfficialDistance"), "", kPlacesLeftDistanceMajor, kPlacesRightDistanceMajor);
      numberPickerVCNewRouteOfficialDistance_->setDelegate(this);
      return numberPickerVCNewRouteOfficialDistance_;
    case kOfficialRunTime:
      if (timePickerVCNewRouteOfficialRunTime_) timePickerVCNewRouteOfficialRunTime_->setDelegate(nullptr);
      timePickerVCNewRouteOfficialRunTime_ = std::make_shared<TimePickerVC>(LocStr("RouteOfficialRunTime"), "");
      timePickerVCNewRouteOfficialRunTime_->setDelegate(this);
      return timePickerVCNewRouteOfficialRunTime_;
    default: return nullptr;
  }
}

void SettingsVC::switchChanged(ui::Switch* sender) {
  if (sender->tag() == kStopDetection) {
    gStopDetectionEnabled = sender->isOn();
    SettingsStore("stopDetection");
    // Posted after the global is set and stored, so observers that read the setting see the new
    // value.
    ns::NotificationCenter::defaultCenter().post("SettingsStopDetectionChangedNotification");
    // The rest applies the setting to the current run as well; an ID below 1 means there is none
    // to update.
    const std::int32_t runID = Model::getCurrentRunID();
    if (runID < 1) return;
    // States 1 and 2 both pass the new flag to the run. In state 2 the run's totals are also
    // worked out again and written to its row; any other state leaves the run alone.
    const std::int32_t state = Model::getRunState();
    if (state == 1) {
      Run::setStopDetection_forRun(gStopDetectionEnabled, runID);
    } else if (state == 2) {
      Run::setStopDetection_forRun(gStopDetectionEnabled, runID);
      double runTime = 0, stoppedTime = 0;
      // The flag must be set on the run before this call so that the times are computed under the
      // new setting. The row is written only when the computation succeeds, so a failure does not
      // store the zeros set above.
      if (Run::computeRunTime_stoppedTime_forRun(&runTime, &stoppedTime, runID)) {
        // The values are bound by position, so the bind calls must keep the order of the question
        // marks.
        SQLStatement stmt("UPDATE run SET runTime=?, stoppedTime=? WHERE runID=?");
        stmt.bindDouble(runTime);
        stmt.bindDouble(stoppedTime);
        stmt.bindInt(runID);
        stmt.step();
      }
    }
  } else if (sender->tag() == kAppOffline) {
    gAppOffline = sender->isOn();
    SettingsStore("appOffline");
    ns::NotificationCenter::defaultCenter().post("SettingsOfflineChangedNotification");
  }
}

int SettingsVC::chooseVCNumberOfRows(ChooseVC* chooser) { return chooser == chooseVCAppUseCalories_.get() ? 2 : 3; }

std::optional<std::string> SettingsVC::chooseVC_nameForRow(ChooseVC* chooser, int row) {
  // The null test matters: before the energy chooser is first opened its member is null too, and a
  // null chooser would match it and get energy titles in the distance cell.
  if (chooser && chooser == chooseVCAppUseCalories_.get()) {
    // Row 0 is calories (setting 1), row 1 kilojoules (setting 0).
    static constexpr const char* gAppUseCaloriesRowTitles[] = {"SettingsCalories", "SettingsKilojoules"};
    return row >= 0 && row < 2 ? std::optional<std::string>(LocStr(gAppUseCaloriesRowTitles[row])) : std::nullopt;
  }
  static constexpr const char* gAppDistanceMeasureRowTitles[] = {"SettingsMiles", "SettingsKilometers",
                                                                 "SettingsNauticalMiles"};
  return row >= 0 && row < 3 ? std::optional<std::string>(LocStr(gAppDistanceMeasureRowTitles[row])) : std::nullopt;
}

bool SettingsVC::chooseVC_selectionForRow(ChooseVC* chooser, int row) {
  if (chooser == chooseVCAppUseCalories_.get())
    return row == rowFromValue_setting(gAppUseCalories ? 1 : 0, kSettingEnergy);
  return row == rowFromValue_setting(gAppDistanceMeasure, kSettingDistanceMeasure);
}

// Turns the row back into the stored value. Energy row 0 becomes 1, meaning calories, and distance
// row 1 becomes 2, meaning kilometres.
void SettingsVC::chooseVC_setSelectionForRow(ChooseVC* chooser, int row) {
  if (chooser == chooseVCAppUseCalories_.get()) {
    gAppUseCalories = valueFromRow_setting(row, kSettingEnergy) != 0;
    SettingsStore("appUseCalories");
  } else if (chooser == chooseVCAppDistanceMeasure_.get()) {
    gAppDistanceMeasure = valueFromRow_setting(row, kSettingDistanceMeasure);
    SettingsStore("appDistanceMeasure");
  }
  // Rebuilds the cells behind the chooser; a new distance unit also changes how the official
  // distance is written.
  tableView()->reloadData();
}

// The wheels work in the chosen unit, not in metres: 5000 m with kilometres chosen is set as 5.
void SettingsVC::numberPickerVCViewWillAppear(NumberPickerVC* picker) {
  if (picker == numberPickerVCNewRouteOfficialDistance_.get())
    picker->setDoubleValue(DistanceMajor(gAppDistanceMeasure, gNewRouteOfficialDistance));
}

void SettingsVC::numberPickerVCViewWillDisappear(NumberPickerVC* picker) {
  // Wheels left untouched may hold fewer digits than the stored distance in this unit.
  if (picker != numberPickerVCNewRouteOfficialDistance_.get() || !picker->turned()) return;
  // DistanceMajor of one metre gives units per metre, so dividing by it turns the entry back into
  // metres. With kilometres, 5 / 0.001 is 5000.
  const double meters = picker->doubleValue() / DistanceMajor(gAppDistanceMeasure, 1.0);
  // A difference under a metre is not stored. One step of the last wheel is 0.01 of a unit, 10 m
  // with kilometres, so a real change gets past this.
  if (std::fabs(meters - gNewRouteOfficialDistance) < 1.0) return;
  gNewRouteOfficialDistance = meters;
  SettingsStore("newRouteOfficialDistance");
}

void SettingsVC::timePickerVCViewWillAppear(TimePickerVC* picker) {
  if (picker == timePickerVCNewRouteOfficialRunTime_.get()) picker->setTime(gNewRouteOfficialRunTime);
}

void SettingsVC::timePickerVCViewWillDisappear(TimePickerVC* picker) {
  // Wheels that were not turned leave the stored time as it is, and so does a different picker.
  if (picker != timePickerVCNewRouteOfficialRunTime_.get() || !picker->turned()) return;
  const double seconds = picker->time();
  // A change of less than a second is dropped before the global or the stored column is touched.
  if (std::fabs(seconds - gNewRouteOfficialRunTime) < 1.0) return;
  gNewRouteOfficialRunTime = seconds;
  SettingsStore("newRouteOfficialTime");
}

// ---------------------------------------------------------------------------------------------------------
// Weight screen

SettingsWeightVC::SettingsWeightVC() : ui::TableViewController(ui::kTableViewStyleGrouped) {
  setTitle(LocStr("SettingsAppWeightMeasure"));
}

// Besides the chooser and the picker, the question alert reports here and has to be detached. The
// busy alert is made with a null delegate and needs nothing.
SettingsWeightVC::~SettingsWeightVC() {
  if (chooseVCWeightMeasure_) chooseVCWeightMeasure_->setDelegate(nullptr);
  if (numberPickerVCWeight_) numberPickerVCWeight_->setDelegate(nullptr);
  if (calculateCaloriesAlert_) calculateCaloriesAlert_->setDelegate(nullptr);
}

void SettingsWeightVC::viewWillAppear(bool) {
  if (auto* nav = navigationController()) nav->navigationBar()->setBarStyle(ui::kBarStyleBlack);
  tableView()->reloadData();
}

void SettingsWeightVC::viewDidAppear(bool) { Analytics::logEvent("vdaSettingsWeightVC"); }

std::shared_ptr<ui::TableViewCell> SettingsWeightVC::tableView_cellForRowAtIndexPath(ui::TableView*,
                                                                                     const ui::IndexPath& path) {
  auto cell = std::make_shared<ui::TableViewCell>(ui::kTableViewCellStyleValue1, "SettingsWeightVC");
  cell->setAccessoryType(ui::kTableViewCellAccessoryDisclosureIndicator);
  // Row 0 is the weight and the other row is its unit. The weight is shown without its unit, as
  // the row below names it.
  if (path.row == 0) {
    cell->textLabel()->setText(LocStr("SettingsWeight"));
    cell->detailTextLabel()->setText(ZeroDecimalsNumberString(shownWeight()));
  } else {
    cell->textLabel()->setText(LocStr("SettingsAppWeightMeasure"));
    cell->detailTextLabel()->setText(chooseVC_nameForRow(nullptr, gAppWeightMeasure).value_or(""));
  }
  return cell;
}

std::pair<double, double> SettingsWeightVC::pickerWeightRange() { return pickerWeightRange(gAppWeightMeasure); }

// The range in kilograms of what the wheels can enter above zero: one unit up to 999 units. For
// pounds that is about 0.45 to 453.14 kg, and for kilograms 1 to 999.
std::pair<double, double> SettingsWeightVC::pickerWeightRange(std::int32_t weightMeasure) {
  const double unit = weightMeasure == 0 ? kKilogramsPerPound : 1.0;
  return {unit, (std::pow(10.0, kWeightPlacesLeft) - 1) * unit};
}

std::shared_ptr<ui::ViewController> SettingsWeightVC::openForRow(std::int32_t row) {
  if (row == 0) {
    if (numberPickerVCWeight_) numberPickerVCWeight_->setDelegate(nullptr);
    numberPickerVCWeight_ =
        std::make_shared<NumberPickerVC>(LocStr("SettingsWeight"), weightTutorial(), kWeightPlacesLeft, 0);
    numberPickerVCWeight_->setDelegate(this);
    return numberPickerVCWeight_;
  }
  if (chooseVCWeightMeasure_) chooseVCWeightMeasure_->setDelegate(nullptr);
  chooseVCWeightMeasure_ = std::make_shared<ChooseVC>(this, LocStr("SettingsAppWeightMeasure"), true);
  return chooseVCWeightMeasure_;
}

void SettingsWeightVC::tableView_didSelectRowAtIndexPath(ui::TableView* table, const ui::IndexPath& path) {
  table->deselectRowAtIndexPath_animated(path, true);
  push(this, openForRow(path.row));
}

bool SettingsWeightVC::chooseVC_selectionForRow(ChooseVC*, int row) { return row == gAppWeightMeasure; }

// Only the unit changes; gWeight stays in kilograms and needs no conversion. A weight of 70 kg
// simply switches between reading 154 and 70.
void SettingsWeightVC::chooseVC_setSelectionForRow(ChooseVC*, int row) {
  gAppWeightMeasure = row;
  SettingsStore("appWeightMeasure");
  tableView()->reloadData();
}

std::optional<std::string> SettingsWeightVC::chooseVC_nameForRow(ChooseVC*, int row) {
  static constexpr const char* gAppWeightMeasureTitles[] = {"SettingsPounds", "SettingsKilograms"};
  return row >= 0 && row < 2 ? std::optional<std::string>(LocStr(gAppWeightMeasureTitles[row])) : std::nullopt;
}

void SettingsWeightVC::numberPickerVCViewWillAppear(NumberPickerVC* picker) {
  if (picker != numberPickerVCWeight_.get()) return;
  // Kept until the picker closes, where it shows whether a weight had been set before this visit.
  oldWeight_ = gWeight;
  picker->setDoubleValue(shownWeight());
}

void SettingsWeightVC::numberPickerVCViewWillDisappear(NumberPickerVC* picker) {
  // Three wheels cannot hold every weight of the other unit (999 kg is 2202 lb): left untouched, the
  // weight stays as stored.
  if (picker != numberPickerVCWeight_.get() || !picker->turned()) return;
  const double entered = picker->doubleValue();
  // Converts back to kilograms for storage: 154 entered as pounds is stored as about 69.85.
  gWeight = gAppWeightMeasure == 0 ? entered * kKilogramsPerPound : entered;
  SettingsStore("weight");
  // The offer is made only when a weight is entered where there was none and some runs lack
  // calories. The run lookup comes last, so it is skipped when the two cheap tests already rule
  // the offer out.
  if (oldWeight_ > 0 || gWeight <= 0 || !Run::runsWithUncalculatedCalories()) return;
  auto type = ActivityType::activityTypeWithID(ActivityType::appActivityTypeID());
  const char* messageFormat =
      gAppUseCalories ? "SettingsCalcCaloriesFor%@AlertMessage" : "SettingsCalcEnergyBurnFor%@AlertMessage";
  // An earlier alert is detached before being replaced, so a late answer to it does not arrive
  // here.
  if (calculateCaloriesAlert_) calculateCaloriesAlert_->setDelegate(nullptr);
  calculateCaloriesAlert_ = std::make_shared<ui::AlertView>(
      LocStr(gAppUseCalories ? "SettingsCalcCaloriesAlertTitle" : "SettingsCalcEnergyBurnAlertTitle"),
      type ? type->activityTypeLocStrWithFormat(messageFormat) : "", this, std::nullopt,
      std::vector<std::string>{LocStr("Yes"), LocStr("No")});
  calculateCaloriesAlert_->show();
}

void SettingsWeightVC::alertView_clickedButtonAtIndex(ui::AlertView* alert, std::int32_t buttonIndex) {
  // Answers are taken only from the current question alert.
  if (alert != calculateCaloriesAlert_.get()) return;
  // Button 0 is Yes, by the order of the titles given when the alert was made. No skips the
  // calculation and only releases the alert.
  if (buttonIndex == 0) {
    calculateCaloriesAIAlert_ =
        ActivityIndicatorAlertView::initWithTitle_message_delegate_cancelButtonTitle_otherButtonTitles(
            LocStr(gAppUseCalories ? "SettingsCalcCaloriesAIAlertTitle" : "SettingsCalcEnergyBurnAIAlertTitle"),
            LocStr(gAppUseCalories ? "SettingsCalcCaloriesAIAlertMessage" : "SettingsCalcEnergyBurnAIAlertMessage"),
            nullptr, std::nullopt, {});
    if (calculateCaloriesAIAlert_) calculateCaloriesAIAlert_->show();
    // The delay gives the busy alert a second on screen before the calculation starts;
    // calculateCalories closes it once the work is finished.
    perform_.after(1.0, "calculateCalories", [this] { calculateCalories(); });
  }
  calculateCaloriesAlert_.reset();
}

// The runs are looked up again here, not carried over from the question, so the list is current
// when the work starts. If none are left the calculation is skipped, but the busy alert is still
// closed.
void SettingsWeightVC::calculateCalories() {
  if (auto runs = Run::runsWithUncalculatedCalories()) Run::calculateCaloriesForRuns(*runs);
  if (calculateCaloriesAIAlert_) calculateCaloriesAIAlert_->dismissWithClickedButtonIndex_animated(0, true);
  calculateCaloriesAIAlert_.reset();
}

// A navigation stack with the main settings screen as its root, which gives push a controller to
// work with.
SettingsNC::SettingsNC() : ui::NavigationController(std::make_shared<SettingsVC>()) {}

}  // namespace kelvo
