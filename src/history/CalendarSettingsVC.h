#pragma once
// CalendarSettingsVC: the calendar sync settings (sync on finish, the calendar,
// the title and note items, all-day events) and the two bulk actions that copy
// every own ride into the device calendar or take them out again, five rides
// per run-loop step behind a cancellable progress alert. CalendarTitleItemsVC
// and CalendarNoteItemsVC: the automatic message item editor set up for the
// event's title and notes. Every change is stored at once.

#include <deque>
#include <memory>

#include "foundation/ui/ChooseVC.h"
#include "foundation/ui/ProgressAlertView.h"
#include "messaging/AutoMessageItemsVC.h"
#include "ns/PerformQueue.h"
#include "ui/AlertView.h"
#include "ui/Switch.h"
#include "ui/TableViewController.h"

namespace kelvo {

class CalendarSettingsVC : public ui::TableViewController, public ChooseVCDelegate, public ui::AlertViewDelegate {
  KELVO_CLASS(CalendarSettingsVC, ui::TableViewController)
 public:
  CalendarSettingsVC();
  ~CalendarSettingsVC() override;

  // What a tap on the row opens (pushed when on a navigation stack); null for none.
  std::shared_ptr<ui::ViewController> openForIndexPath(const ui::IndexPath& path);
  void switchChanged(ui::Switch* sender);
  // Asks before syncing (true) or removing (false) every own ride; nothing without rides.
  void startAllNow(bool syncAllNow);
  void processAllNow1();
  void processAllNow2();

  ui::AlertView* areYouSureAlert() const { return areYouSureAlert_.get(); }
  ProgressAlertView* progressAlert() const { return progressAlert_.get(); }
  std::int32_t runCount() const { return runCount_; }

  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  std::optional<std::int32_t> numberOfSectionsInTableView(ui::TableView*) override { return 2; }
  std::int32_t tableView_numberOfRowsInSection(ui::TableView*, std::int32_t section) override;
  std::shared_ptr<ui::TableViewCell> tableView_cellForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
  std::optional<ui::IndexPath> tableView_willSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
  void tableView_didSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;

  int chooseVCNumberOfRows(ChooseVC*) override;
  bool chooseVC_selectionForRow(ChooseVC*, int row) override;
  void chooseVC_setSelectionForRow(ChooseVC*, int row) override;
  std::optional<std::string> chooseVC_nameForRow(ChooseVC*, int row) override;
  void alertView_clickedButtonAtIndex(ui::AlertView* alert, std::int32_t buttonIndex) override;

 private:
  void beginProgress();
  void endProgress();

  std::shared_ptr<ChooseVC> chooseVCCalendar_;
  std::shared_ptr<ui::AlertView> areYouSureAlert_;
  std::shared_ptr<ProgressAlertView> progressAlert_;
  // The rides still to handle, newest first; none once the action ends or is cancelled.
  std::optional<std::deque<std::int32_t>> runIDArray_;
  std::int32_t runCount_ = 0;
  bool syncAllNow_ = false;
  ns::PerformQueue perform_;
};

// The calendar event's title items: a quarter of the height for the sample.
class CalendarTitleItemsVC : public AutoMessageItemsVC {
  KELVO_CLASS(CalendarTitleItemsVC, AutoMessageItemsVC)
 public:
  CalendarTitleItemsVC();
};

// The calendar event's note items: half the height for the sample.
class CalendarNoteItemsVC : public AutoMessageItemsVC {
  KELVO_CLASS(CalendarNoteItemsVC, AutoMessageItemsVC)
 public:
  CalendarNoteItemsVC();
};

}  // namespace kelvo
