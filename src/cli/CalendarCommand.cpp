/*
 * Turns the arguments of the calendar command into deferred work, then prints either one month's
 * grid with its rides or a table of sums per period. The parser only checks and converts: it hands
 * year, month and span by value to a closure, and nothing is launched until that closure runs. The
 * closure starts the application, picks the printer by span, where 0 means the month grid, and
 * releases the application before reporting a failed launch. Both printers take their data from
 * the history models and screens, so they need the launch to have succeeded.
 */
#include "cli/CalendarCommand.h"

#include <cstdio>
#include <cstdlib>
#include <map>

#include "app/AppHost.h"
#include "app/KelvoMain.h"
#include "cli/Arguments.h"
#include "history/CalendarRunArray.h"
#include "history/CalendarVC.h"
#include "history/KLCalendarModel.h"
#include "ns/Format.h"
#include "storage/Activity.h"

namespace {

std::string activityName(const kelvo::CalendarRunDetail& e) { return e.activity ? e.activity->name() : "-"; }

// Adding 0.5 before the cast rounds a non-negative time to the nearest second: 3661.6 becomes 3662
// and prints as 1:01:02. Hours are neither padded nor wrapped at 24.
std::string clock(double seconds) {
  long s = static_cast<long>(seconds + 0.5);
  return ns::format("%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
}

void printMonth(int year, int month) {
  ns::DateComponents c;
  c.year = year;
  c.month = month;
  // Noon on the 15th is far from both ends of the month, so a shift of some hours cannot land in a
  // neighbouring month.
  c.day = 15;
  c.hour = 12;
  kelvo::KLCalendarModel model;
  model.setDate(ns::Calendar::currentCalendar().dateFromComponents(c).value_or(ns::Date()));
  std::printf("%s %d\n", model.selectedMonthName().c_str(), model.selectedYear());
  for (int column = 0; column < 7; ++column)
    std::printf("%s%s", column ? " " : "", model.dayNameAbbreviationForDayOfWeek(column).c_str());
  std::printf("\n");

  kelvo::CalendarRunArray runs(0);
  // Keyed by day number, so the list under the grid comes out in date order; the same map decides
  // which tiles get the star.
  std::map<int, std::vector<std::shared_ptr<kelvo::CalendarRunDetail>>> byDay;
  for (const auto& e : runs.array())
    if (e->dateComponents.year == year && e->dateComponents.month == month) byDay[e->dateComponents.day].push_back(e);

  // Tiles of other months in brackets; days with rides marked "*".
  std::vector<std::string> tiles;
  for (const auto& d : model.daysInFinalWeekOfPreviousMonth()) tiles.push_back(ns::format("(%d)", d->dayOfMonth()));
  for (const auto& d : model.daysInSelectedMonth())
    tiles.push_back(ns::format("%d%s", d->dayOfMonth(), byDay.count(d->dayOfMonth()) ? "*" : ""));
  for (const auto& d : model.daysInFirstTwoWeeksOfFollowingMonth())
    tiles.push_back(ns::format("(%d)", d->dayOfMonth()));
  // A row ends after every seventh tile, and also after the last one, so a short final row still
  // gets its line end.
  for (std::size_t i = 0; i < tiles.size(); ++i)
    std::printf("%4s%s", tiles[i].c_str(), i % 7 == 6 || i + 1 == tiles.size() ? "\n" : "");
  std::printf("week rows: %d\n", model.selectedMonthNumberOfWeeks());

  for (const auto& [day, items] : byDay) {
    std::printf("%04d-%02d-%02d %s\n", year, month, day,
                kelvo::CalendarVC::iconNameForSpecialKey(kelvo::CalendarVC::bestSpecialKey(items)).c_str());
    for (const auto& e : items) {
      std::printf("  run %d %02d:%02d %s, %s, %.0f m, %s, %s\n", e->runID, e->dateComponents.hour,
                  e->dateComponents.minute, cli::terminalSafe(e->routeName).c_str(),
                  cli::terminalSafe(activityName(*e)).c_str(), e->distance, clock(e->runTime).c_str(),
                  kelvo::CalendarVC::iconNameForSpecialKey(e->specialKey).c_str());
    }
  }
}

// As the summary screen shows it: a header per period, then per activity its captions and values.
void printSpan(int span) {
  kelvo::CalendarSpanVC screen(span);
  std::printf("%s\n", screen.title().c_str());
  // With no section count only the title is printed.
  int sections = screen.numberOfSectionsInTableView(nullptr).value_or(0);
  for (int section = 0; section < sections; ++section) {
    if (auto header = screen.tableView_titleForHeaderInSection(nullptr, section))
      std::printf("== %s\n", cli::terminalSafe(*header).c_str());
    for (int row = 0; row < screen.tableView_numberOfRowsInSection(nullptr, section); ++row) {
      auto entry = screen.runSpans()->runWithIndexPath({section, row});
      if (!entry) continue;
      auto texts = kelvo::CalendarSpanVC::rowTexts(*entry);
      std::vector<std::string> captions, values;
      // A caption counts only when a line end closes it, so "A\nB\n" gives A and B, and text after
      // the last line end is dropped.
      for (std::size_t at = 0, next; (next = texts.captions.find('\n', at)) != std::string::npos; at = next + 1)
        captions.push_back(texts.captions.substr(at, next - at));
      // Values are split differently: the piece after the last line end is kept, even when empty,
      // so "1\n2" gives 1 and 2.
      for (std::size_t at = 0;;) {
        std::size_t next = texts.values.find('\n', at);
        values.push_back(texts.values.substr(at, next == std::string::npos ? std::string::npos : next - at));
        if (next == std::string::npos) break;
        at = next + 1;
      }
      // Stops at the shorter list, so an extra empty value at the end prints nothing.
      for (std::size_t i = 0; i < captions.size() && i < values.size(); ++i)
        std::printf("  %s: %s\n", cli::terminalSafe(captions[i]).c_str(), cli::terminalSafe(values[i]).c_str());
      std::printf("\n");
    }
  }
}

// Declared ahead because the parser's closure calls it.
int showCalendar(int year, int month, int span);

}  // namespace

cli::ParsedCommand parseCalendarCommand(const std::vector<std::string>& args) {
  int year = 0, month = 0, span = 0;
  bool haveMonth = false;
  static const std::map<std::string, int> kSpans = {{"days", 1}, {"weeks", 2}, {"months", 3}, {"years", 4}, {"all", 5}};
  constexpr const char* kMonth = "a month YYYY-MM (2016-05; a month from 01 to 12)";
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--span") {
      // Steps onto the option's value; past the end this yields nothing, which is refused as a
      // missing value. A repeated --span replaces the earlier one.
      const std::optional<std::string> v = cli::argumentAt(args, ++i);
      if (!v || !kSpans.count(*v)) return cli::wrongValue("calendar", a, "days, weeks, months, years or all", v);
      span = kSpans.at(*v);
    } else if (!haveMonth && !a.empty() && a[0] != '-') {
      const std::optional<long long> y =
          a.size() == 7 && a[4] == '-' ? cli::parseWhole(a.substr(0, 4), 1, 9999) : std::nullopt;
      // A year was read only from a seven-character text, so index 5 exists here. "2016-05" gives
      // 2016 and 5; "2016-5" fails on length and "2016-13" on range.
      const std::optional<long long> m = y && a[5] != '-' ? cli::parseWhole(a.substr(5), 1, 12) : std::nullopt;
      if (!m) return cli::wrongArgument("calendar", kMonth, a);
      year = static_cast<int>(*y);
      month = static_cast<int>(*m);
      haveMonth = true;
    } else {
      return cli::unexpected("calendar", a);
    }
  }
  // The month is required with --span too.
  if (!haveMonth) return cli::wrongArgument("calendar", kMonth, std::nullopt);
  return cli::ParsedCommand([=] { return showCalendar(year, month, span); });
}

namespace {

int showCalendar(int year, int month, int span) {
  kelvo::KelvoMainStart();
  kelvo::AppHost app;
  std::string error = app.launchForCommand();
  if (error.empty()) {
    if (span == 0)
      printMonth(year, month);
    else
      printSpan(span);
  }
  // Runs after a failed launch as well; the error text is a local string and outlives the release.
  app.release();
  if (!error.empty()) {
    std::fprintf(stderr, "kelvo calendar: %s\n", cli::terminalSafe(error).c_str());
    return 1;
  }
  return 0;
}

}  // namespace
