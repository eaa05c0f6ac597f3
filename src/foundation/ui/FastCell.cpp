/*
 * Routes drawing from an inner view back to the cell that holds it, so a subclass paints
 * everything in one drawContentView override. The inner view is resized with the cell and marked
 * for redrawing together with it.
 */
#include "foundation/ui/FastCell.h"

namespace kelvo {

void FastCellView::drawRect(gfx::Context&) {
  // Inside any other kind of superview the view draws nothing.
  if (auto* cell = dynamic_cast<FastCell*>(superview())) cell->drawContentView(bounds());
}

FastCell::FastCell(ui::TableViewCellStyle style, const std::string& reuseIdentifier)
    : ui::TableViewCell(style, reuseIdentifier) {
  contentView_ = std::make_shared<FastCellView>(gfx::RectMake(0, 0, frame().size.width, frame().size.height - 1));
  contentView_->setOpaque(true);
  addSubview(contentView_);
}

void FastCell::drawContentView(const gfx::Rect&) {}

void FastCell::setNeedsDisplay() {
  ui::View::setNeedsDisplay();
  contentView_->setNeedsDisplay();
}

void FastCell::setFrame(const gfx::Rect& frame) {
  ui::TableViewCell::setFrame(frame);
  if (!contentView_) return;
  gfx::Rect b = bounds();
  contentView_->setFrame(gfx::RectMake(b.origin.x, b.origin.y, b.size.width, b.size.height - 1));
}

}  // namespace kelvo
