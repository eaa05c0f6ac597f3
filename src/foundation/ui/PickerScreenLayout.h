#pragma once
// The layout the number, date and time pickers share: the wheel at the bottom,
// above it the value field and its note standing together in the middle.

#include "ui/Label.h"
#include "ui/TextField.h"
#include "ui/View.h"

namespace kelvo {

// Makes the value field display-only in the given font size.
void SetUpPickerValueField(ui::TextField* field, float fontSize);
// Lays out and adds wheel, field and note (the note only when it has text).
void LayoutPickerScreen(ui::View* view, ui::View* wheel, ui::TextField* field, ui::Label* note);

}  // namespace kelvo
