// Sending automatic messages: start messages that carry the map link wait for
// the ride's short link; the ride's map file on the sharing server is kept
// fresh while a ride is on (AutoMessageGlobals).
#include <algorithm>

#include "foundation/Applog.h"
#include "foundation/Globals.h"
#include "foundation/NeighbourCalls.h"
#include "messaging/AutoMessage.h"
#include "messaging/EmailUpdates.h"
#include "ns/Timer.h"
#include "recording/Model.h"
#include "social/dailymile/Dailymile.h"
#include "social/facebook/TXFacebook.h"
#include "social/twitter/Twitter.h"
#include "storage/Run.h"

namespace kelvo {

namespace {

constexpr double kMapRefreshTick = 60.0;
constexpr double kMapRefreshAge = 310.0;

struct AutoMessageGlobals : TwitterApiDelegate {
  std::vector<std::shared_ptr<AutoMessage>> delayedAutoPosts;
  ns::Date lastMapLinkTime = gAppStartTime;
  std::unique_ptr<ns::Timer> timerUpdate;
  // One tweet in flight per message type; a newer one of the type replaces it.
  std::unique_ptr<Twitter> twitterApiStatusesUpdateOnStart, twitterApiStatusesUpdateOnStop,
      twitterApiStatusesUpdateOnContinue, twitterApiStatusesUpdateOnDone, twitterApiStatusesUpdateAtTimeInterval,
      twitterApiStatusesUpdateAtDistanceInterval;
  // The last Facebook call of each kind. A replaced call is not cancelled: its
  // request keeps it until the reply, so a publish still stores its post ID.
  std::shared_ptr<TXFacebook> txFacebookStreamPublish, txFacebookAddComment, txFacebookSetStatus;

  ~AutoMessageGlobals() override {
    for (std::int32_t type = kAutoMessageTypeOnStart; type <= kAutoMessageTypeAtDistanceInterval; ++type) {
      std::unique_ptr<Twitter>& tweet = *tweetOfType(type);
      if (tweet) tweet->setDelegate(nullptr);
      tweet.reset();
    }
  }
  std::unique_ptr<Twitter>* tweetOfType(std::int32_t type) {
    switch (type) {
      case kAutoMessageTypeOnStart: return &twitterApiStatusesUpdateOnStart;
      case kAutoMessageTypeOnStop: return &twitterApiStatusesUpdateOnStop;
      case kAutoMessageTypeOnContinue: return &twitterApiStatusesUpdateOnContinue;
      case kAutoMessageTypeOnDone: return &twitterApiStatusesUpdateOnDone;
      case kAutoMessageTypeAtTimeInterval: return &twitterApiStatusesUpdateAtTimeInterval;
      case kAutoMessageTypeAtDistanceInterval: return &twitterApiStatusesUpdateAtDistanceInterval;
      default: return nullptr;
    }
  }
  void tweet(std::int32_t type, const std::string& text) {
    std::unique_ptr<Twitter>* slot = tweetOfType(type);
    if (!slot) return;
    if (*slot) (*slot)->setDelegate(nullptr);
    *slot = std::make_unique<Twitter>();
    (*slot)->setDelegate(this);
    (*slot)->apiStatusesUpdateWithStatus_inReplyToStatusID(text, std::nullopt);
  }
  void twitterApiSucceeded_response_isDuplicateUpdate(Twitter*, const ns::Value&, bool) override {}
  void twitterApiFailed_error_textResponse_textContentType(Twitter*, const std::optional<ns::Error>& error,
                                                           const std::optional<std::string>& textResponse,
                                                           const std::optional<std::string>&) override {
    applog("AutoMessage twitterApiFailed", "%@",
           error ? error->localizedDescription : textResponse.value_or(std::string()));
  }
};

std::unique_ptr<AutoMessageGlobals> gAutoMessageGlobals;

// Whether the transport's onStart list carries the map link and is switched on.
bool onStartHasMapLink(std::int32_t transport) {
  switch (transport) {
    case kAutoMessageTransportEmail:
      return EmailUpdates::emailUpdatesAutoMessageTypeHasMapLink_enabled(kAutoMessageTypeOnStart, true);
    case kAutoMessageTransportDailymileTitle:
    case kAutoMessageTransportDailymileMessage:
      return Dailymile::dailymileAutoMessageTypeHasMapLink_enabled(kAutoMessageTypeOnStart, true);
    case kAutoMessageTransportTwitter:
      return Twitter::twitterAutoMessageTypeHasMapLink_enabled(kAutoMessageTypeOnStart, true);
    case kAutoMessageTransportFacebook:
      return TXFacebook::facebookAutoMessageTypeHasMapLink_enabled(kAutoMessageTypeOnStart, true);
    default: return false;
  }
}

}  // namespace

void AutoMessage::classInit() { gAutoMessageGlobals = std::make_unique<AutoMessageGlobals>(); }

void AutoMessage::classRelease() { gAutoMessageGlobals.reset(); }

void AutoMessage::post() {
  if (autoMessageType_ == kAutoMessageTypeOnStart && runID_ != -1 && gAutoMessageGlobals &&
      onStartHasMapLink(autoMessageTransport_)) {
    std::optional<std::string> shortLink = Run::shortenedGoogleMapsURLForRun(runID_);
    if (!shortLink || shortLink->empty()) {
      gAutoMessageGlobals->delayedAutoPosts.push_back(shared_from_this());
      return;
    }
  }
  postAutoMessage();
}

void AutoMessage::postAutoMessage() {
  applog("AutoMessage postAutoMessage", "%@, %@", autoMessageTransportStr(autoMessageTransport_),
         autoMessageTypeStr(autoMessageType_));
  if (gPhoneSimulator || gAppOffline) return;
  switch (autoMessageTransport_) {
    case kAutoMessageTransportEmail:
      EmailUpdates::sendEmailMessage_subject_toList_autoMessageType(
          string(), Run::emailSubjectForRun_runFileType(runID_, 0), std::nullopt, autoMessageType_);
      break;
    case kAutoMessageTransportDailymileMessage: {
      // An entry carries a title and a message, each built from its own list.
      AutoMessage title(kAutoMessageTransportDailymileTitle, autoMessageType_, useCurrentRun_, runID_, demo_);
      title.setAutoMessageTimeInterval(autoMessageTimeInterval_);
      title.setAutoMessageDistanceInterval(autoMessageDistanceInterval_);
      Dailymile::sendAutoEntry(runID_, title.string(), string());
      break;
    }
    case kAutoMessageTransportTwitter:
      if (gAutoMessageGlobals) gAutoMessageGlobals->tweet(autoMessageType_, string());
      break;
    case kAutoMessageTransportFacebook: {
      if (!gAutoMessageGlobals) break;
      // Every later message of the ride is a comment on its first post.
      std::optional<std::string> postID = TXFacebook::onStartPostID();
      auto call = std::make_shared<TXFacebook>();
      if (postID) {
        gAutoMessageGlobals->txFacebookAddComment = call;
        call->facebookAddComment_postID(string(), *postID);
      } else {
        gAutoMessageGlobals->txFacebookStreamPublish = call;
        call->facebookStreamPublishAndSaveOnStartPostID(string());
      }
      break;
    }
    default: break;
  }
}

void AutoMessage::urlShortened() {
  NeighbourCalls::note("AutoMessage urlShortened");
  if (!gAutoMessageGlobals) return;
  std::vector<std::shared_ptr<AutoMessage>> parked;
  parked.swap(gAutoMessageGlobals->delayedAutoPosts);
  for (const auto& message : parked) message->postAutoMessage();
}

void AutoMessage::startRun(bool continued) {
  NeighbourCalls::note(continued ? "AutoMessage startRun YES" : "AutoMessage startRun NO");
  if (gAutoMessageGlobals && !gAutoMessageGlobals->timerUpdate)
    gAutoMessageGlobals->timerUpdate = ns::Timer::scheduled(kMapRefreshTick, true, [] { timerFireUpdate(); });
}

void AutoMessage::stopRun() {
  NeighbourCalls::note("AutoMessage stopRun");
  if (gAutoMessageGlobals) gAutoMessageGlobals->timerUpdate.reset();
}

void AutoMessage::mapLinkUpdate() {
  NeighbourCalls::note("AutoMessage mapLinkUpdate");
  if (!gPhoneSimulator && !gAppOffline) Run::uploadKMLFileForRun(Model::getCurrentRunID());
  if (gAutoMessageGlobals) gAutoMessageGlobals->lastMapLinkTime = ns::Date::date();
}

void AutoMessage::timerFireUpdate() {
  if (!gAutoMessageGlobals || !gPeriodicMapUploadEnabled) return;
  if (!(Twitter::twitterAnyEnabledAutoMessageTypeOtherThanOnDoneHasMapLink() ||
        TXFacebook::facebookAnyEnabledAutoMessageTypeOtherThanOnDoneHasMapLink() ||
        EmailUpdates::emailUpdatesAnyEnabledAutoMessageTypeOtherThanOnDoneHasMapLink() ||
        Dailymile::dailymileAnyEnabledAutoMessageTypeOtherThanOnDoneHasMapLink()))
    return;
  std::int32_t state = Model::getRunState();
  if (state != 1 && state != 2) return;
  if (ns::Date::date().timeIntervalSinceDate(gAutoMessageGlobals->lastMapLinkTime) > kMapRefreshAge) mapLinkUpdate();
}

std::size_t AutoMessage::delayedAutoPostCount() {
  return gAutoMessageGlobals ? gAutoMessageGlobals->delayedAutoPosts.size() : 0;
}

std::optional<ns::Date> AutoMessage::lastMapLinkTime() {
  if (!gAutoMessageGlobals) return std::nullopt;
  return gAutoMessageGlobals->lastMapLinkTime;
}

}  // namespace kelvo
