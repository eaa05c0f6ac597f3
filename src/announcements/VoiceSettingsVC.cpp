/*
 * Shows the speech voices in a table and lets the user select, play, install or reinstall them. A
 * tap on a row goes through an action sheet, a tap on its flag button through the cell's delegate
 * call. Both stop the current sample first, then record the row in tappedVoiceIndex_, while
 * tappedVoiceState_ holds its idle or busy state. Playback starts 0.05 seconds later from the
 * perform queue, and TXVoice's notifications refresh the table. The index is a position in
 * listedVoices_, so replacing that list clears it.
 */
#include "announcements/VoiceSettingsVC.h"

#include <cctype>
#include <cmath>

#include "announcements/TXVoice.h"
#include "foundation/Analytics.h"
#include "foundation/Identity.h"
#include "gfx/Image.h"
#include "ns/Format.h"
#include "ns/NotificationCenter.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/TabBarController.h"
#include "ui/TableView.h"

namespace kelvo {

namespace {

// Marks the tutorial box among the subviews, so it can be found with viewWithTag instead of being
// kept in a field.
constexpr int kMessageTag = 252;
constexpr float kButtonSize = 43;

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Cell

VoiceCell::VoiceCell(const std::string& reuseIdentifier, VoiceCellDelegate* delegate)
    : ui::TableViewCell(ui::kTableViewCellStyleSubtitle, reuseIdentifier), delegate_(delegate) {
  setSelectionStyle(ui::kTableViewCellSelectionStyleBlue);
  button_ = std::make_shared<ui::Button>(ui::kButtonTypeCustom);
  button_->setFrame({0, 0, kButtonSize, kButtonSize});
  button_->addTarget_action_forControlEvents(
      this, [this](ns::Object*) { buttonTapped(); }, ui::kControlEventTouchUpInside);
  contentView()->addSubview(button_);
  activityIndicator_ = std::make_shared<ui::ActivityIndicatorView>(ui::kActivityIndicatorViewStyleGray);
  activityIndicator_->setFrame({9, 9, 23, 23});
  activityIndicator_->setUserInteractionEnabled(false);
  contentView()->addSubview(activityIndicator_);
  // Needs both the button and the spinner to exist, since it touches both. With no voice set yet
  // the button gets no image.
  setState(0);
}

// The cell keeps a plain pointer, so the voice must stay in listedVoices_ as long as the cell may
// use it. voice_ is assigned before setState(0), which reads it to choose the flag.
void VoiceCell::setVoice(TXVoice* voice) {
  voice_ = voice;
  textLabel()->setText(voice ? voice->name() : std::string());
  detailTextLabel()->setText(voice ? voice->description() : std::string());
  setState(0);
}

void VoiceCell::setState(std::int32_t state) {
  state_ = state;
  if (state == 0) {
    activityIndicator_->stopAnimating();
    button_->setImage_forState(imageForLocale(), ui::kControlStateNormal);
  } else if (state == 1) {
    activityIndicator_->startAnimating();
    button_->setImage_forState(gfx::Image::imageNamed("stopFlag.png"), ui::kControlStateNormal);
  }
}

// Skips the first three characters, a two-letter language and its separator: "en_US" leaves "US",
// lowered to "us", giving "usFlag.png". With three characters or fewer the region is empty.
std::string VoiceCell::imageNameForLocale() const {
  std::string region = voice_ && voice_->voiceLocale().size() > 3 ? voice_->voiceLocale().substr(3) : std::string();
  // tolower is undefined for negative values other than EOF, hence the cast through unsigned char.
  for (char& c : region) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ns::format("%@Flag.png", region);
}

std::shared_ptr<gfx::Image> VoiceCell::imageForLocale() const {
  // A locale without a region has no flag.
  if (!voice_ || voice_->voiceLocale().size() <= 3) return nullptr;
  return gfx::Image::imageNamed(imageNameForLocale());
}

// Keeps the accessory inside the content view, where layoutSubviews places it by hand. The old
// view is detached first, so two never overlap, and the new layout gives the labels their width
// back when the accessory goes.
void VoiceCell::setAccessoryView(std::shared_ptr<ui::View> view) {
  if (accessoryView_) accessoryView_->removeFromSuperview();
  accessoryView_ = std::move(view);
  if (accessoryView_) contentView()->addSubview(accessoryView_);
  setNeedsLayout();
}

void VoiceCell::buttonTapped() {
  // The state flips before the delegate is told, because stateChangedForVoiceCell reads it to
  // decide between playing and stopping. Any state other than 0 goes to 0.
  setState(state_ == 0 ? 1 : 0);
  if (delegate_) delegate_->stateChangedForVoiceCell(this);
}

void VoiceCell::prepareForReuse() {
  ui::TableViewCell::prepareForReuse();
  // A recycled cell would otherwise carry the download icon over to an installed voice.
  setAccessoryView(nullptr);
}

// Fits the labels between the flag and the accessory. With a content width of 320 and an accessory
// 20 wide, the accessory starts at 320 - 10 - 20 = 290; with no button image the labels start at
// 43 and are 290 - 5 - 43 = 242 wide. The base class runs first, as its label frames are then
// adjusted here.
void VoiceCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  const gfx::Rect content = contentView()->bounds();
  float right = content.size.width;
  if (accessoryView_) {
    gfx::Rect frame = accessoryView_->frame();
    frame.origin.x = content.size.width - 10 - frame.size.width;
    frame.origin.y = std::floor((content.size.height - frame.size.height) / 2);
    accessoryView_->setFrame(frame);
    right = frame.origin.x;
  }
  std::shared_ptr<gfx::Image> image = button_->currentImage();
  // The flag's own width sets the left edge, so the text moves when setState swaps the image and a
  // layout follows. Without an image the button's full width is kept free.
  const float left = image ? image->size().width : kButtonSize;
  for (ui::Label* label : {textLabel(), detailTextLabel()}) {
    if (!label) continue;
    gfx::Rect frame = label->frame();
    frame.origin.x = left;
    // Clamped at zero, as a narrow cell with a wide flag would give a negative width.
    frame.size.width = std::max(0.0f, right - 5 - left);
    label->setFrame(frame);
  }
}

// ---------------------------------------------------------------------------------------------------------
// Screen

VoiceSettingsVC::VoiceSettingsVC() : ui::TableViewController(ui::kTableViewStyleGrouped) {
  setTitle(LocStr("VoiceSettings"));
  // The observers are in place before loadRemoteData at the end, so an answer posted during that
  // call is not missed. Install and uninstall only redraw, since the rows read installed() afresh
  // each time they are built.
  ns::NotificationCenter& center = ns::NotificationCenter::defaultCenter();
  center.addObserver(this, kTXVoiceLoadRemoteDataSucceededNotification,
                     [this](const ns::Notification&) { remoteDataLoaded(); });
  for (const char* name :
       {kTXVoiceInstallSucceededNotification, kTXVoiceInstallFailedNotification, kTXVoiceUninstallNotification})
    center.addObserver(this, name, [this](const ns::Notification&) { reloadTableData(); });
  center.addObserver(this, kTXVoiceSampleDoneNotification, [this](const ns::Notification&) { sampleDone(); });
  reloadVoiceArray();
  TXVoice::loadRemoteData();
}

VoiceSettingsVC::~VoiceSettingsVC() {
  // The observer callbacks capture this, and the sheet reports to it as delegate. Both ties are
  // cut here so that neither can call a destroyed screen.
  ns::NotificationCenter::defaultCenter().removeObserver(this);
  if (actionSheet_) actionSheet_->setDelegate(nullptr);
}

void VoiceSettingsVC::reloadVoiceArray() {
  listedVoices_ = TXVoice::sortedVoiceArray();
  // The old index would point at another voice if the new list is ordered differently, so no row
  // counts as tapped after a reload.
  tappedVoiceIndex_ = -1;
  tappedVoiceState_ = 0;
}

void VoiceSettingsVC::remoteDataLoaded() {
  reloadVoiceArray();
  // The tutorial box stays up while the list is still empty.
  if (!listedVoices_.empty())
    if (ui::View* message = view()->viewWithTag(kMessageTag)) message->removeFromSuperview();
  tableView()->reloadData();
}

void VoiceSettingsVC::reloadTableData() { tableView()->reloadData(); }

std::int32_t VoiceSettingsVC::tableView_numberOfRowsInSection(ui::TableView*, std::int32_t) {
  return static_cast<std::int32_t>(listedVoices_.size());
}

std::shared_ptr<ui::TableViewCell> VoiceSettingsVC::tableView_cellForRowAtIndexPath(ui::TableView* table,
                                                                                    const ui::IndexPath& path) {
  const std::string identifier = ns::format("VoiceSettingsCell %d", path.section);
  auto cell = std::dynamic_pointer_cast<VoiceCell>(table->dequeueReusableCellWithIdentifier(identifier));
  if (cell) {
    cell->setAccessoryView(nullptr);
    cell->setAccessoryType(ui::kTableViewCellAccessoryNone);
  } else {
    cell = std::make_shared<VoiceCell>(identifier, this);
  }
  if (path.row < 0 || path.row >= static_cast<std::int32_t>(listedVoices_.size())) return cell;
  TXVoice* voice = listedVoices_[static_cast<std::size_t>(path.row)].get();
  cell->setVoice(voice);
  // Must follow setVoice, which sets the cell idle. This brings the stop image and spinner back
  // when the playing row is scrolled away and returns, or when the table reloads.
  if (path.row == tappedVoiceIndex_) cell->setState(tappedVoiceState_);
  std::shared_ptr<TXVoice> selected = TXVoice::selectedVoice();
  // Voices are compared by ID, not by pointer, so the mark does not depend on both being the same
  // object. With no selected voice no row is marked.
  cell->setAccessoryType(selected && selected->voiceID() == voice->voiceID() ? ui::kTableViewCellAccessoryCheckmark
                                                                             : ui::kTableViewCellAccessoryNone);
  if (!voice->installed())
    cell->setAccessoryView(std::make_shared<ui::ImageView>(gfx::Image::imageNamed("downloadIcon.png")));
  return cell;
}

void VoiceSettingsVC::tableView_didSelectRowAtIndexPath(ui::TableView* table, const ui::IndexPath& path) {
  table->deselectRowAtIndexPath_animated(path, true);
  TXVoice::stopPlaySample();
  shutOffVoiceCellsExcept(nullptr);
  // Set after shutOffVoiceCellsExcept, which resets the index to -1 when the previously tapped row
  // is visible.
  tappedVoiceIndex_ = path.row;
  if (path.row < 0 || path.row >= static_cast<std::int32_t>(listedVoices_.size())) return;
  const bool installed = listedVoices_[static_cast<std::size_t>(path.row)]->installed();
  // The order of these titles is the contract with the switch in actionSheet_clickedButtonAtIndex,
  // which knows the buttons by position only. Change both together.
  std::vector<std::string> buttons =
      installed ? std::vector<std::string>{LocStr("Select"), LocStr("Play"), LocStr("Reinstall")}
                : std::vector<std::string>{LocStr("Install"), LocStr("Play")};
  // The previous sheet loses its delegate before it is replaced, so a late answer from it cannot
  // act on the newly tapped row.
  if (actionSheet_) actionSheet_->setDelegate(nullptr);
  actionSheet_ =
      std::make_shared<ui::ActionSheet>("", this, std::optional<std::string>(LocStr("Cancel")), std::nullopt, buttons);
  actionSheet_->setActionSheetStyle(ui::kActionSheetStyleDefault);
  if (ui::TabBarController* tabs = tabBarController())
    actionSheet_->showFromTabBar(tabs->tabBar());
  else
    actionSheet_->showInView(view().get());
}

void VoiceSettingsVC::actionSheet_clickedButtonAtIndex(ui::ActionSheet* sheet, std::int32_t buttonIndex) {
  if (sheet != actionSheet_.get()) return;
  // Holding a shared_ptr keeps the voice alive through the calls below even if listedVoices_ is
  // rebuilt meanwhile. A reload while the sheet was open leaves the index at -1, and then no
  // action is taken.
  std::shared_ptr<TXVoice> voice =
      tappedVoiceIndex_ >= 0 && tappedVoiceIndex_ < static_cast<std::int32_t>(listedVoices_.size())
          ? listedVoices_[static_cast<std::size_t>(tappedVoiceIndex_)]
          : nullptr;
  // Counts from the first title in the list, so for an installed voice 0 is Select, 1 Play and 2
  // Reinstall, wherever the sheet puts Cancel.
  const std::int32_t index = buttonIndex - sheet->firstOtherButtonIndex();
  if (voice && buttonIndex != sheet->cancelButtonIndex()) {
    if (voice->installed()) {
      switch (index) {
        case 0: voice->select(); break;
        case 1: playTappedVoice(); break;
        case 2:
          voice->uninstall();
          voice->install();
          break;
        default: break;
      }
    } else {
      switch (index) {
        case 0: voice->install(); break;
        case 1: playTappedVoice(); break;
        default: break;
      }
    }
  }
  tableView()->reloadData();
}

// Gives null for a negative row or when the table has no cell for it, so callers must test the
// result. Section 0 is the only section.
VoiceCell* VoiceSettingsVC::visibleCellForRow(std::int32_t row) const {
  if (row < 0) return nullptr;
  auto* table = const_cast<VoiceSettingsVC*>(this)->tableView().get();
  return dynamic_cast<VoiceCell*>(table->cellForRowAtIndexPath(ui::IndexPath{0, row}));
}

void VoiceSettingsVC::playTappedVoice() {
  if (VoiceCell* cell = visibleCellForRow(tappedVoiceIndex_)) cell->setState(1);
  // Recorded even when the row has no cell at the moment; tableView_cellForRowAtIndexPath applies
  // it once the row is built.
  tappedVoiceState_ = 1;
  perform_.after(0.05, "playTappedVoiceStage2", [this] { playTappedVoiceStage2(); });
}

void VoiceSettingsVC::playTappedVoiceStage2() {
  // The list may have been reloaded during the delay, which resets the index, so the range is
  // checked again when the timer fires.
  if (tappedVoiceIndex_ < 0 || tappedVoiceIndex_ >= static_cast<std::int32_t>(listedVoices_.size())) return;
  listedVoices_[static_cast<std::size_t>(tappedVoiceIndex_)]->playSample();
}

void VoiceSettingsVC::stateChangedForVoiceCell(VoiceCell* cell) {
  TXVoice::stopPlaySample();
  // Runs before the new index is stored: it compares other cells with the old index, and clears
  // that row's record if it was the one playing.
  shutOffVoiceCellsExcept(cell);
  std::optional<ui::IndexPath> path = tableView()->indexPathForCell(cell);
  tappedVoiceIndex_ = path ? path->row : -1;
  tappedVoiceState_ = cell->state();
  if (tappedVoiceState_ == 1) perform_.after(0.05, "playTappedVoiceStage2", [this] { playTappedVoiceStage2(); });
}

void VoiceSettingsVC::sampleDone() {
  // A row without a cell needs no update here, as the cleared tappedVoiceState_ makes it idle when
  // it is next built.
  if (VoiceCell* cell = visibleCellForRow(tappedVoiceIndex_)) cell->setState(0);
  tappedVoiceState_ = 0;
}

void VoiceSettingsVC::shutOffVoiceCellsExcept(VoiceCell* except) {
  for (ui::TableViewCell* visible : tableView()->visibleCells()) {
    auto* cell = dynamic_cast<VoiceCell*>(visible);
    if (!cell || cell == except) continue;
    cell->setState(0);
    std::optional<ui::IndexPath> path = tableView()->indexPathForCell(cell);
    if (path && path->row == tappedVoiceIndex_) {
      tappedVoiceIndex_ = -1;
      tappedVoiceState_ = 0;
    }
  }
}

// Sizes the box from its text, at most 220 wide, with a 20 point margin on each side. Text
// measuring 200 by 60 gives a box of 240 by 100, placed at x 40 and y 190 in a 320 by 480 view.
void VoiceSettingsVC::createMessage(const std::string& text) {
  auto label = std::make_shared<ui::Label>();
  label->setTextColor(gfx::Color::whiteColor());
  label->setBackgroundColor(gfx::Color::clearColor());
  label->setFont(gfx::Font::boldSystemFontOfSize(16));
  // Zero lifts the line limit, so long text wraps within the 220 width instead of being cut to one
  // line.
  label->setNumberOfLines(0);
  label->setText(text);
  const gfx::Size size = label->sizeThatFits({220, 480});
  label->setFrame({20, 20, size.width, size.height});
  std::shared_ptr<gfx::Image> border = gfx::Image::imageNamed("AlertBorder.png");
  auto box =
      std::make_shared<ui::ImageView>(border ? border->stretchableImageWithLeftCapWidth_topCapHeight(15, 15) : nullptr);
  box->setOpaque(false);
  const gfx::Rect bounds = view()->bounds();
  const float w = size.width + 40, h = size.height + 40;
  box->setFrame({std::floor((bounds.size.width - w) / 2), std::floor((bounds.size.height - h) / 2), w, h});
  box->setTag(kMessageTag);
  box->addSubview(label);
  view()->addSubview(box);
}

void VoiceSettingsVC::viewWillAppear(bool) {
  reloadVoiceArray();
  // The tag test prevents a second box on top of one still showing.
  if (listedVoices_.empty() && !view()->viewWithTag(kMessageTag)) createMessage(LocStr("VoiceTutorial"));
  if (auto* nav = navigationController()) nav->navigationBar()->setBarStyle(ui::kBarStyleBlack);
  tableView()->reloadData();
}

void VoiceSettingsVC::viewDidAppear(bool) { Analytics::logEvent("vdaVoiceSettingsVC"); }

void VoiceSettingsVC::viewWillDisappear(bool) { TXVoice::stopPlaySample(); }

void VoiceSettingsVC::viewDidDisappear(bool) {
  // Removed on leaving, so that viewWillAppear decides afresh from the list whether the box is
  // needed.
  if (ui::View* message = view()->viewWithTag(kMessageTag)) message->removeFromSuperview();
}

}  // namespace kelvo
