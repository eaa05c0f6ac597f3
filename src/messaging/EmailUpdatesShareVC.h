#pragma once
// EmailUpdatesShareVC: edits one e-mail update of the sharing flow (to-list,
// subject, message) in three rows under Cancel and Share. It only edits; its
// delegate, which it does not own, reads the values and sends.

#include <memory>
#include <string>

#include "ui/TableViewController.h"
#include "ui/TextField.h"
#include "ui/TextView.h"

namespace kelvo {

class EmailUpdatesShareVC;

struct EmailUpdatesShareVCDelegate {
  virtual ~EmailUpdatesShareVCDelegate() = default;
  virtual void emailUpdatesShareVCSubmit(EmailUpdatesShareVC* vc) = 0;
  // Answers false when the delegate does not take the call.
  virtual bool emailUpdatesShareVCCancel(EmailUpdatesShareVC*) { return false; }
};

class EmailUpdatesShareVC : public ui::TableViewController {
  KELVO_CLASS(EmailUpdatesShareVC, ui::TableViewController)
 public:
  EmailUpdatesShareVC();

  EmailUpdatesShareVCDelegate* delegate() const { return delegate_; }
  void setDelegate(EmailUpdatesShareVCDelegate* delegate) { delegate_ = delegate; }
  std::string toList() const { return toListField_->text(); }
  void setToList(const std::string& toList) { toListField_->setText(toList); }
  std::string subject() const { return subjectField_->text(); }
  void setSubject(const std::string& subject) { subjectField_->setText(subject); }
  // Two empty lines above the text, for the user's own words.
  void setMessage(const std::string& message);
  // The text without white space at either end.
  std::string message() const;
  std::string rightBarButtonTitle() const;
  void setRightBarButtonTitle(const std::string& title);

  ui::TextView* messageView() const { return messageView_.get(); }

  void cancel(ns::Object* sender);
  void share(ns::Object* sender);

  void viewWillAppear(bool animated) override;
  std::int32_t tableView_numberOfRowsInSection(ui::TableView*, std::int32_t) override { return 3; }
  std::shared_ptr<ui::TableViewCell> tableView_cellForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
  std::optional<float> tableView_heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
  std::optional<ui::IndexPath> tableView_willSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override {
    return std::nullopt;
  }

 private:
  void close();

  EmailUpdatesShareVCDelegate* delegate_ = nullptr;
  std::shared_ptr<ui::TextField> toListField_, subjectField_;
  std::shared_ptr<ui::TextView> messageView_;
  std::shared_ptr<ui::BarButtonItem> shareItem_;
};

}  // namespace kelvo
