/*
 * Draws the announcement settings screen and the list from which a spoken item is added to it. The
 * settings screen keeps its own copy of the item numbers, read once at construction, and saves the
 * whole list after each add, delete or move; the other settings are read from and written to
 * Announcements directly. Choosers are pushed with the screen as their delegate: an interval
 * chooser asks it for rows and names and hands back the row picked, while the item chooser reports
 * its pick as its view goes away. The table stays in editing mode, so insert, delete and move
 * controls show without an edit button.
 */
#include "announcements/AnnouncementsVC.h"

#include <algorithm>

#include "announcements/Announcements.h"
#include "announcements/Speak.h"
#include "announcements/TXVoice.h"
#include "announcements/VoiceSettingsVC.h"
#include "foundation/Analytics.h"
#include "foundation/Globals.h"
#include "foundation/Helpers.h"
#include "foundation/Identity.h"
#include "foundation/Units.h"
#include "foundation/ui/ScreenHelpers.h"
#include "ns/Format.h"
#include "ns/StringEncoding.h"
#include "storage/ActivityType.h"
#include "ui/Label.h"
#include "ui/NavigationBar.h"
#include "ui/TableView.h"
#include "ui/TableViewCell.h"

namespace kelvo {

namespace {

// The values are the table's section indexes. The voice section comes last, so leaving it out for
// Japanese does not renumber the others.
enum Section { kSectionSettings = 0, kSectionItems, kSectionTest, kSectionVoice };
// Each value serves three purposes: the row in the settings section, the index into
// kSettingsTitles and, for the switches and the slider, the control's tag.
enum SettingsRow { kRowTime = 0, kRowDistance, kRowPassing, kRowShorten, kRowInterruptMusic, kRowVolume };

// Must stay in SettingsRow order, because the cell builder indexes it with those values.
constexpr const char* kSettingsTitles[] = {
    "AnnouncementsSettingEveryTimeInterval", "AnnouncementsSettingEveryDistanceInterval",
    "AnnouncementsSettingOnPassingEvents",   "AnnouncementsSettingShorten",
    "AnnouncementsSettingInterruptMusic",    "AnnouncementsSettingVolume"};

// The position is the interval ID that gets stored: the chooser's row number goes straight to
// setTimeIntervalID. Reordering entries would change the meaning of a saved setting.
constexpr const char* kTimeIntervalKeys[] = {"AnnouncementTimeIntervalOff",       "AnnouncementTimeInterval1Minute",
                                             "AnnouncementTimeInterval2Minutes",  "AnnouncementTimeInterval3Minutes",
                                             "AnnouncementTimeInterval5Minutes",  "AnnouncementTimeInterval10Minutes",
                                             "AnnouncementTimeInterval15Minutes", "AnnouncementTimeInterval20Minutes",
                                             "AnnouncementTimeInterval30Minutes", "AnnouncementTimeInterval1Hour"};

// The position is the stored distance interval ID, as with the times. IDs 1 to 4, a quarter up to
// one, take a singular unit in distanceIntervalText, so an entry added among them would also move
// that boundary.
constexpr const char* kDistanceIntervalKeys[] = {
    "AnnouncementDistanceIntervalOff",       "AnnouncementDistanceIntervalQuarterFmt",
    "AnnouncementDistanceIntervalThirdFmt",  "AnnouncementDistanceIntervalHalfFmt",
    "AnnouncementDistanceIntervalOneFmt",    "AnnouncementDistanceIntervalTwoFmt",
    "AnnouncementDistanceIntervalFiveFmt",   "AnnouncementDistanceIntervalTenFmt",
    "AnnouncementDistanceIntervalTwentyFmt", "AnnouncementDistanceIntervalTwentyFiveFmt",
    "AnnouncementDistanceIntervalFiftyFmt",  "AnnouncementDistanceIntervalOneHundredFmt"};

// The localised keys of the items' names, by item number.
constexpr const char* kItemNameKeys[] = {"AnnouncementItemRunTime",
                                         "AnnouncementItemStoppedTime",
                                         "AnnouncementItemClockTime",
                                         "AnnouncementItemDistance",
                                         "AnnouncementItemRemainingDistance",
                                         "AnnouncementItemSpeedPace",
                                         "AnnouncementItemAverageSpeedPace",
                                         "AnnouncementItemElevation",
                                         "AnnouncementItemCalories",
                                         "AnnouncementItemAscent",
                                         "AnnouncementItemClimbSpeed",
                                         "AnnouncementItemFromBestTime",
                                         "AnnouncementItemFromBestDistance",
                                         "AnnouncementItemFromMedianTime",
                                         "AnnouncementItemFromMedianDistance",
                                         "AnnouncementItemFromWorstTime",
                                         "AnnouncementItemFromWorstDistance",
                                         "AnnouncementItemFromAnyBMWTime",
                                         "AnnouncementItemFromAnyBMWDistance",
                                         "AnnouncementItemRemainingTime",
                                         "AnnouncementItemFastestSpeedPace",
                                         "AnnouncementItemFromCompetitorsTime",
                                         "AnnouncementItemFromCompetitorsDistance",
                                         "AnnouncementItemDescent",
                                         "AnnouncementItemSplitSpeedPace",
                                         "AnnouncementItemGrade"};
// Item numbers run from 0 to one less than this, 25 with the present keys. Saved item lists hold
// these numbers, so a new key belongs at the end; inserting one earlier would rename the items
// already saved.
constexpr std::int32_t kItemCount = static_cast<std::int32_t>(std::size(kItemNameKeys));
// The climb speed is never offered.
constexpr std::int32_t kClimbSpeedItem = 10;

// Gives the text for a distance interval in the unit the app is set to, or "" for an ID outside
// the table. longName picks the full unit name for the chooser; the settings row uses the short
// one.
std::string distanceIntervalText(std::int32_t intervalID, bool longName) {
  if (intervalID < 0 || intervalID >= static_cast<std::int32_t>(std::size(kDistanceIntervalKeys))) return "";
  // Off is returned as it stands because its text takes no unit.
  if (intervalID == 0) return LocStr(kDistanceIntervalKeys[0]);
  // Amounts up to one read with a singular unit, larger ones with the plural: ID 3 (half) takes
  // the singular label and ID 5 (two) the plural.
  const std::string unit = intervalID <= 4 ? (longName ? DistanceMajorLabelLongSingular(gAppDistanceMeasure)
                                                       : DistanceMajorLabelShortSingular(gAppDistanceMeasure))
                                           : (longName ? DistanceMajorLabelLong(gAppDistanceMeasure)
                                                       : DistanceMajorLabelShort(gAppDistanceMeasure));
  return ns::format(LocStr(kDistanceIntervalKeys[intervalID]).c_str(), unit);
}

std::string timeIntervalText(std::int32_t intervalID) {
  // A stored ID past the end, such as 10 with these ten entries, shows as blank text and does not
  // read beyond the array.
  if (intervalID < 0 || intervalID >= static_cast<std::int32_t>(std::size(kTimeIntervalKeys))) return "";
  return LocStr(kTimeIntervalKeys[intervalID]);
}

// Does nothing when the controller is not inside a navigation controller.
void push(ui::ViewController* from, const std::shared_ptr<ui::ViewController>& vc) {
  if (auto* nav = from->navigationController()) nav->pushViewController_animated(vc, true);
}

}  // namespace

// Maps a settings row to its title index: 0 to 4 stay as they are and anything else becomes 5, the
// volume row. Row 2 gives 2, while 7 and -1 both give 5, so the result can always index
// kSettingsTitles.
std::int32_t settingsIndexFromRow(std::int32_t row) { return row >= 0 && row <= 4 ? row : 5; }

// ---------------------------------------------------------------------------------------------------------
// Announcements screen

AnnouncementsVC::AnnouncementsVC()
    : ui::TableViewController(ui::kTableViewStyleGrouped),
      itemNumberArray_(ItemNumberArrayFromItemList(Announcements::itemList())) {
  setTitle(LocStr("TabAnnouncements"));
}

// The navigation controller shares ownership of pushed screens, so a chooser can outlive this
// object. Clearing the delegates keeps it from calling back through a dangling pointer.
AnnouncementsVC::~AnnouncementsVC() {
  if (chooseVCEveryTimeInterval_) chooseVCEveryTimeInterval_->setDelegate(nullptr);
  if (chooseVCEveryDistanceInterval_) chooseVCEveryDistanceInterval_->setDelegate(nullptr);
  if (choice_) choice_->setDelegate(nullptr);
}

// Names an item for both the settings list and the chooser. A number outside the table comes back
// as its digits, so an unknown item in a saved list, say 40, still gets a visible row that can be
// deleted.
std::string AnnouncementsVC::nameForItemNumber(std::int32_t item) {
  if (item < 0 || item >= kItemCount) return ns::format("%d", item);
  // The items about the ride itself and the rides it races say the edition's own word, as its run screen
  // does ("Walk Time").
  if (auto type = ActivityType::activityTypeWithID(ActivityType::appActivityTypeID())) {
    // The case numbers are positions in kItemNameKeys and must move with it.
    switch (item) {
      case 0: return type->activityTypeLocStrWithFormat("%@Time");
      case 11: return type->activityTypeLocStrWithFormat("AnnouncementItemFromBestTimeFor%@");
      case 12: return type->activityTypeLocStrWithFormat("AnnouncementItemFromBestDistanceFor%@");
      case 13: return type->activityTypeLocStrWithFormat("AnnouncementItemFromMedianTimeFor%@");
      case 14: return type->activityTypeLocStrWithFormat("AnnouncementItemFromMedianDistanceFor%@");
      case 15: return type->activityTypeLocStrWithFormat("AnnouncementItemFromWorstTimeFor%@");
      case 16: return type->activityTypeLocStrWithFormat("AnnouncementItemFromWorstDistanceFor%@");
      case 17: return type->activityTypeLocStrWithFormat("AnnouncementItemFromAnyBMWTimeFor%@");
      case 18: return type->activityTypeLocStrWithFormat("AnnouncementItemFromAnyBMWDistanceFor%@");
      // The remaining items have no wording of their own for the activity and fall through to the
      // general key, which also serves when no activity type is found.
      default: break;
    }
  }
  return LocStr(kItemNameKeys[item]);
}

// Decides whether the voice section exists. The section count and that section's row count both
// depend on it, so they agree.
bool AnnouncementsVC::japanese() const { return ns::caseInsensitiveCompare(GetSupportedLanguage(), "ja") == 0; }

// Writes the complete list, so it must run after itemNumberArray_ has been changed, not before.
void AnnouncementsVC::saveItemList() { Announcements::setItemList(ItemListFromItemNumberArray(itemNumberArray_)); }

// The switches share this handler and are told apart by the tag given to them when their cell was
// built.
void AnnouncementsVC::switchChanged(ui::Switch* sender) {
  switch (sender->tag()) {
    case kRowPassing: Announcements::setOnPassingEvent(sender->isOn()); break;
    case kRowShorten: Announcements::setShorten(sender->isOn()); break;
    case kRowInterruptMusic: Announcements::setInterruptMusic(sender->isOn()); break;
    default: break;
  }
}

void AnnouncementsVC::sliderChanged(ui::Slider* sender) { Announcements::setVolume(sender->value()); }

void AnnouncementsVC::testAnnouncements() { Announcements::testAnnouncements(); }

// With three sections the indexes 0 to 2 remain, which drops the voice section alone.
std::optional<std::int32_t> AnnouncementsVC::numberOfSectionsInTableView(ui::TableView*) { return japanese() ? 3 : 4; }

std::int32_t AnnouncementsVC::tableView_numberOfRowsInSection(ui::TableView*, std::int32_t section) {
  switch (section) {
    case kSectionSettings: return 6;
    // The extra row is "add item". Its index equals the number of items, a test repeated
    // throughout the editing methods; with an empty list it is row 0.
    case kSectionItems: return static_cast<std::int32_t>(itemNumberArray_.size()) + 1;
    case kSectionTest: return 1;
    case kSectionVoice: return japanese() ? 0 : 1;
    default: return 0;
  }
}

std::optional<std::string> AnnouncementsVC::tableView_titleForHeaderInSection(ui::TableView*, std::int32_t section) {
  if (section == kSectionItems) return LocStr("AnnouncementsAnnouncementItems");
  return std::nullopt;
}

// Builds a new cell on each call, so nothing is left over from an earlier row. The volume slider
// is the one control kept between calls.
std::shared_ptr<ui::TableViewCell> AnnouncementsVC::tableView_cellForRowAtIndexPath(ui::TableView*,
                                                                                    const ui::IndexPath& path) {
  if (path.section == kSectionSettings) {
    const std::int32_t index = settingsIndexFromRow(path.row);
    // The two interval rows open a chooser and show their present value; the others carry a
    // control and return further down.
    const bool chooser = index == kRowTime || index == kRowDistance;
    auto cell =
        std::make_shared<ui::TableViewCell>(chooser ? ui::kTableViewCellStyleValue1 : ui::kTableViewCellStyleDefault,
                                            ns::format("AnnouncementsSettingCell_0_%d", path.row));
    cell->textLabel()->setText(LocStr(kSettingsTitles[index]));
    if (chooser) {
      cell->setAccessoryType(ui::kTableViewCellAccessoryDisclosureIndicator);
      cell->detailTextLabel()->setText(index == kRowTime
                                           ? timeIntervalText(Announcements::timeIntervalID())
                                           : distanceIntervalText(Announcements::distanceIntervalID(), false));
      return cell;
    }
    cell->setSelectionStyle(ui::kTableViewCellSelectionStyleNone);
    if (index == kRowVolume) {
      cell->textLabel()->setFont(gfx::Font::systemFontOfSize(17));
      // The slider is created once and reused across reloads, so its handler is registered a
      // single time.
      if (!volumeSlider_) {
        volumeSlider_ = std::make_shared<ui::Slider>(gfx::Rect{0, 0, 150, 23});
        volumeSlider_->setTag(kRowVolume);
        // Reports a change when the drag ends and not all the way along it, so one drag makes one
        // write to the settings.
        volumeSlider_->setContinuous(false);
        // The handler captures a plain pointer. A shared one would have the slider own a closure
        // that owns the slider, and neither would be freed.
        ui::Slider* raw = volumeSlider_.get();
        volumeSlider_->addTarget_action_forControlEvents(
            this, [this, raw](ns::Object*) { sliderChanged(raw); }, ui::kControlEventValueChanged);
      }
      // Set on each build, as the reused slider may show an older value.
      volumeSlider_->setValue(Announcements::volume());
      cell->setAccessoryView(volumeSlider_);
      return cell;
    }
    auto sw = std::make_shared<ui::Switch>();
    sw->setTag(index);
    // The interval and volume rows have already returned, so the last branch can stand for the
    // interrupt-music row alone.
    sw->setOn(index == kRowPassing   ? Announcements::onPassingEvent()
              : index == kRowShorten ? Announcements::shorten()
                                     : Announcements::interruptMusic());
    // A plain pointer for the same ownership reason as the slider's.
    ui::Switch* raw = sw.get();
    sw->addTarget_action_forControlEvents(
        this, [this, raw](ns::Object*) { switchChanged(raw); }, ui::kControlEventValueChanged);
    cell->setAccessoryView(sw);
    return cell;
  }
  if (path.section == kSectionItems) {
    auto cell = std::make_shared<ui::TableViewCell>(ui::kTableViewCellStyleDefault, "AnnouncementSettingsCellDefault");
    // Zero means no line limit: long item names wrap, and the row height is measured to suit.
    cell->textLabel()->setNumberOfLines(0);
    if (path.row < static_cast<std::int32_t>(itemNumberArray_.size())) {
      cell->textLabel()->setText(nameForItemNumber(itemNumberArray_[static_cast<std::size_t>(path.row)]));
      cell->setSelectionStyle(ui::kTableViewCellSelectionStyleNone);
    } else {
      cell->textLabel()->setText(LocStr("AnnouncementsAddItem"));
    }
    return cell;
  }
  if (path.section == kSectionTest) {
    auto cell = std::make_shared<ui::TableViewCell>(ui::kTableViewCellStyleDefault, "AnnouncementsSettingsCellTest");
    cell->textLabel()->setText(LocStr("AnnouncementsTestAnnouncement"));
    cell->textLabel()->setTextAlignment(gfx::kTextAlignmentCenter);
    return cell;
  }
  auto cell = std::make_shared<ui::TableViewCell>(ui::kTableViewCellStyleValue1, "AnnouncementsSettingsCellVoice");
  cell->textLabel()->setText(LocStr("Voice"));
  cell->setAccessoryType(ui::kTableViewCellAccessoryDisclosureIndicator);
  std::shared_ptr<TXVoice> voice = TXVoice::selectedVoice();
  // A voice name needs both speech to be loaded and a voice to be selected; if either is missing,
  // the row says that no voice is installed.
  cell->detailTextLabel()->setText(Speak::loaded() && voice ? voice->name() : LocStr("NoVoiceInstalled"));
  return cell;
}

std::optional<float> AnnouncementsVC::tableView_heightForRowAtIndexPath(ui::TableView* table,
                                                                        const ui::IndexPath& path) {
  if (path.section != kSectionItems) return std::nullopt;
  // Builds a throwaway cell to measure, since the height depends on how the wrapped name fits the
  // table's width.
  return RowHeightShowingLabels(*table, path, *tableView_cellForRowAtIndexPath(table, path));
}

// Returning no path refuses the selection. Rows holding a switch or slider, and items already in
// the list, therefore do not react to a tap, while the interval, add, test and voice rows do.
std::optional<ui::IndexPath> AnnouncementsVC::tableView_willSelectRowAtIndexPath(ui::TableView*,
                                                                                 const ui::IndexPath& path) {
  switch (path.section) {
    case kSectionSettings:
      if (path.row == kRowTime || path.row == kRowDistance) return path;
      return std::nullopt;
    case kSectionItems:
      if (path.row == static_cast<std::int32_t>(itemNumberArray_.size())) return path;
      return std::nullopt;
    default: return path;
  }
}

// Opens the item chooser, from a tap on the add row or from its insert control. An earlier chooser
// is cut off first, so at most one can add to the list.
void AnnouncementsVC::pushChoice() {
  if (choice_) choice_->setDelegate(nullptr);
  choice_ = std::make_shared<AnnouncementsChoiceVC>();
  choice_->setDelegate(this);
  push(this, choice_);
}

void AnnouncementsVC::tableView_didSelectRowAtIndexPath(ui::TableView* table, const ui::IndexPath& path) {
  switch (path.section) {
    case kSectionSettings:
      if (path.row == kRowTime) {
        if (chooseVCEveryTimeInterval_) chooseVCEveryTimeInterval_->setDelegate(nullptr);
        // A new chooser is made for each visit. The member must hold it, because the delegate
        // methods recognise which list is being asked about by comparing pointers.
        chooseVCEveryTimeInterval_ = std::make_shared<ChooseVC>(this, LocStr("AnnouncementsTimeInterval"), true);
        push(this, chooseVCEveryTimeInterval_);
      } else if (path.row == kRowDistance) {
        if (chooseVCEveryDistanceInterval_) chooseVCEveryDistanceInterval_->setDelegate(nullptr);
        chooseVCEveryDistanceInterval_ =
            std::make_shared<ChooseVC>(this, LocStr("AnnouncementsDistanceInterval"), true);
        push(this, chooseVCEveryDistanceInterval_);
      }
      break;
    // No row check is needed: tableView_willSelectRowAtIndexPath lets through only the add row of
    // this section.
    case kSectionItems: pushChoice(); break;
    case kSectionTest:
      table->deselectRowAtIndexPath_animated(path, true);
      // The test starts half a second after the tap, not inside the selection callback.
      perform_.after(0.5, "testAnnouncements", [this] { testAnnouncements(); });
      break;
    case kSectionVoice: push(this, std::make_shared<VoiceSettingsVC>()); break;
    default: break;
  }
}

// The add row counts as editable too, otherwise it could not show its insert control.
std::optional<bool> AnnouncementsVC::tableView_canEditRowAtIndexPath(ui::TableView*, const ui::IndexPath& path) {
  return path.section == kSectionItems;
}

// The add row is excluded so that it stays last.
std::optional<bool> AnnouncementsVC::tableView_canMoveRowAtIndexPath(ui::TableView*, const ui::IndexPath& path) {
  return path.section == kSectionItems && path.row < static_cast<std::int32_t>(itemNumberArray_.size());
}

// With three items, rows 0 to 2 get the delete control and row 3, the add row, gets the insert
// control.
std::optional<ui::TableViewCellEditingStyle> AnnouncementsVC::tableView_editingStyleForRowAtIndexPath(
    ui::TableView*, const ui::IndexPath& path) {
  if (path.section != kSectionItems) return ui::kTableViewCellEditingStyleNone;
  return path.row < static_cast<std::int32_t>(itemNumberArray_.size()) ? ui::kTableViewCellEditingStyleDelete
                                                                       : ui::kTableViewCellEditingStyleInsert;
}

std::optional<bool> AnnouncementsVC::tableView_shouldIndentWhileEditingRowAtIndexPath(ui::TableView*,
                                                                                      const ui::IndexPath& path) {
  return path.section == kSectionItems;
}

void AnnouncementsVC::tableView_commitEditingStyle_forRowAtIndexPath(ui::TableView* table,
                                                                     ui::TableViewCellEditingStyle style,
                                                                     const ui::IndexPath& path) {
  if (path.section != kSectionItems) return;
  // Insert adds nothing yet. The row appears later, when the chooser reports an item.
  if (style == ui::kTableViewCellEditingStyleInsert) {
    pushChoice();
    return;
  }
  if (style != ui::kTableViewCellEditingStyleDelete || path.row < 0 ||
      path.row >= static_cast<std::int32_t>(itemNumberArray_.size()))
    return;
  // The array shrinks before the table is told, so the row count the table then asks for already
  // agrees with the deletion.
  itemNumberArray_.erase(itemNumberArray_.begin() + path.row);
  saveItemList();
  table->deleteRowsAtIndexPaths_withRowAnimation({path}, ui::kTableViewRowAnimationFade);
}

// A drop on the add row or in another section sends the item back to where it started. With three
// items, row 3 is refused and rows 0 to 2 are accepted.
std::optional<ui::IndexPath> AnnouncementsVC::tableView_targetIndexPathForMoveFromRowAtIndexPath_toProposedIndexPath(
    ui::TableView*, const ui::IndexPath& from, const ui::IndexPath& proposed) {
  if (proposed.section != kSectionItems || proposed.row < 0 ||
      proposed.row >= static_cast<std::int32_t>(itemNumberArray_.size()))
    return from;
  return proposed;
}

void AnnouncementsVC::tableView_moveRowAtIndexPath_toIndexPath(ui::TableView*, const ui::IndexPath& from,
                                                               const ui::IndexPath& to) {
  const auto count = static_cast<std::int32_t>(itemNumberArray_.size());
  if (from.section != kSectionItems || to.section != kSectionItems || from.row < 0 || from.row >= count || to.row < 0 ||
      to.row >= count)
    return;
  const std::int32_t item = itemNumberArray_[static_cast<std::size_t>(from.row)];
  // The target row is the position after removal, so no adjustment is needed when moving down.
  // Moving row 0 to row 2 in 5, 3, 8, 0 leaves 3, 8, 0 after the erase and 3, 8, 5, 0 after the
  // insert. The largest target equals the shortened size, which is a valid insert at the end.
  itemNumberArray_.erase(itemNumberArray_.begin() + from.row);
  itemNumberArray_.insert(itemNumberArray_.begin() + to.row, item);
  saveItemList();
}

int AnnouncementsVC::chooseVCNumberOfRows(ChooseVC* chooser) {
  if (chooser == chooseVCEveryTimeInterval_.get()) return static_cast<int>(std::size(kTimeIntervalKeys));
  if (chooser == chooseVCEveryDistanceInterval_.get()) return static_cast<int>(std::size(kDistanceIntervalKeys));
  return 0;
}

bool AnnouncementsVC::chooseVC_selectionForRow(ChooseVC* chooser, int row) {
  if (chooser == chooseVCEveryTimeInterval_.get()) return row == Announcements::timeIntervalID();
  if (chooser == chooseVCEveryDistanceInterval_.get()) return row == Announcements::distanceIntervalID();
  return false;
}

// The row number is itself the interval ID. The reload brings the new value into the settings row;
// a chooser that is neither of the two current ones changes nothing.
void AnnouncementsVC::chooseVC_setSelectionForRow(ChooseVC* chooser, int row) {
  if (chooser == chooseVCEveryTimeInterval_.get())
    Announcements::setTimeIntervalID(row);
  else if (chooser == chooseVCEveryDistanceInterval_.get())
    Announcements::setDistanceIntervalID(row);
  else
    return;
  tableView()->reloadData();
}

// The chooser has room for full unit names, hence the long form here.
std::optional<std::string> AnnouncementsVC::chooseVC_nameForRow(ChooseVC* chooser, int row) {
  if (chooser == chooseVCEveryTimeInterval_.get()) return timeIntervalText(row);
  if (chooser == chooseVCEveryDistanceInterval_.get()) return distanceIntervalText(row, true);
  return std::nullopt;
}

// Called by the item chooser as it leaves the screen. A negative ID means nothing was picked.
// There is no check for duplicates, so the same item can be listed, and saved, more than once.
void AnnouncementsVC::announcementsChoiceDelegateWillDisappear(AnnouncementsChoiceVC* choice) {
  if (choice->announcementID() < 0) return;
  itemNumberArray_.push_back(choice->announcementID());
  saveItemList();
  ui::TableView* table = tableView().get();
  // The item is already in the array, so its row is the size less one: a list growing from three
  // to four inserts row 3 and pushes the add row down to 4.
  table->insertRowsAtIndexPaths_withRowAnimation(
      {ui::IndexPath{kSectionItems, static_cast<std::int32_t>(itemNumberArray_.size()) - 1}},
      ui::kTableViewRowAnimationFade);
  // The test row lies directly below the items, so bringing it to the bottom edge also shows the
  // end of the list.
  table->scrollToRowAtIndexPath_atScrollPosition_animated(ui::IndexPath{kSectionTest, 0},
                                                          ui::kTableViewScrollPositionBottom, true);
}

void AnnouncementsVC::viewWillAppear(bool) {
  // Tables ignore taps while editing unless this is set, and this one is put into editing mode on
  // the next line and left there.
  tableView()->setAllowsSelectionDuringEditing(true);
  setEditing_animated(true, false);
  if (auto* nav = navigationController()) nav->navigationBar()->setBarStyle(ui::kBarStyleBlack);
  if (volumeSlider_) volumeSlider_->setValue(Announcements::volume());
  // Picks up what may have changed on a pushed screen, such as the selected voice.
  tableView()->reloadData();
}

void AnnouncementsVC::viewDidAppear(bool) { Analytics::logEvent("vdaAnnouncementsVC"); }

// Also runs when a chooser or the voice screen covers this one, so a test announcement does not go
// on speaking there.
void AnnouncementsVC::viewDidDisappear(bool) { Announcements::stopAnnouncement(); }

// ---------------------------------------------------------------------------------------------------------
// Item chooser

AnnouncementsChoiceVC::AnnouncementsChoiceVC() : ui::TableViewController(ui::kTableViewStyleGrouped) {
  setTitle(LocStr("AnnouncementsAddItem"));
  for (std::int32_t item = 0; item < kItemCount; ++item)
    if (item != kClimbSpeedItem) announcementNumbers_.push_back({item});
  // Sorted by displayed name, so the order follows the language and the activity's wording. The
  // sort is stable: items with equal names keep their numeric order.
  std::stable_sort(announcementNumbers_.begin(), announcementNumbers_.end(),
                   [](const AnnouncementNumber& a, const AnnouncementNumber& b) {
                     return a.compareAnnouncementNameForAnnouncementNumber(b) < 0;
                   });
}

// Negative, zero or positive, as the localised names compare. Both names are looked up afresh on
// each call.
int AnnouncementNumber::compareAnnouncementNameForAnnouncementNumber(const AnnouncementNumber& other) const {
  return ns::localizedCompare(AnnouncementsVC::nameForItemNumber(value),
                              AnnouncementsVC::nameForItemNumber(other.value));
}

std::int32_t AnnouncementsChoiceVC::tableView_numberOfRowsInSection(ui::TableView*, std::int32_t) {
  return static_cast<std::int32_t>(announcementNumbers_.size());
}

std::shared_ptr<ui::TableViewCell> AnnouncementsChoiceVC::tableView_cellForRowAtIndexPath(ui::TableView*,
                                                                                          const ui::IndexPath& path) {
  auto cell = std::make_shared<ui::TableViewCell>(ui::kTableViewCellStyleDefault,
                                                  ns::format("AnnouncementsChoiceCell%d", path.section));
  cell->textLabel()->setNumberOfLines(0);
  if (path.row < 0 || path.row >= static_cast<std::int32_t>(announcementNumbers_.size())) return cell;
  const std::int32_t item = announcementNumbers_[static_cast<std::size_t>(path.row)].value;
  cell->textLabel()->setText(AnnouncementsVC::nameForItemNumber(item));
  // Restores the mark if the picked row's cell is built again before the screen has gone.
  if (item == announcementID_) cell->setAccessoryType(ui::kTableViewCellAccessoryCheckmark);
  return cell;
}

void AnnouncementsChoiceVC::tableView_didSelectRowAtIndexPath(ui::TableView* table, const ui::IndexPath& path) {
  table->deselectRowAtIndexPath_animated(path, true);
  if (path.row < 0 || path.row >= static_cast<std::int32_t>(announcementNumbers_.size())) return;
  // Must be stored before the pop, because viewWillDisappear reads it to report the choice.
  announcementID_ = announcementNumbers_[static_cast<std::size_t>(path.row)].value;
  // The table gives back no cell for a row that is not on screen.
  if (ui::TableViewCell* cell = table->cellForRowAtIndexPath(path))
    cell->setAccessoryType(ui::kTableViewCellAccessoryCheckmark);
  if (auto* nav = navigationController()) nav->popViewControllerAnimated(true);
}

// Reports the pick however the screen is left. Going back without picking reports nothing, as the
// ID is still negative.
void AnnouncementsChoiceVC::viewWillDisappear(bool) {
  if (announcementID_ < 0 || !delegate_) return;
  AnnouncementsChoiceVCDelegate* delegate = delegate_;
  // Cleared before the call, so a second disappearance cannot add the item again.
  delegate_ = nullptr;  // one item per choice
  delegate->announcementsChoiceDelegateWillDisappear(this);
}

AnnouncementsNC::AnnouncementsNC() : ui::NavigationController(std::make_shared<AnnouncementsVC>()) {}

}  // namespace kelvo
