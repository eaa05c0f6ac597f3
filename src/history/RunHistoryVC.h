#pragma once
// RunHistoryVC: a list of stored runs, newest first, leading to each run's
// screen. One class serves five lists: a route's runs, all of the user's own
// runs, one competitor's runs, every competitor's runs and the paths. Its
// editing mode adds a run by hand and deletes runs. The rows are read again
// each time the list is shown.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "foundation/ui/EditTableVC.h"
#include "ui/AlertView.h"

namespace kelvo {

class RunCellData;

class RunHistoryVC : public EditTableVC, public ui::AlertViewDelegate {
  KELVO_CLASS(RunHistoryVC, EditTableVC)
 public:
  RunHistoryVC();
  ~RunHistoryVC() override;

  // A route's runs; -1 all of the user's own runs.
  static std::shared_ptr<RunHistoryVC> initWithRouteID(std::int32_t routeID);
  // A competitor's runs; -2 the runs of every competitor.
  static std::shared_ptr<RunHistoryVC> initWithCompetitorID(std::int32_t competitorID);
  static std::shared_ptr<RunHistoryVC> initForPaths();

  // -1 all own runs, -2 not a route list.
  std::int32_t routeID() const { return routeID_; }
  // -2 all competitors, -1 not a competitor list.
  std::int32_t competitorID() const { return competitorID_; }
  bool forPaths() const { return forPaths_; }
  const std::vector<std::shared_ptr<RunCellData>>& runs() const { return runs_; }
  // Run ID to disposition (0 best … 4 worse, 5 not ranked); route lists only.
  const std::map<std::int32_t, std::int32_t>& runDispositionDict() const { return runDispositionDict_; }
  std::int32_t runIDToDelete() const { return runIDToDelete_; }

  void reload();
  void loadRuns();
  void loadRunDispositions();

  void editTableSelect(std::int32_t index) override;
  void editTableAdd() override;
  void editTableDelete(std::int32_t index) override;

  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  std::int32_t tableView_numberOfRowsInSection(ui::TableView*, std::int32_t section) override;
  std::shared_ptr<ui::TableViewCell> tableView_cellForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
  std::optional<float> tableView_heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
  std::optional<std::string> tableView_titleForHeaderInSection(ui::TableView*, std::int32_t section) override;

  void alertView_clickedButtonAtIndex(ui::AlertView* alertView, std::int32_t buttonIndex) override;

 private:
  std::shared_ptr<RunCellData> dataForIndexPath(const ui::IndexPath& indexPath) const;

  std::int32_t routeID_ = -2;
  std::int32_t competitorID_ = -1;
  bool forPaths_ = false;
  std::vector<std::shared_ptr<RunCellData>> runs_;
  std::map<std::int32_t, std::int32_t> runDispositionDict_;
  std::int32_t runIDToDelete_ = -1;
  std::shared_ptr<ui::AlertView> deleteAlert_;
};

}  // namespace kelvo
