#pragma once
// A point in time: seconds since 2001-01-01 00:00:00 UTC, the reference date.
// "Now" comes from ns::Clock only.

#include <cmath>
#include <string>

namespace ns {

inline constexpr double kTimeIntervalSince1970 = 978307200.0;

class Date {
 public:
  constexpr Date() = default;
  constexpr explicit Date(double sinceReferenceDate) : t_(sinceReferenceDate) {}

  static Date date();  // now, from ns::Clock
  static constexpr Date dateWithTimeIntervalSinceReferenceDate(double s) { return Date(s); }
  static constexpr Date dateWithTimeIntervalSince1970(double s) { return Date(s - kTimeIntervalSince1970); }
  // Whole milliseconds (a stored time, ICU's count) made a date in one rounding, so that
  // millisecondsSince1970() gives them back.
  static constexpr Date dateWithMillisecondsSince1970(double ms) {
    return Date((ms - kTimeIntervalSince1970 * 1000.0) / 1000.0);
  }
  static Date dateWithTimeIntervalSinceNow(double s);
  static constexpr Date distantPast() { return Date(-63114076800.0); }
  static constexpr Date distantFuture() { return Date(63113904000.0); }

  constexpr double timeIntervalSinceReferenceDate() const { return t_; }
  constexpr double timeIntervalSince1970() const { return t_ + kTimeIntervalSince1970; }
  constexpr double timeIntervalSinceDate(const Date& other) const { return t_ - other.t_; }
  double timeIntervalSinceNow() const;
  // The nearest whole millisecond. A time written with milliseconds (.251) is held by a double
  // a little below or above them; cut rather than rounded, it would lose one.
  double millisecondsSince1970() const { return std::round(t_ * 1000.0 + kTimeIntervalSince1970 * 1000.0); }
  // The second the time falls in, counted from its nearest millisecond.
  double wholeSecondsSince1970() const { return std::floor(millisecondsSince1970() / 1000.0); }
  constexpr Date dateByAddingTimeInterval(double s) const { return Date(t_ + s); }

  // "2011-05-01 08:00:00 +0000", as the platform describes dates.
  std::string description() const;

  friend constexpr bool operator==(const Date& a, const Date& b) { return a.t_ == b.t_; }
  friend constexpr auto operator<=>(const Date& a, const Date& b) { return a.t_ <=> b.t_; }

 private:
  double t_ = 0.0;
};

}  // namespace ns
