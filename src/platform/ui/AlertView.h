#pragma once
// ui::AlertView: the modal alert. show() hands it to ui::Application, which
// holds it until it is dismissed; its delegate is a raw pointer, which the
// delegate's destructor clears (setDelegate(nullptr)). keepAlive holds
// anything that must live while the alert is up. The alert lays out a title
// label, a message label and one button per title (frames in screen points).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/View.h"

namespace ui {

class AlertView;

struct AlertViewDelegate {
  virtual ~AlertViewDelegate() = default;
  virtual void alertView_clickedButtonAtIndex(AlertView*, std::int32_t) {}
  virtual void alertViewCancel(AlertView*) {}
  virtual void willPresentAlertView(AlertView*) {}
  virtual void didPresentAlertView(AlertView*) {}
  virtual void alertView_willDismissWithButtonIndex(AlertView*, std::int32_t) {}
  virtual void alertView_didDismissWithButtonIndex(AlertView*, std::int32_t) {}
};

class AlertView : public View {
  KELVO_CLASS_NAMED("UIAlertView", View)
 public:
  // Buttons: the cancel button first (index 0) when given, then the others in order.
  AlertView(const std::string& title, const std::string& message, AlertViewDelegate* delegate,
            const std::optional<std::string>& cancelButtonTitle, const std::vector<std::string>& otherButtonTitles);

  const std::string& title() const { return titleLabel_->text(); }
  void setTitle(const std::string& t);
  const std::string& message() const { return messageLabel_->text(); }
  void setMessage(const std::string& m);
  AlertViewDelegate* delegate() const { return delegate_; }
  void setDelegate(AlertViewDelegate* d) { delegate_ = d; }
  std::int32_t addButtonWithTitle(const std::string& title);
  std::int32_t numberOfButtons() const { return static_cast<std::int32_t>(titles_.size()); }
  std::string buttonTitleAtIndex(std::int32_t index) const;
  std::int32_t cancelButtonIndex() const { return cancelIndex_; }
  void setCancelButtonIndex(std::int32_t i) { cancelIndex_ = i; }
  std::int32_t firstOtherButtonIndex() const;
  bool isVisible() const { return visible_; }
  void keepAlive(std::shared_ptr<void> object) { keptAlive_.push_back(std::move(object)); }

  Label* titleLabel() const { return titleLabel_.get(); }
  Label* messageLabel() const { return messageLabel_.get(); }
  Button* buttonAtIndex(std::int32_t index) const;

  virtual void show();
  // Dismisses as the program does: will/did dismiss, no clicked call.
  virtual void dismissWithClickedButtonIndex_animated(std::int32_t index, bool animated);
  // A user's tap on a button: clicked, then dismissed.
  void userClickedButtonAtIndex(std::int32_t index);

  void layoutSubviews() override;
  void drawRect(gfx::Context& context) override;
  void inspectProperties(std::vector<std::string>& out) const override;

 private:
  // The height the content needs at the alert's width.
  float contentHeight() const;
  void rebuildButtons();
  std::shared_ptr<Label> titleLabel_, messageLabel_;
  std::vector<std::string> titles_;
  std::vector<std::shared_ptr<Button>> buttons_;
  std::int32_t cancelIndex_ = -1;
  AlertViewDelegate* delegate_;
  bool visible_ = false;
  std::vector<std::shared_ptr<void>> keptAlive_;
};

}  // namespace ui
