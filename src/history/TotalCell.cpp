/*
 * Makes a count badge on demand and lays it out by hand at the right of a table cell, trimming the
 * cell's texts to make room. Setting a count builds the two badge views if they are absent, writes
 * the number and asks for a layout pass, which does the placing. Whether the label exists is the
 * test the methods share for whether there is a badge.
 */
#include "history/TotalCell.h"

#include <algorithm>
#include <cmath>

#include "gfx/Font.h"
#include "gfx/Image.h"
#include "ns/Format.h"

namespace kelvo {

TotalCell::TotalCell(ui::TableViewCellStyle style, const std::string& reuseIdentifier)
    : ui::TableViewCell(style, reuseIdentifier) {}

void TotalCell::setTotalCellCount(std::int32_t count) {
  static const gfx::Font kFont = gfx::Font::boldSystemFontOfSize(16);
  totalCellCount_ = count;
  if (!totalLabel_) {
    auto image = gfx::Image::imageNamed("totalBackground.png");
    // The cap of 15 keeps the rounded left end unstretched as the badge widens. A missing image
    // leaves the view empty, and layout then takes its size as zero.
    totalImageView_ =
        std::make_shared<ui::ImageView>(image ? image->stretchableImageWithLeftCapWidth_topCapHeight(15, 0) : nullptr);
    totalLabel_ = std::make_shared<ui::Label>();
    totalLabel_->setBackgroundColor(gfx::Color::clearColor());
    totalLabel_->setTextColor(gfx::Color::whiteColor());
    totalLabel_->setTextAlignment(gfx::kTextAlignmentCenter);
    totalLabel_->setFont(kFont);
    // The image goes in first so that the number is drawn on top of it.
    contentView()->addSubview(totalImageView_);
    contentView()->addSubview(totalLabel_);
  }
  totalLabel_->setText(ns::format("%d", count));
  totalLabel_->sizeToFit();
  setNeedsLayout();
}

void TotalCell::layoutSubviews() {
  // The base layout runs first, because the text frames it sets are the ones trimmed below.
  ui::TableViewCell::layoutSubviews();
  if (!totalLabel_) return;
  totalLabel_->sizeToFit();
  const gfx::Rect content = contentView()->bounds();
  totalLabel_->setCenter(
      gfx::Point{content.origin.x + content.size.width / 2, content.origin.y + content.size.height / 2});
  gfx::Rect label = totalLabel_->frame();
  // At least 20 points wide, so short counts share one badge size. With a content width of 320 and
  // a 9 point number, the label becomes 20 wide at x 284; a narrow image becomes 30 wide, centred
  // on 294, so its left edge is at 279. A text starting at x 10 then gets a width of 264.
  label.size.width = std::round(std::max(label.size.width, 20.0f));
  label.origin.x = std::round(content.size.width - label.size.width) - 16;
  label.origin.y = std::round(label.origin.y - 1);
  totalLabel_->setFrame(label);

  const gfx::Size imageSize = totalImageView_->image() ? totalImageView_->image()->size() : gfx::Size{};
  gfx::Rect badge = totalImageView_->frame();
  badge.size.width = std::max(imageSize.width, label.size.width + 10);
  badge.size.height = imageSize.height;
  totalImageView_->setFrame(badge);
  totalImageView_->setCenter(totalLabel_->center());

  // The texts end 5 points before the badge.
  const float badgeX = totalImageView_->frame().origin.x;
  for (ui::Label* text : {textLabel(), detailTextLabel()}) {
    if (!text) continue;
    gfx::Rect f = text->frame();
    f.size.width = badgeX - textLabel()->frame().origin.x - 5;
    text->setFrame(f);
  }
}

void TotalCell::prepareForReuse() {
  ui::TableViewCell::prepareForReuse();
  if (totalLabel_) totalLabel_->removeFromSuperview();
  if (totalImageView_) totalImageView_->removeFromSuperview();
  // With the pointers cleared, layout skips the badge and the next count builds new views.
  // totalCellCount_ keeps its old value until then.
  totalLabel_.reset();
  totalImageView_.reset();
}

}  // namespace kelvo
