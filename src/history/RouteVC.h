#pragma once
// RouteVC: the settings screen of one route, or of a route being made (route
// ID -2). Only its creation and a way out are here so far: it keeps what it was
// opened for, shows its title and closes on Cancel, storing nothing; a route it
// saved would show as a route ID above 0.

#include <cstdint>

#include "ui/TableViewController.h"

namespace kelvo {

class RouteVC : public ui::TableViewController {
  KELVO_CLASS(RouteVC, ui::TableViewController)
 public:
  RouteVC(std::int32_t routeID, std::int32_t runID, bool setSelectedRoute, bool setRouteForRun);

  // The route edited; after a new route is saved, its new ID.
  std::int32_t routeID() const { return routeID_; }
  std::int32_t runID() const { return runID_; }
  bool setSelectedRoute() const { return setSelectedRoute_; }
  bool setRouteForRun() const { return setRouteForRun_; }

  void cancel();

 private:
  std::int32_t routeID_;
  std::int32_t runID_;
  bool setSelectedRoute_;
  bool setRouteForRun_;
};

}  // namespace kelvo
