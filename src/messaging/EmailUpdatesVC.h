#pragma once
// EmailUpdatesVC and its container EmailUpdatesNC: the E-mail Updates tab. It
// lists the updates that were sent (newest first, under a toolbar row with
// refresh and settings), writes a free update in the compose screen, and
// opens the settings by itself once while updates are off.
//
// EmailUpdatesSettingsVC: on/off, what is sent when, the sender and the
// recipients.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/ui/ChooseVC.h"
#include "foundation/ui/EditTextViewVC.h"
#include "messaging/ComposeVC.h"
#include "messaging/EmailUpdatesMailbox.h"
#include "ns/PerformQueue.h"
#include "ui/ActivityIndicatorView.h"
#include "ui/NavigationController.h"
#include "ui/TableViewCell.h"
#include "ui/TableViewController.h"
#include "ui/Toolbar.h"

namespace kelvo {

class EmailUpdatesMessageCell : public ui::TableViewCell {
  KELVO_CLASS(EmailUpdatesMessageCell, ui::TableViewCell)
 public:
  explicit EmailUpdatesMessageCell(const std::string& reuseIdentifier);
  void setMessage(const EmailUpdatesMessage& message);
  ui::Label* sinceTextLabel() const { return sinceTextLabel_.get(); }
  float height() const { return height_; }
  void layoutSubviews() override;

 private:
  std::shared_ptr<ui::Label> sinceTextLabel_;
  float height_ = 0;
};

class EmailUpdatesVC : public ui::TableViewController, public ComposeVCDelegate {
  KELVO_CLASS(EmailUpdatesVC, ui::TableViewController)
 public:
  static constexpr int kOverlayTag = 123;

  EmailUpdatesVC();
  ~EmailUpdatesVC() override;

  void emailUpdatesMailboxUpdatedNotification();
  void compose(ns::Object* sender);
  void refresh(ns::Object* sender);
  void settings(ns::Object* sender);
  void lookBusy(bool busy);
  void updateUserName();
  // The overlay laid over the table (tag 123).
  std::shared_ptr<ui::View> createMessage(const std::string& text);

  void composeVCSubmit(ComposeVC* composeVC) override;

  const std::optional<std::vector<std::shared_ptr<EmailUpdatesMessage>>>& array() const { return array_; }
  ui::Toolbar* cellToolbar() const { return cellToolbar_.get(); }
  ComposeVC* composeVCCompose() const { return composeVCCompose_.get(); }
  bool pushToSettings() const { return pushToSettings_; }
  // No alert of this screen sets it yet.
  bool errorAlertDisplayed() const { return errorAlertDisplayed_; }

  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  std::int32_t tableView_numberOfRowsInSection(ui::TableView*, std::int32_t section) override;
  std::shared_ptr<ui::TableViewCell> tableView_cellForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
  std::optional<float> tableView_heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
  std::optional<ui::IndexPath> tableView_willSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
  std::optional<bool> tableView_canEditRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override { return false; }

 private:
  void setToolbarItems(const std::shared_ptr<ui::BarButtonItem>& first);
  void removeOverlay();

  std::optional<std::vector<std::shared_ptr<EmailUpdatesMessage>>> array_;
  std::shared_ptr<ui::Toolbar> cellToolbar_;
  std::shared_ptr<ui::BarButtonItem> refreshItem_, settingsItem_, spinnerItem_;
  std::shared_ptr<ui::ActivityIndicatorView> activityIndicatorView_;
  std::shared_ptr<ui::View> overlay_;
  std::shared_ptr<ComposeVC> composeVCCompose_;
  std::string userName_;
  bool busy_ = false;
  bool pushToSettings_ = false;
  bool errorAlertDisplayed_ = false;
  ns::PerformQueue perform_;
};

// Made with its root screen.
class EmailUpdatesNC : public ui::NavigationController {
  KELVO_CLASS(EmailUpdatesNC, ui::NavigationController)
 public:
  EmailUpdatesNC();
};

class EmailUpdatesSettingsVC : public ui::TableViewController, public ChooseVCDelegate, public EditTextViewVCDelegate {
  KELVO_CLASS(EmailUpdatesSettingsVC, ui::TableViewController)
 public:
  EmailUpdatesSettingsVC();
  ~EmailUpdatesSettingsVC() override;

  // Line feeds become ","; empty pieces go, the others lose their blanks; joined with ", ".
  static std::string cleanToList(const std::string& text);
  // The maker's no-reply sender.
  static std::string noReplyAddress();

  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  std::optional<std::int32_t> numberOfSectionsInTableView(ui::TableView*) override { return 4; }
  std::int32_t tableView_numberOfRowsInSection(ui::TableView*, std::int32_t section) override;
  std::shared_ptr<ui::TableViewCell> tableView_cellForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
  std::optional<std::string> tableView_titleForHeaderInSection(ui::TableView*, std::int32_t section) override;
  std::optional<std::string> tableView_titleForFooterInSection(ui::TableView*, std::int32_t section) override;
  std::optional<float> tableView_heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
  std::optional<ui::IndexPath> tableView_willSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
  void tableView_didSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;

  int chooseVCNumberOfRows(ChooseVC*) override;
  bool chooseVC_selectionForRow(ChooseVC*, int row) override;
  void chooseVC_setSelectionForRow(ChooseVC*, int row) override;
  std::optional<std::string> chooseVC_nameForRow(ChooseVC*, int row) override;

  std::string name() override;
  bool checkName(const std::string&) override { return true; }
  void setName(const std::string& name) override;

 private:
  ChooseVC* chooseVCFrom_ = nullptr;
  std::shared_ptr<EditTextViewVC> editRecipients_;
};

}  // namespace kelvo
