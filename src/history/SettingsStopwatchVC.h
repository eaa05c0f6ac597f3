#pragma once
// SettingsStopwatchVC: the run screen's settings: its displays, the default
// route of new rides, whether running and walking show pace or speed, proximity
// sensing and landscape display.

#include <memory>

#include "foundation/ui/ChooseVC.h"
#include "ui/Switch.h"
#include "ui/TableViewController.h"

namespace kelvo {

class SettingsStopwatchVC : public ui::TableViewController, public ChooseVCDelegate {
  KELVO_CLASS(SettingsStopwatchVC, ui::TableViewController)
 public:
  SettingsStopwatchVC();
  ~SettingsStopwatchVC() override;

  // What a tap on the row opens (pushed when on a navigation stack); null for none.
  std::shared_ptr<ui::ViewController> openForRow(std::int32_t row);
  void switchChanged(ui::Switch* sender);

  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  std::int32_t tableView_numberOfRowsInSection(ui::TableView*, std::int32_t) override { return 6; }
  std::shared_ptr<ui::TableViewCell> tableView_cellForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
  std::optional<ui::IndexPath> tableView_willSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
  void tableView_didSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;

  int chooseVCNumberOfRows(ChooseVC*) override { return 2; }
  bool chooseVC_selectionForRow(ChooseVC*, int row) override;
  void chooseVC_setSelectionForRow(ChooseVC*, int row) override;
  std::optional<std::string> chooseVC_nameForRow(ChooseVC*, int row) override;

 private:
  std::int32_t activityTypeOf(ChooseVC* chooser) const;
  std::shared_ptr<ChooseVC> chooseVCRunShows_, chooseVCWalkShows_;
};

}  // namespace kelvo
