#pragma once
// The Routes tab: its container RoutesNC with the route list RoutesVC, the
// screen of one route RoutesRouteVC and the list of all routes RoutesAllVC.
// The lists hold nothing between appearances: each appearance reloads from the
// route records and the run table.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gfx/Font.h"
#include "ui/AlertView.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/TableViewController.h"
#include "ui/ViewController.h"

namespace kelvo {

class RouteDataEmailExport;
class TotalCell;

// One entry of the route list.
struct RoutesVCRoute {
  std::int32_t routeID = -1;  // -1: all routes
  std::string name;
  std::int32_t activityID = 0;
  double distance = 0;
  bool haveDistance = false;
  double runTime = 0;
  bool haveRunTime = false;
};

class RoutesVC : public ui::TableViewController, public ui::AlertViewDelegate {
  KELVO_CLASS(RoutesVC, ui::TableViewController)
 public:
  RoutesVC();
  ~RoutesVC() override;

  const std::vector<RoutesVCRoute>& routesTabVCRoutes() const { return routesTabVCRoutes_; }
  bool editingMode() const { return editingMode_; }
  ui::AlertView* deleteAlert() const { return deleteAlert_.get(); }

  void loadRoutes();
  void addEdit();
  void done();
  void layoutButtons();
  // The detail line of a route row: official distance and run time ("" for none).
  static std::string detailTextForRoute(const RoutesVCRoute& route);

  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  void setEditing_animated(bool editing, bool animated) override;

  std::int32_t tableView_numberOfRowsInSection(ui::TableView*, std::int32_t) override;
  std::shared_ptr<ui::TableViewCell> tableView_cellForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
  std::optional<bool> tableView_canEditRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override { return true; }
  std::optional<ui::TableViewCellEditingStyle> tableView_editingStyleForRowAtIndexPath(ui::TableView*,
                                                                                       const ui::IndexPath&) override;
  void tableView_commitEditingStyle_forRowAtIndexPath(ui::TableView*, ui::TableViewCellEditingStyle,
                                                      const ui::IndexPath&) override;
  void tableView_didSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;

  void alertView_clickedButtonAtIndex(ui::AlertView* alertView, std::int32_t buttonIndex) override;

 private:
  bool isNavigationRoot() const;
  // The entry index of a row, -1 for the add row.
  std::int32_t entryForRow(std::int32_t row) const { return isEditing() ? row - 1 : row; }
  void configureCell(TotalCell* cell, std::int32_t row) const;

  std::vector<RoutesVCRoute> routesTabVCRoutes_;
  std::optional<ui::IndexPath> selectedIndexPath_;
  std::shared_ptr<ui::BarButtonItem> addEditButton_, doneButton_;
  bool editingMode_ = false;
  gfx::Font nameFont_, detailFont_, obliqueFont_;
  std::shared_ptr<ui::AlertView> deleteAlert_;
};

class RoutesNC : public ui::NavigationController {
  KELVO_CLASS(RoutesNC, ui::NavigationController)
 public:
  RoutesNC();
};

class RunCellData;

// The screen of one route: its settings and history rows, its leaderboard,
// its path-only runs and its official run, and the e-mail export of its runs.
class RoutesRouteVC : public ui::TableViewController, public ui::AlertViewDelegate {
  KELVO_CLASS(RoutesRouteVC, ui::TableViewController)
 public:
  // initWithRouteID:
  explicit RoutesRouteVC(std::int32_t routeID);
  ~RoutesRouteVC() override;
  std::int32_t routeID() const { return routeID_; }
  const std::vector<std::shared_ptr<RunCellData>>& leaderboardArray() const { return leaderboardArray_; }
  const std::vector<std::shared_ptr<RunCellData>>& pathsArray() const { return pathsArray_; }
  const std::shared_ptr<RunCellData>& officialRun() const { return officialRun_; }
  RouteDataEmailExport* routeDataEmailExport() const { return export_.get(); }

  void reload();
  void emailExport();
  // The section ID (0 name, 1 leaderboard, 2 paths, 3 official, 4 no runs) of a section index.
  std::int32_t sectionIDForSection(std::int32_t section) const;

  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  std::optional<std::int32_t> numberOfSectionsInTableView(ui::TableView*) override;
  std::int32_t tableView_numberOfRowsInSection(ui::TableView*, std::int32_t section) override;
  std::optional<std::string> tableView_titleForHeaderInSection(ui::TableView*, std::int32_t section) override;
  std::shared_ptr<ui::TableViewCell> tableView_cellForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
  std::optional<float> tableView_heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
  std::optional<bool> tableView_canEditRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
  void tableView_commitEditingStyle_forRowAtIndexPath(ui::TableView*, ui::TableViewCellEditingStyle,
                                                      const ui::IndexPath&) override;
  void tableView_didSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
  void alertView_clickedButtonAtIndex(ui::AlertView* alertView, std::int32_t buttonIndex) override;

 private:
  std::vector<std::int32_t> presentSections() const;
  std::shared_ptr<RunCellData> dataForIndexPath(const ui::IndexPath& indexPath) const;

  std::int32_t routeID_;
  std::vector<std::shared_ptr<RunCellData>> leaderboardArray_, pathsArray_;
  std::shared_ptr<RunCellData> officialRun_;
  bool showLeaderboard_ = false;
  std::int32_t runIDToDelete_ = -1;
  std::shared_ptr<ui::AlertView> deleteAlert_;
  std::unique_ptr<RouteDataEmailExport> export_;
};

// The run lists across all routes, and the e-mail export of all routes' data.
class RoutesAllVC : public ui::TableViewController {
  KELVO_CLASS(RoutesAllVC, ui::TableViewController)
 public:
  // Table style 1 is grouped.
  explicit RoutesAllVC(std::int32_t style);
  ~RoutesAllVC() override;
  std::int32_t style() const { return style_; }
  std::int32_t routeID() const { return routeID_; }
  RouteDataEmailExport* routeDataEmailExport() const { return export_.get(); }

  void emailExport();

  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  std::optional<std::int32_t> numberOfSectionsInTableView(ui::TableView*) override { return 2; }
  std::int32_t tableView_numberOfRowsInSection(ui::TableView*, std::int32_t section) override;
  std::shared_ptr<ui::TableViewCell> tableView_cellForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
  void tableView_didSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;

 private:
  std::int32_t style_;
  std::int32_t routeID_ = -1;
  std::unique_ptr<RouteDataEmailExport> export_;
};

}  // namespace kelvo
