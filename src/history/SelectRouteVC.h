#pragma once
// SelectRouteVC: the route picker. Row 0 is the new-route choice (route 0, a
// run not filed under a named route), the routes follow by name. Tapping a row
// is the choice: it is written at once as the flags ask (selected route, the
// run's route, default route) and the picker closes; callers read routeID()
// afterwards. An editing mode adds routes, opens their settings and deletes
// them.

#include <cstdint>
#include <memory>

#include "ui/AlertView.h"
#include "ui/NavigationBar.h"
#include "ui/TableViewController.h"

namespace kelvo {

class RouteVC;

class SelectRouteVC : public ui::TableViewController, public ui::AlertViewDelegate {
  KELVO_CLASS(SelectRouteVC, ui::TableViewController)
 public:
  // routeID below 0: the choice is taken from the run or the selected route
  // when the picker is about to appear.
  SelectRouteVC(std::int32_t runID, std::int32_t routeID, bool setSelectedRoute, bool setRouteForRun,
                bool setDefaultRoute);
  ~SelectRouteVC() override;

  std::int32_t runID() const { return runID_; }
  std::int32_t routeID() const { return routeID_; }
  bool setSelectedRoute() const { return setSelectedRoute_; }
  bool setRouteForRun() const { return setRouteForRun_; }
  bool setDefaultRoute() const { return setDefaultRoute_; }
  bool editingMode() const { return editingMode_; }
  std::int32_t editingRouteID() const { return editingRouteID_; }
  std::int32_t routeIDToDelete() const { return routeIDToDelete_; }
  RouteVC* addRouteVC() const { return addRouteVC_.get(); }
  ui::AlertView* deleteAlert() const { return deleteAlert_.get(); }

  void select();
  void cancel();
  void addEdit();
  void done();
  void layoutButtons();
  void updateRouteCountChanged();

  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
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
  void close();
  // The row of a route: its index among the routes plus 1; row 0 when missing.
  static std::int32_t rowForRouteID(std::int32_t routeID);
  void configureCell(ui::TableViewCell* cell, std::int32_t row) const;
  void reconfigureRow(std::int32_t row);

  std::int32_t runID_;
  std::int32_t routeID_;
  bool setSelectedRoute_;
  bool setRouteForRun_;
  bool setDefaultRoute_;
  bool editingMode_ = false;
  std::int32_t editingRouteID_ = -2;
  std::int32_t routeIDToDelete_ = -2;
  std::shared_ptr<RouteVC> addRouteVC_;
  std::shared_ptr<ui::AlertView> deleteAlert_;
  std::shared_ptr<ui::BarButtonItem> selectButton_, cancelButton_, addEditButton_, doneButton_;
};

}  // namespace kelvo
