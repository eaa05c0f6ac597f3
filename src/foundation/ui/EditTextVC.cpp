/*
 * Moves one line of text from the delegate into a field at each appearance, and back through
 * save(), which trims it and asks checkName before it calls setName. While the user types, the
 * delegate is asked whether Save may be enabled. The place in the navigation stack, tested by
 * isRoot(), decides whether the bar buttons are made and whether exit() dismisses or pops. The
 * blank helpers work on raw UTF-8 bytes.
 */
#include "foundation/ui/EditTextVC.h"

#include "foundation/Analytics.h"
#include "foundation/Applog.h"
#include "foundation/ui/ScreenHelpers.h"
#include "ui/NavigationController.h"

namespace kelvo {

namespace {

// Length of the blank (space separator or tab) at text[i], else 0.
std::size_t blankAt(const std::string& text, std::size_t i) {
  // Reading past the end gives 0, so a sequence cut short by the end of the text matches no blank.
  // The cast matters where char is signed, as a byte such as 0xC2 would otherwise compare as
  // negative.
  auto byte = [&](std::size_t k) { return k < text.size() ? static_cast<unsigned char>(text[k]) : 0u; };
  unsigned c = byte(i);
  if (c == ' ' || c == '\t') return 1;
  if (c == 0xC2 && byte(i + 1) == 0xA0) return 2;                         // no-break space
  if (c == 0xE1 && byte(i + 1) == 0x9A && byte(i + 2) == 0x80) return 3;  // ogham space mark
  if (c == 0xE2 && byte(i + 1) == 0x80) {
    unsigned d = byte(i + 2);
    // The line and paragraph separators end in 0xA8 and 0xA9, outside these values, so they are
    // not trimmed.
    if ((d >= 0x80 && d <= 0x8A) || d == 0xAF) return 3;  // en quad .. hair space, narrow no-break space
  }
  if (c == 0xE2 && byte(i + 1) == 0x81 && byte(i + 2) == 0x9F) return 3;  // medium mathematical space
  if (c == 0xE3 && byte(i + 1) == 0x80 && byte(i + 2) == 0x80) return 3;  // ideographic space
  return 0;
}

// Length of the blank that ends at text[end - 1], else 0.
std::size_t blankBefore(const std::string& text, std::size_t end) {
  // Steps back one to three bytes and accepts a start only if the blank there has exactly that
  // length. For a text ending in E3 80 80, lengths 1 and 2 begin on a continuation byte and fail,
  // and length 3 matches.
  for (std::size_t len = 1; len <= 3 && len <= end; ++len)
    if (blankAt(text, end - len) == len) return len;
  return 0;
}

}  // namespace

std::string TrimBlanks(const std::string& text) {
  std::size_t begin = 0, end = text.size();
  // Both loops move by whole blanks, so no character is split. Two blanks, four letters and one
  // blank give begin 2 and end 6; a text of blanks alone is used up here and yields an empty
  // string.
  while (begin < end) {
    std::size_t n = blankAt(text, begin);
    if (!n) break;
    begin += n;
  }
  while (end > begin) {
    std::size_t n = blankBefore(text, end);
    if (!n) break;
    end -= n;
  }
  return text.substr(begin, end - begin);
}

EditTextVC::EditTextVC(EditTextVCDelegate* delegate, const std::string& title)
    : delegate_(delegate), textField_(std::make_shared<ui::TextField>(gfx::RectMake(10, 50, 300, 40))) {
  setTitle(title);
  if (!delegate_) applog("EditTextVC initWithDelegate", "no delegate");
  textField_->setBorderStyle(ui::kTextBorderStyleRoundedRect);
  textField_->setClearButtonMode(ui::kTextFieldViewModeWhileEditing);
  textField_->setFont(gfx::Font::boldSystemFontOfSize(18));
  textField_->setContentVerticalAlignment(ui::kControlContentVerticalAlignmentCenter);
  textField_->setAutocapitalizationType(ui::kTextAutocapitalizationTypeWords);
  textField_->setReturnKeyType(ui::kReturnKeyDefault);
  textField_->setPlaceholder(title);
  textField_->setDelegate(this);
  textField_->addTarget_action_forControlEvents(
      this, [this](ns::Object* sender) { valueChanged(sender); }, ui::kControlEventEditingChanged);
}

void EditTextVC::loadView() {
  ui::ViewController::loadView();
  view()->setBackgroundColor(gfx::Color::groupTableViewBackgroundColor());
  view()->addSubview(textField_);
  textField_->becomeFirstResponder();
}

bool EditTextVC::isRoot() const {
  auto* nav = navigationController();
  return nav && !nav->viewControllers().empty() && nav->viewControllers().front().get() == this;
}

void EditTextVC::viewWillAppear(bool) {
  // The place in the stack is not settled during construction, so the buttons are made here; the
  // test of saveButton_ keeps later appearances from making them again.
  if (isRoot() && !saveButton_) {
    cancelButton_ =
        std::make_shared<ui::BarButtonItem>(ui::kBarButtonSystemItemCancel, this, [this](ns::Object*) { cancel(); });
    saveButton_ =
        std::make_shared<ui::BarButtonItem>(ui::kBarButtonSystemItemSave, this, [this](ns::Object*) { save(); });
    navigationItem()->setLeftBarButtonItem(cancelButton_);
    navigationItem()->setRightBarButtonItem(saveButton_);
  }
  if (auto* nav = navigationController()) nav->navigationBar()->setBarStyle(ui::kBarStyleBlack);
  if (delegate_) textField_->setText(delegate_->name());
  // Must follow setText, because the delegate judges the text that is in the field.
  updateSaveButton();
}

void EditTextVC::viewDidAppear(bool) { Analytics::logEvent("vdaEditTextVC"); }

// However the screen is left, a text the delegate accepts is kept.
void EditTextVC::viewWillDisappear(bool) { save(); }

void EditTextVC::updateSaveButton() {
  if (!saveButton_ || !isRoot()) return;
  // Only an explicit false disables Save; without a delegate or an answer it stays enabled.
  std::optional<bool> enable = delegate_ ? delegate_->enableSaveForName(textField_->text()) : std::nullopt;
  saveButton_->setEnabled(enable.value_or(true));
}

void EditTextVC::valueChanged(ns::Object*) { updateSaveButton(); }

std::optional<bool> EditTextVC::textFieldShouldReturn(ui::TextField* textField) {
  if (textField) textField->resignFirstResponder();
  return true;
}

void EditTextVC::save() {
  std::string text = TrimBlanks(textField_->text());
  // The field shows the trimmed text even when checkName then refuses it.
  textField_->setText(text);
  if (!delegate_) {
    applog("EditTextVC save", "no delegate");
    return;
  }
  // A delegate has to accept repeated calls with the same text: saveAndExit() saves, and the
  // disappearance that follows saves again.
  if (delegate_->checkName(text)) delegate_->setName(text);
}

void EditTextVC::cancel() { exit(); }

void EditTextVC::saveAndExit() {
  save();
  exit();
}

void EditTextVC::exit() {
  auto* nav = navigationController();
  if (!nav) {
    applog("EditTextVC exit", "not on a navigation stack");
    return;
  }
  // Popping or dismissing may drop the last other reference to this screen while the method is
  // still running.
  KeepAliveUntilNextPass(weak_from_this().lock());
  if (isRoot())
    dismissModalViewControllerAnimated(true);
  else
    nav->popViewControllerAnimated(true);
}

}  // namespace kelvo
