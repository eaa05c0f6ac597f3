/*
 * Styles a picker's value field and places the wheel, field and note with computed frames. The
 * wheel keeps its own size and goes to the bottom first, because the height left above it decides
 * where the field and note stand. The three views must already be owned by shared_ptrs, since they
 * are added through shared_from_this.
 */
#include "foundation/ui/PickerScreenLayout.h"

#include <cmath>

namespace kelvo {

namespace {
constexpr float kFieldHeight = 45, kGap = 5, kFieldX = 10, kFieldWidth = 300;
}

void SetUpPickerValueField(ui::TextField* field, float fontSize) {
  field->setBorderStyle(ui::kTextBorderStyleRoundedRect);
  field->setClearButtonMode(ui::kTextFieldViewModeWhileEditing);
  field->setFont(gfx::Font::boldSystemFontOfSize(fontSize));
  field->setTextAlignment(gfx::kTextAlignmentCenter);
  field->setContentVerticalAlignment(ui::kControlContentVerticalAlignmentCenter);
  field->setEnabled(false);
}

void LayoutPickerScreen(ui::View* view, ui::View* wheel, ui::TextField* field, ui::Label* note) {
  view->setBackgroundColor(gfx::Color::groupTableViewBackgroundColor());
  const float vh = view->bounds().size.height;
  const gfx::Size wheelSize = wheel->frame().size;
  wheel->setFrame(gfx::RectMake(0, vh - wheelSize.height, wheelSize.width, wheelSize.height));
  wheel->setAutoresizingMask(ui::kViewAutoresizingNone);
  view->addSubview(wheel->shared_from_this());

  gfx::Size noteSize;
  const bool hasNote = note && !note->text().empty();
  if (hasNote)
    noteSize = gfx::sizeWithFont_constrainedToSize(note->text(), note->font(),
                                                   gfx::SizeMake(kFieldWidth, vh - wheelSize.height));
  // The field, gap and note are centred as one block. With a view 460 high, a wheel of 216 and a
  // note of 20, y is (460 - 216 - 5 - 45 - 20) / 2 = 87, so the note starts at 137.
  const float y = std::round((vh - wheelSize.height - kGap - kFieldHeight - noteSize.height) / 2);
  field->setFrame(gfx::RectMake(kFieldX, y, kFieldWidth, kFieldHeight));
  view->addSubview(field->shared_from_this());
  if (!hasNote) return;
  note->setFrame(gfx::RectMake(kFieldX, y + kFieldHeight + kGap, noteSize.width, noteSize.height));
  note->setBackgroundColor(gfx::Color::clearColor());
  // Zero means no line limit, so the note can wrap as it was measured.
  note->setNumberOfLines(0);
  note->setTextAlignment(gfx::kTextAlignmentCenter);
  view->addSubview(note->shared_from_this());
}

}  // namespace kelvo
