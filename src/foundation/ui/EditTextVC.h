#pragma once
// EditTextVC: edits one line of text that belongs to the calling screen (a
// name, initials, the support key). The text comes from the delegate and goes
// back to it, trimmed of blanks at both ends, whenever the screen goes away and
// the delegate accepts it. As the root of a modal navigation controller it
// shows Cancel and Save buttons.
//
// The delegate is not owned and must outlive the screen.

#include <memory>
#include <optional>
#include <string>

#include "ui/NavigationBar.h"
#include "ui/TextField.h"
#include "ui/ViewController.h"

namespace kelvo {

struct EditTextVCDelegate {
  virtual ~EditTextVCDelegate() = default;
  virtual std::string name() = 0;
  virtual bool checkName(const std::string& name) = 0;
  virtual void setName(const std::string& name) = 0;
  virtual std::optional<bool> enableSaveForName(const std::string&) { return std::nullopt; }
};

// Trims blanks (spaces, tabs and the other space separators, not line breaks) at both ends.
std::string TrimBlanks(const std::string& text);

class EditTextVC : public ui::ViewController, public ui::TextFieldDelegate {
  KELVO_CLASS(EditTextVC, ui::ViewController)
 public:
  // The title is also the field's placeholder.
  EditTextVC(EditTextVCDelegate* delegate, const std::string& title);

  EditTextVCDelegate* delegate() const { return delegate_; }
  void setDelegate(EditTextVCDelegate* delegate) { delegate_ = delegate; }
  ui::TextField* textField() const { return textField_.get(); }

  void cancel();
  void save();
  void saveAndExit();
  void exit();
  void valueChanged(ns::Object* sender);
  void updateSaveButton();

  void loadView() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  std::optional<bool> textFieldShouldReturn(ui::TextField* textField) override;

 private:
  bool isRoot() const;

  EditTextVCDelegate* delegate_;
  std::shared_ptr<ui::TextField> textField_;
  std::shared_ptr<ui::BarButtonItem> cancelButton_, saveButton_;
};

}  // namespace kelvo
