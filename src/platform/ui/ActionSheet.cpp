/*
 * Shows a title and a column of buttons along the bottom of the screen and reports the choice to a
 * delegate. titles_ is the source: after it changes, rebuildButtons makes one button per title at
 * the same index, so destructiveIndex_ and cancelIndex_ serve both lists. showInView sizes the
 * sheet with contentHeight, hands it to the application and lays it out. A tap goes through
 * userClickedButtonAtIndex to the dismissal, which calls the delegate before and after.
 * contentHeight and layoutSubviews add up the same spacings and must be changed together.
 */
#include "ui/ActionSheet.h"

#include <cmath>

#include "ns/Log.h"
#include "ui/Application.h"
#include "ui/Drawing.h"
#include "ui/Screen.h"
#include "ui/TabBar.h"

namespace ui {

static constexpr float kSheetMargin = 20, kSheetButtonHeight = 44, kSheetButtonSpacing = 8, kSheetTop = 12;

// Titles are stored as destructive, others, cancel: "Delete", "Copy", "Move", "Cancel" get indexes
// 0 to 3. The zero-height frame is a placeholder until showInView sets the real one.
ActionSheet::ActionSheet(const std::string& title, ActionSheetDelegate* delegate,
                         const std::optional<std::string>& cancelButtonTitle,
                         const std::optional<std::string>& destructiveButtonTitle,
                         const std::vector<std::string>& otherButtonTitles)
    : View(gfx::RectMake(0, 480, 320, 0)), cancelTitle_(cancelButtonTitle), delegate_(delegate) {
  titleLabel_ = std::make_shared<Label>();
  titleLabel_->setText(title);
  titleLabel_->setFont(gfx::Font::systemFontOfSize(13));
  titleLabel_->setTextColor(gfx::Color::whiteColor());
  titleLabel_->setBackgroundColor(gfx::Color::clearColor());
  titleLabel_->setTextAlignment(gfx::kTextAlignmentCenter);
  titleLabel_->setNumberOfLines(0);
  addSubview(titleLabel_);
  if (destructiveButtonTitle) {
    destructiveIndex_ = 0;
    titles_.push_back(*destructiveButtonTitle);
  }
  for (auto& t : otherButtonTitles) titles_.push_back(t);
  if (cancelButtonTitle) {
    // Taken before the push, so the size is the position the cancel title is about to get.
    cancelIndex_ = static_cast<std::int32_t>(titles_.size());
    titles_.push_back(*cancelButtonTitle);
  }
  rebuildButtons();
}

std::int32_t ActionSheet::addButtonWithTitle(const std::string& title) {
  // A button added later goes before the cancel button, which stays last.
  if (cancelIndex_ >= 0) {
    titles_.insert(titles_.begin() + cancelIndex_, title);
    rebuildButtons();
    // The new button takes the cancel button's old index and cancel moves down one: with cancel at
    // 2, this returns 2 and cancel becomes 3. The destructive index, always 0, is unaffected.
    return cancelIndex_++;
  }
  titles_.push_back(title);
  rebuildButtons();
  return numberOfButtons() - 1;
}

std::string ActionSheet::buttonTitleAtIndex(std::int32_t index) const {
  if (index < 0 || index >= numberOfButtons()) {
    ns::Log("ActionSheet buttonTitleAtIndex: no button %@", index);
    return "";
  }
  return titles_[static_cast<std::size_t>(index)];
}

std::int32_t ActionSheet::firstOtherButtonIndex() const {
  for (std::int32_t i = 0; i < numberOfButtons(); ++i)
    if (i != cancelIndex_ && i != destructiveIndex_) return i;
  return -1;
}

// Null when out of range. A later addButtonWithTitle replaces every button, so don't hold the
// pointer across it.
Button* ActionSheet::buttonAtIndex(std::int32_t index) const {
  return index >= 0 && index < numberOfButtons() ? buttons_[static_cast<std::size_t>(index)].get() : nullptr;
}

void ActionSheet::rebuildButtons() {
  // Clearing buttons_ only drops this list's references; the old buttons must also leave the view.
  for (auto& b : buttons_) b->removeFromSuperview();
  buttons_.clear();
  for (std::size_t i = 0; i < titles_.size(); ++i) {
    auto b = Button::buttonWithType(kButtonTypeRoundedRect);
    b->setTitle_forState(titles_[i], kControlStateNormal);
    b->setFont(gfx::Font::boldSystemFontOfSize(19));
    auto index = static_cast<std::int32_t>(i);
    if (index == destructiveIndex_) b->setTitleColor_forState(gfx::Color::whiteColor(), kControlStateNormal);
    // The index is fixed in the handler when the button is made, which is why an insertion
    // rebuilds all the buttons instead of adding one.
    b->addTarget_action_forControlEvents(
        this, [this, index](ns::Object*) { userClickedButtonAtIndex(index); }, kControlEventTouchUpInside);
    buttons_.push_back(b);
    addSubview(b);
  }
  setNeedsLayout();
}

float ActionSheet::contentHeight() const {
  float y = kSheetTop;
  if (!title().empty())
    y += gfx::sizeWithFont_constrainedToSize(title(), titleLabel_->font(), {320 - 2 * kSheetMargin, 1000}).height +
         kSheetTop;
  y += static_cast<float>(buttons_.size()) * (kSheetButtonHeight + kSheetButtonSpacing);
  if (cancelIndex_ >= 0) y += kSheetButtonSpacing;
  // The sum counts a gap after the last button too, taken off here. Untitled with one other button
  // and cancel: 12 + 2 * 52 + 8 + 12 - 8 = 128.
  return y + kSheetTop - kSheetButtonSpacing;
}

void ActionSheet::layoutSubviews() {
  float w = bounds().size.width - 2 * kSheetMargin;
  float y = kSheetTop;
  if (!title().empty()) {
    float h = gfx::sizeWithFont_constrainedToSize(title(), titleLabel_->font(), {w, 1000}).height;
    titleLabel_->setFrame(gfx::RectMake(kSheetMargin, y, w, h));
    titleLabel_->setHidden(false);
    y += h + kSheetTop;
  } else {
    titleLabel_->setHidden(true);
  }
  // In the same untitled example the buttons start at 12 and 72; the second ends at 116, and the
  // bottom margin of 12 makes 128.
  for (std::size_t i = 0; i < buttons_.size(); ++i) {
    if (static_cast<std::int32_t>(i) == cancelIndex_) y += kSheetButtonSpacing;  // the cancel button stands apart
    buttons_[i]->setFrame(gfx::RectMake(kSheetMargin, y, w, kSheetButtonHeight));
    y += kSheetButtonHeight + kSheetButtonSpacing;
  }
}

void ActionSheet::drawRect(gfx::Context& c) {
  fillVerticalGradient(c, bounds(), {0.45f, 0.48f, 0.55f, 0.95f}, {0.2f, 0.22f, 0.28f, 0.95f});
  if (destructiveIndex_ >= 0) {
    c.beginPath();
    // Painted by the sheet itself from the button's frame, so layoutSubviews must have placed the
    // button first.
    addRoundedRect(c, gfx::RectInset(buttons_[static_cast<std::size_t>(destructiveIndex_)]->frame(), 0.5f, 0.5f), 9);
    c.setFillColorWithColor({0.8f, 0.1f, 0.1f, 1});
    c.fillPath();
  }
}

void ActionSheet::showInView(View* view) {
  if (visible_) return;
  // Presenting needs a shared pointer to the sheet, which exists only if one already owns it.
  auto self = weak_from_this().lock();
  if (!self) {
    ns::Log("ActionSheet show: the sheet must be made with make_shared");
    return;
  }
  // A null view is only logged: the position comes from the screen, not from the view.
  if (!view) ns::Log("ActionSheet show: no view to show in");
  shownIn_ = view;
  // Called before the height is measured, so buttons the delegate adds here are counted.
  if (delegate_) delegate_->willPresentActionSheet(this);
  float h = contentHeight();
  gfx::Rect screen = Screen::mainScreen().bounds();
  setFrame(gfx::RectMake(0, screen.size.height - h, screen.size.width, h));
  Application::sharedApplication().presentAlert(self);
  visible_ = true;
  setNeedsLayout();
  // Lays out at once, so the buttons have their frames before the delegate hears that the sheet is
  // up.
  layoutIfNeeded();
  if (delegate_) delegate_->didPresentActionSheet(this);
}

void ActionSheet::showFromTabBar(TabBar* tabBar) { showInView(tabBar); }

void ActionSheet::dismissWithClickedButtonIndex_animated(std::int32_t index, bool) {
  // Looks unused but keeps the sheet alive to the end of the call, even if the application or the
  // delegate drops the last other reference.
  auto self = weak_from_this().lock();
  if (!visible_) return;
  if (delegate_) delegate_->actionSheet_willDismissWithButtonIndex(this, index);
  // Cleared before the did-dismiss callback, so the delegate may show the sheet again from there.
  visible_ = false;
  Application::sharedApplication().dismissAlert(this);
  if (delegate_) delegate_->actionSheet_didDismissWithButtonIndex(this, index);
}

void ActionSheet::userClickedButtonAtIndex(std::int32_t index) {
  if (index < 0 || index >= numberOfButtons()) {
    ns::Log("ActionSheet: no button %@", index);
    return;
  }
  auto self = weak_from_this().lock();
  if (delegate_) delegate_->actionSheet_clickedButtonAtIndex(this, index);
  // If the delegate already dismissed the sheet in its click callback, visible_ is false and this
  // call does nothing.
  dismissWithClickedButtonIndex_animated(index, true);
}

void ActionSheet::inspectProperties(std::vector<std::string>& out) const {
  if (!title().empty()) out.push_back("title=" + quoteText(title()));
  View::inspectProperties(out);
}

}  // namespace ui
