#pragma once
// The Competitors tab (CompetitorsNC, CompetitorsVC) and the competitor editor
// (CompetitorVC). The list picks the competitor of a run when made for one;
// the editor changes a working copy (CompetitorEdit) that reaches the
// competitor records only on Save.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "foundation/ui/ChooseVC.h"
#include "foundation/ui/EditTableVC.h"
#include "foundation/ui/EditTextVC.h"
#include "ui/AlertView.h"
#include "ui/NavigationController.h"

namespace kelvo {

// The working copy of a competitor; competitorID -1 while an added one is not saved.
class CompetitorEdit : public ns::Object {
  KELVO_CLASS(CompetitorEdit, ns::Object)
 public:
  // initToAdd
  static std::shared_ptr<CompetitorEdit> initToAdd();
  // initWithCompetitorID:
  static std::shared_ptr<CompetitorEdit> initWithCompetitorID(std::int32_t competitorID);

  void load();
  std::int32_t runCount() const;
  void save();
  bool validate();

  bool isAdd = false;
  std::int32_t competitorID = -1;
  std::int32_t competitorIconID = 0;
  std::string name;
  std::string initials;
  std::int32_t share = 1;  // 0 name, 1 initials, 2 number
};

class CompetitorsVC : public EditTableVC, public ui::AlertViewDelegate {
  KELVO_CLASS(CompetitorsVC, EditTableVC)
 public:
  CompetitorsVC() : CompetitorsVC(-1) {}
  // initToEditRunID: (-1 for the tab)
  explicit CompetitorsVC(std::int32_t runID);
  ~CompetitorsVC() override;
  // The list for choosing the competitor of one run (the run screen's, the import screen's).
  static std::shared_ptr<CompetitorsVC> initToEditRunID(std::int32_t runID) {
    return std::make_shared<CompetitorsVC>(runID);
  }

  std::int32_t runID() const { return runID_; }
  // The run whose competitor is chosen, -1 for the tab's own list.
  std::int32_t editRunID() const { return runID_; }
  CompetitorEdit* competitorEdit() const { return competitorEdit_.get(); }
  ui::AlertView* alertViewRemove() const { return alertViewRemove_.get(); }

  void add();

  void editTableAdd() override { add(); }
  void editTableDelete(std::int32_t index) override;
  void editTableSelect(std::int32_t index) override;

  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  std::int32_t tableView_numberOfRowsInSection(ui::TableView*, std::int32_t section) override;
  std::shared_ptr<ui::TableViewCell> tableView_cellForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
  std::optional<ui::TableViewCellEditingStyle> tableView_editingStyleForRowAtIndexPath(ui::TableView*,
                                                                                       const ui::IndexPath&) override;
  void alertView_clickedButtonAtIndex(ui::AlertView* alertView, std::int32_t buttonIndex) override;

  // The x at which a row's icon ends.
  static constexpr float kIconRightEdge = 295;

 private:
  void open(std::shared_ptr<CompetitorEdit> edit);

  std::int32_t runID_;
  std::shared_ptr<CompetitorEdit> competitorEdit_;
  std::shared_ptr<ui::AlertView> alertViewRemove_;
  std::optional<ui::IndexPath> indexPathToRemove_;
  std::int32_t competitorIDToRemove_ = -1;
};

class CompetitorVC : public ui::TableViewController, public EditTextVCDelegate, public ChooseVCDelegate {
  KELVO_CLASS(CompetitorVC, ui::TableViewController)
 public:
  // initWithCompetitorEdit:
  explicit CompetitorVC(std::shared_ptr<CompetitorEdit> competitorEdit);
  ~CompetitorVC() override;

  CompetitorEdit* competitorEdit() const { return competitorEdit_.get(); }
  ui::BarButtonItem* saveButtonItem() const { return saveButtonItem_.get(); }
  ChooseVC* chooseVCIcon() const { return chooseVCIcon_.get(); }
  ChooseVC* chooseVCShare() const { return chooseVCShare_.get(); }
  EditTextVC* nameEditTextVC() const { return nameEditTextVC_.get(); }

  void save();
  void cancel();
  void exit();

  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  std::optional<std::int32_t> numberOfSectionsInTableView(ui::TableView*) override;
  std::int32_t tableView_numberOfRowsInSection(ui::TableView*, std::int32_t section) override;
  std::shared_ptr<ui::TableViewCell> tableView_cellForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
  void tableView_didSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;

  std::string name() override;
  bool checkName(const std::string&) override { return true; }
  void setName(const std::string& name) override;
  std::optional<bool> enableSaveForName(const std::string& name) override;

  int chooseVCNumberOfRows(ChooseVC* chooseVC) override;
  std::optional<std::string> chooseVC_nameForRow(ChooseVC* chooseVC, int row) override;
  std::shared_ptr<ui::View> chooseVC_imageViewForRow(ChooseVC* chooseVC, int row) override;
  bool chooseVC_selectionForRow(ChooseVC* chooseVC, int row) override;
  void chooseVC_setSelectionForRow(ChooseVC* chooseVC, int row) override;

  static constexpr float kIconRightEdge = 275;

 private:
  void updateSaveButton();
  // The icon of a chooser row: row r is icon r for me, r + 1 otherwise.
  std::int32_t iconForRow(int row) const { return competitorEdit_->competitorID == 0 ? row : row + 1; }

  std::shared_ptr<CompetitorEdit> competitorEdit_;
  std::shared_ptr<ui::BarButtonItem> saveButtonItem_, cancelButtonItem_;
  std::shared_ptr<EditTextVC> nameEditTextVC_, initialsEditTextVC_;
  std::shared_ptr<ChooseVC> chooseVCIcon_, chooseVCShare_;
  std::shared_ptr<ui::AlertView> errorAlert_;
};

// Made with its root screen.
class CompetitorsNC : public ui::NavigationController {
  KELVO_CLASS(CompetitorsNC, ui::NavigationController)
 public:
  CompetitorsNC();
};

}  // namespace kelvo
