// ui::TextField, ui::TextView and the keyboard they share.
#include <cmath>

#include "ns/Log.h"
#include "ns/NotificationCenter.h"
#include "ui/Drawing.h"
#include "ui/Label.h"
#include "ui/TextField.h"
#include "ui/TextView.h"

namespace ui {

namespace {

// One flag for all text inputs; setKeyboardVisible alone changes it.
bool gKeyboardVisible = false;

// UTF-8 code points of text, one string each.
std::vector<std::string> codePoints(const std::string& text) {
  // The lead byte gives each sequence's length: 0x41 is below 0x80 and takes 1 byte, 0xC3 takes 2,
  // 0xE2 takes 3 and 0xF0 takes 4. This relies on i standing on a lead byte at every step; substr
  // shortens a last sequence that is cut off.
  std::vector<std::string> out;
  for (std::size_t i = 0; i < text.size();) {
    auto c = static_cast<unsigned char>(text[i]);
    std::size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    out.push_back(text.substr(i, n));
    i += n;
  }
  return out;
}

// The last code point of text ("" when empty), found from the end.
std::string lastCodePoint(const std::string& text) {
  // Steps back over continuation bytes (binary 10xxxxxx) to the lead byte. For the bytes 61 C3 A9
  // it passes A9, stops at C3 and returns the last two bytes, so the cost doesn't grow with the
  // text.
  std::size_t start = text.size();
  while (start > 0) {
    --start;
    if ((static_cast<unsigned char>(text[start]) & 0xC0) != 0x80) break;
  }
  return text.substr(start);
}

// Replaces `range` of `text`, whose UTF-16 length is *length16 (kUnknown when not known); an append
// at the end keeps the length known without walking the text.
template <std::size_t kUnknown>
void replaceText(std::string& text, std::size_t* length16, ns::Range range, const std::string& with) {
  // Only an insertion exactly at a known end takes the short path. With length 3, a character of 4
  // UTF-8 bytes put at {3, 0} adds 2 UTF-16 units and the length becomes 5. Any other edit
  // rebuilds the string and marks the length unknown, so the next textLength16() counts again.
  if (range.length == 0 && *length16 != kUnknown && range.location == *length16) {
    text += with;
    *length16 += ns::utf16Length(with);
    return;
  }
  text = ns::utf16Substr(text, 0, range.location) + with + ns::utf16Substr(text, range.end(), ns::utf16Length(text));
  *length16 = kUnknown;
}

std::string rectText(const gfx::Rect& r) {
  return ns::format("{{%g, %g}, {%g, %g}}", r.origin.x, r.origin.y, r.size.width, r.size.height);
}

// Another text input is taking focus from this one: the keyboard stays.
bool focusMovesToTextInput() {
  // With no incoming responder both casts give null, so the answer is false and the keyboard goes
  // away.
  Responder* next = Responder::incomingFirstResponder();
  return dynamic_cast<TextField*>(next) || dynamic_cast<TextView*>(next);
}

}  // namespace

void setKeyboardVisible(bool visible) {
  if (gKeyboardVisible == visible) return;
  // Set before the notifications go out, so an observer already reads the new state and a nested
  // call with the same value returns at once.
  gKeyboardVisible = visible;
  ns::Dict info;
  // The frames describe a slide from below: showing begins at y 264 + 216 = 480 and ends at 264,
  // and hiding swaps the two. The will and did notifications follow each other directly and carry
  // the same info.
  info["UIKeyboardFrameBeginUserInfoKey"] =
      ns::Value(rectText(visible ? gfx::RectOffset(kKeyboardFrame, 0, 216) : kKeyboardFrame));
  info["UIKeyboardFrameEndUserInfoKey"] =
      ns::Value(rectText(visible ? kKeyboardFrame : gfx::RectOffset(kKeyboardFrame, 0, 216)));
  info["UIKeyboardBoundsUserInfoKey"] = ns::Value(rectText({{0, 0}, kKeyboardFrame.size}));
  auto& center = ns::NotificationCenter::defaultCenter();
  center.post(visible ? "UIKeyboardWillShowNotification" : "UIKeyboardWillHideNotification", {}, ns::Value(info));
  center.post(visible ? "UIKeyboardDidShowNotification" : "UIKeyboardDidHideNotification", {}, ns::Value(info));
}

bool isKeyboardVisible() { return gKeyboardVisible; }

// ---- TextField

TextField::TextField(const gfx::Rect& frame) : Control(frame) {
  // drawRect centres the line only for the center alignment, so a new field starts its text at the
  // top.
  setContentVerticalAlignment(kControlContentVerticalAlignmentTop);
}

void TextField::setText(const std::string& text) {
  // Neither asks the delegate nor sends editing-changed; those belong to the user... methods.
  text_ = text;
  textLength16_ = kLengthUnknown;
  setNeedsDisplay();
}
void TextField::setPlaceholder(const std::string& p) {
  placeholder_ = p;
  setNeedsDisplay();
}
void TextField::setFont(const gfx::Font& f) {
  font_ = f;
  setNeedsDisplay();
}
void TextField::setTextColor(const gfx::Color& c) {
  textColor_ = c;
  setNeedsDisplay();
}
void TextField::setTextAlignment(gfx::TextAlignment a) {
  alignment_ = a;
  setNeedsDisplay();
}
void TextField::setBorderStyle(TextBorderStyle s) {
  borderStyle_ = s;
  setNeedsDisplay();
}

bool TextField::becomeFirstResponder() {
  // A field that already has focus returns here, so the delegate isn't asked twice and did-begin
  // isn't repeated.
  if (isFirstResponder()) return true;
  if (!canBecomeFirstResponder()) return false;
  // An empty optional means the delegate has no opinion and counts as yes; only an explicit false
  // refuses.
  if (delegate_ && !delegate_->textFieldShouldBeginEditing(this).value_or(true)) return false;
  if (!Control::becomeFirstResponder()) return false;
  if (clearsOnBeginEditing_) {
    text_.clear();
    textLength16_ = kLengthUnknown;
  }
  setKeyboardVisible(true);
  if (delegate_) delegate_->textFieldDidBeginEditing(this);
  sendActionsForControlEvents(kControlEventEditingDidBegin);
  return true;
}

bool TextField::resignFirstResponder() {
  if (!isFirstResponder()) return true;
  if (delegate_ && !delegate_->textFieldShouldEndEditing(this).value_or(true)) return false;
  Control::resignFirstResponder();
  if (delegate_) delegate_->textFieldDidEndEditing(this);
  sendActionsForControlEvents(kControlEventEditingDidEnd);
  // Moving from one field to another leaves the keyboard up, and the next field's
  // setKeyboardVisible(true) then returns early, so observers see no hide and show pair.
  if (!focusMovesToTextInput()) setKeyboardVisible(false);
  return true;
}

void TextField::replace(ns::Range range, const std::string& with) {
  // The delegate is asked before anything changes; a refusal leaves text, cached length and
  // display alone and sends no event.
  if (delegate_ &&
      !delegate_->textField_shouldChangeCharactersInRange_replacementString(this, range, with).value_or(true))
    return;
  replaceText<kLengthUnknown>(text_, &textLength16_, range, with);
  setNeedsDisplay();
  sendActionsForControlEvents(kControlEventEditingChanged);
}

void TextField::userInsertText(const std::string& text) {
  if (!isFirstResponder() && !becomeFirstResponder()) {
    ns::Log("TextField: cannot take focus to type");
    return;
  }
  // The end is read again for each code point because the previous one may have been refused or
  // have moved it. Typing "abc" into an empty field asks for {0, 0}, {1, 0} and {2, 0}.
  for (auto& cp : codePoints(text)) replace({textLength16(), 0}, cp);
}

void TextField::userDeleteBackward() {
  std::string removed = lastCodePoint(text_);
  if (removed.empty()) return;
  // Ranges count UTF-16 units, not bytes: removing a 4-byte character from a text of length 5
  // gives n = 2 and the range {3, 2}.
  std::size_t n = ns::utf16Length(removed), len = textLength16();
  replace({len - n, n}, "");
}

std::size_t TextField::textLength16() {
  if (textLength16_ == kLengthUnknown) textLength16_ = ns::utf16Length(text_);
  return textLength16_;
}

void TextField::userClear() {
  // Clearing has its own question, should-clear, and so bypasses replace and its should-change.
  if (delegate_ && !delegate_->textFieldShouldClear(this).value_or(true)) return;
  text_.clear();
  textLength16_ = kLengthUnknown;
  setNeedsDisplay();
  sendActionsForControlEvents(kControlEventEditingChanged);
}

void TextField::userPressedReturn() {
  if (delegate_) delegate_->textFieldShouldReturn(this);
  sendActionsForControlEvents(kControlEventEditingDidEndOnExit);
}

void TextField::drawRect(gfx::Context& c) {
  gfx::Rect b = bounds();
  if (borderStyle_ == kTextBorderStyleRoundedRect || borderStyle_ == kTextBorderStyleBezel ||
      borderStyle_ == kTextBorderStyleLine) {
    c.beginPath();
    if (borderStyle_ == kTextBorderStyleRoundedRect)
      addRoundedRect(c, gfx::RectInset(b, 0.5f, 0.5f), 7);
    else
      c.addRect(gfx::RectInset(b, 0.5f, 0.5f));
    c.setFillColorWithColor(gfx::Color::whiteColor());
    c.setStrokeColorWithColor(gfx::Color::grayColor());
    c.fillStrokePath(false);
  }
  bool empty = text_.empty();
  std::string shown = empty ? placeholder_ : text_;
  // Only real text is masked, one mark per code point; the placeholder stays readable.
  if (!empty && traits_.secureTextEntry) {
    shown.clear();
    for (std::size_t i = 0, n = codePoints(text_).size(); i < n; ++i) shown += "\xE2\x80\xA2";
  }
  float inset = borderStyle_ == kTextBorderStyleNone ? 0 : 8;
  float lh = font_.lineHeight();
  // A 31 point high field with a 21 point line centres it at y = 5. Otherwise the line starts at
  // 0, or at 6 to clear a border.
  float y = contentVerticalAlignment() == kControlContentVerticalAlignmentCenter
                ? std::floor((b.size.height - lh) / 2)
                : (borderStyle_ == kTextBorderStyleNone ? 0 : 6);
  c.setFillColorWithColor(empty ? gfx::Color::colorWithWhite_alpha(0.7f, 1) : textColor_);
  c.drawText(shown, gfx::RectMake(inset, y, std::max(0.0f, b.size.width - 2 * inset), lh), font_,
             gfx::kLineBreakModeTailTruncation, alignment_, 1);
}

void TextField::inspectProperties(std::vector<std::string>& out) const {
  out.push_back("text=" + quoteText(traits_.secureTextEntry ? std::string(codePoints(text_).size(), '*') : text_));
  if (!placeholder_.empty()) out.push_back("placeholder=" + quoteText(placeholder_));
  if (isFirstResponder()) out.push_back("editing");
  Control::inspectProperties(out);
}

// ---- TextView

TextView::TextView(const gfx::Rect& frame) : ScrollView(frame) { setBackgroundColor(gfx::Color::whiteColor()); }

void TextView::setDelegate(TextViewDelegate* d) {
  delegate_ = d;
  // The base class keeps its own pointer for scrolling calls, so both must be set together.
  ScrollView::setDelegate(d);
}
void TextView::setText(const std::string& text) {
  text_ = text;
  textLength16_ = kLengthUnknown;
  // No caret_ means the end of the text; an old offset could lie beyond the new text.
  caret_.reset();
  setNeedsDisplay();
}
void TextView::setFont(const gfx::Font& f) {
  font_ = f;
  setNeedsDisplay();
}
void TextView::setTextColor(const gfx::Color& c) {
  textColor_ = c;
  setNeedsDisplay();
}
void TextView::setTextAlignment(gfx::TextAlignment a) {
  alignment_ = a;
  setNeedsDisplay();
}

bool TextView::becomeFirstResponder() {
  if (isFirstResponder()) return true;
  if (!canBecomeFirstResponder()) return false;
  if (delegate_ && !delegate_->textViewShouldBeginEditing(this).value_or(true)) return false;
  if (!ScrollView::becomeFirstResponder()) return false;
  setKeyboardVisible(true);
  if (delegate_) delegate_->textViewDidBeginEditing(this);
  return true;
}

bool TextView::resignFirstResponder() {
  if (!isFirstResponder()) return true;
  if (delegate_ && !delegate_->textViewShouldEndEditing(this).value_or(true)) return false;
  ScrollView::resignFirstResponder();
  if (delegate_) delegate_->textViewDidEndEditing(this);
  if (!focusMovesToTextInput()) setKeyboardVisible(false);
  return true;
}

// The result tells the typing methods whether to move the caret; false means nothing changed.
bool TextView::replace(ns::Range range, const std::string& with) {
  if (delegate_ && !delegate_->textView_shouldChangeTextInRange_replacementText(this, range, with).value_or(true))
    return false;
  replaceText<kLengthUnknown>(text_, &textLength16_, range, with);
  setNeedsDisplay();
  if (delegate_) delegate_->textViewDidChange(this);
  return true;
}

ns::Range TextView::selectedRange() const { return {caret_.value_or(ns::utf16Length(text_)), 0}; }

void TextView::setSelectedRange(ns::Range range) {
  std::size_t length = textLength16();
  // The range's length is dropped. With 5 units, location 4 is stored, while 5 or more clears
  // caret_ so that the caret follows text appended later.
  if (range.location >= length) {
    caret_.reset();
  } else {
    caret_ = range.location;
  }
}

void TextView::userInsertText(const std::string& text) {
  if (!isFirstResponder() && !becomeFirstResponder()) {
    ns::Log("TextView: cannot take focus to type");
    return;
  }
  for (auto& cp : codePoints(text)) {
    // Without a caret this appends, which keeps the cached length. With one it inserts there: "xy"
    // typed at 1 in "ab" uses {1, 0} and {2, 0}, giving "axyb" and caret 3.
    if (!caret_) {
      replace({textLength16(), 0}, cp);
    } else if (replace({*caret_, 0}, cp)) {
      *caret_ += ns::utf16Length(cp);
    }
  }
}

void TextView::userDeleteBackward() {
  // Only text before the caret can be deleted, so a caret at 0 leaves nothing to remove.
  std::string before = caret_ ? ns::utf16Substr(text_, 0, *caret_) : text_;
  std::string removed = lastCodePoint(before);
  if (removed.empty()) return;
  std::size_t n = ns::utf16Length(removed), at = caret_ ? *caret_ : textLength16();
  // caret_ is tested after replace, since the delegate it calls may have cleared it through
  // setText.
  if (replace({at - n, n}, "") && caret_) *caret_ -= n;
}

std::size_t TextView::textLength16() {
  if (textLength16_ == kLengthUnknown) textLength16_ = ns::utf16Length(text_);
  return textLength16_;
}

void TextView::touchesEnded_withEvent(const TouchSet&, Event*) { becomeFirstResponder(); }

void TextView::drawRect(gfx::Context& c) {
  gfx::Rect b = bounds();
  c.setFillColorWithColor(textColor_);
  // An 8 point margin on both sides: a view 320 wide wraps its text at 304.
  c.drawText(text_, gfx::RectMake(8, 8, std::max(0.0f, b.size.width - 16), 0), font_, gfx::kLineBreakModeWordWrap,
             alignment_, 0);
}

void TextView::inspectProperties(std::vector<std::string>& out) const {
  out.push_back("text=" + quoteText(text_));
  if (isFirstResponder()) out.push_back("editing");
  ScrollView::inspectProperties(out);
}

}  // namespace ui
