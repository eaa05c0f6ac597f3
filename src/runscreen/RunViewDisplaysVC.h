#pragma once
// RunViewDisplaysVC: picks the display kind of each of the run screen's six
// slots and resets all six to the edition's defaults. The catalogue and the
// stored assignment belong to RunView; this screen only reads and changes them.
// It may be the root of a modally presented navigation controller (it then has
// a Done button) or be pushed.
//
// While the support access level is closed, the support-only kinds (38 and up)
// count as kind 0 everywhere on this screen.

#include <array>
#include <memory>

#include "foundation/ui/ChooseVC.h"
#include "runscreen/RunView.h"
#include "ui/AlertView.h"
#include "ui/TableViewCell.h"
#include "ui/TableViewController.h"

namespace kelvo {

// A cell with the slot's icon at the left and the display's name beside it.
class RunViewDisplaysCell : public ui::TableViewCell {
  KELVO_CLASS(RunViewDisplaysCell, ui::TableViewCell)
 public:
  using ui::TableViewCell::TableViewCell;
  void layoutSubviews() override;
};

class RunViewDisplaysVC : public ui::TableViewController, public ChooseVCDelegate, public ui::AlertViewDelegate {
  KELVO_CLASS(RunViewDisplaysVC, ui::TableViewController)
 public:
  static constexpr int kIconTag = 18283;

  RunViewDisplaysVC();
  ~RunViewDisplaysVC() override;

  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void done();

  std::optional<std::int32_t> numberOfSectionsInTableView(ui::TableView*) override { return 2; }
  std::int32_t tableView_numberOfRowsInSection(ui::TableView*, std::int32_t section) override;
  std::shared_ptr<ui::TableViewCell> tableView_cellForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
  void tableView_didSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
  void alertView_clickedButtonAtIndex(ui::AlertView* alertView, std::int32_t buttonIndex) override;

  int chooseVCNumberOfRows(ChooseVC*) override;
  std::optional<std::string> chooseVC_nameForRow(ChooseVC*, int row) override;
  bool chooseVC_selectionForRow(ChooseVC*, int row) override;
  void chooseVC_setSelectionForRow(ChooseVC*, int row) override;

  static void insertIconIntoCell_imageNamed(ui::TableViewCell* cell, const std::string& imageName);
  ui::AlertView* resetAlert() const { return resetAlert_.get(); }

  // The chooser last opened for each slot, by the slot's place on the run screen.
  const std::shared_ptr<ChooseVC>& chooseVCTopLeft() const { return chooseVCs_[0]; }
  const std::shared_ptr<ChooseVC>& chooseVCTopRight() const { return chooseVCs_[1]; }
  const std::shared_ptr<ChooseVC>& chooseVCMidLeft() const { return chooseVCs_[2]; }
  const std::shared_ptr<ChooseVC>& chooseVCMidRight() const { return chooseVCs_[3]; }
  const std::shared_ptr<ChooseVC>& chooseVCBotLeft() const { return chooseVCs_[4]; }
  const std::shared_ptr<ChooseVC>& chooseVCBotRight() const { return chooseVCs_[5]; }

 private:
  // The kind as this screen shows it.
  static std::int32_t shownDisplay(std::int32_t displayID);
  // The slot whose chooser this is, or -1.
  int slotOfChooseVC(const ChooseVC* chooseVC) const;

  RunView::DisplayArray displayArray_;
  RunView::DisplayDict displayDict_;
  std::array<std::shared_ptr<ChooseVC>, kRunViewSlotCount> chooseVCs_;
  std::shared_ptr<ui::AlertView> resetAlert_;
};

}  // namespace kelvo
