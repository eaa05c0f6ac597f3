/*
 * Draws the run screen's settings table and acts on its taps. A tap goes through openForRow, which
 * builds the screen to push, while the two switch rows refuse selection and report to
 * switchChanged instead. Switch values live in globals that are set first and then stored by
 * column name. Pace or speed is read from and written to Activity, so no copy is kept here. Both
 * choosers share one set of delegate methods, and activityTypeOf tells them apart.
 */
#include "history/SettingsStopwatchVC.h"

#include "foundation/Analytics.h"
#include "foundation/AppShell.h"
#include "foundation/Globals.h"
#include "foundation/Identity.h"
#include "history/SelectRouteVC.h"
#include "history/SettingsVC.h"
#include "runscreen/RunViewDisplaysVC.h"
#include "storage/Activity.h"
#include "storage/Route.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/TableView.h"
#include "ui/TableViewCell.h"

namespace kelvo {

namespace {

// Index 0 pace, 1 speed: the value cells and the chooser's rows.
constexpr const char* gRunWalkShowsTitles[] = {"SAEPace", "SAESpeed"};
constexpr const char* gRunWalkShowsLongTitles[] = {"SAEPaceLong", "SAESpeedLong"};

// The order must match kLabels below, and kLandscape must stay last because the cell builder uses
// it as the upper bound. A new row also needs the row count in the header raised.
enum Row { kDisplays = 0, kDefaultRoute, kRunShows, kWalkShows, kProximity, kLandscape };
constexpr std::int32_t kRunningType = 0, kWalkingType = 1;

}  // namespace

SettingsStopwatchVC::SettingsStopwatchVC() : ui::TableViewController(ui::kTableViewStyleGrouped) {
  setTitle(LocStr("TabRun"));
}

// A chooser may outlive this screen if something else still holds it, so its pointer back here is
// cleared first.
SettingsStopwatchVC::~SettingsStopwatchVC() {
  for (auto* c : {chooseVCRunShows_.get(), chooseVCWalkShows_.get()})
    if (c) c->setDelegate(nullptr);
}

void SettingsStopwatchVC::viewWillAppear(bool) {
  if (auto* nav = navigationController()) nav->navigationBar()->setBarStyle(ui::kBarStyleBlack);
  tableView()->reloadData();
}

void SettingsStopwatchVC::viewDidAppear(bool) { Analytics::logEvent("vdaSettingsStopwatchVC"); }

std::shared_ptr<ui::TableViewCell> SettingsStopwatchVC::tableView_cellForRowAtIndexPath(ui::TableView*,
                                                                                        const ui::IndexPath& path) {
  static constexpr const char* kLabels[] = {"SettingsStopwatch",
                                            "SettingsDefaultRoute",
                                            "SettingsRunShows",
                                            "SettingsWalkShows",
                                            "SettingsProximitySensingEnabled",
                                            "SettingsLandscapeModeEnabled"};
  auto cell = std::make_shared<ui::TableViewCell>(ui::kTableViewCellStyleValue1, "SettingsStopwatchVC");
  if (path.row < 0 || path.row > kLandscape) return cell;
  cell->textLabel()->setText(LocStr(kLabels[path.row]));
  // The tag carries the row number, which is all switchChanged has to tell the two switches apart.
  if (path.row == kProximity || path.row == kLandscape) {
    auto sw = std::make_shared<ui::Switch>();
    sw->setTag(path.row);
    sw->setOn((path.row == kProximity ? gProximitySensingEnabled : gLandscapeModeEnabled) != 0);
    // The action captures a plain pointer because capturing sw would make the switch's own action
    // keep the switch alive.
    ui::Switch* raw = sw.get();
    sw->addTarget_action_forControlEvents(
        this, [this, raw](ns::Object*) { switchChanged(raw); }, ui::kControlEventValueChanged);
    cell->setAccessoryView(sw);
    cell->setSelectionStyle(ui::kTableViewCellSelectionStyleNone);
    return cell;
  }
  cell->setAccessoryType(ui::kTableViewCellAccessoryDisclosureIndicator);
  if (path.row == kDefaultRoute) {
    cell->detailTextLabel()->setText(Route::nameForRouteID(gDefaultRouteID).value_or(""));
    // Only a positive ID counts as a chosen route; zero or below is shown in oblique type.
    cell->detailTextLabel()->setFont(gDefaultRouteID > 0 ? gfx::Font::systemFontOfSize(16)
                                                         : gfx::Font::fontWithName_size("Helvetica-Oblique", 16));
  } else if (path.row == kRunShows || path.row == kWalkShows) {
    const bool speed = Activity::activitySpeedBasedForActivityType(path.row == kRunShows ? kRunningType : kWalkingType);
    cell->detailTextLabel()->setText(LocStr(gRunWalkShowsTitles[speed ? 1 : 0]));
  }
  return cell;
}

std::optional<ui::IndexPath> SettingsStopwatchVC::tableView_willSelectRowAtIndexPath(ui::TableView*,
                                                                                     const ui::IndexPath& path) {
  // Returning nullopt refuses the selection, so a tap beside the switch neither highlights the row
  // nor reaches openForRow.
  if (path.row == kProximity || path.row == kLandscape) return std::nullopt;
  return path;
}

void SettingsStopwatchVC::tableView_didSelectRowAtIndexPath(ui::TableView* table, const ui::IndexPath& path) {
  table->deselectRowAtIndexPath_animated(path, true);
  if (auto vc = openForRow(path.row))
    if (auto* nav = navigationController()) nav->pushViewController_animated(vc, true);
}

std::shared_ptr<ui::ViewController> SettingsStopwatchVC::openForRow(std::int32_t row) {
  switch (row) {
    case kDisplays: return std::make_shared<RunViewDisplaysVC>();
    case kDefaultRoute: return std::make_shared<SelectRouteVC>(-1, gDefaultRouteID, false, false, true);
    case kRunShows:
    case kWalkShows: {
      // The reference lets one branch serve both choosers. The replaced chooser is detached here
      // because the destructor can only reach the one still in the slot.
      auto& slot = row == kRunShows ? chooseVCRunShows_ : chooseVCWalkShows_;
      if (slot) slot->setDelegate(nullptr);
      slot =
          std::make_shared<ChooseVC>(this, LocStr(row == kRunShows ? "SettingsRunShows" : "SettingsWalkShows"), true);
      return slot;
    }
    default: return nullptr;
  }
}

void SettingsStopwatchVC::switchChanged(ui::Switch* sender) {
  if (sender->tag() == kProximity) {
    gProximitySensingEnabled = sender->isOn() ? 1 : 0;
    SettingsStore("proximitySensingEnabled");
    // The check follows the assignment so that it runs with the new value in place.
    AppShell::proximitySensingCheck();
  } else if (sender->tag() == kLandscape) {
    gLandscapeModeEnabled = sender->isOn() ? 1 : 0;
    SettingsStore("landscapeModeEnabled");
    if (gLandscapeModeEnabled) AppShell::landscapeInit();
  }
}

std::int32_t SettingsStopwatchVC::activityTypeOf(ChooseVC* chooser) const {
  // Any chooser other than the current walking one counts as running.
  return chooser == chooseVCWalkShows_.get() ? kWalkingType : kRunningType;
}

bool SettingsStopwatchVC::chooseVC_selectionForRow(ChooseVC* chooser, int row) {
  // With a speed-based activity the right side is 1, so row 1 is checked and row 0 is not;
  // otherwise the reverse.
  return row == (Activity::activitySpeedBasedForActivityType(activityTypeOf(chooser)) ? 1 : 0);
}

void SettingsStopwatchVC::chooseVC_setSelectionForRow(ChooseVC* chooser, int row) {
  Activity::setActivitySpeedBased_forActivityType(row == 1, activityTypeOf(chooser));
  // The value cells behind the chooser take their text from Activity, so they must be rebuilt
  // after the change.
  tableView()->reloadData();
}

std::optional<std::string> SettingsStopwatchVC::chooseVC_nameForRow(ChooseVC*, int row) {
  if (row < 0 || row > 1) return std::nullopt;
  return LocStr(gRunWalkShowsLongTitles[row]);
}

}  // namespace kelvo
