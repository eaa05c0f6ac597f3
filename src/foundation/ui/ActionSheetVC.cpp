/*
 * Builds a modal sheet of stacked buttons and runs it from its first slide to the reported tap.
 * loadView creates the buttons, derives the sheet's height from their number and places them from
 * the bottom up. Both show methods end in showCovering, which adds the view and calls slideUp. A
 * tap reaches buttonTapped, which starts slideDown and then tells the delegate; the view leaves
 * its superview when that animation stops. The order of buttons_ fixes both a button's place and
 * the index reported for it. A shared_ptr must own the controller, since slideDown calls
 * shared_from_this.
 */
#include "foundation/ui/ActionSheetVC.h"

#include <algorithm>
#include <cmath>

#include "foundation/Applog.h"
#include "foundation/Identity.h"
#include "gfx/Image.h"
#include "ui/ImageView.h"
#include "ui/ScrollView.h"
#include "ui/TabBar.h"

namespace kelvo {

namespace {

constexpr float kScreenWidth = 320, kScreenHeight = 480, kStatusBarHeight = 20;
constexpr float kButtonWidth = 278;
constexpr float kMaxSheetHeight = kScreenHeight - kStatusBarHeight;
constexpr gfx::Color kSheetColor{0.33f, 0.33f, 0.38f, 0.9f};

const char* const kSchemeImages[] = {"actionSheetButtonBlack.png", "actionSheetButtonRed.png",
                                     "actionSheetButtonGray.png"};

// A missing image counts as height 0, so the layout sums need no null check of their own.
float imageHeight(const std::shared_ptr<gfx::Image>& image) { return image ? image->size().height : 0; }

}  // namespace

// Only stores its arguments; the buttons are made from them in loadView. An absent optional title
// gives no button, while an empty string still gives one.
ActionSheetVC::ActionSheetVC(const std::string& title, std::shared_ptr<ActionSheetVCDelegate> delegate,
                             const std::optional<std::string>& cancelButtonTitle,
                             const std::optional<std::string>& destructiveButtonTitle,
                             const std::vector<std::string>& otherButtonTitles)
    : title_(title),
      delegate_(std::move(delegate)),
      cancelTitle_(cancelButtonTitle),
      destructiveTitle_(destructiveButtonTitle),
      otherTitles_(otherButtonTitles) {}

// Distance from the sheet's bottom edge up to a button's top edge: 66 for index 0, 120 for index
// 1, 174 for index 2.
float ActionSheetVC::buttonY(std::int32_t index) const { return 54.0f * static_cast<float>(index) + 66; }

std::shared_ptr<ui::Button> ActionSheetVC::asButtonWithTitle_asColorScheme(const std::string& title,
                                                                           std::int32_t scheme) {
  // An unknown scheme falls back to grey, which keeps the index inside kSchemeImages.
  if (scheme < 0 || scheme > 2) {
    applog("ActionSheetVC asButtonWithTitle", "bad colour scheme %d", scheme);
    scheme = 2;
  }
  auto button = ui::Button::buttonWithType(ui::kButtonTypeCustom);
  button->setTitle_forState(LocStr(title), ui::kControlStateNormal);
  button->setFont(gfx::Font::fontWithName_size("Helvetica-Bold", 20));
  button->setTitleColor_forState(scheme == 2 ? gfx::Color::blackColor() : gfx::Color::whiteColor(),
                                 ui::kControlStateNormal);
  auto image = gfx::Image::imageNamed(kSchemeImages[scheme]);
  // The 16-point cap keeps the image's ends unstretched when it is widened to 278. The frame below
  // takes the image's own height, so nothing is stretched vertically.
  if (image) image = image->stretchableImageWithLeftCapWidth_topCapHeight(16, 0);
  button->setBackgroundImage_forState(image, ui::kControlStateNormal);
  button->setFrame(gfx::RectMake(0, 0, kButtonWidth, imageHeight(image)));
  // The sheet owns its buttons through buttons_, so a strong pointer in the action would form a
  // cycle and neither would be freed.
  std::weak_ptr<ui::ViewController> weak = weak_from_this();
  button->addTarget_action_forControlEvents(
      this,
      [weak](ns::Object* sender) {
        if (auto self = weak.lock()) static_cast<ActionSheetVC*>(self.get())->buttonTapped(sender);
      },
      ui::kControlEventTouchUpInside);
  return button;
}

void ActionSheetVC::loadView() {
  auto view = std::make_shared<ui::View>(gfx::RectMake(0, 0, kScreenWidth, kScreenHeight));
  view->setOpaque(true);
  actionSheetView_ = std::make_shared<ui::View>(gfx::RectMake(0, 0, kScreenWidth, kScreenHeight));
  actionSheetView_->setOpaque(true);
  actionSheetView_->setBackgroundColor(kSheetColor);
  view->addSubview(actionSheetView_);

  auto gradient = gfx::Image::imageNamed("actionSheetGradient");
  if (gradient) gradient = gradient->stretchableImageWithLeftCapWidth_topCapHeight(7, 0);
  const float gh = imageHeight(gradient);
  auto gradientView = std::make_shared<ui::ImageView>(gfx::RectMake(0, 0, kScreenWidth, gh));
  gradientView->setImage(gradient);
  gradientView->setAlpha(0.7f);
  gradientView->setAutoresizingMask(ui::kViewAutoresizingFlexibleWidth);
  actionSheetView_->addSubview(gradientView);

  // A second load would otherwise append to the old buttons and shift every reported index.
  buttons_.clear();
  // With cancel, destructive and others A and B, the vector ends as cancel, destructive, A, B.
  // Index 0 sits lowest on the sheet, so B is drawn at the top.
  for (const auto& t : otherTitles_) buttons_.push_back(asButtonWithTitle_asColorScheme(t, 2));
  if (cancelTitle_) buttons_.insert(buttons_.begin(), asButtonWithTitle_asColorScheme(*cancelTitle_, 0));
  if (destructiveTitle_) {
    // With neither cancel nor other buttons the destructive one is the only button.
    auto at = std::min<std::size_t>(1, buttons_.size());
    buttons_.insert(buttons_.begin() + static_cast<std::ptrdiff_t>(at),
                    asButtonWithTitle_asColorScheme(*destructiveTitle_, 1));
  }
  if (buttons_.empty()) applog("ActionSheetVC loadView", "no buttons");

  const auto count = static_cast<std::int32_t>(buttons_.size());
  // Sized so that the last button's top lands at gh - 4, just over the gradient's lower edge. With
  // three buttons and gh = 10, m is 174 + 10 - 4 = 180 and the top button sits at 180 - 174 = 6.
  float m = buttonY(count - 1) + gh - 4;
  if (topView_ && topView_->frame().size.height > 0) {
    const gfx::Size size = topView_->frame().size;
    float visible = size.height;
    m += size.height + 8;
    // The excess is taken from the visible part of the top view, not from the buttons. If m came
    // to 500, the scroll view loses 40 points and m becomes 460; the 8-point gap above the top
    // button stays, and the full content size lets the hidden part be scrolled to.
    if (m > kMaxSheetHeight) {
      visible -= m - kMaxSheetHeight;
      m = kMaxSheetHeight;
    }
    auto scroll = std::make_shared<ui::ScrollView>(
        gfx::RectMake(std::round((kScreenWidth - size.width) / 2), gh - 4, size.width, visible));
    scroll->setShowsVerticalScrollIndicator(false);
    scroll->setContentSize(size);
    topView_->setFrame(gfx::RectMake(0, 0, size.width, size.height));
    scroll->addSubview(topView_);
    actionSheetView_->addSubview(scroll);
  }
  actionSheetView_->setFrame(gfx::RectMake(0, 0, kScreenWidth, m));
  const float x = std::round((kScreenWidth - kButtonWidth) / 2);
  for (std::int32_t i = 0; i < count; ++i) {
    auto& b = buttons_[static_cast<std::size_t>(i)];
    // Placed by distance from the bottom edge, so a top view pushes no button off its place
    // relative to that edge.
    b->setFrame(gfx::RectMake(x, m - buttonY(i), kButtonWidth, b->frame().size.height));
    actionSheetView_->addSubview(b);
  }
  setView(view);
}

// The frame is set before slideUp, which reads the view's height to find where the slide starts
// and ends.
void ActionSheetVC::showCovering(ui::View* superview, const gfx::Rect& frame) {
  auto v = view();
  v->setFrame(frame);
  superview->addSubview(v);
  slideUp();
}

void ActionSheetVC::showFromTabBar(ui::TabBar* tabBar) {
  if (!tabBar || !tabBar->superview()) {
    applog("ActionSheetVC showFromTabBar", "no tab bar to show from");
    return;
  }
  // The sheet goes into the bar's superview, not the bar itself, so that it can cover the bar and
  // the page together.
  ui::View* superview = tabBar->superview();
  gfx::Rect r = superview->bounds();
  // Only the part that lies under the status bar is given up.
  float top = superview->convertPoint_toView(r.origin, nullptr).y;
  // A superview starting at window y 0 gives up 20 points, one starting at 5 gives up 15, and one
  // starting at 20 or lower gives up none.
  if (top < kStatusBarHeight) {
    float cut = kStatusBarHeight - top;
    r = gfx::RectMake(r.origin.x, r.origin.y + cut, r.size.width, r.size.height - cut);
  }
  showCovering(superview, r);
}

void ActionSheetVC::showInView(ui::View* view) {
  if (!view) {
    applog("ActionSheetVC showInView", "no view to show in");
    return;
  }
  showCovering(view, view->bounds());
}

void ActionSheetVC::done() { slideDown(); }

void ActionSheetVC::slideUp() {
  sendWillAppear(true);
  auto v = view();
  const float h = v->bounds().size.height;
  gfx::Rect sheet = actionSheetView_->frame();
  v->setBackgroundColor(gfx::Color::clearColor());
  // Start state, set outside the animation block: the sheet just below the bottom edge over a
  // clear background. For a view 460 high and a sheet 180 high, y then runs from 460 to 280.
  actionSheetView_->setFrame(gfx::RectMake(sheet.origin.x, h, sheet.size.width, sheet.size.height));
  ui::View::beginAnimations_context("presentWithSuperview", nullptr);
  v->setBackgroundColor(gfx::Color::colorWithWhite_alpha(0, 0.5f));
  actionSheetView_->setFrame(gfx::RectMake(sheet.origin.x, h - sheet.size.height, sheet.size.width, sheet.size.height));
  ui::View::commitAnimations();
}

void ActionSheetVC::slideDown() {
  if (!isViewLoaded()) return;
  auto v = view();
  const float h = v->bounds().size.height;
  gfx::Rect sheet = actionSheetView_->frame();
  // The sheet lives until its slide ends: an owner that lets go of it at once (the Done prompt)
  // would otherwise leave its dimming view over the screen, taking every tap.
  std::shared_ptr<ui::ViewController> self = shared_from_this();
  ui::View::beginAnimations_context("removeFromSuperviewWithAnimation", nullptr);
  ui::View::setAnimationDidStopSelector([self](const std::string& id, bool finished, void* context) {
    static_cast<ActionSheetVC*>(self.get())->animationDidStop_finished_context(id, finished, context);
  });
  actionSheetView_->setFrame(gfx::RectMake(sheet.origin.x, h, sheet.size.width, sheet.size.height));
  v->setBackgroundColor(gfx::Color::clearColor());
  ui::View::commitAnimations();
}

void ActionSheetVC::animationDidStop_finished_context(const std::string& animationID, bool, void*) {
  // The ID ties the removal to the slide out; slideUp animates under a different ID.
  if (animationID == "removeFromSuperviewWithAnimation" && isViewLoaded()) view()->removeFromSuperview();
}

void ActionSheetVC::buttonTapped(ns::Object* sender) {
  // The sheet leaves on any tap, even with no delegate to tell.
  slideDown();
  if (!delegate_) return;
  auto it = std::find_if(buttons_.begin(), buttons_.end(),
                         [sender](const std::shared_ptr<ui::Button>& b) { return b.get() == sender; });
  if (it == buttons_.end()) {
    applog("ActionSheetVC buttonTapped", "not one of the sheet's buttons");
    return;
  }
  const auto count = static_cast<std::int32_t>(buttons_.size());
  const auto p = static_cast<std::int32_t>(it - buttons_.begin());
  // The delegate may let go of the sheet, and the sheet of the delegate, in the call.
  auto self = shared_from_this();
  auto delegate = delegate_;
  // Turns the bottom-up position into the top-down index. Of four buttons, cancel at position 0 is
  // reported as 3 and the top one at position 3 as 0.
  delegate->actionSheetVC_clickedButtonAtIndex(this, count - p - 1);
}

}  // namespace kelvo
