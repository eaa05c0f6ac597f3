#pragma once
// RegisterVC: the registration form of the Register tab, and the answers other
// parts ask of the registration (sender address, run-done address).

#include <memory>
#include <optional>
#include <string>

#include "ui/AlertView.h"
#include "ui/NavigationBar.h"
#include "ui/Switch.h"
#include "ui/TableViewController.h"
#include "ui/TextField.h"

namespace kelvo {

class RegisterVC : public ui::TableViewController, public ui::TextFieldDelegate, public ui::AlertViewDelegate {
  KELVO_CLASS(RegisterVC, ui::TableViewController)
 public:
  RegisterVC();
  ~RegisterVC() override;

  // The address to mail after every ride, when the user asked for it and is
  // registered; nothing while offline.
  static std::optional<std::string> runDoneToEmailAddr();
  // The registered address, or nothing when it is empty.
  static std::optional<std::string> fromEmailAddr();
  // The sender of the run-done e-mail as a From header holds it: "First Last <addr>", one name with the
  // address, or the bare address, the name quoted or encoded where it needs to be; nothing without an
  // address (RegisterVC+EmailAddr.cpp).
  static std::optional<std::string> fullFromEmailAddr();
  // The upload queue's registration request was answered "OK".
  static void registrationSucceeded();

  // An address needs an "@", a ".", and its last "." after its first "@".
  static bool isValidEmailAddr(const std::string& addr);
  // The register request's query. Every value is escaped as a query component,
  // so "&", "=", "+", "#" and "?" in a name or address stay part of it.
  static std::string registrationQuery(const std::string& emailAddr, const std::string& firstName,
                                       const std::string& lastName, bool receiveNews, const std::string& regEmailAddr);

  void loadData();
  void saveData();
  void setRegisterEdit(bool edit);
  void edit();
  void finishEditing() { setRegisterEdit(false); }
  void send();
  void sendRegistration();

  bool inRegisterEditMode() const { return inRegisterEditMode_; }

  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidAppear(bool animated) override;

  std::optional<std::int32_t> numberOfSectionsInTableView(ui::TableView*) override;
  std::int32_t tableView_numberOfRowsInSection(ui::TableView*, std::int32_t section) override;
  std::shared_ptr<ui::TableViewCell> tableView_cellForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
  std::optional<float> tableView_heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
  std::optional<ui::IndexPath> tableView_willSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
  void tableView_didSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;

  std::optional<bool> textFieldShouldBeginEditing(ui::TextField*) override;
  void textFieldDidBeginEditing(ui::TextField*) override;
  void textFieldDidEndEditing(ui::TextField*) override;
  std::optional<bool> textFieldShouldReturn(ui::TextField*) override;

  void alertView_clickedButtonAtIndex(ui::AlertView*, std::int32_t buttonIndex) override;

 private:
  // The row as the form shows it, its switch (rows 3 and 4) in this edit mode.
  std::shared_ptr<ui::TableViewCell> makeCell(const ui::IndexPath& path);
  void switchChanged(ui::Switch* sender);
  void showAlert(const std::string& title, const std::string& message);

  bool status_ = false, receiveNews_ = true, emailEveryRun_ = true, inRegisterEditMode_ = false;
  std::string emailAddr_, firstName_, lastName_;
  std::shared_ptr<ui::BarButtonItem> editButton_, sendButton_;
  ui::TextField* editingRegisterTextField_ = nullptr;
  std::shared_ptr<ui::Switch> everyRunSwitch_, newsSwitch_;
  std::shared_ptr<ui::AlertView> uploadAlert_, quitAlert_, messageAlert_;
};

}  // namespace kelvo
