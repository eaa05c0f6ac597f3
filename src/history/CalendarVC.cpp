/*
 * Shows one month as a grid of day tiles, with a table below it listing the runs of the current
 * tile. On each appearance appear() builds a new CalendarRunArray, moves to the remembered day if
 * there is one, and selects a tile; assignRuns spreads the runs over the tiles and adds their
 * icons. The table reads its rows straight from currentTile_, so a change of tile has to be
 * followed by a reload. Leaving the screen stores the current day and then releases the runs.
 */
#include "history/CalendarVC.h"

#include <cmath>

#include "foundation/Analytics.h"
#include "foundation/Globals.h"
#include "foundation/Identity.h"
#include "gfx/Context.h"
#include "gfx/Font.h"
#include "gfx/Image.h"
#include "history/CalendarRunArray.h"
#include "history/RoutesRunVC.h"
#include "history/RunCell.h"
#include "ns/Clock.h"
#include "ns/Format.h"
#include "storage/Activity.h"
#include "storage/ActivityType.h"
#include "storage/Route.h"
#include "storage/Run.h"
#include "ui/NavigationBar.h"
#include "ui/Screen.h"

namespace kelvo {

namespace {

// The grid's rows are 44 apart; the screen is laid out for six of them.
constexpr float kRowHeight = 44;
constexpr float kFullHeight = 321;

// Reads the day in the default time zone, so the result belongs to the user's local day. If the
// components don't form a date, a default-constructed date is returned.
ns::Date midnightOf(const KLDate& day) {
  ns::Calendar cal = ns::Calendar::currentCalendar();
  cal.setTimeZone(ns::TimeZone::defaultTimeZone());
  ns::DateComponents c = day.dateComponentsFromKLDate();
  return cal.dateFromComponents(c).value_or(ns::Date());
}

}  // namespace

// ---- CalendarRunTile

void CalendarRunTile::drawRect(gfx::Context& ctx) {
  KLTile::drawRect(ctx);
  if (!checkmarked_) return;
  const float w = bounds().size.width, h = bounds().size.height;
  // The saved state keeps the fill colour and shadow of the check mark from affecting later
  // drawing in this context.
  ctx.saveGState();
  // Hue 0.4, saturation 0.8, brightness 0.8.
  ctx.setFillColorWithColor(gfx::Color{0.16f, 0.8f, 0.416f, 1.0f});
  ctx.setShadowWithColor({0, -1}, 1, gfx::Color::blackColor());
  // The font size follows the tile's width, and the rectangle is inset by 4 on each side: a tile
  // 50 wide gives a 44.5 point font in a box 42 wide.
  ctx.drawText("\u2713", {{4, 4}, {w - 8, h - 8}}, gfx::Font::boldSystemFontOfSize(0.89f * w), gfx::kLineBreakModeClip,
               gfx::kTextAlignmentCenter, 1);
  ctx.restoreGState();
}

void CalendarRunTile::inspectProperties(std::vector<std::string>& out) const {
  KLTile::inspectProperties(out);
  if (!items_.empty()) out.push_back(ns::format("runs=%d", static_cast<int>(items_.size())));
  if (checkmarked_) out.push_back("checkmarked");
}

// ---- CalendarVC

CalendarVC::CalendarVC() = default;

// The views hold `this` as a plain pointer and are shared, so they may outlive the controller.
// Clearing the pointers keeps them from calling into a destroyed object.
CalendarVC::~CalendarVC() {
  if (calendarView_) calendarView_->setDelegate(nullptr);
  if (tableView_) {
    tableView_->setDataSource(nullptr);
    tableView_->setDelegate(nullptr);
  }
}

// Picks the key ranked highest by Route's order, not by its own number. The comparison is strict,
// so the earlier item wins a tie, and an empty list gives 5, which maps to the "none" icon.
std::int32_t CalendarVC::bestSpecialKey(const std::vector<std::shared_ptr<CalendarRunDetail>>& items) {
  std::int32_t best = 5;
  for (const auto& item : items) {
    if (Route::orderForSpecialRunDisposition(item->specialKey) > Route::orderForSpecialRunDisposition(best))
      best = item->specialKey;
  }
  return best;
}

std::string CalendarVC::iconNameForSpecialKey(std::int32_t specialKey) {
  switch (specialKey) {
    case 0: return "best.png";
    case 1: return "median.png";
    case 2: return "worst.png";
    case 3: return "better.png";
    case 4: return "worse.png";
    default: return "none.png";
  }
}

// Keeps one image per key for tiles and table rows. Code that meets a key outside this set loads
// the image by name instead.
void CalendarVC::loadIcons() {
  for (std::int32_t code : {0, 3, 1, 4, 2, 5}) icons_[code] = gfx::Image::imageNamed(iconNameForSpecialKey(code));
}

void CalendarVC::loadView() {
  auto root = std::make_shared<ui::View>(ui::Screen::mainScreen().applicationFrame());
  root->setAutoresizingMask(ui::kViewAutoresizingFlexibleWidth | ui::kViewAutoresizingFlexibleHeight);
  root->setBackgroundColor(gfx::Color::lightGrayColor());
  setView(root);

  container_ = std::make_shared<ui::View>(gfx::Rect{{0, 0}, {320, kFullHeight}});
  // Clipping hides the unused week rows when didChangeMonths makes the container shorter. With
  // subview resizing off, the calendar inside keeps its full height instead of being squeezed.
  container_->setClipsToBounds(true);
  container_->setAutoresizesSubviews(false);
  root->addSubview(container_);
  // The calendar calls its delegate while it is being built, before calendarView_ is assigned;
  // didChangeMonths returns early in that case.
  calendarView_ = KLCalendarView::initWithFrame_delegate({{0, 0}, {320, kFullHeight}}, this);
  container_->addSubview(calendarView_);

  edge_ = std::make_shared<ui::ImageView>(gfx::Image::imageNamed("calendaredge.png"));
  edge_->setFrame({{0, 309}, {320, 12}});
  edge_->setOpaque(true);

  tableView_ = std::make_shared<ui::TableView>(gfx::Rect{{0, kFullHeight}, {320, 45}}, ui::kTableViewStylePlain);
  // Placed by didChangeMonths alone: the root view's first fit to the tab would take its height away.
  tableView_->setAutoresizingMask(ui::kViewAutoresizingNone);
  tableView_->setDataSource(this);
  tableView_->setDelegate(this);
  // Called by hand now that the container, edge and table exist, to make up for the call skipped
  // during construction.
  didChangeMonths();
  root->addSubview(tableView_);
  root->addSubview(edge_);
  // The edge image covers the bottom 12 points of the calendar, so it has to lie above the
  // container.
  root->bringSubviewToFront(edge_.get());

  loadIcons();
  setTitle(LocStr("TabCalendar"));
  navigationItem()->setRightBarButtonItem(
      std::make_shared<ui::BarButtonItem>(ui::kBarButtonSystemItemAdd, this, [this](ns::Object*) { addRun(); }));
}

// Returns an empty list until the view is loaded. The order is that of the grid, which assignRuns
// depends on.
std::vector<std::shared_ptr<CalendarRunTile>> CalendarVC::runTiles() const {
  std::vector<std::shared_ptr<CalendarRunTile>> tiles;
  if (!calendarView_) return tiles;
  for (const auto& tile : calendarView_->grid()->tiles())
    if (auto runTile = std::dynamic_pointer_cast<CalendarRunTile>(tile)) tiles.push_back(runTile);
  return tiles;
}

void CalendarVC::didChangeMonths() {
  if (!calendarView_) return;  // the widget's first fill, before it is ours
  // The height of the week rows this month doesn't use. With 5 weeks it is 44: the container is
  // 277 high, the edge sits at 265 and the table runs from 277 with a height of 89. The table's
  // bottom stays at 366 for any number of weeks.
  const float a = static_cast<float>(6 - calendarView_->selectedMonthNumberOfWeeks()) * kRowHeight;
  if (container_) container_->setFrame({{0, 0}, {320, kFullHeight - a}});
  if (tableView_) tableView_->setFrame({{0, kFullHeight - a}, {320, a + 45}});
  if (edge_) edge_->setFrame({{0, 309 - a}, {320, 12}});
  assignRuns();
  relinquishCurrentTile(currentTile_);
  for (const auto& tile : runTiles()) {
    // The grid can also show days of neighbouring months, including another 1st, so the day number
    // alone would not be enough.
    if (tile->isSelectedMonth() && tile->date()->dayOfMonth() == 1) {
      makeCurrentTile(tile);
      break;
    }
  }
  // Reloaded last, since the rows come from the tile chosen just above.
  if (tableView_) tableView_->reloadData();
}

std::shared_ptr<KLTile> CalendarVC::calendarView_createTileForDate(KLCalendarView*, const std::shared_ptr<KLDate>&) {
  // runTiles keeps just this type, so a plain KLTile returned here would get no runs and could not
  // become current.
  return std::make_shared<CalendarRunTile>();
}

void CalendarVC::assignRuns() {
  auto tiles = runTiles();
  for (const auto& tile : tiles) {
    tile->items().clear();
    // Loops over a copy, because removing a subview changes the list being walked.
    for (const auto& sub : std::vector<std::shared_ptr<ui::View>>(tile->subviews())) sub->removeFromSuperview();
  }
  // Without a run array the tiles are left emptied, with no icons.
  if (!runArray_) return;
  const auto& runs = runArray_->array();
  // One pass over two lists, both of which must be in ascending date order. Runs before the tile's
  // day are skipped, runs on it are added, and the first later run waits for a following tile.
  // With tiles May 1 and 2 and runs on April 30, May 2 and May 2, the first tile skips one run and
  // the second takes both others.
  std::size_t cursor = 0;
  for (const auto& tile : tiles) {
    while (cursor < runs.size()) {
      int order = tile->date()->compareToNSDateComponents(runs[cursor]->dateComponents);
      if (order < 0) break;
      if (order == 0) tile->items().push_back(runs[cursor]);
      ++cursor;
    }
  }
  for (const auto& tile : tiles) {
    if (tile->items().empty()) continue;
    auto icon = std::make_shared<ui::ImageView>(gfx::Rect{{15, 24}, {16, 16}});
    std::int32_t best = bestSpecialKey(tile->items());
    auto it = icons_.find(best);
    icon->setImage(it != icons_.end() ? it->second : gfx::Image::imageNamed(iconNameForSpecialKey(best)));
    icon->setAccessibilityLabel(iconNameForSpecialKey(best));
    tile->addSubview(icon);
  }
}

// Doesn't deselect the previous tile, so call relinquishCurrentTile first or two days stay marked.
// A null tile is allowed and leaves no current tile.
void CalendarVC::makeCurrentTile(const std::shared_ptr<CalendarRunTile>& tile) {
  currentTile_ = tile;
  if (tile) {
    tile->setNeedsDisplay();
    tile->setIsSelectedDay(true);
  }
}

void CalendarVC::relinquishCurrentTile(const std::shared_ptr<CalendarRunTile>& tile) {
  if (currentTile_) {
    currentTile_->setNeedsDisplay();
    if (tile) tile->setIsSelectedDay(false);
  }
  // Callers pass currentTile_ itself by reference, so this reset must come after the last use of
  // `tile`.
  currentTile_.reset();
}

// Turns the plain pointer from the calendar into the shared one that currentTile_ needs. Gives
// null for a tile that is not in the present grid.
std::shared_ptr<CalendarRunTile> CalendarVC::runTileFor(const KLTile* tile) const {
  for (const auto& t : runTiles())
    if (t.get() == tile) return t;
  return nullptr;
}

void CalendarVC::calendarView_tappedTile(KLCalendarView* view, KLTile* tile) {
  relinquishCurrentTile(currentTile_);
  makeCurrentTile(runTileFor(tile));
  if (tableView_) tableView_->reloadData();
  if (view) view->redrawNeighborsAndTile(tile);
}

// ---- zoom operations ----

void CalendarVC::restoreOriginalClipSize() {
  if (container_) container_->setFrame({{0, 0}, {320, kFullHeight}});
}

void CalendarVC::forwardTransitionToShowFrontOfTile(KLTile* tile) {
  auto runTile = runTileFor(tile);
  if (!runTile || !calendarView_) return;
  relinquishCurrentTile(currentTile_);
  makeCurrentTile(runTile);
  restoreOriginalClipSize();
  calendarView_->zoomInOnTile(runTile.get());
}

void CalendarVC::backwardTransitionFromShowingFrontOfTile() {
  if (!calendarView_) return;
  // A copy is needed because relinquishing resets currentTile_ and didChangeMonths then selects
  // another tile, while the zoom must still start from this one. didChangeMonths also brings back
  // the month's shorter clip.
  auto tile = currentTile_;
  relinquishCurrentTile(currentTile_);
  didChangeMonths();
  calendarView_->zoomOutFromTile(tile.get());
}

void CalendarVC::zoomOutButtonTapped() {
  if (calendarView_ && calendarView_->isZoomedIn()) backwardTransitionFromShowingFrontOfTile();
}

void CalendarVC::panFromCurrentTileToTile(KLTile* tile) {
  auto runTile = runTileFor(tile);
  // The checks come before the current tile is given up, so a refused pan leaves the selection as
  // it was.
  if (!runTile || !calendarView_ || !calendarView_->isZoomedIn() || !runTile->date()) return;
  // Days after today can't be panned to; today itself can.
  if (runTile->date()->isLaterThan(*KLDate::today())) return;
  relinquishCurrentTile(currentTile_);
  makeCurrentTile(runTile);
  calendarView_->panToTile(runTile.get());
}

void CalendarVC::selectToday() {
  ++selectTodayCount_;
  auto now = ns::Calendar::currentCalendar().components(ns::Clock::now());
  // Copies just year, month and day, leaving the time of day out of the remembered date.
  ns::DateComponents c;
  c.year = now.year;
  c.month = now.month;
  c.day = now.day;
  if (currentDateComponents_)
    *currentDateComponents_ = c;
  else
    currentDateComponents_ = std::make_shared<ns::DateComponents>(c);
  // If the view isn't loaded yet, appear() returns at once and the stored day is used on the first
  // appearance.
  appear();
}

void CalendarVC::viewWillAppear(bool) { appear(); }

void CalendarVC::appear() {
  if (!calendarView_) return;  // not loaded yet: the first appearance does it
  // Replaced before either branch below, because assignRuns reads it and would otherwise place old
  // runs.
  runArray_ = std::make_shared<CalendarRunArray>(0);
  if (currentDateComponents_) {
    ns::Calendar cal = ns::Calendar::currentCalendar();
    cal.setTimeZone(ns::TimeZone::defaultTimeZone());
    if (auto date = cal.dateFromComponents(*currentDateComponents_)) {
      calendarView_->setDate(*date);
      calendarView_->showCurrentMonth();
    }
    // Done after the month is shown, since the tiles searched must be those of the new month.
    relinquishCurrentTile(currentTile_);
    for (const auto& tile : runTiles()) {
      if (tile->date()->compareToNSDateComponents(*currentDateComponents_) == 0) {
        makeCurrentTile(tile);
        break;
      }
    }
    // The stored day is used once. viewWillDisappear stores a new one when the screen is left.
    currentDateComponents_.reset();
  } else {
    assignRuns();
    for (const auto& tile : runTiles()) {
      if (tile->date()->isToday()) {
        // Inside the test on purpose: if today is not in the visible grid, the tile that was
        // current stays selected.
        relinquishCurrentTile(currentTile_);
        makeCurrentTile(tile);
        break;
      }
    }
  }
  routesRunVC_.reset();
  // With no runs at all, the way back to the summary screens is hidden.
  navigationItem()->setHidesBackButton(runArray_->array().empty());
  if (auto selected = tableView_->indexPathForSelectedRow())
    tableView_->deselectRowAtIndexPath_animated(*selected, true);
  tableView_->reloadData();
}

void CalendarVC::viewDidAppear(bool) { Analytics::logEvent("vdaCalendarVC"); }

void CalendarVC::viewWillDisappear(bool) {
  if (!currentTile_ || !currentTile_->date()) {
    currentDateComponents_.reset();
    return;
  }
  // Stored before viewDidDisappear releases the runs. The next appear() returns to this day, and
  // CalendarSpanVC asks this controller for its day when it appears.
  currentDateComponents_ = std::make_shared<ns::DateComponents>(currentTile_->date()->dateComponentsFromKLDate());
}

void CalendarVC::viewDidDisappear(bool) {
  // The tiles share ownership of the run entries, so resetting the array alone would not free
  // them. currentTile_ stays set but then reports no rows.
  for (const auto& tile : runTiles()) tile->items().clear();
  runArray_.reset();
}

std::int32_t CalendarVC::tableView_numberOfRowsInSection(ui::TableView*, std::int32_t) {
  return currentTile_ ? static_cast<std::int32_t>(currentTile_->items().size()) : 0;
}

// Gives nothing both for a row outside the current tile and for a run without notes, so the cell
// type and the row height treat the two alike.
std::optional<std::string> CalendarVC::notesForIndexPath(const ui::IndexPath& indexPath) const {
  if (!currentTile_ || indexPath.row < 0 || indexPath.row >= static_cast<std::int32_t>(currentTile_->items().size()))
    return std::nullopt;
  std::string notes = Run::getNotesForRun(currentTile_->items()[static_cast<std::size_t>(indexPath.row)]->runID);
  if (notes.empty()) return std::nullopt;
  return notes;
}

std::shared_ptr<ui::TableViewCell> CalendarVC::tableView_cellForRowAtIndexPath(ui::TableView* tv,
                                                                               const ui::IndexPath& indexPath) {
  const bool notes = notesForIndexPath(indexPath).has_value();
  // Cells with and without notes are kept in separate reuse pools, as their rows differ in height.
  // gBestRunHas is part of the name too, so a change of it stops older cells from being reused.
  const std::string identifier = ns::format("CalendarDetail_%d_%d", gBestRunHas, notes ? 1 : 0);
  auto cell = std::dynamic_pointer_cast<RunCell>(tv->dequeueReusableCellWithIdentifier(identifier));
  if (!cell) cell = std::make_shared<RunCell>(ui::kTableViewCellStyleDefault, identifier);
  cell->setAccessoryType(ui::kTableViewCellAccessoryDisclosureIndicator);
  // The table may ask for a row after the tile's items were cleared; such a row gets a cell with
  // no run data instead of reading past the list.
  if (!currentTile_ || indexPath.row < 0 || indexPath.row >= static_cast<std::int32_t>(currentTile_->items().size())) {
    cell->setRunCellData(nullptr);
    return cell;
  }
  const auto& run = *currentTile_->items()[static_cast<std::size_t>(indexPath.row)];
  auto data = std::make_shared<RunCellData>(1, run.runID);
  auto icon = icons_.find(run.specialKey);
  data->setImage(icon != icons_.end() ? icon->second : gfx::Image::imageNamed(iconNameForSpecialKey(run.specialKey)));
  cell->setRunCellData(data);
  return cell;
}

std::optional<float> CalendarVC::tableView_heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath& indexPath) {
  // Must use the same notes test as the cell above, or a cell would get the height of the other
  // kind.
  return notesForIndexPath(indexPath) ? 66.0f : 44.0f;
}

void CalendarVC::tableView_didSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath& indexPath) {
  if (!currentTile_ || indexPath.row >= static_cast<std::int32_t>(currentTile_->items().size())) return;
  selectedIndexPath_ = indexPath;
  routesRunVC_ = std::make_shared<RoutesRunVC>(currentTile_->items()[static_cast<std::size_t>(indexPath.row)]->runID);
  if (auto* nc = navigationController()) nc->pushViewController_animated(routesRunVC_, true);
}

void CalendarVC::tableView_commitEditingStyle_forRowAtIndexPath(ui::TableView*, ui::TableViewCellEditingStyle style,
                                                                const ui::IndexPath& indexPath) {
  if (style != ui::kTableViewCellEditingStyleDelete || !currentTile_ ||
      indexPath.row >= static_cast<std::int32_t>(currentTile_->items().size()))
    return;
  // Nothing is deleted yet. The ID is kept because the answer comes later through
  // alertView_clickedButtonAtIndex, when the row may no longer be at hand.
  runIDToDelete_ = currentTile_->items()[static_cast<std::size_t>(indexPath.row)]->runID;
  auto type = Run::activityTypeForRun(runIDToDelete_);
  std::string message = type ? type->activityTypeLocStrWithFormat("Delete%@Warning") : std::string();
  auto alert = std::make_shared<ui::AlertView>(LocStr("Sure"), message, this, LocStr("Cancel"),
                                               std::vector<std::string>{LocStr("OK")});
  alert->show();
}

void CalendarVC::alertView_clickedButtonAtIndex(ui::AlertView*, std::int32_t buttonIndex) {
  // Button 0 is Cancel and 1 is OK, so any other index leaves the run alone.
  if (buttonIndex != 1) return;
  Run::deleteRun(runIDToDelete_);
  // Plays a full leave and return by hand, and the order matters: the first call stores the
  // current day, the second drops the old runs, and the third loads the rest and selects that day
  // again.
  viewWillDisappear(false);
  viewDidDisappear(false);
  viewWillAppear(false);
}

void CalendarVC::addRun() {
  // Cleared first, so that without a current tile the form gets no date rather than the one from
  // an earlier use.
  addRunDate_.reset();
  if (currentTile_ && currentTile_->date()) addRunDate_ = midnightOf(*currentTile_->date());
  // Route -2: the form takes the selected route.
  auto form = RoutesRunVC::initAddRunWithRouteID_andDate_andTZ(-2, addRunDate_, ns::TimeZone::defaultTimeZone());
  addRunNC_ = std::make_shared<ui::NavigationController>(form);
  presentModalViewController_animated(addRunNC_, true);
}

}  // namespace kelvo
