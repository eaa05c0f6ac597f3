/*
 * Carries the recorder's calls out to the parts of the application around it, so that recording
 * code needs to know only the RideNeighbours::Host interface. Start, stop and done fan out to the
 * announcements and the message senders; the questions are answered from the screens, senders and
 * settings that own the answer. The one object holds no state and must be registered before the
 * recorder can reach it.
 */
#include "app/RideNeighboursHost.h"

#include "announcements/Announcements.h"
#include "history/CalendarSettings.h"
#include "history/LeaderboardView.h"
#include "history/RegisterVC.h"
#include "messaging/AutoMessage.h"
#include "messaging/EmailUpdates.h"
#include "messaging/ShareVC.h"
#include "recording/RideNeighbours.h"
#include "runscreen/GraphsVC.h"
#include "runscreen/MapVC.h"
#include "runscreen/RunVC.h"
#include "social/dailymile/Dailymile.h"
#include "social/facebook/TXFacebook.h"
#include "social/twitter/Twitter.h"
#include "storage/Run.h"
#include "transfer/RunKML.h"

namespace kelvo {
namespace {

class KelvoRideNeighboursHost final : public RideNeighbours::Host {
 public:
  void updateVCs() override {
    RunVC::update();
    MapVC::update();
    GraphsVC::update();
  }

  // Whether this start continues an earlier ride goes to the message senders alone; the
  // announcements get no such flag.
  void startRun(bool continued) override {
    Announcements::startRun();
    AutoMessage::startRun(continued);
    Twitter::startRun(continued);
    TXFacebook::startRun(continued);
    EmailUpdates::startRun(continued);
    Dailymile::startRun(continued);
  }

  void stopRun() override {
    Announcements::stopRun();
    AutoMessage::stopRun();
    Twitter::stopRun();
    TXFacebook::stopRun();
    EmailUpdates::stopRun();
    Dailymile::stopRun();
  }

  // The announcements hear of the end in either case. With `autoSend` false the four senders are
  // not called at all, whatever `send` says; with it true they are called even when `send` is
  // false, and are handed that answer.
  void doneRun(bool autoSend, bool send) override {
    Announcements::doneRun();
    if (autoSend) {
      Twitter::doneRunWithTweet(send);
      TXFacebook::doneRunWithPost(send);
      EmailUpdates::doneRunWithSend(send);
      Dailymile::doneRunWithSend(send);
    }
  }

  std::optional<std::string> runDoneToEmailAddr() override { return RegisterVC::runDoneToEmailAddr(); }

  bool calendarSyncEnabled() override {
    return CalendarSettings::syncEnabled() && CalendarSettings::osSupportsCalendar();
  }

  bool messagesHaveMapLink() override {
    return Twitter::twitterAnyEnabledAutoMessageTypeHasMapLink() ||
           TXFacebook::facebookAnyEnabledAutoMessageTypeHasMapLink() ||
           EmailUpdates::emailUpdatesAnyEnabledAutoMessageTypeHasMapLink() ||
           Dailymile::dailymileAnyEnabledAutoMessageTypeHasMapLink();
  }

  bool calendarHasMapLink() override {
    return CalendarSettings::calendarSettingsTitleHasMapLink() || CalendarSettings::calendarSettingsNoteHasMapLink();
  }

  std::string mapLinkURLForRun(std::int32_t runID) override {
    return Run::googleMapsURLForRun_fileType(runID, RunKML::fileType());
  }

  void mapLinkUpdate() override { AutoMessage::mapLinkUpdate(); }
  void urlShortened() override { AutoMessage::urlShortened(); }

  std::shared_ptr<ui::View> leaderboardViewWithRouteID(std::int32_t routeID) override {
    return std::make_shared<LeaderboardView>(routeID);
  }

  bool shareForOnDoneWithRunID(std::int32_t runID) override { return ShareVC::shareForOnDoneWithRunID(runID); }
};

}  // namespace

void registerRideNeighboursHost() {
  // Being static, the object lives until the process exits, which the bare pointer given to
  // setHost needs. A second call hands over the same object.
  static KelvoRideNeighboursHost host;
  RideNeighbours::setHost(&host);
}

}  // namespace kelvo
