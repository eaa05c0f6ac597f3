#pragma once
// AnnouncementsVC and its container AnnouncementsNC: the Announcements tab. It
// edits the announcements row through the scheduler's class setters: the time
// and distance intervals (choosers), passing events, shorter wording, pausing
// the music, the volume, the ordered list of spoken items (always in editing
// mode: delete, drag to reorder, add through AnnouncementsChoiceVC), a test
// announcement and the voice (VoiceSettingsVC; no voice section with a
// Japanese interface). Every change is saved at once.

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/ui/ChooseVC.h"
#include "ns/PerformQueue.h"
#include "ui/NavigationController.h"
#include "ui/Slider.h"
#include "ui/Switch.h"
#include "ui/TableViewController.h"

namespace kelvo {

class AnnouncementsChoiceVC;

struct AnnouncementsChoiceVCDelegate {
  virtual ~AnnouncementsChoiceVCDelegate() = default;
  virtual void announcementsChoiceDelegateWillDisappear(AnnouncementsChoiceVC* choice) = 0;
};

// The settings row of a table row: rows 0 to 4 themselves, the rest 5 (the volume).
std::int32_t settingsIndexFromRow(std::int32_t row);

class AnnouncementsVC : public ui::TableViewController, public ChooseVCDelegate, public AnnouncementsChoiceVCDelegate {
  KELVO_CLASS(AnnouncementsVC, ui::TableViewController)
 public:
  AnnouncementsVC();
  ~AnnouncementsVC() override;

  const std::vector<std::int32_t>& itemNumberArray() const { return itemNumberArray_; }
  ui::Slider* volumeSlider() const { return volumeSlider_.get(); }
  void switchChanged(ui::Switch* sender);
  void sliderChanged(ui::Slider* sender);
  void testAnnouncements();
  // The item's localised name (AnnouncementItem + its name).
  static std::string nameForItemNumber(std::int32_t item);

  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  std::optional<std::int32_t> numberOfSectionsInTableView(ui::TableView*) override;
  std::int32_t tableView_numberOfRowsInSection(ui::TableView*, std::int32_t section) override;
  std::optional<std::string> tableView_titleForHeaderInSection(ui::TableView*, std::int32_t section) override;
  std::shared_ptr<ui::TableViewCell> tableView_cellForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
  // An item's name on two lines beside the editing controls makes its row taller.
  std::optional<float> tableView_heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
  std::optional<ui::IndexPath> tableView_willSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
  void tableView_didSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
  std::optional<bool> tableView_canEditRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
  std::optional<bool> tableView_canMoveRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
  std::optional<ui::TableViewCellEditingStyle> tableView_editingStyleForRowAtIndexPath(ui::TableView*,
                                                                                       const ui::IndexPath&) override;
  std::optional<bool> tableView_shouldIndentWhileEditingRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
  void tableView_commitEditingStyle_forRowAtIndexPath(ui::TableView*, ui::TableViewCellEditingStyle,
                                                      const ui::IndexPath&) override;
  std::optional<ui::IndexPath> tableView_targetIndexPathForMoveFromRowAtIndexPath_toProposedIndexPath(
      ui::TableView*, const ui::IndexPath& from, const ui::IndexPath& proposed) override;
  void tableView_moveRowAtIndexPath_toIndexPath(ui::TableView*, const ui::IndexPath& from,
                                                const ui::IndexPath& to) override;

  int chooseVCNumberOfRows(ChooseVC* chooser) override;
  bool chooseVC_selectionForRow(ChooseVC* chooser, int row) override;
  void chooseVC_setSelectionForRow(ChooseVC* chooser, int row) override;
  std::optional<std::string> chooseVC_nameForRow(ChooseVC* chooser, int row) override;
  void announcementsChoiceDelegateWillDisappear(AnnouncementsChoiceVC* choice) override;

 private:
  bool japanese() const;
  void pushChoice();
  void saveItemList();

  std::vector<std::int32_t> itemNumberArray_;
  std::shared_ptr<ChooseVC> chooseVCEveryTimeInterval_, chooseVCEveryDistanceInterval_;
  std::shared_ptr<AnnouncementsChoiceVC> choice_;
  std::shared_ptr<ui::Slider> volumeSlider_;
  ns::PerformQueue perform_;
};

// One item number offered by the chooser.
struct AnnouncementNumber {
  std::int32_t value = 0;
  // Localised comparison of the two items' names (<0, 0, >0).
  int compareAnnouncementNameForAnnouncementNumber(const AnnouncementNumber& other) const;
};

// The item chooser: every item but the climb speed (10), by name. A tap picks one and goes back.
class AnnouncementsChoiceVC : public ui::TableViewController {
  KELVO_CLASS(AnnouncementsChoiceVC, ui::TableViewController)
 public:
  AnnouncementsChoiceVC();

  AnnouncementsChoiceVCDelegate* delegate() const { return delegate_; }
  void setDelegate(AnnouncementsChoiceVCDelegate* delegate) { delegate_ = delegate; }
  // −1 until a choice.
  std::int32_t announcementID() const { return announcementID_; }
  const std::vector<AnnouncementNumber>& announcementNumbers() const { return announcementNumbers_; }

  void viewWillDisappear(bool animated) override;
  std::optional<std::int32_t> numberOfSectionsInTableView(ui::TableView*) override { return 1; }
  std::int32_t tableView_numberOfRowsInSection(ui::TableView*, std::int32_t section) override;
  std::shared_ptr<ui::TableViewCell> tableView_cellForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
  void tableView_didSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;

 private:
  std::vector<AnnouncementNumber> announcementNumbers_;
  AnnouncementsChoiceVCDelegate* delegate_ = nullptr;
  std::int32_t announcementID_ = -1;
};

// Made with its root screen.
class AnnouncementsNC : public ui::NavigationController {
  KELVO_CLASS(AnnouncementsNC, ui::NavigationController)
 public:
  AnnouncementsNC();
};

}  // namespace kelvo
