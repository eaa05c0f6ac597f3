/*
 * Keeps the view tree, its geometry and the walks over it: layout, hit testing, window notices and
 * coordinate conversion. The stored frame is untransformed; the visible frame, the centre and the
 * mapping to the superview are worked out from it on demand. A size change marks the view for
 * layout and resizes its subviews at once, while layoutSubviews waits for layoutIfNeeded. Subviews
 * are ordered back to front, so hit testing starts at the end of the list.
 */
#include "ui/View.h"

#include <algorithm>

#include "gfx/Number.h"
#include "ns/Log.h"
#include "ui/Window.h"

namespace ui {

std::string describeRect(const gfx::Rect& r) {
  return "{" + gfx::formatNumber(r.origin.x) + "," + gfx::formatNumber(r.origin.y) + "," +
         gfx::formatNumber(r.size.width) + "," + gfx::formatNumber(r.size.height) + "}";
}

View::View() = default;
View::View(const gfx::Rect& frame) : frame_(frame) {}

// Subviews may outlive this view through other shared pointers, so their raw back pointers are
// cleared.
View::~View() {
  for (auto& v : subviews_) v->superview_ = nullptr;
}

// Centres the untransformed size on the origin, transforms it and moves it to the centre. A 100x50
// view at (0,0) scaled by 2 reports {-50,-25,200,100}.
gfx::Rect View::frame() const {
  if (transform_.isIdentity()) return frame_;
  gfx::Point c = center();
  auto t = gfx::AffineTransform::makeTranslation(-frame_.size.width / 2, -frame_.size.height / 2)
               .concat(transform_)
               .concat(gfx::AffineTransform::makeTranslation(c.x, c.y));
  return t.applyToRect({{0, 0}, frame_.size});
}

void View::setFrame(const gfx::Rect& frame) {
  gfx::Size old = frame_.size;
  if (transform_.isIdentity()) {
    frame_ = frame;
  } else {
    // With a transform the platform keeps the bounds and moves the centre.
    gfx::Point c{gfx::RectGetMidX(frame), gfx::RectGetMidY(frame)};
    // The requested size is dropped here, so no size change follows.
    frame_.origin = {c.x - frame_.size.width / 2, c.y - frame_.size.height / 2};
  }
  if (!(old == frame_.size)) frameSizeChanged(old);
}

// Resizes about a fixed centre: a 100x100 view at (0,0) given 60x60 bounds ends up at (20,20). A
// change of origin alone marks neither layout nor display.
void View::setBounds(const gfx::Rect& bounds) {
  gfx::Size old = frame_.size;
  gfx::Point c = center();
  boundsOrigin_ = bounds.origin;
  frame_.size = bounds.size;
  frame_.origin = {c.x - bounds.size.width / 2, c.y - bounds.size.height / 2};
  if (!(old == frame_.size)) frameSizeChanged(old);
}

gfx::Point View::center() const {
  return {frame_.origin.x + frame_.size.width / 2, frame_.origin.y + frame_.size.height / 2};
}

void View::setCenter(const gfx::Point& c) {
  frame_.origin = {c.x - frame_.size.width / 2, c.y - frame_.size.height / 2};
}

void View::setTransform(const gfx::AffineTransform& t) { transform_ = t; }

void View::setHidden(bool hidden) { hidden_ = hidden; }
void View::setAlpha(float alpha) { alpha_ = std::clamp(alpha, 0.0f, 1.0f); }
void View::setBackgroundColor(const gfx::Color& color) {
  backgroundColor_ = color;
  setNeedsDisplay();
}

// Runs once frame_ holds the new size, which autoresizeSubviews compares with the old one.
void View::frameSizeChanged(const gfx::Size& oldSize) {
  setNeedsLayout();
  setNeedsDisplay();
  if (autoresizesSubviews_) autoresizeSubviews(oldSize);
}

void View::autoresizeSubviews(const gfx::Size& oldSize) {
  gfx::Size now = frame_.size;
  // Each flexible part takes a share of the change in proportion to its old size.
  auto resize = [](float pos, float len, float old, float now, bool flexBefore, bool flexLen, bool flexAfter) {
    // Growing from 100 to 200 with pos 10 and len 80: a flexible length alone becomes 180. With a
    // flexible leading margin too, sum is 90, so pos gains 11.1 and len 88.9, and the trailing
    // margin stays 10.
    float delta = now - old;
    float after = old - pos - len;
    float sum = (flexBefore ? pos : 0) + (flexLen ? len : 0) + (flexAfter ? after : 0);
    int count = (flexBefore ? 1 : 0) + (flexLen ? 1 : 0) + (flexAfter ? 1 : 0);
    if (count == 0) return std::pair<float, float>{pos, len};
    // When the flexible parts add up to zero there are no proportions to follow, so they split the
    // change equally; this also avoids dividing by zero.
    auto share = [&](float part) { return sum > 0 ? delta * part / sum : delta / static_cast<float>(count); };
    if (flexBefore) pos += share(pos);
    if (flexLen) len += share(len);
    return std::pair<float, float>{pos, len};
  };
  for (auto& v : subviews_) {
    unsigned m = v->autoresizingMask_;
    if (m == kViewAutoresizingNone) continue;
    gfx::Rect f = v->frame();
    auto [x, w] = resize(f.origin.x, f.size.width, oldSize.width, now.width, m & kViewAutoresizingFlexibleLeftMargin,
                         m & kViewAutoresizingFlexibleWidth, m & kViewAutoresizingFlexibleRightMargin);
    auto [y, h] = resize(f.origin.y, f.size.height, oldSize.height, now.height, m & kViewAutoresizingFlexibleTopMargin,
                         m & kViewAutoresizingFlexibleHeight, m & kViewAutoresizingFlexibleBottomMargin);
    // Goes through setFrame so that a subview whose size changes resizes its own subviews in turn.
    v->setFrame(gfx::RectMake(x, y, w, h));
  }
}

void View::addSubview(std::shared_ptr<View> view) {
  insertSubview_atIndex(std::move(view), static_cast<int>(subviews_.size()));
}

void View::insertSubview_atIndex(std::shared_ptr<View> view, int index) {
  if (!view || view.get() == this) {
    ns::Log("View insertSubview: no view to add");
    return;
  }
  // Adding an ancestor would make a cycle, and the walks up and down the tree would not end.
  if (isDescendantOfView(view.get())) {
    ns::Log("View insertSubview: a view cannot contain its own ancestor");
    return;
  }
  // Read before detaching, which would make window() null.
  Window* oldWindow = view->window();
  if (view->superview_ == this) {
    // Moving within the same superview: adjust the index for the removal.
    auto it = std::find(subviews_.begin(), subviews_.end(), view);
    int old = static_cast<int>(it - subviews_.begin());
    subviews_.erase(it);
    // Moving A to index 2 in [A,B,C] first leaves [B,C], so the index drops to 1 and the result is
    // [B,A,C].
    if (old < index) --index;
  } else {
    if (view->superview_) view->removeFromSuperview();
    view->willMoveToSuperview(this);
  }
  // Out-of-range indexes go to the nearest end.
  index = std::clamp(index, 0, static_cast<int>(subviews_.size()));
  subviews_.insert(subviews_.begin() + index, view);
  // Must be read before superview_ is set. Reordering within the same superview runs no hooks.
  bool moved = view->superview_ != this;
  view->superview_ = this;
  if (moved) {
    view->didMoveToSuperview();
    didAddSubview(view.get());
    if (view->window() != oldWindow) view->notifyMovedToWindow();
  }
  setNeedsLayout();
}

// An unknown sibling puts the view in front of all the others.
void View::insertSubview_aboveSubview(std::shared_ptr<View> view, const View* sibling) {
  for (std::size_t i = 0; i < subviews_.size(); ++i)
    if (subviews_[i].get() == sibling) return insertSubview_atIndex(std::move(view), static_cast<int>(i) + 1);
  addSubview(std::move(view));
}

void View::insertSubview_belowSubview(std::shared_ptr<View> view, const View* sibling) {
  for (std::size_t i = 0; i < subviews_.size(); ++i)
    if (subviews_[i].get() == sibling) return insertSubview_atIndex(std::move(view), static_cast<int>(i));
  addSubview(std::move(view));
}

void View::removeFromSuperview() {
  View* parent = superview_;
  if (!parent) return;
  auto self = shared_from_this();  // stays alive through the hooks
  // The focus, the window check and the two "will" hooks come first because they need the view
  // still attached; the "did" hooks follow once superview_ is null.
  bool hadWindow = window() != nullptr;
  if (isFirstResponder()) resignFirstResponder();
  parent->willRemoveSubview(this);
  willMoveToSuperview(nullptr);
  auto& list = parent->subviews_;
  list.erase(std::remove(list.begin(), list.end(), self), list.end());
  superview_ = nullptr;
  didMoveToSuperview();
  if (hadWindow) notifyMovedToWindow();
  parent->setNeedsLayout();
}

// Tells the view before its subviews. The loop walks a copy because a hook may change the list.
void View::notifyMovedToWindow() {
  didMoveToWindow();
  for (auto& v : std::vector<std::shared_ptr<View>>(subviews_)) v->notifyMovedToWindow();
}

// Reorders without hooks or a layout mark; the last subview is the frontmost.
void View::bringSubviewToFront(const View* view) {
  auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](auto& v) { return v.get() == view; });
  if (it == subviews_.end()) return;
  auto v = *it;
  subviews_.erase(it);
  subviews_.push_back(v);
}

void View::sendSubviewToBack(const View* view) {
  auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](auto& v) { return v.get() == view; });
  if (it == subviews_.end()) return;
  auto v = *it;
  subviews_.erase(it);
  subviews_.insert(subviews_.begin(), v);
}

Window* View::window() const {
  for (const View* v = this; v; v = v->superview_)
    if (auto* w = dynamic_cast<const Window*>(v)) return const_cast<Window*>(w);
  return nullptr;
}

// Tags default to 0, so searching for 0 returns the first untagged view, often this one.
View* View::viewWithTag(int tag) {
  if (tag_ == tag) return this;
  for (auto& v : subviews_)
    if (View* found = v->viewWithTag(tag)) return found;
  return nullptr;
}

bool View::isDescendantOfView(const View* view) const {
  for (const View* v = this; v; v = v->superview_)
    if (v == view) return true;
  return false;
}

// With bounds origin (0,10), size 100x100 and centre (50,50), the point (0,10) maps to (0,0) in
// the superview.
gfx::AffineTransform View::transformToSuperview() const {
  // Bounds coordinates -> centre-relative -> transformed -> superview coordinates.
  gfx::Point c = center();
  return gfx::AffineTransform::makeTranslation(-boundsOrigin_.x - frame_.size.width / 2,
                                               -boundsOrigin_.y - frame_.size.height / 2)
      .concat(transform_)
      .concat(gfx::AffineTransform::makeTranslation(c.x, c.y));
}

// Applies the innermost mapping first and stops at the view without a superview, whose own frame
// and transform are left out.
static gfx::AffineTransform toRoot(const View* v) {
  gfx::AffineTransform t;
  for (; v && v->superview(); v = v->superview()) t = t.concat(v->transformToSuperview());
  return t;
}

// Goes through root coordinates, so both views must belong to the same tree.
gfx::Point View::convertPoint_toView(const gfx::Point& p, const View* view) const {
  gfx::Point root = toRoot(this).applyToPoint(p);
  return view ? toRoot(view).invert().applyToPoint(root) : root;
}

gfx::Point View::convertPoint_fromView(const gfx::Point& p, const View* view) const {
  gfx::Point root = view ? toRoot(view).applyToPoint(p) : p;
  return toRoot(this).invert().applyToPoint(root);
}

// Joins both mappings before touching the rectangle; mapping it in two steps could enlarge it when
// a view is rotated.
gfx::Rect View::convertRect_toView(const gfx::Rect& r, const View* view) const {
  gfx::AffineTransform t = toRoot(this);
  if (view) t = t.concat(toRoot(view).invert());
  return t.applyToRect(r);
}

gfx::Rect View::convertRect_fromView(const gfx::Rect& r, const View* view) const {
  gfx::AffineTransform t = view ? toRoot(view) : gfx::AffineTransform();
  return t.concat(toRoot(this).invert()).applyToRect(r);
}

void View::drawRect(gfx::Context&) {}

void View::layoutIfNeeded() {
  if (needsLayout_) {
    // Cleared first so that a setNeedsLayout made during layoutSubviews survives for the next
    // pass.
    needsLayout_ = false;
    layoutSubviews();
  }
  // Subviews are visited even when this view was not marked, since marks are not passed upwards.
  for (auto& v : std::vector<std::shared_ptr<View>>(subviews_)) v->layoutIfNeeded();
}

gfx::Size View::sizeThatFits(const gfx::Size&) const { return frame_.size; }

void View::sizeToFit() {
  gfx::Rect f = frame();
  f.size = sizeThatFits(f.size);
  setFrame(f);
}

// A view that is hidden, disabled, nearly transparent or missed by the point rules out its whole
// subtree, so a subview's part outside its superview's bounds gets no hits by default.
View* View::hitTest_withEvent(const gfx::Point& point, Event* event) {
  if (hidden_ || !userInteractionEnabled_ || alpha_ < 0.01f) return nullptr;
  if (!pointInside_withEvent(point, event)) return nullptr;
  for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
    View* sub = it->get();
    // The inverse mapping takes the point from this view's coordinates into the subview's.
    gfx::Point p = sub->transformToSuperview().invert().applyToPoint(point);
    if (View* hit = sub->hitTest_withEvent(p, event)) return hit;
  }
  return this;
}

bool View::pointInside_withEvent(const gfx::Point& point, Event*) { return gfx::RectContainsPoint(bounds(), point); }

// A controller set as viewDelegate_ comes before the superview in the chain.
Responder* View::nextResponder() const {
  if (viewDelegate_) return viewDelegate_;
  return superview_;
}

// Lists only values that differ from the defaults.
void View::inspectProperties(std::vector<std::string>& out) const {
  if (hidden_) out.push_back("hidden");
  if (alpha_ < 1) out.push_back("alpha=" + gfx::formatNumber(alpha_));
  if (tag_) out.push_back("tag=" + std::to_string(tag_));
  if (!accessibilityLabel_.empty()) out.push_back("accessibilityLabel=\"" + accessibilityLabel_ + "\"");
}

}  // namespace ui
