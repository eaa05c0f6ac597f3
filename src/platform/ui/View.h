#pragma once
// ui::View: a rectangle of the headless screen. Owns its subviews (shared_ptr)
// and points back to its superview (raw; cleared when removed). Geometry is the
// platform's: frame in the superview's coordinates, bounds in its own, a
// transform about the centre. Nothing is drawn until someone renders the tree
// (ui::renderPNG); layoutSubviews runs from layoutIfNeeded, which rendering,
// dumping and the driver call first.
//
// Views are always made with std::make_shared (touches and animations hold them).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gfx/Color.h"
#include "gfx/Context.h"
#include "gfx/Geometry.h"
#include "ui/Responder.h"

namespace ui {

class Window;
class Event;

enum ViewAutoresizing : unsigned {
  kViewAutoresizingNone = 0,
  kViewAutoresizingFlexibleLeftMargin = 1 << 0,
  kViewAutoresizingFlexibleWidth = 1 << 1,
  kViewAutoresizingFlexibleRightMargin = 1 << 2,
  kViewAutoresizingFlexibleTopMargin = 1 << 3,
  kViewAutoresizingFlexibleHeight = 1 << 4,
  kViewAutoresizingFlexibleBottomMargin = 1 << 5,
};

enum ViewContentMode {
  kViewContentModeScaleToFill = 0,
  kViewContentModeScaleAspectFit,
  kViewContentModeScaleAspectFill,
  kViewContentModeRedraw,
  kViewContentModeCenter,
  kViewContentModeTop,
  kViewContentModeBottom,
  kViewContentModeLeft,
  kViewContentModeRight,
  kViewContentModeTopLeft,
  kViewContentModeTopRight,
  kViewContentModeBottomLeft,
  kViewContentModeBottomRight,
};

enum ViewAnimationCurve {
  kViewAnimationCurveEaseInOut = 0,
  kViewAnimationCurveEaseIn,
  kViewAnimationCurveEaseOut,
  kViewAnimationCurveLinear
};

class View : public Responder, public std::enable_shared_from_this<View> {
  KELVO_CLASS_NAMED("UIView", Responder)
 public:
  View();
  explicit View(const gfx::Rect& frame);
  ~View() override;

  // Geometry.
  virtual gfx::Rect frame() const;
  virtual void setFrame(const gfx::Rect& frame);
  gfx::Rect bounds() const { return {boundsOrigin_, frame_.size}; }
  virtual void setBounds(const gfx::Rect& bounds);
  gfx::Point center() const;
  void setCenter(const gfx::Point& center);
  const gfx::AffineTransform& transform() const { return transform_; }
  void setTransform(const gfx::AffineTransform& t);

  // Appearance.
  bool isHidden() const { return hidden_; }
  bool hidden() const { return hidden_; }
  virtual void setHidden(bool hidden);
  float alpha() const { return alpha_; }
  void setAlpha(float alpha);
  // Clear by default (nothing filled).
  const gfx::Color& backgroundColor() const { return backgroundColor_; }
  virtual void setBackgroundColor(const gfx::Color& color);
  bool isOpaque() const { return opaque_; }
  void setOpaque(bool opaque) { opaque_ = opaque; }
  bool clipsToBounds() const { return clipsToBounds_; }
  void setClipsToBounds(bool clips) { clipsToBounds_ = clips; }
  unsigned autoresizingMask() const { return autoresizingMask_; }
  void setAutoresizingMask(unsigned mask) { autoresizingMask_ = mask; }
  bool autoresizesSubviews() const { return autoresizesSubviews_; }
  void setAutoresizesSubviews(bool on) { autoresizesSubviews_ = on; }
  ViewContentMode contentMode() const { return contentMode_; }
  void setContentMode(ViewContentMode mode) { contentMode_ = mode; }
  int tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }
  bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
  void setUserInteractionEnabled(bool on) { userInteractionEnabled_ = on; }
  bool isMultipleTouchEnabled() const { return multipleTouchEnabled_; }
  void setMultipleTouchEnabled(bool on) { multipleTouchEnabled_ = on; }
  const std::string& accessibilityLabel() const { return accessibilityLabel_; }
  void setAccessibilityLabel(const std::string& label) { accessibilityLabel_ = label; }

  // Hierarchy.
  View* superview() const { return superview_; }
  const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
  void addSubview(std::shared_ptr<View> view);
  void insertSubview_atIndex(std::shared_ptr<View> view, int index);
  void insertSubview_aboveSubview(std::shared_ptr<View> view, const View* sibling);
  void insertSubview_belowSubview(std::shared_ptr<View> view, const View* sibling);
  void removeFromSuperview();
  void bringSubviewToFront(const View* view);
  void sendSubviewToBack(const View* view);
  Window* window() const;
  // This view or the first descendant (depth first) with the tag.
  View* viewWithTag(int tag);
  bool isDescendantOfView(const View* view) const;
  virtual void willMoveToSuperview(View*) {}
  virtual void didMoveToSuperview() {}
  virtual void didMoveToWindow() {}
  virtual void didAddSubview(View*) {}
  virtual void willRemoveSubview(View*) {}

  // Coordinates; a null view means the window (the root of this tree).
  gfx::Point convertPoint_toView(const gfx::Point& p, const View* view) const;
  gfx::Point convertPoint_fromView(const gfx::Point& p, const View* view) const;
  gfx::Rect convertRect_toView(const gfx::Rect& r, const View* view) const;
  gfx::Rect convertRect_fromView(const gfx::Rect& r, const View* view) const;

  // Drawing and layout.
  virtual void drawRect(gfx::Context& context);
  void setNeedsDisplay() { needsDisplay_ = true; }
  void setNeedsDisplayInRect(const gfx::Rect&) { needsDisplay_ = true; }
  bool needsDisplay() const { return needsDisplay_; }
  void clearNeedsDisplay() { needsDisplay_ = false; }
  void setNeedsLayout() { needsLayout_ = true; }
  // Lays this view out when marked, then its subviews, depth first.
  void layoutIfNeeded();
  virtual void layoutSubviews() {}
  virtual gfx::Size sizeThatFits(const gfx::Size& size) const;
  virtual void sizeToFit();

  // Hit testing: the deepest visible, interactive view containing the point (own coordinates).
  virtual View* hitTest_withEvent(const gfx::Point& point, Event* event);
  virtual bool pointInside_withEvent(const gfx::Point& point, Event* event);

  Responder* nextResponder() const override;
  // The controller whose view this is (set by ui::ViewController), for the responder chain.
  Responder* viewDelegate() const { return viewDelegate_; }
  void setViewDelegate(Responder* controller) { viewDelegate_ = controller; }

  // Inspection: "key=value" items for ui::dumpTree, and the texts ui::Driver finds views by.
  virtual void inspectProperties(std::vector<std::string>& out) const;
  virtual std::vector<std::string> inspectTexts() const { return {}; }
  // Maps this view's bounds coordinates to its superview's.
  gfx::AffineTransform transformToSuperview() const;

  // Animations: property changes take their final values at once; the did-stop
  // callback and completion run after delay + duration through the animation scheduler.
  using AnimationDidStop = std::function<void(const std::string& animationID, bool finished, void* context)>;
  static void beginAnimations_context(const std::string& animationID, void* context);
  static void commitAnimations();
  static void setAnimationDuration(double seconds);
  static void setAnimationDelay(double seconds);
  static void setAnimationCurve(ViewAnimationCurve curve);
  static void setAnimationBeginsFromCurrentState(bool) {}
  static void setAnimationDidStopSelector(AnimationDidStop callback);
  static void setAnimationsEnabled(bool enabled);
  static bool areAnimationsEnabled();
  static void animateWithDuration_animations(double duration, const std::function<void()>& animations);
  static void animateWithDuration_animations_completion(double duration, const std::function<void()>& animations,
                                                        std::function<void(bool finished)> completion);
  static void animateWithDuration_delay_options_animations_completion(double duration, double delay, unsigned options,
                                                                      const std::function<void()>& animations,
                                                                      std::function<void(bool finished)> completion);
  // Names of committed animations, in order (inspection).
  static const std::vector<std::string>& committedAnimations();
  static void clearCommittedAnimations();
  // How a completion is run after a delay; the default is a one-shot ns::Timer on this thread's loop.
  using AnimationScheduler = std::function<void(double delay, std::function<void()> run)>;
  static void setAnimationScheduler(AnimationScheduler scheduler);
  // Runs at once every completion whose timer has not fired yet (tests without a run loop).
  static int runPendingAnimationCompletions();
  static void resetAnimationsForTesting();

 protected:
  // Called after the frame's size changed; lays out autoresizing subviews.
  virtual void frameSizeChanged(const gfx::Size& oldSize);

 private:
  void autoresizeSubviews(const gfx::Size& oldSize);
  void notifyMovedToWindow();

  gfx::Rect frame_;  // the untransformed frame: its centre is the view's centre
  gfx::Point boundsOrigin_;
  gfx::AffineTransform transform_;
  bool hidden_ = false;
  float alpha_ = 1;
  gfx::Color backgroundColor_ = gfx::Color::clearColor();
  bool opaque_ = true;
  bool clipsToBounds_ = false;
  unsigned autoresizingMask_ = kViewAutoresizingNone;
  bool autoresizesSubviews_ = true;
  ViewContentMode contentMode_ = kViewContentModeScaleToFill;
  int tag_ = 0;
  bool userInteractionEnabled_ = true;
  bool multipleTouchEnabled_ = false;
  std::string accessibilityLabel_;
  bool needsDisplay_ = true;
  bool needsLayout_ = true;
  View* superview_ = nullptr;
  Responder* viewDelegate_ = nullptr;
  std::vector<std::shared_ptr<View>> subviews_;
};

// "{x,y,w,h}" with short numbers, as dumps show frames.
std::string describeRect(const gfx::Rect& r);

}  // namespace ui
