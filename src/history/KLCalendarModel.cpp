#include "history/KLCalendarModel.h"

#include <algorithm>

namespace kelvo {

KLCalendarModel::KLCalendarModel() : cal_(ns::Calendar::currentCalendar()), dayNames_(CalendarWeekdayNames("E")) {}

namespace {

// The day at the cursor.
std::shared_ptr<KLDate> dayAt(const THCalendarInfo& info) {
  return std::make_shared<KLDate>(info.year(), info.month(), info.dayOfMonth());
}

}  // namespace

// The lists step from day to day on the calendar rather than count day numbers: the month of the
// calendar's change from Julian to Gregorian rules has no days 5 to 14.
std::vector<std::shared_ptr<KLDate>> KLCalendarModel::daysInFinalWeekOfPreviousMonth() {
  double saved = calendarInfo_.absoluteTime();
  calendarInfo_.moveToFirstDayOfMonth();
  calendarInfo_.moveToPreviousDay();
  std::vector<std::shared_ptr<KLDate>> days;
  std::int32_t weekday = calendarInfo_.dayOfWeek();
  if (weekday != 7) {
    for (std::int32_t i = 0; i < weekday; ++i, calendarInfo_.moveToPreviousDay())
      days.insert(days.begin(), dayAt(calendarInfo_));
  }
  calendarInfo_.setAbsoluteTime(saved);
  return days;
}

std::vector<std::shared_ptr<KLDate>> KLCalendarModel::daysInSelectedMonth() {
  double saved = calendarInfo_.absoluteTime();
  calendarInfo_.moveToFirstDayOfMonth();
  std::vector<std::shared_ptr<KLDate>> days;
  const std::int32_t month = calendarInfo_.month(), count = calendarInfo_.daysInMonth();
  for (std::int32_t i = 0; i < count && calendarInfo_.month() == month; ++i, calendarInfo_.moveToNextDay())
    days.push_back(dayAt(calendarInfo_));
  calendarInfo_.setAbsoluteTime(saved);
  return days;
}

std::vector<std::shared_ptr<KLDate>> KLCalendarModel::daysInFirstTwoWeeksOfFollowingMonth() {
  double saved = calendarInfo_.absoluteTime();
  calendarInfo_.moveToFirstDayOfMonth();
  calendarInfo_.moveToNextMonth();
  std::vector<std::shared_ptr<KLDate>> days;
  const std::int32_t count = 15 - calendarInfo_.dayOfWeek();
  for (std::int32_t i = 0; i < count; ++i, calendarInfo_.moveToNextDay()) days.push_back(dayAt(calendarInfo_));
  calendarInfo_.setAbsoluteTime(saved);
  return days;
}

std::string KLCalendarModel::dayNameAbbreviationForDayOfWeek(std::int32_t column) const {
  if (column < 0 || column > 6 || dayNames_.size() != 7) return {};
  // The grid's columns start on the calendar's first weekday, whichever day that is (Saturday in
  // some locales); the names are Sunday first.
  const std::int32_t first = std::clamp<std::int32_t>(cal_.firstWeekday(), 1, 7);
  return dayNames_[static_cast<std::size_t>((column + first - 1) % 7)];
}

}  // namespace kelvo
