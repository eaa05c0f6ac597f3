/*
 * Runs a table that gains an add row at row 0 while editing, which shifts the item rows down by
 * one. The shared flag editingMode_ decides both the shift and whether a change of the editing
 * state touches the add row, so edit() and done() must switch it in the right order around
 * setEditing_animated. Row taps and deletions are turned into item indexes here and passed to the
 * subclass hooks.
 */
#include "foundation/ui/EditTableVC.h"

#include "foundation/Applog.h"
#include "foundation/Identity.h"
#include "foundation/ui/ScreenHelpers.h"
#include "ui/NavigationController.h"

namespace kelvo {

EditTableVC::EditTableVC(ui::TableViewStyle style) : ui::TableViewController(style) {
  editButtonItem_ = std::make_shared<ui::BarButtonItem>(LocStr("AddEdit"), ui::kBarButtonItemStyleBordered, this,
                                                        [this](ns::Object*) { edit(); });
  doneButtonItem_ =
      std::make_shared<ui::BarButtonItem>(ui::kBarButtonSystemItemDone, this, [this](ns::Object*) { done(); });
  navigationItem()->setRightBarButtonItem(editButtonItem_);
}

std::int32_t EditTableVC::indexForIndexPath(const ui::IndexPath& indexPath) const {
  // In editing mode row 3 is item 2, and the add row gives -1, which
  // tableView_commitEditingStyle_forRowAtIndexPath relies on to refuse it.
  return editingMode_ ? indexPath.row - 1 : indexPath.row;
}

ui::IndexPath EditTableVC::indexPathForIndex(std::int32_t index) const {
  return ui::IndexPath{0, editingMode_ ? index + 1 : index};
}

void EditTableVC::edit() {
  // Goes on first, because setEditing_animated returns before inserting the add row while the mode
  // is off.
  editingMode_ = true;
  setEditing_animated(true, true);
  navigationItem()->setRightBarButtonItem_animated(doneButtonItem_, true);
}

void EditTableVC::done() {
  // Runs while the mode is still on, otherwise the add row would not be deleted.
  setEditing_animated(false, true);
  editingMode_ = false;
  // The rows were laid out while the mode was still on (the add row first).
  tableView()->reloadData();
  navigationItem()->setRightBarButtonItem_animated(editButtonItem_, true);
}

void EditTableVC::setEditing_animated(bool editing, bool animated) {
  navigationItem()->setHidesBackButton_animated(editing, animated);
  // A single row swiped for deletion changes nothing else.
  if (!editingMode_) return;
  auto table = tableView();
  // The editing state and the add row change inside one update batch, so the row count, which
  // follows the table's isEditing(), changes by the same single row that the table is told about.
  table->beginUpdates();
  ui::TableViewController::setEditing_animated(editing, animated);
  const std::vector<ui::IndexPath> addRow{ui::IndexPath{0, 0}};
  if (editing)
    table->insertRowsAtIndexPaths_withRowAnimation(addRow, ui::kTableViewRowAnimationTop);
  else
    table->deleteRowsAtIndexPaths_withRowAnimation(addRow, ui::kTableViewRowAnimationTop);
  table->endUpdates();
}

// Tapping the add row is what calls editTableAdd, and a table ignores taps while editing unless
// this is allowed.
void EditTableVC::viewWillAppear(bool) { tableView()->setAllowsSelectionDuringEditing(true); }

std::int32_t EditTableVC::tableView_numberOfRowsInSection(ui::TableView* table, std::int32_t) {
  return table && table->isEditing() ? 1 : 0;
}

std::shared_ptr<ui::TableViewCell> EditTableVC::tableView_cellForRowAtIndexPath(ui::TableView* table,
                                                                                const ui::IndexPath& indexPath) {
  if (!editingMode_ || indexPath.row != 0) return nullptr;
  static const std::string kCellID = "EditTableVC";
  auto cell = table->dequeueReusableCellWithIdentifier(kCellID);
  if (!cell) cell = std::make_shared<ui::TableViewCell>(ui::kTableViewCellStyleDefault, kCellID);
  cell->setAccessoryType(ui::kTableViewCellAccessoryDisclosureIndicator);
  // A cell in an editing table shows this accessory instead of the normal one, so the arrow has to
  // be set for both states.
  cell->setEditingAccessoryType(ui::kTableViewCellAccessoryDisclosureIndicator);
  return cell;
}

std::optional<ui::TableViewCellEditingStyle> EditTableVC::tableView_editingStyleForRowAtIndexPath(
    ui::TableView*, const ui::IndexPath& indexPath) {
  if (editingMode_ && indexPath.row == 0) return ui::kTableViewCellEditingStyleInsert;
  return ui::kTableViewCellEditingStyleDelete;
}

void EditTableVC::tableView_commitEditingStyle_forRowAtIndexPath(ui::TableView*, ui::TableViewCellEditingStyle style,
                                                                 const ui::IndexPath& indexPath) {
  // An insert commit from the add row ends here without effect; adding goes through selection of
  // that row.
  if (style != ui::kTableViewCellEditingStyleDelete) return;
  std::int32_t index = indexForIndexPath(indexPath);
  if (index < 0) {
    applog("EditTableVC commitEditingStyle", "the add row cannot be deleted");
    return;
  }
  editTableDelete(index);
}

void EditTableVC::tableView_didSelectRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath) {
  table->deselectRowAtIndexPath_animated(indexPath, true);
  if (editingMode_ && indexPath.row == 0)
    editTableAdd();
  else
    editTableSelect(indexForIndexPath(indexPath));
}

void EditTableVC::exit() {
  auto* nav = navigationController();
  if (!nav) {
    applog("EditTableVC exit", "not on a navigation stack");
    return;
  }
  // Leaving the stack can release the last other owner of this screen, so a shared reference is
  // handed over before the screen goes.
  KeepAliveUntilNextPass(weak_from_this().lock());
  // The first screen of a stack has nothing below it to pop to, so the whole modal is dismissed
  // instead.
  if (!nav->viewControllers().empty() && nav->viewControllers().front().get() == this)
    dismissModalViewControllerAnimated(true);
  else
    nav->popViewControllerAnimated(true);
}

}  // namespace kelvo
