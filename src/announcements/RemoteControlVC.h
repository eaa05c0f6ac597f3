#pragma once
// RemoteControlVC and its container RemoteControlNC: the headset Remote Control
// tab. A switch lets the remote start and stop a run (settings.remoteControl and
// gRemoteControlEnabled); three rows choose when a click announces: never, when
// it pauses the music, on every click (announcements.remoteControl).

#include <memory>

#include "ui/NavigationController.h"
#include "ui/Switch.h"
#include "ui/TableViewController.h"

namespace kelvo {

class RemoteControlVC : public ui::TableViewController {
  KELVO_CLASS(RemoteControlVC, ui::TableViewController)
 public:
  RemoteControlVC();

  void switchChanged(ui::Switch* sender);
  ui::Switch* switchStopStart() const { return switchStopStart_.get(); }

  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  std::optional<std::int32_t> numberOfSectionsInTableView(ui::TableView*) override { return 2; }
  std::int32_t tableView_numberOfRowsInSection(ui::TableView*, std::int32_t section) override;
  std::optional<std::string> tableView_titleForHeaderInSection(ui::TableView*, std::int32_t section) override;
  std::optional<std::string> tableView_titleForFooterInSection(ui::TableView*, std::int32_t section) override;
  std::shared_ptr<ui::TableViewCell> tableView_cellForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
  std::optional<ui::IndexPath> tableView_willSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
  void tableView_didSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;

 private:
  std::shared_ptr<ui::Switch> switchStopStart_;
};

// Made with its root screen.
class RemoteControlNC : public ui::NavigationController {
  KELVO_CLASS(RemoteControlNC, ui::NavigationController)
 public:
  RemoteControlNC();
};

}  // namespace kelvo
