/*
 * Lists the stored routes, or the ranked runs of one route, as tab-separated lines on standard
 * output. The parsers look at the arguments alone and return either a usage error or a
 * ParsedCommand holding the function to run. That function launches the application, fills the
 * matching screen object, prints a line per row from it and then releases the application.
 */
#include "cli/RoutesCommand.h"

#include <cstdio>
#include <cstdlib>

#include "app/AppHost.h"
#include "app/KelvoMain.h"
#include "cli/Arguments.h"
#include "cli/Cli.h"
#include "foundation/Exception.h"
#include "gfx/RecordingContext.h"
#include "history/RoutesVC.h"
#include "history/RunCell.h"
#include "storage/Route.h"

namespace {
int listRoutes();
int listLeaderboard(long routeID);
}  // namespace

cli::ParsedCommand parseRoutesCommand(const std::vector<std::string>& args) {
  if (!args.empty()) return cli::unexpected("routes", args[0]);
  return cli::ParsedCommand(listRoutes);
}

cli::ParsedCommand parseLeaderboardCommand(const std::vector<std::string>& args) {
  // The surplus argument is named first: `leaderboard x 4` complains of 4, not of x.
  if (args.size() > 1) return cli::unexpected("leaderboard", args[1]);
  // A missing ID and one that does not parse both end as nullopt, so the single check below covers
  // both.
  const std::optional<std::int32_t> parsed = args.empty() ? std::nullopt : cli::parseRecordID(args[0], 1);
  if (!parsed) return cli::wrongArgument("leaderboard", "a route ID (a whole number from 1)", cli::argumentAt(args, 0));
  const long routeID = *parsed;
  return cli::ParsedCommand([routeID] { return listLeaderboard(routeID); });
}

namespace {

int listRoutes() {
  using namespace kelvo;
  KelvoMainStart();
  AppHost app;
  int status = 1;
  try {
    if (const std::string error = app.launchForCommand(); !error.empty()) {
      std::fprintf(stderr, "kelvo routes: %s\n", cli::terminalSafe(error).c_str());
    } else {
      auto list = std::make_shared<RoutesVC>();
      list->loadRoutes();
      for (const RoutesVCRoute& entry : list->routesTabVCRoutes()) {
        const std::int32_t count =
            Route::runCountForRouteID_competitorID_runPathOnly_includeCurrentLiveRun(entry.routeID, -3, -2, false);
        std::printf("%d\t%s\t%d\t%s\n", entry.routeID, cli::terminalSafe(entry.name).c_str(), count,
                    cli::terminalSafe(RoutesVC::detailTextForRoute(entry)).c_str());
      }
      status = 0;
    }
    // Flushed before the release, so that the rows are handed on even if the release raises; the
    // catch below then still turns the status into 1.
    std::fflush(stdout);
    app.release();
  } catch (const kelvo::Exception& e) {
    std::fprintf(stderr, "kelvo routes: %s\n", cli::terminalSafe(cli::failureText(e)).c_str());
    // The exception may have come before the release or from it, so the release is tried (again)
    // here. A second exception is dropped: the first is already reported.
    try {
      app.release();
    } catch (const kelvo::Exception&) {
    }
    status = 1;
  }
  return status;
}

int listLeaderboard(long routeID) {
  using namespace kelvo;
  KelvoMainStart();
  AppHost app;
  int status = 1;
  try {
    if (const std::string error = app.launchForCommand(); !error.empty()) {
      std::fprintf(stderr, "kelvo leaderboard: %s\n", cli::terminalSafe(error).c_str());
    } else if (!Route::routeWithRouteID(static_cast<std::int32_t>(routeID))) {
      // Sets the status rather than returning, so that the flush and the release below still run.
      status = cli::noSuchRecord("leaderboard", "route", routeID);
    } else {
      auto screen = std::make_shared<RoutesRouteVC>(static_cast<std::int32_t>(routeID));
      screen->reload();
      RunCellView view(gfx::Rect{{0, 0}, {280, 44}});
      for (const auto& data : screen->leaderboardArray()) {
        view.setRunCellData(data);
        // A new context for each run: the view is reused, and a shared context would carry the
        // earlier rows' texts into this one.
        gfx::RecordingContext context;
        view.drawRect(context);
        std::string texts;
        for (const std::string& line : context.lines())
          if (line.rfind("text \"", 0) == 0) texts += "\t" + cli::terminalSafe(gfx::RecordingContext::drawnText(line));
        const std::string icon = data->image() && !data->image()->name().empty() ? data->image()->name() : "-";
        std::printf("%d\t%s\t%d%s\n", data->runID(), icon.c_str(), data->competitorID(), texts.c_str());
      }
      status = 0;
    }
    std::fflush(stdout);
    app.release();
  } catch (const kelvo::Exception& e) {
    std::fprintf(stderr, "kelvo leaderboard: %s\n", cli::terminalSafe(cli::failureText(e)).c_str());
    try {
      app.release();
    } catch (const kelvo::Exception&) {
    }
    status = 1;
  }
  return status;
}

}  // namespace
