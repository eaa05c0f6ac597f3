#pragma once
// ui::ImageView: shows one image (or its highlighted image) by content mode.

#include <memory>

#include "gfx/Image.h"
#include "ui/View.h"

namespace ui {

class ImageView : public View {
  KELVO_CLASS_NAMED("UIImageView", View)
 public:
  ImageView() : ImageView(gfx::RectZero) {}
  explicit ImageView(const gfx::Rect& frame);
  // Sized to the image.
  explicit ImageView(std::shared_ptr<gfx::Image> image);

  const std::shared_ptr<gfx::Image>& image() const { return image_; }
  void setImage(std::shared_ptr<gfx::Image> image);
  const std::shared_ptr<gfx::Image>& highlightedImage() const { return highlightedImage_; }
  void setHighlightedImage(std::shared_ptr<gfx::Image> image) { highlightedImage_ = std::move(image); }
  bool isHighlighted() const { return highlighted_; }
  void setHighlighted(bool on) { highlighted_ = on; }

  void drawRect(gfx::Context& context) override;
  gfx::Size sizeThatFits(const gfx::Size& size) const override;
  void inspectProperties(std::vector<std::string>& out) const override;

 private:
  std::shared_ptr<gfx::Image> image_;
  std::shared_ptr<gfx::Image> highlightedImage_;
  bool highlighted_ = false;
};

// Where an image of size s goes in bounds b for a content mode.
gfx::Rect imageRectForContentMode(const gfx::Size& s, const gfx::Rect& b, ViewContentMode mode);

}  // namespace ui
