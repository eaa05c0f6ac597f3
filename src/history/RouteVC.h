#pragma once
// RouteVC: makes a new route (route ID 0 or less) or edits one: its name, the
// comparisons and icons of its runs, and its official run settings. The values
// live here until Save; Cancel leaves the route as it was. A new route can also
// become the selected route and receive a given run.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "foundation/ui/NumberPickerVC.h"
#include "foundation/ui/TimePickerVC.h"
#include "ui/AlertView.h"
#include "ui/NavigationBar.h"
#include "ui/TableViewController.h"
#include "ui/TextField.h"

namespace kelvo {

class RouteVC : public ui::TableViewController,
                public ui::TextFieldDelegate,
                public NumberPickerVCDelegate,
                public TimePickerVCDelegate {
  KELVO_CLASS(RouteVC, ui::TableViewController)
 public:
  RouteVC(std::int32_t routeID, std::int32_t runID, bool setSelectedRoute, bool setRouteForRun);
  ~RouteVC() override;

  // The route edited; after a new route is saved, its new ID.
  std::int32_t routeID() const { return routeID_; }
  std::int32_t runID() const { return runID_; }
  bool setSelectedRoute() const { return setSelectedRoute_; }
  bool setRouteForRun() const { return setRouteForRun_; }
  const std::string& name() const { return name_; }
  double officialDistance() const { return officialDistance_; }
  double officialRunTime() const { return officialRunTime_; }
  ui::TextField* routeNameTF() const { return routeNameTF_.get(); }
  ui::BarButtonItem* saveButton() const { return saveButton_.get(); }

  bool checkName();
  void save();
  void saveAndExit();
  void cancel();
  void exit();
  // Stores a switch's state into the value its tag names (0 to 5).
  void switchChanged(ns::Object* sender);

  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;

  std::optional<std::int32_t> numberOfSectionsInTableView(ui::TableView*) override { return 3; }
  std::int32_t tableView_numberOfRowsInSection(ui::TableView*, std::int32_t section) override;
  std::shared_ptr<ui::TableViewCell> tableView_cellForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
  std::optional<float> tableView_heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
  std::shared_ptr<ui::View> tableView_viewForFooterInSection(ui::TableView*, std::int32_t section) override;
  std::optional<float> tableView_heightForFooterInSection(ui::TableView*, std::int32_t section) override;
  std::optional<ui::IndexPath> tableView_willSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
  void tableView_didSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;

  std::optional<bool> textFieldShouldReturn(ui::TextField* textField) override;
  void textFieldDidEndEditing(ui::TextField* textField) override;

  void numberPickerVCViewWillAppear(NumberPickerVC* picker) override;
  void numberPickerVCViewWillDisappear(NumberPickerVC* picker) override;
  void timePickerVCViewWillAppear(TimePickerVC* picker) override;
  void timePickerVCViewWillDisappear(TimePickerVC* picker) override;

 private:
  void updateSaveButton();
  // The rows of sections 1 and 2: a switch or a value with its title.
  static ui::TableViewCellStyle settingCellStyle(const ui::IndexPath& indexPath);
  void setUpSettingCell(ui::TableViewCell& cell, const ui::IndexPath& indexPath);

  std::int32_t routeID_;
  std::int32_t runID_;
  bool setSelectedRoute_;
  bool setRouteForRun_;
  std::string name_;
  bool bmwEnabled_ = true, competitorsEnabled_ = true, showMapIcons_ = true, showGraphsIcons_ = true,
       officialEnabled_ = true, useOfficialDistance_ = false;
  double officialDistance_ = 0;
  double officialRunTime_ = 0;
  std::shared_ptr<ui::TextField> routeNameTF_;
  std::shared_ptr<NumberPickerVC> numberPickerVCOfficialDistance_;
  std::shared_ptr<TimePickerVC> timePickerVCOfficialRunTime_;
  std::shared_ptr<ui::BarButtonItem> saveButton_, cancelButton_;
  std::shared_ptr<ui::AlertView> nameExistsAlert_;
};

}  // namespace kelvo
