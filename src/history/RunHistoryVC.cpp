/*
 * Lists stored runs for a route, for competitors or for paths, and lets the user open, add and
 * delete them. Two IDs and a flag, set by the init functions, select the list, and the queries,
 * icons and header all branch on them. reload() first fills the rows and then, for route lists,
 * looks up their rankings, which needs the rows in place. The base class supplies the extra row
 * for adding a run, so table rows are mapped to run indexes before the rows are read.
 */
#include "history/RunHistoryVC.h"

#include <sqlite3.h>

#include <set>

#include "foundation/Analytics.h"
#include "foundation/Identity.h"
#include "history/RoutesRunVC.h"
#include "history/RunCell.h"
#include "ns/Format.h"
#include "recording/Model.h"
#include "storage/Activity.h"
#include "storage/ActivityType.h"
#include "storage/Competitor.h"
#include "storage/Route.h"
#include "storage/Run.h"
#include "storage/SQLStatement.h"
#include "ui/NavigationController.h"

namespace kelvo {
namespace {

// A run whose route does not rank its runs.
constexpr std::int32_t kDispositionNotRanked = 5;

}  // namespace

RunHistoryVC::RunHistoryVC() : EditTableVC(ui::kTableViewStylePlain) {}

RunHistoryVC::~RunHistoryVC() {
  // The alert may outlive this screen and must not report to it afterwards.
  if (deleteAlert_) deleteAlert_->setDelegate(nullptr);
}

std::shared_ptr<RunHistoryVC> RunHistoryVC::initWithRouteID(std::int32_t routeID) {
  auto vc = std::make_shared<RunHistoryVC>();
  vc->routeID_ = routeID;
  vc->competitorID_ = -1;
  vc->setTitle(LocStr("History"));
  return vc;
}

std::shared_ptr<RunHistoryVC> RunHistoryVC::initWithCompetitorID(std::int32_t competitorID) {
  auto vc = std::make_shared<RunHistoryVC>();
  vc->routeID_ = -2;
  vc->competitorID_ = competitorID;
  vc->setTitle(LocStr("History"));
  return vc;
}

std::shared_ptr<RunHistoryVC> RunHistoryVC::initForPaths() {
  auto vc = std::make_shared<RunHistoryVC>();
  vc->routeID_ = -2;
  vc->competitorID_ = -1;
  vc->forPaths_ = true;
  vc->setTitle(LocStr("Paths"));
  return vc;
}

void RunHistoryVC::reload() {
  loadRuns();
  if (routeID_ != -2) loadRunDispositions();
  tableView()->reloadData();
}

// Collects the IDs first and resets the statement before any row object is made. The paths flag is
// tested first, then the route ID, then the competitor ID, so -2 in routeID_ is what lets the
// competitor queries be reached.
void RunHistoryVC::loadRuns() {
  runs_.clear();
  std::vector<std::int32_t> ids;
  auto collect = [&](SQLStatement& stmt) {
    while (stmt.step() == SQLITE_ROW) ids.push_back(stmt.columnInt());
    stmt.reset();
  };
  if (forPaths_) {
    SQLStatement stmt("SELECT runID \t\t\t\tFROM run WHERE pathOnly=1 ORDER BY startTime DESC");
    collect(stmt);
  } else if (routeID_ != -2) {
    if (routeID_ == -1) {
      SQLStatement stmt("SELECT runID \t\t\t\tFROM run WHERE competitorID=? AND pathOnly=0 ORDER BY startTime DESC");
      // Competitor ID 0 marks the user's own runs, so binding 0 keeps competitors' runs out of the
      // route lists; the query for all competitors uses the same 0 with <>.
      stmt.bindInt(0);
      collect(stmt);
    } else {
      SQLStatement stmt(
          "SELECT runID \t\t\t\tFROM run WHERE routeID=? AND competitorID=? and pathOnly=0 ORDER BY startTime DESC");
      stmt.bindInt(routeID_);
      stmt.bindInt(0);
      collect(stmt);
    }
  } else if (competitorID_ == -2) {
    SQLStatement stmt("SELECT runID \t\t\t\tFROM run WHERE competitorID<>? and pathOnly=0 ORDER BY startTime DESC");
    stmt.bindInt(0);
    collect(stmt);
  } else {
    SQLStatement stmt("SELECT runID \t\t\t\tFROM run WHERE competitorID=? and pathOnly=0 ORDER BY startTime DESC");
    stmt.bindInt(competitorID_);
    collect(stmt);
  }
  const std::int32_t current = Model::getCurrentRunID();
  const bool done = Model::getRunState() == 3;
  // Type 3 shows the route's name, which is useful where runs of many routes mix. Type 0 shows the
  // start time instead; paths are switched to type 4 when their cells are made.
  const std::int32_t cellType = routeID_ == -1 ? 3 : 0;
  for (std::int32_t runID : ids) {
    // The current run is left out until its state is 3: with current run 12 in state 2, row 12 is
    // missing, and in state 3 it is listed.
    if (runID == current && !done) continue;
    runs_.push_back(std::make_shared<RunCellData>(cellType, runID));
  }
}

// Maps run IDs to rankings for the icons. The list of all own runs can hold many routes, so asked
// makes sure that a route is looked up once: ten runs of route 7 cause one lookup, whose result
// covers them all. Runs without a route, or whose route has ranking off, get 5, which draws no
// icon.
void RunHistoryVC::loadRunDispositions() {
  runDispositionDict_.clear();
  std::set<std::int32_t> asked;
  for (const auto& data : runs_) {
    const std::int32_t routeID = data->routeID();
    const auto route = routeID > 0 ? Route::routeWithRouteID(routeID) : nullptr;
    if (route && route->bmwEnabled()) {
      if (asked.insert(routeID).second) {
        const auto activity = Route::activityForRouteID(routeID);
        // Without an activity the route is ranked as speed based. When no rankings come back, its
        // runs get no entry, and their cells find none and show no icon.
        const auto dispositions =
            Route::getSpecialRunDispositionsForRouteID_speedBased(routeID, activity ? activity->speedBased() : true);
        if (dispositions)
          for (const auto& [runID, disposition] : *dispositions) runDispositionDict_[runID] = disposition;
      }
    } else {
      runDispositionDict_[data->runID()] = kDispositionNotRanked;
    }
  }
}

void RunHistoryVC::viewWillAppear(bool animated) {
  EditTableVC::viewWillAppear(animated);
  reload();
}

void RunHistoryVC::viewDidAppear(bool) { Analytics::logEvent("vdaRunHistoryVC"); }

std::int32_t RunHistoryVC::tableView_numberOfRowsInSection(ui::TableView* table, std::int32_t section) {
  return EditTableVC::tableView_numberOfRowsInSection(table, section) + static_cast<std::int32_t>(runs_.size());
}

std::shared_ptr<RunCellData> RunHistoryVC::dataForIndexPath(const ui::IndexPath& indexPath) const {
  const std::int32_t index = indexForIndexPath(indexPath);
  // Gives null for an index outside the rows, as callers may ask about a row that stands for no
  // run.
  if (index < 0 || index >= static_cast<std::int32_t>(runs_.size())) return nullptr;
  return runs_[static_cast<std::size_t>(index)];
}

std::shared_ptr<ui::TableViewCell> RunHistoryVC::tableView_cellForRowAtIndexPath(ui::TableView* table,
                                                                                 const ui::IndexPath& indexPath) {
  // The base class returns a cell just for the row that adds a run; a null result means an
  // ordinary run row.
  if (auto addCell = EditTableVC::tableView_cellForRowAtIndexPath(table, indexPath)) {
    const auto activity = Activity::activityWithID(Route::activityIDForRouteID(routeID_));
    addCell->textLabel()->setText(ns::format(LocStr("AddRunFmt").c_str(), activity ? activity->name() : ""));
    return addCell;
  }
  auto cell = std::dynamic_pointer_cast<RunCell>(table->dequeueReusableCellWithIdentifier("RunHistory"));
  if (!cell) cell = std::make_shared<RunCell>(ui::kTableViewCellStyleDefault, "RunHistory");
  cell->setAccessoryType(ui::kTableViewCellAccessoryDisclosureIndicator);
  cell->setEditingAccessoryType(ui::kTableViewCellAccessoryDisclosureIndicator);
  const auto data = dataForIndexPath(indexPath);
  if (data) {
    // Type and image are set on the shared row object each time its cell is made, so they follow
    // the latest rankings. A competitor that is not found leaves the image as it was.
    if (forPaths_) {
      data->setRunCellType(4);
      data->setImage(nullptr);
    } else if (routeID_ != -2) {
      const auto found = runDispositionDict_.find(data->runID());
      data->setImage(found != runDispositionDict_.end() ? RunCellData::imageForDisposition(found->second) : nullptr);
    } else if (const auto competitor = Competitor::competitorWithCompetitorID(data->competitorID())) {
      data->setImage(competitor->pinIconImage());
    }
  }
  // Null data is passed on as well: the view then draws no texts, so a reused cell does not keep
  // its former run.
  cell->setRunCellData(data);
  return cell;
}

std::optional<float> RunHistoryVC::tableView_heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath& indexPath) {
  const auto data = dataForIndexPath(indexPath);
  // While editing, row 0 is the row for adding a run and keeps the plain height; run rows grow
  // when they have notes.
  if (editingMode() && indexPath.row == 0) return 44.0f;
  return data ? RunCellView::heightForRunCellData(*data) : 44.0f;
}

std::optional<std::string> RunHistoryVC::tableView_titleForHeaderInSection(ui::TableView*, std::int32_t) {
  if (routeID_ != -2) return Route::nameForRouteID(routeID_);
  if (forPaths_) return std::nullopt;
  if (const auto competitor = Competitor::competitorWithCompetitorID(competitorID_)) return competitor->name();
  return std::nullopt;
}

void RunHistoryVC::editTableSelect(std::int32_t index) {
  if (index < 0 || index >= static_cast<std::int32_t>(runs_.size())) return;
  if (auto* nav = navigationController())
    nav->pushViewController_animated(RoutesRunVC::initEditRun(runs_[static_cast<std::size_t>(index)]->runID()), true);
}

void RunHistoryVC::editTableAdd() {
  auto form = RoutesRunVC::initAddRunWithRouteID_andDate_andTZ(routeID_, std::nullopt, std::nullopt);
  presentModalViewController_animated(std::make_shared<ui::NavigationController>(form), true);
}

void RunHistoryVC::editTableDelete(std::int32_t index) {
  if (index < 0 || index >= static_cast<std::int32_t>(runs_.size())) return;
  // Nothing is deleted yet: the run waits for the user's answer. Its ID is kept, not its index,
  // because a reload may shift the rows while the alert is up.
  runIDToDelete_ = runs_[static_cast<std::size_t>(index)]->runID();
  const auto type = Run::activityTypeForRun(runIDToDelete_);
  if (deleteAlert_) deleteAlert_->setDelegate(nullptr);
  deleteAlert_ = std::make_shared<ui::AlertView>(
      LocStr("Sure"), type ? type->activityTypeLocStrWithFormat("Delete%@Warning") : "", this,
      std::optional<std::string>(LocStr("Cancel")), std::vector<std::string>{LocStr("OK")});
  deleteAlert_->show();
}

void RunHistoryVC::alertView_clickedButtonAtIndex(ui::AlertView* alertView, std::int32_t buttonIndex) {
  if (alertView != deleteAlert_.get()) return;
  deleteAlert_.reset();
  // The pending ID is copied and cleared before anything else happens, so one answer can delete at
  // most one run.
  const std::int32_t runID = runIDToDelete_;
  runIDToDelete_ = -1;
  // Button 0 is Cancel and 1 is OK. Any answer but OK redraws the table from the unchanged rows.
  if (buttonIndex != 1 || runID <= 0) {
    tableView()->reloadData();
    return;
  }
  Run::deleteRun(runID);
  // A full reload, not just the removal of one row, because the route's other runs may rank
  // differently once this one is gone.
  reload();
}

}  // namespace kelvo
