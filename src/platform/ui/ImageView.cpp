/*
 * Works out where an image goes inside a rectangle for a content mode, and draws it there. The
 * placement is a free function of sizes and mode alone, so it touches no view. drawRect calls it
 * afresh with the current image size, bounds and mode, so no placement is stored that could go
 * stale.
 */
#include "ui/ImageView.h"

#include <algorithm>

namespace ui {

gfx::Rect imageRectForContentMode(const gfx::Size& s, const gfx::Rect& b, ViewContentMode mode) {
  float x = b.origin.x, y = b.origin.y, w = b.size.width, h = b.size.height;
  switch (mode) {
    case kViewContentModeScaleToFill:
    case kViewContentModeRedraw: return b;
    case kViewContentModeScaleAspectFit:
    case kViewContentModeScaleAspectFill: {
      // An image without area has no ratio to keep, and the divisions below would be by zero.
      if (s.width <= 0 || s.height <= 0) return b;
      // Fit takes the smaller ratio, fill the larger. A 100x50 image in 200x200 bounds has ratios
      // 2 and 4: fit gives 200x100 with 50 free above and below, fill gives 400x200 starting at x
      // -100, past the bounds on both sides.
      float k = mode == kViewContentModeScaleAspectFit ? std::min(w / s.width, h / s.height)
                                                       : std::max(w / s.width, h / s.height);
      return gfx::RectMake(x + (w - s.width * k) / 2, y + (h - s.height * k) / 2, s.width * k, s.height * k);
    }
    default: break;
  }
  float left = x, centerX = x + (w - s.width) / 2, right = x + w - s.width;
  float top = y, centerY = y + (h - s.height) / 2, bottom = y + h - s.height;
  // Centre is the starting value, so an axis that the mode does not name stays centred.
  float px = centerX, py = centerY;
  switch (mode) {
    case kViewContentModeTop: py = top; break;
    case kViewContentModeBottom: py = bottom; break;
    case kViewContentModeLeft: px = left; break;
    case kViewContentModeRight: px = right; break;
    case kViewContentModeTopLeft: px = left, py = top; break;
    case kViewContentModeTopRight: px = right, py = top; break;
    case kViewContentModeBottomLeft: px = left, py = bottom; break;
    case kViewContentModeBottomRight: px = right, py = bottom; break;
    default: break;
  }
  return gfx::RectMake(px, py, s.width, s.height);
}

ImageView::ImageView(const gfx::Rect& frame) : View(frame) { setUserInteractionEnabled(false); }

ImageView::ImageView(std::shared_ptr<gfx::Image> image)
    : ImageView(image ? gfx::Rect{{0, 0}, image->size()} : gfx::RectZero) {
  // The delegated constructor has already read the size, so the pointer can be moved from here.
  image_ = std::move(image);
}

void ImageView::setImage(std::shared_ptr<gfx::Image> image) {
  image_ = std::move(image);
  setNeedsDisplay();
}

void ImageView::drawRect(gfx::Context& context) {
  auto& image = highlighted_ && highlightedImage_ ? highlightedImage_ : image_;
  if (!image) return;
  context.drawImage(imageRectForContentMode(image->size(), bounds(), contentMode()), *image);
}

gfx::Size ImageView::sizeThatFits(const gfx::Size&) const { return image_ ? image_->size() : gfx::Size{}; }

void ImageView::inspectProperties(std::vector<std::string>& out) const {
  if (image_) out.push_back("image=" + (image_->name().empty() ? std::string("-") : image_->name()));
  View::inspectProperties(out);
}

}  // namespace ui
