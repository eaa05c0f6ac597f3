#pragma once
// ui::TextView: several lines of text, editable unless told otherwise, in a
// scroll view. Focus works as for ui::TextField; its delegate is not owned.

#include <optional>
#include <string>

#include "ui/ScrollView.h"
#include "ui/TextField.h"

namespace ui {

class TextView;

struct TextViewDelegate : ScrollViewDelegate {
  virtual std::optional<bool> textViewShouldBeginEditing(TextView*) { return std::nullopt; }
  virtual void textViewDidBeginEditing(TextView*) {}
  virtual std::optional<bool> textViewShouldEndEditing(TextView*) { return std::nullopt; }
  virtual void textViewDidEndEditing(TextView*) {}
  virtual std::optional<bool> textView_shouldChangeTextInRange_replacementText(TextView*, ns::Range,
                                                                               const std::string&) {
    return std::nullopt;
  }
  virtual void textViewDidChange(TextView*) {}
};

class TextView : public ScrollView {
  KELVO_CLASS_NAMED("UITextView", ScrollView)
 public:
  TextView() : TextView(gfx::RectZero) {}
  explicit TextView(const gfx::Rect& frame);

  const std::string& text() const { return text_; }
  void setText(const std::string& text);
  const gfx::Font& font() const { return font_; }
  void setFont(const gfx::Font& f);
  const gfx::Color& textColor() const { return textColor_; }
  void setTextColor(const gfx::Color& c);
  gfx::TextAlignment textAlignment() const { return alignment_; }
  void setTextAlignment(gfx::TextAlignment a);
  bool isEditable() const { return editable_; }
  void setEditable(bool on) { editable_ = on; }
  TextInputTraits& traits() { return traits_; }
  void setAutocapitalizationType(TextAutocapitalizationType t) { traits_.autocapitalizationType = t; }
  void setAutocorrectionType(TextAutocorrectionType t) { traits_.autocorrectionType = t; }
  void setKeyboardType(KeyboardType t) { traits_.keyboardType = t; }
  void setReturnKeyType(ReturnKeyType t) { traits_.returnKeyType = t; }
  TextViewDelegate* delegate() const { return delegate_; }
  void setDelegate(TextViewDelegate* d);

  bool canBecomeFirstResponder() const override { return editable_; }
  bool becomeFirstResponder() override;
  bool resignFirstResponder() override;
  // The caret (UTF-16 units, length 0); at the end of the text unless placed. Setting the text moves
  // it back to the end.
  ns::Range selectedRange() const;
  void setSelectedRange(ns::Range range);
  // Typing at the caret; "\n" is a line break (the return key types it).
  void userInsertText(const std::string& text);
  void userDeleteBackward();

  void touchesEnded_withEvent(const TouchSet& touches, Event* event) override;
  void drawRect(gfx::Context& context) override;
  void inspectProperties(std::vector<std::string>& out) const override;
  std::vector<std::string> inspectTexts() const override { return {text_}; }

 private:
  bool replace(ns::Range range, const std::string& with);
  // The text's length in UTF-16 units, kept while typing appends so that typing stays linear.
  std::size_t textLength16();
  static constexpr std::size_t kLengthUnknown = static_cast<std::size_t>(-1);
  std::size_t textLength16_ = kLengthUnknown;
  std::string text_;
  std::optional<std::size_t> caret_;  // null: at the end
  gfx::Font font_ = gfx::Font::systemFontOfSize(17);
  gfx::Color textColor_ = gfx::Color::blackColor();
  gfx::TextAlignment alignment_ = gfx::kTextAlignmentLeft;
  bool editable_ = true;
  TextInputTraits traits_;
  TextViewDelegate* delegate_ = nullptr;
};

}  // namespace ui
