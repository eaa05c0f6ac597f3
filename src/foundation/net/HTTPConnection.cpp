/*
 * Runs one GET to its end on the calling thread and returns an object that is already filled in,
 * so callers read its fields instead of waiting for a callback. The text entry point checks and
 * parses the address, then hands over to the URL one. A non-null result is not yet a success: the
 * error is set when no body came back, and the status has to be looked at separately.
 */
#include "foundation/net/HTTPConnection.h"

#include "foundation/Applog.h"
#include "foundation/Globals.h"
#include "foundation/Identity.h"
#include "net/URLConnection.h"
#include "ns/Clock.h"
#include "ns/Format.h"

namespace kelvo {

namespace {
constexpr double kRequestTimeout = 30.0;
}

std::shared_ptr<HTTPConnection> HTTPConnection::initWithURLString(const std::string& urlString) {
  if (urlString.empty()) return nullptr;
  std::optional<ns::URL> url = ns::URL::URLWithString(urlString);
  if (!url) {
    applog("HTTPConnection initWithURLString", "unusable URL \"%@\"", applogExcerpt(urlString));
    return nullptr;
  }
  return initWithURL(*url);
}

std::shared_ptr<HTTPConnection> HTTPConnection::initWithURL(const ns::URL& url) {
  if (gAppOffline) return nullptr;
  auto conn = std::make_shared<HTTPConnection>();
  net::URLRequest request(url, kRequestTimeout);
  std::optional<net::URLResponse> response;
  ns::Error error;
  // The duration is only reported, and the fake clock does not move while we block.
  const double start = ns::Clock::monotonicSeconds();
  conn->data_ = net::URLConnection::sendSynchronousRequest_returningResponse_error(request, &response, &error);
  conn->connectionTime_ = ns::Clock::monotonicSeconds() - start;
  if (!conn->data_) conn->error_ = error;
  // Kept apart from the body: without a response the status stays 0 and the header map empty.
  if (response) {
    conn->statusCode_ = response->statusCode;
    conn->responseHeaders_ = response->allHeaderFields;
  }
  return conn;
}

std::string HTTPConnection::stringForHTTPStatus_message(int status, const std::optional<std::string>& message) {
  std::string text = ns::format("%d", status);
  const std::string key = ns::format("HTTPStatus%d", status);
  std::string localized = LocStr(key);
  // A result equal to the key counts as no entry. Status 503 with message "busy" and no entry
  // gives "503 - busy".
  if (localized != key) text += ns::format(" - %@", localized);
  if (message && !message->empty()) text += ns::format(" - %@", *message);
  return text;
}

}  // namespace kelvo
