// ui::PickerView, ui::DatePicker, ui::Toolbar and ui::Accelerometer.
#include <algorithm>
#include <cmath>

#include "gfx/Number.h"
#include "ns/Log.h"
#include "ns/Timer.h"
#include "ui/Accelerometer.h"
#include "ui/DatePicker.h"
#include "ui/Drawing.h"
#include "ui/Label.h"
#include "ui/PickerView.h"
#include "ui/Toolbar.h"

namespace ui {

// ---- PickerView

PickerView::PickerView(const gfx::Rect& frame) : View(frame) {
  setBackgroundColor(gfx::Color::colorWithWhite_alpha(0.2f, 1));
}

// Fits the selection list to the new source's wheel count. Wheels that remain keep their row until
// a reload clamps it.
void PickerView::setDataSource(PickerViewDataSource* d) {
  dataSource_ = d;
  resize();
}

// Shrinking drops the selections of the last wheels; growing adds wheels at row 0.
void PickerView::resize() { selected_.resize(static_cast<std::size_t>(std::max(0, numberOfComponents())), 0); }

std::int32_t PickerView::numberOfComponents() const {
  // The data source takes a non-const picker, hence the cast. A missing source or a negative
  // answer counts as no wheels.
  return dataSource_ ? std::max(0, dataSource_->numberOfComponentsInPickerView(const_cast<PickerView*>(this))) : 0;
}

std::int32_t PickerView::numberOfRowsInComponent(std::int32_t component) const {
  if (!dataSource_ || component < 0 || component >= numberOfComponents()) return 0;
  return std::max(0, dataSource_->pickerView_numberOfRowsInComponent(const_cast<PickerView*>(this), component));
}

gfx::Size PickerView::rowSizeForComponent(std::int32_t component) const {
  auto* self = const_cast<PickerView*>(this);
  std::int32_t n = std::max(1, numberOfComponents());
  // Leaves 10 points free at each side and splits the rest evenly: 320 points and two wheels give
  // 150 each. The count is at least 1, so there is no division by zero.
  float w = (bounds().size.width - 20) / static_cast<float>(n);
  float h = 44;
  if (delegate_) {
    if (auto dw = delegate_->pickerView_widthForComponent(self, component)) w = *dw;
    if (auto dh = delegate_->pickerView_rowHeightForComponent(self, component)) h = *dh;
  }
  return {w, h};
}

void PickerView::reloadAllComponents() {
  resize();
  for (std::int32_t c = 0; c < numberOfComponents(); ++c) reloadComponent(c);
}

void PickerView::reloadComponent(std::int32_t component) {
  resize();
  if (component < 0 || component >= static_cast<std::int32_t>(selected_.size())) return;
  auto& row = selected_[static_cast<std::size_t>(component)];
  // Keeps the row where it still exists: with 5 rows left, a selection of 7 becomes 4. With no
  // rows the inner max makes the upper bound 0 instead of -1, as clamp needs its bounds in order.
  row = std::clamp(row, 0, std::max(0, numberOfRowsInComponent(component) - 1));
  setNeedsDisplay();
}

// A row or component out of range is logged and leaves the selection as it was. The list is
// resized first so that the index below falls inside it.
void PickerView::selectRow_inComponent_animated(std::int32_t row, std::int32_t component, bool) {
  resize();
  if (component < 0 || component >= numberOfComponents() || row < 0 || row >= numberOfRowsInComponent(component)) {
    ns::Log("PickerView selectRow: no row %@ in component %@", row, component);
    return;
  }
  selected_[static_cast<std::size_t>(component)] = row;
  setNeedsDisplay();
}

std::int32_t PickerView::selectedRowInComponent(std::int32_t component) const {
  if (component < 0 || component >= static_cast<std::int32_t>(selected_.size())) return -1;
  return selected_[static_cast<std::size_t>(component)];
}

void PickerView::userSpin(std::int32_t component, std::int32_t row) {
  resize();
  if (component < 0 || component >= numberOfComponents() || row < 0 || row >= numberOfRowsInComponent(component)) {
    ns::Log("PickerView spin: no row %@ in component %@", row, component);
    return;
  }
  selected_[static_cast<std::size_t>(component)] = row;
  setNeedsDisplay();
  // Told last, so a delegate that asks for the selected row gets the new one. It is told even when
  // the spin ends on the row already selected.
  if (delegate_) delegate_->pickerView_didSelectRow_inComponent(this, row, component);
}

std::string PickerView::titleForRow(std::int32_t row, std::int32_t component) const {
  if (!delegate_) return "";
  return delegate_->pickerView_titleForRow_forComponent(const_cast<PickerView*>(this), row, component).value_or("");
}

void PickerView::drawRect(gfx::Context& c) {
  gfx::Rect b = bounds();
  float x = 10;
  for (std::int32_t comp = 0; comp < numberOfComponents(); ++comp) {
    gfx::Size rs = rowSizeForComponent(comp);
    gfx::Rect wheel = gfx::RectMake(x, 10, rs.width, b.size.height - 20);
    c.setFillColorWithColor(gfx::Color::whiteColor());
    c.fillRect(wheel);
    // Top of the selected row. In a view 216 high with 44-point rows this is 86, so the selected
    // text starts at y 96 and the next row's at 140.
    float mid = std::floor((b.size.height - rs.height) / 2);
    std::int32_t sel = selectedRowInComponent(comp);
    // The clip holds for one wheel; without the restore after the rows it would also cut off the
    // wheels drawn to the right.
    c.saveGState();
    c.clipToRect(wheel);
    // Draws at most three rows on either side of the selected one: with row 1 selected, rows 0 to
    // 4.
    for (std::int32_t r = std::max(0, sel - 3); r <= sel + 3 && r < numberOfRowsInComponent(comp); ++r) {
      c.setFillColorWithColor(gfx::Color::blackColor());
      c.drawText(titleForRow(r, comp),
                 gfx::RectMake(x + 8, mid + static_cast<float>(r - sel) * rs.height + 10, rs.width - 16, rs.height),
                 gfx::Font::boldSystemFontOfSize(20), gfx::kLineBreakModeTailTruncation, gfx::kTextAlignmentLeft, 1);
    }
    c.restoreGState();
    x += rs.width;
  }
  // Painted after the wheels and partly transparent, so the rows show through the band.
  if (showsSelectionIndicator_) {
    c.setFillColorWithColor({0.5f, 0.55f, 0.8f, 0.35f});
    c.fillRect(gfx::RectMake(0, std::floor((b.size.height - 44) / 2), b.size.width, 44));
  }
}

void PickerView::inspectProperties(std::vector<std::string>& out) const {
  std::string rows = "selected=[";
  for (std::size_t i = 0; i < selected_.size(); ++i) rows += (i ? "," : "") + std::to_string(selected_[i]);
  out.push_back(rows + "]");
  View::inspectProperties(out);
}

// ---- DatePicker

DatePicker::DatePicker(const gfx::Rect& frame) : Control(frame) {
  setBackgroundColor(gfx::Color::colorWithWhite_alpha(0.2f, 1));
}

// Without a zone of its own the picker asks for the default on each call, so it follows a later
// change of the default.
ns::TimeZone DatePicker::timeZone() const { return timeZone_ ? *timeZone_ : ns::TimeZone::defaultTimeZone(); }

void DatePicker::setDate_animated(const ns::Date& d, bool) {
  date_ = d;
  setNeedsDisplay();
}

// The user's choice is held within the limits that are set, then stored before value-changed goes
// out, so handlers read the final date. The maximum is applied last and wins if the two limits
// conflict.
void DatePicker::userSetDate(const ns::Date& d) {
  ns::Date v = d;
  if (minimumDate_ && v < *minimumDate_) v = *minimumDate_;
  if (maximumDate_ && v > *maximumDate_) v = *maximumDate_;
  date_ = v;
  setNeedsDisplay();
  sendActionsForControlEvents(kControlEventValueChanged);
}

// Negative durations become 0. Value-changed is sent even if the duration stays the same.
void DatePicker::userSetCountDownDuration(double seconds) {
  countDown_ = std::max(0.0, seconds);
  sendActionsForControlEvents(kControlEventValueChanged);
}

void DatePicker::drawRect(gfx::Context& c) {
  gfx::Rect b = bounds();
  c.setFillColorWithColor(gfx::Color::whiteColor());
  c.fillRect(gfx::RectInset(b, 10, 10));
  c.setFillColorWithColor(gfx::Color::blackColor());
  std::string text =
      mode_ == kDatePickerModeCountDownTimer ? gfx::formatNumber(countDown_) + " s" : date_.description();
  c.drawText(text, gfx::RectMake(10, std::floor((b.size.height - 24) / 2), b.size.width - 20, 24),
             gfx::Font::boldSystemFontOfSize(20), gfx::kLineBreakModeTailTruncation, gfx::kTextAlignmentCenter, 1);
}

void DatePicker::inspectProperties(std::vector<std::string>& out) const {
  if (mode_ == kDatePickerModeCountDownTimer)
    out.push_back("countDown=" + gfx::formatNumber(countDown_));
  else
    out.push_back("date=" + quoteText(date_.description()));
  Control::inspectProperties(out);
}

// ---- Toolbar

Toolbar::Toolbar(const gfx::Rect& frame) : View(frame) {
  // Stretches with the superview's width and lets the space above it grow, which keeps the bar at
  // the bottom edge.
  setAutoresizingMask(kViewAutoresizingFlexibleWidth | kViewAutoresizingFlexibleTopMargin);
}

Toolbar::~Toolbar() {
  // Items are shared and may outlive the bar, so they must not keep pointing at it. An item whose
  // owner is by now another bar is left alone.
  for (auto& item : items_)
    if (item->owner() == this) item->setOwner(nullptr);
}

void Toolbar::setItems_animated(std::vector<std::shared_ptr<BarButtonItem>> items, bool) {
  // Old items are let go before the new ones come in; barItemChanged then claims the new list, so
  // an item found in both ends up owned again.
  for (auto& item : items_)
    if (item->owner() == this) item->setOwner(nullptr);
  items_ = std::move(items);
  // Null entries go, because the loops over items_ dereference each item unchecked.
  items_.erase(std::remove(items_.begin(), items_.end(), nullptr), items_.end());
  barItemChanged();
}

// Rebuilds the views from the items. views_ stays parallel to items_, with a null entry for each
// space, because layoutSubviews reads both lists with the same index.
void Toolbar::barItemChanged() {
  for (auto& v : views_)
    if (v) v->removeFromSuperview();
  views_.clear();
  for (auto& item : items_) {
    item->setOwner(this);
    if (item->isSpace()) {
      views_.push_back(nullptr);
    } else if (item->customView()) {
      views_.push_back(item->customView());
      addSubview(item->customView());
    } else {
      auto button = std::make_shared<BarButton>(item);
      // The tap action holds the item weakly, so it does not keep the item alive; once the item is
      // gone a tap does nothing.
      std::weak_ptr<BarButtonItem> weak = item;
      button->addTarget_action_forControlEvents(
          this,
          [weak](ns::Object*) {
            if (auto i = weak.lock()) i->performAction();
          },
          kControlEventTouchUpInside);
      views_.push_back(button);
      addSubview(button);
    }
  }
  setNeedsLayout();
  // Lays out at once, so the frames are set when this returns and not at some later pass.
  layoutSubviews();
}

// Works in three steps: measure each item, shrink custom views if the total is too wide, then
// place the views from left to right. It relies on barItemChanged having made views_ as long as
// items_.
void Toolbar::layoutSubviews() {
  gfx::Rect b = bounds();
  std::vector<float> widths(items_.size(), 0);
  float used = 0;
  int flexible = 0;
  for (std::size_t i = 0; i < items_.size(); ++i) {
    auto& item = items_[i];
    if (item->isSpace()) {
      if (*item->systemItem() == kBarButtonSystemItemFlexibleSpace)
        ++flexible;
      else
        widths[i] = item->width();
    } else if (views_[i]) {
      gfx::Size s = views_[i]->sizeThatFits({0, 0});
      // An explicit width wins; otherwise a custom view keeps its present width and a button takes
      // its fitting width, at least 30.
      widths[i] = item->width() > 0    ? item->width()
                  : item->customView() ? views_[i]->frame().size.width
                                       : std::max(s.width, 30.0f);
    }
    used += widths[i];
  }
  // Ten points before, between and after the items: three items take 40.
  float gaps = items_.empty() ? 0 : 10.0f * static_cast<float>(items_.size() + 1);
  // Items wider than the bar would push the last ones off it, where they can be neither seen nor tapped: the
  // custom views (a title) give up the excess, the widest first, so every button stays on the bar.
  float excess = used + gaps - b.size.width;
  // Each pass cuts the widest custom views down to the next width, or by what is still missing if
  // that is less. With widths 120 and 100 and an excess of 50, the first pass takes 20 from the
  // wider one; the second takes 15 from both, leaving 85 each. Half a point of excess is
  // tolerated, so float rounding can't keep the loop going.
  while (excess > 0.5f) {
    std::vector<std::size_t> widest;
    float top = 0, next = 0;
    for (std::size_t i = 0; i < items_.size(); ++i) {
      if (!items_[i]->customView() || widths[i] <= 0) continue;
      if (widths[i] > top) {
        next = std::max(next, top);
        top = widths[i];
        widest.assign(1, i);
      } else if (widths[i] == top) {
        widest.push_back(i);
      } else {
        next = std::max(next, widths[i]);
      }
    }
    // No custom view has any width left to give, so the remaining excess stands.
    if (widest.empty()) break;
    const float n = static_cast<float>(widest.size());
    const float cut = std::min(top - next, excess / n);
    for (std::size_t i : widest) widths[i] -= cut;
    used -= cut * n;
    excess -= cut * n;
  }
  // Flexible spaces share what is left evenly. On a bar 320 wide, two 50-point buttons around one
  // flexible space leave it 320 - 100 - 40 = 180. On an overfull bar the share is 0, not negative.
  float share = flexible ? std::max(0.0f, (b.size.width - used - gaps) / static_cast<float>(flexible)) : 0;
  float x = 10;
  for (std::size_t i = 0; i < items_.size(); ++i) {
    float w = items_[i]->isSpace() && *items_[i]->systemItem() == kBarButtonSystemItemFlexibleSpace ? share : widths[i];
    if (views_[i]) {
      // Custom views keep their own height and buttons get 30; either is centered, so a button on
      // a 44-point bar sits at y 7.
      float h = items_[i]->customView() ? views_[i]->frame().size.height : 30;
      views_[i]->setFrame(gfx::RectMake(std::floor(x), std::floor((b.size.height - h) / 2), w, h));
    }
    x += w + 10;
  }
}

void Toolbar::setBarStyle(BarStyle s) {
  barStyle_ = s;
  setNeedsDisplay();
}
void Toolbar::setTintColor(const gfx::Color& c) {
  tint_ = c;
  setNeedsDisplay();
}

void Toolbar::drawRect(gfx::Context& c) {
  fillVerticalGradient(c, bounds(), barTopColor(barStyle_, tint_), barBottomColor(barStyle_, tint_));
}

// ---- Accelerometer

static std::unique_ptr<Accelerometer> gAccelerometer;

// Three equal readings, so a new accelerometer has something to deliver before setReadings is
// called.
static std::vector<Acceleration> uprightReadings() { return {{0, 0, -1, 0}, {0, 0, -1, 0}, {0, 0, -1, 0}}; }

Accelerometer::Accelerometer() : readings_(uprightReadings()) {}
Accelerometer::~Accelerometer() = default;

// Made on first use. resetForTesting destroys the object, so a reference kept from before it must
// not be used afterwards; the next call here makes a new one.
Accelerometer& Accelerometer::sharedAccelerometer() {
  if (!gAccelerometer) gAccelerometer = std::make_unique<Accelerometer>();
  return *gAccelerometer;
}

void Accelerometer::resetForTesting() { gAccelerometer.reset(); }

void Accelerometer::setDelegate(AccelerometerDelegate* d) {
  delegate_ = d;
  restartTimer();
}

void Accelerometer::setUpdateInterval(double seconds) {
  interval_ = seconds;
  restartTimer();
}

void Accelerometer::setReadings(std::vector<Acceleration> readings) {
  readings_ = std::move(readings);
  // A new list plays from its start, while a change of delegate or interval carries on from the
  // reading reached.
  next_ = 0;
  restartTimer();
}

// Drops the old timer first, so two never run side by side. A new one starts only with a delegate,
// a positive interval and readings left.
void Accelerometer::restartTimer() {
  timer_.reset();
  if (delegate_ && interval_ > 0 && next_ < readings_.size())
    timer_ = ns::Timer::scheduled(interval_, true, [this] {
      // The tick that finds nothing left stops the timer: with three readings, that is the fourth.
      if (!deliverNextReading() && timer_) timer_->invalidate();
    });
}

bool Accelerometer::deliverNextReading() {
  if (!delegate_ || next_ >= readings_.size()) return false;
  // The index moves on before the delegate is called, so a nested delivery gives the following
  // reading and not the same one again.
  Acceleration a = readings_[next_++];
  delegate_->accelerometer_didAccelerate(this, a);
  return true;
}

}  // namespace ui
