#pragma once
// ui::ScrollView: a view whose bounds origin is the content offset, its content
// clipped to its bounds. Scrolling is instant; observers and the delegate (not
// owned) hear every offset change.

#include <functional>
#include <map>

#include "ui/Control.h"
#include "ui/View.h"

namespace ui {

class ScrollView;

struct ScrollViewDelegate {
  virtual ~ScrollViewDelegate() = default;
  virtual void scrollViewDidScroll(ScrollView*) {}
  virtual void scrollViewWillBeginDragging(ScrollView*) {}
  virtual void scrollViewDidEndDragging_willDecelerate(ScrollView*, bool) {}
  virtual void scrollViewDidEndScrollingAnimation(ScrollView*) {}
  virtual void scrollViewDidEndDecelerating(ScrollView*) {}
  virtual void scrollViewDidZoom(ScrollView*) {}
  virtual std::shared_ptr<View> viewForZoomingInScrollView(ScrollView*) { return nullptr; }
};

class ScrollView : public View {
  KELVO_CLASS_NAMED("UIScrollView", View)
 public:
  // A scroll view shows its content through its bounds only: rows scrolled out of it are not drawn.
  ScrollView() { setClipsToBounds(true); }
  explicit ScrollView(const gfx::Rect& frame) : View(frame) { setClipsToBounds(true); }

  gfx::Size contentSize() const { return contentSize_; }
  virtual void setContentSize(const gfx::Size& size) { contentSize_ = size; }
  gfx::Point contentOffset() const { return bounds().origin; }
  void setContentOffset(const gfx::Point& offset);
  void setContentOffset_animated(const gfx::Point& offset, bool animated);
  EdgeInsets contentInset() const { return contentInset_; }
  void setContentInset(const EdgeInsets& e) { contentInset_ = e; }
  // Scrolls the least amount that shows rect (content coordinates).
  void scrollRectToVisible_animated(const gfx::Rect& rect, bool animated);
  // The largest offset the content allows (never negative).
  gfx::Point maximumContentOffset() const;

  ScrollViewDelegate* delegate() const { return delegate_; }
  void setDelegate(ScrollViewDelegate* delegate) { delegate_ = delegate; }
  bool isScrollEnabled() const { return scrollEnabled_; }
  void setScrollEnabled(bool on) { scrollEnabled_ = on; }
  bool isPagingEnabled() const { return pagingEnabled_; }
  void setPagingEnabled(bool on) { pagingEnabled_ = on; }
  bool bounces() const { return bounces_; }
  void setBounces(bool on) { bounces_ = on; }
  bool showsVerticalScrollIndicator() const { return showsVertical_; }
  void setShowsVerticalScrollIndicator(bool on) { showsVertical_ = on; }
  bool showsHorizontalScrollIndicator() const { return showsHorizontal_; }
  void setShowsHorizontalScrollIndicator(bool on) { showsHorizontal_ = on; }
  bool scrollsToTop() const { return scrollsToTop_; }
  void setScrollsToTop(bool on) { scrollsToTop_ = on; }
  float zoomScale() const { return zoomScale_; }
  void setZoomScale(float scale);
  void setZoomScale_animated(float scale, bool) { setZoomScale(scale); }
  float minimumZoomScale() const { return minimumZoomScale_; }
  void setMinimumZoomScale(float s) { minimumZoomScale_ = s; }
  float maximumZoomScale() const { return maximumZoomScale_; }
  void setMaximumZoomScale(float s) { maximumZoomScale_ = s; }

  // Observers of contentOffset; the id removes it again.
  int addContentOffsetObserver(std::function<void(const gfx::Point&)> observer);
  void removeContentOffsetObserver(int id);

  void inspectProperties(std::vector<std::string>& out) const override;

 protected:
  // After every offset change, before observers and the delegate.
  virtual void contentOffsetChanged() {}

 private:
  gfx::Size contentSize_;
  EdgeInsets contentInset_;
  ScrollViewDelegate* delegate_ = nullptr;
  bool scrollEnabled_ = true, pagingEnabled_ = false, bounces_ = true;
  bool showsVertical_ = true, showsHorizontal_ = true, scrollsToTop_ = true;
  float zoomScale_ = 1, minimumZoomScale_ = 1, maximumZoomScale_ = 1;
  int nextObserver_ = 1;
  std::map<int, std::function<void(const gfx::Point&)>> observers_;
};

}  // namespace ui
