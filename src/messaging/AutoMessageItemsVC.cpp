/*
 * Drives two table screens for automatic messages: one lists the message types, the other edits
 * the items of a single type. AutoMessageServiceScreens turns a service's plain function pointers
 * into the config structs of callbacks that both screens read and write through. In the editor,
 * itemNumberArray_ is the working list. A change goes into it first, then through storeItems to
 * the setting, then updateSample refreshes the sample, and the lower table's rows and colours
 * follow. One chooser delegate serves both items and intervals, with choosingItems_ telling them
 * apart. The list screen reloads whenever it appears, so edits made in the editor show on return.
 */
#include "messaging/AutoMessageItemsVC.h"

#include <cmath>

#include "foundation/Analytics.h"
#include "foundation/Applog.h"
#include "foundation/Helpers.h"
#include "foundation/Identity.h"
#include "foundation/ui/ScreenHelpers.h"
#include "gfx/Font.h"
#include "gfx/Image.h"
#include "ns/Format.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/Switch.h"
#include "ui/TableViewCell.h"

namespace kelvo {

namespace {

constexpr gfx::Color gKelvoColorSectionHeader = gfx::Color::colorWithRed_green_blue_alpha(0.30f, 0.34f, 0.42f, 1);
// Shared by the header labels and the height measurements, so the sample's row height is computed
// for the same width its header uses.
constexpr float kSampleWidth = 280;

// Does nothing when the controller is not on a navigation stack, where navigationController()
// returns null.
void makeNavigationBarBlack(ui::ViewController* vc) {
  if (auto* nav = vc->navigationController()) nav->navigationBar()->setBarStyle(ui::kBarStyleBlack);
}

}  // namespace

// ---- AutoMessageItemsVC ----

AutoMessageItemsVC::AutoMessageItemsVC(AutoMessageItemsVCConfig config) : config_(std::move(config)) {
  setTitle(config_.title);
  // The sample is told only its transport and type. The edited list is never passed to it, which
  // is why edits are stored before the sample is refreshed.
  autoMessage_ = AutoMessage::autoMessageForDemoWithTransport_type(config_.transport, config_.autoMessageType);
  getItems();
  // The array gives the chooser its rows, so a chooser row is an index into it. The dictionary
  // finds an item's name from the number held in the edited list.
  AutoMessageItem::getAutoMessageItemArray_dict_forItemIDs(&autoMessageItemArray_, &autoMessageItemDict_,
                                                           config_.offeredItems);
  navigationItem()->setRightBarButtonItem(
      std::make_shared<ui::BarButtonItem>(ui::kBarButtonSystemItemAdd, this, [this](ns::Object*) { addItem(); }));
}

// Without a getter the list is parsed from an empty string. This reads the setting once, at
// construction; from then on itemNumberArray_ is the copy being edited.
void AutoMessageItemsVC::getItems() {
  itemNumberArray_ = ItemNumberArrayFromItemList(config_.itemList ? config_.itemList() : "");
}

AutoMessageItemsVC::~AutoMessageItemsVC() {
  // The chooser holds this screen as its delegate and may still be alive on the navigation stack,
  // so the link is cut here. The weak pointer locks to null if the chooser has already gone.
  if (auto chooser = chooseItemsVC_.lock()) chooser->setDelegate(nullptr);
  // The tables exist only once loadView has run. They are shared objects that something else may
  // still hold, so their pointers back to this screen are cleared.
  if (controlTableView_) {
    controlTableView_->setDataSource(nullptr);
    controlTableView_->setDelegate(nullptr);
  }
  if (choiceTableView_) {
    choiceTableView_->setDataSource(nullptr);
    choiceTableView_->setDelegate(nullptr);
  }
}

void AutoMessageItemsVC::loadView() {
  ui::ViewController::loadView();
  // Both tables start with the full bounds as a placeholder; layoutTables gives them their real
  // frames before each appearance.
  gfx::Rect bounds = view()->bounds();
  controlTableView_ = std::make_shared<ui::TableView>(bounds, ui::kTableViewStyleGrouped);
  controlTableView_->setDataSource(this);
  controlTableView_->setDelegate(this);
  choiceTableView_ = std::make_shared<ui::TableView>(bounds, ui::kTableViewStylePlain);
  choiceTableView_->setDataSource(this);
  choiceTableView_->setDelegate(this);
  // The lower table stays in editing mode permanently, so the delete, insert and reorder controls
  // are there without an Edit button.
  choiceTableView_->setEditing(true);
  // Needed because the table is always editing: without it a tap on the add row would not count as
  // a selection, and only its insert control would open the chooser.
  choiceTableView_->setAllowsSelectionDuringEditing(true);
  view()->addSubview(controlTableView_);
  view()->addSubview(choiceTableView_);
  auto edge = gfx::Image::imageNamed("EdgeHorizontal.png");
  edgeView_ =
      std::make_shared<ui::ImageView>(edge ? edge->stretchableImageWithLeftCapWidth_topCapHeight(5, 0) : nullptr);
  // Added after both tables so that it draws on top of them at the seam.
  view()->addSubview(edgeView_);

  headerView_ = std::make_shared<ui::View>(gfx::RectMake(0, 0, 320, 30));
  headerLabel_ = std::make_shared<ui::Label>(gfx::RectMake(20, 0, kSampleWidth, 30));
  headerLabel_->setText(LocStr(config_.sampleTitleKey));
  headerLabel_->setFont(gfx::Font::boldSystemFontOfSize(16));
  headerLabel_->setTextColor(gKelvoColorSectionHeader);
  headerLabel_->setBackgroundColor(gfx::Color::clearColor());
  headerLabel_->setShadowColor(gfx::Color::whiteColor());
  headerLabel_->setShadowOffset(gfx::SizeMake(0, 1));
  // Has the same frame as the title label. The title is left aligned and the count right aligned,
  // so the two share one header line.
  countLabel_ = std::make_shared<ui::Label>(gfx::RectMake(20, 0, kSampleWidth, 30));
  countLabel_->setFont(gfx::Font::systemFontOfSize(16));
  countLabel_->setTextAlignment(gfx::kTextAlignmentRight);
  countLabel_->setBackgroundColor(gfx::Color::clearColor());
  countLabel_->setShadowColor(gfx::Color::whiteColor());
  countLabel_->setShadowOffset(gfx::SizeMake(0, 1));
  headerView_->addSubview(headerLabel_);
  headerView_->addSubview(countLabel_);
}

void AutoMessageItemsVC::layoutTables() {
  gfx::Rect bounds = view()->bounds();
  // For a height of 400 and the default fraction of 0.5, upper is 240: the sample's table gets 240
  // points and the item table the remaining 160. Rounding keeps the seam on a whole point.
  float upper = std::round(bounds.size.height * config_.upperHeightFraction + 40);
  controlTableView_->setFrame(gfx::RectMake(0, 0, bounds.size.width, upper));
  choiceTableView_->setFrame(gfx::RectMake(0, upper, bounds.size.width, bounds.size.height - upper));
  // Overlaps the first 10 points of the item table rather than taking space from either table.
  edgeView_->setFrame(gfx::RectMake(0, upper, bounds.size.width, 10));
}

void AutoMessageItemsVC::viewWillAppear(bool) {
  makeNavigationBarBlack(this);
  layoutTables();
  // Appearing again means the chooser has been left, so its reference is dropped.
  chooseItemsVC_.reset();
  updateSample();
  // updateSample reloads only the upper table, so the item table needs its own reload. The colours
  // come last because they are applied to the cells now visible.
  choiceTableView_->reloadData();
  updateCellColors();
}

void AutoMessageItemsVC::viewDidAppear(bool) { Analytics::logEvent("vda" + config_.analyticsName); }

std::string AutoMessageItemsVC::sampleText() { return autoMessage_->string(); }

// Needs the views from loadView. The reload makes the upper table ask again for the sample's text
// and height, so it runs even when there is no character limit.
void AutoMessageItemsVC::updateSample() {
  if (config_.charLimit > 0) {
    std::int32_t fullLength = autoMessage_->fullLength();
    // The number goes negative past the limit: with a limit of 140 and a length of 150 it shows
    // -10 in red. At exactly 140 it shows 0 in the normal colour.
    countLabel_->setText(ns::format("%d", config_.charLimit - fullLength));
    countLabel_->setTextColor(fullLength > config_.charLimit ? gfx::Color::redColor() : gKelvoColorSectionHeader);
  } else {
    countLabel_->setText("");
    countLabel_->setTextColor(gKelvoColorSectionHeader);
  }
  controlTableView_->reloadData();
}

void AutoMessageItemsVC::updateCellColors() {
  if (!choiceTableView_) return;
  // A negative index means nothing was left out. With four items and an index of 2, rows 2 and 3
  // turn red and rows 0 and 1 stay black; an index of 0 turns them all red.
  std::int32_t firstOmitted = autoMessage_->firstOmittedItemIndex();
  for (const auto& path : choiceTableView_->indexPathsForVisibleRows()) {
    // The add row sits just past the last item and has no item to be omitted, so its colour is
    // left alone.
    if (path.row >= static_cast<std::int32_t>(itemNumberArray_.size())) continue;
    if (auto* cell = choiceTableView_->cellForRowAtIndexPath(path)) {
      bool red = firstOmitted >= 0 && path.row >= firstOmitted;
      cell->textLabel()->setTextColor(red ? gfx::Color::redColor() : gfx::Color::blackColor());
    }
  }
}

void AutoMessageItemsVC::storeItems() {
  if (config_.setItemList) config_.setItemList(ItemListFromItemNumberArray(itemNumberArray_));
}

// Reached from the navigation bar button, a tap on the add row and the row's insert control. It
// only opens the chooser; the list changes later, in chooseVC_setSelectionForRow.
void AutoMessageItemsVC::addItem() {
  auto* nav = navigationController();
  if (!nav) {
    applog("AutoMessageItemsVC addItem", "not on a navigation stack");
    return;
  }
  auto chooser = std::make_shared<ChooseVC>(this, LocStr("AutoMessageAddItem"), true);
  chooseItemsVC_ = chooser;
  // Set before the push because the chooser's delegate methods use this flag to decide whether
  // their rows are items or intervals.
  choosingItems_ = true;
  nav->pushViewController_animated(chooser, true);
}

std::optional<std::int32_t> AutoMessageItemsVC::numberOfSectionsInTableView(ui::TableView* table) {
  // With a control, section 0 holds it and section 1 the sample; without one the sample moves up
  // to section 0. sampleSection() follows the same rule.
  if (table == controlTableView_.get()) return hasControl() ? 2 : 1;
  return 1;
}

std::int32_t AutoMessageItemsVC::tableView_numberOfRowsInSection(ui::TableView* table, std::int32_t) {
  if (table == controlTableView_.get()) return 1;
  // The extra row is the add row, always last. Its index equals the list's size, a test used
  // throughout the table methods below.
  return static_cast<std::int32_t>(itemNumberArray_.size()) + 1;
}

std::shared_ptr<ui::TableViewCell> AutoMessageItemsVC::tableView_cellForRowAtIndexPath(ui::TableView* table,
                                                                                       const ui::IndexPath& path) {
  const std::string id = ns::format("%@ %d %d", config_.analyticsName, path.section, path.row);
  if (table == controlTableView_.get()) {
    bool control = hasControl() && path.section == 0;
    bool interval = config_.control == AutoMessageItemsVCConfig::kControlTimeInterval ||
                    config_.control == AutoMessageItemsVCConfig::kControlDistanceInterval;
    auto cell = std::make_shared<ui::TableViewCell>(
        control && interval ? ui::kTableViewCellStyleValue1 : ui::kTableViewCellStyleDefault, id);
    // This font, the wrapping and the unlimited line count must match the measurement in
    // tableView_heightForRowAtIndexPath, or long samples would be clipped or leave a gap.
    if (!control) {
      cell->setSelectionStyle(ui::kTableViewCellSelectionStyleNone);
      cell->textLabel()->setText(sampleText());
      cell->textLabel()->setFont(gfx::Font::systemFontOfSize(16));
      cell->textLabel()->setNumberOfLines(0);
      cell->textLabel()->setLineBreakMode(gfx::kLineBreakModeWordWrap);
      cell->setBackgroundColor(gfx::Color::whiteColor());
      return cell;
    }
    cell->textLabel()->setText(LocStr(config_.controlTitleKey));
    // An interval's title wraps rather than cut its value.
    if (interval) cell->textLabel()->setNumberOfLines(0);
    if (!interval) {
      cell->setSelectionStyle(ui::kTableViewCellSelectionStyleNone);
      auto sw = std::make_shared<ui::Switch>();
      sw->setOn(config_.switchValue && config_.switchValue());
      // The action is handed to the switch itself, so it captures a raw pointer. A shared pointer
      // there would make the switch keep itself alive.
      ui::Switch* raw = sw.get();
      sw->addTarget_action_forControlEvents(
          this,
          [this, raw](ns::Object*) {
            if (config_.setSwitchValue) config_.setSwitchValue(raw->isOn());
          },
          ui::kControlEventValueChanged);
      cell->setAccessoryView(sw);
      return cell;
    }
    // An interval's ID is also its row in the chooser. Without a getter the first one, 0, is
    // shown.
    std::int32_t id_ = config_.intervalID ? config_.intervalID() : 0;
    cell->detailTextLabel()->setText(config_.control == AutoMessageItemsVCConfig::kControlTimeInterval
                                         ? AutoMessage::timeIntervalNameForRow(id_)
                                         : AutoMessage::distanceIntervalNameForRow(id_));
    cell->setAccessoryType(ui::kTableViewCellAccessoryDisclosureIndicator);
    return cell;
  }

  // Item rows and the add row share one reuse identifier, so both branches below must set the text
  // and colour; a reused cell could otherwise keep a red title.
  auto cell = table->dequeueReusableCellWithIdentifier(config_.analyticsName);
  if (!cell) cell = std::make_shared<ui::TableViewCell>(ui::kTableViewCellStyleDefault, config_.analyticsName);
  cell->textLabel()->setNumberOfLines(0);
  cell->textLabel()->setLineBreakMode(gfx::kLineBreakModeWordWrap);
  if (path.row < static_cast<std::int32_t>(itemNumberArray_.size())) {
    // Only offered items are in the dictionary. A stored number that is no longer offered appears
    // as the bare number, so its row can still be moved or deleted.
    auto it = autoMessageItemDict_.find(itemNumberArray_[path.row]);
    cell->textLabel()->setText(it != autoMessageItemDict_.end() ? it->second.itemName
                                                                : ns::format("%d", itemNumberArray_[path.row]));
    // Same rule as updateCellColors, repeated here for rows that scroll into view later; that
    // method reaches only the cells visible when it runs.
    std::int32_t firstOmitted = autoMessage_->firstOmittedItemIndex();
    cell->textLabel()->setTextColor(firstOmitted >= 0 && path.row >= firstOmitted ? gfx::Color::redColor()
                                                                                  : gfx::Color::blackColor());
  } else {
    cell->textLabel()->setText(LocStr("AutoMessageAddItem"));
    cell->textLabel()->setTextColor(gfx::Color::blackColor());
  }
  return cell;
}

std::optional<float> AutoMessageItemsVC::tableView_heightForRowAtIndexPath(ui::TableView* table,
                                                                           const ui::IndexPath& path) {
  if (table == controlTableView_.get() && path.section == sampleSection()) {
    // The 10000 point height is in effect unlimited, so the result is the full height of the
    // wrapped text, plus 10 points of padding.
    gfx::Size size = gfx::sizeWithFont_constrainedToSize_lineBreakMode(
        sampleText(), gfx::Font::systemFontOfSize(16), gfx::SizeMake(kSampleWidth, 10000), gfx::kLineBreakModeWordWrap);
    return size.height + 10;
  }
  if (table == choiceTableView_.get() && path.row < static_cast<std::int32_t>(itemNumberArray_.size())) {
    auto it = autoMessageItemDict_.find(itemNumberArray_[path.row]);
    if (it != autoMessageItemDict_.end()) {
      // Measures within 220 points, leaving 60 for the editing controls. A text height of 21 gives
      // 41 and is raised to the 44 minimum; a height of 42 gives 62. Items without a name entry
      // and the add row use 44.
      gfx::Size size = gfx::sizeWithFont_constrainedToSize_lineBreakMode(
          it->second.itemName, gfx::Font::boldSystemFontOfSize(17), gfx::SizeMake(kSampleWidth - 60, 10000),
          gfx::kLineBreakModeWordWrap);
      return std::max(44.0f, size.height + 20);
    }
  }
  return 44.0f;
}

std::optional<float> AutoMessageItemsVC::tableView_heightForHeaderInSection(ui::TableView* table,
                                                                            std::int32_t section) {
  if (table == controlTableView_.get() && section == sampleSection()) return 30.0f;
  return std::nullopt;
}

std::shared_ptr<ui::View> AutoMessageItemsVC::tableView_viewForHeaderInSection(ui::TableView* table,
                                                                               std::int32_t section) {
  if (table == controlTableView_.get() && section == sampleSection()) return headerView_;
  return nullptr;
}

std::optional<bool> AutoMessageItemsVC::tableView_canEditRowAtIndexPath(ui::TableView* table, const ui::IndexPath&) {
  // Includes the add row, which must be editable to show its insert control.
  return table == choiceTableView_.get();
}

std::optional<bool> AutoMessageItemsVC::tableView_canMoveRowAtIndexPath(ui::TableView* table,
                                                                        const ui::IndexPath& path) {
  // Leaves out the add row, so that it cannot be dragged away from the end.
  return table == choiceTableView_.get() && path.row < static_cast<std::int32_t>(itemNumberArray_.size());
}

std::optional<ui::TableViewCellEditingStyle> AutoMessageItemsVC::tableView_editingStyleForRowAtIndexPath(
    ui::TableView* table, const ui::IndexPath& path) {
  if (table != choiceTableView_.get()) return ui::kTableViewCellEditingStyleNone;
  return path.row < static_cast<std::int32_t>(itemNumberArray_.size()) ? ui::kTableViewCellEditingStyleDelete
                                                                       : ui::kTableViewCellEditingStyleInsert;
}

std::optional<ui::IndexPath> AutoMessageItemsVC::tableView_targetIndexPathForMoveFromRowAtIndexPath_toProposedIndexPath(
    ui::TableView*, const ui::IndexPath& from, const ui::IndexPath& proposed) {
  // The add row stays last: a move onto it goes back where it came from.
  if (proposed.row >= static_cast<std::int32_t>(itemNumberArray_.size())) return from;
  return proposed;
}

void AutoMessageItemsVC::tableView_commitEditingStyle_forRowAtIndexPath(ui::TableView* table,
                                                                        ui::TableViewCellEditingStyle style,
                                                                        const ui::IndexPath& path) {
  if (table != choiceTableView_.get()) return;
  if (style == ui::kTableViewCellEditingStyleInsert) {
    addItem();
    return;
  }
  // A row equal to the list's size is the add row, which has no element to erase.
  if (style != ui::kTableViewCellEditingStyleDelete || path.row < 0 ||
      path.row >= static_cast<std::int32_t>(itemNumberArray_.size()))
    return;
  // The list shrinks before the table is told to delete the row, because the table's row count
  // comes from the list and has to agree with the deletion.
  itemNumberArray_.erase(itemNumberArray_.begin() + path.row);
  storeItems();
  updateSample();
  table->deleteRowsAtIndexPaths_withRowAnimation({path}, ui::kTableViewRowAnimationFade);
  // Queued rather than called directly, so that the colours are matched to row positions after
  // this callback has finished with the table.
  perform_.after(0, "updateCellColors", [this] { updateCellColors(); });
}

void AutoMessageItemsVC::tableView_moveRowAtIndexPath_toIndexPath(ui::TableView* table, const ui::IndexPath& from,
                                                                  const ui::IndexPath& to) {
  const auto n = static_cast<std::int32_t>(itemNumberArray_.size());
  if (table != choiceTableView_.get() || from.row < 0 || from.row >= n || to.row < 0 || to.row >= n) return;
  std::int32_t item = itemNumberArray_[from.row];
  // The target row counts positions after the removal. Moving row 0 to row 2 in 5, 6, 7, 8 first
  // leaves 6, 7, 8 and then gives 6, 7, 5, 8. Since to.row is below the old size, the insert
  // position is valid in the shortened list.
  itemNumberArray_.erase(itemNumberArray_.begin() + from.row);
  itemNumberArray_.insert(itemNumberArray_.begin() + to.row, item);
  storeItems();
  updateSample();
  perform_.after(0, "updateCellColors", [this] { updateCellColors(); });
}

std::optional<ui::IndexPath> AutoMessageItemsVC::tableView_willSelectRowAtIndexPath(ui::TableView* table,
                                                                                    const ui::IndexPath& path) {
  if (table == controlTableView_.get()) {
    bool interval = config_.control == AutoMessageItemsVCConfig::kControlTimeInterval ||
                    config_.control == AutoMessageItemsVCConfig::kControlDistanceInterval;
    // Only an interval opens a chooser. The switch row is worked by its switch and the sample is
    // read only, so returning no path refuses their selection.
    if (hasControl() && interval && path.section == 0) return path;
    return std::nullopt;
  }
  // Item rows cannot be selected; they are only deleted or reordered.
  if (path.row == static_cast<std::int32_t>(itemNumberArray_.size())) return path;
  return std::nullopt;
}

void AutoMessageItemsVC::tableView_didSelectRowAtIndexPath(ui::TableView* table, const ui::IndexPath& path) {
  table->deselectRowAtIndexPath_animated(path, true);
  if (table == choiceTableView_.get()) {
    addItem();
    return;
  }
  auto* nav = navigationController();
  if (!nav) return;
  // willSelect lets through only the add row and an interval row. The add row has been handled
  // above, so a control that is not the time interval is the distance interval.
  bool time = config_.control == AutoMessageItemsVCConfig::kControlTimeInterval;
  auto chooser =
      std::make_shared<ChooseVC>(this, LocStr(time ? "AutoMessageTimeInterval" : "AutoMessageDistanceInterval"), true);
  chooseItemsVC_ = chooser;
  // Must be false before the push, so that the chooser asks for interval rows and its choice goes
  // to setIntervalID.
  choosingItems_ = false;
  nav->pushViewController_animated(chooser, true);
}

int AutoMessageItemsVC::chooseVCNumberOfRows(ChooseVC*) {
  if (choosingItems_) return static_cast<int>(autoMessageItemArray_.size());
  return config_.control == AutoMessageItemsVCConfig::kControlTimeInterval ? AutoMessageTimeIntervalLimit
                                                                           : AutoMessageDistanceIntervalLimit;
}

bool AutoMessageItemsVC::chooseVC_selectionForRow(ChooseVC*, int row) {
  // Items are never shown as chosen, since picking one appends it again. The same item may
  // therefore appear in the list more than once.
  if (choosingItems_) return false;
  return config_.intervalID && config_.intervalID() == row;
}

std::optional<std::string> AutoMessageItemsVC::chooseVC_nameForRow(ChooseVC*, int row) {
  if (choosingItems_) {
    if (row < 0 || row >= static_cast<int>(autoMessageItemArray_.size())) return std::nullopt;
    return autoMessageItemArray_[row].itemName;
  }
  return config_.control == AutoMessageItemsVCConfig::kControlTimeInterval
             ? AutoMessage::timeIntervalNameForRow(row)
             : AutoMessage::distanceIntervalNameForRow(row);
}

void AutoMessageItemsVC::chooseVC_setSelectionForRow(ChooseVC*, int row) {
  if (!choosingItems_) {
    if (config_.setIntervalID) config_.setIntervalID(row);
    // An interval leaves the item list untouched, so reloading the upper table is enough to show
    // the new value and ask for the sample's text again.
    controlTableView_->reloadData();
    return;
  }
  if (row < 0 || row >= static_cast<int>(autoMessageItemArray_.size())) return;
  itemNumberArray_.push_back(autoMessageItemArray_[row].itemID);
  storeItems();
  updateSample();
  // The list has already grown. Going from three items to four, the new row is 3, where the add
  // row was, and the scroll goes to row 4 so that the add row stays in view.
  ui::IndexPath added{0, static_cast<std::int32_t>(itemNumberArray_.size()) - 1};
  choiceTableView_->insertRowsAtIndexPaths_withRowAnimation({added}, ui::kTableViewRowAnimationRight);
  choiceTableView_->scrollToRowAtIndexPath_atScrollPosition_animated(
      ui::IndexPath{0, static_cast<std::int32_t>(itemNumberArray_.size())}, ui::kTableViewScrollPositionBottom, true);
}

// ---- AutoMessageSendVC ----

const char* const AutoMessageSendVC::rowToName[6] = {"AutoMessageOnStart",        "AutoMessageOnStop",
                                                     "AutoMessageOnContinue",     "AutoMessageOnDone",
                                                     "AutoMessageAtTimeInterval", "AutoMessageAtDistanceInterval"};

AutoMessageSendVC::AutoMessageSendVC(AutoMessageSendVCConfig config)
    : ui::TableViewController(ui::kTableViewStyleGrouped), config_(std::move(config)) {
  setTitle(LocStr(config_.titleKey));
}

AutoMessageSendVC::~AutoMessageSendVC() {
  // The alert can be held elsewhere while it is showing, so its pointer back to this screen is
  // cleared.
  if (resetAlert_) resetAlert_->setDelegate(nullptr);
}

void AutoMessageSendVC::viewWillAppear(bool) {
  makeNavigationBarBlack(this);
  // Values are read through the config getters as each cell is built, so this reload picks up what
  // the item editor has just stored.
  tableView()->reloadData();
}

void AutoMessageSendVC::viewDidAppear(bool) { Analytics::logEvent("vda" + config_.analyticsName); }

std::int32_t AutoMessageSendVC::tableView_numberOfRowsInSection(ui::TableView*, std::int32_t section) {
  // Section 0 has one row per message type, section 1 the prompt switch and section 2 the reset
  // button.
  return section == 0 ? 6 : 1;
}

std::shared_ptr<ui::TableViewCell> AutoMessageSendVC::tableView_cellForRowAtIndexPath(ui::TableView* table,
                                                                                      const ui::IndexPath& path) {
  if (path.section == 0) {
    const std::string id = config_.analyticsName + "SectionMain";
    auto cell = table->dequeueReusableCellWithIdentifier(id);
    if (!cell) cell = std::make_shared<ui::TableViewCell>(ui::kTableViewCellStyleValue1, id);
    // A title wraps rather than cut its value.
    cell->textLabel()->setNumberOfLines(0);
    // The row number is the message type, so the order of rowToName must match the type numbers
    // used by the config callbacks.
    cell->textLabel()->setText(LocStr(rowToName[path.row]));
    std::string detail;
    // Rows 0 to 3 are events and show On or Off, row 4 shows the time interval and row 5 the
    // distance interval. A missing getter reads as Off or as interval 0.
    if (path.row < 4)
      detail = LocStr(config_.sendType && config_.sendType(path.row) ? "On" : "Off");
    else if (path.row == 4)
      detail = AutoMessage::timeIntervalNameForRow(config_.timeIntervalID ? config_.timeIntervalID() : 0);
    else
      detail = AutoMessage::distanceIntervalNameForRow(config_.distanceIntervalID ? config_.distanceIntervalID() : 0);
    cell->detailTextLabel()->setText(detail);
    cell->setAccessoryType(ui::kTableViewCellAccessoryDisclosureIndicator);
    return cell;
  }
  const std::string id = config_.analyticsName + "SectionReset";
  // Built afresh each time and never dequeued, so the switch row and the reset row can share an
  // identifier without one inheriting the other's accessory or alignment.
  auto cell = std::make_shared<ui::TableViewCell>(ui::kTableViewCellStyleDefault, id);
  if (path.section == 1) {
    cell->textLabel()->setText(LocStr("AutoMessagePromptOnDone"));
    ShrinkRowTitleToFit(*cell->textLabel());
    cell->setSelectionStyle(ui::kTableViewCellSelectionStyleNone);
    auto sw = std::make_shared<ui::Switch>();
    sw->setOn(config_.promptOnDone && config_.promptOnDone());
    ui::Switch* raw = sw.get();
    sw->addTarget_action_forControlEvents(
        this,
        [this, raw](ns::Object*) {
          if (config_.setPromptOnDone) config_.setPromptOnDone(raw->isOn());
        },
        ui::kControlEventValueChanged);
    cell->setAccessoryView(sw);
    return cell;
  }
  cell->textLabel()->setText(LocStr(config_.resetKey));
  cell->textLabel()->setTextAlignment(gfx::kTextAlignmentCenter);
  return cell;
}

std::optional<ui::IndexPath> AutoMessageSendVC::tableView_willSelectRowAtIndexPath(ui::TableView*,
                                                                                   const ui::IndexPath& path) {
  // The prompt row responds only to its switch, so its selection is refused.
  if (path.section == 1) return std::nullopt;
  return path;
}

void AutoMessageSendVC::tableView_didSelectRowAtIndexPath(ui::TableView* table, const ui::IndexPath& path) {
  table->deselectRowAtIndexPath_animated(path, true);
  if (path.section == 0) {
    auto* nav = navigationController();
    if (!nav || !config_.makeItemsVC) return;
    // The factory may return null, in which case the tap does nothing more.
    if (auto vc = config_.makeItemsVC(path.row, LocStr(rowToName[path.row])))
      nav->pushViewController_animated(vc, true);
    return;
  }
  if (path.section != 2) return;
  // Detaches any earlier alert before its pointer is replaced, so that only the newest one reports
  // back here.
  if (resetAlert_) resetAlert_->setDelegate(nullptr);
  resetAlert_ = std::make_shared<ui::AlertView>(LocStr("Sure"), LocStr(config_.resetMessageKey), this,
                                                std::optional<std::string>(LocStr("Cancel")),
                                                std::vector<std::string>{LocStr("OK")});
  resetAlert_->show();
}

void AutoMessageSendVC::alertView_clickedButtonAtIndex(ui::AlertView* alert, std::int32_t buttonIndex) {
  if (alert != resetAlert_.get()) return;
  // The alert has just Cancel and OK, so any button other than Cancel confirms the reset. The
  // reload then shows the values as they are after it.
  if (buttonIndex != alert->cancelButtonIndex() && config_.resetAutoSendSettings) {
    config_.resetAutoSendSettings();
    tableView()->reloadData();
  }
}

// ---------------------------------------------------------------- AutoMessageServiceScreens

AutoMessageSendVCConfig AutoMessageServiceScreens::sendVCConfig() const {
  AutoMessageSendVCConfig c;
  c.titleKey = titleKey;
  c.analyticsName = analyticsName;
  c.resetKey = resetKey;
  c.resetMessageKey = resetMessageKey;
  // Captures a copy of the function pointer array, so the config does not depend on this struct
  // staying alive. A type outside 0 to 3 reads as off; within it, the entry must be set.
  c.sendType = [on = sendOn](std::int32_t type) { return type >= 0 && type < 4 && on[type](); };
  // A null function pointer becomes an empty std::function, so the checks the screens make before
  // calling also cover settings a service leaves out.
  c.timeIntervalID = timeIntervalID;
  c.distanceIntervalID = distanceIntervalID;
  c.promptOnDone = promptOnDone;
  c.setPromptOnDone = setPromptOnDone;
  c.resetAutoSendSettings = resetAutoSendSettings;
  c.makeItemsVC = makeItemsVC;
  return c;
}

AutoMessageItemsVCConfig AutoMessageServiceScreens::itemsVCConfig(std::int32_t type, const std::string& title) const {
  AutoMessageItemsVCConfig c;
  c.transport = transport;
  c.autoMessageType = type;
  c.title = title;
  c.sampleTitleKey = sampleTitleKey;
  c.analyticsName = detailAnalyticsName;
  c.offeredItems = offeredItems;
  // The type is bound here, so the editor's callbacks take no type argument. A type with no stored
  // list is edited as an empty one.
  c.itemList = [get = itemList, type] { return get(type).value_or(""); };
  c.setItemList = [set = setItemList, type](const std::string& list) {
    // Types outside 0 to 5 have no setter, and storing for them is silently skipped.
    if (type >= 0 && type < 6) set[type](list);
  };
  c.charLimit = charLimit;
  // The type decides the editor's upper section: 0 to 3 get the send switch, titled with the same
  // key as their row in the list screen, 4 gets the time interval and 5 the distance interval.
  if (type <= 3) {
    c.control = AutoMessageItemsVCConfig::kControlSwitch;
    c.controlTitleKey = AutoMessageSendVC::rowToName[type];
    c.switchValue = [on = sendOn, type] { return type >= 0 && on[type](); };
    c.setSwitchValue = [set = setSendOn, type](bool value) {
      if (type >= 0) set[type](value);
    };
  } else if (type == 4) {
    c.control = AutoMessageItemsVCConfig::kControlTimeInterval;
    c.controlTitleKey = "AutoMessageAtTimeInterval";
    c.intervalID = timeIntervalID;
    c.setIntervalID = setTimeIntervalID;
  } else {
    // Only the getter and setter of the matching interval are filled in, so the editor can use
    // intervalID and setIntervalID without knowing which kind it is changing.
    c.control = AutoMessageItemsVCConfig::kControlDistanceInterval;
    c.controlTitleKey = "AutoMessageAtDistanceInterval";
    c.intervalID = distanceIntervalID;
    c.setIntervalID = setDistanceIntervalID;
  }
  return c;
}

}  // namespace kelvo
