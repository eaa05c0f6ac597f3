/*
 * Keeps a button's title, colours and images per control state, and lays out and paints those that
 * fit the current state. Setters store a value and call updateContent, which looks up the current
 * values, attaches or removes the label and image view, and places them. Changes of state or frame
 * take the same route after the base class has stored them. The background image stands apart: it
 * is painted by drawRect, so setting it asks only for a redraw.
 */
#include "ui/Button.h"

#include <cmath>

#include "gfx/Number.h"
#include "ui/Drawing.h"

namespace ui {

// The default title colour of a rounded button, whose body is white; the other types default to
// white.
static constexpr gfx::Color kRoundedTitleColor{0.22f, 0.33f, 0.53f, 1};
static constexpr gfx::Color kHighlightBlue{0.02f, 0.45f, 0.96f, 1};

Button::Button(ButtonType type) : type_(type) {
  titleLabel_ = std::make_shared<Label>();
  titleLabel_->setBackgroundColor(gfx::Color::clearColor());
  titleLabel_->setFont(gfx::Font::boldSystemFontOfSize(15));
  titleLabel_->setTextAlignment(gfx::kTextAlignmentCenter);
  titleLabel_->setLineBreakMode(gfx::kLineBreakModeMiddleTruncation);
  imageView_ = std::make_shared<ImageView>();
  imageView_->setContentMode(kViewContentModeCenter);
  setOpaque(false);
  // These types start with a fixed size. setFrame runs updateContent, which uses both the label
  // and the image view, so it must come after both are made.
  switch (type) {
    case kButtonTypeDetailDisclosure: setFrame(gfx::RectMake(0, 0, 29, 31)); break;
    case kButtonTypeInfoLight:
    case kButtonTypeInfoDark: setFrame(gfx::RectMake(0, 0, 18, 19)); break;
    case kButtonTypeContactAdd: setFrame(gfx::RectMake(0, 0, 29, 29)); break;
    default: break;
  }
}

std::shared_ptr<Button> Button::buttonWithType(ButtonType type) { return std::make_shared<Button>(type); }

// Tries the exact state, then selected, then normal, then the fallback. With titles for normal and
// selected, selected plus highlighted gives the selected title, while highlighted alone gives the
// normal one. A stored empty title or null image counts as found and stops the search.
template <class T>
T Button::lookup(const std::map<unsigned, T>& m, unsigned state, T fallback) {
  if (auto it = m.find(state); it != m.end()) return it->second;
  // Selected-and-highlighted falls back to selected, then everything to normal.
  if (state & kControlStateSelected)
    if (auto it = m.find(kControlStateSelected); it != m.end()) return it->second;
  if (auto it = m.find(kControlStateNormal); it != m.end()) return it->second;
  return fallback;
}

void Button::setTitle_forState(const std::string& title, unsigned state) {
  titles_[state] = title;
  updateContent();
}
std::string Button::titleForState(unsigned state) const { return lookup<std::string>(titles_, state, ""); }

void Button::setTitleColor_forState(const gfx::Color& color, unsigned state) {
  titleColors_[state] = color;
  updateContent();
}
gfx::Color Button::titleColorForState(unsigned state) const {
  gfx::Color normal = type_ == kButtonTypeRoundedRect ? kRoundedTitleColor : gfx::Color::whiteColor();
  // The body turns blue while highlighted, so the title turns white, even over a colour set for
  // normal; only a colour set for this exact state prevents it.
  if (type_ == kButtonTypeRoundedRect && (state & kControlStateHighlighted) && !titleColors_.count(state))
    return gfx::Color::whiteColor();
  return lookup(titleColors_, state, normal);
}

void Button::setTitleShadowColor_forState(const gfx::Color& color, unsigned state) {
  titleShadowColors_[state] = color;
  updateContent();
}
gfx::Color Button::titleShadowColorForState(unsigned state) const {
  return lookup(titleShadowColors_, state, gfx::Color::clearColor());
}

void Button::setImage_forState(std::shared_ptr<gfx::Image> image, unsigned state) {
  images_[state] = std::move(image);
  updateContent();
}
std::shared_ptr<gfx::Image> Button::imageForState(unsigned state) const {
  return lookup<std::shared_ptr<gfx::Image>>(images_, state, nullptr);
}

void Button::setBackgroundImage_forState(std::shared_ptr<gfx::Image> image, unsigned state) {
  backgroundImages_[state] = std::move(image);
  // Layout does not depend on the background, so a redraw is enough.
  setNeedsDisplay();
}
std::shared_ptr<gfx::Image> Button::backgroundImageForState(unsigned state) const {
  return lookup<std::shared_ptr<gfx::Image>>(backgroundImages_, state, nullptr);
}

void Button::setFont(const gfx::Font& font) {
  titleLabel_->setFont(font);
  updateContent();
}
void Button::setContentEdgeInsets(const EdgeInsets& e) {
  contentInsets_ = e;
  updateContent();
}
void Button::setTitleEdgeInsets(const EdgeInsets& e) {
  titleInsets_ = e;
  updateContent();
}
void Button::setImageEdgeInsets(const EdgeInsets& e) {
  imageInsets_ = e;
  updateContent();
}

void Button::setEnabled(bool enabled) {
  // The base class must store the new state first, because updateContent looks everything up by
  // it. The same holds for the setters below.
  Control::setEnabled(enabled);
  updateContent();
}
void Button::setSelected(bool selected) {
  Control::setSelected(selected);
  updateContent();
}
void Button::setHighlighted(bool highlighted) {
  Control::setHighlighted(highlighted);
  updateContent();
}
void Button::setFrame(const gfx::Rect& frame) {
  Control::setFrame(frame);
  updateContent();
}

void Button::layoutSubviews() { updateContent(); }

// Safe to repeat: the superview checks add or remove a view only when needed, so a layout pass
// that calls this again changes no subviews.
void Button::updateContent() {
  if (!titleLabel_) return;  // still constructing
  std::string title = currentTitle();
  auto image = currentImage();
  titleLabel_->setText(title);
  titleLabel_->setTextColor(currentTitleColor());
  titleLabel_->setShadowColor(titleShadowColorForState(state()));
  imageView_->setImage(image);
  if (!title.empty() && titleLabel_->superview() != this) addSubview(titleLabel_);
  if (title.empty() && titleLabel_->superview() == this) titleLabel_->removeFromSuperview();
  // Inserted at the bottom so that the title lies over the image where they overlap.
  if (image && imageView_->superview() != this) insertSubview_atIndex(imageView_, 0);
  if (!image && imageView_->superview() == this) imageView_->removeFromSuperview();

  // Image then title, side by side, placed as one block by the content alignment.
  gfx::Rect content = EdgeInsetsInsetRect(bounds(), contentInsets_);
  gfx::Size is = image ? image->size() : gfx::Size{};
  gfx::Size ts = title.empty() ? gfx::Size{} : gfx::sizeWithFont(title, titleLabel_->font());
  // The image keeps its full width and the title gets the rest, never less than 0. In a width of
  // 100, a 30 wide image leaves 70 for a 90 wide title, which the label then shortens in the
  // middle.
  ts.width = std::min(ts.width, std::max(0.0f, content.size.width - is.width));
  float total = is.width + ts.width;
  float x = content.origin.x;
  switch (contentHorizontalAlignment()) {
    case kControlContentHorizontalAlignmentCenter:
    // Fill is treated as centred. A block 61 wide in a width of 100 moves in by 19, rounded down
    // to stay on whole points.
    case kControlContentHorizontalAlignmentFill: x += std::floor((content.size.width - total) / 2); break;
    case kControlContentHorizontalAlignmentRight: x += content.size.width - total; break;
    case kControlContentHorizontalAlignmentLeft: break;
  }
  // Applied to the image and the title separately, since their heights may differ; top and bottom
  // are explicit and the rest is centred.
  auto vertical = [&](float h) {
    switch (contentVerticalAlignment()) {
      case kControlContentVerticalAlignmentTop: return content.origin.y;
      case kControlContentVerticalAlignmentBottom: return content.origin.y + content.size.height - h;
      default: return content.origin.y + std::floor((content.size.height - h) / 2);
    }
  };
  // The image and title insets come last and shift or shrink only their own view; the other one
  // stays where the block put it.
  if (image)
    imageView_->setFrame(EdgeInsetsInsetRect(gfx::RectMake(x, vertical(is.height), is.width, is.height), imageInsets_));
  if (!title.empty())
    titleLabel_->setFrame(
        EdgeInsetsInsetRect(gfx::RectMake(x + is.width, vertical(ts.height), ts.width, ts.height), titleInsets_));
  // The body's fill depends on the highlighted state, so it is repainted along with the content.
  setNeedsDisplay();
}

void Button::drawRect(gfx::Context& c) {
  gfx::Rect b = bounds();
  if (auto bg = currentBackgroundImage()) {
    // A background image replaces the shape and the sign that the type would draw.
    c.drawImage(b, *bg);
    return;
  }
  switch (type_) {
    case kButtonTypeRoundedRect:
      c.beginPath();
      // Half a point of inset keeps the whole of the 1 point outline inside the bounds.
      addRoundedRect(c, gfx::RectInset(b, 0.5f, 0.5f), 9);
      c.setFillColorWithColor(isHighlighted() ? kHighlightBlue : gfx::Color::whiteColor());
      c.setStrokeColorWithColor(gfx::Color::colorWithWhite_alpha(0.55f, 1));
      c.setLineWidth(1);
      c.fillStrokePath(false);
      break;
    case kButtonTypeDetailDisclosure:
    case kButtonTypeContactAdd:
    case kButtonTypeInfoLight:
    case kButtonTypeInfoDark: {
      // The circle is 2 smaller than the shorter side and centred: a 29 by 31 button gets one of
      // 27 at offset 1, 2.
      float d = std::min(b.size.width, b.size.height) - 2;
      gfx::Rect circle = gfx::RectMake(b.origin.x + (b.size.width - d) / 2, b.origin.y + (b.size.height - d) / 2, d, d);
      c.setFillColorWithColor(type_ == kButtonTypeInfoLight ? gfx::Color::whiteColor() : kHighlightBlue);
      c.fillEllipseInRect(circle);
      c.setStrokeColorWithColor(type_ == kButtonTypeInfoLight ? kHighlightBlue : gfx::Color::whiteColor());
      c.setLineWidth(2);
      c.beginPath();
      // The signs are measured in sixths of the diameter, so they grow with the button: 4.5 for a
      // circle of 27.
      float cx = gfx::RectGetMidX(circle), cy = gfx::RectGetMidY(circle), k = d / 6;
      // The lines form an arrowhead pointing right for disclosure, a plus for adding, and a single
      // upright stroke for the two info types.
      if (type_ == kButtonTypeDetailDisclosure) {
        c.moveToPoint(cx - k / 2, cy - k);
        c.addLineToPoint(cx + k / 2, cy);
        c.addLineToPoint(cx - k / 2, cy + k);
      } else if (type_ == kButtonTypeContactAdd) {
        c.moveToPoint(cx - k, cy);
        c.addLineToPoint(cx + k, cy);
        c.moveToPoint(cx, cy - k);
        c.addLineToPoint(cx, cy + k);
      } else {
        c.moveToPoint(cx, cy - k / 2);
        c.addLineToPoint(cx, cy + k);
      }
      c.strokePath();
      break;
    }
    case kButtonTypeCustom: break;
  }
}

// Ignores the size offered. A 20 by 20 image, a 50 by 18 title and content insets of 5 all round
// give 80 by 30. The image and title insets are not counted.
gfx::Size Button::sizeThatFits(const gfx::Size&) const {
  auto image = currentImage();
  std::string title = currentTitle();
  gfx::Size is = image ? image->size() : gfx::Size{};
  gfx::Size ts = title.empty() ? gfx::Size{} : gfx::sizeWithFont(title, titleLabel_->font());
  gfx::Size s{is.width + ts.width + contentInsets_.left + contentInsets_.right,
              std::max(is.height, ts.height) + contentInsets_.top + contentInsets_.bottom};
  // The background may enlarge the result but never reduce it, so the button is at least as large
  // as that image.
  if (auto bg = currentBackgroundImage()) {
    s.width = std::max(s.width, bg->size().width);
    s.height = std::max(s.height, bg->size().height);
  }
  return s;
}

// Lists what the current state shows, leaving out an empty title or missing image, ahead of the
// base class's entries.
void Button::inspectProperties(std::vector<std::string>& out) const {
  std::string title = currentTitle();
  if (!title.empty()) out.push_back("title=" + quoteText(title));
  if (auto image = currentImage()) out.push_back("image=" + image->name());
  Control::inspectProperties(out);
}

}  // namespace ui
