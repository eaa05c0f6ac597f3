#pragma once
// ImportTabVC: the screen where the user types the address of a file to
// import (an own import link, or a file, http or https URL).

#include <memory>

#include "ui/TableViewController.h"
#include "ui/TextField.h"

namespace kelvo {

class ImportTabVC : public ui::TableViewController, public ui::TextFieldDelegate {
  KELVO_CLASS(ImportTabVC, ui::TableViewController)
 public:
  explicit ImportTabVC(ui::TableViewStyle style = ui::kTableViewStyleGrouped);

  ui::TextField* urlTextField() const { return urlTextField_.get(); }
  // Starts the import of the typed address.
  void importTypedURL();

  std::optional<bool> textFieldShouldReturn(ui::TextField* textField) override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  std::optional<std::int32_t> numberOfSectionsInTableView(ui::TableView*) override { return 2; }
  std::int32_t tableView_numberOfRowsInSection(ui::TableView*, std::int32_t) override { return 1; }
  std::shared_ptr<ui::TableViewCell> tableView_cellForRowAtIndexPath(ui::TableView*,
                                                                     const ui::IndexPath& indexPath) override;
  void tableView_didSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath& indexPath) override;

 private:
  std::shared_ptr<ui::TextField> urlTextField_;
};

}  // namespace kelvo
