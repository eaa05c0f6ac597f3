/*
 * Lets the user complete, confirm or discard the run that is still flagged import=1. The run's
 * stored row is the working state: the table is rebuilt from it at each appearance, the pickers
 * get its ID, and importDict_ supplies names for a route, activity or competitor that does not
 * exist yet. The segmented control switches the run between timed ride and path, which adds or
 * removes the competitor row. import() runs confirmRows in a transaction and leaves the screen
 * only when that succeeds; cancel() deletes the import and leaves at once.
 */
#include "transfer/ImportVC.h"

#include <sqlite3.h>
#include <vector>

#include "foundation/Analytics.h"
#include "foundation/AppShell.h"
#include "foundation/Applog.h"
#include "foundation/Globals.h"
#include "foundation/Identity.h"
#include "foundation/Units.h"
#include "foundation/ui/ScreenHelpers.h"
#include "history/CompetitorsVC.h"
#include "history/SelectActivityVC.h"
#include "history/SelectRouteVC.h"
#include "ns/DateFormatter.h"
#include "ns/StringEncoding.h"
#include "runscreen/MapVC.h"
#include "runscreen/MapView.h"
#include "storage/Activity.h"
#include "storage/ActivityType.h"
#include "storage/Competitor.h"
#include "storage/Route.h"
#include "storage/Run.h"
#include "storage/SQLStatement.h"
#include "storage/SQLTransaction.h"
#include "transfer/Import.h"
#include "transfer/ImportSettingsVC.h"
#include "ui/AlertView.h"
#include "ui/Label.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/TableViewCell.h"

namespace kelvo {

namespace {

constexpr gfx::Color kLabelBlue = gfx::Color::colorWithRed_green_blue_alpha(0.22f, 0.33f, 0.53f, 1);
// Tags 100 and 101 hold the start, 102 and 103 the distance, 104 and 105 the run time. The map has
// tag 99, just outside this range, so clearing the labels leaves it in place.
constexpr int kTagFirstLabel = 100;  // six tags: title and value of three pairs
constexpr int kTagRunTimeTitle = 104, kTagRunTimeValue = 105;

// A missing key and an empty value give the same result, so callers need to test only for empty.
std::string dictValue(const std::map<std::string, std::string>& dict, const char* key) {
  auto it = dict.find(key);
  return it == dict.end() ? std::string() : it->second;
}

gfx::Font addFont() { return gfx::Font::fontWithName_size("Helvetica-BoldOblique", gfx::Font::labelFontSize()); }
gfx::Font obliqueFont() { return gfx::Font::fontWithName_size("Helvetica-Oblique", gfx::Font::labelFontSize()); }

}  // namespace

ImportVC::ImportVC() : ui::TableViewController(ui::kTableViewStyleGrouped) {
  navigationItem()->setLeftBarButtonItem(
      std::make_shared<ui::BarButtonItem>(ui::kBarButtonSystemItemCancel, this, [this](ns::Object*) { cancel(); }));
  navigationItem()->setRightBarButtonItem(std::make_shared<ui::BarButtonItem>(
      LocStr("TabSettings"), ui::kBarButtonItemStyleBordered, this, [this](ns::Object*) { settings(); }));
  {
    // With no flagged run runID_ keeps its 0, and viewWillAppear then closes the screen. The block
    // ends the statement before the Run calls below.
    SQLStatement stmt("SELECT runID FROM run WHERE import=1;");
    if (stmt.step() == SQLITE_ROW) runID_ = stmt.columnInt();
  }
  if (runID_ == 0) applog("ImportVC init", "No RunID during Import\n");
  // Read before the user can touch the segmented control. The run's own flag changes with that
  // control, while this copy keeps telling whether the import came as a path.
  originallyPathOnly_ = Run::getPathOnlyForRun(runID_);
  if (runID_ > 0) {
    if (auto stored = Run::getImportDictForRun(runID_); stored && stored->asDict()) {
      // Only string values are taken over, so numbers such as the activity type must be stored as
      // text; confirmRows converts them with ImportIntValue.
      for (const auto& [k, v] : *stored->asDict())
        if (const std::string* s = v.asString()) importDict_[k] = *s;
    }
    // Initials stand in for a missing name, because competitorRow looks only at the name. With
    // initials "AB" and no name, the row offers "AB" and confirmRows creates a competitor with
    // "AB" as both.
    if (dictValue(importDict_, kImportDictKeyCreateCompetitorName).empty() &&
        !dictValue(importDict_, kImportDictKeyCreateCompetitorInitials).empty())
      importDict_[kImportDictKeyCreateCompetitorName] = importDict_[kImportDictKeyCreateCompetitorInitials];
  }
}

void ImportVC::viewWillAppear(bool animated) {
  ui::TableViewController::viewWillAppear(animated);
  if (auto* nav = navigationController()) nav->navigationBar()->setBarStyle(ui::kBarStyleBlack);
  // Covers a run never found as well as one deleted since. The return is needed because everything
  // below reads the run.
  if (!Run::exists(runID_)) {
    applog("ImportVC viewWillAppear", "No RunID during Import\n");
    cancel();
    return;
  }
  std::string entity = LocStr("RunEntity");
  // The control is built anew at each appearance, since the activity picker may have changed the
  // type that names the first segment. A run without an activity type keeps the general word.
  if (auto type = Run::activityTypeForRun(runID_)) entity = type->activityTypeLocStrWithFormat("%@Entity");
  segmentedControl_ = std::make_shared<ui::SegmentedControl>(std::vector<std::string>{entity, LocStr("Path")});
  segmentedControl_->setSegmentedControlStyle(ui::kSegmentedControlStyleBar);
  // Segment 0 is the timed ride and segment 1 the path; segmentedControlChanged relies on this
  // order.
  segmentedControl_->setSelectedSegmentIndex(Run::getPathOnlyForRun(runID_) ? 1 : 0);
  segmentedControl_->sizeToFit();
  gfx::Rect frame = segmentedControl_->frame();
  frame.size.width += 50;
  segmentedControl_->setFrame(frame);
  segmentedControl_->addTarget_action_forControlEvents(
      this, [this](ns::Object* sender) { segmentedControlChanged(dynamic_cast<ui::SegmentedControl*>(sender)); },
      ui::kControlEventValueChanged);
  navigationItem()->setTitleView(segmentedControl_);
  // The rows are read from the run again, so a choice made in a pushed picker shows on return.
  tableView()->reloadData();
}

void ImportVC::viewDidAppear(bool animated) {
  ui::TableViewController::viewDidAppear(animated);
  Analytics::logEvent("vdaImportVC");
}

std::int32_t ImportVC::tableView_numberOfRowsInSection(ui::TableView*, std::int32_t section) {
  // The competitor row is the last of its section and exists only for a timed ride.
  // segmentedControlChanged deletes or inserts row 2 to match, so both places must change
  // together.
  if (section == 1) return Run::getPathOnlyForRun(runID_) ? 2 : 3;
  return 1;
}

std::optional<float> ImportVC::tableView_heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath& indexPath) {
  return indexPath.section == 0 ? 180.0f : 44.0f;
}

void ImportVC::loadMapIntoCell(std::weak_ptr<ui::TableViewCell> weakCell) {
  // This runs on a later pass, when a reload may already have dropped the cell; the weak pointer
  // is then empty and no map is built.
  auto cell = weakCell.lock();
  if (!cell) return;
  ui::View* content = cell->contentView();
  // A cell that has its map keeps it, so a second queued call adds nothing.
  if (content->viewWithTag(99)) return;
  auto map = std::make_shared<MapView>(gfx::RectMake(10, 10, 160, 160));
  map->setTag(99);
  map->setZoomEnabled(false);
  map->setScrollEnabled(false);
  content->addSubview(map);
  auto items = std::make_shared<MapViewItems>();
  auto path = MapVC::loadPath(runID_);
  if (path) {
    auto current = MapViewItems::mapViewItemPathCurrentWithPoints(path);
    items->setLimitPath(current);
    items->addPath(current);
  }
  std::int32_t routeID = 0;
  // Only the route ID is wanted here. It stays 0 if the call fills in nothing, which then counts
  // as having no saved route.
  Run::
      getInfoForRun_pRouteID_pActivityID_pStartTime_pStartTimeZone_pRunTime_pStoppedTime_pDistance_pAscent_pDescent_pCalories_pWeight_pOfficial(
          runID_, &routeID, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
          nullptr);
  // Only IDs above 0 name a saved route. 0 is a new route and -2 one still to be made or chosen,
  // so neither can have an official run.
  const std::int32_t officialRunID = routeID > 0 ? Route::getOfficialRunIDForRouteID(routeID) : 0;
  if (officialRunID > 0)
    if (auto official = MapVC::loadPath(officialRunID))
      items->addPath(MapViewItems::mapViewItemPathOfficialWithPoints(official));
  // The icons belong to the run unless it has no path while the route has an official one. With a
  // path the run's ID is passed; without one and with official run 7, 7 is passed; without either,
  // the run's ID again.
  MapVC::addOtherIconsForRun_mapViewItems_done(path || officialRunID <= 0 ? runID_ : officialRunID, items.get(), true);
  map->updateDisplayRectDegrees_mapViewItems(items->minimumBoundsForDisplayAroundPath(true), items);
}

void ImportVC::configureSummaryCell(ui::TableViewCell* cell) {
  ui::View* content = cell->contentView();
  // Labels from an earlier filling go first, so filling the same cell twice does not stack them.
  for (int tag = kTagFirstLabel; tag < kTagFirstLabel + 6; ++tag)
    if (ui::View* old = content->viewWithTag(tag)) old->removeFromSuperview();
  if (!content->viewWithTag(99)) {
    // The map is made on the next pass, once the cell stands in its table.
    std::weak_ptr<ui::TableViewCell> weakCell;
    // Only the cell that summaryCell_ refers to is passed on. For another cell weakCell stays
    // empty and loadMapIntoCell returns at once.
    if (auto shared = summaryCell_.lock(); shared.get() == cell) weakCell = shared;
    perform_.after(0, "loadMapIntoCell", [this, weakCell] { loadMapIntoCell(weakCell); });
  }
  std::int32_t routeID = 0, activityID = 0;
  ns::Date startTime;
  ns::TimeZone zone = ns::TimeZone::defaultTimeZone();
  double runTime = 0, stoppedTime = 0, distance = 0, ascent = 0, descent = 0, calories = 0, weight = 0;
  bool official = false;
  // Without the run's data the cell gets no labels; the map load queued above still takes place.
  if (!Run::
          getInfoForRun_pRouteID_pActivityID_pStartTime_pStartTimeZone_pRunTime_pStoppedTime_pDistance_pAscent_pDescent_pCalories_pWeight_pOfficial(
              runID_, &routeID, &activityID, &startTime, &zone, &runTime, &stoppedTime, &distance, &ascent, &descent,
              &calories, &weight, &official))
    return;
  auto activity = Activity::activityWithID(activityID);
  float y = 10;
  // The lambda moves y down past both labels and a gap of 5, so a pair left out leaves no hole.
  // With label heights 15 and 20, y goes from 10 to 25 and then to 50, where the next title
  // starts.
  auto pair = [&](int tag, const std::string& title, const std::string& value) {
    auto t = std::make_shared<ui::Label>(gfx::RectMake(190, y, 0, 0));
    t->setText(title);
    t->setFont(gfx::Font::boldSystemFontOfSize(12));
    t->setTextColor(kLabelBlue);
    t->setTag(tag);
    t->sizeToFit();
    content->addSubview(t);
    y += t->frame().size.height;
    auto v = std::make_shared<ui::Label>(gfx::RectMake(190, y, 0, 0));
    v->setText(value);
    v->setFont(gfx::Font::boldSystemFontOfSize(16));
    v->setTextColor(gfx::Color::blackColor());
    v->setNumberOfLines(0);
    v->setTag(tag + 1);
    v->sizeToFit();
    content->addSubview(v);
    y += v->frame().size.height + 5;
  };
  ns::DateFormatter date, time;
  date.setDateStyle(ns::DateFormatterStyle::Medium);
  // Both formatters use the zone stored with the start, so the time reads as it did where the ride
  // began; the default zone serves if none is filled in.
  date.setTimeZone(zone);
  time.setTimeStyle(ns::DateFormatterStyle::Short);
  time.setTimeZone(zone);
  pair(kTagFirstLabel, LocStr("startedLabel"), date.stringFromDate(startTime) + "\n" + time.stringFromDate(startTime));
  // A zero distance or run time drops its pair instead of showing a zero.
  if (distance != 0) {
    // The activity's own unit goes before the app-wide one, which serves only when the run has no
    // activity.
    const std::int32_t measure = activity ? activity->distanceMeasure() : gAppDistanceMeasure;
    pair(kTagFirstLabel + 2, LocStr("distanceLabel"), DistanceMajorString(measure, distance, false, false, true));
  }
  if (runTime != 0) {
    std::string title = LocStr("RunTimeLower");
    if (auto type = Run::activityTypeForRun(runID_)) title = type->activityTypeLocStrWithFormat("%@TimeLower");
    pair(kTagRunTimeTitle, title, TimeIntervalFormatter::stringFromTimeInterval_unlimited(runTime, true));
    // A path gets its run time labels too, but transparent, so that switching to a timed ride can
    // fade them in without rebuilding the cell.
    if (Run::getPathOnlyForRun(runID_)) setRunTimeAlpha(0);
  }
}

// Finds the labels by tag. Nothing happens if the cell is gone or if the run time was zero and the
// labels were not made.
void ImportVC::setRunTimeAlpha(float alpha) {
  auto cell = summaryCell_.lock();
  if (!cell) return;
  for (int tag : {kTagRunTimeTitle, kTagRunTimeValue})
    if (ui::View* v = cell->contentView()->viewWithTag(tag)) v->setAlpha(alpha);
}

std::string ImportVC::routeText() {
  // From 1 up the ID names a saved route, 0 is a new route without a name, and a negative ID falls
  // back to the name that came with the import.
  const std::int32_t routeID = Run::getRouteForRun(runID_);
  if (routeID >= 1) return Route::nameForRouteID(routeID).value_or("");
  if (routeID == 0) return LocStr("NewRoute");
  const std::string name = dictValue(importDict_, kImportDictKeyCreateRouteName);
  return name.empty() ? LocStr("UnknownValue") : name;
}

std::string ImportVC::activityText() {
  // An activity stored in the run goes before the name that came with the import.
  if (auto a = Run::activityForRun(runID_)) return a->name();
  const std::string name = dictValue(importDict_, kImportDictKeyCreateActivityName);
  return name.empty() ? LocStr("UnknownValue") : name;
}

std::string ImportVC::competitorText() {
  if (Run::getPathOnlyForRun(runID_)) return "";
  std::string title, detail;
  bool add = false;
  // This shares the row's side effect: asking for the text can store a default competitor in the
  // run.
  competitorRow(&title, &detail, &add);
  return detail;
}

void ImportVC::competitorRow(std::string* title, std::string* detail, bool* add) {
  *title = LocStr("Competitor");
  *add = false;
  // Here -1 means that no competitor is set and 0 means the user. Only -1 starts the search for a
  // default below.
  std::int32_t competitorID = Run::getCompetitorIDForRun(runID_);
  const std::string createName = dictValue(importDict_, kImportDictKeyCreateCompetitorName);
  // A name to be created goes before the defaults. Nothing is stored yet: the run keeps -1 until
  // confirmRows creates the competitor.
  if (competitorID == -1 && !createName.empty()) {
    *title = LocStr("AddCompetitor");
    *detail = createName;
    *add = true;
    return;
  }
  if (competitorID == -1) {
    const std::int32_t last = Import::getLastImportCompetitorID();
    // The last choice counts if it is a competitor other than the user. A last value of 3 is used
    // as it is; 0 is used only while the "me" setting is on, otherwise the list decides; -1 means
    // there is no last choice.
    if (last >= 1 || last <= -2) {
      competitorID = last;
    } else if (last == 0 && gImportCompetitorMe) {
      competitorID = 0;
    } else if (Competitor::competitors().size() < 2) {
      // With fewer than two entries there is no index 1 to take. The default name goes into the
      // dictionary, so later calls and confirmRows find the same name, and the run keeps -1.
      importDict_[kImportDictKeyCreateCompetitorName] = LocStr("CompetitorDefaultName");
      *title = LocStr("AddCompetitor");
      *detail = importDict_[kImportDictKeyCreateCompetitorName];
      *add = true;
      return;
    } else {
      // The list has at least two entries here, and the second is the default.
      competitorID = Competitor::competitors()[1]->competitorID();
    }
    // Stored at once, so the row shows the same competitor after a reload and confirmRows finds
    // the choice already made.
    Run::setCompetitorID_forRun(competitorID, runID_);
  }
  auto competitor = Competitor::competitorWithCompetitorID(competitorID);
  *detail = competitor ? competitor->name() : std::string();
  // The user's own entry may have no name, and the row then shows the general word for it.
  if (competitorID == 0 && detail->empty()) *detail = LocStr("CompetitorMe");
}

std::shared_ptr<ui::TableViewCell> ImportVC::tableView_cellForRowAtIndexPath(ui::TableView*,
                                                                             const ui::IndexPath& indexPath) {
  if (indexPath.section == 0) {
    auto cell = std::make_shared<ui::TableViewCell>(ui::kTableViewCellStyleDefault, "");
    cell->setSelectionStyle(ui::kTableViewCellSelectionStyleNone);
    // Set before the cell is filled, because both the queued map load and setRunTimeAlpha reach
    // the cell through summaryCell_.
    summaryCell_ = cell;
    configureSummaryCell(cell.get());
    return cell;
  }
  if (indexPath.section == 2) {
    auto cell = std::make_shared<ui::TableViewCell>(ui::kTableViewCellStyleDefault, "");
    cell->textLabel()->setText(LocStr("Import"));
    cell->textLabel()->setTextAlignment(gfx::kTextAlignmentCenter);
    cell->textLabel()->setTextColor(gfx::Color::whiteColor());
    cell->textLabel()->setShadowColor(gfx::Color::darkGrayColor());
    cell->setBackgroundColor(gfx::Color::colorWithRed_green_blue_alpha(0, 0.5f, 0, 1));
    return cell;
  }
  auto cell = std::make_shared<ui::TableViewCell>(ui::kTableViewCellStyleValue1, "");
  cell->setAccessoryType(ui::kTableViewCellAccessoryDisclosureIndicator);
  std::string title, detail;
  bool add = false, oblique = false;
  if (indexPath.row == 0) {
    title = LocStr("Route");
    const std::int32_t routeID = Run::getRouteForRun(runID_);
    const std::string name = dictValue(importDict_, kImportDictKeyCreateRouteName);
    // The "add" title needs both -2 and a name; with -2 alone the row shows the unknown value and
    // the user has to choose.
    if (routeID == -2 && !name.empty()) {
      title = LocStr("AddRoute");
      add = true;
    }
    oblique = routeID == 0;
    detail = routeText();
  } else if (indexPath.row == 1) {
    title = LocStr("Activity");
    if (!Run::activityForRun(runID_) && !dictValue(importDict_, kImportDictKeyCreateActivityName).empty()) {
      title = LocStr("AddActivity");
      add = true;
    }
    detail = activityText();
  } else {
    competitorRow(&title, &detail, &add);
    // Asked after competitorRow, which may just have stored 0. Oblique type marks the general
    // word, so a user entry with a name of its own stays upright.
    oblique = Run::getCompetitorIDForRun(runID_) == 0 && detail == LocStr("CompetitorMe");
  }
  cell->textLabel()->setText(title);
  if (add) cell->textLabel()->setFont(addFont());
  cell->detailTextLabel()->setText(detail);
  if (oblique) cell->detailTextLabel()->setFont(obliqueFont());
  return cell;
}

std::optional<ui::IndexPath> ImportVC::tableView_willSelectRowAtIndexPath(ui::TableView*,
                                                                          const ui::IndexPath& indexPath) {
  if (indexPath.section == 0) return std::nullopt;
  return indexPath;
}

void ImportVC::tableView_didSelectRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath) {
  if (indexPath.section == 2) {
    // Deselected first, so the row does not stay highlighted when a check fails and the screen
    // remains.
    table->deselectRowAtIndexPath_animated(indexPath, true);
    import();
    return;
  }
  if (indexPath.section != 1) return;
  ui::NavigationController* nav = navigationController();
  if (!nav) return;
  // Each picker gets the run's ID rather than a callback; viewWillAppear reloads the table when it
  // closes.
  if (indexPath.row == 0)
    nav->pushViewController_animated(std::make_shared<SelectRouteVC>(runID_, 0, false, true, false), true);
  else if (indexPath.row == 1)
    nav->pushViewController_animated(std::make_shared<SelectActivityVC>(runID_, false, true), true);
  else
    nav->pushViewController_animated(CompetitorsVC::initToEditRunID(runID_), true);
}

void ImportVC::segmentedControlChanged(ui::SegmentedControl* control) {
  if (!control) return;
  const std::int32_t chosen = control->selectedSegmentIndex();
  // An import that came without times can never become a timed ride. The control goes back to
  // segment 1 in any case, and the alert appears only when the user tried segment 0.
  if (originallyPathOnly_) {
    if (chosen == 0)
      importAlertTitle_message("Path Only", "The import does not contain time information, and so may only be a path.");
    control->setSelectedSegmentIndex(1);
    return;
  }
  const bool pathOnly = Run::getPathOnlyForRun(runID_);
  auto table = tableView();
  // Compared with the stored flag, so choosing the side already in force changes neither the run
  // nor the table.
  if (chosen == 1 && !pathOnly) {
    table->beginUpdates();
    // The flag has to change between beginUpdates and endUpdates. The row count is read from it
    // and must drop from 3 to 2 in step with the deleted row.
    Run::setPathOnly_forRun(true, runID_);
    table->deleteRowsAtIndexPaths_withRowAnimation({ui::IndexPath{1, 2}}, ui::kTableViewRowAnimationTop);
    table->endUpdates();
    ui::View::beginAnimations_context("Import", nullptr);
    setRunTimeAlpha(0);
    ui::View::commitAnimations();
  } else if (chosen == 0 && pathOnly) {
    table->beginUpdates();
    // The count goes from 2 back to 3, and the new row is built through competitorRow, which may
    // store a default competitor.
    Run::setPathOnly_forRun(false, runID_);
    table->insertRowsAtIndexPaths_withRowAnimation({ui::IndexPath{1, 2}}, ui::kTableViewRowAnimationTop);
    table->endUpdates();
    ui::View::beginAnimations_context("Import", nullptr);
    setRunTimeAlpha(1);
    ui::View::commitAnimations();
  }
}

void ImportVC::importAlertTitle_message(const std::string& titleKey, const std::string& messageKey) {
  auto alert = std::make_shared<ui::AlertView>(LocStr(titleKey), LocStr(messageKey), nullptr, LocStr("OK"),
                                               std::vector<std::string>{});
  alert->show();
}

bool ImportVC::import() {
  // What the confirmation makes and the run's flag change in one transaction: a process ended
  // half-way leaves the import as it was, and no route, activity or competitor made for it.
  bool confirmed = false;
  SQLStatement::beginTransaction();
  SQLCommitAfter([&] { confirmed = confirmRows(); });
  // After a failed check the screen stays up and the run keeps its import flag, so the user can
  // choose and confirm again.
  if (!confirmed) return false;
  // Copied before the dismissal, so the last call does not depend on the controller's members.
  const std::int32_t runID = runID_;
  Import::cleanInbox();
  // Dismissing can release the last owner of this controller while its own method is still
  // running; the extra reference holds it until the next pass.
  KeepAliveUntilNextPass(weak_from_this().lock());
  dismissModalViewControllerAnimated(true);
  AppShell::selectTabPresentRun(runID);
  return true;
}

bool ImportVC::confirmRows() {
  // Route, activity and competitor are settled in this order, and the first failed check shows its
  // alert and ends the method. Each new record is written into the run as soon as it exists, and
  // the import flag is cleared last.
  const bool pathOnly = Run::getPathOnlyForRun(runID_);
  // Route.
  if (Run::getRouteForRun(runID_) == -2) {
    // Only -2 needs work here: a saved route is already set, and 0, the new route, passes through
    // unchanged.
    const std::string name = dictValue(importDict_, kImportDictKeyCreateRouteName);
    if (name.empty()) {
      importAlertTitle_message("RouteRequired", "RouteRequiredChoose");
      return false;
    }
    const std::int32_t routeID = Route::
        addRouteWithName_bmwEnabled_competitorsEnabled_showMapIcons_showGraphsIcons_officialEnabled_officialDistance_officialRunTime_useOfficialDistance(
            name, true, true, true, true, true, 0, 0, false);
    if (routeID <= 0) {
      importAlertTitle_message("RouteRequired", "RouteRequiredProblem");
      return false;
    }
    Run::setRoute_forRun(routeID, runID_);
  }
  // Activity.
  if (!Run::activityForRun(runID_)) {
    const std::string name = dictValue(importDict_, kImportDictKeyCreateActivityName);
    if (name.empty()) {
      importAlertTitle_message("ActivityRequired", "ActivityRequiredChoose");
      return false;
    }
    auto selected = Activity::selectedActivity();
    const std::string typeText = dictValue(importDict_, kImportDictKeyCreateActivityTypeID);
    const std::string speedText = dictValue(importDict_, kImportDictKeyCreateActivitySpeedBased);
    // The type comes from the import, else from the selected activity, else it is 0. The speed
    // setting follows the same order, so an imported "0" turns it off even if the selected
    // activity has it on.
    const std::int32_t type =
        !typeText.empty() ? ImportIntValue(typeText) : (selected ? selected->activityTypeID() : 0);
    const bool speedBased = !speedText.empty() ? ImportIntValue(speedText) != 0 : (selected && selected->speedBased());
    const std::int32_t activityID =
        Activity::addActivityWithActivityTypeID_name_speedBased_distanceMeasure_filterLocations(type, name, speedBased,
                                                                                                0, true);
    if (activityID == 0) {
      importAlertTitle_message("ActivityRequired", "ActivityRequiredProblem");
      return false;
    }
    Run::setActivityID_forRun(activityID, runID_);
  }
  // Competitor.
  std::int32_t competitorID = Run::getCompetitorIDForRun(runID_);
  // A path has no competitor. Setting -1 also clears a default that competitorRow stored while the
  // run was still shown as a timed ride.
  if (pathOnly) {
    Run::setCompetitorID_forRun(-1, runID_);
  } else {
    if (competitorID == -1) {
      if (gImportCompetitorMe) {
        competitorID = 0;
      } else {
        const std::string n = dictValue(importDict_, kImportDictKeyCreateCompetitorName);
        const std::string i = dictValue(importDict_, kImportDictKeyCreateCompetitorInitials);
        auto create = [](const std::string& name, const std::string& initials) {
          return Competitor::addCompetitorWithCompetitorIconID_name_initials_share(
              Competitor::defaultCompetitorIconID(), name, initials, 1);
        };
        // Name and initials together are used as given. A name alone gets initials derived from
        // it, except the default name, which is passed on with its empty initials.
        if (!n.empty() && !i.empty()) {
          competitorID = create(n, i);
        } else if (!n.empty()) {
          competitorID = ns::localizedCompare(n, LocStr("CompetitorDefaultName")) == 0
                             ? create(n, i)
                             : create(n, Competitor::defaultInitialsForName(n));
        } else if (!i.empty()) {
          competitorID = create(i, i);
        } else if (Competitor::competitors().size() < 2) {
          importAlertTitle_message("CompetitorRequired", "CompetitorRequiredChoose");
          return false;
        } else {
          // The same fallback as in competitorRow, the second entry of the list.
          competitorID = Competitor::competitors()[1]->competitorID();
        }
        if (competitorID == -1) {
          importAlertTitle_message("CompetitorRequired", "CompetitorRequiredProblem");
          return false;
        }
      }
      Run::setCompetitorID_forRun(competitorID, runID_);
    }
    // The user is remembered as the last choice only while the "me" setting is on. With it off,
    // competitor 3 is stored for the next import, but 0 leaves the earlier value alone.
    if (gImportCompetitorMe || Run::getCompetitorIDForRun(runID_) != 0)
      Import::setLastImportCompetitorID(Run::getCompetitorIDForRun(runID_));
  }
  // Cleared before deleteImports, the call with which cancel() discards an import; a run still
  // flagged would go with the rest.
  if (runID_ > 0) Run::setImport_forRun(false, runID_);
  Import::deleteImports();
  return true;
}

// Also called from viewWillAppear when there is no run left. The reference is held for the same
// reason as in import().
void ImportVC::cancel() {
  Import::deleteImports();
  Import::cleanInbox();
  KeepAliveUntilNextPass(weak_from_this().lock());
  dismissModalViewControllerAnimated(true);
}

void ImportVC::settings() {
  // The settings screen gets a navigation controller of its own. gImportCompetitorMe is read
  // afresh at each use, so a change counts from the next row or confirmation on.
  auto nav = std::make_shared<ui::NavigationController>(std::make_shared<ImportSettingsVC>());
  presentModalViewController_animated(nav, true);
}

}  // namespace kelvo
