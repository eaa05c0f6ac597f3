#include "history/RouteVC.h"

#include "foundation/Identity.h"
#include "foundation/ScreenHelpers.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"

namespace kelvo {

RouteVC::RouteVC(std::int32_t routeID, std::int32_t runID, bool setSelectedRoute, bool setRouteForRun)
    : ui::TableViewController(ui::kTableViewStyleGrouped),
      routeID_(routeID),
      runID_(runID),
      setSelectedRoute_(setSelectedRoute),
      setRouteForRun_(setRouteForRun) {
  setTitle(LocStr(routeID <= 0 ? "RouteNewRoute" : "RouteEditRoute"));
  navigationItem()->setLeftBarButtonItem(
      std::make_shared<ui::BarButtonItem>(ui::kBarButtonSystemItemCancel, this, [this](ns::Object*) { cancel(); }));
}

void RouteVC::cancel() {
  auto* nav = navigationController();
  if (!nav) return;
  KeepAliveUntilNextPass(weak_from_this().lock());
  if (!nav->viewControllers().empty() && nav->viewControllers().front().get() == this)
    dismissModalViewControllerAnimated(true);
  else
    nav->popViewControllerAnimated(true);
}

}  // namespace kelvo
