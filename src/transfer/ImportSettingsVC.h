#pragma once
// ImportSettingsVC: the two import defaults (file imports under "me"; GPX
// times read in the device's zone), each stored as soon as its switch changes.

#include <memory>

#include "ui/Switch.h"
#include "ui/TableViewController.h"

namespace kelvo {

class ImportSettingsVC : public ui::TableViewController {
  KELVO_CLASS(ImportSettingsVC, ui::TableViewController)
 public:
  ImportSettingsVC();

  void switchChanged(ui::Switch* control);
  void done();

  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  std::int32_t tableView_numberOfRowsInSection(ui::TableView*, std::int32_t) override { return 2; }
  std::optional<float> tableView_heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override { return 66; }
  std::optional<ui::IndexPath> tableView_willSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override {
    return std::nullopt;
  }
  std::shared_ptr<ui::TableViewCell> tableView_cellForRowAtIndexPath(ui::TableView*,
                                                                     const ui::IndexPath& indexPath) override;
};

}  // namespace kelvo
