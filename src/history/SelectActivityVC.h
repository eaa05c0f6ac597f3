#pragma once
// SelectActivityVC: the activity picker. Choosing a row marks it, makes it the
// selected activity when asked, moves the run onto it when there is a run, and
// closes. In summaries mode a row's check mark is its inSummaries flag, stored
// at once. An editing mode adds activities, opens them in the editor
// (SelectActivityEditVC) and deletes them.

#include <cstdint>
#include <memory>

#include "foundation/ui/ChooseVC.h"
#include "foundation/ui/EditTextVC.h"
#include "ui/AlertView.h"
#include "ui/NavigationBar.h"
#include "ui/TableViewController.h"

namespace kelvo {

class SelectActivityEditVC;

class SelectActivityVC : public ui::TableViewController, public ui::AlertViewDelegate {
  KELVO_CLASS(SelectActivityVC, ui::TableViewController)
 public:
  SelectActivityVC(std::int32_t runID, bool setSelected, bool editRun);
  // initForSummary
  static std::shared_ptr<SelectActivityVC> initForSummary();
  ~SelectActivityVC() override;

  std::int32_t runID() const { return runID_; }
  std::int32_t activityID() const { return activityID_; }
  bool setSelected() const { return setSelected_; }
  bool editRun() const { return editRun_; }
  bool summarize() const { return summarize_; }
  bool editingMode() const { return editingMode_; }
  SelectActivityEditVC* selectActivityEditVC() const { return selectActivityEditVC_.get(); }
  ui::AlertView* deleteWarning() const { return deleteWarning_.get(); }

  void select();
  void save() { select(); }
  void done();
  void addEdit();
  void layoutButtons();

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

  void alertView_didDismissWithButtonIndex(ui::AlertView* alertView, std::int32_t buttonIndex) override;

 private:
  bool isNavigationRoot() const;
  // The activity index of a row, -1 for the add row.
  std::int32_t indexForRow(std::int32_t row) const { return editingMode_ ? row - 1 : row; }
  std::int32_t rowForActivityID(std::int32_t activityID) const;
  void configureCell(ui::TableViewCell* cell, std::int32_t row) const;
  void reconfigureRow(std::int32_t row);

  std::int32_t runID_;
  std::int32_t activityID_ = -1;
  bool setSelected_;
  bool editRun_;
  bool summarize_ = false;
  bool editingMode_ = false;
  std::shared_ptr<SelectActivityEditVC> selectActivityEditVC_;
  std::shared_ptr<ui::AlertView> deleteWarning_;
  std::shared_ptr<ui::BarButtonItem> selectButton_, addEditButton_, doneButton_, saveButton_;
};

// The editor of one activity: the add screen for an ID below 0. A new activity
// is stored by Save; an existing one stores each chooser choice and switch
// change at once, with all the values being edited.
class SelectActivityEditVC : public ui::TableViewController, public ChooseVCDelegate, public EditTextVCDelegate {
  KELVO_CLASS(SelectActivityEditVC, ui::TableViewController)
 public:
  explicit SelectActivityEditVC(std::int32_t activityID);
  ~SelectActivityEditVC() override;

  std::int32_t activityID() const { return activityID_; }
  const std::string& activityName() const { return activityName_; }
  std::int32_t activityTypeID() const { return activityTypeID_; }
  bool speedBased() const { return speedBased_; }
  std::int32_t distanceMeasure() const { return distanceMeasure_; }
  bool filterLocations() const { return filterLocations_; }
  ui::BarButtonItem* saveButton() const { return saveButton_.get(); }
  ChooseVC* chooseVC() const { return chooseVC_.get(); }

  void save();
  void cancel();
  void switchChanged(ns::Object* sender);

  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  std::int32_t tableView_numberOfRowsInSection(ui::TableView*, std::int32_t) override { return 5; }
  std::shared_ptr<ui::TableViewCell> tableView_cellForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
  std::optional<ui::IndexPath> tableView_willSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
  void tableView_didSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;

  std::string name() override { return activityName_; }
  bool checkName(const std::string& name) override;
  void setName(const std::string& name) override { activityName_ = name; }
  std::optional<bool> enableSaveForName(const std::string& name) override { return !name.empty(); }

  int chooseVCNumberOfRows(ChooseVC* chooseVC) override;
  std::optional<std::string> chooseVC_nameForRow(ChooseVC* chooseVC, int row) override;
  bool chooseVC_selectionForRow(ChooseVC* chooseVC, int row) override;
  void chooseVC_setSelectionForRow(ChooseVC* chooseVC, int row) override;

 private:
  void storeIfExisting();
  void close();

  std::int32_t activityID_;
  std::string activityName_;
  std::int32_t activityTypeID_ = 0;
  bool speedBased_ = true;
  std::int32_t distanceMeasure_ = 0;
  bool filterLocations_ = false;
  std::int32_t saeRow_ = -1;
  std::shared_ptr<ChooseVC> chooseVC_;
  std::shared_ptr<EditTextVC> editTextVC_;
  std::shared_ptr<ui::BarButtonItem> saveButton_, cancelButton_;
  std::shared_ptr<ui::AlertView> nameExistsAlert_;
};

}  // namespace kelvo
