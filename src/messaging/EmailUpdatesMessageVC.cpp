/*
 * Sets up the two screens for automatic e-mails: one for the message types, one for the items of a
 * single type. The screens' behaviour comes from their base classes; here they get a configuration
 * of text keys and callbacks. The callbacks go to EmailUpdates on every call, so no setting is
 * copied here and both screens work on the same values. The first screen opens the second through
 * makeItemsVC.
 */
#include "messaging/EmailUpdatesMessageVC.h"

#include "messaging/EmailUpdates.h"

namespace kelvo {

namespace {

AutoMessageSendVCConfig sendConfig() {
  AutoMessageSendVCConfig c;
  c.titleKey = "EmailUpdatesSend";
  c.analyticsName = "EmailUpdatesMessageVC";
  c.resetKey = "EmailUpdatesResetAutoSendSettings";
  c.resetMessageKey = "EmailUpdatesResetAutoSendSettingsMessage";
  c.sendType = [](std::int32_t type) { return EmailUpdates::sendType(type); };
  c.timeIntervalID = [] { return EmailUpdates::sendAtTimeInterval(); };
  c.distanceIntervalID = [] { return EmailUpdates::sendAtDistanceInterval(); };
  c.promptOnDone = [] { return EmailUpdates::promptOnDone(); };
  c.setPromptOnDone = [](bool on) { EmailUpdates::setPromptOnDone(on); };
  c.resetAutoSendSettings = [] { EmailUpdates::resetAutoSendSettings(); };
  c.makeItemsVC = [](std::int32_t type, const std::string& title) -> std::shared_ptr<ui::ViewController> {
    return std::make_shared<EmailUpdatesMessageDetailVC>(type, title);
  };
  return c;
}

// The callbacks capture type by value because they are called after this function has returned.
AutoMessageItemsVCConfig itemsConfig(std::int32_t type, const std::string& title) {
  AutoMessageItemsVCConfig c;
  c.transport = kAutoMessageTransportEmail;
  c.autoMessageType = type;
  c.title = title;
  c.sampleTitleKey = "EmailUpdatesSampleMessage";
  c.analyticsName = "EmailUpdatesMessageDetailVC";
  c.offeredItems = EmailUpdatesMessageDetailVC::kOfferedItems;
  // A type outside 0 to 5 reads as an empty list, and the setter below ignores it.
  c.itemList = [type] { return EmailUpdates::emailUpdatesGetItemListWithType(type).value_or(""); };
  c.setItemList = [type](const std::string& list) { EmailUpdates::setItemListWithType(type, list); };
  // Keeps the index in range: type 7, say, takes the label of type 0, while the callbacks still
  // pass on 7.
  c.controlTitleKey = AutoMessageSendVC::rowToName[type >= 0 && type <= 5 ? type : 0];
  // The interval types are on when their ID is not 0 and EmailUpdates::setSendType has no case for
  // them, so their control edits the ID; the rest get a switch.
  if (type == kAutoMessageTypeAtTimeInterval) {
    c.control = AutoMessageItemsVCConfig::kControlTimeInterval;
    c.intervalID = [] { return EmailUpdates::sendAtTimeInterval(); };
    c.setIntervalID = [](std::int32_t id) { EmailUpdates::setSendAtTimeInterval(id); };
  } else if (type == kAutoMessageTypeAtDistanceInterval) {
    c.control = AutoMessageItemsVCConfig::kControlDistanceInterval;
    c.intervalID = [] { return EmailUpdates::sendAtDistanceInterval(); };
    c.setIntervalID = [](std::int32_t id) { EmailUpdates::setSendAtDistanceInterval(id); };
  } else {
    c.control = AutoMessageItemsVCConfig::kControlSwitch;
    c.switchValue = [type] { return EmailUpdates::sendType(type); };
    c.setSwitchValue = [type](bool on) { EmailUpdates::setSendType(type, on); };
  }
  return c;
}

}  // namespace

// Holds every item that EmailUpdates::resetAutoSendSettings puts into its default lists; an item
// added there belongs here too. The vector is filled during static initialization, so a detail
// screen must not be created by another file's static object, which could find it empty.
const std::vector<std::int32_t> EmailUpdatesMessageDetailVC::kOfferedItems = {11, 0, 2, 3, 4,  5,  12, 9,  10, 18, 19,
                                                                              7,  6, 1, 8, 20, 14, 15, 17, 21, 22, 23};

EmailUpdatesMessageVC::EmailUpdatesMessageVC() : AutoMessageSendVC(sendConfig()) {}

EmailUpdatesMessageDetailVC::EmailUpdatesMessageDetailVC(std::int32_t autoMessageType, const std::string& title)
    : AutoMessageItemsVC(itemsConfig(autoMessageType, title)) {}

}  // namespace kelvo
