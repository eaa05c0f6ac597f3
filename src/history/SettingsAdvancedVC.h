#pragma once
// SettingsAdvancedVC: the settings few riders change (screen lock, location
// services, what makes a route's best ride, map markers, graph limits, the
// battery saver, the live map refresh, the support code). SettingsBadGPSTimeVC:
// the recorder's check for too much time with bad GPS. Every edit is stored at
// once, as on the main settings screen.

#include <memory>

#include "foundation/ui/ChooseVC.h"
#include "foundation/ui/NumberPickerVC.h"
#include "foundation/ui/TimePickerVC.h"
#include "ui/Switch.h"
#include "ui/TableViewController.h"
#include "ui/TextField.h"

namespace kelvo {

class SettingsAdvancedVC : public ui::TableViewController,
                           public ChooseVCDelegate,
                           public TimePickerVCDelegate,
                           public ui::TextFieldDelegate {
  KELVO_CLASS(SettingsAdvancedVC, ui::TableViewController)
 public:
  SettingsAdvancedVC();
  ~SettingsAdvancedVC() override;

  // What a tap on the row opens (pushed when on a navigation stack); null for none.
  std::shared_ptr<ui::ViewController> openForRow(std::int32_t row);
  void switchChanged(ui::Switch* sender);

  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  std::int32_t tableView_numberOfRowsInSection(ui::TableView*, std::int32_t) override { return 9; }
  std::shared_ptr<ui::TableViewCell> tableView_cellForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
  std::optional<ui::IndexPath> tableView_willSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
  void tableView_didSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;

  int chooseVCNumberOfRows(ChooseVC*) override;
  bool chooseVC_selectionForRow(ChooseVC*, int row) override;
  void chooseVC_setSelectionForRow(ChooseVC*, int row) override;
  std::optional<std::string> chooseVC_nameForRow(ChooseVC*, int row) override;
  void timePickerVCViewWillAppear(TimePickerVC* picker) override;
  void timePickerVCViewWillDisappear(TimePickerVC* picker) override;
  std::optional<bool> textFieldShouldReturn(ui::TextField* field) override;
  void textFieldDidEndEditing(ui::TextField* field) override;

  // Setting 1 is the screen-on choice, 3 the best-run choice; a value missing from
  // the table is its own row.
  static std::int32_t rowFromValue_setting(std::int32_t value, std::int32_t setting);
  static std::int32_t valueFromRow_setting(std::int32_t row, std::int32_t setting);

 private:
  std::shared_ptr<ChooseVC> chooseVCScreenOn_, chooseVCBestRunHas_;
  std::shared_ptr<TimePickerVC> timePickerVCBatterySaver_;
  std::shared_ptr<ui::TextField> supportKeyField_;
};

class SettingsBadGPSTimeVC : public ui::TableViewController,
                             public NumberPickerVCDelegate,
                             public TimePickerVCDelegate {
  KELVO_CLASS(SettingsBadGPSTimeVC, ui::TableViewController)
 public:
  SettingsBadGPSTimeVC();
  ~SettingsBadGPSTimeVC() override;

  std::shared_ptr<ui::ViewController> openForRow(std::int32_t row);
  void switchChanged(ui::Switch* sender);

  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  std::int32_t tableView_numberOfRowsInSection(ui::TableView*, std::int32_t) override { return 3; }
  std::shared_ptr<ui::TableViewCell> tableView_cellForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
  void tableView_didSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;

  void numberPickerVCViewWillAppear(NumberPickerVC* picker) override;
  void numberPickerVCViewWillDisappear(NumberPickerVC* picker) override;
  void timePickerVCViewWillAppear(TimePickerVC* picker) override;
  void timePickerVCViewWillDisappear(TimePickerVC* picker) override;

 private:
  std::shared_ptr<TimePickerVC> timePickerVCTimeLimit_;
  std::shared_ptr<NumberPickerVC> numberPickerVCPercentTime_;
};

}  // namespace kelvo
