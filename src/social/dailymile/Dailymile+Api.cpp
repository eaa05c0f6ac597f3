// One Dailymile API call: the request, the reply, and for a ride's entry the
// upload of its track that follows.
#include <cmath>

#include "foundation/Applog.h"
#include "foundation/Globals.h"
#include "foundation/Helpers.h"
#include "foundation/Units.h"
#include "foundation/codec/JSONObject.h"
#include "foundation/codec/SBJSON.h"
#include "foundation/net/HTTPConnection.h"
#include "ns/Format.h"
#include "ns/NotificationCenter.h"
#include "ns/StringEncoding.h"
#include "ns/URL.h"
#include "recording/Model.h"
#include "social/dailymile/Dailymile.h"
#include "social/facebook/TXFacebook.h"
#include "social/twitter/Twitter.h"
#include "storage/Activity.h"
#include "storage/Run.h"
#include "transfer/RunGPX.h"

namespace kelvo {

namespace {

// Searching backwards from position 0 can match only at the start, so the rest of a long text is
// not scanned.
bool beginsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

bool twitterFullyEnabled() { return Twitter::twitterFullyEnabled(); }
bool facebookFullyEnabled() { return TXFacebook::facebookFullyEnabled(); }

}  // namespace

// The limit counts characters, not bytes. A text with no more bytes than the limit cannot have
// more characters, so it returns at once.
std::string DailymileCutText(const std::string& text) {
  if (text.size() <= kDailymileMaxTextResponse) return text;
  // Whole UTF-8 characters only.
  std::size_t count = 0, i = 0;
  for (; i < text.size(); ++i) {
    // Bytes of the form 10xxxxxx continue a character; any other byte starts one. The loop stops
    // at the start of the first character over the limit, so a three-byte character is kept or
    // dropped whole. If the characters run out first, i reaches the end and the whole text is
    // returned.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      if (count == kDailymileMaxTextResponse) break;
      ++count;
    }
  }
  return text.substr(0, i);
}

Dailymile::~Dailymile() { cancel(); }

// The delegate goes first, so a cancelled call reports nothing to its owner. Each connection also
// loses its pointer to this object before it is cancelled, which matters in the destructor, where
// this object is about to vanish.
void Dailymile::cancel() {
  delegate_ = nullptr;
  for (auto* c : {&connection_, &connectionPutTrack_}) {
    if (*c) {
      (*c)->setDelegate(nullptr);
      (*c)->cancel();
      c->reset();
    }
  }
}

// Creates the connection unstarted, so that redirect rule, time limit, method and body are all in
// place before start(). A call without a body sends no Content-Type.
void Dailymile::startConnection(const std::string& method, const std::string& pathAndQuery,
                                const std::optional<std::string>& jsonBody) {
  // One object carries one API call at a time: a new call silently drops the one before, whose
  // delegate callback then never comes.
  if (connection_) {
    connection_->setDelegate(nullptr);
    connection_->cancel();
  }
  connection_ = HTTPAsyncConnection::initWithURLString_delegate_start(apiBaseURL() + pathAndQuery, this, false);
  if (!connection_) return;  // offline: nothing goes and no callback comes
  connection_->setFollowsOnlySameRequestRedirects();
  if (timeLimit_ > 0) connection_->setOverallTimeout(timeLimit_);
  connection_->setMethod(method);
  if (jsonBody) {
    connection_->setBody(ns::Data(jsonBody->begin(), jsonBody->end()));
    connection_->setValue_forHeaderField("application/json", "Content-Type");
  }
  connection_->start();
}

void Dailymile::apiMe() {
  startConnection("GET", ns::format("%@?oauth_token=%@", "/people/me.json", ns::percentEscapeComponent(accessToken())),
                  std::nullopt);
}

// Sent over https like every other call, as it carries the token.
void Dailymile::apiPersonEntries() {
  startConnection("GET",
                  ns::format("/people/%@/entries.json?oauth_token=%@", ns::percentEscapeComponent(username()),
                             ns::percentEscapeComponent(accessToken())),
                  std::nullopt);
}

void Dailymile::apiFriendsEntries() {
  startConnection("GET", ns::format("/entries/friends.json?oauth_token=%@", ns::percentEscapeComponent(accessToken())),
                  std::nullopt);
}

void Dailymile::apiNote(const std::string& text) {
  ns::Dict body{{"message", text}};
  startConnection("POST", ns::format("/entries.json?oauth_token=%@", ns::percentEscapeComponent(accessToken())),
                  SBJSON().stringWithObject(ns::Value(body)));
  // Read when the reply arrives: a successful one then posts kDailymilePostNotification, a failed
  // one clears the flag.
  sendPostNotification_ = true;
}

void Dailymile::apiEntry_comment(const std::string& entryID, const std::string& text) {
  ns::Dict body{{"body", text}};
  startConnection("POST",
                  ns::format("/entries/%@/comments.json?oauth_token=%@", ns::percentEscapeComponent(entryID),
                             ns::percentEscapeComponent(accessToken())),
                  SBJSON().stringWithObject(ns::Value(body)));
  sendPostNotification_ = true;
}

void Dailymile::apiDeleteEntry(const std::string& entryID) {
  startConnection("DELETE",
                  ns::format("/entries/%@.json?oauth_token=%@", ns::percentEscapeComponent(entryID),
                             ns::percentEscapeComponent(accessToken())),
                  std::nullopt);
  sendPostNotification_ = true;
}

void Dailymile::apiEntriesWithRunID_title_message_feel(std::int32_t runID, const std::string& title,
                                                       const std::string& message, std::int32_t feel) {
  apiEntriesWithRunID_json(runID, jsonForRunID_title_message_feel(runID, title, message, feel));
}

// The stored entry ID decides between the two requests: without one the entry is created by POST
// and the reply's ID is to be saved, with one it is updated by PUT. runID_ is kept because the
// reply needs it to store the ID and to build the track.
void Dailymile::apiEntriesWithRunID_json(std::int32_t runID, const std::string& json) {
  runID_ = runID;
  std::string entryID = Run::getDailymileEntryIDForRun(runID);
  std::string token = ns::percentEscapeComponent(accessToken());
  if (entryID.empty()) {
    startConnection("POST", ns::format("/entries.json?oauth_token=%@", token), json);
    saveRunEntryID_ = true;
  } else {
    startConnection("PUT", ns::format("/entries/%@.json?oauth_token=%@", ns::percentEscapeComponent(entryID), token),
                    json);
  }
  sendPostNotification_ = true;
  putTrack_ = true;
}

// Builds the body from the ride as stored at this moment; missing ride data becomes zero distance,
// duration and calories rather than a failure.
std::string Dailymile::jsonForRunID_title_message_feel(std::int32_t runID, const std::string& title,
                                                       const std::string& message, std::int32_t feel) {
  bool completed = true;
  // A ride still going on has its record brought up to date before it is read below, or the entry
  // would carry older figures. It is also sent without an end time.
  if (runID == Model::getCurrentLiveRunID() && !Model::doneInvoked()) {
    Model::updateCurrentRunRecord();
    completed = false;
  }
  RunFieldBitMask fields = kRunFieldActivityID | kRunFieldDistance | kRunFieldRunTime | kRunFieldCalories;
  if (completed) fields |= kRunFieldEndTime;
  std::shared_ptr<Run> run = Run::runWithRunID_runFieldBitMask(runID, fields);

  ns::Dict workout;
  std::int32_t measure = 0;
  if (run && run->activity()) {
    workout["activity_type"] = dailymileActivityTypeForActivityTypeID(run->activity()->activityTypeID());
    measure = run->activity()->distanceMeasure();
  } else {
    // Without an activity the type is looked up with -1 and the app's own distance measure is
    // used.
    workout["activity_type"] = dailymileActivityTypeForActivityTypeID(-1);
    measure = gAppDistanceMeasure;
  }
  if (completed && run && run->endTime()) workout["completed_at"] = ISO8601StringFromDate(*run->endTime());
  // Nautical miles go as miles (the service knows no other), and the whole distance goes, not the display's cap.
  double meters = run ? run->distance() : 0;
  // Only measure 2 is sent in kilometres: 10000 m become "10.00" there and about "6.21" miles for
  // the others. The units are derived from the same measure, so the two must stay in step.
  double value = measure == 2 ? meters / 1000.0 : meters / gMetersPerMile;
  workout["distance"] =
      ns::Dict{{"value", ns::format("%.2f", value)}, {"units", dailymileUnitsForActivityDistanceMeasure(measure)}};
  workout["duration"] = ns::format("%d", static_cast<int>(std::lround(run ? run->runTime() : 0)));
  workout["calories"] = ns::format("%d", static_cast<int>(std::lround(run ? run->calories() : 0)));
  workout["title"] = title;
  // A feel outside 1 to 6 leaves the key out altogether.
  if (feel >= 1 && feel <= 6) {
    std::string image = imageNameForDailymileFeelID(feel);  // "feeling_<word>_active.png"
    // Cuts off "feeling_" (8 characters) and "_active.png" (11): from a 23-character name like
    // "feeling_good_active.png" the 4 characters "good" remain. Renaming the images would change
    // what is sent.
    workout["felt"] = image.substr(8, image.size() - 8 - 11);
  }

  ns::Dict body{{"message", message}, {"workout", workout}};
  ns::Dict share;
  // Asks the service not to pass the entry on to a network that is fully enabled in this app; with
  // neither enabled, share_on_services is left out.
  if (twitterFullyEnabled()) share["twitter"] = "false";
  if (facebookFullyEnabled()) share["facebook"] = "false";
  if (!share.empty()) body["share_on_services"] = share;
  return SBJSON().stringWithObject(ns::Value(body)).value_or("{}");
}

// Handles the replies of both connections, the entry's and the track's. The flags tell what is
// left to do: by the time the track's reply comes they are all cleared, so it goes straight to the
// delegate.
void Dailymile::httpAsyncConnectionDidFinish(HTTPAsyncConnection* connection) {
  // Holds the connection until the end of this method, as the delegate may cancel or start a call
  // and so release it while its headers and data are still in use.
  std::shared_ptr<HTTPAsyncConnection> keep = connection == connection_.get() ? connection_ : connectionPutTrack_;
  const auto& headers = connection->responseHeaders();
  std::string contentType;
  // HTTP header names ignore case, so the lookup compares them that way instead of by key.
  for (const auto& [name, value] : headers)
    if (ns::caseInsensitiveCompare(name, "Content-Type") == 0) contentType = value;
  std::optional<std::string> textResponse;
  const std::optional<ns::Data>& data = connection->data();
  // Other content types leave textResponse unset; a successful reply of that kind is passed on as
  // an empty value.
  if (data && !data->empty() &&
      (beginsWith(contentType, "text/") || beginsWith(contentType, "application/json") ||
       beginsWith(contentType, "application/x-www-form-urlencoded")))
    textResponse = std::string(data->begin(), data->end());

  int status = connection->statusCode();
  if (status != 200 && status != 201) {
    applog("Dailymile httpAsyncConnectionDidFinish", "failed, status=%d, url=%@, contentType=\"%@\", dataLength=%d",
           status, connection->urlString(), applogExcerpt(contentType), static_cast<int>(data ? data->size() : 0));
    if (textResponse) {
      textResponse = DailymileCutText(*textResponse);
      applog("Dailymile httpAsyncConnectionDidFinish", "textResponse, %@", applogExcerpt(*textResponse));
    }
    std::string message = HTTPConnection::stringForHTTPStatus_message(status, textResponse);
    if (alertOnError_) showErrorAlertWithTitle_message(std::nullopt, message);
    // Cleared before the delegate is told, since it may start another call on this object that
    // sets them anew. A failed entry thus uploads no track.
    saveRunEntryID_ = putTrack_ = sendPostNotification_ = false;
    if (delegate_)
      delegate_->dailymileApiFailed_error_textResponse_textContentType(this, std::nullopt, message,
                                                                       std::string("text/plain"));
    return;
  }

  ns::Value response;
  bool json = false;
  if (textResponse) {
    if (beginsWith(contentType, "text/")) {
      response = *textResponse;
    } else if (beginsWith(contentType, "application/json")) {
      ns::Error error;
      // A reply that does not parse is only logged: the call still counts as successful, but no
      // entry ID can be taken from it.
      if (std::optional<ns::Value> parsed = SBJSON().objectWithString_error(*textResponse, &error)) {
        response = *parsed;
        json = true;
      } else {
        applog("Dailymile httpAsyncConnectionDidFinish", "bad JSON from %@", connection->urlString());
      }
    } else {
      ns::Dict form;
      for (const auto& [k, v] : DictionaryFromQueryString(*textResponse)) form[k] = v;
      response = form;
    }
  }

  if (saveRunEntryID_) {
    if (json && response.asDict()) {
      ns::Value id = JSONObject(response["id"]);
      // The ID may come as text or as a number and is stored as text in both cases; anything else
      // counts as missing.
      std::string text = id.asString() ? *id.asString() : id.isNumber() ? id.description() : std::string();
      if (!text.empty())
        Run::setDailymileEntryID_forRun(text, runID_);
      else
        applog("Dailymile httpAsyncConnectionDidFinish", "entry reply without id");
    }
    // This step must stay ahead of the track upload, which reads the ID back from the ride to
    // build its address.
    saveRunEntryID_ = false;
  }
  // Posted as soon as the entry is accepted, without waiting for the track.
  if (sendPostNotification_) ns::NotificationCenter::defaultCenter().post(kDailymilePostNotification);

  if (putTrack_) {
    // Cleared before the upload starts, or the track's own reply would send the track again.
    putTrack_ = false;
    std::string entryID = Run::getDailymileEntryIDForRun(runID_);
    // With no entry ID or no track data the upload is skipped, and the delegate hears of the
    // entry's success below.
    std::shared_ptr<RunGPX> gpx = entryID.empty() ? nullptr : RunGPX::initWithRunID_includeTavixXML(runID_, false);
    std::optional<ns::Data> track = gpx ? gpx->data() : std::nullopt;
    if (track && !track->empty()) {
      if (connectionPutTrack_) {
        connectionPutTrack_->setDelegate(nullptr);
        connectionPutTrack_->cancel();
      }
      // Stays set after the track's reply. The automatic entries check it on failure to tell a
      // lost track from a refused entry.
      connectionPutTrack_ = HTTPAsyncConnection::initWithURLString_delegate_start(
          apiBaseURL() + ns::format("/entries/%@/track.json?oauth_token=%@", ns::percentEscapeComponent(entryID),
                                    ns::percentEscapeComponent(accessToken())),
          this, false);
      // The notification has gone out already; the track's reply must not post a second one.
      sendPostNotification_ = false;
      if (connectionPutTrack_) {
        connectionPutTrack_->setFollowsOnlySameRequestRedirects();
        if (timeLimit_ > 0) connectionPutTrack_->setOverallTimeout(timeLimit_);
        connectionPutTrack_->setMethod("PUT");
        connectionPutTrack_->setBody(*track);
        connectionPutTrack_->setValue_forHeaderField(RunGPX::mimeType(), "Content-Type");
        connectionPutTrack_->start();
        // The delegate waits for the track: it gets one callback for both requests, with the
        // track's response. If no connection could be made, control falls through and success is
        // reported with the entry's response.
        return;
      }
    }
  }
  sendPostNotification_ = false;
  // Comes last because the delegate may start a new call on this object; nothing here touches the
  // flags afterwards.
  if (delegate_) delegate_->dailymileApiSucceeded_response(this, response);
}

// Serves both connections, for failures that brought no HTTP reply. The delegate gets the error
// itself and no text, whereas a bad status gives it a text and no error.
void Dailymile::httpAsyncConnection_didFailWithError(HTTPAsyncConnection*, const ns::Error& error) {
  applog("Dailymile httpAsyncConnection", "didFailWithError, code=%d, domain=\"%@\", description=\"%@\"", error.code,
         error.domain, applogExcerpt(error.localizedDescription));
  saveRunEntryID_ = putTrack_ = sendPostNotification_ = false;
  if (alertOnError_) showErrorAlertWithError_textResponse_textContentType(error, std::nullopt, std::nullopt);
  if (delegate_)
    delegate_->dailymileApiFailed_error_textResponse_textContentType(this, error, std::nullopt, std::nullopt);
}

}  // namespace kelvo
