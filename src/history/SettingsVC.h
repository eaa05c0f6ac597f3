#pragma once
// SettingsVC and its container SettingsNC: the Settings tab. Every edit takes
// effect at once: the process-wide variable, one UPDATE of its column in the
// settings row, then the setting's side effect. SettingsWeightVC edits the body
// weight (stored in kilograms) and offers to fill in missing energy values.

#include <memory>
#include <utility>

#include "foundation/ui/ChooseVC.h"
#include "foundation/ui/NumberPickerVC.h"
#include "foundation/ui/TimePickerVC.h"
#include "ns/PerformQueue.h"
#include "ui/AlertView.h"
#include "ui/NavigationController.h"
#include "ui/Switch.h"
#include "ui/TableViewController.h"

namespace kelvo {

class ActivityIndicatorAlertView;

// The settings row's columns edited here, bound to their variables.
void SettingsStore(const char* column);

class SettingsVC : public ui::TableViewController,
                   public ChooseVCDelegate,
                   public NumberPickerVCDelegate,
                   public TimePickerVCDelegate {
  KELVO_CLASS(SettingsVC, ui::TableViewController)
 public:
  SettingsVC();
  ~SettingsVC() override;

  // The command of a row; −1 outside the table. Command 10 (voice) is left out for
  // Japanese, command 11 (calendar) without a calendar store; the numbers never shift.
  std::int32_t cmdForIndexPath(const ui::IndexPath& path) const;
  ui::IndexPath indexPathForCmd(std::int32_t cmd) const;
  // What a tap on the row opens (pushed when on a navigation stack); null for none.
  std::shared_ptr<ui::ViewController> openForCmd(std::int32_t cmd);
  void switchChanged(ui::Switch* sender);

  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  std::optional<std::int32_t> numberOfSectionsInTableView(ui::TableView*) override { return 5; }
  std::int32_t tableView_numberOfRowsInSection(ui::TableView*, std::int32_t section) override;
  std::optional<std::string> tableView_titleForHeaderInSection(ui::TableView*, std::int32_t section) override;
  std::shared_ptr<ui::TableViewCell> tableView_cellForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
  std::optional<float> tableView_heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
  std::optional<ui::IndexPath> tableView_willSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
  void tableView_didSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;

  int chooseVCNumberOfRows(ChooseVC*) override;
  bool chooseVC_selectionForRow(ChooseVC*, int row) override;
  void chooseVC_setSelectionForRow(ChooseVC*, int row) override;
  std::optional<std::string> chooseVC_nameForRow(ChooseVC*, int row) override;
  void numberPickerVCViewWillAppear(NumberPickerVC* picker) override;
  void numberPickerVCViewWillDisappear(NumberPickerVC* picker) override;
  void timePickerVCViewWillAppear(TimePickerVC* picker) override;
  void timePickerVCViewWillDisappear(TimePickerVC* picker) override;

  static std::int32_t rowFromValue_setting(std::int32_t value, std::int32_t setting);
  static std::int32_t valueFromRow_setting(std::int32_t row, std::int32_t setting);

 private:
  std::int32_t sectionRows(std::int32_t section) const;
  std::shared_ptr<ChooseVC> chooseVCAppDistanceMeasure_, chooseVCAppUseCalories_;
  std::shared_ptr<NumberPickerVC> numberPickerVCNewRouteOfficialDistance_;
  std::shared_ptr<TimePickerVC> timePickerVCNewRouteOfficialRunTime_;
};

class SettingsWeightVC : public ui::TableViewController,
                         public ChooseVCDelegate,
                         public NumberPickerVCDelegate,
                         public ui::AlertViewDelegate {
  KELVO_CLASS(SettingsWeightVC, ui::TableViewController)
 public:
  SettingsWeightVC();
  ~SettingsWeightVC() override;

  std::shared_ptr<ui::ViewController> openForRow(std::int32_t row);
  // The weights in kilograms the weight picker offers in the weight measure shown: from 1 to 999 of its
  // unit (0 is no weight).
  static std::pair<double, double> pickerWeightRange();
  // The same for the weight measure given (0 pounds, 1 kilograms).
  static std::pair<double, double> pickerWeightRange(std::int32_t weightMeasure);
  ui::AlertView* calculateCaloriesAlert() const { return calculateCaloriesAlert_.get(); }
  void calculateCalories();

  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  std::int32_t tableView_numberOfRowsInSection(ui::TableView*, std::int32_t) override { return 2; }
  std::shared_ptr<ui::TableViewCell> tableView_cellForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
  void tableView_didSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;

  int chooseVCNumberOfRows(ChooseVC*) override { return 2; }
  bool chooseVC_selectionForRow(ChooseVC*, int row) override;
  void chooseVC_setSelectionForRow(ChooseVC*, int row) override;
  std::optional<std::string> chooseVC_nameForRow(ChooseVC*, int row) override;
  void numberPickerVCViewWillAppear(NumberPickerVC* picker) override;
  void numberPickerVCViewWillDisappear(NumberPickerVC* picker) override;
  void alertView_clickedButtonAtIndex(ui::AlertView*, std::int32_t buttonIndex) override;

 private:
  std::shared_ptr<ChooseVC> chooseVCWeightMeasure_;
  std::shared_ptr<NumberPickerVC> numberPickerVCWeight_;
  std::shared_ptr<ui::AlertView> calculateCaloriesAlert_;
  std::shared_ptr<ActivityIndicatorAlertView> calculateCaloriesAIAlert_;
  double oldWeight_ = 0;
  ns::PerformQueue perform_;
};

// Made with its root screen.
class SettingsNC : public ui::NavigationController {
  KELVO_CLASS(SettingsNC, ui::NavigationController)
 public:
  SettingsNC();
};

}  // namespace kelvo
