/*
 * Stores the scroll position as the bounds origin, so moving the content means changing the
 * bounds. The other scrolling methods work out a target and end in setContentOffset, which informs
 * the subclass hook, then the observers, then the delegate. An unchanged offset informs no one.
 */
#include "ui/ScrollView.h"

#include <algorithm>

#include "gfx/Number.h"

namespace ui {

void ScrollView::setContentOffset(const gfx::Point& offset) {
  gfx::Rect b = bounds();
  if (b.origin == offset) return;
  b.origin = offset;
  setBounds(b);
  contentOffsetChanged();
  // Works on a copy, so an observer may add or remove observers while the loop runs.
  auto observers = observers_;
  for (auto& [id, f] : observers) f(offset);
  if (delegate_) delegate_->scrollViewDidScroll(this);
}

void ScrollView::setContentOffset_animated(const gfx::Point& offset, bool animated) {
  setContentOffset(offset);
  if (animated && delegate_) delegate_->scrollViewDidEndScrollingAnimation(this);
}

gfx::Point ScrollView::maximumContentOffset() const {
  gfx::Size b = bounds().size;
  return {std::max(0.0f, contentSize_.width + contentInset_.right - b.width),
          std::max(0.0f, contentSize_.height + contentInset_.bottom - b.height)};
}

void ScrollView::scrollRectToVisible_animated(const gfx::Rect& rect, bool animated) {
  gfx::Rect b = bounds();
  gfx::Point o = b.origin;
  // The far edge comes first and the near edge second, so a rect larger than the view shows its
  // start. In a view 100 high at offset 0, a rect from y 150 to 190 gives offset 90.
  if (gfx::RectGetMaxY(rect) > o.y + b.size.height) o.y = gfx::RectGetMaxY(rect) - b.size.height;
  if (rect.origin.y < o.y) o.y = rect.origin.y;
  if (gfx::RectGetMaxX(rect) > o.x + b.size.width) o.x = gfx::RectGetMaxX(rect) - b.size.width;
  if (rect.origin.x < o.x) o.x = rect.origin.x;
  gfx::Point max = maximumContentOffset();
  o.x = std::clamp(o.x, -contentInset_.left, max.x);
  o.y = std::clamp(o.y, -contentInset_.top, max.y);
  setContentOffset_animated(o, animated);
}

void ScrollView::setZoomScale(float scale) {
  // If the maximum lies below the minimum, the minimum wins and clamp still gets ordered bounds.
  zoomScale_ = std::clamp(scale, minimumZoomScale_, std::max(minimumZoomScale_, maximumZoomScale_));
  if (delegate_) delegate_->scrollViewDidZoom(this);
}

int ScrollView::addContentOffsetObserver(std::function<void(const gfx::Point&)> observer) {
  observers_[nextObserver_] = std::move(observer);
  return nextObserver_++;
}

void ScrollView::removeContentOffsetObserver(int id) { observers_.erase(id); }

void ScrollView::inspectProperties(std::vector<std::string>& out) const {
  gfx::Point o = contentOffset();
  if (o.x != 0 || o.y != 0) out.push_back("offset=" + gfx::formatNumber(o.x) + "," + gfx::formatNumber(o.y));
  View::inspectProperties(out);
}

}  // namespace ui
