/*
 * Describes Twitter to the shared automatic-message screens as one table of settings functions,
 * text keys and offered items. Both classes just pass a configuration made from that table to
 * their base, one for the overview of types and one for a single type. The table also creates the
 * detail screen, so the link between the two lives there.
 */
#include "social/twitter/TwitterTweetVC.h"

#include "social/twitter/Twitter.h"

namespace kelvo {

namespace {

// Built on first use and then shared. It holds functions, not values, so a setting is read when a
// screen asks for it.
const AutoMessageServiceScreens& screens() {
  static const AutoMessageServiceScreens s = [] {
    AutoMessageServiceScreens a;
    a.transport = kAutoMessageTransportTwitter;
    // The items the Twitter editor offers, in its order; no GPX link and no activity.
    a.offeredItems = {11, 0, 2, 3, 4, 5, 12, 9, 10, 18, 19, 7, 6, 1, 8, 20, 13, 14, 15, 21, 22, 23};
    a.charLimit = gTwitterMaxMessageLength;
    a.titleKey = "TwitterTweet";
    a.analyticsName = "TwitterTweetVC";
    a.resetKey = "TwitterResetAutoTweetSettings";
    a.resetMessageKey = "TwitterResetAutoTweetSettingsMessage";
    a.sampleTitleKey = "TwitterSampleTweet";
    a.detailAnalyticsName = "TwitterTweetDetailVC";
    // Start, stop, continue, done: the getters and setters must keep the same order, because they
    // are matched by position.
    a.sendOn = {Twitter::tweetOnStart, Twitter::tweetOnStop, Twitter::tweetOnContinue, Twitter::tweetOnDone};
    a.setSendOn = {Twitter::setTweetOnStart, Twitter::setTweetOnStop, Twitter::setTweetOnContinue,
                   Twitter::setTweetOnDone};
    a.itemList = Twitter::twitterGetItemListWithType;
    // The same four events, followed by the time and distance intervals, which have an interval ID
    // in place of a switch.
    a.setItemList = {Twitter::setTweetOnStartItems,        Twitter::setTweetOnStopItems,
                     Twitter::setTweetOnContinueItems,     Twitter::setTweetOnDoneItems,
                     Twitter::setTweetAtTimeIntervalItems, Twitter::setTweetAtDistanceIntervalItems};
    a.timeIntervalID = Twitter::tweetAtTimeInterval;
    a.setTimeIntervalID = Twitter::setTweetAtTimeInterval;
    a.distanceIntervalID = Twitter::tweetAtDistanceInterval;
    a.setDistanceIntervalID = Twitter::setTweetAtDistanceInterval;
    a.promptOnDone = Twitter::promptOnDone;
    a.setPromptOnDone = Twitter::setPromptOnDone;
    a.resetAutoSendSettings = Twitter::resetAutoTweetSettings;
    // Stored here and run later. The detail screen's constructor calls screens() itself, which
    // must not happen while the table is still being initialised.
    a.makeItemsVC = [](std::int32_t type, const std::string& title) -> std::shared_ptr<ui::ViewController> {
      return TwitterTweetDetailVC::initWithAutoMessageType_andTitle(type, title);
    };
    return a;
  }();
  return s;
}

}  // namespace

TwitterTweetVC::TwitterTweetVC() : AutoMessageSendVC(screens().sendVCConfig()) {}

TwitterTweetDetailVC::TwitterTweetDetailVC(std::int32_t autoMessageType, const std::string& title)
    : AutoMessageItemsVC(screens().itemsVCConfig(autoMessageType, title)) {}

std::shared_ptr<TwitterTweetDetailVC> TwitterTweetDetailVC::initWithAutoMessageType_andTitle(
    std::int32_t autoMessageType, const std::string& title) {
  return std::make_shared<TwitterTweetDetailVC>(autoMessageType, title);
}

}  // namespace kelvo
