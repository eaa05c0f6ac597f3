#pragma once
// RightImageCell: a standard table cell with a picture at its right edge,
// vertically centred; the text labels are shortened so they never run under it.

#include <memory>
#include <string>

#include "gfx/Image.h"
#include "ui/TableViewCell.h"

namespace kelvo {

class RightImageCell : public ui::TableViewCell {
  KELVO_CLASS(RightImageCell, ui::TableViewCell)
 public:
  RightImageCell(ui::TableViewCellStyle style, const std::string& reuseIdentifier)
      : ui::TableViewCell(style, reuseIdentifier) {}

  // Replaces the picture shown.
  void setRightImage(std::shared_ptr<gfx::Image> image);
  // Null when none was set.
  std::shared_ptr<gfx::Image> rightImage() const;
  ui::ImageView* rightImageView() const { return rightImageView_.get(); }

  void layoutSubviews() override;

 private:
  std::shared_ptr<ui::ImageView> rightImageView_;
};

}  // namespace kelvo
