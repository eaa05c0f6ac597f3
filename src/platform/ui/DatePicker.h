#pragma once
// ui::DatePicker: wheels for a date, a time, both, or a count-down duration.
// A user's change is clamped to the minimum and maximum dates and sends
// value-changed.

#include <optional>

#include "ns/Date.h"
#include "ns/TimeZone.h"
#include "ui/Control.h"

namespace ui {

enum DatePickerMode {
  kDatePickerModeTime = 0,
  kDatePickerModeDate,
  kDatePickerModeDateAndTime,
  kDatePickerModeCountDownTimer
};

class DatePicker : public Control {
  KELVO_CLASS_NAMED("UIDatePicker", Control)
 public:
  DatePicker() : DatePicker(gfx::RectMake(0, 0, 320, 216)) {}
  explicit DatePicker(const gfx::Rect& frame);

  DatePickerMode datePickerMode() const { return mode_; }
  void setDatePickerMode(DatePickerMode m) { mode_ = m; }
  const ns::Date& date() const { return date_; }
  void setDate(const ns::Date& d) { setDate_animated(d, false); }
  void setDate_animated(const ns::Date& d, bool animated);
  // The zone the wheels show (the default zone when none is set).
  ns::TimeZone timeZone() const;
  void setTimeZone(const std::optional<ns::TimeZone>& zone) { timeZone_ = zone; }
  const std::optional<ns::Date>& minimumDate() const { return minimumDate_; }
  void setMinimumDate(const std::optional<ns::Date>& d) { minimumDate_ = d; }
  const std::optional<ns::Date>& maximumDate() const { return maximumDate_; }
  void setMaximumDate(const std::optional<ns::Date>& d) { maximumDate_ = d; }
  std::int32_t minuteInterval() const { return minuteInterval_; }
  void setMinuteInterval(std::int32_t m) { minuteInterval_ = m > 0 ? m : 1; }
  double countDownDuration() const { return countDown_; }
  void setCountDownDuration(double s) { countDown_ = s; }

  // The user's spin to a date (or a duration in count-down mode).
  void userSetDate(const ns::Date& d);
  void userSetCountDownDuration(double seconds);

  void drawRect(gfx::Context& context) override;
  void inspectProperties(std::vector<std::string>& out) const override;

 private:
  DatePickerMode mode_ = kDatePickerModeDateAndTime;
  ns::Date date_;
  std::optional<ns::TimeZone> timeZone_;
  std::optional<ns::Date> minimumDate_, maximumDate_;
  std::int32_t minuteInterval_ = 1;
  double countDown_ = 0;
};

}  // namespace ui
