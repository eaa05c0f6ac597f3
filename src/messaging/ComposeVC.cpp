/*
 * Edits one short text and hands it over through the delegate. The text lives in iText_ while
 * there is no text view and in the view once loadView has made it; viewDidUnload copies it back,
 * so it survives a reload. Changes to the text or the limit end in updateCountLabel, which
 * creates, refreshes or removes the counter. The keyboard notification shrinks the text view and
 * moves the counter with it. Cancel and submit both tell the delegate first and then close the
 * screen.
 */
#include "messaging/ComposeVC.h"

#include "foundation/Analytics.h"
#include "foundation/ui/ScreenHelpers.h"
#include "ns/Format.h"
#include "ns/NotificationCenter.h"
#include "ns/Text.h"
#include "ui/NavigationController.h"

namespace kelvo {

// Sets up Cancel alone; the right-hand button appears once one of the two submit setters is
// called.
ComposeVC::ComposeVC() {
  navigationItem()->setLeftBarButtonItem(std::make_shared<ui::BarButtonItem>(
      ui::kBarButtonSystemItemCancel, this, [this](ns::Object* sender) { cancelAction(sender); }));
}

// The observer's closure and the text view's delegate both hold a plain pointer to this screen.
// Others may share the text view and keep it longer, so both ties are cut here.
ComposeVC::~ComposeVC() {
  ns::NotificationCenter::defaultCenter().removeObserver(this);
  if (textView_) textView_->setDelegate(nullptr);
}

// Builds a new button each time, so whichever submit setter ran last decides what is shown.
void ComposeVC::setSubmitBarButtonTitle(const std::string& title) {
  iSubmitBarButtonTitle_ = title;
  submitBarButtonItem_ = std::make_shared<ui::BarButtonItem>(title, ui::kBarButtonItemStyleDone, this,
                                                             [this](ns::Object* sender) { submitAction(sender); });
  navigationItem()->setRightBarButtonItem(submitBarButtonItem_);
}

// The system item variant, with the same submitAction behind it.
void ComposeVC::setSubmitBarButtonSystemItem(ui::BarButtonSystemItem item) {
  iSubmitBarButtonSystemItem_ = item;
  submitBarButtonItem_ =
      std::make_shared<ui::BarButtonItem>(item, this, [this](ns::Object* sender) { submitAction(sender); });
  navigationItem()->setRightBarButtonItem(submitBarButtonItem_);
}

std::string ComposeVC::text() const { return textView_ ? textView_->text() : iText_; }

// Written to both places, so the text is right whether or not the view exists yet.
void ComposeVC::setText(const std::string& text) {
  iText_ = text;
  if (textView_) textView_->setText(text);
  updateCountLabel();
}

// May be called while the screen is showing: a limit of 0 takes the counter away, a positive one
// brings it in.
void ComposeVC::setCharLimit(std::int32_t limit) {
  iCharLimit_ = limit;
  updateCountLabel();
}

void ComposeVC::loadView() {
  ui::ViewController::loadView();
  textView_ = std::make_shared<ui::TextView>(view()->bounds());
  textView_->setTextColor(gfx::Color::blackColor());
  textView_->setFont(gfx::Font::fontWithName_size("Arial", 18));
  textView_->setBackgroundColor(gfx::Color::whiteColor());
  textView_->setReturnKeyType(ui::kReturnKeyDefault);
  textView_->setKeyboardType(ui::kKeyboardTypeDefault);
  textView_->setScrollEnabled(true);
  textView_->setAutoresizingMask(ui::kViewAutoresizingFlexibleWidth | ui::kViewAutoresizingFlexibleHeight);
  // Filled in before the delegate is set, so restoring the text does not call back into this
  // screen.
  textView_->setText(iText_);
  textView_->setDelegate(this);
  view()->addSubview(textView_);
  updateCountLabel();
}

void ComposeVC::viewDidUnload() {
  // The text outlives the views; they are made again from it on the next load.
  if (textView_) {
    // Must come before the reset below, because text() falls back to iText_ as soon as the view is
    // gone.
    iText_ = textView_->text();
    textView_->setDelegate(nullptr);
  }
  textView_.reset();
  countLabel_.reset();
}

// The observer is added before the text view takes focus, so the keyboard notice that focus brings
// up is not missed.
void ComposeVC::viewWillAppear(bool) {
  ns::NotificationCenter::defaultCenter().addObserver(
      this, "UIKeyboardWillShowNotification",
      [this](const ns::Notification& note) { keyboardWillShow(note.userInfo); });
  if (auto* nav = navigationController()) nav->navigationBar()->setBarStyle(ui::kBarStyleBlack);
  // Asking for the view makes it load if needed, which guarantees textView_ for the next line.
  view();
  textView_->becomeFirstResponder();
}

void ComposeVC::viewDidAppear(bool) { Analytics::logEvent("vdaComposeVC"); }

// Pairs with viewWillAppear, which registers again at the next appearance; otherwise the handlers
// would pile up.
void ComposeVC::viewWillDisappear(bool) { ns::NotificationCenter::defaultCenter().removeObserver(this); }

bool ComposeVC::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) {
  return o != ui::kInterfaceOrientationPortraitUpsideDown;
}

void ComposeVC::textViewDidChange(ui::TextView*) { updateCountLabel(); }

// The delegate's answer is not used: the screen closes either way.
void ComposeVC::cancelAction(ns::Object*) {
  if (delegate_) delegate_->composeVCCancel(this);
  leave();
}

void ComposeVC::submitAction(ns::Object*) {
  // Called while the text view is still there, so the delegate can read text().
  if (delegate_) delegate_->composeVCSubmit(this);
  if (textView_) textView_->resignFirstResponder();
  leave();
}

void ComposeVC::leave() {
  // The screen may be released by its presenter while the tap unwinds.
  KeepAliveUntilNextPass(weak_from_this().lock());
  dismissModalViewControllerAnimated(true);
}

// Safe to call at any stage: without a limit the label is dropped, and with a limit but no text
// view yet nothing is made until loadView calls again.
void ComposeVC::updateCountLabel() {
  if (iCharLimit_ <= 0) {
    if (countLabel_) countLabel_->removeFromSuperview();
    countLabel_.reset();
    return;
  }
  if (textView_ && !countLabel_) {
    countLabel_ = std::make_shared<ui::Label>(gfx::RectZero);
    countLabel_->setTextColor(gfx::Color::darkGrayColor());
    countLabel_->setBackgroundColor(gfx::Color::clearColor());
    countLabel_->setOpaque(true);
    countLabel_->setTextAlignment(gfx::kTextAlignmentRight);
    // Above the text view, whose opaque white background would otherwise cover it.
    view()->insertSubview_aboveSubview(countLabel_, textView_.get());
    placeCountLabel();
  }
  if (!countLabel_) return;
  // Counts UTF-16 units, so an emoji outside the basic plane takes two.
  const auto length = static_cast<std::int32_t>(ns::utf16Length(text()));
  // The limit is shown, not enforced. With a limit of 140, 140 units show 0 in gray and 150 show
  // -10 in red.
  countLabel_->setText(ns::format("%d", iCharLimit_ - length));
  countLabel_->setTextColor(length > iCharLimit_ ? gfx::Color::redColor() : gfx::Color::darkGrayColor());
}

// Gives the text view the height the keyboard leaves free: a view 416 high and a keyboard of 216
// leave 200. The counter hangs on the text view's bottom edge and so has to be placed again.
void ComposeVC::keyboardWillShow(const ns::Value& userInfo) {
  if (!textView_) return;
  const gfx::Rect keyboard = KeyboardBoundsRect(userInfo, view().get());
  gfx::Rect frame = textView_->frame();
  frame.size.height = view()->bounds().size.height - keyboard.size.height;
  textView_->setFrame(frame);
  placeCountLabel();
}

// At the bottom of the text view, as high as its text, right-aligned.
void ComposeVC::placeCountLabel() {
  if (!countLabel_ || !textView_) return;
  const gfx::Rect tv = textView_->frame();
  const float height = countLabel_->font().lineHeight();
  // For a text view at the origin, 320 wide and 200 high, and a line height of 22, this gives y
  // 178 and width 317, which keeps the digits 3 points off the right edge.
  countLabel_->setFrame(gfx::RectMake(tv.origin.x, tv.origin.y + tv.size.height - height, tv.size.width - 3, height));
}

}  // namespace kelvo
