/*
 * Keeps the signed-in user's Dailymile feed in memory and refreshes it through one API call at a
 * time. A timer or a caller starts the request; the reply comes back to the delegate methods,
 * which turn it into a flat list, post notifications and retire the call. The state lives in one
 * global instance, made by classInit and destroyed by classRelease. A failed request leaves the
 * last good feed in place.
 */
#include "social/dailymile/DailymilePersonEntries.h"

#include "foundation/AppShell.h"
#include "foundation/Applog.h"
#include "foundation/Helpers.h"
#include "foundation/codec/JSONObject.h"
#include "ns/NotificationCenter.h"

namespace kelvo {

namespace {

std::unique_ptr<DailymilePersonEntries> gDailymilePersonEntries;

constexpr double kUpdateInterval = 120.0;

std::optional<std::string> stringOf(const ns::Value& v) {
  if (const std::string* s = v.asString()) return *s;
  return std::nullopt;
}

// "id" as text, a number as its decimal digits.
std::optional<std::string> idOf(const ns::Value& v) {
  ns::Value id = JSONObject(v);
  if (const std::string* s = id.asString()) return *s;
  if (id.isNumber()) return id.description();
  return std::nullopt;
}

std::optional<ns::Date> dateOf(const ns::Value& v) {
  if (const std::string* s = v.asString()) return ISO8601DateFromString(*s, false);
  return std::nullopt;
}

void fillUser(DailymileEntry* item, const ns::Value& user) {
  item->username = stringOf(user["username"]);
  item->displayName = stringOf(user["display_name"]);
  item->photoURL = stringOf(user["photo_url"]);
}

// Factor that turns a distance in the given unit into metres: 3 miles give 3 * 1609.344 =
// 4828.032. An unknown unit gives 0, so the workout's distance becomes 0 rather than a number in
// the wrong unit.
double metresPerUnit(const std::string& units) {
  if (units == "miles") return 1609.344;
  if (units == "kilometers") return 1000;
  if (units == "yards") return 0.9144;
  if (units == "meters") return 1;
  return 0;
}

void post(const char* name) { ns::NotificationCenter::defaultCenter().post(name); }

}  // namespace

// Finds changes that keep an item's identity, such as edited text, which isSameItem does not see.
// Two different non-empty photo addresses count as equal, so a new address alone is no change.
bool DailymileEntry::isEqualToEntry(const DailymileEntry& o) const {
  auto photoEqual = [](const std::optional<std::string>& a, const std::optional<std::string>& b) {
    if (!a || !b) return !a && !b;
    return !a->empty() && !b->empty();
  };
  return isComment == o.isComment && isWorkout == o.isWorkout && entryID == o.entryID && commentID == o.commentID &&
         time == o.time && text == o.text && username == o.username && displayName == o.displayName &&
         photoEqual(photoURL, o.photoURL) && workoutTitle == o.workoutTitle && workoutDistance == o.workoutDistance &&
         workoutDuration == o.workoutDuration && workoutActivityType == o.workoutActivityType;
}

// An item without its ID matches nothing, not even itself; without that check two absent IDs would
// compare equal.
bool DailymileEntry::isSameItem(const DailymileEntry& o) const {
  if (isComment != o.isComment) return false;
  return isComment ? (commentID && commentID == o.commentID) : (entryID && entryID == o.entryID);
}

// Only schedules the timer, so the first timed request comes one interval, 120 s, later.
void DailymilePersonEntries::classInit() {
  gDailymilePersonEntries = std::make_unique<DailymilePersonEntries>();
  gDailymilePersonEntries->startUpdating();
}

void DailymilePersonEntries::classRelease() { gDailymilePersonEntries.reset(); }

DailymilePersonEntries* DailymilePersonEntries::shared() { return gDailymilePersonEntries.get(); }

// The call holds this object as its delegate and the timer's action holds its address, so both are
// stopped before the object goes.
DailymilePersonEntries::~DailymilePersonEntries() {
  if (dailymilePersonEntries_) dailymilePersonEntries_->cancel();
  timerUpdate_.reset();
}

void DailymilePersonEntries::updateAndShowAlertOnError(bool showAlert) {
  if (gDailymilePersonEntries) gDailymilePersonEntries->updateAndShowAlertOnError_inst(showAlert);
}

bool DailymilePersonEntries::updateFailed() {
  return gDailymilePersonEntries && gDailymilePersonEntries->updateFailed_;
}

// The list is returned as a copy, but its entries are shared with array_, so changing one changes
// the feed for every holder.
std::optional<std::vector<std::shared_ptr<DailymileEntry>>> DailymilePersonEntries::entries() {
  if (!Dailymile::dailymileFullyEnabled() || !gDailymilePersonEntries) return std::nullopt;
  return gDailymilePersonEntries->array_;
}

void DailymilePersonEntries::startUpdating() {
  if (timerUpdate_) return;
  timerUpdate_ = ns::Timer::scheduled(kUpdateInterval, true, [this] { timerUpdateFire(); });
}

void DailymilePersonEntries::timerUpdateFire() {
  // In the background the feed is polled only when its entries are spoken.
  if (AppShell::applicationResignedActive() && Dailymile::dailymileAnnouncementsType() == 0) return;
  updateAndShowAlertOnError_inst(false);
}

void DailymilePersonEntries::updateAndShowAlertOnError_inst(bool showAlert) {
  if (!Dailymile::dailymileFullyEnabled() || Dailymile::username().empty()) return;
  // The alert flag can be raised on the running call but not lowered, so a caller who wants alerts
  // gets them even when joining a silent timed request.
  if (dailymilePersonEntries_) {
    if (showAlert && !dailymilePersonEntries_->alertOnError()) dailymilePersonEntries_->setAlertOnError(true);
    return;
  }
  updateFailed_ = false;
  applog("DailymilePersonEntries update", nullptr);
  finishedCall_.reset();
  dailymilePersonEntries_ = std::make_unique<Dailymile>();
  dailymilePersonEntries_->setAlertOnError(showAlert);
  dailymilePersonEntries_->setDelegate(this);
  dailymilePersonEntries_->apiPersonEntries();
}

std::optional<std::vector<std::shared_ptr<DailymileEntry>>> DailymilePersonEntries::parseEntries(
    const ns::Value& response) {
  // A missing or empty list gives nothing, which makes the caller keep its old feed; a non-empty
  // list whose elements are all skipped gives an empty feed, which replaces it.
  const ns::Array* elements = response.asDict() ? response["entries"].asArray() : nullptr;
  if (!elements || elements->empty()) return std::nullopt;
  std::vector<std::shared_ptr<DailymileEntry>> out;
  // Built from the end towards the front, as each entry is followed by its comments.
  for (std::size_t i = elements->size(); i-- > 0;) {
    const ns::Value& element = (*elements)[i];
    if (!element.asDict() || !element["user"].asDict()) continue;
    auto entry = std::make_shared<DailymileEntry>();
    entry->entryID = idOf(element["id"]);
    entry->time = dateOf(element["at"]);
    entry->text = stringOf(element["message"]);
    fillUser(entry.get(), element["user"]);
    const ns::Value& workout = element["workout"];
    if (workout.asDict()) {
      entry->isWorkout = true;
      entry->workoutTitle = stringOf(workout["title"]);
      const ns::Value& distance = workout["distance"];
      if (distance.asDict() && !distance["value"].isNull())
        entry->workoutDistance = distance["value"].doubleValue() * metresPerUnit(distance["units"].stringValue());
      if (workout["duration"].isNumber()) entry->workoutDuration = workout["duration"].doubleValue();
      entry->workoutActivityType = stringOf(workout["activity_type"]);
    }
    std::vector<std::shared_ptr<DailymileEntry>> comments;
    if (const ns::Array* list = element["comments"].asArray()) {
      for (const ns::Value& c : *list) {
        if (!c.asDict() || !c["user"].asDict()) continue;
        auto comment = std::make_shared<DailymileEntry>();
        comment->isComment = true;
        comment->entryID = entry->entryID;
        // Without its own "created_at" a comment is known by its place under the entry.
        std::optional<std::string> created = stringOf(c["created_at"]);
        // For entry 12, a comment whose "created_at" is T gets "12T", and the second kept comment,
        // if it has none, gets "12#1". Skipped comments take no number.
        comment->commentID = entry->entryID.value_or("") + created.value_or("#" + std::to_string(comments.size()));
        comment->time = dateOf(c["created_at"]);
        comment->text = stringOf(c["body"]);
        fillUser(comment.get(), c["user"]);
        comments.push_back(std::move(comment));
      }
    }
    // The comments go to the front first, then their entry in front of them. With A and its
    // comment a1, then B and its comment b1, the list grows from B b1 to A a1 B b1.
    out.insert(out.begin(), comments.begin(), comments.end());
    out.insert(out.begin(), std::move(entry));
  }
  return out;
}

// The call is over; it is kept, not cancelled, as its connection is still reporting.
void DailymilePersonEntries::dropCall() { finishedCall_ = std::move(dailymilePersonEntries_); }

void DailymilePersonEntries::dailymileApiSucceeded_response(Dailymile* call, const ns::Value& response) {
  updateFailed_ = false;
  if (call != dailymilePersonEntries_.get()) return;
  if (auto parsed = parseEntries(response)) array_ = std::move(parsed);
  // Posted for a JSON object even when its list was missing or empty and array_ stayed as it was.
  if (response.asDict()) post("DailymilePersonEntriesNewEntriesNotification");
  post("DailymilePersonEntriesUpdatedNotification");
  // Until this runs requestInFlight() is still true, so an update asked for during the posts
  // starts no second request.
  dropCall();
}

void DailymilePersonEntries::dailymileApiFailed_error_textResponse_textContentType(
    Dailymile* call, const std::optional<ns::Error>& error, const std::optional<std::string>& textResponse,
    const std::optional<std::string>& textContentType) {
  // A call that is no longer the current one must not retire the running one.
  if (call != dailymilePersonEntries_.get()) return;
  post("DailymilePersonEntriesUpdatedNotification");
  dropCall();
  updateFailed_ = true;
  applog(
      "DailymilePersonEntries dailymileApiFailed", "%@",
      Dailymile::messageFromError_textResponse_textContentType_pTitle(error, textResponse, textContentType, nullptr));
}

}  // namespace kelvo
