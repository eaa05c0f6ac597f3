#pragma once
// The navigation bar and what it shows: ui::BarButtonItem (a button's model,
// shown by bars as a ui::Button), ui::NavigationItem (title and buttons of one
// screen) and ui::NavigationBar (a 44-point bar with a stack of items; the
// item below the top one gives the back button). The bar rebuilds its
// subviews whenever an item changes. Its delegate is not owned.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gfx/Image.h"
#include "ui/Button.h"
#include "ui/Control.h"

namespace ui {

class NavigationBar;

// A bar that shows bar button items and rebuilds when one changes.
struct BarItemOwner {
  virtual ~BarItemOwner() = default;
  virtual void barItemChanged() = 0;
};

enum BarButtonItemStyle { kBarButtonItemStylePlain = 0, kBarButtonItemStyleBordered, kBarButtonItemStyleDone };
enum BarButtonSystemItem {
  kBarButtonSystemItemDone = 0,
  kBarButtonSystemItemCancel,
  kBarButtonSystemItemEdit,
  kBarButtonSystemItemSave,
  kBarButtonSystemItemAdd,
  kBarButtonSystemItemFlexibleSpace,
  kBarButtonSystemItemFixedSpace,
  kBarButtonSystemItemCompose,
  kBarButtonSystemItemReply,
  kBarButtonSystemItemAction,
  kBarButtonSystemItemOrganize,
  kBarButtonSystemItemBookmarks,
  kBarButtonSystemItemSearch,
  kBarButtonSystemItemRefresh,
  kBarButtonSystemItemStop,
  kBarButtonSystemItemCamera,
  kBarButtonSystemItemTrash,
  kBarButtonSystemItemPlay,
  kBarButtonSystemItemPause,
  kBarButtonSystemItemRewind,
  kBarButtonSystemItemFastForward,
};
enum BarStyle { kBarStyleDefault = 0, kBarStyleBlack = 1, kBarStyleBlackOpaque = 1, kBarStyleBlackTranslucent = 2 };

class BarButtonItem : public ns::Object {
  KELVO_CLASS_NAMED("UIBarButtonItem", ns::Object)
 public:
  BarButtonItem(const std::string& title, BarButtonItemStyle style, const void* target, Action action);
  BarButtonItem(std::shared_ptr<gfx::Image> image, BarButtonItemStyle style, const void* target, Action action);
  BarButtonItem(BarButtonSystemItem systemItem, const void* target, Action action);
  explicit BarButtonItem(std::shared_ptr<View> customView);

  const std::string& title() const { return title_; }
  void setTitle(const std::string& title);
  const std::shared_ptr<gfx::Image>& image() const { return image_; }
  void setImage(std::shared_ptr<gfx::Image> image);
  BarButtonItemStyle style() const { return style_; }
  void setStyle(BarButtonItemStyle style);
  std::optional<BarButtonSystemItem> systemItem() const { return systemItem_; }
  const std::shared_ptr<View>& customView() const { return customView_; }
  void setCustomView(std::shared_ptr<View> view);
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled);
  float width() const { return width_; }
  void setWidth(float w) { width_ = w; }
  int tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }
  const void* target() const { return target_; }
  void setTarget_action(const void* target, Action action);
  // What a tap does: runs the action with this item as sender.
  void performAction();
  // The title a bar shows: the title, else the system item's word ("Done", "Cancel", ...).
  std::string displayTitle() const;
  bool isSpace() const;

  // The bar showing the item, told of changes (set by bars, cleared when they go).
  void setOwner(BarItemOwner* bar) { owner_ = bar; }
  BarItemOwner* owner() const { return owner_; }

 private:
  void changed();
  std::string title_;
  std::shared_ptr<gfx::Image> image_;
  BarButtonItemStyle style_ = kBarButtonItemStylePlain;
  std::optional<BarButtonSystemItem> systemItem_;
  std::shared_ptr<View> customView_;
  bool enabled_ = true;
  float width_ = 0;
  int tag_ = 0;
  const void* target_ = nullptr;
  Action action_;
  BarItemOwner* owner_ = nullptr;
};

class NavigationItem : public ns::Object {
  KELVO_CLASS_NAMED("UINavigationItem", ns::Object)
 public:
  explicit NavigationItem(const std::string& title = "") : title_(title) {}

  const std::string& title() const { return title_; }
  void setTitle(const std::string& title);
  const std::string& prompt() const { return prompt_; }
  void setPrompt(const std::string& prompt);
  const std::shared_ptr<View>& titleView() const { return titleView_; }
  void setTitleView(std::shared_ptr<View> view);
  const std::shared_ptr<BarButtonItem>& leftBarButtonItem() const { return left_; }
  void setLeftBarButtonItem(std::shared_ptr<BarButtonItem> item);
  void setLeftBarButtonItem_animated(std::shared_ptr<BarButtonItem> item, bool) {
    setLeftBarButtonItem(std::move(item));
  }
  const std::shared_ptr<BarButtonItem>& rightBarButtonItem() const { return right_; }
  void setRightBarButtonItem(std::shared_ptr<BarButtonItem> item);
  void setRightBarButtonItem_animated(std::shared_ptr<BarButtonItem> item, bool) {
    setRightBarButtonItem(std::move(item));
  }
  // The back button this item gives the next screen (its title by default).
  const std::shared_ptr<BarButtonItem>& backBarButtonItem() const { return back_; }
  void setBackBarButtonItem(std::shared_ptr<BarButtonItem> item);
  bool hidesBackButton() const { return hidesBackButton_; }
  void setHidesBackButton(bool on);
  void setHidesBackButton_animated(bool on, bool) { setHidesBackButton(on); }

  void setOwner(NavigationBar* bar) { owner_ = bar; }

 private:
  void changed();
  std::string title_, prompt_;
  std::shared_ptr<View> titleView_;
  std::shared_ptr<BarButtonItem> left_, right_, back_;
  bool hidesBackButton_ = false;
  NavigationBar* owner_ = nullptr;
};

struct NavigationBarDelegate {
  virtual ~NavigationBarDelegate() = default;
  // The user tapped the back button.
  virtual void navigationBarBackButtonTapped(NavigationBar*) {}
};

// A button standing for a bar button item inside a bar.
class BarButton : public Button {
  KELVO_CLASS_NAMED("UINavigationButton", Button)
 public:
  explicit BarButton(std::shared_ptr<BarButtonItem> item, bool back = false);
  const std::shared_ptr<BarButtonItem>& item() const { return item_; }
  bool isBackButton() const { return back_; }
  void drawRect(gfx::Context& context) override;

 private:
  std::shared_ptr<BarButtonItem> item_;
  bool back_;
};

class NavigationBar : public View, public BarItemOwner {
  KELVO_CLASS_NAMED("UINavigationBar", View)
 public:
  NavigationBar() : NavigationBar(gfx::RectMake(0, 0, 320, 44)) {}
  explicit NavigationBar(const gfx::Rect& frame);
  ~NavigationBar() override;

  BarStyle barStyle() const { return barStyle_; }
  void setBarStyle(BarStyle style);
  const gfx::Color& tintColor() const { return tintColor_; }
  void setTintColor(const gfx::Color& c);
  bool isTranslucent() const { return translucent_; }
  void setTranslucent(bool on) { translucent_ = on; }

  const std::vector<std::shared_ptr<NavigationItem>>& items() const { return items_; }
  void setItems_animated(std::vector<std::shared_ptr<NavigationItem>> items, bool animated);
  void pushNavigationItem_animated(std::shared_ptr<NavigationItem> item, bool animated);
  std::shared_ptr<NavigationItem> popNavigationItemAnimated(bool animated);
  NavigationItem* topItem() const { return items_.empty() ? nullptr : items_.back().get(); }
  NavigationItem* backItem() const { return items_.size() < 2 ? nullptr : items_[items_.size() - 2].get(); }
  NavigationBarDelegate* delegate() const { return delegate_; }
  void setDelegate(NavigationBarDelegate* d) { delegate_ = d; }

  // The views of the top item (null when not shown).
  BarButton* backButton() const { return backButton_.get(); }
  BarButton* leftButton() const { return leftButton_.get(); }
  BarButton* rightButton() const { return rightButton_.get(); }
  Label* titleLabel() const { return titleLabel_.get(); }
  // Rebuilds the subviews from the top item.
  void itemsChanged();
  void barItemChanged() override { itemsChanged(); }

  void layoutSubviews() override;
  void drawRect(gfx::Context& context) override;
  gfx::Size sizeThatFits(const gfx::Size& size) const override { return {size.width > 0 ? size.width : 320, 44}; }

 private:
  BarStyle barStyle_ = kBarStyleDefault;
  gfx::Color tintColor_ = gfx::Color::clearColor();
  bool translucent_ = false;
  std::vector<std::shared_ptr<NavigationItem>> items_;
  NavigationBarDelegate* delegate_ = nullptr;
  std::shared_ptr<BarButton> backButton_, leftButton_, rightButton_;
  std::shared_ptr<Label> titleLabel_;
  std::shared_ptr<View> titleView_;
  float titleViewWidth_ = 0;        // the width its owner gave it
  float titleViewPlacedWidth_ = 0;  // the width the last layout left it
};

// The colours bars draw with for a style and tint (top and bottom of the gradient).
gfx::Color barTopColor(BarStyle style, const gfx::Color& tint);
gfx::Color barBottomColor(BarStyle style, const gfx::Color& tint);

}  // namespace ui
