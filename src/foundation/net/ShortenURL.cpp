/*
 * Sends a long URL to the shortening service and turns the reply into one delegate call, either a
 * checked hash or a failure. Starting a request first drops the connection before it, so a late
 * answer cannot be taken for the new one. Both connection callbacks log a failure, show an alert
 * if asked to, and tell the delegate last. Every instance is also listed from construction to
 * destruction, which lets newestPending search them without owning any.
 */
#include "foundation/net/ShortenURL.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "foundation/Applog.h"
#include "foundation/EditionConfig.h"
#include "foundation/Helpers.h"
#include "foundation/Identity.h"
#include "foundation/codec/SBJSON.h"
#include "foundation/net/HTTPConnection.h"
#include "ns/Format.h"
#include "ui/AlertView.h"

namespace kelvo {

namespace {

// Holds plain pointers, valid because the constructor adds each object and the destructor takes it
// out. The list is made on first use, so it exists before the first object registers.
std::vector<ShortenURL*>& liveRequests() {
  static std::vector<ShortenURL*> requests;
  return requests;
}

bool equalsIgnoringCase(const std::string& a, const char* b) {
  std::string s(b);
  // The sizes are compared first because std::equal does not check the end of the second range.
  // The casts matter since tolower is undefined for negative char values.
  return a.size() == s.size() && std::equal(a.begin(), a.end(), s.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

ShortenURL::ShortenURL() { liveRequests().push_back(this); }

ShortenURL::~ShortenURL() {
  delegate_ = nullptr;
  cancelObjs();
  auto& v = liveRequests();
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

// Newest means last constructed, not last started: the list is in construction order and is read
// from its end.
ShortenURL* ShortenURL::newestPending() {
  auto& v = liveRequests();
  for (auto it = v.rbegin(); it != v.rend(); ++it) {
    if ((*it)->pending()) return *it;
  }
  return nullptr;
}

void ShortenURL::shortenURL(const std::string& longURL) {
  cancelObjs();
  longURL_ = longURL;
  // The long URL is escaped so that a "&" or "#" inside it cannot cut it short.
  const std::string url = ns::format("%@/shorten?version=%@&login=%@&apiKey=%@&longUrl=%@",
                                     EditionConfig::shortenerURL(), kVersion, kLogin, kAPIKey, RFC3986encode(longURL));
  connection_ = HTTPAsyncConnection::initWithURLString_delegate_start(url, this, false);
  // No callback comes from here; a caller can tell by pending(), which is then false.
  if (!connection_) return;
  connection_->setFollowsOnlySameRequestRedirects();
  if (timeLimit_ > 0) connection_->setOverallTimeout(timeLimit_);
  connection_->start();
}

// Unlike cancelObjs, this drops the delegate too, so it must be set again before the object is
// reused.
void ShortenURL::cancel() {
  delegate_ = nullptr;
  cancelObjs();
}

void ShortenURL::cancelObjs() {
  if (!connection_) return;
  // Cleared before the release, since the connection may live on for a while and holds an
  // unretained pointer to this object.
  connection_->setDelegate(nullptr);
  connection_->cancel();
  connection_.reset();
}

void ShortenURL::showErrorAlertWithMessage(const std::string& message) {
  auto alert = std::make_shared<ui::AlertView>(LocStr("ShortenURLFailedTitle"),
                                               ns::format(LocStr("ShortenURLFailedMessageFmt").c_str(), message),
                                               nullptr, LocStr("OK"), std::vector<std::string>{});
  alert->show();
}

void ShortenURL::failed() {
  if (delegate_) delegate_->shortenURLFailed(this);
}

void ShortenURL::httpAsyncConnectionDidFinish(HTTPAsyncConnection* connection) {
  const char* tag = "ShortenURL httpAsyncConnectionDidFinish";
  const int status = connection->statusCode();
  const auto& headers = connection->responseHeaders();
  auto type = headers.find("Content-Type");
  const std::string contentType = type == headers.end() ? std::string() : type->second;
  const std::optional<ns::Data>& data = connection->data();
  const std::size_t length = data ? data->size() : 0;
  // Stays empty unless the body is declared as text or JSON, which keeps binary data out of the
  // parser, the log and the alert.
  std::optional<std::string> text;
  if (length > 0 &&
      (StringBeginsWithString(contentType, "text/") || StringBeginsWithString(contentType, "application/json")))
    text = std::string(data->begin(), data->end());

  if (status == 200) {
    if (!delegate_) return;
    std::optional<ns::Value> reply = text ? SBJSON().objectWithString(*text) : std::nullopt;
    // HTTP 200 is not enough: the reply has a statusCode of its own, and "ok" in any letter case
    // is accepted.
    if (reply && equalsIgnoringCase(reply->operator[]("statusCode").stringValue(), "OK")) {
      const ns::Dict* results = (*reply)["results"].asDict();
      if (results && !results->empty()) {
        // One URL was sent, so the first entry is taken without looking at its key. The emptiness
        // test above makes begin() valid, and the one below is needed because all_of is true for
        // an empty string.
        const ns::Value& hash = results->begin()->second["userHash"];
        // The hash becomes the path of the link every message of the ride carries:
        // only a plain token may go there, never spaces, slashes or other text.
        if (hash.asString() && !hash.asString()->empty() &&
            std::all_of(hash.asString()->begin(), hash.asString()->end(),
                        [](unsigned char c) { return std::isalnum(c) || c == '_' || c == '-'; })) {
          // The hash points into the local reply, so it stays valid even if the delegate starts
          // another request from this call.
          delegate_->shortenURLSucceeded_userHash(this, *hash.asString());
          return;
        }
      }
    }
    // A reply that is not the service's success (or has no hash in it) fails
    // rather than hand on an empty link.
    applog(tag, "failed, response, %@", applogExcerpt(text.value_or("")));
    // Without a parsed reply there is no service message, and the alert is formatted with an empty
    // one.
    if (showAlertOnError_) showErrorAlertWithMessage(reply ? (*reply)["errorMessage"].stringValue() : std::string());
    failed();
    return;
  }
  applog(tag, "failed, status=%d, contentType=\"%@\", length=%d", status, applogExcerpt(contentType),
         static_cast<int>(length));
  applog(tag, "failed, response, %@", applogExcerpt(text.value_or("")));
  // Here the body text itself serves as the message after the status.
  if (showAlertOnError_) showErrorAlertWithMessage(HTTPConnection::stringForHTTPStatus_message(status, text));
  failed();
}

void ShortenURL::httpAsyncConnection_didFailWithError(HTTPAsyncConnection*, const ns::Error& error) {
  applog("ShortenURL didFailWithError", "failed, code=%d, domain=\"%@\", description=\"%@\"", error.code, error.domain,
         applogExcerpt(error.localizedDescription));
  if (showAlertOnError_) showErrorAlertWithMessage(error.localizedDescription);
  failed();
}

}  // namespace kelvo
