#include "history/SelectActivityVC.h"

#include "foundation/Identity.h"
#include "foundation/ScreenHelpers.h"
#include "ui/NavigationBar.h"

namespace kelvo {

SelectActivityVC::SelectActivityVC(std::int32_t runID, bool setSelected, bool editRun)
    : ui::TableViewController(ui::kTableViewStylePlain), runID_(runID), setSelected_(setSelected), editRun_(editRun) {
  setTitle(LocStr("SelectActivity"));
  navigationItem()->setRightBarButtonItem(
      std::make_shared<ui::BarButtonItem>(ui::kBarButtonSystemItemDone, this, [this](ns::Object*) { done(); }));
}

void SelectActivityVC::done() {
  KeepAliveUntilNextPass(weak_from_this().lock());
  dismissModalViewControllerAnimated(true);
}

}  // namespace kelvo
