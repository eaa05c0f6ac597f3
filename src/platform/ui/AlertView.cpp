/*
 * Builds a modal alert from two labels and a list of button titles, sizes it to its text and
 * carries it from showing to dismissal. The title list is the source for the buttons: the whole
 * set is rebuilt after a change, and a title's place in the list is the index told to the
 * delegate. A tap reports the click and then takes the same dismissal path as a call from the
 * program. The height calculation and the layout walk the same vertical steps, so they must be
 * changed together or the buttons no longer fit the frame.
 */
#include "ui/AlertView.h"

#include <cmath>

#include "ns/Log.h"
#include "ui/Application.h"
#include "ui/Drawing.h"
#include "ui/Screen.h"

namespace ui {

// A width of 284 less a margin of 12 on both sides leaves 260 for the text and buttons.
static constexpr float kAlertWidth = 284, kMargin = 12, kTitleTop = 15, kLabelGap = 8, kButtonGap = 15;
static constexpr float kButtonHeight = 43, kButtonSpacing = 10, kBottomMargin = 15;

// The height stays 0 until show() measures the content and sets the real frame.
AlertView::AlertView(const std::string& title, const std::string& message, AlertViewDelegate* delegate,
                     const std::optional<std::string>& cancelButtonTitle,
                     const std::vector<std::string>& otherButtonTitles)
    : View(gfx::RectMake(18, 0, kAlertWidth, 0)), delegate_(delegate) {
  setOpaque(false);
  // Both labels are added even when their text is empty; layoutSubviews hides an empty one, so a
  // later setTitle or setMessage needs no new view.
  auto makeLabel = [&](const std::string& text, const gfx::Font& font) {
    auto l = std::make_shared<Label>();
    l->setText(text);
    l->setFont(font);
    l->setTextColor(gfx::Color::whiteColor());
    l->setBackgroundColor(gfx::Color::clearColor());
    l->setTextAlignment(gfx::kTextAlignmentCenter);
    l->setNumberOfLines(0);
    l->setLineBreakMode(gfx::kLineBreakModeWordWrap);
    l->setShadowColor(gfx::Color::colorWithWhite_alpha(0, 0.5f));
    addSubview(l);
    return l;
  };
  titleLabel_ = makeLabel(title, gfx::Font::boldSystemFontOfSize(18));
  messageLabel_ = makeLabel(message, gfx::Font::systemFontOfSize(16));
  // With a cancel title the other buttons start at index 1; without one cancelIndex_ stays -1 and
  // they start at 0.
  if (cancelButtonTitle) {
    cancelIndex_ = 0;
    titles_.push_back(*cancelButtonTitle);
  }
  for (auto& t : otherButtonTitles) titles_.push_back(t);
  rebuildButtons();
}

void AlertView::setTitle(const std::string& t) {
  titleLabel_->setText(t);
  setNeedsLayout();
}
void AlertView::setMessage(const std::string& m) {
  messageLabel_->setText(m);
  setNeedsLayout();
}

// The new title goes to the end, so indexes handed out earlier keep their meaning.
std::int32_t AlertView::addButtonWithTitle(const std::string& title) {
  titles_.push_back(title);
  rebuildButtons();
  return numberOfButtons() - 1;
}

std::string AlertView::buttonTitleAtIndex(std::int32_t index) const {
  if (index < 0 || index >= numberOfButtons()) {
    ns::Log("AlertView buttonTitleAtIndex: no button %@", index);
    return "";
  }
  return titles_[static_cast<std::size_t>(index)];
}

// Gives 1 when a cancel button is followed by others, 0 when there is no cancel button, and -1
// when no other button exists.
std::int32_t AlertView::firstOtherButtonIndex() const {
  for (std::int32_t i = 0; i < numberOfButtons(); ++i)
    if (i != cancelIndex_) return i;
  return -1;
}

Button* AlertView::buttonAtIndex(std::int32_t index) const {
  return index >= 0 && index < numberOfButtons() ? buttons_[static_cast<std::size_t>(index)].get() : nullptr;
}

void AlertView::rebuildButtons() {
  // The old views must leave the alert before the list is cleared, or they would stay on it as
  // subviews beside the new ones.
  for (auto& b : buttons_) b->removeFromSuperview();
  buttons_.clear();
  for (std::size_t i = 0; i < titles_.size(); ++i) {
    // A custom button paints no shape of its own; the alert's drawRect paints the shape behind it.
    auto b = Button::buttonWithType(kButtonTypeCustom);
    b->setTitle_forState(titles_[i], kControlStateNormal);
    b->setFont(gfx::Font::boldSystemFontOfSize(18));
    auto index = static_cast<std::int32_t>(i);
    // The alert owns the button and the button owns this closure, so it captures a plain this; a
    // shared pointer here would form a cycle. The index is captured by value because the loop
    // variable moves on.
    b->addTarget_action_forControlEvents(
        this, [this, index](ns::Object*) { userClickedButtonAtIndex(index); }, kControlEventTouchUpInside);
    buttons_.push_back(b);
    addSubview(b);
  }
  setNeedsLayout();
}

// Adds up the same steps as layoutSubviews. A title 22 high, no message and two buttons give 15 +
// 22 + 8 + 7 + 43 + 15 = 110.
float AlertView::contentHeight() const {
  float w = kAlertWidth - 2 * kMargin;
  float y = kTitleTop;
  if (!title().empty())
    y += gfx::sizeWithFont_constrainedToSize(title(), titleLabel_->font(), {w, 1000}).height + kLabelGap;
  if (!message().empty())
    y += gfx::sizeWithFont_constrainedToSize(message(), messageLabel_->font(), {w, 1000}).height + kLabelGap;
  // The last label has already added its gap of 8, so 7 more makes the full 15 above the buttons.
  y += kButtonGap - kLabelGap;
  // Two buttons share one row; three take 3 * 43 + 2 * 10 = 149. An alert without buttons still
  // counts one row, which also keeps the unsigned rows - 1 from wrapping around.
  std::size_t rows = buttons_.size() == 2 ? 1 : std::max<std::size_t>(1, buttons_.size());
  y += static_cast<float>(rows) * kButtonHeight + static_cast<float>(rows - 1) * kButtonSpacing;
  return y + kBottomMargin;
}

void AlertView::layoutSubviews() {
  float w = bounds().size.width - 2 * kMargin;
  float y = kTitleTop;
  for (auto* l : {titleLabel_.get(), messageLabel_.get()}) {
    // An empty label takes no height and no gap, just as contentHeight leaves it out.
    if (l->text().empty()) {
      l->setFrame(gfx::RectMake(kMargin, y, w, 0));
      l->setHidden(true);
      continue;
    }
    l->setHidden(false);
    float h = gfx::sizeWithFont_constrainedToSize(l->text(), l->font(), {w, 1000}).height;
    l->setFrame(gfx::RectMake(kMargin, y, w, h));
    y += h + kLabelGap;
  }
  y += kButtonGap - kLabelGap;
  if (buttons_.size() == 2) {
    // For a width of 260 each button gets 125: the first starts at 12, the second at 147 and ends
    // at 272, which leaves the right margin of 12.
    float bw = std::floor((w - kButtonSpacing) / 2);
    buttons_[0]->setFrame(gfx::RectMake(kMargin, y, bw, kButtonHeight));
    buttons_[1]->setFrame(gfx::RectMake(kMargin + bw + kButtonSpacing, y, bw, kButtonHeight));
  } else {
    // Stacked; the cancel button goes to the bottom.
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < buttons_.size(); ++i)
      if (static_cast<std::int32_t>(i) != cancelIndex_) order.push_back(i);
    // setCancelButtonIndex takes any number, so the range is checked. For an index outside it, the
    // loop above has already taken every button.
    if (cancelIndex_ >= 0 && cancelIndex_ < numberOfButtons()) order.push_back(static_cast<std::size_t>(cancelIndex_));
    for (std::size_t i : order) {
      buttons_[i]->setFrame(gfx::RectMake(kMargin, y, w, kButtonHeight));
      y += kButtonHeight + kButtonSpacing;
    }
  }
}

// Paints the panel and then a shape at each button's frame, so it relies on layoutSubviews having
// placed the buttons.
void AlertView::drawRect(gfx::Context& c) {
  gfx::Rect b = gfx::RectInset(bounds(), 1, 1);
  c.beginPath();
  addRoundedRect(c, b, 10);
  c.setFillColorWithColor({0.05f, 0.12f, 0.35f, 0.9f});
  c.setStrokeColorWithColor(gfx::Color::whiteColor());
  c.setLineWidth(2);
  c.fillStrokePath(false);
  c.setStrokeColorWithColor(gfx::Color::colorWithWhite_alpha(1, 0.6f));
  c.setLineWidth(1);
  for (auto& button : buttons_) {
    gfx::Rect r = gfx::RectInset(button->frame(), 0.5f, 0.5f);
    c.beginPath();
    addRoundedRect(c, r, 6);
    // The index is the distance from the first element, which works because the loop variable is a
    // reference into the vector; a copy would have an unrelated address.
    c.setFillColorWithColor(static_cast<std::int32_t>(&button - &buttons_[0]) == cancelIndex_
                                ? gfx::Color::colorWithWhite_alpha(0, 0.3f)
                                : gfx::Color::colorWithWhite_alpha(1, 0.2f));
    c.fillStrokePath(false);
  }
}

void AlertView::show() {
  if (visible_) return;
  // The application shares ownership of the alert while it is up, so a shared pointer must already
  // own this object.
  auto self = weak_from_this().lock();
  if (!self) {
    ns::Log("AlertView show: the alert must be made with make_shared");
    return;
  }
  // Called before measuring, so text the delegate changes here is counted in the height.
  if (delegate_) delegate_->willPresentAlertView(this);
  float h = contentHeight();
  gfx::Rect screen = Screen::mainScreen().bounds();
  // Centred and rounded down to whole points: on a screen 320 wide the left edge is at 18.
  setFrame(gfx::RectMake(std::floor((screen.size.width - kAlertWidth) / 2), std::floor((screen.size.height - h) / 2),
                         kAlertWidth, h));
  Application::sharedApplication().presentAlert(self);
  visible_ = true;
  setNeedsLayout();
  // Lays out now, so that the button frames are set before the delegate hears that the alert is
  // up.
  layoutIfNeeded();
  if (delegate_) delegate_->didPresentAlertView(this);
}

void AlertView::dismissWithClickedButtonIndex_animated(std::int32_t index, bool) {
  // dismissAlert may release the last other reference, and the lines after it still use this
  // object; self keeps it alive until the return.
  auto self = weak_from_this().lock();
  if (!visible_) return;
  if (delegate_) delegate_->alertView_willDismissWithButtonIndex(this, index);
  // Cleared before the did-dismiss callback, so a dismissal asked for from there returns at once.
  visible_ = false;
  Application::sharedApplication().dismissAlert(this);
  // delegate_ is tested again because the earlier callback may have cleared it.
  if (delegate_) delegate_->alertView_didDismissWithButtonIndex(this, index);
  // Released last, so kept objects, which may include the delegate, outlive the final callback.
  keptAlive_.clear();
}

void AlertView::userClickedButtonAtIndex(std::int32_t index) {
  if (index < 0 || index >= numberOfButtons()) {
    ns::Log("AlertView: no button %@", index);
    return;
  }
  // The clicked callback may dismiss the alert itself. self then keeps the object alive for the
  // call below, which finds it no longer visible and does nothing.
  auto self = weak_from_this().lock();
  if (delegate_) delegate_->alertView_clickedButtonAtIndex(this, index);
  dismissWithClickedButtonIndex_animated(index, true);
}

void AlertView::inspectProperties(std::vector<std::string>& out) const {
  out.push_back("title=" + quoteText(title()));
  if (!message().empty()) out.push_back("message=" + quoteText(message()));
  View::inspectProperties(out);
}

}  // namespace ui
