#pragma once
// ui::TableViewController: a controller whose view is a table it feeds and
// listens to. The table loads its rows before the screen first appears, and
// the selected row is cleared each time it appears.

#include <memory>

#include "ui/TableView.h"
#include "ui/ViewController.h"

namespace ui {

class TableViewController : public ViewController, public TableViewDataSource, public TableViewDelegate {
  KELVO_CLASS_NAMED("UITableViewController", ViewController)
 public:
  explicit TableViewController(TableViewStyle style = kTableViewStylePlain) : style_(style) {}

  std::shared_ptr<TableView> tableView();
  void setTableView(std::shared_ptr<TableView> table);
  TableViewStyle tableViewStyle() const { return style_; }
  bool clearsSelectionOnViewWillAppear() const { return clearsSelection_; }
  void setClearsSelectionOnViewWillAppear(bool on) { clearsSelection_ = on; }

  void loadView() override;
  void setEditing_animated(bool editing, bool animated) override;

  std::int32_t tableView_numberOfRowsInSection(TableView*, std::int32_t) override { return 0; }
  std::shared_ptr<TableViewCell> tableView_cellForRowAtIndexPath(TableView*, const IndexPath&) override {
    return nullptr;
  }

 protected:
  void prepareToAppear(bool animated) override;

 private:
  TableViewStyle style_;
  std::shared_ptr<TableView> table_;
  bool clearsSelection_ = true;
  bool loadedOnce_ = false;
};

}  // namespace ui
