/*
 * Declares one table screen that serves viewing, editing and adding from a single working copy of
 * a run's values. The factory used to create it decides whether it starts from a stored run or
 * from a route, date and time zone. Table rows are translated into command numbers, and those
 * numbers select the labels to fill or the editor to open. Editors, sheets, alerts and network
 * requests are held as members and answer through delegate callbacks. Code that changes a row, a
 * command or a working value therefore has to be checked in all three modes.
 */
#pragma once
// RoutesRunVC: the screen of one stored run. View mode shows the run's record,
// its actions (mail its data, share, splits, calendar copy, review in the run,
// map or graphs tab), a small map and small graphs; edit mode lists the values
// one per row, each opening an editor whose accepted change is written to the
// run at once, and a Delete button; add mode is the same form for a run typed
// in by hand, kept in the screen until Save inserts it.
//
// Values changed by hand are marked in the run's edit flags so that they are
// not recomputed from the recorded data later.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "foundation/net/ShortenURL.h"
#include "foundation/ui/ChooseVC.h"
#include "foundation/ui/DatePickerVC.h"
#include "foundation/ui/NumberPickerVC.h"
#include "foundation/ui/TimePickerVC.h"
#include "gfx/Font.h"
#include "mail/MailComposeViewController.h"
#include "messaging/ComposeVC.h"
#include "ns/Date.h"
#include "ns/DateFormatter.h"
#include "ns/PerformQueue.h"
#include "ns/TimeZone.h"
#include "ui/ActionSheet.h"
#include "ui/AlertView.h"
#include "ui/Label.h"
#include "ui/TableViewController.h"

namespace kelvo {

class CompetitorsVC;
class RunSplits;
class SelectActivityVC;
class SelectRouteVC;

// The screen is the delegate of its own helpers, and helpers of one kind share the same callbacks.
// The pointer passed to a callback is what tells, for example, the distance picker from the ascent
// picker, so a new helper needs its own member to be compared with.
class RoutesRunVC : public ui::TableViewController,
                    public ChooseVCDelegate,
                    public DatePickerVCDelegate,
                    public NumberPickerVCDelegate,
                    public TimePickerVCDelegate,
                    public ComposeVCDelegate,
                    public ui::ActionSheetDelegate,
                    public ui::AlertViewDelegate,
                    public mail::MailComposeViewControllerDelegate,
                    public ShortenURLDelegate {
  KELVO_CLASS(RoutesRunVC, ui::TableViewController)
 public:
  // initEditRun: (view mode).
  explicit RoutesRunVC(std::int32_t runID);
  // Has to be defined where RunSplits is a complete type, because the unique_ptr member deletes it
  // and this header only forward-declares the class.
  ~RoutesRunVC() override;
  // make_shared needs a public constructor, which is why the run ID constructor is public while
  // the one for adding is private.
  static std::shared_ptr<RoutesRunVC> initEditRun(std::int32_t runID) { return std::make_shared<RoutesRunVC>(runID); }
  // A negative route ID takes the selected route; no date means now, no zone the default zone.
  static std::shared_ptr<RoutesRunVC> initAddRunWithRouteID_andDate_andTZ(std::int32_t routeID,
                                                                          std::optional<ns::Date> date,
                                                                          std::optional<ns::TimeZone> timeZone);

  // The working copy.
  bool isAdd() const { return isAdd_; }
  std::int32_t runID() const { return runID_; }
  std::int32_t routeID() const { return routeID_; }
  // Empty when no name is held, which is different from a name of zero length.
  const std::optional<std::string>& routeName() const { return routeName_; }
  std::int32_t activityID() const { return activityID_; }
  ns::Date startTime() const { return startTime_; }
  const ns::TimeZone& startTimeZone() const { return startTimeZone_; }
  double runTime() const { return runTime_; }
  double stoppedTime() const { return stoppedTime_; }
  double distance() const { return distance_; }
  double ascent() const { return ascent_; }
  double descent() const { return descent_; }
  double calories() const { return calories_; }
  double maxSpeed() const { return maxSpeed_; }
  double minPace() const { return minPace_; }
  const std::string& notes() const { return notes_; }
  std::int32_t isAddRunEditFlags() const { return isAddRunEditFlags_; }
  std::int32_t runDataExportType() const { return runDataExportType_; }

  // The record's rows: commands 0 to 14, fewer for a path-only run.
  std::int32_t numRunRows() const;
  // Translate a row through this before using it as a command. A path-only run has fewer rows, so
  // a fixed row number does not identify the same value in every run.
  std::int32_t cmdForRunRow(std::int32_t row) const;
  float notesHeight() const;
  // The title and the value of one record command, as the record shows them.
  void configureRunLabelsForCmd_titleLabel_dataLabel(std::int32_t cmd, ui::Label* titleLabel, ui::Label* dataLabel);
  // The action of a row of the actions section; -1 none.
  std::int32_t generalCmdForRow(std::int32_t row);
  // The row count, generalCmdForRow and actionRowText have to agree on the same set of rows, or a
  // tap would run a different action from the one displayed.
  std::int32_t numActionRows();
  std::string actionRowText(std::int32_t row);
  bool hasSplits();

  void loadRouteAndRun();
  // Matters for a run being added. Changes to a stored run are written as they are accepted, so by
  // then nothing is left to save.
  void save();
  void cancel();
  // Takes a mask, so several values can be marked in one call. Clearing a flag gives up the
  // protection of a hand-entered value against recomputation.
  void addRunEditFlags(std::int32_t flags);
  void clearRunEditFlags(std::int32_t flags);
  std::int32_t getRunEditFlags();
  void updateCalories();
  void updateRun();
  void updateRunCalendarSync();
  void insertRun();

  // Actions.
  void emailExport();
  void exportRunData();
  void share();
  void calendarSync();
  void deleteButtonPushed();
  void reviewSection(std::int32_t section);

  // Switching modes changes which rows exist, so an index path obtained before the switch must not
  // be reused after it.
  void setEditing_animated(bool editing, bool animated) override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  std::optional<std::int32_t> numberOfSectionsInTableView(ui::TableView*) override;
  std::int32_t tableView_numberOfRowsInSection(ui::TableView*, std::int32_t section) override;
  std::shared_ptr<ui::TableViewCell> tableView_cellForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
  std::optional<float> tableView_heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
  std::optional<std::string> tableView_titleForHeaderInSection(ui::TableView*, std::int32_t) override {
    return std::nullopt;
  }
  std::optional<ui::IndexPath> tableView_willSelectRowAtIndexPath(ui::TableView*,
                                                                  const ui::IndexPath& indexPath) override {
    // Returning the path unchanged lets every row be selected; what a tap means is left to the
    // selection handler.
    return indexPath;
  }
  void tableView_didSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
  std::optional<ui::TableViewCellEditingStyle> tableView_editingStyleForRowAtIndexPath(ui::TableView*,
                                                                                       const ui::IndexPath&) override {
    // Edit mode here means rows that open editors, so the table's own delete and insert controls
    // are suppressed.
    return ui::kTableViewCellEditingStyleNone;
  }
  std::optional<bool> tableView_shouldIndentWhileEditingRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override {
    // With no editing control on the left, indenting would only leave an empty gap.
    return false;
  }

  void datePickerVCViewWillAppear(DatePickerVC* picker) override;
  // The picker reports its appearance and disappearance through this delegate pair, so an accepted
  // value has to be collected while it is leaving.
  void datePickerVCViewWillDisappear(DatePickerVC* picker) override;
  void numberPickerVCViewWillAppear(NumberPickerVC* picker) override;
  void numberPickerVCViewWillDisappear(NumberPickerVC* picker) override;
  void timePickerVCViewWillAppear(TimePickerVC* picker) override;
  void timePickerVCViewWillDisappear(TimePickerVC* picker) override;
  // Text arrives through this callback, unlike the pickers, which are read as they disappear.
  void composeVCSubmit(ComposeVC* composeVC) override;
  // The list asks for its rows by number, so count, name and selection must use the same order for
  // a given list.
  int chooseVCNumberOfRows(ChooseVC* chooseVC) override;
  std::optional<std::string> chooseVC_nameForRow(ChooseVC* chooseVC, int row) override;
  bool chooseVC_selectionForRow(ChooseVC* chooseVC, int row) override;
  void chooseVC_setSelectionForRow(ChooseVC* chooseVC, int row) override;

  void actionSheet_clickedButtonAtIndex(ui::ActionSheet* sheet, std::int32_t buttonIndex) override;
  void alertView_clickedButtonAtIndex(ui::AlertView* alertView, std::int32_t buttonIndex) override;
  void mailComposeController_didFinishWithResult_error(mail::MailComposeViewController* controller,
                                                       mail::MailComposeResult result, const ns::Error* error) override;
  // The request pointer has to be matched with one of the three request members to know which
  // action is waiting for the hash.
  void shortenURLSucceeded_userHash(ShortenURL* request, const std::string& userHash) override;
  void shortenURLFailed(ShortenURL* request) override;

  // Inspection.
  ui::ActionSheet* emailActionSheet() const { return emailActionSheet_.get(); }
  // These accessors lend a raw pointer that the screen still owns; it is null while the member is
  // empty.
  ui::AlertView* aiaView() const { return aiaView_.get(); }
  ShortenURL* shortenURLRunDataExport() const { return shortenURLRunDataExport_.get(); }
  mail::MailComposeViewController* mailSheet() const { return mailSheet_.get(); }

 private:
  // Empty tag that keeps the adding constructor from being confused with the one taking a run ID.
  struct AddTag {};
  RoutesRunVC(AddTag, std::int32_t routeID, std::optional<ns::Date> date, std::optional<ns::TimeZone> timeZone);
  void commonInit();
  bool speedBased() const;
  std::int32_t distanceMeasure() const;
  bool isPathOnly() const;
  void configureCell_forIndexPath(ui::TableViewCell* cell, const ui::IndexPath& indexPath);
  void loadCell_forIndexPath(ui::TableViewCell* cell, const ui::IndexPath& indexPath);
  void loadMapIntoCell(ui::TableViewCell* cell);
  void loadGraphsIntoCell(ui::TableViewCell* cell);
  void openEditorForCmd(std::int32_t cmd);
  void push(std::shared_ptr<ui::ViewController> editor);
  void showAlert(const std::string& title, const std::string& message);
  void showActivityIndicator();
  void dismissActivityIndicator();
  // The caller passes the address of the member that will own the request, so one routine serves
  // export, sharing and calendar copy.
  void startShortenURL(std::shared_ptr<ShortenURL>* slot);
  void doCalendarSync();
  void caloriesAccepted(double kcal);

  bool isAdd_ = false;
  // Negative starting value, so a screen with no run set cannot be taken for run 0.
  std::int32_t runID_ = -1;
  std::int32_t routeID_ = -2;
  std::optional<std::string> routeName_;
  std::int32_t activityID_ = 0;
  ns::Date startTime_;
  // Kept beside the start time because a date is an instant without a zone. An instant of 06:00
  // UTC reads 08:00 in a zone two hours ahead, so changing the zone changes the displayed time.
  ns::TimeZone startTimeZone_;
  double runTime_ = 0, stoppedTime_ = 0, distance_ = 0, ascent_ = 0, descent_ = 0, calories_ = 0;
  // Pace is time per distance, so the fastest pace is the smallest one: 12 km/h corresponds to 5
  // minutes per km, and a higher speed gives a lower pace.
  double maxSpeed_ = 0, minPace_ = 0;
  std::string notes_;
  std::int32_t isAddRunEditFlags_ = 0;

  std::shared_ptr<NumberPickerVC> numberPickerVCDistance_, numberPickerVCAscent_, numberPickerVCDescent_,
      numberPickerVCCalories_, numberPickerVCMaxSpeed_;
  std::shared_ptr<DatePickerVC> datePickerVCStartTime_;
  std::shared_ptr<TimePickerVC> timePickerVCRunTime_, timePickerVCStoppedTime_, timePickerVCMinPace_;
  std::shared_ptr<ComposeVC> composeVCNotes_;
  std::shared_ptr<ChooseVC> chooseVCOfficial_, chooseVCStopDetection_;
  std::shared_ptr<SelectRouteVC> selectRouteVC_;
  std::shared_ptr<SelectActivityVC> selectActivityVC_;
  std::shared_ptr<CompetitorsVC> competitorsVC_;
  ns::DateFormatter dateFormatter_;
  gfx::Font dataLabelFont_;
  gfx::Font dataLabelItalicsFont_;
  std::unique_ptr<RunSplits> runSplits_;

  std::int32_t runDataExportType_ = -1;
  std::shared_ptr<ui::ActionSheet> emailActionSheet_;
  std::shared_ptr<ui::AlertView> aiaView_;
  // Separate owners let requests for different actions be outstanding together without one
  // replacing another.
  std::shared_ptr<ShortenURL> shortenURLRunDataExport_, shortenURLShare_, shortenURLCalendarSync_;
  std::shared_ptr<ui::AlertView> deleteAlert_, reviewAlert_, cantReviewAlert_, calendarSyncAlert_;
  // An alert answer brings just the alert and a button index, so the section in question has to be
  // remembered here; -1 means none.
  std::int32_t reviewSection_ = -1;
  std::shared_ptr<mail::MailComposeViewController> mailSheet_;
  std::shared_ptr<ui::BarButtonItem> cancelButton_, saveButton_;
  // Declared last, so it is destroyed first, while the other members still exist. Keep it at the
  // end when adding fields.
  ns::PerformQueue perform_;
};

}  // namespace kelvo
