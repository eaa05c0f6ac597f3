#include "cli/RoutesCommand.h"

#include <cstdio>

#include "app/AppHost.h"
#include "app/KelvoMain.h"
#include "foundation/Exception.h"
#include "history/RoutesVC.h"
#include "storage/Route.h"

int runRoutesCommand(const std::vector<std::string>& args) {
  using namespace kelvo;
  if (!args.empty()) {
    std::fprintf(stderr, "usage: kelvo routes\n");
    return 2;
  }
  KelvoMainStart();
  AppHost app;
  int status = 1;
  try {
    if (const std::string error = app.launchForCommand(); !error.empty()) {
      std::fprintf(stderr, "kelvo routes: %s\n", error.c_str());
    } else {
      auto list = std::make_shared<RoutesVC>();
      list->loadRoutes();
      for (const RoutesVCRoute& entry : list->routesTabVCRoutes()) {
        const std::int32_t count =
            Route::runCountForRouteID_competitorID_runPathOnly_includeCurrentLiveRun(entry.routeID, -3, -2, false);
        std::printf("%d\t%s\t%d\t%s\n", entry.routeID, entry.name.c_str(), count,
                    RoutesVC::detailTextForRoute(entry).c_str());
      }
      status = 0;
    }
    std::fflush(stdout);
    app.release();
  } catch (const kelvo::Exception& e) {
    std::fprintf(stderr, "kelvo routes: %s: %s\n", e.name().c_str(), e.reason().c_str());
    try {
      app.release();
    } catch (const kelvo::Exception&) {
    }
    status = 1;
  }
  return status;
}
