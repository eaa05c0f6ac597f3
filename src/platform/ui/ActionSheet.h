/*
 * Declares a view that offers a set of buttons and reports the chosen one to a delegate by index.
 * One title list gives the button count, and the cancel and destructive buttons are marked as
 * positions in that numbering. The heading has no field of its own and is read back from its
 * label.
 */
#pragma once
// ui::ActionSheet: the sheet of choices along the bottom of the screen. Like
// ui::AlertView it is held by ui::Application while shown; its delegate is a
// raw pointer. Button indexes: the destructive button first, then the other
// titles, the cancel button last.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/View.h"

namespace ui {

class ActionSheet;
class TabBar;

enum ActionSheetStyle {
  // The value a sheet holds until setActionSheetStyle is called; it lies below the named looks,
  // which count up from 0.
  kActionSheetStyleAutomatic = -1,
  kActionSheetStyleDefault = 0,
  kActionSheetStyleBlackTranslucent = 1,
  kActionSheetStyleBlackOpaque = 2
};

// Each callback has an empty body, so a delegate overrides just the ones it needs.
struct ActionSheetDelegate {
  virtual ~ActionSheetDelegate() = default;
  virtual void actionSheet_clickedButtonAtIndex(ActionSheet*, std::int32_t) {}
  virtual void actionSheetCancel(ActionSheet*) {}
  virtual void willPresentActionSheet(ActionSheet*) {}
  virtual void didPresentActionSheet(ActionSheet*) {}
  virtual void actionSheet_willDismissWithButtonIndex(ActionSheet*, std::int32_t) {}
  virtual void actionSheet_didDismissWithButtonIndex(ActionSheet*, std::int32_t) {}
};

class ActionSheet : public View {
  KELVO_CLASS_NAMED("UIActionSheet", View)
 public:
  ActionSheet(const std::string& title, ActionSheetDelegate* delegate,
              const std::optional<std::string>& cancelButtonTitle,
              const std::optional<std::string>& destructiveButtonTitle,
              const std::vector<std::string>& otherButtonTitles);

  // Returns a reference to the label's own text, so titleLabel_ must be set before this is called.
  const std::string& title() const { return titleLabel_->text(); }
  ActionSheetDelegate* delegate() const { return delegate_; }
  void setDelegate(ActionSheetDelegate* d) { delegate_ = d; }
  ActionSheetStyle actionSheetStyle() const { return style_; }
  void setActionSheetStyle(ActionSheetStyle s) { style_ = s; }
  std::int32_t addButtonWithTitle(const std::string& title);
  // Counts titles, not button views, so titles_ and buttons_ have to stay in step for an index to
  // mean the same in both.
  std::int32_t numberOfButtons() const { return static_cast<std::int32_t>(titles_.size()); }
  std::string buttonTitleAtIndex(std::int32_t index) const;
  std::int32_t cancelButtonIndex() const { return cancelIndex_; }
  std::int32_t destructiveButtonIndex() const { return destructiveIndex_; }
  std::int32_t firstOtherButtonIndex() const;
  bool isVisible() const { return visible_; }
  Button* buttonAtIndex(std::int32_t index) const;
  // The view it was shown from (not owned; inspection).
  View* shownInView() const { return shownIn_; }

  void showInView(View* view);
  void showFromTabBar(TabBar* tabBar);
  // A toolbar gets no special handling: it takes the same path as any other view.
  void showFromToolbar(View* toolbar) { showInView(toolbar); }
  void dismissWithClickedButtonIndex_animated(std::int32_t index, bool animated);
  void userClickedButtonAtIndex(std::int32_t index);

  void layoutSubviews() override;
  void drawRect(gfx::Context& context) override;
  void inspectProperties(std::vector<std::string>& out) const override;

 private:
  void rebuildButtons();
  float contentHeight() const;
  std::shared_ptr<Label> titleLabel_;
  std::vector<std::string> titles_;
  std::vector<std::shared_ptr<Button>> buttons_;
  // -1 stands for no such button and can never be a position in titles_.
  std::int32_t cancelIndex_ = -1, destructiveIndex_ = -1;
  std::optional<std::string> cancelTitle_;
  // Has no initializer, unlike the plain fields below it, so the constructor must set it before
  // anything reads it.
  ActionSheetDelegate* delegate_;
  ActionSheetStyle style_ = kActionSheetStyleAutomatic;
  bool visible_ = false;
  View* shownIn_ = nullptr;
};

}  // namespace ui
