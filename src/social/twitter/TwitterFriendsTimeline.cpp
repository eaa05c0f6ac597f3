/*
 * Keeps a short in-memory list of friends' statuses current by polling. The timer or an outside
 * caller starts a request, the delegate callbacks put the reply at the front of the list, and
 * notifications then tell observers that the static functions have something new to read. Those
 * functions go through the single instance and give null, false or nullopt while it does not
 * exist. One request runs at a time, and the pointer to it decides whether a callback still
 * counts.
 */
#include "social/twitter/TwitterFriendsTimeline.h"

#include "foundation/AppShell.h"
#include "foundation/Applog.h"
#include "ns/NotificationCenter.h"

namespace kelvo {

namespace {

std::unique_ptr<TwitterFriendsTimeline> gTwitterFriendsTimeline;

constexpr double kUpdateInterval = 120.0;

// An ID may arrive as a decimal, an integer or text; a value of another type, or a missing one,
// gives nullopt.
std::optional<ns::Decimal> decimalOf(const ns::Value& v) {
  if (const ns::Decimal* d = v.asDecimal()) return *d;
  if (const std::int64_t* i = v.asInt()) return ns::Decimal(*i);
  if (const std::string* s = v.asString()) return ns::Decimal::fromString(*s);
  return std::nullopt;
}

std::optional<std::string> stringOf(const ns::Value& v) {
  if (const std::string* s = v.asString()) return *s;
  return std::nullopt;
}

void post(const char* name) { ns::NotificationCenter::defaultCenter().post(name); }

}  // namespace

void TwitterFriendsTimeline::classInit() {
  gTwitterFriendsTimeline = std::make_unique<TwitterFriendsTimeline>();
  gTwitterFriendsTimeline->startUpdating();
}

void TwitterFriendsTimeline::classRelease() { gTwitterFriendsTimeline.reset(); }

TwitterFriendsTimeline* TwitterFriendsTimeline::shared() { return gTwitterFriendsTimeline.get(); }

TwitterFriendsTimeline::~TwitterFriendsTimeline() {
  // The request has this object as its delegate, so it is cancelled before the object goes.
  if (twitterApiStatusesFriendsTimeline_) twitterApiStatusesFriendsTimeline_->cancel();
  timerUpdate_.reset();
}

void TwitterFriendsTimeline::updateAndShowAlertOnError(bool showAlert) {
  if (gTwitterFriendsTimeline) gTwitterFriendsTimeline->updateAndShowAlertOnError_inst(showAlert);
}

bool TwitterFriendsTimeline::updateFailed() {
  return gTwitterFriendsTimeline && gTwitterFriendsTimeline->updateFailed_;
}

bool TwitterFriendsTimeline::isDuplicate(const ns::Decimal& statusID) {
  return gTwitterFriendsTimeline && gTwitterFriendsTimeline->duplicatesDict_.count(statusID) > 0;
}

void TwitterFriendsTimeline::addDuplicate(const ns::Decimal& statusID) {
  if (gTwitterFriendsTimeline) gTwitterFriendsTimeline->duplicatesDict_.insert(statusID);
}

std::optional<std::vector<std::shared_ptr<TwitterStatus>>> TwitterFriendsTimeline::statusesSinceID(
    const std::optional<ns::Decimal>& sinceID) {
  if (!Twitter::twitterFullyEnabled() || !gTwitterFriendsTimeline || !gTwitterFriendsTimeline->array_)
    return std::nullopt;
  const auto& held = *gTwitterFriendsTimeline->array_;
  // Copies the list of pointers, so the caller shares the status objects with the timeline.
  if (!sinceID) return held;
  std::vector<std::shared_ptr<TwitterStatus>> newer;
  for (const auto& status : held) {
    // The list is newest first, so the first status that is not newer ends the search. With 9, 7,
    // 5 held and a since-ID of 7, the result is just 9.
    if (!status->tweetID || !(*status->tweetID > *sinceID)) break;
    newer.push_back(status);
  }
  return newer;
}

// Arms the timer without sending a request; a second call keeps the running timer.
void TwitterFriendsTimeline::startUpdating() {
  if (timerUpdate_) return;
  timerUpdate_ = ns::Timer::scheduled(kUpdateInterval, true, [this] { timerUpdateFire(); });
}

void TwitterFriendsTimeline::timerUpdateFire() {
  // In the background the timeline is polled only when its statuses are spoken.
  if (AppShell::applicationResignedActive() && Twitter::twitterAnnouncementsType() == 0) return;
  updateAndShowAlertOnError_inst(false);
}

void TwitterFriendsTimeline::updateAndShowAlertOnError_inst(bool showAlert) {
  if (!Twitter::twitterFullyEnabled()) return;
  // A request under way is not restarted. It can be raised from silent to alerting when the user
  // asks for an update, but a silent poll does not turn its alerts off.
  if (twitterApiStatusesFriendsTimeline_) {
    if (showAlert && !twitterApiStatusesFriendsTimeline_->showAlertOnError())
      twitterApiStatusesFriendsTimeline_->setShowAlertOnError(true);
    return;
  }
  updateFailed_ = false;
  applog("TwitterFriendsTimeline update", nullptr);
  std::optional<ns::Decimal> sinceID;
  // The front status is the newest one held, so the request asks for what came after it. With
  // nothing held there is no since-ID.
  if (array_ && !array_->empty()) sinceID = array_->front()->tweetID;
  finishedRequest_.reset();
  twitterApiStatusesFriendsTimeline_ = std::make_unique<Twitter>();
  twitterApiStatusesFriendsTimeline_->setDelegate(this);
  twitterApiStatusesFriendsTimeline_->setShowAlertOnError(showAlert);
  // Asks for as many statuses as the list can hold; more would be dropped on arrival.
  const std::int32_t count = static_cast<std::int32_t>(gTwitterFriendsTimelineMax);
  twitterApiStatusesFriendsTimeline_->apiStatusesFriendsTimelineWithSinceID_maxID_pCount_pPage(sinceID, std::nullopt,
                                                                                               &count, nullptr);
}

void TwitterFriendsTimeline::twitterApiSucceeded_response_isDuplicateUpdate(Twitter* twitter, const ns::Value& response,
                                                                            bool) {
  updateFailed_ = false;
  if (twitter != twitterApiStatusesFriendsTimeline_.get()) return;
  const ns::Array* elements = response.asArray();
  const std::size_t count = elements ? elements->size() : 0;
  // Runs from the last element to the first because each one goes to the front: a reply of 9, 8
  // over a held 7 ends as 9, 8, 7. The test comes before the decrement, so the unsigned index
  // stops after 0 and an empty reply skips the loop.
  for (std::size_t i = count; i-- > 0;) {
    const ns::Value& element = (*elements)[i];
    if (!element.asDict() || !element["user"].asDict()) continue;
    // Without its ID a status cannot be told apart: at the front it would leave
    // the next poll without a since-ID, and the whole timeline would come again.
    std::optional<ns::Decimal> tweetID = decimalOf(element["id"]);
    if (!tweetID) continue;
    const ns::Value& user = element["user"];
    auto status = std::make_shared<TwitterStatus>();
    if (auto created = stringOf(element["created_at"])) status->createdAt = Twitter::dateFromString(*created);
    status->tweetID = tweetID;
    status->text = stringOf(element["text"]);
    status->userID = decimalOf(user["id"]);
    status->userName = stringOf(user["name"]);
    status->screenName = stringOf(user["screen_name"]);
    status->profileImageURL = stringOf(user["profile_image_url"]);
    if (!array_) array_.emplace();
    array_->insert(array_->begin(), status);
    // Records the IDs of the first reply as known statuses. The flag is cleared after the loop, so
    // it covers the whole reply.
    if (firstUpdate_) addDuplicate(*tweetID);
    // One status is added per pass, so dropping one is enough: 51 becomes 50, and the oldest goes.
    if (array_->size() > gTwitterFriendsTimelineMax) array_->pop_back();
  }
  // An empty reply leaves firstUpdate_ set for the next one.
  if (count > 0) {
    firstUpdate_ = false;
    post("TwitterFriendsTimelineNewStatusesNotification");
  }
  // The member is emptied before the post, so observers see that no request is in flight.
  finishedRequest_ = std::move(twitterApiStatusesFriendsTimeline_);
  post("TwitterFriendsTimelineUpdatedNotification");
}

void TwitterFriendsTimeline::twitterApiFailed_error_textResponse_textContentType(
    Twitter* twitter, const std::optional<ns::Error>& error, const std::optional<std::string>& textResponse,
    const std::optional<std::string>& textContentType) {
  if (twitter != twitterApiStatusesFriendsTimeline_.get()) return;
  finishedRequest_ = std::move(twitterApiStatusesFriendsTimeline_);
  // Set before the post, so an observer that asks updateFailed() gets the outcome of this update.
  updateFailed_ = true;
  post("TwitterFriendsTimelineUpdatedNotification");
  applog("TwitterFriendsTimeline twitterApiFailed", "%@",
         applogExcerpt(Twitter::messageFromError_textResponse_textContentType_pTitle(error, textResponse,
                                                                                     textContentType, nullptr)));
}

}  // namespace kelvo
