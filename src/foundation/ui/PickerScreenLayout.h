#pragma once
// What the number, date and time pickers share: the layout (the wheel at the
// bottom, above it the value field and its note standing together in the
// middle) and the rider's turn.

#include "ui/Label.h"
#include "ui/TextField.h"
#include "ui/View.h"

namespace kelvo {

// Wheels hold fewer digits than some values they are given (120 h on a 99-hour wheel, 1609.33 on three
// whole-number wheels) and round the rest: until the rider turns one, the picker shows the value it was
// given whole and its caller stores nothing, so a visit without a turn changes no value and no mark.
class PickerTurn {
 public:
  // The rider turned a wheel since the value was last set.
  bool turned() const { return turned_; }

 protected:
  bool turned_ = false;
};

// Makes the value field display-only in the given font size.
void SetUpPickerValueField(ui::TextField* field, float fontSize);
// Lays out and adds wheel, field and note (the note only when it has text).
void LayoutPickerScreen(ui::View* view, ui::View* wheel, ui::TextField* field, ui::Label* note);

}  // namespace kelvo
