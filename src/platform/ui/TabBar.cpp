/*
 * Keeps one button per tab bar item and draws them side by side over a gradient. Setting the items
 * throws the old buttons away and builds new ones, each with a touch-up action that selects its
 * item and then calls the delegate. The selection is one raw item pointer in the bar, copied into
 * each button's selected flag, which drawing reads for the highlight and tint.
 */
#include "ui/TabBar.h"

#include <cmath>

#include "ui/Drawing.h"
#include "ui/Label.h"

namespace ui {

TabBarItem::TabBarItem(TabBarSystemItem item, int tag) : tag_(tag) {
  static const char* const kTitles[] = {"More",    "Favorites", "Featured", "Top Rated", "Recents",     "Contacts",
                                        "History", "Bookmarks", "Search",   "Downloads", "Most Recent", "Most Viewed"};
  // The enumerator is the index, so the table must keep the order of TabBarSystemItem:
  // kTabBarSystemItemSearch is 8 and gives "Search".
  title_ = kTitles[item];
}

void TabBarButton::drawRect(gfx::Context& c) {
  gfx::Rect b = bounds();
  if (isSelected()) {
    c.setFillColorWithColor(gfx::Color::colorWithWhite_alpha(1, 0.15f));
    c.beginPath();
    addRoundedRect(c, gfx::RectInset(b, 2, 2), 4);
    c.fillPath();
  }
  gfx::Color tint = isSelected() ? gfx::Color{0.2f, 0.6f, 1, 1} : gfx::Color::colorWithWhite_alpha(0.6f, 1);
  if (item_->image()) {
    gfx::Size s = item_->image()->size();
    c.drawImage(gfx::RectMake(std::floor((b.size.width - s.width) / 2), 4, s.width, s.height), *item_->image());
  }
  c.setFillColorWithColor(tint);
  c.drawText(item_->title(), gfx::RectMake(0, b.size.height - 14, b.size.width, 12),
             gfx::Font::boldSystemFontOfSize(10), gfx::kLineBreakModeTailTruncation, gfx::kTextAlignmentCenter, 1);
  if (!item_->badgeValue().empty()) {
    gfx::Font f = gfx::Font::boldSystemFontOfSize(13);
    // At least 18 wide, which with height 18 and radius 9 makes a short badge a circle; text 20
    // wide gives 30.
    float w = std::max(18.0f, gfx::sizeWithFont(item_->badgeValue(), f).width + 10);
    gfx::Rect badge = gfx::RectMake(b.size.width - w - 2, 1, w, 18);
    c.setFillColorWithColor(gfx::Color::redColor());
    c.beginPath();
    addRoundedRect(c, badge, 9);
    c.fillPath();
    c.setFillColorWithColor(gfx::Color::whiteColor());
    c.drawText(item_->badgeValue(), gfx::RectOffset(badge, 0, 1), f, gfx::kLineBreakModeClip, gfx::kTextAlignmentCenter,
               1);
  }
}

void TabBarButton::inspectProperties(std::vector<std::string>& out) const {
  out.push_back("title=" + quoteText(item_->title()));
  if (!item_->badgeValue().empty()) out.push_back("badge=" + quoteText(item_->badgeValue()));
  Control::inspectProperties(out);
}

TabBar::TabBar(const gfx::Rect& frame) : View(frame) {
  setAutoresizingMask(kViewAutoresizingFlexibleWidth | kViewAutoresizingFlexibleTopMargin);
}

void TabBar::setItems_animated(std::vector<std::shared_ptr<TabBarItem>> items, bool) {
  for (auto& b : buttons_) b->removeFromSuperview();
  buttons_.clear();
  items_ = std::move(items);
  bool keep = false;
  for (auto& item : items_) {
    auto button = std::make_shared<TabBarButton>(item);
    TabBarItem* raw = item.get();
    // The action holds a raw item pointer, which stays good because the button it belongs to owns
    // a share of the item.
    button->addTarget_action_forControlEvents(
        this,
        [this, raw](ns::Object*) {
          if (!raw->isEnabled()) return;
          setSelectedItem(raw);
          if (delegate_) delegate_->tabBar_didSelectItem(this, raw);
        },
        kControlEventTouchUpInside);
    if (raw == selected_) keep = true;
    buttons_.push_back(button);
    addSubview(button);
  }
  // The old item may be gone by now, so selected_ is compared by address and dropped if no new
  // item matches.
  if (!keep) selected_ = nullptr;
  setSelectedItem(selected_);
  layoutSubviews();
}

void TabBar::setSelectedItem(TabBarItem* item) {
  selected_ = item;
  for (auto& b : buttons_) b->setSelected(b->item().get() == item);
}

void TabBar::layoutSubviews() {
  if (buttons_.empty()) return;
  // Example: 320 wide with 3 items gives w = 106.67, so the buttons start at 2, 108 and 215 and
  // are 102 wide.
  float w = bounds().size.width / static_cast<float>(buttons_.size());
  for (std::size_t i = 0; i < buttons_.size(); ++i)
    buttons_[i]->setFrame(gfx::RectMake(std::floor(w * static_cast<float>(i)) + 2, 1, std::floor(w) - 4, 48));
}

void TabBar::drawRect(gfx::Context& c) {
  fillVerticalGradient(c, bounds(), gfx::Color::colorWithWhite_alpha(0.2f, 1), gfx::Color::colorWithWhite_alpha(0, 1));
}

}  // namespace ui
