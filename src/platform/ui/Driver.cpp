/*
 * Plays the user for a window: it finds views by walking the tree, then sends made-up touches
 * through deliverTouches, the path that hit testing and controls respond to. Time is the driver's
 * own clock_, moved on by fixed steps, so gestures have the same timing on every run. Row deletion
 * and moves, typing and wheel spins call the view's user methods directly instead of sending
 * touches. Requests that cannot be met return false or null, in many cases with a log line.
 */
#include "ui/Driver.h"

#include <functional>
#include <memory>

#include "ns/Log.h"
#include "ui/ActionSheet.h"
#include "ui/AlertView.h"
#include "ui/Application.h"
#include "ui/DatePicker.h"
#include "ui/NavigationBar.h"
#include "ui/PickerView.h"
#include "ui/ScrollView.h"
#include "ui/TabBar.h"
#include "ui/TextField.h"
#include "ui/TextView.h"
#include "ui/Touch.h"
#include "ui/Window.h"

namespace ui {

Driver::Driver(Window* window) : window_(window) {}

Window* Driver::window() const { return window_ ? window_ : Application::sharedApplication().keyWindow(); }

// While an alert is up it replaces the window as the root, so touches go to the alert and tapView
// refuses views behind it.
View* Driver::root() const {
  if (View* alert = Application::sharedApplication().topAlert()) return alert;
  return window();
}

// Visits a parent before its children and skips hidden views with everything below them. A true
// result from visit stops the descent at that view but not at its siblings, so a visitor that is
// finished must go on returning true. The copied list keeps the children alive and the loop valid
// if visit changes the tree.
static void walk(View* v, const std::function<bool(View*)>& visit) {
  if (!v || v->isHidden()) return;
  if (visit(v)) return;
  for (auto& s : std::vector<std::shared_ptr<View>>(v->subviews())) walk(s.get(), visit);
}

// Searches the visible alerts in reverse order, then the window, laying each out first so that
// views created during layout are found. One index runs through all of them.
static View* findFirst(const Driver& d, int index, const std::function<bool(View*)>& match) {
  View* found = nullptr;
  auto visit = [&](View* v) {
    if (found) return true;
    // index drops only on a match: with index 2, two matches are passed over and the third is
    // taken. A negative index finds nothing.
    if (match(v) && index-- == 0) found = v;
    return found != nullptr;
  };
  auto alerts = Application::sharedApplication().visibleAlerts();
  for (auto it = alerts.rbegin(); it != alerts.rend() && !found; ++it) {
    (*it)->layoutIfNeeded();
    walk(it->get(), visit);
  }
  if (!found && d.window()) {
    d.window()->layoutIfNeeded();
    walk(d.window(), visit);
  }
  return found;
}

View* Driver::findByClass(const std::string& className, int index) const {
  // Compares the reported name exactly, so a subclass with a name of its own is not found under
  // its parent's.
  return findFirst(*this, index, [&](View* v) { return className == v->className(); });
}

std::vector<View*> Driver::findAllByClass(const std::string& className) const {
  std::vector<View*> out;
  // Repeats the whole search for each index until one comes back null, so the order is that of
  // findByClass.
  for (int i = 0;; ++i) {
    View* v = findByClass(className, i);
    if (!v) return out;
    out.push_back(v);
  }
}

View* Driver::findByText(const std::string& text, int index) const {
  return findFirst(*this, index, [&](View* v) {
    // Counts views, not texts: a view that reports the text twice still uses up one index.
    for (auto& t : v->inspectTexts())
      if (t == text) return true;
    return false;
  });
}

View* Driver::findByTag(int tag) const {
  return findFirst(*this, 0, [&](View* v) { return v->tag() == tag; });
}

View* Driver::findByAccessibilityLabel(const std::string& label) const {
  return findFirst(*this, 0, [&](View* v) { return v->accessibilityLabel() == label; });
}

// p is in the coordinates of r. Every tap sends a began and an ended event, with n as the touch's
// tap count, so a double tap is two pairs counted 1 and 2, starting 0.2 apart.
bool Driver::tapAt(View* r, const gfx::Point& p, int tapCount) {
  if (!r) {
    ns::Log("Driver tap: no window");
    return false;
  }
  r->layoutIfNeeded();
  View* hit = r->hitTest_withEvent(p, nullptr);
  if (!hit) {
    ns::Log("Driver tap at %@,%@: nothing there", p.x, p.y);
    return false;
  }
  // Hit testing is done once; the shared pointer keeps that view alive for the remaining taps even
  // if the first one removes it from the tree.
  auto view = hit->shared_from_this();
  for (int n = 1; n <= tapCount; ++n) {
    Touch touch(r, view, p, n, clock_);
    Event began(kEventTypeTouches, kEventSubtypeNone, clock_);
    began.addTouch(&touch);
    deliverTouches(&began);
    clock_ += 0.1;
    touch.update(p, kTouchPhaseEnded, clock_);
    Event ended(kEventTypeTouches, kEventSubtypeNone, clock_);
    ended.addTouch(&touch);
    deliverTouches(&ended);
    clock_ += 0.1;
  }
  return true;
}

bool Driver::tapAt(const gfx::Point& point) { return tapAt(root(), point, 1); }

static bool tapView(Driver& d, View* view, int count,
                    const std::function<bool(View*, const gfx::Point&, int)>& tapper) {
  if (!view) {
    ns::Log("Driver tap: no view");
    return false;
  }
  View* r = d.root();
  if (!r || !view->isDescendantOfView(r)) {
    ns::Log("Driver tap: %@ is not on screen%@", view->className(),
            Application::sharedApplication().topAlert() ? " (an alert is up)" : "");
    return false;
  }
  r->layoutIfNeeded();
  // As a user would, scroll a view that is partly out of sight into view first, and tap only what shows
  // of it: a cell below a table's edge would otherwise take the tap meant for whatever lies there.
  for (View* a = view->superview(); a && a != r; a = a->superview()) {
    // Works from the innermost scroll view outwards, with a layout after each scroll, so the next
    // one out measures the new position.
    auto* scroll = dynamic_cast<ScrollView*>(a);
    if (!scroll) continue;
    const gfx::Rect inScroll = view->convertRect_toView(view->bounds(), scroll);
    const gfx::Rect visible = scroll->bounds();
    const bool fits = gfx::RectGetWidth(inScroll) <= gfx::RectGetWidth(visible) &&
                      gfx::RectGetHeight(inScroll) <= gfx::RectGetHeight(visible);
    // The intersection equals the view's rectangle only when all of it shows. A view larger than
    // the scroll view could never pass that test, so it is left where it is and tapped on its
    // visible part.
    if (fits && gfx::RectIntersection(inScroll, visible) != inScroll) {
      scroll->scrollRectToVisible_animated(inScroll, false);
      r->layoutIfNeeded();
    }
  }
  // Cuts the view down to what the root and each enclosing scroll view show. A view 40 high at y
  // 460 in a root 480 high keeps 460 to 480, so the tap lands at 470 and not on the edge at 480.
  gfx::Rect f = gfx::RectIntersection(view->convertRect_toView(view->bounds(), r), r->bounds());
  for (View* a = view->superview(); a && a != r; a = a->superview())
    if (dynamic_cast<ScrollView*>(a)) f = gfx::RectIntersection(f, a->convertRect_toView(a->bounds(), r));
  if (gfx::RectIsEmpty(f)) {
    ns::Log("Driver tap: %@ is outside the screen", view->className());
    return false;
  }
  return tapper(r, {gfx::RectGetMidX(f), gfx::RectGetMidY(f)}, count);
}

bool Driver::tap(View* view) {
  return tapView(*this, view, 1, [this](View* r, const gfx::Point& p, int n) { return tapAt(r, p, n); });
}

bool Driver::doubleTap(View* view) {
  return tapView(*this, view, 2, [this](View* r, const gfx::Point& p, int n) { return tapAt(r, p, n); });
}

bool Driver::tapText(const std::string& text, int index) {
  View* v = findByText(text, index);
  if (!v) {
    ns::Log("Driver: no view shows \"%@\"", text);
    return false;
  }
  return tap(v);
}

// The view under the first point gets the whole drag, wherever the finger goes. The last point is
// sent twice, as a move and as the end: three points make four events, 0.05 apart, and a single
// point makes a plain tap.
bool Driver::drag(const std::vector<gfx::Point>& points) {
  View* r = root();
  if (!r || points.empty()) return false;
  r->layoutIfNeeded();
  View* hit = r->hitTest_withEvent(points.front(), nullptr);
  if (!hit) return false;
  Touch touch(r, hit->shared_from_this(), points.front(), 1, clock_);
  auto send = [&] {
    Event e(kEventTypeTouches, kEventSubtypeNone, clock_);
    e.addTouch(&touch);
    deliverTouches(&e);
    clock_ += 0.05;
  };
  send();
  for (std::size_t i = 1; i < points.size(); ++i) {
    touch.update(points[i], kTouchPhaseMoved, clock_);
    send();
  }
  touch.update(points.back(), kTouchPhaseEnded, clock_);
  send();
  return true;
}

bool Driver::pinch(const gfx::Point& centre, float scale) {
  View* r = root();
  // Written as a negated comparison so that NaN is refused along with zero and negative scales.
  if (!r || !(scale > 0)) return false;
  r->layoutIfNeeded();
  constexpr float kHalf = 50;
  constexpr int kSteps = 4;
  auto at = [&](float half, float side) { return gfx::Point{centre.x + side * half, centre.y}; };
  // Each finger is hit tested on its own, so the two touches may belong to different views; both
  // must hit something.
  View* hitA = r->hitTest_withEvent(at(kHalf, -1), nullptr);
  View* hitB = r->hitTest_withEvent(at(kHalf, 1), nullptr);
  if (!hitA || !hitB) {
    ns::Log("Driver pinch at %@,%@: nothing there", centre.x, centre.y);
    return false;
  }
  Touch a(r, hitA->shared_from_this(), at(kHalf, -1), 1, clock_);
  Touch b(r, hitB->shared_from_this(), at(kHalf, 1), 1, clock_);
  auto send = [&] {
    Event e(kEventTypeTouches, kEventSubtypeNone, clock_);
    e.addTouch(&a);
    e.addTouch(&b);
    deliverTouches(&e);
    clock_ += 0.05;
  };
  send();
  float half = kHalf;
  for (int i = 1; i <= kSteps; ++i) {
    // Moves in equal steps from the starting half distance to the scaled one: for scale 2 it goes
    // 62.5, 75, 87.5, 100, so fingers that began 100 apart end 200 apart.
    half = kHalf * (1 + (scale - 1) * static_cast<float>(i) / kSteps);
    a.update(at(half, -1), kTouchPhaseMoved, clock_);
    b.update(at(half, 1), kTouchPhaseMoved, clock_);
    send();
  }
  a.update(at(half, -1), kTouchPhaseEnded, clock_);
  b.update(at(half, 1), kTouchPhaseEnded, clock_);
  send();
  return true;
}

bool Driver::tapBack() {
  // The back button of the frontmost navigation bar on screen.
  std::vector<View*> bars = findAllByClass("UINavigationBar");
  // Goes through the bars from last found to first, since a later sibling is drawn over an earlier
  // one, and passes over bars without a back button.
  for (auto it = bars.rbegin(); it != bars.rend(); ++it)
    if (auto* back = static_cast<NavigationBar*>(*it)->backButton()) return tap(back);
  ns::Log("Driver tapBack: no back button on screen");
  return false;
}

bool Driver::selectTab(std::size_t barIndex) {
  auto* bar = static_cast<TabBar*>(findByClass("UITabBar"));
  if (!bar || !bar->buttonAtIndex(barIndex)) {
    ns::Log("Driver selectTab: no tab %@", barIndex);
    return false;
  }
  return tap(bar->buttonAtIndex(barIndex));
}

bool Driver::selectTabTitled(const std::string& title) {
  auto* bar = static_cast<TabBar*>(findByClass("UITabBar"));
  // Testing bar in the condition lets a missing tab bar fall through to the log line. With equal
  // titles the first tab wins.
  for (std::size_t i = 0; bar && i < bar->items().size(); ++i)
    if (bar->items()[i]->title() == title) return tap(bar->buttonAtIndex(i));
  ns::Log("Driver selectTab: no tab \"%@\"", title);
  return false;
}

bool Driver::selectRow(TableView* table, const IndexPath& p) {
  if (!table) return false;
  table->layoutIfNeeded();
  // The section is checked before the table is asked for its row count, so an invalid section
  // never reaches that call.
  if (p.section < 0 || p.section >= table->numberOfSections() || p.row < 0 ||
      p.row >= table->numberOfRowsInSection(p.section)) {
    ns::Log("Driver selectRow: no row %@", p.description());
    return false;
  }
  // Scrolled without animation, so the row is in place before its cell is fetched and measured.
  table->scrollToRowAtIndexPath_atScrollPosition_animated(p, kTableViewScrollPositionNone, false);
  TableViewCell* cell = table->cellForRowAtIndexPath(p);
  if (!cell) return false;
  // Tap the left part of the cell, clear of any accessory button.
  View* r = root();
  if (!r || !cell->isDescendantOfView(r)) {
    ns::Log("Driver selectRow: the table is not on screen");
    return false;
  }
  gfx::Rect f = gfx::RectIntersection(cell->convertRect_toView(cell->bounds(), r), r->bounds());
  if (gfx::RectIsEmpty(f)) return false;
  // A cell showing 320 wide is tapped 40 from its left edge, one showing only 60 wide at its
  // middle, 30.
  return tapAt(r, {f.origin.x + std::min(40.0f, f.size.width / 2), gfx::RectGetMidY(f)}, 1);
}

bool Driver::commitDelete(TableView* table, const IndexPath& p) {
  if (!table) return false;
  table->layoutIfNeeded();
  if (p.section < 0 || p.section >= table->numberOfSections() || p.row < 0 ||
      p.row >= table->numberOfRowsInSection(p.section)) {
    ns::Log("Driver commitDelete: no row %@", p.description());
    return false;
  }
  // Refuses only the style none; rows with another editing style go on to userCommitEditing.
  // Unlike selectRow, the table need not be on screen.
  if (table->editingStyleForRow(p) == kTableViewCellEditingStyleNone) {
    ns::Log("Driver commitDelete: row %@ cannot be edited", p.description());
    return false;
  }
  table->userCommitEditing(p);
  return true;
}

bool Driver::moveRow(TableView* table, const IndexPath& from, const IndexPath& to) {
  if (!table) return false;
  table->layoutIfNeeded();
  // No range check is made here; an empty result from userMoveRow is reported as false.
  return table->userMoveRow(from, to).has_value();
}

bool Driver::type(View* input, const std::string& text) {
  // A null input fails both casts and ends at the log line. Focus comes first, and a refusal
  // leaves the text untouched.
  if (auto* field = dynamic_cast<TextField*>(input)) {
    if (!field->becomeFirstResponder()) {
      ns::Log("Driver type: the field refused focus");
      return false;
    }
    field->userInsertText(text);
    return true;
  }
  if (auto* view = dynamic_cast<TextView*>(input)) {
    if (!view->becomeFirstResponder()) {
      ns::Log("Driver type: the text view refused focus");
      return false;
    }
    view->userInsertText(text);
    return true;
  }
  ns::Log("Driver type: not a text field or text view");
  return false;
}

bool Driver::pressReturn(View* input) {
  if (auto* field = dynamic_cast<TextField*>(input)) {
    field->userPressedReturn();
    return true;
  }
  if (auto* view = dynamic_cast<TextView*>(input)) {
    // In a text view return is just a line break. Unlike type, this does not ask for focus.
    view->userInsertText("\n");
    return true;
  }
  ns::Log("Driver pressReturn: not a text field or text view");
  return false;
}

bool Driver::spin(PickerView* picker, std::int32_t component, std::int32_t row) {
  if (!picker || component < 0 || component >= picker->numberOfComponents() || row < 0 ||
      row >= picker->numberOfRowsInComponent(component)) {
    ns::Log("Driver spin: no row %@ in component %@", row, component);
    return false;
  }
  picker->userSpin(component, row);
  return true;
}

bool Driver::spinDate(DatePicker* picker, const ns::Date& date) {
  if (!picker) return false;
  // The picker clamps the date to its limits, so true means the spin was made, not that this exact
  // date was set.
  picker->userSetDate(date);
  return true;
}

bool Driver::answerAlert(std::int32_t buttonIndex) {
  View* top = Application::sharedApplication().topAlert();
  if (auto* alert = dynamic_cast<AlertView*>(top)) {
    if (!alert->buttonAtIndex(buttonIndex)) {
      ns::Log("Driver answerAlert: no button %@", buttonIndex);
      return false;
    }
    // Answers by tapping the real button, so the alert goes through its usual touch handling. With
    // no alert up, top is null and both casts fail.
    return tap(alert->buttonAtIndex(buttonIndex));
  }
  if (auto* sheet = dynamic_cast<ActionSheet*>(top)) {
    if (!sheet->buttonAtIndex(buttonIndex)) {
      ns::Log("Driver answerAlert: no button %@", buttonIndex);
      return false;
    }
    return tap(sheet->buttonAtIndex(buttonIndex));
  }
  ns::Log("Driver answerAlert: no alert on screen");
  return false;
}

bool Driver::answerAlertTitled(const std::string& title) {
  View* top = Application::sharedApplication().topAlert();
  std::int32_t n = 0;
  // Stays empty when the top view is neither kind, but n is then 0 and the loop never calls it.
  // The first button with the title is the one answered.
  std::function<std::string(std::int32_t)> titleAt;
  if (auto* alert = dynamic_cast<AlertView*>(top))
    n = alert->numberOfButtons(), titleAt = [alert](std::int32_t i) { return alert->buttonTitleAtIndex(i); };
  if (auto* sheet = dynamic_cast<ActionSheet*>(top))
    n = sheet->numberOfButtons(), titleAt = [sheet](std::int32_t i) { return sheet->buttonTitleAtIndex(i); };
  for (std::int32_t i = 0; i < n; ++i)
    if (titleAt(i) == title) return answerAlert(i);
  ns::Log("Driver answerAlert: no button \"%@\"", title);
  return false;
}

}  // namespace ui
