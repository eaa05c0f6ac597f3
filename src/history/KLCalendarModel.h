#pragma once
// KLCalendarModel: which days the month grid shows: the final week of the
// previous month, the shown month and the first two weeks of the following one.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "history/KLDate.h"

namespace kelvo {

class KLCalendarModel {
 public:
  KLCalendarModel();  // the cursor at now

  void setDate(ns::Date date) { calendarInfo_.setDate(date); }
  void incrementMonth() { calendarInfo_.moveToNextMonth(); }
  void decrementMonth() { calendarInfo_.moveToPreviousMonth(); }

  std::int32_t selectedYear() const { return calendarInfo_.year(); }
  std::int32_t selectedMonth() const { return calendarInfo_.month(); }
  std::string selectedMonthName() const { return calendarInfo_.monthName(); }
  std::int32_t selectedMonthNumberOfWeeks() { return calendarInfo_.weeksInMonth(); }

  std::vector<std::shared_ptr<KLDate>> daysInFinalWeekOfPreviousMonth();
  std::vector<std::shared_ptr<KLDate>> daysInSelectedMonth();
  std::vector<std::shared_ptr<KLDate>> daysInFirstTwoWeeksOfFollowingMonth();
  // Header text of a grid column (0..6).
  std::string dayNameAbbreviationForDayOfWeek(std::int32_t column) const;

 private:
  ns::Calendar cal_;
  THCalendarInfo calendarInfo_;
  std::vector<std::string> dayNames_;
};

}  // namespace kelvo
