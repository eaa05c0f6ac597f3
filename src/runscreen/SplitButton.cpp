/*
 * Lays two labels over a custom button and sizes them by their texts. inflate measures the text
 * and font the labels have at that moment, so setName_italic must come first. deflate changes only
 * the label widths and keeps the vertical places inflate set, so it belongs after the button has
 * its final width.
 */
#include "runscreen/SplitButton.h"

#include <cmath>

#include "foundation/Identity.h"

namespace kelvo {
namespace {

constexpr const char* gRouteAndActivityFontName = "HelveticaNeue-Bold";
constexpr const char* gRouteAndActivityItalicFontName = "Helvetica-BoldOblique";

std::shared_ptr<ui::Label> makeLabel(const gfx::Rect& frame, const gfx::Font& font) {
  auto label = std::make_shared<ui::Label>(frame);
  label->setBackgroundColor(gfx::Color::clearColor());
  label->setTextColor(gfx::Color::whiteColor());
  label->setShadowColor(gfx::Color::blackColor());
  label->setFont(font);
  return label;
}

}  // namespace

SplitButton::SplitButton(const gfx::Rect& frame, std::shared_ptr<gfx::Image> image,
                         std::shared_ptr<gfx::Image> highlight, const std::string& titleKey)
    : ui::Button(ui::kButtonTypeCustom),
      nameLabelFont_(gfx::Font::fontWithName_size(gRouteAndActivityFontName, 20)),
      nameLabelItalicFont_(gfx::Font::fontWithName_size(gRouteAndActivityItalicFontName, 20)) {
  setFrame(frame);
  const float w = frame.size.width, h = frame.size.height;
  // The two lines form a block 30 high, 10 for the title and 20 for the name, centred in the
  // button: at h = 44 the title starts at 7 and the name at 17.
  titleLabel_ = makeLabel(gfx::RectMake(10, (h - 30) / 2, w - 10, 10),
                          gfx::Font::fontWithName_size(gRouteAndActivityFontName, 10));
  titleLabel_->setText(LocStr(titleKey));
  nameLabel_ = makeLabel(gfx::RectMake(10, (h - 30) / 2 + 10, w - 10, 20), nameLabelFont_);
  setBackgroundImage_forState(std::move(image), ui::kControlStateNormal);
  setBackgroundImage_forState(std::move(highlight), ui::kControlStateHighlighted);
  setAdjustsImageWhenHighlighted(false);
  // Labels take no touches, so a tap anywhere reaches the button.
  titleLabel_->setUserInteractionEnabled(false);
  nameLabel_->setUserInteractionEnabled(false);
  addSubview(titleLabel_);
  addSubview(nameLabel_);
}

void SplitButton::layoutSubviews() {
  ui::Button::layoutSubviews();
  // The base layout may put its own parts above the labels, so they are raised again after it.
  bringSubviewToFront(titleLabel_.get());
  bringSubviewToFront(nameLabel_.get());
}

void SplitButton::setName_italic(const std::string& name, bool italic) {
  nameLabel_->setText(name.empty() ? " " : name);
  nameLabel_->setFont(italic ? nameLabelItalicFont_ : nameLabelFont_);
}

void SplitButton::inflate() {
  const gfx::Size title = gfx::sizeWithFont(titleLabel_->text(), titleLabel_->font());
  const gfx::Size name = gfx::sizeWithFont(nameLabel_->text(), nameLabel_->font());
  const float m = std::max(title.width, name.width);
  const float h = frame().size.height;
  // The lines overlap by about a third of the title's height to sit closer. With h = 44, a title
  // 12 high and a name 24 high, overlap is 4, the title starts at 6 and the name at 14, which
  // leaves 6 above and 6 below.
  const float overlap = std::floor(title.height * 0.35f);
  const float titleY = std::floor((h - title.height - name.height + overlap) / 2);
  titleLabel_->setFrame(gfx::RectMake(titleLabel_->frame().origin.x, titleY, m, title.height));
  nameLabel_->setFrame(gfx::RectMake(nameLabel_->frame().origin.x, titleY + title.height - overlap, m, name.height));
  gfx::Rect f = frame();
  f.size.width = m + 20;
  setFrame(f);
}

void SplitButton::deflate() {
  const float w = frame().size.width;
  for (ui::Label* label : {titleLabel_.get(), nameLabel_.get()}) {
    gfx::Rect f = label->frame();
    // At a width of 150, a label at x 10 becomes 130 wide and ends at 140.
    f.size.width = w - f.origin.x - 10;
    label->setFrame(f);
  }
}

}  // namespace kelvo
