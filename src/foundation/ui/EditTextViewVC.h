#pragma once
// EditTextViewVC: edits several lines of text that belong to the calling
// screen, with an optional note under them. Save hands the trimmed text to the
// delegate and leaves only when the delegate accepts it; Cancel leaves without
// saving.
//
// The delegate is not owned and must outlive the screen.

#include <memory>
#include <optional>
#include <string>

#include "ui/Label.h"
#include "ui/NavigationBar.h"
#include "ui/TextView.h"
#include "ui/ViewController.h"

namespace kelvo {

struct EditTextViewVCDelegate {
  virtual ~EditTextViewVCDelegate() = default;
  virtual std::string name() = 0;
  virtual bool checkName(const std::string& name) = 0;
  virtual void setName(const std::string& name) = 0;
};

class EditTextViewVC : public ui::ViewController, public ui::TextViewDelegate {
  KELVO_CLASS(EditTextViewVC, ui::ViewController)
 public:
  EditTextViewVC(EditTextViewVCDelegate* delegate, const std::string& title,
                 const std::optional<std::string>& subtitle);

  EditTextViewVCDelegate* delegate() const { return delegate_; }
  void setDelegate(EditTextViewVCDelegate* delegate) { delegate_ = delegate; }
  ui::TextView* textView() const { return textView_.get(); }
  // Null without a note.
  ui::Label* subtitleLabel() const { return subtitle_.get(); }

  void cancel(ns::Object* sender);
  void save(ns::Object* sender);
  void textViewDidChange(ui::TextView* textView) override;

  void loadView() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;

 private:
  void leave();

  EditTextViewVCDelegate* delegate_;
  std::shared_ptr<ui::TextView> textView_;
  std::shared_ptr<ui::Label> subtitle_;
};

}  // namespace kelvo
