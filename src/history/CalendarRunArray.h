#pragma once
// CalendarRunArray: the user's finished runs for the calendar screens, one
// entry per run (span 0) or summed per period and activity (spans 1 days,
// 2 weeks, 3 months, 4 years, 5 all). Built whole from the run table; a screen
// drops it and builds a new one rather than update it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ns/Calendar.h"
#include "ns/Date.h"
#include "ns/TimeZone.h"
#include "ui/TableView.h"

namespace kelvo {

class Activity;

struct CalendarRunDetail {
  std::int32_t runCount = 1;
  std::int32_t runID = 0;
  std::int32_t routeID = 0;
  std::string routeName;
  std::shared_ptr<Activity> activity;
  std::optional<ns::Date> runDate;
  std::optional<ns::TimeZone> runDateTZ;
  ns::DateComponents dateComponents;
  std::string dateTitle;
  double runTime = 0;
  double stoppedTime = 0;
  double distance = 0;
  double ascent = 0;
  double descent = 0;
  double calories = 0;
  std::int32_t specialKey = 0;
  ui::IndexPath indexPath;
};

class CalendarRunArray {
 public:
  explicit CalendarRunArray(std::int32_t span);

  std::int32_t span() const { return span_; }
  std::vector<std::shared_ptr<CalendarRunDetail>>& array() { return array_; }
  const std::vector<std::shared_ptr<CalendarRunDetail>>& array() const { return array_; }

  std::int32_t numberOfSections() const;
  std::int32_t numberOfRowsInSection(std::int32_t section) const;
  std::shared_ptr<CalendarRunDetail> runWithIndexPath(const ui::IndexPath& indexPath) const;
  // The row 0 entry of the period holding the components, or of the latest period before them.
  std::shared_ptr<CalendarRunDetail> runWithDateComponents(const ns::DateComponents& components) const;

  // The ordering of the list: date parts by kind (the span), then times (kind 0)
  // or activity names (kinds 1..5).
  static int runCompare(const CalendarRunDetail& a, const CalendarRunDetail& b, std::int32_t kind,
                        bool compareActivities);

 private:
  void loadRuns();
  void jamToStartOfSpan();
  void sort();
  void coalesce();
  void assignIndexPaths();
  void loadDateTitles();
  void loadRouteNames();
  void markSpecialRuns();

  std::int32_t span_;
  std::vector<std::shared_ptr<CalendarRunDetail>> array_;
};

}  // namespace kelvo
