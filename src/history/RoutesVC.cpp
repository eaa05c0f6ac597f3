/*
 * Shows the stored routes in a table and leads from there to the runs of one route or of all
 * routes, with deletion and e-mail export along the way. The route list maps table rows to cached
 * entries, shifted by one while editing, and a tap pushes the next screen. The screen of one route
 * first rebuilds its cached run data, then derives from it which sections exist and what each row
 * shows, so the rebuild has to precede a table redraw. Deletions that ask for confirmation
 * remember their target in a member and finish in the alert callback.
 */
#include "history/RoutesVC.h"

#include <sqlite3.h>

#include "foundation/Analytics.h"
#include "foundation/Applog.h"
#include "foundation/Globals.h"
#include "foundation/Identity.h"
#include "foundation/Units.h"
#include "foundation/ui/ScreenHelpers.h"
#include "history/RouteDataEmailExport.h"
#include "history/RouteVC.h"
#include "history/RoutesRunVC.h"
#include "history/RunCell.h"
#include "history/RunHistoryVC.h"
#include "history/TotalCell.h"
#include "recording/Model.h"
#include "storage/Activity.h"
#include "storage/ActivityType.h"
#include "storage/Competitor.h"
#include "storage/Route.h"
#include "storage/Run.h"
#include "storage/SQLStatement.h"

namespace kelvo {

RoutesNC::RoutesNC() : ui::NavigationController(std::make_shared<RoutesVC>()) {
  topViewController()->setTitle(LocStr("TabRoutes"));
}

RoutesVC::RoutesVC()
    : ui::TableViewController(ui::kTableViewStylePlain),
      nameFont_(gfx::Font::boldSystemFontOfSize(18)),
      detailFont_(gfx::Font::systemFontOfSize(16)),
      obliqueFont_(gfx::Font::fontWithName_size("Helvetica-BoldOblique", 18)) {
  addEditButton_ = std::make_shared<ui::BarButtonItem>(LocStr("AddEdit"), ui::kBarButtonItemStyleBordered, this,
                                                       [this](ns::Object*) { addEdit(); });
  doneButton_ =
      std::make_shared<ui::BarButtonItem>(ui::kBarButtonSystemItemDone, this, [this](ns::Object*) { done(); });
}

// The alert holds this controller as its delegate and is shared, so it may still be alive here.
// Detaching it keeps a late button press from reaching a destroyed object.
RoutesVC::~RoutesVC() {
  if (deleteAlert_) deleteAlert_->setDelegate(nullptr);
}

// True when this controller is the bottom of the navigation stack. Both a missing navigation
// controller and an empty stack give false, so front() is never called on an empty vector.
bool RoutesVC::isNavigationRoot() const {
  auto* nav = navigationController();
  return nav && !nav->viewControllers().empty() && nav->viewControllers().front().get() == this;
}

// Rebuilds the cache from scratch. The all-routes entry ends up at index 0 and the stored routes
// follow from index 1, an order that the deletion code relies on when it rejects index 0.
void RoutesVC::loadRoutes() {
  routesTabVCRoutes_.clear();
  for (const auto& route : Route::routes()) {
    RoutesVCRoute entry;
    entry.routeID = route->routeID();
    entry.name = Route::nameForRouteID(entry.routeID).value_or("");
    entry.activityID = Route::activityIDForRouteID(entry.routeID);
    double value = 0;
    // A nonzero result means that a value was delivered. The separate flag lets the detail line
    // tell an official distance of 0 from none at all.
    if (Route::getOfficialDistance_forRouteID(&value, entry.routeID) != 0) {
      entry.distance = value;
      entry.haveDistance = true;
    }
    // Cleared so that the distance read above cannot pass for a run time.
    value = 0;
    if (Route::getOfficialRunTime_forRouteID(&value, entry.routeID) != 0) {
      entry.runTime = value;
      entry.haveRunTime = true;
    }
    routesTabVCRoutes_.push_back(std::move(entry));
  }
  RoutesVCRoute all;
  all.routeID = -1;
  all.name = Route::nameForRouteID(-1).value_or(LocStr("All"));
  // Inserted after the loop, so its place at the front does not depend on how many routes were
  // loaded.
  routesTabVCRoutes_.insert(routesTabVCRoutes_.begin(), std::move(all));
}

// Joins the parts that exist: with both, the text is the distance, a comma and the time; with only
// a run time, there is no leading comma. The all-routes entry has no official values and gives an
// empty string.
std::string RoutesVC::detailTextForRoute(const RoutesVCRoute& route) {
  if (route.routeID <= 0 || !(route.haveDistance || route.haveRunTime)) return "";
  std::string text;
  if (route.haveDistance) {
    const auto activity = Activity::activityWithID(route.activityID);
    // The distance is formatted in the measure of the route's own activity. The application-wide
    // measure steps in when that activity cannot be found.
    const std::int32_t measure = activity ? activity->distanceMeasure() : gAppDistanceMeasure;
    text = DistanceMajorString(measure, route.distance, false, true, false);
  }
  if (route.haveRunTime) {
    if (!text.empty()) text += ", ";
    text += TimeIntervalFormatter::stringFromTimeInterval_unlimited(route.runTime, false);
  }
  return text;
}

// The entries are loaded before the table is told to reload, because the table asks for its row
// count and cells from that cache, which is emptied whenever the screen disappears.
void RoutesVC::viewWillAppear(bool) {
  tableView()->setDelegate(this);
  tableView()->setDataSource(this);
  tableView()->setAllowsSelectionDuringEditing(true);
  layoutButtons();
  loadRoutes();
  tableView()->reloadData();
}

void RoutesVC::viewDidAppear(bool) { Analytics::logEvent("vdaRoutesVC"); }

void RoutesVC::viewDidDisappear(bool) { routesTabVCRoutes_.clear(); }

void RoutesVC::addEdit() {
  // Must be set before the call below, since setEditing_animated returns at once while this flag
  // is false.
  editingMode_ = true;
  setEditing_animated(true, true);
  layoutButtons();
}

// Reverses addEdit in the opposite order: the flag stays set until editing has ended, otherwise
// the call would be ignored and the add row would remain.
void RoutesVC::done() {
  setEditing_animated(false, true);
  editingMode_ = false;
  layoutButtons();
}

// Picks the button from isEditing(), so it has to be called after the editing state has changed.
// The bar style is touched only when this list is the root of its stack.
void RoutesVC::layoutButtons() {
  navigationItem()->setRightBarButtonItem_animated(isEditing() ? doneButton_ : addEditButton_, true);
  if (isNavigationRoot()) navigationController()->navigationBar()->setBarStyle(ui::kBarStyleBlack);
}

// Switches editing and inserts or removes the add row as one table update. Calls made outside
// addEdit and done find editingMode_ false and change nothing, so the add row cannot be inserted
// or removed by them.
void RoutesVC::setEditing_animated(bool editing, bool animated) {
  if (!editingMode_) return;
  auto table = tableView();
  table->beginUpdates();
  // Runs inside the update block so that isEditing(), and with it the row count, has changed by
  // endUpdates. With 5 entries the table goes from 5 rows to 6, which matches the one inserted
  // row.
  ui::TableViewController::setEditing_animated(editing, animated);
  const std::vector<ui::IndexPath> addRow{ui::IndexPath{0, 0}};
  if (editing)
    table->insertRowsAtIndexPaths_withRowAnimation(addRow, ui::kTableViewRowAnimationTop);
  else
    table->deleteRowsAtIndexPaths_withRowAnimation(addRow, ui::kTableViewRowAnimationTop);
  table->endUpdates();
}

std::int32_t RoutesVC::tableView_numberOfRowsInSection(ui::TableView*, std::int32_t) {
  return static_cast<std::int32_t>(routesTabVCRoutes_.size()) + (isEditing() ? 1 : 0);
}

// Fills a cell for a table row, for fresh cells as well as for the count refresh after a deletion.
// While editing, row 0 gives index -1 and becomes the add row, row 1 gives index 0, the all-routes
// entry. An index past the end is also drawn as the add row instead of reading outside the vector.
void RoutesVC::configureCell(TotalCell* cell, std::int32_t row) const {
  const std::int32_t index = entryForRow(row);
  if (index < 0 || index >= static_cast<std::int32_t>(routesTabVCRoutes_.size())) {
    cell->textLabel()->setText(LocStr("SelectRouteAddNewRoute"));
    cell->textLabel()->setFont(obliqueFont_);
    cell->detailTextLabel()->setText("");
    cell->setAccessoryType(ui::kTableViewCellAccessoryNone);
    cell->setEditingAccessoryType(ui::kTableViewCellAccessoryDisclosureIndicator);
    return;
  }
  const RoutesVCRoute& entry = routesTabVCRoutes_[static_cast<std::size_t>(index)];
  cell->textLabel()->setText(entry.name);
  // Cells are reused, so the font is set on each pass; otherwise a route could keep the oblique
  // font of the all-routes entry.
  cell->textLabel()->setFont(entry.routeID <= 0 ? obliqueFont_ : nameFont_);
  cell->detailTextLabel()->setText(detailTextForRoute(entry));
  cell->detailTextLabel()->setFont(detailFont_);
  cell->setAccessoryType(ui::kTableViewCellAccessoryDisclosureIndicator);
  cell->setEditingAccessoryType(ui::kTableViewCellAccessoryDisclosureIndicator);
  cell->setTotalCellCount(
      Route::runCountForRouteID_competitorID_runPathOnly_includeCurrentLiveRun(entry.routeID, -3, -2, false));
}

std::shared_ptr<ui::TableViewCell> RoutesVC::tableView_cellForRowAtIndexPath(ui::TableView* table,
                                                                             const ui::IndexPath& indexPath) {
  // The add row has no badge: its own identifier keeps badged cells away from it.
  const bool addRow = entryForRow(indexPath.row) < 0;
  const std::string identifier = addRow ? "RoutesVCAdd" : "RoutesVC";
  auto cell = std::dynamic_pointer_cast<TotalCell>(table->dequeueReusableCellWithIdentifier(identifier));
  // Covers both an empty reuse queue and a dequeued cell that is not a TotalCell, as the cast
  // gives null in either case.
  if (!cell) cell = std::make_shared<TotalCell>(ui::kTableViewCellStyleSubtitle, identifier);
  configureCell(cell.get(), indexPath.row);
  return cell;
}

std::optional<ui::TableViewCellEditingStyle> RoutesVC::tableView_editingStyleForRowAtIndexPath(
    ui::TableView*, const ui::IndexPath& indexPath) {
  // The all-routes entry gets the delete style too; its deletion is refused later, when the edit
  // is committed.
  return entryForRow(indexPath.row) < 0 ? ui::kTableViewCellEditingStyleInsert : ui::kTableViewCellEditingStyleDelete;
}

// Opens one of three screens: a negative index, the add row, leads to RouteVC with -2 as its first
// argument, the all-routes entry to RoutesAllVC, and a stored route to its own screen.
void RoutesVC::tableView_didSelectRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath) {
  table->deselectRowAtIndexPath_animated(indexPath, true);
  auto* nav = navigationController();
  if (!nav) return;
  const std::int32_t index = entryForRow(indexPath.row);
  // Only the upper bound is rejected here, because a negative index is a valid choice handled
  // below.
  if (index >= static_cast<std::int32_t>(routesTabVCRoutes_.size())) return;
  std::shared_ptr<ui::ViewController> next;
  if (index < 0) {
    next = std::make_shared<RouteVC>(-2, -1, false, false);
  } else if (routesTabVCRoutes_[static_cast<std::size_t>(index)].routeID <= 0) {
    nav->pushViewController_animated(std::make_shared<RoutesAllVC>(ui::kTableViewStyleGrouped), true);
    return;
  } else {
    next = std::make_shared<RoutesRouteVC>(routesTabVCRoutes_[static_cast<std::size_t>(index)].routeID);
  }
  nav->pushViewController_animated(next, true);
  // The pushed screen starts out of edit mode. The all-routes branch has returned before this
  // point, so it does not get this call.
  next->setEditing_animated(false, false);
}

// Deletes a route at once when it has no runs, and otherwise asks first. The insert style is left
// alone here, as the add row is opened by selecting it.
void RoutesVC::tableView_commitEditingStyle_forRowAtIndexPath(ui::TableView* table, ui::TableViewCellEditingStyle style,
                                                              const ui::IndexPath& indexPath) {
  if (style != ui::kTableViewCellEditingStyleDelete) return;
  const std::int32_t index = entryForRow(indexPath.row);
  if (index < 0 || index >= static_cast<std::int32_t>(routesTabVCRoutes_.size())) return;
  const std::int32_t routeID = routesTabVCRoutes_[static_cast<std::size_t>(index)].routeID;
  // Deleting a run does not end its recording, so the route of the ride being
  // recorded stays, like the all-routes entry.
  const std::int32_t liveRunID = Model::getCurrentLiveRunID();
  // The liveRunID test comes first, so the route lookup is made only for a real run ID. Without a
  // live run, only the all-routes entry is refused.
  if (routeID <= 0 || (liveRunID > 0 && Run::getRouteForRun(liveRunID) == routeID)) {
    Route::cannotDeleteRouteAlert();
    table->reloadData();
    return;
  }
  // The query does not test pathOnly, so path-only runs count as well: a route with no timed runs
  // but one path still needs confirmation.
  SQLStatement count("SELECT count(routeID) FROM run WHERE routeID=? AND runID<>?");
  count.bindInt(routeID);
  count.bindInt(liveRunID);
  count.step();
  const std::int32_t runs = count.columnInt();
  count.reset();
  if (runs == 0) {
    // The record goes first, then the cached entry, then the table row. The table checks its row
    // count after the removal, so the entry must be gone by then. No run is lost on this branch,
    // hence the all-routes count needs no refresh.
    Route::deleteRouteID(routeID);
    routesTabVCRoutes_.erase(routesTabVCRoutes_.begin() + index);
    table->deleteRowsAtIndexPaths_withRowAnimation({indexPath}, ui::kTableViewRowAnimationFade);
    return;
  }
  // Kept for the alert callback, which receives only a button index and could not otherwise tell
  // which row was meant.
  selectedIndexPath_ = indexPath;
  const auto activity = Route::activityForRouteID(routeID);
  // An earlier alert may still exist when it is replaced; without its delegate it can no longer
  // call back here.
  if (deleteAlert_) deleteAlert_->setDelegate(nullptr);
  deleteAlert_ = std::make_shared<ui::AlertView>(
      LocStr("Sure"), activity ? activity->activityLocStrWithFormat("RouteDeleteWarning%@") : "", this,
      std::optional<std::string>(LocStr("Cancel")), std::vector<std::string>{LocStr("OK")});
  deleteAlert_->show();
}

// Completes or abandons the pending deletion. The stored path is taken and cleared up front, so
// one confirmation cannot be applied twice. OK is button 1, after Cancel at 0.
void RoutesVC::alertView_clickedButtonAtIndex(ui::AlertView* alertView, std::int32_t buttonIndex) {
  if (alertView != deleteAlert_.get()) return;
  const auto indexPath = selectedIndexPath_;
  selectedIndexPath_.reset();
  const std::int32_t index = indexPath ? entryForRow(indexPath->row) : -1;
  // Index 0 is the all-routes entry and -1 stands for the add row or a missing path, so deletion
  // needs at least 1. For example, row 3 while editing is index 2 and may be deleted, row 1 is
  // index 0 and may not.
  if (buttonIndex != 1 || index <= 0 || index >= static_cast<std::int32_t>(routesTabVCRoutes_.size())) {
    tableView()->reloadData();
    return;
  }
  Route::deleteRouteID(routesTabVCRoutes_[static_cast<std::size_t>(index)].routeID);
  routesTabVCRoutes_.erase(routesTabVCRoutes_.begin() + index);
  tableView()->deleteRowsAtIndexPaths_withRowAnimation({*indexPath}, ui::kTableViewRowAnimationFade);
  // The all-routes count drops at once.
  const std::int32_t allRow = editingMode_ ? 1 : 0;
  // The table has no cell for a row that is scrolled out of view; the cast then gives null and the
  // refresh is skipped, as the cell is configured anew when it appears.
  if (auto* cell = dynamic_cast<TotalCell*>(tableView()->cellForRowAtIndexPath(ui::IndexPath{0, allRow})))
    configureCell(cell, allRow);
}

// A style other than grouped is shown as plain, while style_ keeps the value exactly as passed.
RoutesAllVC::RoutesAllVC(std::int32_t style)
    : ui::TableViewController(style == ui::kTableViewStyleGrouped ? ui::kTableViewStyleGrouped
                                                                  : ui::kTableViewStylePlain),
      style_(style) {
  setTitle(LocStr("All"));
  // routeID_ already holds its in-class value of -1 here, so the export is created for all routes.
  export_ = std::make_unique<RouteDataEmailExport>(this, routeID_, "RoutesRouteVC emailRouteData");
}

// Defined here because the header only forward-declares RouteDataEmailExport, and unique_ptr needs
// the complete type to destroy it.
RoutesAllVC::~RoutesAllVC() = default;

// A redraw is enough to refresh this screen: the counts are queried as each cell is built and are
// not cached.
void RoutesAllVC::viewWillAppear(bool) { tableView()->reloadData(); }

void RoutesAllVC::viewDidAppear(bool) { Analytics::logEvent("vdaRoutesAllVC"); }

std::int32_t RoutesAllVC::tableView_numberOfRowsInSection(ui::TableView*, std::int32_t section) {
  return section == 0 ? 3 : 1;
}

std::shared_ptr<ui::TableViewCell> RoutesAllVC::tableView_cellForRowAtIndexPath(ui::TableView* table,
                                                                                const ui::IndexPath& indexPath) {
  if (indexPath.section == 1) {
    // The export cell is a plain cell with its own identifier, which keeps it out of the queue of
    // TotalCell rows that carry a count.
    auto cell = table->dequeueReusableCellWithIdentifier("RoutesAllVCExport");
    if (!cell) cell = std::make_shared<ui::TableViewCell>(ui::kTableViewCellStyleDefault, "RoutesAllVCExport");
    cell->textLabel()->setText(LocStr("EmailExport"));
    cell->textLabel()->setTextAlignment(gfx::kTextAlignmentCenter);
    cell->setAccessoryType(ui::kTableViewCellAccessoryNone);
    return cell;
  }
  struct Row {
    const char* key;
    std::int32_t competitorID, pathOnly;
  };
  // The order of these rows must match the row tests in tableView_didSelectRowAtIndexPath; moving
  // one here alone would make a label open another list.
  static constexpr Row kRows[3] = {{"History", 0, 0}, {"Competitors", -2, 0}, {"Paths", -3, 1}};
  const Row& row = kRows[indexPath.row >= 0 && indexPath.row < 3 ? indexPath.row : 0];
  auto cell = std::dynamic_pointer_cast<TotalCell>(table->dequeueReusableCellWithIdentifier("RoutesAllVC"));
  if (!cell) cell = std::make_shared<TotalCell>(ui::kTableViewCellStyleDefault, "RoutesAllVC");
  cell->textLabel()->setText(LocStr(row.key));
  cell->textLabel()->setTextAlignment(gfx::kTextAlignmentLeft);
  cell->setAccessoryType(ui::kTableViewCellAccessoryDisclosureIndicator);
  cell->setTotalCellCount(Route::runCountForRouteID_competitorID_runPathOnly_includeCurrentLiveRun(
      -1, row.competitorID, row.pathOnly, false));
  return cell;
}

void RoutesAllVC::tableView_didSelectRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath) {
  table->deselectRowAtIndexPath_animated(indexPath, true);
  if (indexPath.section == 1) {
    emailExport();
    return;
  }
  auto* nav = navigationController();
  if (!nav) return;
  std::shared_ptr<ui::ViewController> next;
  if (indexPath.row == 0)
    next = RunHistoryVC::initWithRouteID(-1);
  else if (indexPath.row == 1)
    next = RunHistoryVC::initWithCompetitorID(-2);
  else
    next = RunHistoryVC::initForPaths();
  nav->pushViewController_animated(next, true);
}

void RoutesAllVC::emailExport() { export_->emailExport(); }

}  // namespace kelvo

namespace kelvo {

RoutesRouteVC::RoutesRouteVC(std::int32_t routeID)
    : ui::TableViewController(ui::kTableViewStyleGrouped), routeID_(routeID) {
  setTitle(LocStr("RoutesRouteRoute"));
  navigationItem()->setRightBarButtonItem(std::make_shared<ui::BarButtonItem>(
      LocStr("EmailExport"), ui::kBarButtonItemStyleBordered, this, [this](ns::Object*) { emailExport(); }));
  // The callback only redraws the table. It does not call reload(), so the cached run data stays
  // as it was.
  export_ = std::make_unique<RouteDataEmailExport>(this, routeID_, "RoutesRouteVC emailRouteData",
                                                   [this] { tableView()->reloadData(); });
}

RoutesRouteVC::~RoutesRouteVC() {
  if (deleteAlert_) deleteAlert_->setDelegate(nullptr);
}

void RoutesRouteVC::emailExport() { export_->emailExport(); }

// Rebuilds the official run, the leaderboard and the paths, but does not redraw. Callers follow it
// with reloadData so that the section layout and rows match the new data.
void RoutesRouteVC::reload() {
  const auto route = Route::routeWithRouteID(routeID_);
  const auto activity = Route::activityForRouteID(routeID_);
  // A route without a known activity is treated as speed-based, which affects both the special
  // runs and their order below.
  const bool speedBased = activity ? activity->speedBased() : true;
  officialRun_.reset();
  if (const std::int32_t officialID = Route::getOfficialRunIDForRouteID(routeID_); officialID != -1) {
    auto data = std::make_shared<RunCellData>(0, officialID);
    // An official run that is path-only gets no section of its own. It is listed among the paths,
    // where dataForIndexPath gives it the same icon.
    if (!data->pathOnly()) {
      data->setImage(RunCellData::imageForRunCellDataIcon(6));
      officialRun_ = data;
    }
  }
  // Stays at the invalid value when bmwEnabled is off, so the order query and the rows below get
  // no best, median or worst run.
  SpecialRuns special = SpecialRunsInvalid;
  if (route && route->bmwEnabled())
    Route::getSpecialRuns_routeID_speedBased_includeCurrentLiveRun(&special, routeID_, speedBased, false);
  std::int32_t recent = Run::getMostRecentRunForRouteID_competitorID(routeID_, 0);
  // A run still being recorded is not offered as the most recent one; -1 stands for none.
  if (recent == Model::getCurrentLiveRunID()) recent = -1;
  leaderboardArray_.clear();
  const auto order =
      Route::getSpecialRunsOrderForRouteID_speedBased_bestRunID_medianRunID_worstRunID_otherRunID_includeCompetitors(
          routeID_, speedBased, special.best, special.median, special.worst, recent,
          route && route->competitorsEnabled());
  for (std::int32_t runID : order.value_or(std::vector<std::int32_t>{})) {
    auto data = RunCellData::leaderboardRow(runID, recent, special);
    leaderboardArray_.push_back(std::move(data));
  }
  // Needs a stored route, at least one of the two options and at least one row. With competitors
  // enabled but an empty order, the section is left out instead of showing a bare header.
  showLeaderboard_ = route && (route->bmwEnabled() || route->competitorsEnabled()) && !leaderboardArray_.empty();
  pathsArray_.clear();
  SQLStatement stmt("SELECT runID \t\tFROM run WHERE routeID=? AND pathOnly=1 ORDER BY startTime DESC");
  stmt.bindInt(routeID_);
  // The IDs are collected first, so the statement is finished and reset before any row data is
  // created.
  std::vector<std::int32_t> paths;
  while (stmt.step() == SQLITE_ROW) paths.push_back(stmt.columnInt());
  stmt.reset();
  for (std::int32_t runID : paths) {
    // The current run is left out of the paths unless the run state is 3.
    if (runID == Model::getCurrentRunID() && Model::getRunState() != 3) continue;
    pathsArray_.push_back(std::make_shared<RunCellData>(0, runID));
  }
}

// Lists the IDs of the sections that have content, in display order. Absent ones leave no gap:
// with paths and an official run but no leaderboard the result is 0, 2, 3, so table section 1
// shows the paths.
std::vector<std::int32_t> RoutesRouteVC::presentSections() const {
  std::vector<std::int32_t> ids;
  if (routeID_ > 0) ids.push_back(0);
  if (showLeaderboard_) ids.push_back(1);
  if (!pathsArray_.empty()) ids.push_back(2);
  if (officialRun_) ids.push_back(3);
  return ids;
}

// Translates a table section into its ID by position in presentSections. An index outside that
// list gives 4, which has no rows and no header, and so does an invalid route without runs.
std::int32_t RoutesRouteVC::sectionIDForSection(std::int32_t section) const {
  const std::int32_t total =
      Route::runCountForRouteID_competitorID_runPathOnly_includeCurrentLiveRun(routeID_, -3, -2, false);
  if (routeID_ <= 0 && total == 0) return 4;
  const auto ids = presentSections();
  return section >= 0 && section < static_cast<std::int32_t>(ids.size()) ? ids[static_cast<std::size_t>(section)] : 4;
}

void RoutesRouteVC::viewWillAppear(bool) {
  reload();
  tableView()->reloadData();
}

void RoutesRouteVC::viewDidAppear(bool) { Analytics::logEvent("vdaRoutesRouteVC"); }

// Returns at least one section. A stored route without runs still shows its settings and history
// rows, because section 0 maps to ID 0 there.
std::optional<std::int32_t> RoutesRouteVC::numberOfSectionsInTableView(ui::TableView*) {
  const std::int32_t total =
      Route::runCountForRouteID_competitorID_runPathOnly_includeCurrentLiveRun(routeID_, -3, -2, false);
  if (total < 1) return 1;
  return std::max<std::int32_t>(1, static_cast<std::int32_t>(presentSections().size()));
}

std::int32_t RoutesRouteVC::tableView_numberOfRowsInSection(ui::TableView*, std::int32_t section) {
  switch (sectionIDForSection(section)) {
    case 0: return 2;
    case 1: return static_cast<std::int32_t>(leaderboardArray_.size());
    case 2: return static_cast<std::int32_t>(pathsArray_.size());
    case 3: return 1;
    default: return 0;
  }
}

std::optional<std::string> RoutesRouteVC::tableView_titleForHeaderInSection(ui::TableView*, std::int32_t section) {
  switch (sectionIDForSection(section)) {
    case 1: return LocStr("Leaderboard");
    case 2: return LocStr("Paths");
    case 3: return LocStr("Official");
    default: return std::nullopt;
  }
}

// Finds the run behind a row, or null for the settings and history rows and for rows out of range.
// Height, selection and deletion all use that null to tell that no run is involved.
std::shared_ptr<RunCellData> RoutesRouteVC::dataForIndexPath(const ui::IndexPath& indexPath) const {
  const auto row = static_cast<std::size_t>(indexPath.row);
  switch (sectionIDForSection(indexPath.section)) {
    case 1: return indexPath.row >= 0 && row < leaderboardArray_.size() ? leaderboardArray_[row] : nullptr;
    case 2: {
      if (indexPath.row < 0 || row >= pathsArray_.size()) return nullptr;
      auto data = pathsArray_[row];
      // The cached object itself is changed, not a copy. Repeating this on each lookup is harmless
      // because the same values are set again.
      data->setRunCellType(2);
      if (data->runID() == Route::getOfficialRunIDForRouteID(routeID_))
        data->setImage(RunCellData::imageForRunCellDataIcon(6));
      return data;
    }
    case 3: return officialRun_;
    default: return nullptr;
  }
}

std::shared_ptr<ui::TableViewCell> RoutesRouteVC::tableView_cellForRowAtIndexPath(ui::TableView* table,
                                                                                  const ui::IndexPath& indexPath) {
  if (sectionIDForSection(indexPath.section) == 0) {
    if (indexPath.row == 0) {
      auto cell = table->dequeueReusableCellWithIdentifier("RoutesRouteVCSettings");
      if (!cell) cell = std::make_shared<ui::TableViewCell>(ui::kTableViewCellStyleValue1, "RoutesRouteVCSettings");
      cell->textLabel()->setText(LocStr("RoutesRouteSettings"));
      cell->detailTextLabel()->setText(Route::nameForRouteID(routeID_).value_or(""));
      cell->setAccessoryType(ui::kTableViewCellAccessoryDisclosureIndicator);
      return cell;
    }
    // The two fixed rows use different cell classes, so each has its own identifier; a shared one
    // would let a plain cell come back where a count is needed.
    auto cell = std::dynamic_pointer_cast<TotalCell>(table->dequeueReusableCellWithIdentifier("RoutesRouteVCHistory"));
    if (!cell) cell = std::make_shared<TotalCell>(ui::kTableViewCellStyleDefault, "RoutesRouteVCHistory");
    cell->textLabel()->setText(LocStr("History"));
    cell->setAccessoryType(ui::kTableViewCellAccessoryDisclosureIndicator);
    cell->setTotalCellCount(
        Route::runCountForRouteID_competitorID_runPathOnly_includeCurrentLiveRun(routeID_, 0, 0, false));
    return cell;
  }
  auto cell = std::dynamic_pointer_cast<RunCell>(table->dequeueReusableCellWithIdentifier("RoutesRouteVCRun"));
  if (!cell) cell = std::make_shared<RunCell>(ui::kTableViewCellStyleDefault, "RoutesRouteVCRun");
  cell->setAccessoryType(ui::kTableViewCellAccessoryDisclosureIndicator);
  cell->setRunCellData(dataForIndexPath(indexPath));
  return cell;
}

std::optional<float> RoutesRouteVC::tableView_heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath& indexPath) {
  const auto data = dataForIndexPath(indexPath);
  // Rows without run data, the settings and history rows, use the fixed height of 44.
  return data ? RunCellView::heightForRunCellData(*data) : 44.0f;
}

// Only rows that stand for a run can be edited, which are those with IDs 1 to 3.
std::optional<bool> RoutesRouteVC::tableView_canEditRowAtIndexPath(ui::TableView*, const ui::IndexPath& indexPath) {
  const std::int32_t id = sectionIDForSection(indexPath.section);
  return id >= 1 && id <= 3;
}

void RoutesRouteVC::tableView_didSelectRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath) {
  table->deselectRowAtIndexPath_animated(indexPath, true);
  auto* nav = navigationController();
  if (!nav) return;
  if (sectionIDForSection(indexPath.section) == 0) {
    if (indexPath.row == 0)
      nav->pushViewController_animated(std::make_shared<RouteVC>(routeID_, -1, false, false), true);
    else
      nav->pushViewController_animated(RunHistoryVC::initWithRouteID(routeID_), true);
    return;
  }
  if (const auto data = dataForIndexPath(indexPath))
    nav->pushViewController_animated(std::make_shared<RoutesRunVC>(data->runID()), true);
}

void RoutesRouteVC::tableView_commitEditingStyle_forRowAtIndexPath(ui::TableView*, ui::TableViewCellEditingStyle style,
                                                                   const ui::IndexPath& indexPath) {
  if (style != ui::kTableViewCellEditingStyleDelete) return;
  const auto data = dataForIndexPath(indexPath);
  if (!data) return;
  // The run ID is remembered instead of the row, so the answer to the alert stays tied to this run
  // even if the rows are rebuilt meanwhile.
  runIDToDelete_ = data->runID();
  const auto type = Run::activityTypeForRun(runIDToDelete_);
  if (deleteAlert_) deleteAlert_->setDelegate(nullptr);
  deleteAlert_ = std::make_shared<ui::AlertView>(
      LocStr("Sure"), type ? type->activityTypeLocStrWithFormat("Delete%@Warning") : "", this,
      std::optional<std::string>(LocStr("Cancel")), std::vector<std::string>{LocStr("OK")});
  deleteAlert_->show();
}

// Deletes the remembered run on OK. The ID is reset before the button is examined, so a cancelled
// request leaves nothing pending, and -1 is rejected by the range test.
void RoutesRouteVC::alertView_clickedButtonAtIndex(ui::AlertView* alertView, std::int32_t buttonIndex) {
  if (alertView != deleteAlert_.get()) return;
  const std::int32_t runID = runIDToDelete_;
  runIDToDelete_ = -1;
  if (buttonIndex != 1 || runID <= 0) return;
  Run::deleteRun(runID);
  // One deletion can alter several sections at once, since the run may be official, ranked and
  // most recent. Everything is therefore rebuilt instead of removing a single row.
  reload();
  tableView()->reloadData();
}

}  // namespace kelvo
