#pragma once
// FastCell: a table cell that draws all its content itself in one opaque view,
// for long lists that must scroll smoothly; subclasses implement
// drawContentView. The drawing view is one point shorter than the cell so the
// separator line below stays visible.

#include <memory>
#include <string>

#include "ui/TableViewCell.h"

namespace kelvo {

class FastCell;

class FastCellView : public ui::View {
  KELVO_CLASS(FastCellView, ui::View)
 public:
  using ui::View::View;
  // Asks the cell that holds it to draw.
  void drawRect(gfx::Context& context) override;
};

class FastCell : public ui::TableViewCell {
  KELVO_CLASS(FastCell, ui::TableViewCell)
 public:
  FastCell(ui::TableViewCellStyle style, const std::string& reuseIdentifier);

  // The cell's own drawing view (added to the cell itself, not to the platform's content view).
  FastCellView* contentView() const { return contentView_.get(); }
  // Draws the whole cell into the current context (gfx::currentContext()); empty here.
  virtual void drawContentView(const gfx::Rect& rect);
  // Marks the cell and its drawing view for redrawing.
  void setNeedsDisplay();
  void setFrame(const gfx::Rect& frame) override;

 private:
  std::shared_ptr<FastCellView> contentView_;
};

}  // namespace kelvo
