#include "social/facebook/FacebookPostVC.h"

#include "social/facebook/TXFacebook.h"

namespace kelvo {

namespace {

// The items the Facebook editor offers, in its order: no GPX link.
const std::vector<std::int32_t> kOfferedItems = {11, 0, 2, 3, 4,  5,  12, 9,  10, 18, 19,
                                                 7,  6, 1, 8, 20, 13, 14, 15, 21, 22, 23};

bool flag(std::int32_t type) {
  switch (type) {
    case 0: return TXFacebook::postOnStart();
    case 1: return TXFacebook::postOnStop();
    case 2: return TXFacebook::postOnContinue();
    case 3: return TXFacebook::postOnDone();
    default: return false;
  }
}

void setFlag(std::int32_t type, bool on) {
  switch (type) {
    case 0: return TXFacebook::setPostOnStart(on);
    case 1: return TXFacebook::setPostOnStop(on);
    case 2: return TXFacebook::setPostOnContinue(on);
    case 3: return TXFacebook::setPostOnDone(on);
    default: return;
  }
}

void setItems(std::int32_t type, const std::string& list) {
  switch (type) {
    case 0: return TXFacebook::setPostOnStartItems(list);
    case 1: return TXFacebook::setPostOnStopItems(list);
    case 2: return TXFacebook::setPostOnContinueItems(list);
    case 3: return TXFacebook::setPostOnDoneItems(list);
    case 4: return TXFacebook::setPostAtTimeIntervalItems(list);
    case 5: return TXFacebook::setPostAtDistanceIntervalItems(list);
    default: return;
  }
}

AutoMessageSendVCConfig sendConfig() {
  AutoMessageSendVCConfig c;
  c.titleKey = "FacebookPost";
  c.analyticsName = "FacebookPostVC";
  c.resetKey = "FacebookResetAutoPostSettings";
  c.resetMessageKey = "FacebookResetAutoPostSettingsMessage";
  c.sendType = flag;
  c.timeIntervalID = [] { return TXFacebook::postAtTimeInterval(); };
  c.distanceIntervalID = [] { return TXFacebook::postAtDistanceInterval(); };
  c.promptOnDone = [] { return TXFacebook::promptOnDone(); };
  c.setPromptOnDone = [](bool on) { TXFacebook::setPromptOnDone(on); };
  c.resetAutoSendSettings = [] { TXFacebook::resetAutoPostSettings(); };
  c.makeItemsVC = [](std::int32_t type, const std::string& title) -> std::shared_ptr<ui::ViewController> {
    return FacebookPostDetailVC::initWithAutoMessageType_andTitle(type, title);
  };
  return c;
}

AutoMessageItemsVCConfig itemsConfig(std::int32_t type, const std::string& title) {
  AutoMessageItemsVCConfig c;
  c.transport = kAutoMessageTransportFacebook;
  c.autoMessageType = type;
  c.title = title;
  c.sampleTitleKey = "FacebookSamplePost";
  c.analyticsName = "FacebookPostDetailVC";
  c.offeredItems = kOfferedItems;
  c.itemList = [type] { return TXFacebook::facebookGetItemListWithType(type).value_or(""); };
  c.setItemList = [type](const std::string& list) { setItems(type, list); };
  c.charLimit = gFacebookMaxMessageLength;
  if (type <= 3) {
    c.control = AutoMessageItemsVCConfig::kControlSwitch;
    c.controlTitleKey = AutoMessageSendVC::kRowToName[type];
    c.switchValue = [type] { return flag(type); };
    c.setSwitchValue = [type](bool on) { setFlag(type, on); };
  } else if (type == 4) {
    c.control = AutoMessageItemsVCConfig::kControlTimeInterval;
    c.controlTitleKey = "AutoMessageAtTimeInterval";
    c.intervalID = [] { return TXFacebook::postAtTimeInterval(); };
    c.setIntervalID = [](std::int32_t id) { TXFacebook::setPostAtTimeInterval(id); };
  } else {
    c.control = AutoMessageItemsVCConfig::kControlDistanceInterval;
    c.controlTitleKey = "AutoMessageAtDistanceInterval";
    c.intervalID = [] { return TXFacebook::postAtDistanceInterval(); };
    c.setIntervalID = [](std::int32_t id) { TXFacebook::setPostAtDistanceInterval(id); };
  }
  return c;
}

}  // namespace

FacebookPostVC::FacebookPostVC() : AutoMessageSendVC(sendConfig()) {}

FacebookPostDetailVC::FacebookPostDetailVC(std::int32_t autoMessageType, const std::string& title)
    : AutoMessageItemsVC(itemsConfig(autoMessageType, title)) {}

std::shared_ptr<FacebookPostDetailVC> FacebookPostDetailVC::initWithAutoMessageType_andTitle(
    std::int32_t autoMessageType, const std::string& title) {
  return std::make_shared<FacebookPostDetailVC>(autoMessageType, title);
}

}  // namespace kelvo
