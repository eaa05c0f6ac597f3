#include "history/KLCalendarModel.h"

namespace kelvo {

KLCalendarModel::KLCalendarModel() : cal_(ns::Calendar::currentCalendar()), dayNames_(CalendarWeekdayNames("E")) {}

std::vector<std::shared_ptr<KLDate>> KLCalendarModel::daysInFinalWeekOfPreviousMonth() {
  double saved = calendarInfo_.absoluteTime();
  calendarInfo_.moveToFirstDayOfMonth();
  calendarInfo_.moveToPreviousDay();
  std::vector<std::shared_ptr<KLDate>> days;
  std::int32_t weekday = calendarInfo_.dayOfWeek();
  if (weekday != 7) {
    std::int32_t year = calendarInfo_.year(), month = calendarInfo_.month(), last = calendarInfo_.dayOfMonth();
    for (std::int32_t day = last - weekday + 1; day <= last; ++day)
      days.push_back(std::make_shared<KLDate>(year, month, day));
  }
  calendarInfo_.setAbsoluteTime(saved);
  return days;
}

std::vector<std::shared_ptr<KLDate>> KLCalendarModel::daysInSelectedMonth() {
  std::vector<std::shared_ptr<KLDate>> days;
  std::int32_t year = calendarInfo_.year(), month = calendarInfo_.month(), count = calendarInfo_.daysInMonth();
  for (std::int32_t day = 1; day <= count; ++day) days.push_back(std::make_shared<KLDate>(year, month, day));
  return days;
}

std::vector<std::shared_ptr<KLDate>> KLCalendarModel::daysInFirstTwoWeeksOfFollowingMonth() {
  double saved = calendarInfo_.absoluteTime();
  calendarInfo_.moveToFirstDayOfMonth();
  calendarInfo_.moveToNextMonth();
  std::vector<std::shared_ptr<KLDate>> days;
  std::int32_t year = calendarInfo_.year(), month = calendarInfo_.month(), count = 15 - calendarInfo_.dayOfWeek();
  for (std::int32_t day = 1; day <= count; ++day) days.push_back(std::make_shared<KLDate>(year, month, day));
  calendarInfo_.setAbsoluteTime(saved);
  return days;
}

std::string KLCalendarModel::dayNameAbbreviationForDayOfWeek(std::int32_t column) const {
  if (column < 0 || column > 6 || dayNames_.size() != 7) return {};
  std::size_t index = static_cast<std::size_t>(column);
  if (cal_.firstWeekday() == 2) index = (index + 1) % 7;
  return dayNames_[index];
}

}  // namespace kelvo
