/*
 * Items carry the data, and the bar shows each through a button that shares ownership of it and
 * reads its text and image at drawing time. A tap runs from the button's action to setSelectedItem
 * and then to the delegate. The bar's item and button lists are rebuilt together by
 * setItems_animated, so an index means the same tab in both.
 */
#pragma once
// ui::TabBarItem (title, image, tag, badge) and ui::TabBar, the 49-point bar
// of items along the bottom of a tab bar controller. Tapping an item selects
// it and tells the delegate (not owned).

#include <memory>
#include <string>
#include <vector>

#include "gfx/Image.h"
#include "ui/Control.h"
#include "ui/View.h"

namespace ui {

class TabBar;

// The values index the title table in the TabBarItem constructor, so a new entry needs a title at
// the same position.
enum TabBarSystemItem {
  kTabBarSystemItemMore = 0,
  kTabBarSystemItemFavorites,
  kTabBarSystemItemFeatured,
  kTabBarSystemItemTopRated,
  kTabBarSystemItemRecents,
  kTabBarSystemItemContacts,
  kTabBarSystemItemHistory,
  kTabBarSystemItemBookmarks,
  kTabBarSystemItemSearch,
  kTabBarSystemItemDownloads,
  kTabBarSystemItemMostRecent,
  kTabBarSystemItemMostViewed
};

class TabBarItem : public ns::Object {
  KELVO_CLASS_NAMED("UITabBarItem", ns::Object)
 public:
  TabBarItem(const std::string& title, std::shared_ptr<gfx::Image> image, int tag)
      : title_(title), image_(std::move(image)), tag_(tag) {}
  // Takes a standard title for the system item; image_ stays null, so no icon is drawn.
  TabBarItem(TabBarSystemItem item, int tag);

  const std::string& title() const { return title_; }
  void setTitle(const std::string& t) { title_ = t; }
  const std::shared_ptr<gfx::Image>& image() const { return image_; }
  void setImage(std::shared_ptr<gfx::Image> i) { image_ = std::move(i); }
  int tag() const { return tag_; }
  void setTag(int t) { tag_ = t; }
  // Empty: no badge.
  const std::string& badgeValue() const { return badge_; }
  void setBadgeValue(const std::string& b) { badge_ = b; }
  bool isEnabled() const { return enabled_; }
  // Checked when the button is tapped, so a change applies to the next tap without rebuilding the
  // bar.
  void setEnabled(bool e) { enabled_ = e; }

 private:
  std::string title_;
  std::shared_ptr<gfx::Image> image_;
  int tag_ = 0;
  std::string badge_;
  bool enabled_ = true;
};

// Told of taps after the bar has moved its selection; a call to setSelectedItem from code does not
// reach it.
struct TabBarDelegate {
  virtual ~TabBarDelegate() = default;
  virtual void tabBar_didSelectItem(TabBar*, TabBarItem*) {}
};

// One item's button in the bar.
class TabBarButton : public Control {
  KELVO_CLASS_NAMED("UITabBarButton", Control)
 public:
  explicit TabBarButton(std::shared_ptr<TabBarItem> item) : item_(std::move(item)) {}
  const std::shared_ptr<TabBarItem>& item() const { return item_; }
  void drawRect(gfx::Context& context) override;
  void inspectProperties(std::vector<std::string>& out) const override;
  std::vector<std::string> inspectTexts() const override { return {item_->title()}; }

 private:
  std::shared_ptr<TabBarItem> item_;
};

class TabBar : public View {
  KELVO_CLASS_NAMED("UITabBar", View)
 public:
  // 431 + 49 = 480, the bottom edge of a 320 x 480 screen.
  TabBar() : TabBar(gfx::RectMake(0, 431, 320, 49)) {}
  explicit TabBar(const gfx::Rect& frame);

  const std::vector<std::shared_ptr<TabBarItem>>& items() const { return items_; }
  void setItems_animated(std::vector<std::shared_ptr<TabBarItem>> items, bool animated);
  TabBarItem* selectedItem() const { return selected_; }
  void setSelectedItem(TabBarItem* item);
  TabBarDelegate* delegate() const { return delegate_; }
  void setDelegate(TabBarDelegate* d) { delegate_ = d; }
  // The button showing item i (in order).
  TabBarButton* buttonAtIndex(std::size_t i) const { return i < buttons_.size() ? buttons_[i].get() : nullptr; }

  void layoutSubviews() override;
  void drawRect(gfx::Context& context) override;

 private:
  std::vector<std::shared_ptr<TabBarItem>> items_;
  std::vector<std::shared_ptr<TabBarButton>> buttons_;
  // Not owned; setItems_animated clears it when the new list lacks the item.
  TabBarItem* selected_ = nullptr;
  TabBarDelegate* delegate_ = nullptr;
};

}  // namespace ui
