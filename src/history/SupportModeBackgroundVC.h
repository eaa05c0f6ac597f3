#pragma once
// Support mode: the application opens no database and builds no tab bar; the
// window shows SupportModeBackgroundVC, which presents the code prompt until a
// valid code is stored, then the support-mode screen that moves whole files
// (the database and the log) to and from the device-request server.

#include <memory>
#include <string>

#include "foundation/ui/EditTextVC.h"
#include "ns/PerformQueue.h"
#include "ui/NavigationController.h"
#include "ui/TableViewController.h"
#include "ui/TextView.h"
#include "ui/ViewController.h"

namespace kelvo {

// The code prompt: an EditTextVC that reads and writes the support key file.
class SupportKeyPromptVC : public EditTextVC, private EditTextVCDelegate {
  KELVO_CLASS(SupportKeyPromptVC, EditTextVC)
 public:
  SupportKeyPromptVC();

 private:
  std::string name() override;
  bool checkName(const std::string&) override { return true; }
  void setName(const std::string& name) override;
};

// The log viewer: the last 1000 lines, scrolled to the end.
class ApplogVC : public ui::ViewController {
  KELVO_CLASS(ApplogVC, ui::ViewController)
 public:
  ApplogVC();
  void loadView() override;
  void viewWillAppear(bool animated) override;
  ui::TextView* textView() const { return textView_.get(); }

 private:
  std::shared_ptr<ui::TextView> textView_;
};

class SupportModeNC : public ui::NavigationController {
  KELVO_CLASS(SupportModeNC, ui::NavigationController)
 public:
  using ui::NavigationController::NavigationController;
};

class SupportModeVC : public ui::TableViewController {
  KELVO_CLASS(SupportModeVC, ui::TableViewController)
 public:
  SupportModeVC();

  void uploadDatabase();
  void downloadDatabase();
  void saveDatabase();
  void restoreDatabase();
  void uploadApplog();
  void viewApplog();
  void done();

  void viewWillAppear(bool animated) override;
  std::optional<std::int32_t> numberOfSectionsInTableView(ui::TableView*) override { return 2; }
  std::int32_t tableView_numberOfRowsInSection(ui::TableView*, std::int32_t section) override;
  std::optional<std::string> tableView_titleForHeaderInSection(ui::TableView*, std::int32_t section) override;
  std::optional<float> tableView_heightForFooterInSection(ui::TableView*, std::int32_t section) override;
  std::shared_ptr<ui::TableViewCell> tableView_cellForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
  void tableView_didSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;

 private:
  ns::PerformQueue perform_;
};

class SupportModeBackgroundVC : public ui::ViewController {
  KELVO_CLASS(SupportModeBackgroundVC, ui::ViewController)
 public:
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  // The prompt while no valid code is stored, else the support-mode screen.
  void presentModalVC();

  ui::NavigationController* supportKeyPromptNC() const { return supportKeyPromptNC_.get(); }
  ui::NavigationController* supportModeNC() const { return supportModeNC_.get(); }

 private:
  void schedulePresent();

  std::shared_ptr<ui::NavigationController> supportKeyPromptNC_, supportModeNC_;
  ns::PerformQueue perform_;
};

}  // namespace kelvo
