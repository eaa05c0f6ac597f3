// Every number, duration, pace, speed and date picker of the screens, in the launched application of each
// edition and three locales, in each unit system: opened from its row and left with Back, at each end of its
// wheels' range and past it (a value another screen, an import or a unit change stored, or one between the
// wheels' steps), it stores nothing, leaves the edited marks as they were and shows the value whole; one turn
// of a wheel stores the wheels' value and marks it.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "app/LaunchedAppSupport.h"
#include "foundation/Globals.h"
#include "foundation/Units.h"
#include "foundation/ui/DatePickerVC.h"
#include "foundation/ui/NumberPickerVC.h"
#include "foundation/ui/TimePickerVC.h"
#include "history/ActivityTypesVC.h"
#include "history/RouteVC.h"
#include "history/RoutesRunVC.h"
#include "history/SettingsAdvancedVC.h"
#include "history/SettingsVC.h"
#include "platform/Environment.h"
#include "storage/Activity.h"
#include "storage/ActivityType.h"
#include "storage/Route.h"
#include "storage/Run.h"
#include "storage/SQLStatement.h"
#include "ui/DatePicker.h"
#include "ui/Driver.h"
#include "ui/NavigationController.h"

namespace kelvo::test {
namespace KELVO_FILE_NS {

constexpr std::int32_t kRunType = 0, kCycleType = 3;
constexpr double kKilogramsInPound = 0.45359237;

double number(const std::string& sql) {
  SQLStatement stmt(sql.c_str());
  stmt.step();
  return stmt.columnDouble();
}

void exec(const std::string& sql, double value) {
  SQLStatement stmt(sql.c_str());
  stmt.bindDouble(value);
  stmt.step();
}

// One picker: the screen holding its row, how a value gets stored without it, and how it shows one.
struct Picker {
  std::string name;
  std::function<std::shared_ptr<ui::TableViewController>()> screen;
  ui::IndexPath row;
  std::function<void(double)> put;      // the stored value, as another screen or an import leaves it
  std::function<double()> stored;       // the stored value now
  std::function<double()> marks;        // its edited marks (none on the settings and the route)
  std::function<double(double)> shown;  // a stored value in the picker's unit
  std::vector<double> values;           // stored values: the wheels' ends in this unit, and past them
  std::function<void(ui::TableViewController*)> leave = [](ui::TableViewController*) {};
};

// The edition, the locale and the group of screens: the run editor's pickers differ by edition (a speed or a
// pace), the others do not.
using Visits = std::tuple<const char*, const char*, const char*>;

class PickerVisitsTest : public LaunchedScreensTest, public ::testing::WithParamInterface<Visits> {
 protected:
  void SetUp() override {
    platform::Environment::current().appName = std::get<0>(GetParam());
    platform::Environment::current().localeIdentifier = std::get<1>(GetParam());
    LaunchedScreensTest::SetUp();
  }

  // The screen on a navigation stack of its own; in edit mode for a run.
  ui::TableViewController* present(std::shared_ptr<ui::TableViewController> screen) {
    auto nav = std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
    host_->presentModalViewController_animated(nav, false);
    nav->pushViewController_animated(screen, false);
    if (dynamic_cast<RoutesRunVC*>(screen.get())) screen->setEditing_animated(true, false);
    settleAnimations();
    nav_ = nav;
    return screen.get();
  }
  // The text a picker shows for a stored value: every digit before the point, the wheels' decimals.
  static std::string whole(NumberPickerVC* p, double shown) {
    const double scale = std::pow(10.0, p->placesRight());
    std::string text = ns::format("%.*f", p->placesRight(), static_cast<double>(std::llround(shown * scale)) / scale);
    if (const auto dot = text.find('.'); dot != std::string::npos) text.replace(dot, 1, gDecimalSeparator);
    return text;
  }
  static std::string whole(TimePickerVC*, double shown) {
    return TimeIntervalFormatter::stringFromTimeInterval_unlimited(static_cast<double>(std::llround(shown)), true);
  }

  struct Seen {
    std::string text, whole;  // what the picker showed, and the value whole
    double wheels = 0;        // what its wheels held on leaving, in its unit
  };
  // Opens the picker from its row; turns one wheel when asked (the date a minute on); goes Back.
  Seen visit(const Picker& p, bool turn) {
    ui::TableViewController* screen = present(p.screen());
    EXPECT_TRUE(driver_.selectRow(screen->tableView().get(), p.row));
    settleAnimations();
    ui::ViewController* picker = nav_->topViewController();
    EXPECT_NE(picker, screen);
    Seen seen;
    const double shown = p.shown(p.stored());
    if (auto* n = dynamic_cast<NumberPickerVC*>(picker)) {
      seen = {n->textField()->text(), whole(n, shown)};
      // The tens wheel: a step of the last one may be under the change a screen keeps (1 ft of climb).
      const std::int32_t wheel = std::max(0, n->placesLeft() - 2);
      if (turn) EXPECT_TRUE(driver_.spin(n->picker(), wheel, n->picker()->selectedRowInComponent(wheel) + 1));
      seen.wheels = n->doubleValue();
    } else if (auto* t = dynamic_cast<TimePickerVC*>(picker)) {
      seen = {t->textField()->text(), whole(t, shown)};
      // Ten minutes: a pace of a minute a mile is too fast to be a speed.
      if (turn) EXPECT_TRUE(driver_.spin(t->picker(), 1, t->picker()->selectedRowInComponent(1) + 10));
      seen.wheels = t->time();
    } else if (auto* d = dynamic_cast<DatePickerVC*>(picker)) {
      seen = {d->textField()->text(),
              d->dateFormatter().stringFromDate(ns::Date::dateWithTimeIntervalSince1970(shown))};
      if (turn) EXPECT_TRUE(driver_.spinDate(d->picker(), d->date().dateByAddingTimeInterval(60)));
      seen.wheels = d->date().timeIntervalSince1970();
    } else {
      ADD_FAILURE() << "no picker";
    }
    EXPECT_TRUE(driver_.tapBack());
    settleAnimations();
    // A first weight offers to work out the energy of earlier rides: not asked here.
    if (topAlert()) topAlert()->dismissWithClickedButtonIndex_animated(0, false);
    p.leave(screen);
    if (host_->modalViewController()) host_->dismissModalViewControllerAnimated(false);
    nav_.reset();
    settleAnimations();
    return seen;
  }

  // A run typed in, in the edition's activity.
  static std::int32_t addRun() {
    SQLStatement stmt(
        "INSERT INTO run (routeID, activityID, competitorID, startTime, startTimeZone, runTime, stoppedTime, "
        "distance, ascent, descent, calories, import, official, pathOnly, runEditFlags) VALUES (0, ?, 0, "
        "'2011-05-01 07:00:00.000', 'Europe/Berlin', 600, 0, 3000, 12, 3, 50, 1, 0, 0, 0)");
    stmt.bindInt(Activity::selectedActivityID());
    stmt.step();
    return static_cast<std::int32_t>(number("SELECT max(runID) FROM run"));
  }

  // The pickers of one group of screens, their values for the unit `measure` (1 miles, 2 kilometres, 3 nautical
  // miles).
  std::vector<Picker> pickers(const std::string& group, std::int32_t measure) {
    std::vector<Picker> all;
    const double mile = 1609.344, nauticalMile = 1852;
    const double maxTime = 359999;  // 99:59:59
    // Stored past any unit's wheels: 120 h from an import, 999.99 of the longest unit.
    const std::vector<double> times = {0, maxTime, 432000, 3725.4};
    const auto same = [](double v) { return v; };
    const std::function<double()> none;

    if (group == "run editor") {
      // The run editor, the run's row and flags.
      const std::int32_t runID = addRun();
      const auto run = [runID](const char* column) {
        return [runID, column] { return number(ns::format("SELECT %s FROM run WHERE runID=%d", column, runID)); };
      };
      const auto putRun = [runID](const char* column) {
        return [runID, column](double v) {
          exec(ns::format("UPDATE run SET %s=?, runEditFlags=0 WHERE runID=%d", column, runID), v);
        };
      };
      const auto flags = run("runEditFlags");
      const auto editor = [runID] { return RoutesRunVC::initEditRun(runID); };
      const auto cmd = [](std::int32_t c) { return ui::IndexPath{0, c}; };
      all.push_back({"start time",
                     editor,
                     cmd(0),
                     [runID](double v) {
                       SQLStatement stmt("UPDATE run SET startTime=?, runEditFlags=0 WHERE runID=?");
                       stmt.bindNSDate(ns::Date::dateWithTimeIntervalSince1970(v));
                       stmt.bindInt(runID);
                       stmt.step();
                     },
                     [runID] {
                       return number(ns::format(
                           "SELECT (julianday(startTime) - 2440587.5) * 86400 FROM run WHERE runID=%d", runID));
                     },
                     flags,
                     [](double v) { return v; },
                     {1304233200.75, 946684799.0}});
      all.push_back(
          {"run time", editor, cmd(1), putRun("runTime"), run("runTime"), flags, [](double v) { return v; }, times});
      all.push_back({"stopped time", editor, cmd(2), putRun("stoppedTime"), run("stoppedTime"), flags,
                     [](double v) { return v; }, times});
      const auto major = [measure](double m) { return DistanceMajor(measure, m); };
      const std::vector<double> distances = {0, 999.99 / DistanceMajor(measure, 1), 999.99 * nauticalMile, 900,
                                             1234.5678};
      all.push_back({"distance", editor, cmd(3), putRun("distance"), run("distance"), flags, major, distances});
      const auto activity = Activity::activityWithID(Activity::selectedActivityID());
      if (activity && activity->speedBased()) {
        all.push_back({"fastest speed",
                       editor,
                       cmd(5),
                       [runID](double v) {
                         Run::setMaxSpeed_minPace_forRun(v, ComputePaceFromSpeed(v), runID);
                         SQLStatement::executeWithSQLFormat("UPDATE run SET runEditFlags=0 WHERE runID=%d", runID);
                       },
                       run("maxSpeed"),
                       flags,
                       [measure](double v) { return SpeedMajor(measure, v); },
                       {0, 999.99 / SpeedMajor(measure, 1), 999.99 * mile / 3600, 10.0558}});
      } else {
        all.push_back({"fastest pace",
                       editor,
                       cmd(5),
                       [runID](double v) {
                         Run::setMaxSpeed_minPace_forRun(ComputeSpeedFromPace(v), v, runID);
                         SQLStatement::executeWithSQLFormat("UPDATE run SET runEditFlags=0 WHERE runID=%d", runID);
                       },
                       run("minPace"),
                       flags,
                       [measure](double v) { return PaceMajor(measure, v); },
                       {0, maxTime / PaceMajor(measure, 1), maxTime / 1000, 0.754}});
      }
      const auto minor = [measure](double m) { return DistanceMinor(measure, m); };
      const std::vector<double> climbs = {0, 99999 / DistanceMinor(measure, 1), 99999, 12.3456};
      all.push_back({"ascent", editor, cmd(6), putRun("ascent"), run("ascent"), flags, minor, climbs});
      all.push_back({"descent", editor, cmd(7), putRun("descent"), run("descent"), flags, minor, climbs});
      all.push_back({"energy",
                     editor,
                     cmd(8),
                     putRun("calories"),
                     run("calories"),
                     flags,
                     [](double kcal) { return gAppUseCalories ? kcal : kcal * gKilojoulesPerCalorie; },
                     {0, gAppUseCalories ? 99999 : 99999 / gKilojoulesPerCalorie, 99999, 50.5}});
    }

    if (group == "settings") {
      // The route's official distance and time, kept by Save.
      const std::int32_t routeID = Route::
          addRouteWithName_bmwEnabled_competitorsEnabled_showMapIcons_showGraphsIcons_officialEnabled_officialDistance_officialRunTime_useOfficialDistance(
              ns::format("Loop %d", static_cast<int>(number("SELECT count(*) FROM route"))), false, false, false, false,
              true, 0, 0, false);
      const auto routeScreen = [routeID] { return std::make_shared<RouteVC>(routeID, -1, false, false); };
      const auto saveRoute = [](ui::TableViewController* screen) { static_cast<RouteVC*>(screen)->saveAndExit(); };
      const auto route = [routeID](const char* column) {
        return
            [routeID, column] { return number(ns::format("SELECT %s FROM route WHERE routeID=%d", column, routeID)); };
      };
      const auto putRoute = [routeID](const char* column) {
        return [routeID, column](double v) {
          exec(ns::format("UPDATE route SET %s=? WHERE routeID=%d", column, routeID), v);
          Route::loadRoutes();
        };
      };
      const auto app = [](double m) { return DistanceMajor(gAppDistanceMeasure, m); };
      const std::vector<double> appDistances = {0, 999.99 / DistanceMajor(gAppDistanceMeasure, 1),
                                                999.99 * nauticalMile, 1234.5678};
      all.push_back({"route distance",
                     routeScreen,
                     {2, 1},
                     putRoute("officialDistance"),
                     route("officialDistance"),
                     none,
                     app,
                     appDistances,
                     saveRoute});
      all.push_back({"route time",
                     routeScreen,
                     {2, 2},
                     putRoute("officialTime"),
                     route("officialTime"),
                     none,
                     [](double v) { return v; },
                     times,
                     saveRoute});

      // The settings, each a global and its column.
      const auto setting = [](double* global, const char* column) {
        return std::make_pair(
            [global, column](double v) {
              *global = v;
              SettingsStore(column);
            },
            [global, column] {
              const double v = number(ns::format("SELECT %s FROM settings WHERE key=1", column));
              EXPECT_EQ(v, *global) << column;
              return v;
            });
      };
      auto [putDistance, distance] = setting(&gNewRouteOfficialDistance, "newRouteOfficialDistance");
      all.push_back({"new route distance", [] { return std::make_shared<SettingsVC>(); },
                     SettingsVC().indexPathForCmd(12), putDistance, distance, none, app, appDistances});
      auto [putTime, time] = setting(&gNewRouteOfficialRunTime, "newRouteOfficialTime");
      all.push_back({"new route time", [] { return std::make_shared<SettingsVC>(); }, SettingsVC().indexPathForCmd(13),
                     putTime, time, none, same, times});
      auto [putWeight, weight] = setting(&gWeight, "weight");
      all.push_back({"weight",
                     [] { return std::make_shared<SettingsWeightVC>(); },
                     {0, 0},
                     putWeight,
                     weight,
                     none,
                     [](double kg) { return gAppWeightMeasure == 0 ? kg / kKilogramsInPound : kg; },
                     {0, gAppWeightMeasure == 0 ? 999 * kKilogramsInPound : 999, 999, 70.31}});
      auto [putSaver, saver] = setting(&gBatterySaverTime, "batterySaverTime");
      all.push_back({"battery saver",
                     [] { return std::make_shared<SettingsAdvancedVC>(); },
                     {0, 6},
                     putSaver,
                     saver,
                     none,
                     same,
                     times});
      auto [putLimit, limit] = setting(&gBadGPSTimeTimeLimit, "badGPSTimeTimeLimit");
      all.push_back({"bad GPS time limit",
                     [] { return std::make_shared<SettingsBadGPSTimeVC>(); },
                     {0, 1},
                     putLimit,
                     limit,
                     none,
                     same,
                     times});
      all.push_back({"bad GPS percentage",
                     [] { return std::make_shared<SettingsBadGPSTimeVC>(); },
                     {0, 2},
                     [](double v) {
                       gBadGPSTimePercentTime = static_cast<std::int32_t>(v);
                       SettingsStore("badGPSTimePercentTime");
                     },
                     [] { return number("SELECT badGPSTimePercentTime FROM settings WHERE key=1"); },
                     none,
                     same,
                     {0, 99, 100, 150}});
    }

    // The activity types' six values of a speed type and of a pace type, and their `modified` mark.
    for (const std::int32_t type : {kCycleType, kRunType}) {
      if (group != (type == kCycleType ? "cycle type" : "run type")) continue;
      const auto typeScreen = [type] { return std::make_shared<ActivityTypeEditVC>(type); };
      const auto column = [type](const char* name) {
        return [type, name] {
          return number(ns::format("SELECT %s FROM activityType WHERE activityTypeID=%d", name, type));
        };
      };
      const auto putType = [type](const char* name) {
        return [type, name](double v) {
          exec(ns::format("UPDATE activityType SET %s=?, modified=0 WHERE activityTypeID=%d", name, type), v);
          ActivityType::loadActivityTypes();
        };
      };
      const auto modified = column("modified");
      const std::string of = type == kCycleType ? " (cycle)" : " (run)";
      const std::int32_t m = gAppDistanceMeasure;
      if (type == kCycleType)
        all.push_back({"maximum speed" + of,
                       typeScreen,
                       {0, 0},
                       putType("maxSpeed"),
                       column("maxSpeed"),
                       modified,
                       [](double v) { return SpeedMajor(gAppDistanceMeasure, v); },
                       {0, 999.99 / SpeedMajor(m, 1), 999.99 * mile / 3600, 4.4704}});
      else
        // Under 0.1 m/s a speed has no pace, shown as 0:00; 447.04 m/s is 3.6 s a mile.
        all.push_back({"minimum pace" + of,
                       typeScreen,
                       {0, 0},
                       putType("maxSpeed"),
                       column("maxSpeed"),
                       modified,
                       [](double v) {
                         const double pace = ComputePaceFromSpeed(v);
                         return pace == kNoPace ? 0 : PaceMajor(gAppDistanceMeasure, pace);
                       },
                       {0, 0.05, 0.2, 1 / 0.754, 4.4704, 999.99 * mile / 3600}});
      all.push_back({"rate time" + of,
                     typeScreen,
                     {0, 1},
                     putType("rateTimeThreshold"),
                     column("rateTimeThreshold"),
                     modified,
                     same,
                     times});
      all.push_back({"rate distance" + of,
                     typeScreen,
                     {0, 2},
                     putType("rateDistanceThreshold"),
                     column("rateDistanceThreshold"),
                     modified,
                     same,
                     {0, 999, 1500, 12.5}});
      all.push_back({"stopped time" + of,
                     typeScreen,
                     {0, 3},
                     putType("stoppedTimeThreshold"),
                     column("stoppedTimeThreshold"),
                     modified,
                     same,
                     times});
      all.push_back({"stopped distance" + of,
                     typeScreen,
                     {0, 4},
                     putType("stoppedDistanceThreshold"),
                     column("stoppedDistanceThreshold"),
                     modified,
                     same,
                     {0, 99, 150, 25.5}});
      all.push_back({"cull distance" + of,
                     typeScreen,
                     {0, 5},
                     putType("maxABDistance"),
                     column("maxABDistance"),
                     modified,
                     same,
                     {0, 999, 1500, 12.5}});
    }
    return all;
  }

  std::shared_ptr<ui::NavigationController> nav_;
  ui::Driver driver_;
};

TEST_P(PickerVisitsTest, APickerLeftWithoutATurnStoresNothingAndOneTurnStores) {
  EXPECT_EQ(gDecimalSeparator, std::string(std::get<1>(GetParam())) == "de_DE" ? "," : ".");
  // Each unit system: the distances of the application and of the edition's activity, the weight and energy.
  for (const std::int32_t measure : {1, 2, 3}) {
    gAppDistanceMeasure = measure;
    gAppWeightMeasure = measure == 2 ? 1 : 0;
    gAppUseCalories = measure != 3;
    SQLStatement::executeWithSQLFormat("UPDATE activity SET distanceMeasure=%d", measure);
    Activity::loadActivities();
    for (const Picker& p : pickers(std::get<2>(GetParam()), measure)) {
      for (const double value : p.values) {
        SCOPED_TRACE(testing::Message() << p.name << ", " << value << " in measure " << measure);
        p.put(value);
        const double stored = p.stored(), marks = p.marks ? p.marks() : 0;
        const Seen left = visit(p, false);
        EXPECT_EQ(p.stored(), stored);
        if (p.marks) EXPECT_EQ(p.marks(), marks);
        EXPECT_EQ(left.text, left.whole);

        const Seen turned = visit(p, true);
        EXPECT_NE(p.stored(), stored);
        if (p.marks) EXPECT_NE(p.marks(), marks);
        EXPECT_NEAR(p.shown(p.stored()), turned.wheels, 1e-3);
      }
    }
  }
}

std::vector<Visits> allVisits() {
  std::vector<Visits> all;
  for (const char* locale : {"en_US", "de_DE", "ja_JP"}) {
    for (const char* edition : {"Pedaltrace", "Stridelo", "Amblewise"}) all.emplace_back(edition, locale, "run editor");
    for (const char* group : {"settings", "cycle type", "run type"}) all.emplace_back("Pedaltrace", locale, group);
  }
  return all;
}

INSTANTIATE_TEST_SUITE_P(EditionsAndLocales, PickerVisitsTest, ::testing::ValuesIn(allVisits()),
                         [](const ::testing::TestParamInfo<Visits>& info) {
                           std::string name = std::string(std::get<0>(info.param)) + "_" + std::get<1>(info.param) +
                                              "_" + std::get<2>(info.param);
                           for (char& c : name)
                             if (c == ' ') c = '_';
                           return name;
                         });

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
