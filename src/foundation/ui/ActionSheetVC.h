#pragma once
// ActionSheetVC: a home-made action sheet that slides up over a darkened
// screen, with large image buttons (black cancel, red destructive, grey
// others) and an optional view of the caller's above them. Buttons are
// reported counting from the top: the top button is 0, cancel the last.
//
// The caller keeps the controller while its sheet is up. The sheet retains its
// delegate: a delegate that also keeps the sheet breaks that cycle with
// setDelegate(nullptr) when it lets the sheet go.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/Button.h"
#include "ui/ViewController.h"

namespace ui {
class TabBar;
}

namespace kelvo {

class ActionSheetVC;

struct ActionSheetVCDelegate {
  virtual ~ActionSheetVCDelegate() = default;
  virtual void actionSheetVC_clickedButtonAtIndex(ActionSheetVC* sheet, std::int32_t buttonIndex) = 0;
};

class ActionSheetVC : public ui::ViewController {
  KELVO_CLASS(ActionSheetVC, ui::ViewController)
 public:
  // The title is kept but not shown; button titles are localised keys.
  ActionSheetVC(const std::string& title, std::shared_ptr<ActionSheetVCDelegate> delegate,
                const std::optional<std::string>& cancelButtonTitle,
                const std::optional<std::string>& destructiveButtonTitle,
                const std::vector<std::string>& otherButtonTitles);

  const std::shared_ptr<ActionSheetVCDelegate>& delegate() const { return delegate_; }
  void setDelegate(std::shared_ptr<ActionSheetVCDelegate> delegate) { delegate_ = std::move(delegate); }
  // Set before the sheet is shown.
  void setTopView(std::shared_ptr<ui::View> topView) { topView_ = std::move(topView); }
  std::int32_t actionSheetStyle() const { return actionSheetStyle_; }
  void setActionSheetStyle(std::int32_t style) { actionSheetStyle_ = style; }

  // Covers the tab bar's superview below the status bar.
  void showFromTabBar(ui::TabBar* tabBar);
  // Covers the view, whatever its place in its own superview.
  void showInView(ui::View* view);
  // Slides the sheet away without telling the delegate.
  void done();

  // Inspection: the sheet and its buttons in the order cancel, destructive, others.
  ui::View* actionSheetView() const { return actionSheetView_.get(); }
  const std::vector<std::shared_ptr<ui::Button>>& buttons() const { return buttons_; }
  const std::string& sheetTitle() const { return title_; }

  void loadView() override;
  float buttonY(std::int32_t index) const;
  // Scheme 0 black, 1 red, 2 grey.
  std::shared_ptr<ui::Button> asButtonWithTitle_asColorScheme(const std::string& title, std::int32_t scheme);
  void buttonTapped(ns::Object* sender);
  void slideUp();
  void slideDown();
  void animationDidStop_finished_context(const std::string& animationID, bool finished, void* context);

 private:
  void showCovering(ui::View* superview, const gfx::Rect& frame);

  std::string title_;
  std::shared_ptr<ActionSheetVCDelegate> delegate_;
  std::optional<std::string> cancelTitle_, destructiveTitle_;
  std::vector<std::string> otherTitles_;
  std::shared_ptr<ui::View> topView_;
  std::shared_ptr<ui::View> actionSheetView_;
  std::vector<std::shared_ptr<ui::Button>> buttons_;
  std::int32_t actionSheetStyle_ = 0;
};

}  // namespace kelvo
