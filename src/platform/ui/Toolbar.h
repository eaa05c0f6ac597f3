#pragma once
// ui::Toolbar: a 44-point bar of bar button items left to right; flexible
// spaces share the room left over, fixed spaces take their width.

#include <memory>
#include <vector>

#include "ui/NavigationBar.h"

namespace ui {

class Toolbar : public View, public BarItemOwner {
  KELVO_CLASS_NAMED("UIToolbar", View)
 public:
  Toolbar() : Toolbar(gfx::RectMake(0, 0, 320, 44)) {}
  explicit Toolbar(const gfx::Rect& frame);
  ~Toolbar() override;

  const std::vector<std::shared_ptr<BarButtonItem>>& items() const { return items_; }
  void setItems(std::vector<std::shared_ptr<BarButtonItem>> items) { setItems_animated(std::move(items), false); }
  void setItems_animated(std::vector<std::shared_ptr<BarButtonItem>> items, bool animated);
  BarStyle barStyle() const { return barStyle_; }
  void setBarStyle(BarStyle s);
  const gfx::Color& tintColor() const { return tint_; }
  void setTintColor(const gfx::Color& c);
  // The view standing for item i (a button, a custom view, or null for a space).
  View* viewForItemAtIndex(std::size_t i) const { return i < views_.size() ? views_[i].get() : nullptr; }

  void barItemChanged() override;
  void layoutSubviews() override;
  void drawRect(gfx::Context& context) override;

 private:
  std::vector<std::shared_ptr<BarButtonItem>> items_;
  std::vector<std::shared_ptr<View>> views_;
  BarStyle barStyle_ = kBarStyleDefault;
  gfx::Color tint_ = gfx::Color::clearColor();
};

}  // namespace ui
