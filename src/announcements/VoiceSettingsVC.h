#pragma once
// VoiceSettingsVC: the screen on which the user picks the speech voice. Every
// known voice is a row with its flag, name and description; the selected one
// has a check mark, one not installed a download icon. A tap offers Select,
// Play and Reinstall (installed) or Install and Play; the flag button on a row
// plays the voice's sample, a second tap stops it. TXVoice does all the voice
// work; the screen follows its notifications. Pushed from the announcement
// settings and the social networks' settings.

#include <cstdint>
#include <memory>
#include <vector>

#include "ns/PerformQueue.h"
#include "ui/ActionSheet.h"
#include "ui/ActivityIndicatorView.h"
#include "ui/Button.h"
#include "ui/TableViewCell.h"
#include "ui/TableViewController.h"

namespace kelvo {

class TXVoice;
class VoiceCell;

struct VoiceCellDelegate {
  virtual ~VoiceCellDelegate() = default;
  virtual void stateChangedForVoiceCell(VoiceCell* cell) = 0;
};

// A subtitle cell with the flag button at its left (a spinner over it while busy)
// and its own accessory view inside the content view.
class VoiceCell : public ui::TableViewCell {
  KELVO_CLASS(VoiceCell, ui::TableViewCell)
 public:
  VoiceCell(const std::string& reuseIdentifier, VoiceCellDelegate* delegate);

  // Title the name, subtitle the description, state idle. Not retained.
  void setVoice(TXVoice* voice);
  TXVoice* voice() const { return voice_; }
  // 0 idle (the locale's flag), 1 busy (spinner and stop image); other values are only stored.
  void setState(std::int32_t state);
  std::int32_t state() const { return state_; }
  // Replaces the accessory view kept in the content view (nullptr removes it).
  void setAccessoryView(std::shared_ptr<ui::View> view);
  const std::shared_ptr<ui::View>& voiceAccessoryView() const { return accessoryView_; }
  // "<region>Flag.png", the region of the voice's locale in lower case ("en_US": usFlag.png).
  std::shared_ptr<gfx::Image> imageForLocale() const;
  std::string imageNameForLocale() const;
  void buttonTapped();
  ui::Button* button() const { return button_.get(); }
  ui::ActivityIndicatorView* activityIndicator() const { return activityIndicator_.get(); }
  void setDelegate(VoiceCellDelegate* delegate) { delegate_ = delegate; }

  void prepareForReuse() override;
  void layoutSubviews() override;

 private:
  VoiceCellDelegate* delegate_ = nullptr;
  std::int32_t state_ = 0;
  TXVoice* voice_ = nullptr;
  std::shared_ptr<ui::View> accessoryView_;
  std::shared_ptr<ui::Button> button_;
  std::shared_ptr<ui::ActivityIndicatorView> activityIndicator_;
};

class VoiceSettingsVC : public ui::TableViewController, public ui::ActionSheetDelegate, public VoiceCellDelegate {
  KELVO_CLASS(VoiceSettingsVC, ui::TableViewController)
 public:
  // Observes the voices' notifications, builds the list and asks for the catalogue.
  VoiceSettingsVC();
  ~VoiceSettingsVC() override;

  void reloadVoiceArray();
  void remoteDataLoaded();
  void reloadTableData();
  void sampleDone();
  void playTappedVoice();
  void playTappedVoiceStage2();
  // Every visible row cell but this one goes idle.
  void shutOffVoiceCellsExcept(VoiceCell* cell);

  const std::vector<std::shared_ptr<TXVoice>>& listedVoices() const { return listedVoices_; }
  std::int32_t tappedVoiceIndex() const { return tappedVoiceIndex_; }
  std::int32_t tappedVoiceState() const { return tappedVoiceState_; }
  ui::ActionSheet* actionSheet() const { return actionSheet_.get(); }

  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  std::optional<std::int32_t> numberOfSectionsInTableView(ui::TableView*) override { return 1; }
  std::int32_t tableView_numberOfRowsInSection(ui::TableView*, std::int32_t section) override;
  std::shared_ptr<ui::TableViewCell> tableView_cellForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
  void tableView_didSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
  void actionSheet_clickedButtonAtIndex(ui::ActionSheet* sheet, std::int32_t buttonIndex) override;
  void stateChangedForVoiceCell(VoiceCell* cell) override;

 private:
  VoiceCell* visibleCellForRow(std::int32_t row) const;
  void createMessage(const std::string& text);

  std::vector<std::shared_ptr<TXVoice>> listedVoices_;
  std::int32_t tappedVoiceIndex_ = -1;
  std::int32_t tappedVoiceState_ = 0;
  std::shared_ptr<ui::ActionSheet> actionSheet_;
  ns::PerformQueue perform_;
};

}  // namespace kelvo
