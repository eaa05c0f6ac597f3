#pragma once
// What the e-mail and Dailymile share forms have in common: their text fields, a
// row of a label and its field, the message text view and its trimmed text.

#include <memory>
#include <string>

#include "ui/TableViewCell.h"
#include "ui/TextField.h"
#include "ui/TextView.h"

namespace kelvo::shareform {

// A borderless 16-point field with a clear button, capitalising words.
std::shared_ptr<ui::TextField> makeField();
// A black 16-point text view on white.
std::shared_ptr<ui::TextView> makeMessageView(float height);
// A light grey 18-point label in a 44-point row and the field after it, up to 10 points before the edge.
void placeLabelAndField(ui::TableViewCell* cell, const std::string& labelText,
                        const std::shared_ptr<ui::TextField>& field);
// The text without white space or newlines at either end.
std::string trimmed(const std::string& text);

}  // namespace kelvo::shareform
