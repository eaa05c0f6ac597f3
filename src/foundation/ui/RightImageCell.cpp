/*
 * Keeps a picture in its own image view inside the cell's content view and, on each layout pass,
 * places it at the right and fits the labels into the width left over. Setting a picture only asks
 * for layout; the frames change when that pass runs.
 */
#include "foundation/ui/RightImageCell.h"

#include <cmath>

namespace kelvo {

namespace {
constexpr float kImageMargin = 5;
}

void RightImageCell::setRightImage(std::shared_ptr<gfx::Image> image) {
  if (rightImageView_) rightImageView_->removeFromSuperview();
  rightImageView_ = std::make_shared<ui::ImageView>(std::move(image));
  contentView()->addSubview(rightImageView_);
  setNeedsLayout();
}

std::shared_ptr<gfx::Image> RightImageCell::rightImage() const {
  return rightImageView_ ? rightImageView_->image() : nullptr;
}

void RightImageCell::layoutSubviews() {
  // The base class goes first: the label frames read below are its result.
  ui::TableViewCell::layoutSubviews();
  if (!rightImageView_) return;
  const gfx::Size content = contentView()->bounds().size;
  const gfx::Size image = rightImageView_->image() ? rightImageView_->image()->size() : gfx::SizeZero;
  rightImageView_->setFrame(gfx::RectMake(content.width - image.width - kImageMargin,
                                          std::round((content.height - image.height) / 2), image.width, image.height));
  // With content 300 wide, an image of 20 and text starting at 10, the width is 300 - 5 - 20 - 5 -
  // 10 = 260. The text ends at 270, 5 points before the picture.
  gfx::Rect text = textLabel()->frame();
  const float width = content.width - kImageMargin - image.width - kImageMargin - text.origin.x;
  // Narrower, wrapping labels may need more lines.
  if (style() == ui::kTableViewCellStyleSubtitle) {
    stackLabels(text.origin.x, width);
    return;
  }
  textLabel()->setFrame(gfx::RectMake(text.origin.x, text.origin.y, width, text.size.height));
  if (auto* detail = detailTextLabel()) {
    gfx::Rect d = detail->frame();
    detail->setFrame(gfx::RectMake(d.origin.x, d.origin.y, width, d.size.height));
  }
}

}  // namespace kelvo
