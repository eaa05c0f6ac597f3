/*
 * Edits a stored route, or makes a new one when the ID is 0 or less. The constructor copies the
 * route into members, and the switches and the two pickers change just those members, so storage
 * stays untouched until Save. The name being typed lives in the text field until checkName trims
 * it into name_. saveAndExit runs checkName, save and exit in that order and stops at a refused
 * name; cancel goes straight to exit, which drops the edits.
 */
#include "history/RouteVC.h"

#include <cmath>

#include "foundation/Analytics.h"
#include "foundation/Globals.h"
#include "foundation/Identity.h"
#include "foundation/Units.h"
#include "foundation/ui/EditTextVC.h"
#include "foundation/ui/ScreenHelpers.h"
#include "gfx/Font.h"
#include "ns/Format.h"
#include "ns/StringEncoding.h"
#include "storage/ActivityType.h"
#include "storage/Route.h"
#include "storage/Run.h"
#include "ui/NavigationController.h"
#include "ui/Switch.h"

namespace kelvo {
namespace {

// The digits of a major distance on the number picker.
constexpr std::int32_t gPlacesLeftDistanceMajor = 3;
// Three digits before the point and two after: the wheels reach 999.99 in steps of 0.01.
constexpr std::int32_t gPlacesRightDistanceMajor = 2;

// One switch row: key is the title's localisation key, tag links the switch to its member, and
// lines caps the title's lines, 0 meaning no cap.
struct SwitchRow {
  const char* key;
  int tag;
  int lines;
};
// Indexed by row, with tags 0 to 3. Tags 4 and 5 belong to the official switches made in
// setUpSettingCell. A new switch needs its tag in the values array there, a case in switchChanged
// and a larger row count.
constexpr SwitchRow kSection1[4] = {
    {"BestMedianWorst", 0, 2}, {"TabCompetitors", 1, 1}, {"RouteShowMapIcons", 2, 1}, {"RouteShowGraphsIcons", 3, 1}};

}  // namespace

// When no route is found for the ID, the members keep their initial values. The run ID and the two
// flags matter in save(), and there just when a route is added.
RouteVC::RouteVC(std::int32_t routeID, std::int32_t runID, bool setSelectedRoute, bool setRouteForRun)
    : ui::TableViewController(ui::kTableViewStyleGrouped),
      routeID_(routeID),
      runID_(runID),
      setSelectedRoute_(setSelectedRoute),
      setRouteForRun_(setRouteForRun) {
  setTitle(LocStr(routeID <= 0 ? "RouteNewRoute" : "RouteEditRoute"));
  if (routeID > 0) {
    if (const auto route = Route::routeWithRouteID(routeID)) {
      name_ = Route::nameForRouteID(routeID).value_or("");
      bmwEnabled_ = route->bmwEnabled();
      competitorsEnabled_ = route->competitorsEnabled();
      showMapIcons_ = route->showMapIcons();
      showGraphsIcons_ = route->showGraphsIcons();
      officialEnabled_ = route->officialEnabled();
      officialDistance_ = route->officialDistance();
      officialRunTime_ = route->officialRunTime();
      useOfficialDistance_ = route->useOfficialDistance();
    }
  }
  saveButton_ =
      std::make_shared<ui::BarButtonItem>(ui::kBarButtonSystemItemSave, this, [this](ns::Object*) { saveAndExit(); });
  cancelButton_ =
      std::make_shared<ui::BarButtonItem>(ui::kBarButtonSystemItemCancel, this, [this](ns::Object*) { cancel(); });
}

// A picker may still be on the navigation stack, or the field in a cell, when this screen goes;
// clearing the delegates keeps them from calling a destroyed object.
RouteVC::~RouteVC() {
  if (routeNameTF_) routeNameTF_->setDelegate(nullptr);
  if (numberPickerVCOfficialDistance_) numberPickerVCOfficialDistance_->setDelegate(nullptr);
  if (timePickerVCOfficialRunTime_) timePickerVCOfficialRunTime_->setDelegate(nullptr);
  if (nameExistsAlert_) nameExistsAlert_->setDelegate(nullptr);
}

void RouteVC::viewWillAppear(bool) {
  if (auto* nav = navigationController()) nav->navigationBar()->setBarStyle(ui::kBarStyleBlack);
  navigationItem()->setLeftBarButtonItem(cancelButton_);
  navigationItem()->setRightBarButtonItem(saveButton_);
  // Reloading at each appearance lets the value rows show what a picker changed while it covered
  // this screen.
  tableView()->reloadData();
}

void RouteVC::viewDidAppear(bool) { Analytics::logEvent("vdaRouteVC"); }

// Save stays off until the field exists and holds text. A name of blanks alone passes here, but
// checkName trims it to nothing and refuses it.
void RouteVC::updateSaveButton() { saveButton_->setEnabled(routeNameTF_ && !routeNameTF_->text().empty()); }

// Section 2 holds, from row 0: the official switch, the distance, the run time and the switch for
// using the official distance.
std::int32_t RouteVC::tableView_numberOfRowsInSection(ui::TableView*, std::int32_t section) {
  return section == 0 ? 1 : 4;
}

std::shared_ptr<ui::TableViewCell> RouteVC::tableView_cellForRowAtIndexPath(ui::TableView* table,
                                                                            const ui::IndexPath& indexPath) {
  // One identifier per row: a cell's style is fixed when it is made, so a value row's cell must
  // not come back for a switch row.
  const std::string identifier = ns::format("RouteVC-%d-%d", indexPath.section, indexPath.row);
  auto cell = table->dequeueReusableCellWithIdentifier(identifier);
  if (!cell) cell = std::make_shared<ui::TableViewCell>(settingCellStyle(indexPath), identifier);
  if (indexPath.section == 0) {
    cell->setSelectionStyle(ui::kTableViewCellSelectionStyleNone);
    // One field for the row: what was typed survives reloads.
    if (!routeNameTF_) {
      routeNameTF_ = std::make_shared<ui::TextField>(gfx::Rect{{10, 10}, {290, 24}});
      routeNameTF_->setBorderStyle(ui::kTextBorderStyleNone);
      routeNameTF_->setTextColor(gfx::Color::blackColor());
      routeNameTF_->setFont(gfx::Font::boldSystemFontOfSize(16));
      routeNameTF_->setBackgroundColor(gfx::Color::whiteColor());
      routeNameTF_->setAutocorrectionType(ui::kTextAutocorrectionTypeNo);
      routeNameTF_->setAutocapitalizationType(ui::kTextAutocapitalizationTypeWords);
      routeNameTF_->setTextAlignment(gfx::kTextAlignmentLeft);
      routeNameTF_->setPlaceholder(LocStr("RouteRouteName"));
      routeNameTF_->setKeyboardType(ui::kKeyboardTypeDefault);
      routeNameTF_->setReturnKeyType(ui::kReturnKeyDefault);
      routeNameTF_->setClearButtonMode(ui::kTextFieldViewModeWhileEditing);
      routeNameTF_->setTag(0);
      routeNameTF_->setDelegate(this);
      routeNameTF_->setText(name_);
      routeNameTF_->addTarget_action_forControlEvents(
          this, [this](ns::Object*) { updateSaveButton(); }, ui::kControlEventEditingChanged);
    }
    // After a reload the row may get another cell. The single field then moves into it, and stays
    // put when it is already there.
    if (routeNameTF_->superview() != cell->contentView()) {
      routeNameTF_->removeFromSuperview();
      cell->contentView()->addSubview(routeNameTF_);
    }
    updateSaveButton();
    return cell;
  }
  setUpSettingCell(*cell, indexPath);
  return cell;
}

// Used for both the shown cell and the one that is measured, so that the two lay out alike.
ui::TableViewCellStyle RouteVC::settingCellStyle(const ui::IndexPath& indexPath) {
  const bool valueRow = indexPath.section == 2 && (indexPath.row == 1 || indexPath.row == 2);
  return valueRow ? ui::kTableViewCellStyleValue1 : ui::kTableViewCellStyleDefault;
}

// Fills shown and measured cells alike. It tells value rows from switch rows by the cell's style,
// so the cell must have been made with settingCellStyle for the same path.
void RouteVC::setUpSettingCell(ui::TableViewCell& cell, const ui::IndexPath& indexPath) {
  if (cell.style() == ui::kTableViewCellStyleValue1) {
    cell.setAccessoryType(ui::kTableViewCellAccessoryDisclosureIndicator);
    // The values have no cap (1609.33 km is more than the picker's wheels hold): the title wraps so the
    // value is shown whole.
    cell.textLabel()->setNumberOfLines(0);
    if (indexPath.row == 1) {
      cell.textLabel()->setText(LocStr("RouteOfficialDistance"));
      cell.detailTextLabel()->setText(DistanceMajorString(gAppDistanceMeasure, officialDistance_, false, true, true));
    } else {
      cell.textLabel()->setText(LocStr("RouteOfficialRunTime"));
      cell.detailTextLabel()->setText(TimeIntervalFormatter::stringFromTimeInterval_unlimited(officialRunTime_, true));
    }
    return;
  }
  // Starts as row 0 of section 2; section 1 and row 3 of section 2 replace it below. Rows 1 and 2
  // of section 2 have already returned.
  SwitchRow row{"Official", 4, 1};
  if (indexPath.section == 1 && indexPath.row >= 0 && indexPath.row < 4) row = kSection1[indexPath.row];
  // Beside the switch two lines cut this title's end: it takes as many as it needs.
  if (indexPath.section == 2 && indexPath.row == 3) row = {"RouteUseOfficialDistance", 5, 0};
  // Ordered by tag, not by row: tag 5 reads useOfficialDistance_, the sixth entry.
  const bool values[6] = {bmwEnabled_,      competitorsEnabled_, showMapIcons_,
                          showGraphsIcons_, officialEnabled_,    useOfficialDistance_};
  cell.setSelectionStyle(ui::kTableViewCellSelectionStyleNone);
  cell.textLabel()->setText(LocStr(row.key));
  cell.textLabel()->setNumberOfLines(row.lines);
  // A fresh switch each time, so a reused cell carries over neither an old state nor a second
  // action.
  auto toggle = std::make_shared<ui::Switch>();
  toggle->setOn(values[row.tag]);
  toggle->setEnabled(true);
  toggle->setTag(row.tag);
  toggle->addTarget_action_forControlEvents(
      this, [this](ns::Object* sender) { switchChanged(sender); }, ui::kControlEventValueChanged);
  cell.setAccessoryView(toggle);
}

// A title on two lines beside its switch makes its row taller.
std::optional<float> RouteVC::tableView_heightForRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath) {
  if (indexPath.section == 0) return std::nullopt;
  // A throwaway cell is filled like the real one and measured, so the height follows the title's
  // and value's actual text.
  auto cell = std::make_shared<ui::TableViewCell>(settingCellStyle(indexPath), "");
  setUpSettingCell(*cell, indexPath);
  return RowHeightShowingLabels(*table, indexPath, *cell);
}

std::shared_ptr<ui::View> RouteVC::tableView_viewForFooterInSection(ui::TableView*, std::int32_t section) {
  if (section == 1) {
    // A route may have no activity type; the legend then uses the plain localised strings. The
    // lambda holds its own copy of type, so it does not depend on this call's locals.
    const auto type = Route::activityTypeForRouteID(routeID_);
    return BBMWWLegendView(
        [type](const char* format) { return type ? type->activityTypeLocStrWithFormat(format) : LocStr(format); });
  }
  if (section == 2) return OfficialLegendView();
  return nullptr;
}

// Has to cover the same sections as the footer views above, or a legend would lack its height.
std::optional<float> RouteVC::tableView_heightForFooterInSection(ui::TableView*, std::int32_t section) {
  if (section == 1) return BBMWWLegendViewHeight();
  if (section == 2) return OfficialLegendViewHeight();
  return std::nullopt;
}

// The two value rows alone can be selected; the others are worked through their switch or text
// field.
std::optional<ui::IndexPath> RouteVC::tableView_willSelectRowAtIndexPath(ui::TableView*,
                                                                         const ui::IndexPath& indexPath) {
  if (indexPath.section == 2 && (indexPath.row == 1 || indexPath.row == 2)) return indexPath;
  return std::nullopt;
}

void RouteVC::tableView_didSelectRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath) {
  table->deselectRowAtIndexPath_animated(indexPath, true);
  auto* nav = navigationController();
  if (!nav || indexPath.section != 2) return;
  if (routeNameTF_) routeNameTF_->resignFirstResponder();
  if (indexPath.row == 1) {
    // A new picker is made for each visit. It gets its starting value in
    // numberPickerVCViewWillAppear, not here.
    numberPickerVCOfficialDistance_ = std::make_shared<NumberPickerVC>(
        LocStr("RouteOfficialDistance"), "", gPlacesLeftDistanceMajor, gPlacesRightDistanceMajor);
    numberPickerVCOfficialDistance_->setDelegate(this);
    nav->pushViewController_animated(numberPickerVCOfficialDistance_, true);
  } else if (indexPath.row == 2) {
    timePickerVCOfficialRunTime_ = std::make_shared<TimePickerVC>(LocStr("RouteOfficialRunTime"), "");
    timePickerVCOfficialRunTime_->setDelegate(this);
    nav->pushViewController_animated(timePickerVCOfficialRunTime_, true);
  }
}

// The cases must match the tags given in setUpSettingCell. A sender that is no switch, or an
// unknown tag, changes nothing.
void RouteVC::switchChanged(ns::Object* sender) {
  auto* toggle = dynamic_cast<ui::Switch*>(sender);
  if (!toggle) return;
  const bool on = toggle->isOn();
  switch (toggle->tag()) {
    case 0: bmwEnabled_ = on; break;
    case 1: competitorsEnabled_ = on; break;
    case 2: showMapIcons_ = on; break;
    case 3: showGraphsIcons_ = on; break;
    case 4: officialEnabled_ = on; break;
    case 5: useOfficialDistance_ = on; break;
    default: break;
  }
}

std::optional<bool> RouteVC::textFieldShouldReturn(ui::TextField* textField) {
  textField->resignFirstResponder();
  return true;
}

void RouteVC::textFieldDidEndEditing(ui::TextField* textField) { textField->resignFirstResponder(); }

// The member is in metres and the wheels in the user's unit: with kilometres, 5000 m is set as
// 5.00.
void RouteVC::numberPickerVCViewWillAppear(NumberPickerVC* picker) {
  picker->setDoubleValue(DistanceMajor(gAppDistanceMeasure, officialDistance_));
}

void RouteVC::numberPickerVCViewWillDisappear(NumberPickerVC* picker) {
  // The wheels hold a hundredth of a unit (10 m of a kilometre) and three digits
  // before the point: closed untouched, they leave the stored metres as they were.
  if (!picker->turned()) return;
  // DistanceMajor of 1 is the length of one metre in the user's unit, so dividing by it gives
  // metres: 12.34 km / 0.001 = 12340 m.
  const double meters = picker->doubleValue() / DistanceMajor(gAppDistanceMeasure, 1);
  // A difference under a metre is taken as conversion rounding and dropped. With 12340 m stored,
  // picking 12.34 again changes nothing, while 12.35 gives 12350 m and is stored.
  if (std::fabs(meters - officialDistance_) >= 1) officialDistance_ = meters;
}

void RouteVC::timePickerVCViewWillAppear(TimePickerVC* picker) { picker->setTime(officialRunTime_); }

// Differences under a second are dropped too: a stored 3600.4 s is not cut to 3600 by wheels
// turned and put back.
void RouteVC::timePickerVCViewWillDisappear(TimePickerVC* picker) {
  // Its wheels hold 99:59:59 at most: closed untouched, a longer official time stays.
  if (picker->turned() && std::fabs(picker->time() - officialRunTime_) >= 1) officialRunTime_ = picker->time();
}

// Leaves the trimmed name in name_ for save(), even when it returns false. Without a field it
// checks the name already held. An empty name is refused silently, a taken one with an alert.
bool RouteVC::checkName() {
  name_ = TrimBlanks(routeNameTF_ ? routeNameTF_->text() : name_);
  if (name_.empty()) return false;
  for (const auto& route : Route::routes()) {
    // The route being edited is skipped, or saving it under its unchanged name would count as a
    // duplicate.
    if (route->routeID() == routeID_) continue;
    // Case is ignored: "Park Loop" is refused when "park loop" exists.
    if (ns::caseInsensitiveCompare(Route::nameForRouteID(route->routeID()).value_or(""), name_) == 0) {
      if (nameExistsAlert_) nameExistsAlert_->setDelegate(nullptr);
      nameExistsAlert_ = std::make_shared<ui::AlertView>(
          LocStr("SelectRouteNameExistsTitle"), LocStr("SelectRouteNameExistsMessage"), nullptr,
          std::optional<std::string>(LocStr("OK")), std::vector<std::string>{});
      nameExistsAlert_->show();
      return false;
    }
  }
  return true;
}

// Expects checkName to have passed, since it writes name_ as it stands.
void RouteVC::save() {
  if (routeID_ <= 0) {
    // Keeping the new ID means that a later save updates this route instead of adding a second
    // one.
    routeID_ = Route::
        addRouteWithName_bmwEnabled_competitorsEnabled_showMapIcons_showGraphsIcons_officialEnabled_officialDistance_officialRunTime_useOfficialDistance(
            name_, bmwEnabled_, competitorsEnabled_, showMapIcons_, showGraphsIcons_, officialEnabled_,
            officialDistance_, officialRunTime_, useOfficialDistance_);
    // With a negative ID the route is neither selected nor given to the run. The run also needs an
    // ID above 0.
    if (routeID_ >= 0) {
      if (setSelectedRoute_) Route::setSelectedRouteID_setSelectedActivity(routeID_, false);
      if (setRouteForRun_ && runID_ > 0) Run::setRoute_forRun(routeID_, runID_);
    }
  } else {
    Route::
        updateRouteWithRouteID_name_bmwEnabled_competitorsEnabled_showMapIcons_showGraphsIcons_officialEnabled_officialDistance_officialRunTime_useOfficialDistance(
            routeID_, name_, bmwEnabled_, competitorsEnabled_, showMapIcons_, showGraphsIcons_, officialEnabled_,
            officialDistance_, officialRunTime_, useOfficialDistance_);
  }
}

void RouteVC::saveAndExit() {
  if (!checkName()) return;
  save();
  exit();
}

void RouteVC::cancel() { exit(); }

void RouteVC::exit() {
  auto* nav = navigationController();
  if (!nav) return;
  if (routeNameTF_) routeNameTF_->resignFirstResponder();
  // Leaving may release the last reference to this screen while its own method, or the button
  // action that called it, is still running.
  KeepAliveUntilNextPass(weak_from_this().lock());
  // As the first controller on its stack there is nothing to pop back to, so the screen is
  // dismissed as a modal; otherwise it was pushed and is popped.
  if (!nav->viewControllers().empty() && nav->viewControllers().front().get() == this)
    dismissModalViewControllerAnimated(true);
  else
    nav->popViewControllerAnimated(true);
}

}  // namespace kelvo
