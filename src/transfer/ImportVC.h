#pragma once
// ImportVC: the confirmation screen of an import, presented modally once a
// file has become an unconfirmed ride (import=1). It shows the ride's start,
// distance and run time, lets the user choose route, activity and competitor
// and switch between a timed ride and a path; Import creates what the import
// asked for and clears the flag, Cancel deletes the import.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "ns/PerformQueue.h"
#include "ui/SegmentedControl.h"
#include "ui/TableViewController.h"

namespace kelvo {

class ImportVC : public ui::TableViewController {
  KELVO_CLASS(ImportVC, ui::TableViewController)
 public:
  ImportVC();

  // Confirms; false (with the alert) when a check failed and the ride stays unconfirmed.
  bool import();
  void cancel();
  void settings();
  void segmentedControlChanged(ui::SegmentedControl* control);
  void importAlertTitle_message(const std::string& titleKey, const std::string& messageKey);

  std::int32_t runID() const { return runID_; }
  const std::map<std::string, std::string>& importDict() const { return importDict_; }
  bool originallyPathOnly() const { return originallyPathOnly_; }
  // The values the choice rows show: route, activity, competitor (empty while path only).
  std::string routeText();
  std::string activityText();
  std::string competitorText();

  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  std::optional<std::int32_t> numberOfSectionsInTableView(ui::TableView*) override { return 3; }
  std::int32_t tableView_numberOfRowsInSection(ui::TableView*, std::int32_t section) override;
  std::optional<float> tableView_heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath& indexPath) override;
  std::shared_ptr<ui::TableViewCell> tableView_cellForRowAtIndexPath(ui::TableView*,
                                                                     const ui::IndexPath& indexPath) override;
  std::optional<ui::IndexPath> tableView_willSelectRowAtIndexPath(ui::TableView*,
                                                                  const ui::IndexPath& indexPath) override;
  void tableView_didSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath& indexPath) override;

 private:
  // The checks and rows of import(): false (with the alert) when a check failed.
  bool confirmRows();
  void configureSummaryCell(ui::TableViewCell* cell);
  // The ride's small map in the summary cell: its path, the route's official path and icons.
  void loadMapIntoCell(std::weak_ptr<ui::TableViewCell> cell);
  // The competitor row's title and detail; assigns the default competitor when the run has none.
  void competitorRow(std::string* title, std::string* detail, bool* addFont);
  void setRunTimeAlpha(float alpha);

  std::int32_t runID_ = 0;
  std::map<std::string, std::string> importDict_;
  bool originallyPathOnly_ = false;
  std::shared_ptr<ui::SegmentedControl> segmentedControl_;
  std::weak_ptr<ui::TableViewCell> summaryCell_;
  ns::PerformQueue perform_;
};

}  // namespace kelvo
