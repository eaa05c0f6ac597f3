/*
 * Creates the table on demand, makes the controller its data source and delegate, and passes
 * editing and appearance changes on to it; both a default and a caller's table go through
 * setTableView.
 */
#include "ui/TableViewController.h"

#include "ui/Screen.h"

namespace ui {

std::shared_ptr<TableView> TableViewController::tableView() {
  // Asking for the view first lets loadView fill table_ before it is returned.
  view();
  return table_;
}

void TableViewController::setTableView(std::shared_ptr<TableView> table) {
  table_ = std::move(table);
  if (table_) {
    table_->setDataSource(this);
    table_->setDelegate(this);
  }
  setView(table_);
}

void TableViewController::loadView() {
  setTableView(std::make_shared<TableView>(Screen::mainScreen().applicationFrame(), style_));
}

void TableViewController::setEditing_animated(bool editing, bool animated) {
  ViewController::setEditing_animated(editing, animated);
  tableView()->setEditing_animated(editing, animated);
}

void TableViewController::prepareToAppear(bool animated) {
  auto table = tableView();
  // Limits this reload to the first appearance.
  if (!loadedOnce_) {
    loadedOnce_ = true;
    table->reloadData();
  }
  if (clearsSelection_)
    if (auto selected = table->indexPathForSelectedRow()) table->deselectRowAtIndexPath_animated(*selected, animated);
}

}  // namespace ui
