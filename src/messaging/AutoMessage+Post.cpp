// Sending automatic messages: start messages that carry the map link wait for
// the ride's short link; the ride's map file on the sharing server is kept
// fresh while a ride is on (AutoMessageGlobals).
#include <algorithm>
#include <deque>
#include <optional>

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

// Each service gets one message at a time, the next once the one before has been answered: sent at once,
// a later message could reach the service first ("finished" posted before "stopped").
struct AutoMessageGlobals : TwitterApiDelegate {
  std::vector<std::shared_ptr<AutoMessage>> delayedAutoPosts;
  ns::Date lastMapLinkTime = gAppStartTime;
  std::unique_ptr<ns::Timer> timerUpdate;

  struct Tweet {
    std::int32_t type;
    std::string text;
  };
  // One Twitter request per message type, and of them one on its way at a time (the slot of
  // `tweetSendingType`), the others waiting in order. A newer tweet of a type replaces the last one waiting
  // when that is of its type (a count made stale by a slow service); it never overtakes another. One answered
  // is released at the next post, as its reply may still be on the stack.
  std::unique_ptr<Twitter> twitterApiStatusesUpdateOnStart, twitterApiStatusesUpdateOnStop,
      twitterApiStatusesUpdateOnContinue, twitterApiStatusesUpdateOnDone, twitterApiStatusesUpdateAtTimeInterval,
      twitterApiStatusesUpdateAtDistanceInterval;
  std::optional<std::int32_t> tweetSendingType;
  std::deque<Tweet> tweetsWaiting;
  std::vector<std::unique_ptr<Twitter>> tweetsAnswered;

  struct FacebookMessage {
    std::string text;
    // The post it comments on, when known as it was made; else chosen as it goes, once the messages before
    // it (the ride's first post among them) have been answered.
    std::optional<std::string> postID;
    bool newPost = false;
  };
  // The Facebook request on its way, in the slot of its kind (the other stays empty); the request keeps
  // its call alive until it has handed over the reply.
  std::shared_ptr<TXFacebook> txFacebookStreamPublish, txFacebookAddComment, txFacebookSetStatus;
  std::deque<FacebookMessage> facebookWaiting;

  ~AutoMessageGlobals() override {
    if (Twitter* sending = tweetSending()) sending->cancel();
    if (TXFacebook* sending = facebookSending()) sending->setOnFinished(nullptr);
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
  Twitter* tweetSending() { return tweetSendingType ? tweetOfType(*tweetSendingType)->get() : nullptr; }

  void tweet(std::int32_t type, const std::string& text) {
    if (!tweetOfType(type)) return;
    tweetsAnswered.clear();
    if (!tweetsWaiting.empty() && tweetsWaiting.back().type == type)
      tweetsWaiting.back().text = text;
    else
      tweetsWaiting.push_back({type, text});
    sendNextTweet();
  }
  void sendNextTweet() {
    while (!tweetSendingType && !tweetsWaiting.empty()) {
      Tweet next = std::move(tweetsWaiting.front());
      tweetsWaiting.pop_front();
      std::unique_ptr<Twitter>& slot = *tweetOfType(next.type);
      slot = std::make_unique<Twitter>();
      tweetSendingType = next.type;
      Twitter* sending = slot.get();
      sending->setDelegate(this);
      sending->apiStatusesUpdateWithStatus_inReplyToStatusID(next.text, std::nullopt);
      // Nothing went out (or it was answered at once): no reply is still to come.
      if (tweetSending() == sending && !sending->loading()) tweetAnswered(sending);
    }
  }
  void tweetAnswered(Twitter* twitter) {
    if (!twitter || tweetSending() != twitter) return;
    std::unique_ptr<Twitter>& slot = *tweetOfType(*tweetSendingType);
    slot->setDelegate(nullptr);
    tweetsAnswered.push_back(std::move(slot));
    tweetSendingType.reset();
    sendNextTweet();
  }
  void twitterApiSucceeded_response_isDuplicateUpdate(Twitter* twitter, const ns::Value&, bool) override {
    tweetAnswered(twitter);
  }
  void twitterApiFailed_error_textResponse_textContentType(Twitter* twitter, const std::optional<ns::Error>& error,
                                                           const std::optional<std::string>& textResponse,
                                                           const std::optional<std::string>&) override {
    applog("AutoMessage twitterApiFailed", "%@",
           error ? error->localizedDescription : textResponse.value_or(std::string()));
    tweetAnswered(twitter);
  }

  TXFacebook* facebookSending() const {
    return txFacebookStreamPublish ? txFacebookStreamPublish.get() : txFacebookAddComment.get();
  }
  void postToFacebook(const std::string& text, bool firstOfRide) {
    FacebookMessage message{text, std::nullopt, false};
    // A ride's start message is its own post, whatever an earlier ride's reply leaves stored meanwhile.
    if (firstOfRide)
      message.newPost = true;
    else
      message.postID = TXFacebook::onStartPostID();
    facebookWaiting.push_back(std::move(message));
    sendNextFacebookMessage();
  }
  void sendNextFacebookMessage() {
    while (!facebookSending() && !facebookWaiting.empty()) {
      FacebookMessage next = std::move(facebookWaiting.front());
      facebookWaiting.pop_front();
      // Every later message of the ride is a comment on its first post.
      std::optional<std::string> postID = next.newPost ? std::nullopt : next.postID;
      if (!next.newPost && !postID) postID = TXFacebook::onStartPostID();
      auto call = std::make_shared<TXFacebook>();
      std::shared_ptr<TXFacebook>& slot = postID ? txFacebookAddComment : txFacebookStreamPublish;
      slot = call;
      call->setOnFinished([this, sent = call.get()] { facebookAnswered(sent); });
      if (postID)
        call->facebookAddComment_postID(next.text, *postID);
      else
        call->facebookStreamPublishAndSaveOnStartPostID(next.text);
      if (slot == call && !(call->request() && call->request()->loading())) {
        call->setOnFinished(nullptr);
        slot.reset();
      }
    }
  }
  void facebookAnswered(TXFacebook* call) {
    if (!call || facebookSending() != call) return;
    (txFacebookStreamPublish.get() == call ? txFacebookStreamPublish : txFacebookAddComment).reset();
    sendNextFacebookMessage();
  }

  std::size_t onTheirWay() const {
    return (tweetSendingType ? 1 : 0) + tweetsWaiting.size() + (facebookSending() ? 1 : 0) + facebookWaiting.size();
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
    case kAutoMessageTransportFacebook:
      if (gAutoMessageGlobals)
        gAutoMessageGlobals->postToFacebook(string(), autoMessageType_ == kAutoMessageTypeOnStart);
      break;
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

std::size_t AutoMessage::messagesOnTheirWay() {
  return (gAutoMessageGlobals ? gAutoMessageGlobals->onTheirWay() : 0) + Dailymile::autoEntriesInFlight();
}

std::size_t AutoMessage::delayedAutoPostCount() {
  return gAutoMessageGlobals ? gAutoMessageGlobals->delayedAutoPosts.size() : 0;
}

std::optional<ns::Date> AutoMessage::lastMapLinkTime() {
  if (!gAutoMessageGlobals) return std::nullopt;
  return gAutoMessageGlobals->lastMapLinkTime;
}

}  // namespace kelvo
