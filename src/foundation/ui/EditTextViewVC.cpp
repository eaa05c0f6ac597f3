/*
 * Carries the delegate's text into a text view at each appearance and back through save(), which
 * is the only method here that writes to the delegate. Nothing is saved on disappearance, unlike
 * in EditTextVC, so other ways out drop the edits. Cancel and an accepted Save both end in
 * leave(), which dismisses the modal or pops the screen according to its place in the navigation
 * stack.
 */
#include "foundation/ui/EditTextViewVC.h"

#include "foundation/Analytics.h"
#include "foundation/Applog.h"
#include "foundation/ui/EditTextVC.h"
#include "foundation/ui/ScreenHelpers.h"
#include "ui/NavigationController.h"

namespace kelvo {

EditTextViewVC::EditTextViewVC(EditTextViewVCDelegate* delegate, const std::string& title,
                               const std::optional<std::string>& subtitle)
    : delegate_(delegate), textView_(std::make_shared<ui::TextView>(gfx::RectMake(0, 0, 320, 150))) {
  setTitle(title);
  if (!delegate_) applog("EditTextViewVC initWithDelegate", "no delegate");
  textView_->setFont(gfx::Font::systemFontOfSize(18));
  textView_->setAutocapitalizationType(ui::kTextAutocapitalizationTypeNone);
  textView_->setAutocorrectionType(ui::kTextAutocorrectionTypeNo);
  textView_->setReturnKeyType(ui::kReturnKeyDefault);
  textView_->setDelegate(this);
  // Without a subtitle no label is made, and subtitle_ stays null, which loadView tests. The label
  // starts at y 150, where the text view ends, and a line count of 0 lets the note wrap.
  if (subtitle) {
    subtitle_ = std::make_shared<ui::Label>(gfx::RectMake(0, 150, 320, 50));
    subtitle_->setNumberOfLines(0);
    subtitle_->setFont(gfx::Font::boldSystemFontOfSize(17));
    // Components run from 0 to 1; the float literals matter, since integer division would turn
    // each of these into 0.
    subtitle_->setTextColor(gfx::Color{76.0f / 255, 86.0f / 255, 108.0f / 255, 1});
    subtitle_->setBackgroundColor(gfx::Color::clearColor());
    subtitle_->setTextAlignment(gfx::kTextAlignmentCenter);
    subtitle_->setShadowColor(gfx::Color::whiteColor());
    subtitle_->setShadowOffset(gfx::Size{0, 1});
    subtitle_->setText(*subtitle);
  }
  navigationItem()->setLeftBarButtonItem(std::make_shared<ui::BarButtonItem>(
      ui::kBarButtonSystemItemCancel, this, [this](ns::Object* sender) { cancel(sender); }));
  navigationItem()->setRightBarButtonItem(std::make_shared<ui::BarButtonItem>(
      ui::kBarButtonSystemItemSave, this, [this](ns::Object* sender) { save(sender); }));
}

void EditTextViewVC::loadView() {
  ui::ViewController::loadView();
  view()->setBackgroundColor(gfx::Color::groupTableViewBackgroundColor());
  view()->addSubview(textView_);
  if (subtitle_) view()->addSubview(subtitle_);
  textView_->becomeFirstResponder();
}

void EditTextViewVC::viewWillAppear(bool) {
  if (auto* nav = navigationController()) nav->navigationBar()->setBarStyle(ui::kBarStyleBlack);
  if (delegate_) textView_->setText(delegate_->name());
}

void EditTextViewVC::viewDidAppear(bool) { Analytics::logEvent("vdaEditTextViewVC"); }

void EditTextViewVC::textViewDidChange(ui::TextView*) {}

void EditTextViewVC::cancel(ns::Object*) { leave(); }

void EditTextViewVC::save(ns::Object*) {
  // Line breaks are not blanks for TrimBlanks, so a final line break stays, and so do spaces just
  // before it.
  std::string text = TrimBlanks(textView_->text());
  textView_->setText(text);
  if (!delegate_) {
    applog("EditTextViewVC save", "no delegate");
    return;
  }
  // A refusal keeps the screen open with the trimmed text, so the user can correct it.
  if (!delegate_->checkName(text)) return;
  delegate_->setName(text);
  leave();
}

void EditTextViewVC::leave() {
  auto* nav = navigationController();
  if (!nav) {
    applog("EditTextViewVC exit", "not on a navigation stack");
    return;
  }
  // Keeps a shared reference beyond the pop or dismissal, which may release the screen's other
  // owners.
  KeepAliveUntilNextPass(weak_from_this().lock());
  if (!nav->viewControllers().empty() && nav->viewControllers().front().get() == this)
    dismissModalViewControllerAnimated(true);
  else
    nav->popViewControllerAnimated(true);
}

}  // namespace kelvo
