/*
 * Loads the saved runs and arranges them for a history list, either one entry per run (span 0) or
 * summed by day, week, month, year or overall (spans 1 to 5). A summed list holds one entry per
 * activity within each period; periods become sections and activities their rows. The constructor
 * does all the work, and each step relies on the one before. runCompare() is the shared rule for
 * sorting, merging and sectioning, so these three cannot disagree.
 */
#include "history/CalendarRunArray.h"

#include <algorithm>
#include <map>
#include <set>

#include <sqlite3.h>

#include "foundation/Identity.h"
#include "ns/DateFormatter.h"
#include "ns/Locale.h"
#include "ns/StringEncoding.h"
#include "storage/Activity.h"
#include "storage/LiveRun.h"
#include "storage/Route.h"
#include "storage/SQLStatement.h"

namespace kelvo {

namespace {

int order(std::int32_t a, std::int32_t b) { return a < b ? -1 : (a == b ? 0 : 1); }

}  // namespace

// Weeks, months and years are moved to their first day before sorting, because runCompare() looks
// at the date components. Sorting must come before coalesce(), which merges neighbours only, and
// index paths are given last, to the entries that remain. Span 0 stops early: its entries get
// route names and special marks instead of sections and titles.
CalendarRunArray::CalendarRunArray(std::int32_t span) : span_(span) {
  loadRuns();
  if (span_ >= 2 && span_ <= 5) jamToStartOfSpan();
  sort();
  if (span_ == 0) {
    loadRouteNames();
    markSpecialRuns();
    return;
  }
  coalesce();
  assignIndexPaths();
  loadDateTitles();
}

void CalendarRunArray::loadRuns() {
  SQLStatement stmt(
      "SELECT runID, routeID, activityID, runTime, stoppedTime, distance, ascent, descent, calories, startTime, "
      "startTimeZone FROM run WHERE competitorID=0 AND pathOnly=0 ORDER BY startTime");
  std::int32_t currentRunID = LiveRun::getCurrentRunID();
  ns::Calendar cal = ns::Calendar::currentCalendar();
  while (stmt.step() == SQLITE_ROW) {
    auto entry = std::make_shared<CalendarRunDetail>();
    // The column reads take no index, so their order must match the SELECT list.
    entry->runID = stmt.columnInt();
    // The current run is left out unless the run state is 3.
    if (entry->runID == currentRunID && LiveRun::getRunState() != 3) continue;
    entry->routeID = stmt.columnInt();
    entry->activity = Activity::activityWithID(stmt.columnInt());
    entry->runTime = stmt.columnDouble();
    entry->stoppedTime = stmt.columnDouble();
    entry->distance = stmt.columnDouble();
    entry->ascent = stmt.columnDouble();
    entry->descent = stmt.columnDouble();
    entry->calories = stmt.columnDouble();
    if (entry->calories < 1.0) entry->calories = 0;
    entry->runDate = stmt.columnNSDate();
    entry->runDateTZ = stmt.columnNSTimeZone();
    // The date is split in the zone the run started in, so a run begun at 23:30 there stays on
    // that day even if the device's zone has already reached the next one.
    cal.setTimeZone(entry->runDateTZ.value_or(ns::TimeZone::defaultTimeZone()));
    if (entry->runDate) {
      entry->dateComponents =
          cal.components_fromDate(ns::kCalendarUnitYear | ns::kCalendarUnitMonth | ns::kCalendarUnitDay |
                                      ns::kCalendarUnitHour | ns::kCalendarUnitMinute | ns::kCalendarUnitSecond,
                                  *entry->runDate);
    }
    // Summed lists also drop runs with no known activity, so runCompare() always has two
    // activities to compare there.
    if (span_ == 0 || (entry->activity && entry->activity->inSummaries())) array_.push_back(entry);
  }
}

void CalendarRunArray::jamToStartOfSpan() {
  // Weeks, months and years are cut in the device's zone, unlike days.
  ns::Calendar cal = ns::Calendar::currentCalendar();
  for (auto& entry : array_) {
    if (!entry->runDate) continue;
    ns::Date start = cal.startOfDay(*entry->runDate);
    if (span_ == 2) {
      // The weekday ordinal starts at 1, so the first day of the week moves by 0 days and the
      // fourth moves back 3.
      start = cal.dateByAddingDays(start, 1 - cal.ordinalityOfWeekdayInWeek(start));
    } else {
      auto c = cal.components(start);
      ns::DateComponents first;
      first.year = c.year;
      // 17 August becomes 1 August for months and 1 January for years. The overall span takes the
      // year's path too, though its comparison ignores dates.
      first.month = span_ == 3 ? c.month : 1;
      first.day = 1;
      start = cal.dateFromComponents(first).value_or(start);
    }
    entry->runDate = start;
    auto c = cal.components(start);
    // Starting from empty components drops the run's clock time, which runWithDateComponents()
    // would otherwise compare.
    entry->dateComponents = ns::DateComponents();
    entry->dateComponents.year = c.year;
    entry->dateComponents.month = c.month;
    entry->dateComponents.day = c.day;
  }
}

// Compares only as finely as the span needs: year for 4, year and month for 3, the full day for 1
// and 2, no date at all for 5. Other kinds go down to the second and never look at activities.
// With compareActivities, entries of the same period are ordered by activity name.
int CalendarRunArray::runCompare(const CalendarRunDetail& a, const CalendarRunDetail& b, std::int32_t kind,
                                 bool compareActivities) {
  const auto& x = a.dateComponents;
  const auto& y = b.dateComponents;
  int r = 0;
  if (kind != 5 && (r = order(x.year, y.year)) != 0) return r;
  if (kind != 5 && kind != 4 && (r = order(x.month, y.month)) != 0) return r;
  if (kind != 5 && kind != 4 && kind != 3 && (r = order(x.day, y.day)) != 0) return r;
  if (kind < 1 || kind > 5) {
    if ((r = order(x.hour, y.hour)) != 0) return r;
    if ((r = order(x.minute, y.minute)) != 0) return r;
    return order(x.second, y.second);
  }
  if (!compareActivities || !a.activity || !b.activity) return 0;
  if (a.activity->activityID() == b.activity->activityID()) return 0;
  return ns::localizedCompare(a.activity->name(), b.activity->name());
}

void CalendarRunArray::sort() {
  // A stable sort keeps equal entries in the start time order of the query, so the earliest run
  // leads its group.
  std::stable_sort(array_.begin(), array_.end(),
                   [this](const auto& a, const auto& b) { return runCompare(*a, *b, span_, true) < 0; });
}

void CalendarRunArray::coalesce() {
  if (array_.empty()) return;
  std::vector<std::shared_ptr<CalendarRunDetail>> kept{array_.front()};
  for (std::size_t i = 1; i < array_.size(); ++i) {
    // Adds into the group's first entry in place; its run id, route and date therefore stand for
    // the whole group. Distances of 5 and 3 leave one entry with 8.
    auto& into = *kept.back();
    const auto& entry = *array_[i];
    if (runCompare(entry, into, span_, true) != 0) {
      kept.push_back(array_[i]);
      continue;
    }
    into.runCount += entry.runCount;
    into.runTime += entry.runTime;
    into.stoppedTime += entry.stoppedTime;
    into.distance += entry.distance;
    into.ascent += entry.ascent;
    into.descent += entry.descent;
    into.calories += entry.calories;
  }
  array_ = std::move(kept);
}

void CalendarRunArray::assignIndexPaths() {
  for (std::size_t i = 0; i < array_.size(); ++i) {
    if (i == 0) {
      array_[i]->indexPath = {0, 0};
    } else if (runCompare(*array_[i], *array_[i - 1], span_, false) == 0) {
      array_[i]->indexPath = {array_[i - 1]->indexPath.section, array_[i - 1]->indexPath.row + 1};
    } else {
      array_[i]->indexPath = {array_[i - 1]->indexPath.section + 1, 0};
    }
  }
}

void CalendarRunArray::loadDateTitles() {
  ns::Calendar cal = ns::Calendar::currentCalendar();
  cal.setTimeZone(ns::TimeZone::defaultTimeZone());
  ns::DateFormatter f;
  // The months and years runs are summed by are Gregorian ones, and so are the names of them.
  f.setLocale(span_ == 3 || span_ == 4 ? ns::Locale::currentLocale().gregorian() : ns::Locale::currentLocale());
  f.setTimeZone(ns::TimeZone::defaultTimeZone());
  if (span_ == 1 || span_ == 2) {
    f.setDateStyle(ns::DateFormatterStyle::Long);
    f.setTimeStyle(ns::DateFormatterStyle::None);
  } else if (span_ == 3) {
    f.setDateFormat("MMMM y");
  } else if (span_ == 4) {
    f.setDateFormat("y");
  }
  for (auto& entry : array_) {
    if (span_ == 5) {
      entry->dateTitle.clear();
      continue;
    }
    // The title date is rebuilt from year, month and day in the same zone the formatter uses, so a
    // day taken in a run's own zone is not shifted to its neighbour.
    ns::DateComponents c;
    c.year = entry->dateComponents.year;
    c.month = entry->dateComponents.month;
    c.day = entry->dateComponents.day;
    auto date = cal.dateFromComponents(c);
    entry->dateTitle = date ? f.stringFromDate(*date) : std::string();
  }
}

void CalendarRunArray::loadRouteNames() {
  for (auto& entry : array_) {
    if (entry->routeID >= 1)
      entry->routeName = Route::nameForRouteID(entry->routeID).value_or("");
    else if (entry->routeID == 0)
      entry->routeName = LocStr("NewRoute");
    else
      entry->routeName.clear();
  }
}

void CalendarRunArray::markSpecialRuns() {
  std::map<std::int32_t, std::int32_t> dispositions;
  std::set<std::int32_t> routesDone;
  for (auto& entry : array_) {
    auto route = entry->routeID > 0 ? Route::routeWithRouteID(entry->routeID) : nullptr;
    if (route && route->bmwEnabled()) {
      // A route is looked up once, at its first run, and the result covers its other runs as well.
      if (routesDone.insert(entry->routeID).second) {
        auto activity = Activity::activityWithID(Route::activityIDForRouteID(entry->routeID));
        auto found =
            Route::getSpecialRunDispositionsForRouteID_speedBased(entry->routeID, activity && activity->speedBased());
        if (found) dispositions.insert(found->begin(), found->end());
      }
    } else {
      dispositions[entry->runID] = 5;
    }
  }
  // A second pass, since the map is complete only after all runs were seen. Runs it does not name
  // get 0.
  for (auto& entry : array_) {
    auto it = dispositions.find(entry->runID);
    entry->specialKey = it == dispositions.end() ? 0 : it->second;
  }
}

std::int32_t CalendarRunArray::numberOfSections() const {
  // Sections only grow along the array, so the last entry has the highest one.
  return array_.empty() ? 0 : array_.back()->indexPath.section + 1;
}

std::int32_t CalendarRunArray::numberOfRowsInSection(std::int32_t section) const {
  // Searching from the end meets the section's last row first, and its row number plus 1 is the
  // count.
  for (auto it = array_.rbegin(); it != array_.rend(); ++it)
    if ((*it)->indexPath.section == section) return (*it)->indexPath.row + 1;
  return 0;
}

std::shared_ptr<CalendarRunDetail> CalendarRunArray::runWithIndexPath(const ui::IndexPath& indexPath) const {
  for (const auto& entry : array_)
    if (entry->indexPath == indexPath) return entry;
  return nullptr;
}

// Finds the latest section whose first row is not after the given date. With months starting 1
// June and 1 August, 15 July gives June; a date before the first section gives null.
std::shared_ptr<CalendarRunDetail> CalendarRunArray::runWithDateComponents(const ns::DateComponents& c) const {
  CalendarRunDetail probe;
  probe.dateComponents = c;
  for (auto it = array_.rbegin(); it != array_.rend(); ++it)
    if ((*it)->indexPath.row == 0 && runCompare(**it, probe, 0, false) <= 0) return *it;
  return nullptr;
}

}  // namespace kelvo
