#pragma once
// EditTableVC: the base of list screens whose rows the user opens, adds to and
// deletes. It switches between browsing and an editing mode in which an add
// row stands at the top, maps table rows to the subclass's item indexes, and
// keeps the navigation bar's Edit and Done buttons. Subclasses supply the items
// (adding their count to the row count and making the item cells) and the
// three actions.

#include <memory>

#include "ui/NavigationBar.h"
#include "ui/TableViewController.h"

namespace kelvo {

class EditTableVC : public ui::TableViewController {
  KELVO_CLASS(EditTableVC, ui::TableViewController)
 public:
  explicit EditTableVC(ui::TableViewStyle style = ui::kTableViewStylePlain);

  // The subclass's hooks.
  virtual void editTableAdd() {}
  virtual void editTableDelete(std::int32_t) {}
  virtual void editTableSelect(std::int32_t) {}

  bool editingMode() const { return editingMode_; }
  void setEditingMode(bool on) { editingMode_ = on; }
  // Row to item index and back: the add row takes row 0 in editing mode.
  std::int32_t indexForIndexPath(const ui::IndexPath& indexPath) const;
  ui::IndexPath indexPathForIndex(std::int32_t index) const;

  void edit();
  void done();
  void exit();
  std::shared_ptr<ui::BarButtonItem> editButtonItem() const { return editButtonItem_; }
  std::shared_ptr<ui::BarButtonItem> doneButtonItem() const { return doneButtonItem_; }

  void setEditing_animated(bool editing, bool animated) override;
  void viewWillAppear(bool animated) override;

  // 1 for the add row while the table is editing, else 0; subclasses add their items.
  std::int32_t tableView_numberOfRowsInSection(ui::TableView*, std::int32_t section) override;
  // The add row in editing mode, else null: subclasses make the item cells.
  std::shared_ptr<ui::TableViewCell> tableView_cellForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
  std::optional<bool> tableView_canEditRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override { return true; }
  std::optional<ui::TableViewCellEditingStyle> tableView_editingStyleForRowAtIndexPath(ui::TableView*,
                                                                                       const ui::IndexPath&) override;
  void tableView_commitEditingStyle_forRowAtIndexPath(ui::TableView*, ui::TableViewCellEditingStyle,
                                                      const ui::IndexPath&) override;
  void tableView_didSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;

 private:
  bool editingMode_ = false;
  std::shared_ptr<ui::BarButtonItem> editButtonItem_, doneButtonItem_;
};

}  // namespace kelvo
