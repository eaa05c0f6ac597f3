// A run list's row with a route name of 100 characters beside one of a megabyte,
// and with notes of 20 MB (what a damaged database may hold): loading the row's
// data and drawing it, on the real monotonic clock. The row shows one line of each
// text, so the three should cost about the same to draw. scripts/bench longtext
// also times `kelvo runs` as a whole process on such databases.
//
//   longtext_bench [rows=50]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/AppHost.h"
#include "app/KelvoAppDelegate.h"
#include "foundation/Applog.h"
#include "foundation/Globals.h"
#include "gfx/CairoContext.h"
#include "history/RunCell.h"
#include "ns/Clock.h"
#include "ns/FileManager.h"
#include "storage/Activity.h"
#include "storage/Route.h"
#include "storage/SQLStatement.h"
#include "ui/Accelerometer.h"
#include "ui/Application.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string pattern(std::size_t bytes) {
  std::string text;
  text.reserve(bytes);
  for (std::size_t i = 0; i < bytes; ++i) text += static_cast<char>('a' + i % 26);
  return text;
}

std::int32_t addRoute(const std::string& name) {
  return kelvo::Route::
      addRouteWithName_bmwEnabled_competitorsEnabled_showMapIcons_showGraphsIcons_officialEnabled_officialDistance_officialRunTime_useOfficialDistance(
          name, true, true, true, true, false, 0, 0, false);
}

std::int32_t addRun(std::int32_t routeID, const std::string& notes) {
  kelvo::SQLStatement stmt(
      "INSERT INTO run (routeID, activityID, competitorID, startTime, startTimeZone, runTime, distance, ascent, "
      "notes, import, official, pathOnly) VALUES (?, ?, 0, '2011-04-01 07:00:00.000', 'UTC', 1800, 16093.44, 100, "
      "?, 0, 0, 0)");
  stmt.bindInt(routeID);
  stmt.bindInt(kelvo::Activity::selectedActivityID());
  stmt.bindNSString(notes);
  stmt.step();
  kelvo::SQLStatement last("SELECT max(runID) FROM run");
  last.step();
  return last.columnInt();
}

double median(std::vector<double> t) {
  std::sort(t.begin(), t.end());
  return t[t.size() / 2];
}

// Loads and draws the row of runID `rows` times (cell type 3: the route's name on the second line).
void measure(const char* what, std::int32_t runID, int rows) {
  std::vector<double> load, draw;
  for (int i = 0; i < rows; ++i) {
    auto start = Clock::now();
    auto data = std::make_shared<kelvo::RunCellData>(3, runID);
    data->refresh();
    auto loaded = Clock::now();
    kelvo::RunCellView view(gfx::Rect{{0, 0}, {300, kelvo::RunCellView::heightForRunCellData(*data)}});
    view.setRunCellData(data);
    gfx::CairoContext context({300, 66}, 2);
    view.drawRect(context);
    auto drawn = Clock::now();
    load.push_back(std::chrono::duration<double>(loaded - start).count());
    draw.push_back(std::chrono::duration<double>(drawn - loaded).count());
  }
  std::printf("%-30s load median %8.3f ms   draw median %8.3f ms\n", what, median(load) * 1e3, median(draw) * 1e3);
}

}  // namespace

int main(int argc, char** argv) {
  const int rows = std::max(1, argc > 1 ? std::atoi(argv[1]) : 50);
  ns::Clock::setFake(ns::Date::dateWithTimeIntervalSince1970(1304236800.0));
  const std::string home = (std::filesystem::temp_directory_path() / "kelvo-longtext-bench").string();
  std::filesystem::remove_all(home);
  ui::Application::resetForTesting();
  ui::Accelerometer::resetForTesting();
  ns::FileManager::setupHome(home);
  kelvo::applogInit();
  kelvo::gAppStartTime = ns::Clock::now();
  kelvo::AppHost host;
  kelvo::AppHost::Watch watch;
  watch.stopWhen = [&] { return host.delegate()->tabBarController() != nullptr; };
  host.launch(60, ns::Value(), watch);
  if (!host.delegate()->tabBarController()) {
    std::fprintf(stderr, "longtext_bench: the launch did not finish\n");
    return 1;
  }

  const std::string longName = pattern(1 << 20);
  const std::int32_t shortRun = addRun(addRoute(longName.substr(0, 100)), "");
  const std::int32_t longRun = addRun(addRoute(longName), "");
  const std::int32_t notesRun = addRun(addRoute(longName.substr(0, 100)), pattern(20 << 20));
  measure("route name of 100 characters", shortRun, rows);
  measure("route name of 1 MB", longRun, rows);
  measure("notes of 20 MB", notesRun, rows);

  host.release();
  kelvo::applogRelease();
  std::filesystem::remove_all(home);
  return 0;
}
