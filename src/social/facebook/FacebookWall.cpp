/*
 * Polls the user's wall through the Facebook session and keeps the result as one flat list held by
 * a single global object. The timer or a caller starts update(), which sends one multi-query; the
 * reply comes back to request_didLoad or request_didFailWithError. A reply is first sorted into
 * maps of posts, comments and users, then joined into fresh items that replace the old list in one
 * step. Observers learn of the outcome by notification and then read wall() and updateFailed(), so
 * the state must be set before the notification is posted.
 */
#include "social/facebook/FacebookWall.h"

#include <algorithm>
#include <cstdlib>
#include <map>

#include "foundation/AppShell.h"
#include "foundation/Applog.h"
#include "ns/Format.h"
#include "ns/NotificationCenter.h"
#include "social/facebook/Facebook.h"
#include "social/facebook/TXFacebook.h"

namespace kelvo {

namespace {

constexpr double kUpdateInterval = 120.0;

std::unique_ptr<FacebookWall> gFacebookWall;

// A row's value as the wall keeps it: null is absent, a number becomes its text.
std::optional<std::string> field(const ns::Dict& row, const char* key) {
  // A value that is neither text nor a number, such as a nested array, counts as absent too, so
  // callers have one case to handle.
  auto it = row.find(key);
  if (it == row.end() || it->second.isNull()) return std::nullopt;
  if (it->second.asString() || it->second.isNumber()) return FBValueText(it->second);
  return std::nullopt;
}

// The fields present of a row, after the null rule.
ns::Dict record(const ns::Dict& row, std::initializer_list<const char*> keys) {
  // Absent fields get no key at all, which is how text() and compareStreamDicts later recognise
  // them.
  ns::Dict out;
  for (const char* key : keys)
    if (std::optional<std::string> v = field(row, key)) out[key] = *v;
  return out;
}

std::optional<std::string> text(const ns::Dict& rec, const char* key) {
  auto it = rec.find(key);
  if (it == rec.end()) return std::nullopt;
  return it->second.stringValue();
}

// Seconds since 1970, parsed from text. Text that is no number parses as 0 and so gives the start
// of 1970, not an absent time.
std::optional<ns::Date> time1970(const ns::Dict& rec, const char* key) {
  std::optional<std::string> t = text(rec, key);
  if (!t) return std::nullopt;
  return ns::Date::dateWithTimeIntervalSince1970(std::strtod(t->c_str(), nullptr));
}

struct UserRecord {
  std::optional<std::string> name, picSquare;
};

}  // namespace

// Times are compared as numbers because text order would fail across lengths: "1000" is later than
// "999" and gives -1, although it sorts before it as text. Two records without a time are equal.
int compareStreamDicts(const ns::Dict& a, const ns::Dict& b) {
  std::optional<std::string> ta = text(a, "created_time"), tb = text(b, "created_time");
  if (ta && tb) {
    const double va = std::strtod(ta->c_str(), nullptr), vb = std::strtod(tb->c_str(), nullptr);
    if (va > vb) return -1;
    if (va < vb) return 1;
    return 0;
  }
  if (!ta && tb) return -1;
  if (ta && !tb) return 1;
  return 0;
}

FacebookWall::FacebookWall() = default;

// A request can outlive this object, so it is detached before it is cancelled and cannot call back
// into freed memory. One that already reports elsewhere is left alone.
FacebookWall::~FacebookWall() {
  if (!request_ || request_->delegate() != this) return;
  request_->setDelegate(nullptr);
  request_->cancel();
}

void FacebookWall::classInit() {
  gFacebookWall = std::make_unique<FacebookWall>();
  // The repeating timer looks the singleton up at each firing instead of capturing a pointer, so a
  // firing after classRelease does nothing.
  if (!gFacebookWall->timerUpdate_)
    gFacebookWall->timerUpdate_ = ns::Timer::scheduled(kUpdateInterval, true, [] {
      if (gFacebookWall) gFacebookWall->timerFireUpdate();
    });
}

void FacebookWall::classRelease() { gFacebookWall.reset(); }

FacebookWall* FacebookWall::shared() { return gFacebookWall.get(); }

void FacebookWall::updateAndShowAlertOnError(bool showAlert) {
  if (gFacebookWall) gFacebookWall->update(showAlert);
}

bool FacebookWall::updateFailed() { return gFacebookWall && gFacebookWall->updateFailed_; }

// The vector is copied but its items are shared. A refresh builds new items and never alters old
// ones, so a caller's list stays consistent while the wall moves on.
std::optional<std::vector<std::shared_ptr<FacebookPost>>> FacebookWall::wall() {
  if (!gFacebookWall || !TXFacebook::facebookFullyEnabled()) return std::nullopt;
  return gFacebookWall->array_;
}

// While the application is active the refresh runs at each firing. After it resigned active it
// runs only if the announcements type is not 0. Errors on this path stay silent.
void FacebookWall::timerFireUpdate() {
  if (!AppShell::applicationResignedActive() || TXFacebook::facebookAnnouncementsType() != 0) update(false);
}

// The flags are set for the coming request, so an update with showAlert false also silences one
// still under way that had asked for alerts.
void FacebookWall::update(bool showAlert) {
  if (!TXFacebook::facebookFullyEnabled()) return;
  Facebook* session = TXFacebook::facebook();
  if (!session) return;
  showAlertOnError_ = showAlert;
  updateFailed_ = false;
  applog("FacebookWall update", "");
  // The later queries refer to earlier ones by "#name", so the server resolves comments and
  // authors in one round trip. The names here must match those in the JSON below and those tested
  // in request_didLoad.
  const std::string streamQuery = ns::format(
      "SELECT post_id, created_time, actor_id, message FROM stream WHERE source_id = %@ LIMIT 50", TXFacebook::uid());
  const std::string commentQuery =
      "SELECT post_id, fromid, time, text, id, username FROM comment WHERE post_id IN (SELECT post_id FROM "
      "#streamQuery) LIMIT 200";
  const std::string streamUserQuery =
      "SELECT uid, name, pic_square FROM user WHERE uid IN (SELECT actor_id FROM #streamQuery)";
  const std::string commentUserQuery =
      "SELECT uid, name, pic_square FROM user WHERE uid IN (SELECT fromid FROM #commentQuery)";
  const std::string queries =
      ns::format(R"({"streamQuery":"%@","commentQuery":"%@","streamUserQuery":"%@","commentUserQuery":"%@"})",
                 streamQuery, commentQuery, streamUserQuery, commentUserQuery);
  // The superseded request is detached, so a late reply from it cannot overwrite the newer one's
  // result or flags.
  if (request_ && request_->delegate() == this) request_->setDelegate(nullptr);
  request_ = session->requestWithMethodName_andParams_andHttpMethod_andDelegate("facebook.fql.multiquery",
                                                                                {{"queries", queries}}, "POST", this);
}

void FacebookWall::request_didLoad(FBRequest*, const ns::Value& result) {
  updateFailed_ = false;
  showAlertOnError_ = false;
  const ns::Array* sets = result.asArray();
  // Without an array there is nothing to join; the cause is logged and the list stays as it was.
  if (!sets) {
    if (const std::string* s = result.asString())
      applog("FacebookWall requestDidLoad", "result is NSString, %@", applogExcerpt(*s));
    else
      applog("FacebookWall requestDidLoad", "result is %@",
             result.asData() ? std::string("NSData") : applogExcerpt(result.description()));
    return;
  }

  const ns::Array* streamSet = nullptr;
  const ns::Array* commentSet = nullptr;
  const ns::Array* streamUserSet = nullptr;
  const ns::Array* commentUserSet = nullptr;
  // Sets are matched by name, so their order in the reply does not matter. One that is missing or
  // malformed stays null and is skipped below.
  for (const ns::Value& element : *sets) {
    if (!element.asDict()) continue;
    const std::string name = element["name"].stringValue();
    const ns::Array* rows = element["fql_result_set"].asArray();
    if (name == "streamQuery") streamSet = rows;
    if (name == "commentQuery") commentSet = rows;
    if (name == "streamUserQuery") streamUserSet = rows;
    if (name == "commentUserQuery") commentUserSet = rows;
  }

  struct PostRecord {
    ns::Dict post;
    std::vector<ns::Dict> comments;
  };
  // Posts must be collected before comments, since a comment is attached by looking up its post
  // here. A repeated post ID replaces the earlier row.
  std::map<std::string, PostRecord> posts;
  if (streamSet) {
    for (const ns::Value& row : *streamSet) {
      const ns::Dict* d = row.asDict();
      if (!d) continue;
      std::optional<std::string> id = field(*d, "post_id");
      if (!id) continue;
      posts[*id] = PostRecord{record(*d, {"post_id", "created_time", "actor_id", "message"}), {}};
    }
  }
  if (commentSet) {
    for (const ns::Value& row : *commentSet) {
      const ns::Dict* d = row.asDict();
      if (!d) continue;
      std::optional<std::string> id = field(*d, "post_id");
      if (!id) continue;
      auto post = posts.find(*id);
      if (post == posts.end()) continue;  // its post is not among the posts
      post->second.comments.push_back(record(*d, {"post_id", "fromid", "time", "text", "id", "username"}));
    }
  }
  std::map<std::string, UserRecord> users;
  for (const ns::Array* set : {streamUserSet, commentUserSet}) {
    if (!set) continue;
    for (const ns::Value& row : *set) {
      const ns::Dict* d = row.asDict();
      if (!d) continue;
      std::optional<std::string> uid = field(*d, "uid");
      // An author may be in both user sets; the first row found for an ID wins.
      if (!uid || users.count(*uid)) continue;
      users[*uid] = UserRecord{field(*d, "name"), field(*d, "pic_square")};
    }
  }

  // An empty result leaves the previous list standing, but observers are still notified.
  if (!posts.empty()) {
    // These pointers lead into the map, which must not change until the list is built.
    std::vector<const PostRecord*> order;
    for (const auto& [id, rec] : posts) order.push_back(&rec);
    // The map yields posts in order of ID text, and the stable sort keeps that order for equal
    // times, so ties come out the same on each refresh.
    std::stable_sort(order.begin(), order.end(),
                     [](const PostRecord* a, const PostRecord* b) { return compareStreamDicts(a->post, b->post) < 0; });
    std::vector<std::shared_ptr<FacebookPost>> list;
    // Posts A (time 200, comments a1 and a2) and B (time 100) become A, a1, a2, B. Comments keep
    // the order of the reply.
    for (const PostRecord* rec : order) {
      auto item = std::make_shared<FacebookPost>();
      item->isComment = false;
      item->postID = text(rec->post, "post_id").value_or("");
      item->text = text(rec->post, "message");
      item->time = time1970(rec->post, "created_time");
      item->userID = text(rec->post, "actor_id");
      if (item->userID) {
        auto user = users.find(*item->userID);
        if (user != users.end()) {
          item->userName = user->second.name;
          item->picURL = user->second.picSquare;
        }
      }
      list.push_back(item);
      for (const ns::Dict& c : rec->comments) {
        auto comment = std::make_shared<FacebookPost>();
        comment->isComment = true;
        comment->postID = text(c, "post_id").value_or("");
        comment->commentID = text(c, "id");
        comment->text = text(c, "text");
        comment->time = time1970(c, "time");
        std::optional<std::string> from = text(c, "fromid");
        // An author ID of "0" stands for a writer without an account ID: the name comes from the
        // comment row itself, and userID and picURL stay empty.
        if (from && *from == "0") {
          comment->userName = text(c, "username");
        } else {
          comment->userID = from;
          if (from) {
            auto user = users.find(*from);
            if (user != users.end()) {
              comment->userName = user->second.name;
              comment->picURL = user->second.picSquare;
            }
          }
        }
        list.push_back(comment);
      }
    }
    array_ = std::move(list);
  }
  ns::NotificationCenter::defaultCenter().post("FacebookWallUpdatedNotification");
}

void FacebookWall::request_didFailWithError(FBRequest*, const ns::Error& error) {
  // The expiry check runs first and on every error; when it reports an expired session, no second
  // alert is shown here.
  if (!TXFacebook::sessionExpiredWithError(error) && showAlertOnError_) TXFacebook::showErrorAlertWithError(error);
  // Set before the notification, so its observers can tell a failed refresh.
  updateFailed_ = true;
  showAlertOnError_ = false;
  ns::NotificationCenter::defaultCenter().post("FacebookWallUpdatedNotification");
  applog("FacebookWall requestDidFailWithError", "%@",
         applogExcerpt(TXFacebook::messageFromError_pTitle(error, nullptr)));
}

}  // namespace kelvo
