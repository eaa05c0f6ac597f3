#pragma once
// ComposeVC: the one editor of short texts (notes, posts, titles): a text view
// under a navigation bar with Cancel on the left and a submit button on the
// right, and a counter of the characters left when there is a limit. It is
// shown modally as the root of a navigation controller and reports through
// its delegate, which it does not own.

#include <memory>
#include <optional>
#include <string>

#include "ui/Label.h"
#include "ui/NavigationBar.h"
#include "ui/TextView.h"
#include "ui/ViewController.h"

namespace kelvo {

class ComposeVC;

struct ComposeVCDelegate {
  virtual ~ComposeVCDelegate() = default;
  // The delegate reads the text here.
  virtual void composeVCSubmit(ComposeVC* composeVC) = 0;
  // Answers false when the delegate does not take the call (the screen just closes).
  virtual bool composeVCCancel(ComposeVC*) { return false; }
};

class ComposeVC : public ui::ViewController, public ui::TextViewDelegate {
  KELVO_CLASS(ComposeVC, ui::ViewController)
 public:
  ComposeVC();
  ~ComposeVC() override;

  ComposeVCDelegate* delegate() const { return delegate_; }
  void setDelegate(ComposeVCDelegate* delegate) { delegate_ = delegate; }
  // 0 or less: no limit and no counter.
  std::int32_t charLimit() const { return iCharLimit_; }
  void setCharLimit(std::int32_t limit);
  // Before the view exists the text is kept; afterwards the text view holds it.
  std::string text() const;
  void setText(const std::string& text);
  const std::optional<std::string>& submitBarButtonTitle() const { return iSubmitBarButtonTitle_; }
  void setSubmitBarButtonTitle(const std::string& title);
  ui::BarButtonSystemItem submitBarButtonSystemItem() const { return iSubmitBarButtonSystemItem_; }
  void setSubmitBarButtonSystemItem(ui::BarButtonSystemItem item);

  ui::TextView* textView() const { return textView_.get(); }
  ui::Label* countLabel() const { return countLabel_.get(); }
  ui::BarButtonItem* submitBarButtonItem() const { return submitBarButtonItem_.get(); }

  void cancelAction(ns::Object* sender);
  void submitAction(ns::Object* sender);

  void loadView() override;
  void viewDidUnload() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) override;
  void textViewDidChange(ui::TextView*) override;

 private:
  void updateCountLabel();
  void keyboardWillShow(const ns::Value& userInfo);
  void placeCountLabel();
  void leave();

  ComposeVCDelegate* delegate_ = nullptr;
  std::int32_t iCharLimit_ = 0;
  std::string iText_;
  std::optional<std::string> iSubmitBarButtonTitle_;
  ui::BarButtonSystemItem iSubmitBarButtonSystemItem_ = ui::kBarButtonSystemItemSave;
  std::shared_ptr<ui::TextView> textView_;
  std::shared_ptr<ui::Label> countLabel_;
  std::shared_ptr<ui::BarButtonItem> submitBarButtonItem_;
};

}  // namespace kelvo
