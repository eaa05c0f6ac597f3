/*
 * Supplies the Facebook half of the shared automatic-message screens. screens() builds one table
 * of limits, text keys and TXFacebook functions, and both constructors derive their base class
 * configuration from it. The table holds the accessors themselves, so the shared screens can read
 * and write the settings when they need them. The send screen reaches the detail screen through
 * makeItemsVC.
 */
#include "social/facebook/FacebookPostVC.h"

#include "social/facebook/TXFacebook.h"

namespace kelvo {

namespace {

const AutoMessageServiceScreens& screens() {
  // Built on the first call and shared afterwards, so plain values such as the character limit are
  // taken once.
  static const AutoMessageServiceScreens s = [] {
    AutoMessageServiceScreens a;
    a.transport = kAutoMessageTransportFacebook;
    // The items the Facebook editor offers, in its order: no GPX link.
    a.offeredItems = {11, 0, 2, 3, 4, 5, 12, 9, 10, 18, 19, 7, 6, 1, 8, 20, 13, 14, 15, 21, 22, 23};
    a.charLimit = gFacebookMaxMessageLength;
    a.titleKey = "FacebookPost";
    a.analyticsName = "FacebookPostVC";
    a.resetKey = "FacebookResetAutoPostSettings";
    a.resetMessageKey = "FacebookResetAutoPostSettingsMessage";
    a.sampleTitleKey = "FacebookSamplePost";
    a.detailAnalyticsName = "FacebookPostDetailVC";
    // Getters and setters run in the same order: start, stop, continue, done. Keep the two lists
    // in step.
    a.sendOn = {TXFacebook::postOnStart, TXFacebook::postOnStop, TXFacebook::postOnContinue, TXFacebook::postOnDone};
    a.setSendOn = {TXFacebook::setPostOnStart, TXFacebook::setPostOnStop, TXFacebook::setPostOnContinue,
                   TXFacebook::setPostOnDone};
    // Reading goes through one function that takes the type, while writing has a function per
    // type: the four events, then the time and distance intervals.
    a.itemList = TXFacebook::facebookGetItemListWithType;
    a.setItemList = {TXFacebook::setPostOnStartItems,        TXFacebook::setPostOnStopItems,
                     TXFacebook::setPostOnContinueItems,     TXFacebook::setPostOnDoneItems,
                     TXFacebook::setPostAtTimeIntervalItems, TXFacebook::setPostAtDistanceIntervalItems};
    a.timeIntervalID = TXFacebook::postAtTimeInterval;
    a.setTimeIntervalID = TXFacebook::setPostAtTimeInterval;
    a.distanceIntervalID = TXFacebook::postAtDistanceInterval;
    a.setDistanceIntervalID = TXFacebook::setPostAtDistanceInterval;
    a.promptOnDone = TXFacebook::promptOnDone;
    a.setPromptOnDone = TXFacebook::setPromptOnDone;
    a.resetAutoSendSettings = TXFacebook::resetAutoPostSettings;
    // Stored here and run later: the detail constructor calls screens() itself, and entering it
    // again while s is being initialised would be undefined behaviour.
    a.makeItemsVC = [](std::int32_t type, const std::string& title) -> std::shared_ptr<ui::ViewController> {
      return FacebookPostDetailVC::initWithAutoMessageType_andTitle(type, title);
    };
    return a;
  }();
  return s;
}

}  // namespace

FacebookPostVC::FacebookPostVC() : AutoMessageSendVC(screens().sendVCConfig()) {}

FacebookPostDetailVC::FacebookPostDetailVC(std::int32_t autoMessageType, const std::string& title)
    : AutoMessageItemsVC(screens().itemsVCConfig(autoMessageType, title)) {}

std::shared_ptr<FacebookPostDetailVC> FacebookPostDetailVC::initWithAutoMessageType_andTitle(
    std::int32_t autoMessageType, const std::string& title) {
  return std::make_shared<FacebookPostDetailVC>(autoMessageType, title);
}

}  // namespace kelvo
