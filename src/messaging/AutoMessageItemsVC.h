#pragma once
// The item-editor pair every automatic message transport shares.
//
// AutoMessageSendVC lists the six message types with their on/off state or
// interval, the prompt-on-done switch and a reset; tapping a type opens the
// transport's item editor. AutoMessageItemsVC edits one type: its switch or
// interval (optional), its ordered item list, and a live sample built from
// sample values, with the characters left when the transport has a limit.
//
// Neither screen knows a transport's settings: the transport's subclass fills
// in a configuration of getters and setters. Every change is stored at once;
// there is no save step.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/ui/ChooseVC.h"
#include "messaging/AutoMessage.h"
#include "ns/PerformQueue.h"
#include "ui/AlertView.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/TableView.h"
#include "ui/TableViewController.h"
#include "ui/ViewController.h"

namespace kelvo {

struct AutoMessageItemsVCConfig {
  enum Control { kControlNone, kControlSwitch, kControlTimeInterval, kControlDistanceInterval };

  // The sample's transport and type.
  std::int32_t transport = 0;
  std::int32_t autoMessageType = 0;
  std::string title;
  // The sample's header label.
  std::string sampleTitleKey;
  // Without the "vda" prefix; also the cell identifiers' prefix.
  std::string analyticsName;
  // The items the chooser offers (listed by name).
  std::vector<std::int32_t> offeredItems;
  std::function<std::string()> itemList;
  std::function<void(const std::string&)> setItemList;
  // Characters left are counted against it; 0: no limit and an empty counter.
  std::int32_t charLimit = 0;
  // The upper table (the sample) takes this part of the height plus 40 points.
  float upperHeightFraction = 0.5f;

  // The upper table's first section: the type's switch or interval, or none.
  Control control = kControlNone;
  std::string controlTitleKey;
  std::function<bool()> switchValue;
  std::function<void(bool)> setSwitchValue;
  std::function<std::int32_t()> intervalID;
  std::function<void(std::int32_t)> setIntervalID;
};

class AutoMessageItemsVC : public ui::ViewController,
                           public ui::TableViewDataSource,
                           public ui::TableViewDelegate,
                           public ChooseVCDelegate {
  KELVO_CLASS(AutoMessageItemsVC, ui::ViewController)
 public:
  explicit AutoMessageItemsVC(AutoMessageItemsVCConfig config);
  ~AutoMessageItemsVC() override;

  const AutoMessageItemsVCConfig& config() const { return config_; }
  std::int32_t autoMessageType() const { return config_.autoMessageType; }
  const std::vector<std::int32_t>& itemNumberArray() const { return itemNumberArray_; }
  const std::vector<AutoMessageItem>& autoMessageItemArray() const { return autoMessageItemArray_; }
  AutoMessage* autoMessage() const { return autoMessage_.get(); }
  ui::TableView* controlTableView() const { return controlTableView_.get(); }
  ui::TableView* choiceTableView() const { return choiceTableView_.get(); }
  ui::Label* countLabel() const { return countLabel_.get(); }

  // Opens the item chooser (the Add button, the add row or its insert control).
  void addItem();
  void updateSample();
  // Recolours the item rows: red from the sample's first omitted item on.
  void updateCellColors();

  void loadView() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;

  std::optional<std::int32_t> numberOfSectionsInTableView(ui::TableView*) override;
  std::int32_t tableView_numberOfRowsInSection(ui::TableView*, std::int32_t section) override;
  std::shared_ptr<ui::TableViewCell> tableView_cellForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
  std::optional<bool> tableView_canEditRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
  std::optional<bool> tableView_canMoveRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
  void tableView_commitEditingStyle_forRowAtIndexPath(ui::TableView*, ui::TableViewCellEditingStyle,
                                                      const ui::IndexPath&) override;
  void tableView_moveRowAtIndexPath_toIndexPath(ui::TableView*, const ui::IndexPath&, const ui::IndexPath&) override;
  std::optional<float> tableView_heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
  std::optional<float> tableView_heightForHeaderInSection(ui::TableView*, std::int32_t) override;
  std::shared_ptr<ui::View> tableView_viewForHeaderInSection(ui::TableView*, std::int32_t) override;
  std::optional<ui::IndexPath> tableView_willSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
  void tableView_didSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
  std::optional<ui::TableViewCellEditingStyle> tableView_editingStyleForRowAtIndexPath(ui::TableView*,
                                                                                       const ui::IndexPath&) override;
  std::optional<ui::IndexPath> tableView_targetIndexPathForMoveFromRowAtIndexPath_toProposedIndexPath(
      ui::TableView*, const ui::IndexPath& from, const ui::IndexPath& proposed) override;

  int chooseVCNumberOfRows(ChooseVC*) override;
  bool chooseVC_selectionForRow(ChooseVC*, int row) override;
  void chooseVC_setSelectionForRow(ChooseVC*, int row) override;
  std::optional<std::string> chooseVC_nameForRow(ChooseVC*, int row) override;

 protected:
  // The edited list from its stored setting, and back.
  void getItems();
  void storeItems();

 private:
  bool hasControl() const { return config_.control != AutoMessageItemsVCConfig::kControlNone; }
  std::int32_t sampleSection() const { return hasControl() ? 1 : 0; }
  void layoutTables();
  std::string sampleText();

  AutoMessageItemsVCConfig config_;
  std::shared_ptr<AutoMessage> autoMessage_;
  std::vector<std::int32_t> itemNumberArray_;
  std::vector<AutoMessageItem> autoMessageItemArray_;
  std::map<std::int32_t, AutoMessageItem> autoMessageItemDict_;
  std::shared_ptr<ui::TableView> controlTableView_, choiceTableView_;
  std::shared_ptr<ui::ImageView> edgeView_;
  std::shared_ptr<ui::View> headerView_;
  std::shared_ptr<ui::Label> headerLabel_, countLabel_;
  // The open chooser: the items, or the interval. Not owned: the navigation stack
  // may free it before this screen.
  std::weak_ptr<ChooseVC> chooseItemsVC_;
  bool choosingItems_ = false;
  ns::PerformQueue perform_;
};

struct AutoMessageSendVCConfig {
  std::string titleKey;
  std::string analyticsName;
  std::string resetKey;
  std::string resetMessageKey;
  // The send flags of the four events (types 0-3).
  std::function<bool(std::int32_t type)> sendType;
  std::function<std::int32_t()> timeIntervalID;
  std::function<std::int32_t()> distanceIntervalID;
  std::function<bool()> promptOnDone;
  std::function<void(bool)> setPromptOnDone;
  std::function<void()> resetAutoSendSettings;
  // The item editor of a type, titled with its row's text.
  std::function<std::shared_ptr<ui::ViewController>(std::int32_t type, const std::string& title)> makeItemsVC;
};

class AutoMessageSendVC : public ui::TableViewController, public ui::AlertViewDelegate {
  KELVO_CLASS(AutoMessageSendVC, ui::TableViewController)
 public:
  // The row keys of the six types.
  static const char* const rowToName[6];

  explicit AutoMessageSendVC(AutoMessageSendVCConfig config);
  ~AutoMessageSendVC() override;

  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;

  std::optional<std::int32_t> numberOfSectionsInTableView(ui::TableView*) override { return 3; }
  std::int32_t tableView_numberOfRowsInSection(ui::TableView*, std::int32_t section) override;
  std::shared_ptr<ui::TableViewCell> tableView_cellForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
  std::optional<ui::IndexPath> tableView_willSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
  void tableView_didSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
  void alertView_clickedButtonAtIndex(ui::AlertView*, std::int32_t buttonIndex) override;

  ui::AlertView* resetAlert() const { return resetAlert_.get(); }

 private:
  AutoMessageSendVCConfig config_;
  std::shared_ptr<ui::AlertView> resetAlert_;
};

// One service's automatic-message settings as its two screens reach them: the
// services' screens differ only in these.
struct AutoMessageServiceScreens {
  std::int32_t transport = 0;
  std::vector<std::int32_t> offeredItems;
  std::int32_t charLimit = 0;
  // The types overview's texts, then the item editor's.
  std::string titleKey, analyticsName, resetKey, resetMessageKey;
  std::string sampleTitleKey, detailAnalyticsName;
  // Types 0-3: whether the event sends; types 0-5: the item lists.
  std::array<bool (*)(), 4> sendOn{};
  std::array<void (*)(bool), 4> setSendOn{};
  std::optional<std::string> (*itemList)(std::int32_t type) = nullptr;
  std::array<void (*)(const std::string&), 6> setItemList{};
  std::int32_t (*timeIntervalID)() = nullptr;
  void (*setTimeIntervalID)(std::int32_t) = nullptr;
  std::int32_t (*distanceIntervalID)() = nullptr;
  void (*setDistanceIntervalID)(std::int32_t) = nullptr;
  bool (*promptOnDone)() = nullptr;
  void (*setPromptOnDone)(bool) = nullptr;
  void (*resetAutoSendSettings)() = nullptr;
  std::function<std::shared_ptr<ui::ViewController>(std::int32_t type, const std::string& title)> makeItemsVC;

  AutoMessageSendVCConfig sendVCConfig() const;
  AutoMessageItemsVCConfig itemsVCConfig(std::int32_t type, const std::string& title) const;
};

}  // namespace kelvo
