#pragma once
// SelectRouteVC: the route picker. Only its creation and a way out are here so
// far: it keeps what it was asked to choose for, shows its title and closes on
// Cancel, choosing nothing. The list of routes comes with the routes screens.

#include <cstdint>

#include "ui/TableViewController.h"

namespace kelvo {

class SelectRouteVC : public ui::TableViewController {
  KELVO_CLASS(SelectRouteVC, ui::TableViewController)
 public:
  // routeID -2: the choice is taken from the run or the selected route.
  SelectRouteVC(std::int32_t runID, std::int32_t routeID, bool setSelectedRoute, bool setRouteForRun,
                bool setDefaultRoute);

  std::int32_t runID() const { return runID_; }
  std::int32_t routeID() const { return routeID_; }
  bool setSelectedRoute() const { return setSelectedRoute_; }
  bool setRouteForRun() const { return setRouteForRun_; }
  bool setDefaultRoute() const { return setDefaultRoute_; }

  void cancel();

  std::int32_t tableView_numberOfRowsInSection(ui::TableView*, std::int32_t) override { return 0; }

 private:
  std::int32_t runID_;
  std::int32_t routeID_;
  bool setSelectedRoute_;
  bool setRouteForRun_;
  bool setDefaultRoute_;
};

}  // namespace kelvo
