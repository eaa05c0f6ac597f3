#pragma once
// SplitButton: a two-line button, a small fixed title over a larger name. The
// run screen's route and activity buttons are made of it; they fit themselves
// to their texts (inflate), share the row, then stretch their labels to the
// width they were given (deflate).

#include <memory>
#include <string>

#include "gfx/Font.h"
#include "gfx/Image.h"
#include "ui/Button.h"
#include "ui/Label.h"

namespace kelvo {

class SplitButton : public ui::Button {
  KELVO_CLASS(SplitButton, ui::Button)
 public:
  // titleKey names the localised title.
  SplitButton(const gfx::Rect& frame, std::shared_ptr<gfx::Image> image, std::shared_ptr<gfx::Image> highlight,
              const std::string& titleKey);

  ui::Label* splitTitleLabel() const { return titleLabel_.get(); }
  ui::Label* nameLabel() const { return nameLabel_.get(); }
  const gfx::Font& nameLabelFont() const { return nameLabelFont_; }
  const gfx::Font& nameLabelItalicFont() const { return nameLabelItalicFont_; }

  // An empty name shows as one blank.
  void setName_italic(const std::string& name, bool italic);
  // The button becomes as wide as its wider text plus 20 points.
  void inflate();
  // Each label reaches to 10 points before the button's right edge.
  void deflate();
  void layoutSubviews() override;

 private:
  std::shared_ptr<ui::Label> titleLabel_;
  std::shared_ptr<ui::Label> nameLabel_;
  gfx::Font nameLabelFont_;
  gfx::Font nameLabelItalicFont_;
};

}  // namespace kelvo
