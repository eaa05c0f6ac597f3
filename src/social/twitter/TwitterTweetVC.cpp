#include "social/twitter/TwitterTweetVC.h"

#include "social/twitter/Twitter.h"

namespace kelvo {

namespace {

// The items the Twitter editor offers, in its order; no GPX link and no activity.
const std::vector<std::int32_t> kOfferedItems = {11, 0, 2, 3, 4,  5,  12, 9,  10, 18, 19,
                                                 7,  6, 1, 8, 20, 13, 14, 15, 21, 22, 23};

bool flag(std::int32_t type) {
  switch (type) {
    case 0: return Twitter::tweetOnStart();
    case 1: return Twitter::tweetOnStop();
    case 2: return Twitter::tweetOnContinue();
    case 3: return Twitter::tweetOnDone();
    default: return false;
  }
}

void setFlag(std::int32_t type, bool on) {
  switch (type) {
    case 0: return Twitter::setTweetOnStart(on);
    case 1: return Twitter::setTweetOnStop(on);
    case 2: return Twitter::setTweetOnContinue(on);
    case 3: return Twitter::setTweetOnDone(on);
    default: return;
  }
}

void setItems(std::int32_t type, const std::string& list) {
  switch (type) {
    case 0: return Twitter::setTweetOnStartItems(list);
    case 1: return Twitter::setTweetOnStopItems(list);
    case 2: return Twitter::setTweetOnContinueItems(list);
    case 3: return Twitter::setTweetOnDoneItems(list);
    case 4: return Twitter::setTweetAtTimeIntervalItems(list);
    case 5: return Twitter::setTweetAtDistanceIntervalItems(list);
    default: return;
  }
}

AutoMessageSendVCConfig sendConfig() {
  AutoMessageSendVCConfig c;
  c.titleKey = "TwitterTweet";
  c.analyticsName = "TwitterTweetVC";
  c.resetKey = "TwitterResetAutoTweetSettings";
  c.resetMessageKey = "TwitterResetAutoTweetSettingsMessage";
  c.sendType = flag;
  c.timeIntervalID = [] { return Twitter::tweetAtTimeInterval(); };
  c.distanceIntervalID = [] { return Twitter::tweetAtDistanceInterval(); };
  c.promptOnDone = [] { return Twitter::promptOnDone(); };
  c.setPromptOnDone = [](bool on) { Twitter::setPromptOnDone(on); };
  c.resetAutoSendSettings = [] { Twitter::resetAutoTweetSettings(); };
  c.makeItemsVC = [](std::int32_t type, const std::string& title) -> std::shared_ptr<ui::ViewController> {
    return TwitterTweetDetailVC::initWithAutoMessageType_andTitle(type, title);
  };
  return c;
}

AutoMessageItemsVCConfig itemsConfig(std::int32_t type, const std::string& title) {
  AutoMessageItemsVCConfig c;
  c.transport = kAutoMessageTransportTwitter;
  c.autoMessageType = type;
  c.title = title;
  c.sampleTitleKey = "TwitterSampleTweet";
  c.analyticsName = "TwitterTweetDetailVC";
  c.offeredItems = kOfferedItems;
  c.itemList = [type] { return Twitter::twitterGetItemListWithType(type).value_or(""); };
  c.setItemList = [type](const std::string& list) { setItems(type, list); };
  c.charLimit = gTwitterMaxMessageLength;
  if (type <= 3) {
    c.control = AutoMessageItemsVCConfig::kControlSwitch;
    c.controlTitleKey = AutoMessageSendVC::kRowToName[type];
    c.switchValue = [type] { return flag(type); };
    c.setSwitchValue = [type](bool on) { setFlag(type, on); };
  } else if (type == 4) {
    c.control = AutoMessageItemsVCConfig::kControlTimeInterval;
    c.controlTitleKey = "AutoMessageAtTimeInterval";
    c.intervalID = [] { return Twitter::tweetAtTimeInterval(); };
    c.setIntervalID = [](std::int32_t id) { Twitter::setTweetAtTimeInterval(id); };
  } else {
    c.control = AutoMessageItemsVCConfig::kControlDistanceInterval;
    c.controlTitleKey = "AutoMessageAtDistanceInterval";
    c.intervalID = [] { return Twitter::tweetAtDistanceInterval(); };
    c.setIntervalID = [](std::int32_t id) { Twitter::setTweetAtDistanceInterval(id); };
  }
  return c;
}

}  // namespace

TwitterTweetVC::TwitterTweetVC() : AutoMessageSendVC(sendConfig()) {}

TwitterTweetDetailVC::TwitterTweetDetailVC(std::int32_t autoMessageType, const std::string& title)
    : AutoMessageItemsVC(itemsConfig(autoMessageType, title)) {}

std::shared_ptr<TwitterTweetDetailVC> TwitterTweetDetailVC::initWithAutoMessageType_andTitle(
    std::int32_t autoMessageType, const std::string& title) {
  return std::make_shared<TwitterTweetDetailVC>(autoMessageType, title);
}

}  // namespace kelvo
