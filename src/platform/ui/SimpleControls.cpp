// ui::Switch, ui::Slider and ui::SegmentedControl.
#include <algorithm>
#include <cmath>

#include "gfx/Number.h"
#include "ns/Log.h"
#include "ui/Drawing.h"
#include "ui/Label.h"
#include "ui/SegmentedControl.h"
#include "ui/Slider.h"
#include "ui/Switch.h"
#include "ui/Touch.h"

namespace ui {

static constexpr gfx::Color kControlBlue{0.0f, 0.5f, 0.96f, 1};

// ---- Switch

Switch::Switch(const gfx::Rect& frame) : Control(frame) { setFrame(frame); }

// Keeps the origin but ignores the size asked for: a switch is 94 x 27. The constructor calls this
// as well, because the base constructor can't reach the override.
void Switch::setFrame(const gfx::Rect& frame) { Control::setFrame({frame.origin, {94, 27}}); }

void Switch::setOn_animated(bool on, bool) {
  on_ = on;
  setNeedsDisplay();
}

// The state flips before the event goes out, so handlers read the new value. Setting the switch
// from the program sends nothing.
void Switch::tapEnded(const gfx::Point&) {
  setOn_animated(!on_, true);
  sendActionsForControlEvents(kControlEventValueChanged);
}

void Switch::drawRect(gfx::Context& c) {
  gfx::Rect b = gfx::RectInset(bounds(), 0.5f, 0.5f);
  c.beginPath();
  addRoundedRect(c, b, 5);
  c.setFillColorWithColor(on_ ? kControlBlue : gfx::Color::whiteColor());
  c.setStrokeColorWithColor(gfx::Color::grayColor());
  c.fillStrokePath(false);
  c.setFillColorWithColor(on_ ? gfx::Color::whiteColor() : gfx::Color::grayColor());
  // The word takes the 54 points that the 40-point knob leaves free: from 0 when on, from 40 when
  // off.
  c.drawText(on_ ? "ON" : "OFF", gfx::RectMake(on_ ? 0 : 40, 5, 54, 18), gfx::Font::boldSystemFontOfSize(15),
             gfx::kLineBreakModeClip, gfx::kTextAlignmentCenter, 1);
  // The half-point inset makes the width 93, so the knob starts at 53 when on and at 0 when off,
  // before the inset's own offset is added.
  gfx::Rect knob = gfx::RectMake(on_ ? b.size.width - 40 : 0, 0, 40, b.size.height);
  c.beginPath();
  addRoundedRect(c, gfx::RectOffset(knob, b.origin.x, b.origin.y), 5);
  c.setFillColorWithColor(gfx::Color::colorWithWhite_alpha(0.93f, 1));
  c.fillStrokePath(false);
}

void Switch::inspectProperties(std::vector<std::string>& out) const {
  out.push_back(on_ ? "on" : "off");
  Control::inspectProperties(out);
}

// ---- Slider

Slider::Slider(const gfx::Rect& frame) : Control(frame) { setFrame(frame); }

// Only the width is taken from the caller; the height is fixed at 23, which the drawing positions
// below rely on.
void Slider::setFrame(const gfx::Rect& frame) { Control::setFrame({frame.origin, {frame.size.width, 23}}); }

// Holds the value within the range. The inner max keeps clamp's bounds in order while the maximum
// is below the minimum, and the value is then the minimum.
void Slider::setValue_animated(float v, bool) {
  value_ = std::clamp(v, min_, std::max(min_, max_));
  setNeedsDisplay();
}
void Slider::setMinimumValue(float v) {
  min_ = v;
  // Applies the value again to bring it into the new range: with a maximum of 10, raising the
  // minimum to 8 turns a value of 5 into 8.
  setValue(value_);
}
void Slider::setMaximumValue(float v) {
  max_ = v;
  setValue(value_);
}

// Turns the touch position into a value and, if send is set, reports it only when it differs from
// the old one. A width of 23 or less leaves the knob no travel and would make the division below
// meaningless, so it is ignored.
void Slider::track(const TouchSet& touches, bool send) {
  if (touches.empty() || bounds().size.width <= 23) return;
  float x = touches.front()->locationInView(this).x;
  // The knob's center travels from 11.5 to width - 11.5. With a width of 123, a touch at x 61.5
  // gives t = 0.5, which is 5 in a range of 0 to 10. Touches beyond the ends stay at the ends.
  float t = std::clamp((x - 11.5f) / (bounds().size.width - 23), 0.0f, 1.0f);
  float old = value_;
  setValue(min_ + t * (max_ - min_));
  if (send && value_ != old) sendActionsForControlEvents(kControlEventValueChanged);
}

void Slider::touchesBegan_withEvent(const TouchSet& touches, Event* event) {
  Control::touchesBegan_withEvent(touches, event);
  // The value follows the finger in either mode; continuous_ decides only whether each step is
  // reported.
  if (isEnabled()) track(touches, continuous_);
}
void Slider::touchesMoved_withEvent(const TouchSet& touches, Event* event) {
  Control::touchesMoved_withEvent(touches, event);
  if (isEnabled()) track(touches, continuous_);
}
void Slider::touchesEnded_withEvent(const TouchSet& touches, Event* event) {
  if (isEnabled()) {
    float before = value_;
    // Tracks silently, so that the line below can send a single event for the end of the touch.
    track(touches, false);
    // A continuous slider has already reported its earlier steps and sends only if this last touch
    // moved the value. Otherwise the one event is sent here, even if the value is unchanged.
    if (continuous_ ? value_ != before : true) sendActionsForControlEvents(kControlEventValueChanged);
  }
  Control::touchesEnded_withEvent(touches, event);
}

void Slider::drawRect(gfx::Context& c) {
  gfx::Rect b = bounds();
  // An empty range puts the knob at the left end instead of dividing by zero.
  float t = max_ > min_ ? (value_ - min_) / (max_ - min_) : 0;
  // The reverse of the mapping in track, so the knob is drawn where the finger put it.
  float x = 11.5f + t * (b.size.width - 23);
  c.setFillColorWithColor(kControlBlue);
  c.fillRect(gfx::RectMake(2, 10, x - 2, 3));
  c.setFillColorWithColor(gfx::Color::lightGrayColor());
  c.fillRect(gfx::RectMake(x, 10, b.size.width - 2 - x, 3));
  c.setFillColorWithColor(gfx::Color::whiteColor());
  c.setStrokeColorWithColor(gfx::Color::grayColor());
  c.beginPath();
  c.addEllipseInRect(gfx::RectMake(x - 11, 0.5f, 22, 22));
  c.fillStrokePath(false);
}

void Slider::inspectProperties(std::vector<std::string>& out) const {
  out.push_back("value=" + gfx::formatNumber(value_));
  Control::inspectProperties(out);
}

// ---- SegmentedControl

SegmentedControl::SegmentedControl(const std::vector<std::string>& items)
    : Control(gfx::RectMake(0, 0, std::max<float>(1, static_cast<float>(items.size())) * 80, 44)),
      titles_(items),
      enabled_(items.size(), true) {}

void SegmentedControl::setSelectedSegmentIndex(std::int32_t index) {
  // -1 passes this test and clears the selection.
  if (index < kSegmentedControlNoSegment || index >= numberOfSegments()) {
    ns::Log("SegmentedControl: no segment %@", index);
    return;
  }
  selected_ = index;
  setNeedsDisplay();
}

std::string SegmentedControl::titleForSegmentAtIndex(std::int32_t index) const {
  if (index < 0 || index >= numberOfSegments()) return "";
  return titles_[static_cast<std::size_t>(index)];
}

void SegmentedControl::setTitle_forSegmentAtIndex(const std::string& title, std::int32_t index) {
  if (index < 0 || index >= numberOfSegments()) {
    ns::Log("SegmentedControl setTitle: no segment %@", index);
    return;
  }
  titles_[static_cast<std::size_t>(index)] = title;
  setNeedsDisplay();
}

void SegmentedControl::insertSegmentWithTitle_atIndex_animated(const std::string& title, std::int32_t index, bool) {
  // An index past the end appends and a negative one inserts at the front.
  index = std::clamp(index, 0, numberOfSegments());
  titles_.insert(titles_.begin() + index, title);
  enabled_.insert(enabled_.begin() + index, true);
  // Keeps the same segment selected: with 2 selected, inserting at 1 makes it 3. No selection
  // stays -1, since the index is at least 0.
  if (selected_ >= index) ++selected_;
  setNeedsDisplay();
}

void SegmentedControl::removeSegmentAtIndex_animated(std::int32_t index, bool) {
  if (index < 0 || index >= numberOfSegments()) return;
  titles_.erase(titles_.begin() + index);
  enabled_.erase(enabled_.begin() + index);
  // Removing the selected segment clears the selection; removing one before it moves the index
  // down, so with 2 selected, removing 0 leaves 1.
  if (selected_ == index)
    selected_ = kSegmentedControlNoSegment;
  else if (selected_ > index)
    --selected_;
  setNeedsDisplay();
}

void SegmentedControl::removeAllSegments() {
  titles_.clear();
  enabled_.clear();
  selected_ = kSegmentedControlNoSegment;
}

bool SegmentedControl::isEnabledForSegmentAtIndex(std::int32_t index) const {
  return index >= 0 && index < numberOfSegments() && enabled_[static_cast<std::size_t>(index)];
}

void SegmentedControl::setEnabled_forSegmentAtIndex(bool enabled, std::int32_t index) {
  if (index >= 0 && index < numberOfSegments()) enabled_[static_cast<std::size_t>(index)] = enabled;
}

void SegmentedControl::setSegmentedControlStyle(SegmentedControlStyle s) {
  style_ = s;
  // The bar style brings its own height of 30 and keeps the width; the other styles leave the
  // frame as it is.
  if (s == kSegmentedControlStyleBar) setFrame({frame().origin, {frame().size.width, 30}});
}

// Ignores the tap if the control or the segment is disabled. Tapping the segment already selected
// sends the event again.
void SegmentedControl::userSelectSegment(std::int32_t index) {
  if (!isEnabled() || !isEnabledForSegmentAtIndex(index)) return;
  selected_ = index;
  sendActionsForControlEvents(kControlEventValueChanged);
  // Cleared only after the event, because handlers read the selected index to learn which segment
  // was tapped.
  if (momentary_) selected_ = kSegmentedControlNoSegment;
  setNeedsDisplay();
}

void SegmentedControl::tapEnded(const gfx::Point& p) {
  if (titles_.empty() || bounds().size.width <= 0) return;
  // Segments are equally wide: at 240 points and three segments, x 170 / 80 gives segment 2. A
  // touch at the right edge, x 240, would give 3, so the clamp below brings it back to 2.
  auto index = static_cast<std::int32_t>(p.x / (bounds().size.width / static_cast<float>(titles_.size())));
  userSelectSegment(std::clamp(index, 0, numberOfSegments() - 1));
}

void SegmentedControl::drawRect(gfx::Context& c) {
  gfx::Rect b = bounds();
  float w = titles_.empty() ? b.size.width : b.size.width / static_cast<float>(titles_.size());
  gfx::Color selectedColor = tint_.a > 0 ? tint_ : kControlBlue;
  for (std::size_t i = 0; i < titles_.size(); ++i) {
    gfx::Rect r = gfx::RectMake(w * static_cast<float>(i), 0, w, b.size.height);
    bool on = static_cast<std::int32_t>(i) == selected_;
    c.setFillColorWithColor(on ? selectedColor : gfx::Color::whiteColor());
    c.fillRect(r);
    c.setStrokeColorWithColor(gfx::Color::grayColor());
    c.strokeRect(gfx::RectInset(r, 0.5f, 0.5f));
    gfx::Font f = gfx::Font::boldSystemFontOfSize(style_ == kSegmentedControlStyleBar ? 12 : 15);
    c.setFillColorWithColor(on ? gfx::Color::whiteColor() : gfx::Color::darkGrayColor());
    c.drawText(titles_[i],
               gfx::RectMake(r.origin.x, std::floor((b.size.height - f.lineHeight()) / 2), w, f.lineHeight()), f,
               gfx::kLineBreakModeTailTruncation, gfx::kTextAlignmentCenter, 1);
  }
}

void SegmentedControl::inspectProperties(std::vector<std::string>& out) const {
  std::string t = "segments=[";
  // The comma goes before each title but the first.
  for (std::size_t i = 0; i < titles_.size(); ++i) t += (i ? "," : "") + quoteText(titles_[i]);
  out.push_back(t + "]");
  out.push_back("selectedIndex=" + std::to_string(selected_));
  Control::inspectProperties(out);
}

}  // namespace ui
