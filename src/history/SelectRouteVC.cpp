#include "history/SelectRouteVC.h"

#include "foundation/Identity.h"
#include "foundation/ScreenHelpers.h"
#include "ui/NavigationBar.h"

namespace kelvo {

SelectRouteVC::SelectRouteVC(std::int32_t runID, std::int32_t routeID, bool setSelectedRoute, bool setRouteForRun,
                             bool setDefaultRoute)
    : ui::TableViewController(ui::kTableViewStylePlain),
      runID_(runID),
      routeID_(routeID),
      setSelectedRoute_(setSelectedRoute),
      setRouteForRun_(setRouteForRun),
      setDefaultRoute_(setDefaultRoute) {
  setTitle(LocStr("SelectRoute"));
  navigationItem()->setLeftBarButtonItem(
      std::make_shared<ui::BarButtonItem>(ui::kBarButtonSystemItemCancel, this, [this](ns::Object*) { cancel(); }));
}

void SelectRouteVC::cancel() {
  KeepAliveUntilNextPass(weak_from_this().lock());
  dismissModalViewControllerAnimated(true);
}

}  // namespace kelvo
