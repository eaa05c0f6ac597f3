#pragma once
// ui::TextField: one line of editable text, and the text input traits it
// shares with ui::TextView. Focus is first-responder status: taking it asks
// the delegate (not owned) and shows the keyboard (216 points high, posted as
// UIKeyboardWillShowNotification / UIKeyboardDidShowNotification with its
// frame); giving it up hides the keyboard unless another field takes it.

#include <optional>
#include <string>

#include "ns/Text.h"
#include "ui/Control.h"

namespace ui {

class TextField;

enum TextBorderStyle {
  kTextBorderStyleNone = 0,
  kTextBorderStyleLine,
  kTextBorderStyleBezel,
  kTextBorderStyleRoundedRect
};
enum TextFieldViewMode {
  kTextFieldViewModeNever = 0,
  kTextFieldViewModeWhileEditing,
  kTextFieldViewModeUnlessEditing,
  kTextFieldViewModeAlways
};
enum TextAutocapitalizationType {
  kTextAutocapitalizationTypeNone = 0,
  kTextAutocapitalizationTypeWords,
  kTextAutocapitalizationTypeSentences,
  kTextAutocapitalizationTypeAllCharacters
};
enum TextAutocorrectionType {
  kTextAutocorrectionTypeDefault = 0,
  kTextAutocorrectionTypeNo,
  kTextAutocorrectionTypeYes
};
enum KeyboardType {
  kKeyboardTypeDefault = 0,
  kKeyboardTypeASCIICapable,
  kKeyboardTypeNumbersAndPunctuation,
  kKeyboardTypeURL,
  kKeyboardTypeNumberPad,
  kKeyboardTypePhonePad,
  kKeyboardTypeNamePhonePad,
  kKeyboardTypeEmailAddress,
  kKeyboardTypeDecimalPad
};
enum ReturnKeyType {
  kReturnKeyDefault = 0,
  kReturnKeyGo,
  kReturnKeyWebSearch,
  kReturnKeyJoin,
  kReturnKeyNext,
  kReturnKeyRoute,
  kReturnKeySearch,
  kReturnKeySend,
  kReturnKeyWebPortal,
  kReturnKeyDone,
  kReturnKeyEmergencyCall
};

// The text input traits of fields and text views.
struct TextInputTraits {
  TextAutocapitalizationType autocapitalizationType = kTextAutocapitalizationTypeSentences;
  TextAutocorrectionType autocorrectionType = kTextAutocorrectionTypeDefault;
  KeyboardType keyboardType = kKeyboardTypeDefault;
  ReturnKeyType returnKeyType = kReturnKeyDefault;
  bool secureTextEntry = false;
  bool enablesReturnKeyAutomatically = false;
};

// The keyboard's frame in portrait (screen coordinates).
inline constexpr gfx::Rect kKeyboardFrame{{0, 264}, {320, 216}};
// Posts the keyboard's show or hide notifications (once per change of state).
void setKeyboardVisible(bool visible);
bool isKeyboardVisible();

struct TextFieldDelegate {
  virtual ~TextFieldDelegate() = default;
  virtual std::optional<bool> textFieldShouldBeginEditing(TextField*) { return std::nullopt; }
  virtual void textFieldDidBeginEditing(TextField*) {}
  virtual std::optional<bool> textFieldShouldEndEditing(TextField*) { return std::nullopt; }
  virtual void textFieldDidEndEditing(TextField*) {}
  virtual std::optional<bool> textField_shouldChangeCharactersInRange_replacementString(TextField*, ns::Range,
                                                                                        const std::string&) {
    return std::nullopt;
  }
  virtual std::optional<bool> textFieldShouldClear(TextField*) { return std::nullopt; }
  virtual std::optional<bool> textFieldShouldReturn(TextField*) { return std::nullopt; }
};

class TextField : public Control {
  KELVO_CLASS_NAMED("UITextField", Control)
 public:
  TextField() : TextField(gfx::RectZero) {}
  explicit TextField(const gfx::Rect& frame);

  const std::string& text() const { return text_; }
  void setText(const std::string& text);
  const std::string& placeholder() const { return placeholder_; }
  void setPlaceholder(const std::string& p);
  const gfx::Font& font() const { return font_; }
  void setFont(const gfx::Font& f);
  const gfx::Color& textColor() const { return textColor_; }
  void setTextColor(const gfx::Color& c);
  gfx::TextAlignment textAlignment() const { return alignment_; }
  void setTextAlignment(gfx::TextAlignment a);
  TextBorderStyle borderStyle() const { return borderStyle_; }
  void setBorderStyle(TextBorderStyle s);
  TextFieldViewMode clearButtonMode() const { return clearButtonMode_; }
  void setClearButtonMode(TextFieldViewMode m) { clearButtonMode_ = m; }
  bool clearsOnBeginEditing() const { return clearsOnBeginEditing_; }
  void setClearsOnBeginEditing(bool on) { clearsOnBeginEditing_ = on; }
  bool adjustsFontSizeToFitWidth() const { return adjustsFontSize_; }
  void setAdjustsFontSizeToFitWidth(bool on) { adjustsFontSize_ = on; }
  TextInputTraits& traits() { return traits_; }
  void setAutocapitalizationType(TextAutocapitalizationType t) { traits_.autocapitalizationType = t; }
  void setAutocorrectionType(TextAutocorrectionType t) { traits_.autocorrectionType = t; }
  void setKeyboardType(KeyboardType t) { traits_.keyboardType = t; }
  void setReturnKeyType(ReturnKeyType t) { traits_.returnKeyType = t; }
  void setSecureTextEntry(bool on) { traits_.secureTextEntry = on; }
  TextFieldDelegate* delegate() const { return delegate_; }
  void setDelegate(TextFieldDelegate* d) { delegate_ = d; }
  bool isEditing() const { return isFirstResponder(); }

  bool canBecomeFirstResponder() const override { return isEnabled(); }
  bool becomeFirstResponder() override;
  bool resignFirstResponder() override;

  // Typing: each character asks should-change, is inserted at the end and sends editing-changed.
  void userInsertText(const std::string& text);
  void userDeleteBackward();
  void userClear();
  // The return key: asks should-return, then sends editing-did-end-on-exit.
  void userPressedReturn();

  void drawRect(gfx::Context& context) override;
  void inspectProperties(std::vector<std::string>& out) const override;
  std::vector<std::string> inspectTexts() const override { return {text_, placeholder_}; }

 protected:
  void tapEnded(const gfx::Point&) override { becomeFirstResponder(); }

 private:
  void replace(ns::Range range, const std::string& with);
  // The text's length in UTF-16 units, kept while typing appends so that typing stays linear.
  std::size_t textLength16();
  static constexpr std::size_t kLengthUnknown = static_cast<std::size_t>(-1);
  std::size_t textLength16_ = kLengthUnknown;
  std::string text_, placeholder_;
  gfx::Font font_ = gfx::Font::systemFontOfSize(17);
  gfx::Color textColor_ = gfx::Color::blackColor();
  gfx::TextAlignment alignment_ = gfx::kTextAlignmentLeft;
  TextBorderStyle borderStyle_ = kTextBorderStyleNone;
  TextFieldViewMode clearButtonMode_ = kTextFieldViewModeNever;
  bool clearsOnBeginEditing_ = false;
  bool adjustsFontSize_ = false;
  TextInputTraits traits_;
  TextFieldDelegate* delegate_ = nullptr;
};

}  // namespace ui
