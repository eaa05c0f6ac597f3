#pragma once
// A point in time: seconds since 2001-01-01 00:00:00 UTC, the reference date.
// "Now" comes from ns::Clock only.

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
  static Date dateWithTimeIntervalSinceNow(double s);
  static constexpr Date distantPast() { return Date(-63114076800.0); }
  static constexpr Date distantFuture() { return Date(63113904000.0); }

  constexpr double timeIntervalSinceReferenceDate() const { return t_; }
  constexpr double timeIntervalSince1970() const { return t_ + kTimeIntervalSince1970; }
  constexpr double timeIntervalSinceDate(const Date& other) const { return t_ - other.t_; }
  double timeIntervalSinceNow() const;
  constexpr Date dateByAddingTimeInterval(double s) const { return Date(t_ + s); }

  // "2011-05-01 08:00:00 +0000", as the platform describes dates.
  std::string description() const;

  friend constexpr bool operator==(const Date& a, const Date& b) { return a.t_ == b.t_; }
  friend constexpr auto operator<=>(const Date& a, const Date& b) { return a.t_ <=> b.t_; }

 private:
  double t_ = 0.0;
};

}  // namespace ns
