/*
 * Keeps a stack of navigation items and turns the top one into buttons, a title and their frames.
 * A navigation item's setter stores the value and tells its owner, the bar, which rebuilds its
 * views in itemsChanged and places them in layoutSubviews. The item below the top counts as well,
 * since it supplies the back button. Taps on a side button run the item's action, while the back
 * button asks the delegate, or pops when there is none. Items are shared, so ownership must be set
 * and cleared as they come and go.
 */
#include "ui/NavigationBar.h"

#include <algorithm>
#include <cmath>

#include "ns/Log.h"
#include "ui/Drawing.h"

namespace ui {

namespace {
// A bar button is its title's width and margins, kept to this range.
constexpr float kBarButtonNarrowest = 50, kBarButtonWidest = 110;
}  // namespace

// ---- BarButtonItem

BarButtonItem::BarButtonItem(const std::string& title, BarButtonItemStyle style, const void* target, Action action)
    : title_(title), style_(style), target_(target), action_(std::move(action)) {}
BarButtonItem::BarButtonItem(std::shared_ptr<gfx::Image> image, BarButtonItemStyle style, const void* target,
                             Action action)
    : image_(std::move(image)), style_(style), target_(target), action_(std::move(action)) {}
// Done and Save get the emphasized style, the other system items the bordered one. No title is
// stored; displayTitle derives it from systemItem_.
BarButtonItem::BarButtonItem(BarButtonSystemItem systemItem, const void* target, Action action)
    : style_(systemItem == kBarButtonSystemItemDone || systemItem == kBarButtonSystemItemSave
                 ? kBarButtonItemStyleDone
                 : kBarButtonItemStyleBordered),
      systemItem_(systemItem),
      target_(target),
      action_(std::move(action)) {}
BarButtonItem::BarButtonItem(std::shared_ptr<View> customView) : customView_(std::move(customView)) {}

void BarButtonItem::changed() {
  // An item that is on no bar has no owner, and its setters just store the value.
  if (owner_) owner_->barItemChanged();
}
void BarButtonItem::setTitle(const std::string& title) {
  title_ = title;
  changed();
}
void BarButtonItem::setImage(std::shared_ptr<gfx::Image> image) {
  image_ = std::move(image);
  changed();
}
void BarButtonItem::setStyle(BarButtonItemStyle style) {
  style_ = style;
  changed();
}
void BarButtonItem::setCustomView(std::shared_ptr<View> view) {
  customView_ = std::move(view);
  changed();
}
void BarButtonItem::setEnabled(bool enabled) {
  enabled_ = enabled;
  changed();
}
// No change is reported, as nothing visible differs: performAction reads action_ at the moment of
// the tap, so a button already on the bar runs the new one.
void BarButtonItem::setTarget_action(const void* target, Action action) {
  target_ = target;
  action_ = std::move(action);
}

void BarButtonItem::performAction() {
  // Checked here as well as on the button, so a direct call cannot run a disabled item's action.
  if (!enabled_) return;
  if (!action_) {
    ns::Log("BarButtonItem \"%@\": no action", displayTitle());
    return;
  }
  auto action = action_;  // the action may replace itself
  action(this);
}

std::string BarButtonItem::displayTitle() const {
  // A title of its own wins over the system name. An item with neither, such as a picture item,
  // gives an empty string.
  if (!title_.empty() || !systemItem_) return title_;
  switch (*systemItem_) {
    case kBarButtonSystemItemDone: return "Done";
    case kBarButtonSystemItemCancel: return "Cancel";
    case kBarButtonSystemItemEdit: return "Edit";
    case kBarButtonSystemItemSave: return "Save";
    case kBarButtonSystemItemAdd: return "+";
    case kBarButtonSystemItemCompose: return "Compose";
    case kBarButtonSystemItemReply: return "Reply";
    case kBarButtonSystemItemAction: return "Action";
    case kBarButtonSystemItemOrganize: return "Organize";
    case kBarButtonSystemItemBookmarks: return "Bookmarks";
    case kBarButtonSystemItemSearch: return "Search";
    case kBarButtonSystemItemRefresh: return "Refresh";
    case kBarButtonSystemItemStop: return "Stop";
    case kBarButtonSystemItemCamera: return "Camera";
    case kBarButtonSystemItemTrash: return "Trash";
    case kBarButtonSystemItemPlay: return "Play";
    case kBarButtonSystemItemPause: return "Pause";
    case kBarButtonSystemItemRewind: return "Rewind";
    case kBarButtonSystemItemFastForward: return "FastForward";
    default: return "";
  }
}

bool BarButtonItem::isSpace() const {
  // The optional is tested first, because it is empty for items made from a title, picture or
  // view.
  return systemItem_ &&
         (*systemItem_ == kBarButtonSystemItemFlexibleSpace || *systemItem_ == kBarButtonSystemItemFixedSpace);
}

// ---- NavigationItem

void NavigationItem::changed() {
  // Rebuilds the bar even when this item is not on top, which is needed because the title of the
  // item below is the back button's text.
  if (owner_) owner_->itemsChanged();
}
void NavigationItem::setTitle(const std::string& title) {
  title_ = title;
  changed();
}
void NavigationItem::setPrompt(const std::string& prompt) {
  prompt_ = prompt;
  changed();
}
void NavigationItem::setTitleView(std::shared_ptr<View> view) {
  titleView_ = std::move(view);
  changed();
}
void NavigationItem::setLeftBarButtonItem(std::shared_ptr<BarButtonItem> item) {
  left_ = std::move(item);
  changed();
}
void NavigationItem::setRightBarButtonItem(std::shared_ptr<BarButtonItem> item) {
  right_ = std::move(item);
  changed();
}
void NavigationItem::setBackBarButtonItem(std::shared_ptr<BarButtonItem> item) {
  back_ = std::move(item);
  changed();
}
void NavigationItem::setHidesBackButton(bool on) {
  hidesBackButton_ = on;
  changed();
}

// ---- BarButton

BarButton::BarButton(std::shared_ptr<BarButtonItem> item, bool back)
    : Button(kButtonTypeCustom), item_(std::move(item)), back_(back) {
  // The font first: each change lays the title out again, and only this size is ever shown.
  setFont(gfx::Font::boldSystemFontOfSize(12));
  // The button copies title, picture and enabled state from the item once, here. A later change to
  // the item shows only when a new button is made from it.
  setTitle_forState(item_->displayTitle(), kControlStateNormal);
  if (item_->image()) {
    setImage_forState(item_->image(), kControlStateNormal);
    // A picture button has no text to be found by: it is known by its picture's name.
    std::string name = item_->image()->name();
    // "add.png" becomes "add"; a name that is nothing but ".png" is left alone, as it would end up
    // empty.
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0) name.resize(name.size() - 4);
    setAccessibilityLabel(name);
  }
  // A disabled button is drawn faded, so that it does not look as if it could be tapped.
  setTitleColor_forState(gfx::Color::colorWithWhite_alpha(1, 0.4f), kControlStateDisabled);
  setEnabled(item_->isEnabled());
  // The back button's wider left margin keeps the title clear of the point, which reaches 12 into
  // the button.
  setContentEdgeInsets({0, back ? 14.0f : 8.0f, 0, 8});
}

void BarButton::drawRect(gfx::Context& c) {
  // A plain item shows its title or picture without a shape, but a back button gets its outline
  // even when its item is plain.
  if (item_->style() == kBarButtonItemStylePlain && !back_) return;
  gfx::Rect b = gfx::RectInset(bounds(), 0.5f, 0.5f);
  c.beginPath();
  if (back_) {
    // A button with a pointed left end.
    float mid = gfx::RectGetMidY(b), x1 = gfx::RectGetMaxX(b), y1 = gfx::RectGetMaxY(b);
    // Starts at the tip, half way down the left edge, and goes clockwise. The slopes end 12 in
    // from the left, and the right corners are rounded over 4 points, with the corner itself as
    // the curve's control point.
    c.moveToPoint(b.origin.x, mid);
    c.addLineToPoint(b.origin.x + 12, b.origin.y);
    c.addLineToPoint(x1 - 4, b.origin.y);
    c.addQuadCurveToPoint(x1, b.origin.y, x1, b.origin.y + 4);
    c.addLineToPoint(x1, y1 - 4);
    c.addQuadCurveToPoint(x1, y1, x1 - 4, y1);
    c.addLineToPoint(b.origin.x + 12, y1);
    c.closePath();
  } else {
    addRoundedRect(c, b, 5);
  }
  bool done = item_->style() == kBarButtonItemStyleDone;
  // Halves the alphas when disabled: the blue fill goes from 1 to 0.5, the bordered one from 0.15
  // to 0.075. The highlighted fill comes first in the choice and is not faded.
  const float fade = isEnabled() ? 1.0f : 0.5f;
  c.setFillColorWithColor(isHighlighted() ? gfx::Color::colorWithWhite_alpha(0, 0.4f)
                          : done          ? gfx::Color{0.16f, 0.36f, 0.85f, fade}
                                          : gfx::Color::colorWithWhite_alpha(0, 0.15f * fade));
  c.setStrokeColorWithColor(gfx::Color::colorWithWhite_alpha(0, 0.45f * fade));
  c.setLineWidth(1);
  c.fillStrokePath(false);
}

// ---- NavigationBar

gfx::Color barTopColor(BarStyle style, const gfx::Color& tint) {
  // A tint with any alpha replaces the style's colours. Its top shade is each channel raised by
  // 0.25 and capped at 1, so 0.9, 0.5, 0.1 becomes 1, 0.75, 0.35.
  if (tint.a > 0)
    return {std::min(1.0f, tint.r + 0.25f), std::min(1.0f, tint.g + 0.25f), std::min(1.0f, tint.b + 0.25f), 1};
  return style == kBarStyleDefault ? gfx::Color{0.69f, 0.74f, 0.80f, 1} : gfx::Color{0.35f, 0.35f, 0.35f, 1};
}
gfx::Color barBottomColor(BarStyle style, const gfx::Color& tint) {
  if (tint.a > 0) return tint;
  return style == kBarStyleDefault ? gfx::Color{0.43f, 0.52f, 0.63f, 1} : gfx::Color{0.05f, 0.05f, 0.05f, 1};
}

NavigationBar::NavigationBar(const gfx::Rect& frame) : View(frame) {
  setAutoresizingMask(kViewAutoresizingFlexibleWidth);
}

NavigationBar::~NavigationBar() {
  // Items can outlive the bar through other holders, and a setter called later would otherwise
  // reach a destroyed owner. A side button's owner is cleared only while it is still this bar,
  // because the item may have moved to another one.
  for (auto& item : items_) {
    item->setOwner(nullptr);
    for (auto* b : {item->leftBarButtonItem().get(), item->rightBarButtonItem().get()})
      if (b && b->owner() == this) b->setOwner(nullptr);
  }
}

void NavigationBar::setBarStyle(BarStyle style) {
  barStyle_ = style;
  setNeedsDisplay();
}
void NavigationBar::setTintColor(const gfx::Color& c) {
  tintColor_ = c;
  setNeedsDisplay();
}

void NavigationBar::setItems_animated(std::vector<std::shared_ptr<NavigationItem>> items, bool) {
  // The old items are released before the new ones are claimed, so an item in both lists ends up
  // owned. The list must hold no null, as its entries are followed unchecked.
  for (auto& item : items_) item->setOwner(nullptr);
  items_ = std::move(items);
  for (auto& item : items_) item->setOwner(this);
  itemsChanged();
}

void NavigationBar::pushNavigationItem_animated(std::shared_ptr<NavigationItem> item, bool) {
  if (!item) return;
  // Has to come before the move below, which leaves item empty.
  item->setOwner(this);
  items_.push_back(std::move(item));
  itemsChanged();
}

std::shared_ptr<NavigationItem> NavigationBar::popNavigationItemAnimated(bool) {
  if (items_.empty()) return nullptr;
  // This copy keeps the item alive after pop_back so that it can be returned. With its owner
  // cleared, later changes to it no longer rebuild this bar. An empty stack answers null, and the
  // last item may be popped too, which leaves a bar without title or buttons.
  auto item = items_.back();
  items_.pop_back();
  item->setOwner(nullptr);
  itemsChanged();
  return item;
}

// Drops the buttons and title made earlier and makes new ones for the top item. Pointers to the
// old ones must not be kept across a change to an item, even one as small as a new title.
void NavigationBar::itemsChanged() {
  // Kept only to compare addresses further down; it is not followed, as the view is released in
  // between.
  const View* previousTitleView = titleView_.get();
  for (auto* v : {static_cast<View*>(backButton_.get()), static_cast<View*>(leftButton_.get()),
                  static_cast<View*>(rightButton_.get()), static_cast<View*>(titleLabel_.get()), titleView_.get()})
    if (v) v->removeFromSuperview();
  backButton_.reset();
  leftButton_.reset();
  rightButton_.reset();
  titleLabel_.reset();
  titleView_.reset();
  NavigationItem* top = topItem();
  if (!top) return;
  // Makes a button and ties its tap to the bar or the item. A back button does not run its item's
  // action: the delegate decides, and without one the bar pops itself. The other buttons look
  // their item up at the tap, so they run whatever action it has by then.
  auto makeButton = [&](const std::shared_ptr<BarButtonItem>& item, bool back) {
    auto button = std::make_shared<BarButton>(item, back);
    item->setOwner(this);
    std::weak_ptr<BarButtonItem> weak = item;
    if (back) {
      button->addTarget_action_forControlEvents(
          this,
          [this](ns::Object*) {
            if (delegate_)
              delegate_->navigationBarBackButtonTapped(this);
            else
              popNavigationItemAnimated(true);
          },
          kControlEventTouchUpInside);
    } else {
      button->addTarget_action_forControlEvents(
          this,
          [weak](ns::Object*) {
            if (auto i = weak.lock()) i->performAction();
          },
          kControlEventTouchUpInside);
    }
    return button;
  };
  // A left item takes the place of the back button. Without one, the back button appears if there
  // is an item below and the top item does not hide it.
  if (top->leftBarButtonItem()) {
    if (auto& custom = top->leftBarButtonItem()->customView())
      titleView_ = nullptr, addSubview(custom);
    else
      addSubview(leftButton_ = makeButton(top->leftBarButtonItem(), false));
  } else if (NavigationItem* below = backItem(); below && !top->hidesBackButton()) {
    auto item = below->backBarButtonItem();
    // Without a back item of its own, the item below lends its title, or "Back" when that is
    // empty. The item made here lives on because the button holds it.
    if (!item)
      item = std::make_shared<BarButtonItem>(below->title().empty() ? "Back" : below->title(),
                                             kBarButtonItemStyleBordered, nullptr, nullptr);
    backButton_ = makeButton(item, true);
    // A title too long for a bar button leaves the back button as "Back", as the platform does, rather
    // than cut in it.
    if (!below->backBarButtonItem() && backButton_->sizeThatFits({0, 0}).width > kBarButtonWidest)
      backButton_ =
          makeButton(std::make_shared<BarButtonItem>("Back", kBarButtonItemStyleBordered, nullptr, nullptr), true);
    addSubview(backButton_);
  }
  if (top->rightBarButtonItem()) {
    if (auto& custom = top->rightBarButtonItem()->customView())
      addSubview(custom);
    else
      addSubview(rightButton_ = makeButton(top->rightBarButtonItem(), false));
  }
  if (top->titleView()) {
    titleView_ = top->titleView();
    // The same view again keeps the width its owner gave it, not the one a narrow bar left.
    if (titleView_.get() != previousTitleView) titleViewWidth_ = titleViewPlacedWidth_ = titleView_->frame().size.width;
    addSubview(titleView_);
  } else {
    // The title is given the full 20 point font and may shrink, so layoutSubviews can hand it a
    // gap narrower than its text.
    titleLabel_ = std::make_shared<Label>();
    titleLabel_->setText(top->title());
    titleLabel_->setFont(gfx::Font::boldSystemFontOfSize(20));
    titleLabel_->setTextAlignment(gfx::kTextAlignmentCenter);
    titleLabel_->setBackgroundColor(gfx::Color::clearColor());
    titleLabel_->setTextColor(gfx::Color::whiteColor());
    titleLabel_->setShadowColor(gfx::Color::colorWithWhite_alpha(0, 0.5f));
    titleLabel_->setAdjustsFontSizeToFitWidth(true);
    addSubview(titleLabel_);
  }
  setNeedsLayout();
  // Laid out at once, so the new views have their frames when the call that changed the item
  // returns.
  layoutSubviews();
}

void NavigationBar::layoutSubviews() {
  gfx::Rect b = bounds();
  // Puts a view 5 in from its side, centred in height, and returns the room it takes with that
  // margin, or 0 for no view. On a 320x44 bar, a right button whose title needs 38 is widened to
  // 50, stands at x 265 and y 7, and returns 55.
  auto place = [&](View* v, bool left) {
    if (!v) return 0.0f;
    gfx::Size s = v->sizeThatFits({0, 0});
    float w = dynamic_cast<BarButton*>(v) ? std::clamp(s.width, kBarButtonNarrowest, kBarButtonWidest) : s.width;
    float h = dynamic_cast<BarButton*>(v) ? 30 : std::min(s.height, b.size.height);
    // A width set on the item replaces the fitted one and may lie outside the usual range of 50 to
    // 110.
    if (auto* bb = dynamic_cast<BarButton*>(v); bb && bb->item()->width() > 0) w = bb->item()->width();
    v->setFrame(gfx::RectMake(left ? 5 : b.size.width - 5 - w, std::floor((b.size.height - h) / 2), w, h));
    return w + 5;
  };
  NavigationItem* top = topItem();
  View* left = backButton_ ? static_cast<View*>(backButton_.get()) : leftButton_.get();
  View* right = rightButton_.get();
  // Custom views have no BarButton, so they are taken from the item itself.
  if (top && top->leftBarButtonItem() && top->leftBarButtonItem()->customView())
    left = top->leftBarButtonItem()->customView().get();
  if (top && top->rightBarButtonItem() && top->rightBarButtonItem()->customView())
    right = top->rightBarButtonItem()->customView().get();
  float lw = place(left, true), rw = place(right, false);
  // The wider side is reserved on both sides, which keeps the title on the bar's centre when only
  // one button is there.
  float side = std::max(lw, rw) + 5;
  if (titleLabel_) {
    // Centred on the bar when it fits there; else moved off the centre into the gap between the buttons.
    float x = side, w = std::max(0.0f, b.size.width - 2 * side);
    const float need = std::ceil(gfx::sizeWithFont(titleLabel_->text(), titleLabel_->font()).width);
    if (need > w) {
      // With a 55 wide left side and no right button on a 320 bar, the centred room is 200. A
      // title needing 240 gets the gap from 60 to 315: it keeps its 240, and x moves from 40 to
      // 60. One needing 300 gets 255, and the label shrinks its text.
      const float lo = lw + 5, hi = b.size.width - rw - 5;
      w = std::max(0.0f, std::min(need, hi - lo));
      // The inner max keeps the upper limit from falling below lo when the buttons leave no gap,
      // since clamp requires its limits in order.
      x = std::clamp(std::floor((b.size.width - w) / 2), lo, std::max(lo, hi - w));
    }
    titleLabel_->setFrame(gfx::RectMake(x, 0, w, b.size.height));
  }
  if (titleView_) {
    // Centred on the bar when it fits; else kept between the buttons, and
    // narrowed to the gap when wider than it.
    gfx::Rect f = titleView_->frame();
    // A width other than the one last placed here was set by the owner and becomes the new wish. A
    // view 200 wide squeezed to 150 still has the wish 200 and widens again when the gap grows; if
    // its owner then sets 120, that takes over.
    if (f.size.width != titleViewPlacedWidth_) titleViewWidth_ = f.size.width;
    const float lo = lw + 5, hi = b.size.width - rw - 5;
    const float w = std::max(0.0f, std::min(titleViewWidth_, hi - lo));
    const float x = std::clamp(std::floor((b.size.width - w) / 2), lo, std::max(lo, hi - w));
    // Remembers the bar's own choice; without it the next layout would take the narrowed width for
    // the owner's wish, and the view could never widen again.
    titleViewPlacedWidth_ = w;
    titleView_->setFrame(gfx::RectMake(x, std::floor((b.size.height - f.size.height) / 2), w, f.size.height));
  }
}

void NavigationBar::drawRect(gfx::Context& c) {
  // The colours are worked out at each draw, so the style and tint setters need only ask for a
  // redraw.
  fillVerticalGradient(c, bounds(), barTopColor(barStyle_, tintColor_), barBottomColor(barStyle_, tintColor_));
}

}  // namespace ui
