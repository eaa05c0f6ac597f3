/*
 * Builds the text inputs of a share form and lays them out in table cells. The two factories
 * return styled views with provisional frames; placeLabelAndField then gives a field its real
 * frame beside a caption, and trimmed strips the whitespace around a string.
 */
#include "messaging/ShareForm.h"

#include <cmath>

#include "gfx/Font.h"
#include "ui/Label.h"

namespace kelvo::shareform {

std::shared_ptr<ui::TextField> makeField() {
  auto field = std::make_shared<ui::TextField>(gfx::RectMake(0, 0, 200, 20));
  field->setBorderStyle(ui::kTextBorderStyleNone);
  field->setTextColor(gfx::Color::blackColor());
  field->setFont(gfx::Font::systemFontOfSize(16));
  field->setBackgroundColor(gfx::Color::whiteColor());
  field->setAutocorrectionType(ui::kTextAutocorrectionTypeNo);
  field->setAutocapitalizationType(ui::kTextAutocapitalizationTypeWords);
  field->setTextAlignment(gfx::kTextAlignmentLeft);
  field->setReturnKeyType(ui::kReturnKeyDefault);
  field->setClearButtonMode(ui::kTextFieldViewModeWhileEditing);
  return field;
}

std::shared_ptr<ui::TextView> makeMessageView(float height) {
  auto view = std::make_shared<ui::TextView>(gfx::RectMake(0, 0, 300, height));
  view->setFont(gfx::Font::systemFontOfSize(16));
  view->setTextColor(gfx::Color::blackColor());
  view->setBackgroundColor(gfx::Color::whiteColor());
  return view;
}

void placeLabelAndField(ui::TableViewCell* cell, const std::string& labelText,
                        const std::shared_ptr<ui::TextField>& field) {
  gfx::Rect content = cell->contentView()->bounds();
  auto label = std::make_shared<ui::Label>();
  label->setText(labelText);
  label->setFont(gfx::Font::systemFontOfSize(18));
  label->setTextColor(gfx::Color::lightGrayColor());
  label->setBackgroundColor(gfx::Color::clearColor());
  // Measured with the same 18-point font the label uses, because the field's left edge depends on
  // this width.
  float labelWidth = gfx::sizeWithFont(labelText, gfx::Font::systemFontOfSize(18)).width;
  label->setFrame(gfx::RectMake(10, 0, labelWidth, 44));
  cell->contentView()->addSubview(label);
  // The caller keeps the field and may pass it again for another cell, so it is detached from its
  // old parent first.
  field->removeFromSuperview();
  float x = 10 + labelWidth + 10;
  // With a label 60 wide in a 320-wide cell, x is 80 and the width 230, leaving 10 at the right; y
  // is 12, centring 20 in 44.
  field->setFrame(gfx::RectMake(x, std::round((44 - 20) / 2.0f), content.size.width - 10 - x, 20));
  // The grouped table narrows the cell after it is made.
  field->setAutoresizingMask(ui::kViewAutoresizingFlexibleWidth);
  cell->contentView()->addSubview(field);
  field->becomeFirstResponder();
}

// Moves both ends inward, so inner whitespace stays; all-blank text makes b meet e and yields an
// empty string.
std::string trimmed(const std::string& text) {
  auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  std::size_t b = 0, e = text.size();
  while (b < e && isSpace(text[b])) ++b;
  while (e > b && isSpace(text[e - 1])) --e;
  return text.substr(b, e - b);
}

}  // namespace kelvo::shareform
