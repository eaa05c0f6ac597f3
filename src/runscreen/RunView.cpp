/*
 * Lays out the screen of a run in progress: six value slots with captions, the run buttons, the
 * route and activity buttons, and a GPS and status row. Which kind of value each slot shows is
 * held once for the whole class, read from the settings table by classInit and written back when a
 * slot changes. The images loaded by classInit also give the buttons their sizes, so it has to run
 * before createSubviews. After that the update methods read the current state from Model and
 * adjust the existing subviews, doing nothing if these haven't been created. Presses go out to the
 * delegate, while long swipes ask for confirmation and then send a waypoint command to Model.
 */
#include "runscreen/RunView.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

#include <sqlite3.h>

#include "foundation/Applog.h"
#include "foundation/Globals.h"
#include "foundation/Helpers.h"
#include "foundation/Identity.h"
#include "foundation/SupportKey.h"
#include "foundation/ui/ScreenHelpers.h"
#include "ns/Clock.h"
#include "ns/Format.h"
#include "ns/StringEncoding.h"
#include "recording/Model.h"
#include "runscreen/SplitButton.h"
#include "storage/Activity.h"
#include "storage/ActivityType.h"
#include "storage/Route.h"
#include "storage/RunViewSlots.h"
#include "storage/SQLStatement.h"
#include "ui/Touch.h"

namespace kelvo {
namespace {

constexpr const char* gDataAndCaptionFontName = "HelveticaNeue-Bold";
constexpr const char* gButtonFontName = "Helvetica-Bold";
constexpr const char* gGPSLabelFontName = "HelveticaNeue-Bold";
constexpr const char* gStatusLabelFontName = "HelveticaNeue-Bold";

// Grey marks captions, light blue the values, and pale yellow the values of the top row.
constexpr KelvoColor gKelvoColorRunViewLabel{0.6275f, 0.6275f, 0.6275f, 1};
constexpr KelvoColor gKelvoColorRunViewData{0.643f, 0.918f, 1.0f, 1};
constexpr KelvoColor gKelvoColorRunViewDataEnhanced{1.0f, 1.0f, 0.784f, 1};

// The space the route and activity buttons share, and the least the activity keeps of it.
constexpr float kRouteAndActivityWidth = 292;
constexpr float kActivityLeastWidth = 145;
// The gap between an icon and a label moved beside it.
constexpr float kBesideIcon = 2;
// The least size a value shrinks to: the widest ones ("-99:59:59") stay whole beside an icon and readable.
constexpr float kDataLabelMinimumFontSize = 20;

// Made by classInit, released by classRelease.
std::shared_ptr<gfx::Image> gGreenBigButtonImage, gRedBigButtonImage, gGreenSmallButtonImage, gGraySmallButtonImage,
    gGrayBigButtonImage;
std::shared_ptr<gfx::Image> gBlackButtonLeftImage, gBlackButtonLeftHighlightedImage, gBlackButtonRightImage,
    gBlackButtonRightHighlightedImage;
// Indexed directly by GPS status, 0 to 5; updateGPSStatus checks the range before it indexes.
std::array<std::shared_ptr<gfx::Image>, 6> gGPSImages;
// Null before classInit and after classRelease. Code that walks the slots indexes up to
// kRunViewSlotCount without asking the vector's size, so a list put here must have that many
// entries.
std::unique_ptr<std::vector<std::int32_t>> gRunViewSlots;
// Bit k set while a slot shows kind k (0 to 63): the ticks ask for dozens of kinds.
std::uint64_t gShownKinds = 0;

// After every change of gRunViewSlots.
void slotsChanged() {
  // Clearing comes before the null test, so that releasing the list also leaves no kind marked as
  // shown.
  gShownKinds = 0;
  if (!gRunViewSlots) return;
  // Kinds 0, 1 and 9 give 1 + 2 + 512 = 515, and a kind shown in two slots sets the same bit
  // twice. A kind outside 0 to 63 is left out because shifting a 64-bit value that far is
  // undefined; showDisplay searches the list for those.
  for (std::int32_t kind : *gRunViewSlots)
    if (kind >= 0 && kind < 64) gShownKinds |= std::uint64_t{1} << kind;
}

std::shared_ptr<gfx::Image> image(const char* name) { return gfx::Image::imageNamed(name); }

// The left cap is the width in points at the image's left that keeps its shape when the button is
// widened. A top cap of 0 means no stretching in height. A missing image stays null.
std::shared_ptr<gfx::Image> stretchable(const char* name, int leftCap) {
  auto i = image(name);
  return i ? i->stretchableImageWithLeftCapWidth_topCapHeight(leftCap, 0) : nullptr;
}

// A null image counts as 0 by 0, so the layout arithmetic can go on without testing each picture.
gfx::Size sizeOf(const std::shared_ptr<gfx::Image>& i) { return i ? i->size() : gfx::Size{0, 0}; }

// Exactly six whole numbers, or nothing: a shorter list would be read past its end.
std::optional<std::vector<std::int32_t>> parseSlots(const std::string& text) {
  // Walks the text from comma to comma. "7,9,0,1,10,2" gives six entries, while "7,,9" and a
  // trailing comma both produce an empty item and reject the whole text.
  std::vector<std::int32_t> slots;
  std::size_t from = 0;
  while (true) {
    const std::size_t comma = text.find(',', from);
    const std::string item = text.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
    char* end = nullptr;
    // strtol sets errno on overflow but doesn't clear it on success, so an old error would
    // otherwise reject a good number.
    errno = 0;
    const long v = std::strtol(item.c_str(), &end, 10);
    // Each test catches something else: an empty item would pass as 0, since strtol stops at once
    // on the terminator; *end catches "7x"; errno catches what overflows a long; the range test
    // catches what fits a 64-bit long but not 32 bits. Negative numbers are accepted as items.
    if (item.empty() || *end || errno || v < INT32_MIN || v > INT32_MAX) return std::nullopt;
    slots.push_back(static_cast<std::int32_t>(v));
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
  // The length is checked after the loop, so a list that is too long is refused just like a short
  // one.
  if (slots.size() != kRunViewSlotCount) return std::nullopt;
  return slots;
}

// Gives a usable list even when classInit hasn't run or classRelease has: it then builds the
// defaults with kind 1 at the bottom right, without saving them. The caller gets a reference to
// the shared list, so whoever changes an entry must call slotsChanged afterwards. Replacing
// gRunViewSlots makes earlier references dangle.
std::vector<std::int32_t>& slots() {
  if (!gRunViewSlots) {
    gRunViewSlots = std::make_unique<std::vector<std::int32_t>>(RunView::defaultSlotsWithBottomRightID(1));
    slotsChanged();
  }
  return *gRunViewSlots;
}

}  // namespace

// ---- RunViewDisplay ----

int RunViewDisplay::compareDisplayNameForRunViewDisplay(const RunViewDisplay& other) const {
  // Negative, zero or positive like strcmp, but ordered by the rules of the user's locale;
  // getRunViewDisplayArray_dict sorts with it.
  return ns::localizedCompare(displayName_, other.displayName_);
}

// ---- class side ----

void RunView::classInit() {
  gGreenBigButtonImage = image("buttongreen.png");
  gRedBigButtonImage = image("buttonred.png");
  gGreenSmallButtonImage = image("buttongreenleft.png");
  gGraySmallButtonImage = image("buttongrayright.png");
  gGrayBigButtonImage = image("buttongray.png");
  // These backgrounds are stretchable because updateRouteAndActivity gives the route and activity
  // buttons new widths to suit their names.
  gBlackButtonLeftImage = stretchable("buttonblackleft.png", 10);
  gBlackButtonLeftHighlightedImage = stretchable("buttonblacklefthighlight.png", 10);
  gBlackButtonRightImage = stretchable("buttonblackright.png", 1);
  gBlackButtonRightHighlightedImage = stretchable("buttonblackrighthighlight.png", 1);
  for (int i = 0; i < 6; ++i) gGPSImages[static_cast<std::size_t>(i)] = image(ns::format("gps%d.png", i).c_str());

  std::string text;
  {
    // The inner block ends the statement's life before setDefaultSlots can write to the same row.
    // If no row is found, text stays empty and is handled like any other unusable list.
    SQLStatement stmt("SELECT runViewSlots FROM settings WHERE key=1");
    if (stmt.step() == SQLITE_ROW) text = stmt.columnNSString();
  }
  // "-1" stands for the defaults. parseSlots would refuse it as well, being one number instead of
  // six, but testing it first keeps this ordinary case out of the log.
  if (text == "-1") {
    setDefaultSlots();
  } else if (auto parsed = parseSlots(text)) {
    // A list that parses is taken as it is and isn't written back; both other branches save the
    // defaults they put in place.
    gRunViewSlots = std::make_unique<std::vector<std::int32_t>>(std::move(*parsed));
    slotsChanged();
  } else {
    applog("RunView classInit", "runViewSlots \"%@\" is not six numbers; the defaults replace it", text);
    setDefaultSlots();
  }
}

// Drops this file's shared references; an image that a view still holds lives on until that view
// lets go. Afterwards showDisplay answers false and nextSlot_runViewDisplayID -1, but
// getDisplayForSlot goes through slots() and so builds a default list again.
void RunView::classRelease() {
  for (auto* picture : {&gGreenBigButtonImage, &gRedBigButtonImage, &gGreenSmallButtonImage, &gGraySmallButtonImage,
                        &gGrayBigButtonImage, &gBlackButtonLeftImage, &gBlackButtonLeftHighlightedImage,
                        &gBlackButtonRightImage, &gBlackButtonRightHighlightedImage})
    picture->reset();
  for (auto& picture : gGPSImages) picture.reset();
  gRunViewSlots.reset();
  slotsChanged();
}

// Writes the list that slots() returns, so saving with nothing loaded stores the defaults with
// kind 1 at the bottom right.
void RunView::save() {
  SQLStatement stmt("UPDATE settings SET runViewSlots=? WHERE key=1");
  stmt.bindNSString(ItemListFromItemNumberArray(slots()));
  stmt.step();
}

// Replaces the list, refreshes the bit mask and saves, in that order. The app kind decides just
// the bottom right slot: kind 1 shows calories (0), kind 3 the fastest speed or pace (3), and any
// other kind elevation (1).
void RunView::setDefaultSlots() {
  const std::int32_t kind = GetAppKind();
  const std::int32_t bottomRight = kind == 1 ? 0 : kind == 3 ? 3 : 1;
  gRunViewSlots = std::make_unique<std::vector<std::int32_t>>(defaultSlotsWithBottomRightID(bottomRight));
  slotsChanged();
  save();
}

std::vector<std::int32_t> RunView::defaultSlotsWithBottomRightID(std::int32_t bottomRightID) {
  return DefaultRunViewSlotsWithBottomRightID(bottomRightID);
}

// A slot outside the range is ignored without a write. The display ID isn't checked, and the same
// one may stand in several slots. The mask is refreshed before saving so that showDisplay already
// agrees with the new list.
void RunView::setDisplay_forSlot(std::int32_t displayID, std::int32_t slot) {
  if (slot < 0 || slot >= kRunViewSlotCount) return;
  slots()[static_cast<std::size_t>(slot)] = displayID;
  slotsChanged();
  save();
}

// -1 is the answer for a slot out of range.
std::int32_t RunView::getDisplayForSlot(std::int32_t slot) {
  if (slot < 0 || slot >= kRunViewSlotCount) return -1;
  return slots()[static_cast<std::size_t>(slot)];
}

// For IDs 0 to 63 this is one bit test, cheap enough to ask on each tick: with kind 9 in a slot,
// the mask shifted right by 9 ends in 1. Other IDs have no bit and need the search through the
// list.
bool RunView::showDisplay(std::int32_t displayID) {
  if (displayID >= 0 && displayID < 64) return (gShownKinds >> displayID) & 1;
  if (!gRunViewSlots) return false;
  for (std::int32_t kind : *gRunViewSlots)
    if (kind == displayID) return true;
  return false;
}

// Searches after the given slot, so a caller visits every slot of one kind by starting at -1 and
// passing each result back in. With kind 9 in slots 1 and 4 the answers are 1, 4 and then -1. A
// start below -1 is raised to slot 0.
std::int32_t RunView::nextSlot_runViewDisplayID(std::int32_t slot, std::int32_t displayID) {
  if (!gRunViewSlots) return -1;
  for (std::int32_t i = std::max(slot + 1, 0); i < kRunViewSlotCount; ++i)
    if ((*gRunViewSlots)[static_cast<std::size_t>(i)] == displayID) return i;
  return -1;
}

// The array and the dictionary share one RunViewDisplay object. Either pointer may be null, and an
// ID already in the dictionary gets the new object.
void RunView::addRunViewDisplay_displayName_array_dict(std::int32_t displayID, const std::string& displayName,
                                                       DisplayArray* array, DisplayDict* dict) {
  auto display = std::make_shared<RunViewDisplay>(displayID, displayName);
  if (array) array->push_back(display);
  if (dict) (*dict)[displayID] = display;
}

void RunView::getRunViewDisplayArray_dict(DisplayArray* array, DisplayDict* dict) {
  // Builds into locals and moves them out at the end, so the caller's containers lose their old
  // content instead of being appended to, and either one may be null.
  DisplayArray list;
  DisplayDict map;
  std::string timeName;
  std::shared_ptr<ActivityType> type;
  // The name for kind 7 follows the type of the selected activity. With no activity, no type or an
  // empty result it falls back to the general "RunTime" text, which is why this kind is added
  // apart from the table.
  if (auto activity = Activity::selectedActivity()) type = activity->activityType();
  if (type) timeName = type->activityTypeLocStrWithFormat("%@Time");
  if (timeName.empty()) timeName = LocStr("RunTime");
  addRunViewDisplay_displayName_array_dict(7, timeName, &list, &map);
  static constexpr std::pair<std::int32_t, const char*> kEntries[] = {
      {8, "RunViewDisplayStoppedTime"},
      {9, "RunViewDisplayDistance"},
      {0, "RunViewDisplayCalories"},
      {1, "RunViewDisplayElevation"},
      {2, "RunViewDisplayAscent"},
      {4, "RunViewDisplayDescent"},
      {10, "RunViewDisplaySpeedPace"},
      {11, "RunViewDisplaySpeed"},
      {12, "RunViewDisplayPace"},
      {20, "RunViewDisplaySplitSpeedPace"},
      {21, "RunViewDisplaySplitSpeed"},
      {22, "RunViewDisplaySplitPace"},
      {15, "RunViewDisplayAverageSpeedPace"},
      {16, "RunViewDisplayAverageSpeed"},
      {17, "RunViewDisplayAveragePace"},
      {3, "RunViewDisplayFastestSpeedPace"},
      {5, "RunViewDisplayFastestSpeed"},
      {6, "RunViewDisplayFastestPace"},
      {13, "RunViewDisplayRemainingDistance"},
      {14, "RunViewDisplayRemainingTime"},
      {18, "RunViewDisplayBadGPSTime"},
      {19, "RunViewDisplayGrade"},
      {23, "RunViewDisplayFromBestTime"},
      {24, "RunViewDisplayFromBestDistance"},
      {25, "RunViewDisplayFromMedianTime"},
      {26, "RunViewDisplayFromMedianDistance"},
      {27, "RunViewDisplayFromWorstTime"},
      {28, "RunViewDisplayFromWorstDistance"},
      {29, "RunViewDisplayFromAnyBMWTime"},
      {30, "RunViewDisplayFromAnyBMWDistance"},
      {31, "RunViewDisplayFromCompetitorsTime"},
      {32, "RunViewDisplayFromCompetitorsDistance"},
      {33, "RunViewDisplayOdometer"},
      {34, "RunViewDisplayActivityTypeOdometer"},
      {35, "RunViewDisplayActivityOdometer"},
      {36, "RunViewDisplayRouteOdometer"},
  };
  for (const auto& [id, key] : kEntries) {
    // The nearest of the rides raced is named with the activity's own word, as the time is.
    std::string name = !type      ? LocStr(key)
                       : id == 29 ? type->activityTypeLocStrWithFormat("RunViewDisplayFromAnyBMWTimeFor%@")
                       : id == 30 ? type->activityTypeLocStrWithFormat("RunViewDisplayFromAnyBMWDistanceFor%@")
                                  : LocStr(key);
    addRunViewDisplay_displayName_array_dict(id, name, &list, &map);
  }
  // These kinds are offered only while SupportEnabled(1) holds. They are added before the sort so
  // that they land among the others by name.
  if (SupportEnabled(1)) {
    addRunViewDisplay_displayName_array_dict(38, LocStr("RunViewDisplayClimbSpeed"), &list, &map);
    addRunViewDisplay_displayName_array_dict(39, LocStr("RunViewDisplayClimbSpeedQuantum"), &list, &map);
    addRunViewDisplay_displayName_array_dict(40, LocStr("RunViewDisplayBatteryUsage"), &list, &map);
  }
  // Names that compare equal keep the order in which they were added. The dictionary is looked up
  // by ID and isn't affected.
  std::stable_sort(list.begin(), list.end(),
                   [](const auto& a, const auto& b) { return a->compareDisplayNameForRunViewDisplay(*b) < 0; });
  if (array) *array = std::move(list);
  if (dict) *dict = std::move(map);
}

// ---- the view ----

RunView::RunView(RunViewDelegate* delegate, const gfx::Rect& frame)
    : ui::View(frame),
      delegate_(delegate),
      labelBackgroundColor_(gfx::Color::clearColor()),
      captionLabelFont_(gfx::Font::fontWithName_size(gDataAndCaptionFontName, 12)),
      dataLabelBigFont_(gfx::Font::fontWithName_size(gDataAndCaptionFontName, 45)),
      dataLabelSmallFont_(gfx::Font::fontWithName_size(gDataAndCaptionFontName, 40)),
      buttonFont_(gfx::Font::fontWithName_size(gButtonFontName, 24)),
      gpsLabelFont_(gfx::Font::fontWithName_size(gGPSLabelFontName, 15)),
      statusLabelFont_(gfx::Font::fontWithName_size(gStatusLabelFontName, 15)),
      captionLabelTextColor_(UIColorFromKelvoColor(gKelvoColorRunViewLabel)),
      dataLabelTextColor_(UIColorFromKelvoColor(gKelvoColorRunViewData)),
      dataLabelTextEnhancedColor_(UIColorFromKelvoColor(gKelvoColorRunViewDataEnhanced)),
      buttonTitleColor_(gfx::Color::whiteColor()),
      gpsLabelTextColor_(gfx::Color::colorWithWhite_alpha(0.1f, 1)),
      statusLabelTextColor_(gfx::Color::colorWithWhite_alpha(0.1f, 1)) {
  // Construction prepares fonts and colours but no subviews; those wait for createSubviews, and
  // until then the update methods return early.
  setBackgroundColor(gfx::Color::blackColor());
}

// The alerts carry this view as their delegate and are shared objects that can outlive it.
// Clearing the delegate keeps an answer given later from calling into a destroyed view.
RunView::~RunView() {
  for (auto* alert : {&alertWaypointForward_, &alertWaypointBackward_, &alertWaypointSet_, &alertWaypointClearAll_})
    if (*alert) (*alert)->setDelegate(nullptr);
}

// Like the other label and button helpers, adds the new view to this one before returning it, so
// the order of calls decides what is drawn over what.
std::shared_ptr<ui::Label> RunView::getCaptionLabelWithFrame(const gfx::Rect& frame) {
  auto label = std::make_shared<ui::Label>(frame);
  label->setBackgroundColor(labelBackgroundColor_);
  label->setFont(captionLabelFont_);
  label->setTextColor(captionLabelTextColor_);
  label->setTextAlignment(gfx::kTextAlignmentRight);
  // A long caption ("FROM COMPETITOR") or a name below a value shrinks rather than lose its end.
  label->setAdjustsFontSizeToFitWidth(true);
  addSubview(label);
  return label;
}

// The enhanced flag changes the text colour and nothing else. The font starts at size 45 and may
// shrink to the minimum.
std::shared_ptr<ui::Label> RunView::getDataLabelWithFrame_enhanced(const gfx::Rect& frame, bool enhanced) {
  auto label = std::make_shared<ui::Label>(frame);
  label->setBackgroundColor(labelBackgroundColor_);
  label->setFont(dataLabelBigFont_);
  label->setTextColor(enhanced ? dataLabelTextEnhancedColor_ : dataLabelTextColor_);
  label->setTextAlignment(gfx::kTextAlignmentRight);
  label->setAdjustsFontSizeToFitWidth(true);
  label->setMinimumFontSize(kDataLabelMinimumFontSize);
  addSubview(label);
  return label;
}

std::shared_ptr<ui::Label> RunView::getGPSLabelWithFrame(const gfx::Rect& frame) {
  auto label = std::make_shared<ui::Label>(frame);
  label->setBackgroundColor(labelBackgroundColor_);
  label->setFont(gpsLabelFont_);
  label->setTextColor(gpsLabelTextColor_);
  label->setShadowColor(gfx::Color::colorWithWhite_alpha(0.9f, 1));
  label->setShadowOffset(gfx::Size{0, 1});
  label->setText(LocStr("GPSRunViewLabel"));
  addSubview(label);
  return label;
}

// Created without text; updateGPSStatus formats the time into it before showing it.
std::shared_ptr<ui::Label> RunView::getBadGPSTimeLabelWithFrame(const gfx::Rect& frame) {
  auto label = std::make_shared<ui::Label>(frame);
  label->setBackgroundColor(labelBackgroundColor_);
  label->setFont(gpsLabelFont_);
  label->setTextColor(gfx::Color::redColor());
  label->setTextAlignment(gfx::kTextAlignmentRight);
  label->setShadowColor(gfx::Color::colorWithWhite_alpha(0.9f, 1));
  label->setShadowOffset(gfx::Size{0, 1});
  label->setAdjustsFontSizeToFitWidth(true);
  addSubview(label);
  return label;
}

std::shared_ptr<ui::Label> RunView::getStatusLabelWithFrame(const gfx::Rect& frame) {
  auto label = std::make_shared<ui::Label>(frame);
  label->setBackgroundColor(labelBackgroundColor_);
  label->setFont(statusLabelFont_);
  label->setTextColor(statusLabelTextColor_);
  label->setShadowColor(gfx::Color::colorWithWhite_alpha(0.9f, 1));
  label->setShadowOffset(gfx::Size{0, 1});
  label->setTextAlignment(gfx::kTextAlignmentRight);
  label->setAdjustsFontSizeToFitWidth(true);
  addSubview(label);
  return label;
}

// The title is passed as a localization key and looked up here. The picture is set as the
// background, which leaves the title visible on top of it.
std::shared_ptr<ui::Button> RunView::getButtonWithFrame_image_title(const gfx::Rect& frame,
                                                                    const std::shared_ptr<gfx::Image>& image,
                                                                    const std::string& titleKey) {
  auto button = std::make_shared<ui::Button>(ui::kButtonTypeCustom);
  button->setFrame(frame);
  button->setFont(buttonFont_);
  button->setTitleColor_forState(buttonTitleColor_, ui::kControlStateNormal);
  button->setTitle_forState(LocStr(titleKey), ui::kControlStateNormal);
  button->setBackgroundImage_forState(image, ui::kControlStateNormal);
  button->setEnabled(true);
  addSubview(button);
  return button;
}

std::shared_ptr<SplitButton> RunView::getSplitButtonWithFrame_image_highlight_title(
    const gfx::Rect& frame, const std::shared_ptr<gfx::Image>& image, const std::shared_ptr<gfx::Image>& highlight,
    const std::string& titleKey) {
  auto button = std::make_shared<SplitButton>(frame, image, highlight, titleKey);
  addSubview(button);
  return button;
}

void RunView::createSubviews() {
  // A second call would add every subview again, so it returns at once.
  if (createdSubviews_) return;
  const float w = bounds().size.width;
  // Splits the width into two equal columns with margins of 26 and a gap of 10, together 62. For a
  // width of 320, k is 129: the left column runs from 26 to 155 and the right one from 165 to 294.
  const float k = (w - 62) / 2;
  const float xLeft = 26, xRight = 26 + k + 10;
  // Rows: top caption y, data y, bottom caption y; the top row's values stand out.
  constexpr float kRows[3][3] = {{100, 109, 151}, {170, 179, 221}, {240, 249, 291}};
  for (int slot = 0; slot < kRunViewSlotCount; ++slot) {
    const auto i = static_cast<std::size_t>(slot);
    // Slots are numbered row by row, even ones on the left. Slot 3 is in row 3 / 2 = 1 and on the
    // right. The table has three rows, so more than six slots would need another one.
    const float x = slot % 2 == 0 ? xLeft : xRight;
    const float* row = kRows[slot / 2];
    topCaptionLabels_[i] = getCaptionLabelWithFrame(gfx::RectMake(x, row[0], k, 15));
    dataLabels_[i] = getDataLabelWithFrame_enhanced(gfx::RectMake(x, row[1], k, 48), slot < 2);
    botCaptionLabels_[i] = getCaptionLabelWithFrame(gfx::RectMake(x, row[2], k, 15));
  }

  // The big green picture sets the measure for the button row, for the first widths of the route
  // and activity buttons and for the height of the status row.
  const gfx::Size s = sizeOf(gGreenBigButtonImage);
  const auto at = [](const std::shared_ptr<gfx::Image>& i, float x, float y) {
    const gfx::Size size = sizeOf(i);
    return gfx::RectMake(x, y, size.width, size.height);
  };
  // Start, stop and reset lie on the same spot, with continue and done side by side there. Nothing
  // is hidden at this point, so changeRunState has to be called afterwards to leave the right ones
  // showing.
  startButton_ = getButtonWithFrame_image_title(at(gGreenBigButtonImage, 14, 338), gGreenBigButtonImage,
                                                "StartButtonRunViewLabel");
  stopButton_ =
      getButtonWithFrame_image_title(at(gRedBigButtonImage, 14, 338), gRedBigButtonImage, "StopButtonRunViewLabel");
  continueButton_ = getButtonWithFrame_image_title(at(gGreenSmallButtonImage, 14, 338), gGreenSmallButtonImage,
                                                   "ContinueButtonRunViewLabel");
  doneButton_ =
      getButtonWithFrame_image_title(at(gGraySmallButtonImage, 14 + sizeOf(gGreenSmallButtonImage).width + 1, 338),
                                     gGraySmallButtonImage, "DoneButtonRunViewLabel");
  resetButton_ =
      getButtonWithFrame_image_title(at(gGrayBigButtonImage, 14, 338), gGrayBigButtonImage, "ResetButtonRunViewLabel");
  buttonMidY_ = 338 + s.height / 2;

  // The two buttons start out one point apart and together as wide as the big button: a width of
  // 292 gives 146 + 1 + 145. updateRouteAndActivity later shares the space by the names.
  routeButton_ = getSplitButtonWithFrame_image_highlight_title(
      gfx::RectMake(14, 22, s.width / 2, sizeOf(gBlackButtonLeftImage).height), gBlackButtonLeftImage,
      gBlackButtonLeftHighlightedImage, "RouteButtonRunViewLabel");
  activityButton_ = getSplitButtonWithFrame_image_highlight_title(
      gfx::RectMake(14 + s.width / 2 + 1, 22, s.width / 2 - 1, sizeOf(gBlackButtonRightImage).height),
      gBlackButtonRightImage, gBlackButtonRightHighlightedImage, "ActivityButtonRunViewLabel");

  auto iconButton = [this, &at](const char* name, float x, float y) {
    auto button = std::make_shared<ui::Button>(ui::kButtonTypeCustom);
    auto icon = image(name);
    button->setImage_forState(icon, ui::kControlStateNormal);
    button->setFrame(at(icon, x, y));
    addSubview(button);
    return button;
  };
  auto settingsButton = iconButton("iconStopwatchSettings.png", 14, 84);
  auto notesButton = iconButton("iconStopwatchNotes.png", 14, 272);
  settingsButton->setAccessibilityLabel("Displays");
  notesButton->setAccessibilityLabel("Notes");
  // The icons stand in the left column's first and last rows: a label that shares their height starts
  // right of them, so a wide value or caption shrinks to fit beside an icon instead of running under it.
  for (const ui::Button* icon : {settingsButton.get(), notesButton.get()}) {
    // Moves the left edge and keeps the right one, so the right-aligned text still ends in line
    // with its column. With an icon reaching to x = 44, a label from 26 to 155 becomes 46 to 155,
    // 109 wide. The labels must already have their frames when this runs.
    const gfx::Rect iconFrame = icon->frame();
    for (const Labels* labels : {&topCaptionLabels_, &dataLabels_, &botCaptionLabels_})
      for (const auto& label : *labels) {
        const gfx::Rect frame = label->frame();
        if (!gfx::RectIntersectsRect(frame, iconFrame)) continue;
        const float left = gfx::RectGetMaxX(iconFrame) + kBesideIcon;
        label->setFrame(gfx::RectMake(left, frame.origin.y, gfx::RectGetMaxX(frame) - left, frame.size.height));
      }
  }

  // Binds a button to a member function that runs when the finger lifts inside the button, so
  // sliding off before lifting cancels the press.
  const auto upInside = [this](ui::Button* button, void (RunView::*action)()) {
    button->addTarget_action_forControlEvents(
        this, [this, action](ns::Object*) { (this->*action)(); }, ui::kControlEventTouchUpInside);
  };
  upInside(routeButton_.get(), &RunView::selectRoute);
  upInside(activityButton_.get(), &RunView::selectActivity);
  upInside(stopButton_.get(), &RunView::stopPressed);
  upInside(continueButton_.get(), &RunView::continuePressed);
  upInside(doneButton_.get(), &RunView::donePressed);
  upInside(resetButton_.get(), &RunView::resetPressed);
  upInside(settingsButton.get(), &RunView::settingsPressed);
  upInside(notesButton.get(), &RunView::notesPressed);
  // The start button reports twice: touching down notes the time, lifting inside turns it into the
  // delay passed to the delegate.
  startButton_->addTarget_action_forControlEvents(
      this, [this](ns::Object*) { startPressedTouchDown(); }, ui::kControlEventTouchDown);
  upInside(startButton_.get(), &RunView::startPressedTouchUpInside);

  // The status row.
  const float e = 338 + s.height + 5;
  // The row is laid out from measured text, since the width of the GPS label depends on the
  // language. It exists in two versions, one with room for the bad GPS time at the left, and
  // showBadGPSTime switches between them. The status label ends 16 short of the right edge in
  // both.
  const float gw = gfx::sizeWithFont(LocStr("GPSRunViewLabel"), gpsLabelFont_).width;
  const float tw = gfx::sizeWithFont("00:00", gpsLabelFont_).width;
  // The middle of a box 19 wide and 21 high whose left edge is at 10. The spinner and the GPS
  // pictures are both centred here, so pictures of different sizes don't shift the row.
  gpsStatusCenter_ = gfx::Point{10 + 19.0f / 2, e + 21.0f / 2};
  gpsImageView_ = std::make_shared<ui::ImageView>(gfx::RectZero);
  addSubview(gpsImageView_);
  gpsAIView_ = std::make_shared<ui::ActivityIndicatorView>(ui::kActivityIndicatorViewStyleWhite);
  gpsAIView_->setHidesWhenStopped(true);
  addSubview(gpsAIView_);
  gpsLabel_ = getGPSLabelWithFrame(gfx::RectMake(31, e, gw, 21));
  statusLabel_ = getStatusLabelWithFrame(gfx::RectMake(gw + 39, e, w - 16 - (gw + 39), 21));
  badGPSTimeLabel_ = getBadGPSTimeLabelWithFrame(gfx::RectMake(31, e, tw, 21));
  gpsLabelWhenBadGPSTime_ = getGPSLabelWithFrame(gfx::RectMake(tw + 33, e, tw, 21));
  statusLabelWhenBadGPSTime_ = getStatusLabelWithFrame(gfx::RectMake(gw + tw + 39, e, w - 16 - (gw + tw + 39), 21));
  // createdSubviews_ is still false here, and the call works because showBadGPSTime also accepts
  // an existing gpsLabel_. It has to follow the creation of all the labels it switches.
  showBadGPSTime(false);

  // The backdrop behind everything and the blinds over it; neither takes touches.
  auto caseView = std::make_shared<ui::ImageView>(image("case.png"));
  caseView->setFrame(gfx::RectMake(0, 0, 320, 412));
  caseView->setUserInteractionEnabled(false);
  insertSubview_atIndex(caseView, 0);
  auto blinds = std::make_shared<ui::ImageView>(image("blinds.png"));
  blinds->setFrame(gfx::RectMake(0, 0, 320, 412));
  blinds->setUserInteractionEnabled(false);
  // Added last to lie over the rest; a subview added later would be drawn above the blinds.
  addSubview(blinds);

  // Set at the very end, so the update methods that test it find every subview in place.
  createdSubviews_ = true;
}

void RunView::changeRunState() {
  if (!createdSubviews_) return;
  // State 0 shows start, 1 shows stop, 2 shows continue and done together, and any other value
  // shows reset. Each button is set on every call, so no earlier state matters.
  const std::int32_t state = Model::getRunState();
  startButton_->setHidden(state != 0);
  stopButton_->setHidden(state != 1);
  continueButton_->setHidden(state != 2);
  doneButton_->setHidden(state != 2);
  resetButton_->setHidden(state == 0 || state == 1 || state == 2);
}

void RunView::updateRouteAndActivity() {
  if (!createdSubviews_) return;
  // A positive ID shows the route's name, or a blank if it has none. 0 shows the "new route" text
  // in italics to set it apart from a real name, and a negative ID leaves the name empty.
  const std::int32_t routeID = Model::getRunRouteID();
  if (routeID > 0) {
    routeButton_->setName_italic(Route::nameForRouteID(routeID).value_or(""), false);
  } else if (routeID == 0) {
    routeButton_->setName_italic(LocStr("NewRoute"), true);
  } else {
    routeButton_->setName_italic("", false);
  }
  const auto activity = Model::getRunActivity();
  activityButton_->setName_italic(activity ? activity->name() : "", false);

  routeButton_->inflate();
  activityButton_->inflate();
  // These are the widths the buttons take for their names, so they are read after the names are
  // set and both buttons inflated.
  const float r = routeButton_->frame().size.width, a = activityButton_->frame().size.width;
  float routeWidth, activityWidth;
  // Both fit with their gap, and the space left over is split between them. For r = 100 and a =
  // 120, half is 35.5, so the route gets 135 and the activity 156. Rounding one down and the other
  // up keeps whole widths whole and the total at 135 + 1 + 156 = 292.
  if (r + a + 1 <= kRouteAndActivityWidth) {
    const float half = (kRouteAndActivityWidth - r - a - 1) / 2;
    routeWidth = r + std::floor(half);
    activityWidth = a + std::ceil(half);
  } else if (a >= kActivityLeastWidth) {
    // Too wide together, with an activity of 145 or more: the activity is held to 145 and the
    // route gets the remaining 146.
    routeWidth = kRouteAndActivityWidth - kActivityLeastWidth - 1;
    activityWidth = kActivityLeastWidth;
  } else {
    // Too wide because of the route: a short activity name keeps its full width and the route is
    // cut. With r = 250 and a = 100 the route gets 191.
    routeWidth = kRouteAndActivityWidth - a - 1;
    activityWidth = a;
  }
  gfx::Rect rf = routeButton_->frame();
  rf.size.width = routeWidth;
  routeButton_->setFrame(rf);
  gfx::Rect af = activityButton_->frame();
  // The activity button follows the route's new right edge, so the route's width must be settled
  // first.
  af.origin.x = rf.origin.x + routeWidth + 1;
  af.size.width = activityWidth;
  activityButton_->setFrame(af);
  routeButton_->deflate();
  activityButton_->deflate();
}

void RunView::updateGPSStatus(std::int32_t status) {
  if (!createdSubviews_) return;
  // A negative status means there is no picture to show, so the spinner runs in its place. Once a
  // status of 0 or more has removed the spinner, a negative one just leaves the spot empty.
  if (status < 0) {
    gpsImageView_->setImage(nullptr);
    if (gpsAIView_) {
      gpsAIView_->setCenter(gpsStatusCenter_);
      gpsAIView_->startAnimating();
    }
  } else {
    if (gpsAIView_) {
      // The spinner is for the first fix only.
      gpsAIView_->stopAnimating();
      gpsAIView_->removeFromSuperview();
      gpsAIView_.reset();
    }
    // The array has six pictures, so a higher status is logged and the picture already showing
    // stays.
    if (status > 5) {
      applog("RunView updateGPSStatus", "GPS status out of range");
    } else {
      auto picture = gGPSImages[static_cast<std::size_t>(status)];
      gpsImageView_->setImage(picture);
      const gfx::Size size = sizeOf(picture);
      // The size is set first and the centre second; in the other order the new frame would move
      // the picture to the view's corner.
      gpsImageView_->setFrame(gfx::RectMake(0, 0, size.width, size.height));
      gpsImageView_->setCenter(gpsStatusCenter_);
    }
  }
  // This part runs for each status, including negative ones. The time is shown when the setting is
  // on and Model supplies a value; otherwise the row returns to its normal version.
  double badGPSTime = 0;
  if (gBadGPSTimeEnabled && Model::getRunBadGPSTime(&badGPSTime)) {
    formatTimeInterval_intoLabel_allowNegative_showPlus_adjustFontSize(badGPSTime, badGPSTimeLabel_.get(), false, false,
                                                                       false);
    showBadGPSTime(true);
  } else {
    showBadGPSTime(false);
  }
}

void RunView::showBadGPSTime(bool show) {
  // The second half of the test lets createSubviews call this before it has finished. Checking
  // gpsLabel_ alone is enough there because the other labels are made before that call.
  if (!createdSubviews_ && !gpsLabel_) return;
  gpsLabel_->setHidden(show);
  statusLabel_->setHidden(show);
  gpsLabelWhenBadGPSTime_->setHidden(!show);
  badGPSTimeLabel_->setHidden(!show);
  statusLabelWhenBadGPSTime_->setHidden(!show);
}

void RunView::setStatus(const std::string& status) {
  // Both versions of the status label get the text, so it stays the same when showBadGPSTime
  // switches between them.
  if (!statusLabel_) return;
  statusLabel_->setText(status);
  statusLabelWhenBadGPSTime_->setText(status);
}

// ---- presses ----

void RunView::startPressedTouchDown() { startPressedTime_ = ns::Clock::now(); }

void RunView::startPressedTouchUpInside() {
  // The delay is in seconds: down at 10.0 and up at 10.4 passes 0.4. Without a noted touch-down it
  // is 0. The time is cleared after use, and a touch that ended outside the button is simply
  // overwritten by the next touch-down.
  const double delay = startPressedTime_ ? ns::Clock::now().timeIntervalSinceDate(*startPressedTime_) : 0;
  startPressedTime_.reset();
  if (delegate_) delegate_->startPressedWithDelay(delay);
}

// This and the handlers below pass the press on and change nothing in the view; the buttons follow
// once changeRunState is called. Without a delegate a press has no effect.
void RunView::stopPressed() {
  if (delegate_) delegate_->stopPressed();
}
void RunView::continuePressed() {
  if (delegate_) delegate_->continuePressed();
}
void RunView::donePressed() {
  if (delegate_) delegate_->donePressed();
}
void RunView::resetPressed() {
  if (delegate_) delegate_->resetPressed();
}
void RunView::selectRoute() {
  if (delegate_) delegate_->selectRoute();
}
void RunView::selectActivity() {
  if (delegate_) delegate_->selectActivity();
}
void RunView::settingsPressed() {
  if (delegate_) delegate_->settingsPressed();
}
void RunView::notesPressed() {
  if (delegate_) delegate_->notesPressed();
}

// ---- waypoint swipes ----

void RunView::touchesBegan_withEvent(const ui::TouchSet& touches, ui::Event*) {
  // Swipes count only while Model reports its faux location manager as loaded. The start point is
  // kept for touchesEnded_withEvent to measure from.
  if (!Model::fauxLocationManagerLoaded() || touches.empty()) return;
  beganLocationInView_ = (*touches.begin())->locationInView(this);
}

void RunView::touchesEnded_withEvent(const ui::TouchSet& touches, ui::Event*) {
  if (!Model::fauxLocationManagerLoaded() || touches.empty()) return;
  const gfx::Point end = (*touches.begin())->locationInView(this);
  const float dx = end.x - beganLocationInView_.x, dy = end.y - beganLocationInView_.y;
  const gfx::Size size = bounds().size;
  // A sideways swipe must cross more than half the width and stray less than 40 in height. In a
  // view 320 wide, going from (40, 200) to (240, 215) gives dx = 200 and dy = 15, which asks for a
  // waypoint forward. An upright one needs more than a quarter of the height and less than 40
  // sideways. Slanted or short movements match neither and do nothing.
  if (std::fabs(dx) > size.width / 2 && std::fabs(dy) < 40) {
    if (dx > 0)
      askWaypoint("WaypointForward", &alertWaypointForward_);
    else
      askWaypoint("WaypointBackward", &alertWaypointBackward_);
  } else if (std::fabs(dy) > size.height / 4 && std::fabs(dx) < 40) {
    // y grows downwards, so a positive dy is a swipe down.
    if (dy > 0)
      askWaypoint("WaypointSet", &alertWaypointSet_);
    else
      askWaypoint("WaypointClearAll", &alertWaypointClearAll_);
  }
}

// Here slot is the member that remembers this question, not a display slot. It is filled before
// the alert is shown, because the answer is matched to its command by comparing the alert's
// address with these members.
void RunView::askWaypoint(const char* key, std::shared_ptr<ui::AlertView>* slot) {
  auto alert = std::make_shared<ui::AlertView>(LocStr(key), "", this, std::optional<std::string>(LocStr("Cancel")),
                                               std::vector<std::string>{LocStr("OK")});
  *slot = alert;
  alert->show();
}

void RunView::alertView_clickedButtonAtIndex(ui::AlertView* alertView, std::int32_t buttonIndex) {
  // Pairs each remembered alert with the command it confirms; a new question needs a member, an
  // entry here and one in the destructor's list.
  const std::pair<std::shared_ptr<ui::AlertView>*, void (*)()> alerts[] = {
      {&alertWaypointForward_, &Model::fauxLocationManagerWaypointForward},
      {&alertWaypointBackward_, &Model::fauxLocationManagerWaypointBackward},
      {&alertWaypointSet_, &Model::fauxLocationManagerWaypointSet},
      {&alertWaypointClearAll_, &Model::fauxLocationManagerWaypointClearAll},
  };
  for (const auto& [alert, command] : alerts) {
    if (alert->get() != alertView) continue;
    // Button 0 is Cancel and 1 is OK, the order in which askWaypoint supplies them. The member is
    // cleared for either answer, which may destroy the alert, so alertView isn't used after that.
    if (buttonIndex == 1) command();
    alert->reset();
    return;
  }
}

// Gives the first question still waiting for an answer, or null if there is none. The view keeps
// ownership, and the pointer may become invalid once the alert is answered.
ui::AlertView* RunView::waypointAlert() const {
  for (const auto* alert :
       {&alertWaypointForward_, &alertWaypointBackward_, &alertWaypointSet_, &alertWaypointClearAll_})
    if (*alert) return alert->get();
  return nullptr;
}

}  // namespace kelvo
