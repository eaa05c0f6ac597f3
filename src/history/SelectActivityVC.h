#pragma once
// SelectActivityVC: the activity picker. Only its creation and a way out are
// here so far: it keeps what it was asked to choose for, shows its title and
// closes on Done, choosing nothing. The list comes with the activity screens.

#include <cstdint>

#include "ui/TableViewController.h"

namespace kelvo {

class SelectActivityVC : public ui::TableViewController {
  KELVO_CLASS(SelectActivityVC, ui::TableViewController)
 public:
  SelectActivityVC(std::int32_t runID, bool setSelected, bool editRun);

  std::int32_t runID() const { return runID_; }
  bool setSelected() const { return setSelected_; }
  bool editRun() const { return editRun_; }

  void done();

  std::int32_t tableView_numberOfRowsInSection(ui::TableView*, std::int32_t) override { return 0; }

 private:
  std::int32_t runID_;
  bool setSelected_;
  bool editRun_;
};

}  // namespace kelvo
