#pragma once
// DailymileSendVC: when the automatic Dailymile entries go out. One section per
// run event with its switch (or interval) and the editors of the entry's title
// and message items, the prompt before the on-done entry, and a reset. Every
// change is stored at once.

#include <cstdint>
#include <memory>

#include "foundation/ui/ChooseVC.h"
#include "ui/AlertView.h"
#include "ui/TableViewController.h"

namespace kelvo {

class DailymileSendVC : public ui::TableViewController, public ChooseVCDelegate, public ui::AlertViewDelegate {
  KELVO_CLASS(DailymileSendVC, ui::TableViewController)
 public:
  // The switches' tags.
  static constexpr int kTagPromptOnDone = 8;

  DailymileSendVC();
  ~DailymileSendVC() override;

  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;

  std::optional<std::int32_t> numberOfSectionsInTableView(ui::TableView*) override { return 7; }
  std::int32_t tableView_numberOfRowsInSection(ui::TableView*, std::int32_t section) override;
  std::shared_ptr<ui::TableViewCell> tableView_cellForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
  std::optional<ui::IndexPath> tableView_willSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
  void tableView_didSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;

  int chooseVCNumberOfRows(ChooseVC* chooser) override;
  bool chooseVC_selectionForRow(ChooseVC* chooser, int row) override;
  void chooseVC_setSelectionForRow(ChooseVC* chooser, int row) override;
  std::optional<std::string> chooseVC_nameForRow(ChooseVC* chooser, int row) override;

  void alertView_clickedButtonAtIndex(ui::AlertView* alert, std::int32_t buttonIndex) override;
  ui::AlertView* resetAlert() const { return resetAlert_.get(); }

 private:
  void switchChanged(int tag, bool on);

  // The open interval choosers; the navigation stack owns them.
  std::weak_ptr<ChooseVC> chooseVCAtTimeInterval_, chooseVCAtDistanceInterval_;
  std::shared_ptr<ui::AlertView> resetAlert_;
};

}  // namespace kelvo
