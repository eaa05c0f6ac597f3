/*
 * Runs one HTTP exchange with the service and turns its reply into a result or an error for the
 * delegate. The factory stores the arguments, connect builds the URL and any POST body and starts
 * a connection, and the connection's callbacks collect the bytes and the status until the end of
 * loading hands them to the parser. A process-wide list of weak references records the started
 * requests so that they can be counted or stopped together. The ending paths and cancel take a
 * request off that list and release the connection and the delegate's keep-alive.
 */
#include "social/facebook/FBRequest.h"

#include <algorithm>
#include <vector>

#include "foundation/Applog.h"
#include "foundation/codec/SBJSON.h"
#include "foundation/net/HTTPConnection.h"
#include "ns/Format.h"
#include "ns/URL.h"

namespace kelvo {

namespace {

// Used both in the Content-Type header and between the parts of the body; the two must stay the
// same text, or the receiver cannot split the body.
constexpr const char* kStringBoundary = "3i2ndDfv2rTHiSisAbouNdArYfORhtTPEefj3q2f";
constexpr const char* kUserAgent = "FacebookConnect";
constexpr double kTimeoutInterval = 180.0;

// The requests in flight; each leaves the list when it ends or is cancelled.
std::vector<std::weak_ptr<FBRequest>>& inFlight() {
  static std::vector<std::weak_ptr<FBRequest>> list;
  return list;
}

// Expired entries are swept out along with the given request. A null argument therefore does only
// the sweep, since a live entry never has a null address.
void forget(const FBRequest* request) {
  auto& list = inFlight();
  list.erase(std::remove_if(list.begin(), list.end(),
                            [&](const std::weak_ptr<FBRequest>& w) {
                              auto r = w.lock();
                              return !r || r.get() == request;
                            }),
             list.end());
}

void append(ns::Data& body, const std::string& text) { body.insert(body.end(), text.begin(), text.end()); }

bool isText(const FBParam& value) { return std::holds_alternative<std::string>(value); }

// The whole reply stays in the error's user info. Without an "error_msg" text, code 10000 is
// described as "The operation couldn't be completed. (facebookErrDomain error 10000.)".
ns::Error facebookError(int code, ns::Value userInfo) {
  std::string description = userInfo["error_msg"].stringValue();
  if (description.empty())
    description = ns::format("The operation couldn't be completed. (%@ error %d.)", kFacebookErrorDomain, code);
  return ns::Error{code, kFacebookErrorDomain, description, std::move(userInfo)};
}

}  // namespace

std::string FBValueText(const ns::Value& value) {
  if (const std::string* s = value.asString()) return *s;
  if (const ns::Decimal* d = value.asDecimal()) return d->stringValue();
  if (const std::int64_t* i = value.asInt()) return std::to_string(*i);
  // Seventeen significant digits are enough to read the same double back, so 0.1 comes out as
  // 0.10000000000000001.
  if (const double* d = value.asDouble()) return ns::format("%.17g", *d);
  if (const bool* b = value.asBool()) return *b ? "1" : "0";
  return std::string();
}

std::shared_ptr<FBRequest> FBRequest::getRequestWithParams_httpMethod_delegate_requestURL(FBParams params,
                                                                                          const std::string& httpMethod,
                                                                                          FBRequestDelegate* delegate,
                                                                                          const std::string& url) {
  // The constructor is private, which rules out make_shared. The request must be owned by a
  // shared_ptr, because connect and the callbacks call shared_from_this.
  std::shared_ptr<FBRequest> request(new FBRequest());
  request->params_ = std::move(params);
  request->httpMethod_ = httpMethod;
  request->delegate_ = delegate;
  request->url_ = url;
  return request;
}

std::string FBRequest::serializeURL_params(const std::string& baseURL, const FBParams& params) {
  return serializeURL_params_httpMethod(baseURL, params, "GET");
}

// The pairs follow the map's key order and join a query the base already has: with b = 2, "page"
// becomes "page?b=2" and "page?a=1" becomes "page?a=1&b=2". If the base does not parse as a URL, a
// plain search for "?" decides.
std::string FBRequest::serializeURL_params_httpMethod(const std::string& baseURL, const FBParams& params,
                                                      const std::string& httpMethod) {
  std::optional<ns::URL> parsed = ns::URL::URLWithString(baseURL);
  const bool hasQuery = parsed ? parsed->hasQuery() : baseURL.find('?') != std::string::npos;
  std::string pairs;
  for (const auto& [key, value] : params) {
    // Images and data never enter the URL. A POST carries them in the body through
    // generatePostBody; a GET logs the fact and sends the rest.
    if (!isText(value)) {
      if (httpMethod == "GET") applog("FBRequest serializeURL", "can not use GET to upload a file");
      continue;
    }
    if (!pairs.empty()) pairs += '&';
    pairs += ns::format("%@=%@", key, ns::percentEscapeComponent(std::get<std::string>(value)));
  }
  return baseURL + (hasQuery ? "&" : "?") + pairs;
}

FBRequest::~FBRequest() { cancel(); }

int FBRequest::inFlightCount() {
  // Sweeps out entries whose request is gone, so that they are not counted.
  forget(nullptr);
  return static_cast<int>(inFlight().size());
}

void FBRequest::cancelAll() {
  std::vector<std::weak_ptr<FBRequest>> list;
  // Each cancel erases from the shared list through forget, which would invalidate a loop running
  // over that list. Swapping it into a local first keeps the iteration valid.
  list.swap(inFlight());
  for (const auto& w : list)
    if (auto r = w.lock()) r->cancel();
}

// Both members are emptied before the connection is stopped, so a nested or repeated call finds
// nothing left to do. The locals hold the connection and the delegate's owner until the function
// returns. Before connect, this only releases the owner.
void FBRequest::cancel() {
  std::shared_ptr<net::URLConnection> connection = std::move(connection_);
  std::shared_ptr<void> owner = std::move(delegateOwner_);
  if (connection) {
    forget(this);
    connection->cancel();
  }
}

// Text parts come first, then images and data, in two passes over the same map. With B as the
// boundary and two texts, the body is "--B", part one, "--B", part two, "--B--", each delimiter on
// its own line.
ns::Data FBRequest::generatePostBody() const {
  ns::Data body;
  const std::string partEnd = ns::format("\r\n--%@", kStringBoundary);
  append(body, ns::format("--%@\r\n", kStringBoundary));
  bool first = true;
  // Each part after the first is preceded by the end of the one before, so the
  // last part can close the body with the final delimiter.
  auto beginPart = [&] {
    if (!first) append(body, partEnd + "\r\n");
    first = false;
  };
  for (const auto& [key, value] : params_) {
    if (!isText(value)) continue;
    beginPart();
    append(body, ns::format("Content-Disposition: form-data; name=\"%@\"\r\n\r\n", key));
    append(body, std::get<std::string>(value));
  }
  for (const auto& [key, value] : params_) {
    if (isText(value)) continue;
    beginPart();
    ns::Data bytes;
    std::string typeLine;
    if (const auto* image = std::get_if<std::shared_ptr<gfx::Image>>(&value)) {
      // A null image still produces a part, with no bytes in it.
      const std::string png = *image ? (*image)->PNGRepresentation() : std::string();
      bytes.assign(png.begin(), png.end());
      typeLine = "Content-Type: image/png\r\n\r\n";
    } else {
      bytes = std::get<ns::Data>(value);
      typeLine = "Content-Type: content/unknown\r\n\r\n";
    }
    append(body, ns::format("Content-Disposition: form-data; filename=\"%@\"\r\n", key));
    append(body, typeLine);
    body.insert(body.end(), bytes.begin(), bytes.end());
  }
  // multipart/form-data ends with the delimiter followed by "--"; without it a
  // strict reader rejects the body or cuts its last part.
  if (first)
    append(body, ns::format("--%@--\r\n", kStringBoundary));
  else
    append(body, partEnd + "--\r\n");
  return body;
}

// The delegate hears requestLoading before the URL is built, while loading() is still false. For a
// POST, the text arguments go both into the query and into the body. A URL that cannot be used is
// reported from inside this call, not later.
void FBRequest::connect() {
  if (delegate_) delegate_->requestLoading(this);
  const std::string text = serializeURL_params_httpMethod(url_, params_, httpMethod_);
  std::optional<ns::URL> url = ns::URL::URLWithString(text);
  std::shared_ptr<net::URLConnection> connection;
  if (url) {
    net::URLRequest request(*url, kTimeoutInterval);
    request.overallTimeout = timeLimit_;
    // The token travels in the query and the body: never to another host, never dropped for an answer that
    // would pass for the service's.
    request.redirects = net::RedirectRule::SameRequest;
    request.setValue_forHTTPHeaderField(kUserAgent, "User-Agent");
    request.httpMethod = httpMethod_;
    if (httpMethod_ == "POST") {
      request.setValue_forHTTPHeaderField(ns::format("multipart/form-data; boundary=%@", kStringBoundary),
                                          "Content-Type");
      request.httpBody = generatePostBody();
    }
    connection = net::URLConnection::connectionWithRequest_delegate_startImmediately(std::move(request),
                                                                                     shared_from_this(), false);
  }
  if (!connection) {
    applog("FBRequest connect", "cannot request %@", applogExcerpt(text));
    ns::Error error{ns::kURLErrorBadURL, ns::kURLErrorDomain, "The URL is not valid.", {}};
    // The delegate may drop the last outside reference during the call, and delegateOwner_ is
    // still touched after it.
    std::shared_ptr<FBRequest> self = shared_from_this();
    if (delegate_) delegate_->request_didFailWithError(this, error);
    delegateOwner_.reset();
    return;
  }
  // The connection was created without starting, so that the member and the list entry are in
  // place before any callback can arrive.
  connection_ = connection;
  inFlight().push_back(weak_from_this());
  connection_->start();
}

void FBRequest::connection_didReceiveResponse(net::URLConnection*, const net::URLResponse& response) {
  // A new response starts an empty body, and its status is kept for judging the reply once loading
  // ends.
  responseText_.clear();
  statusCode_ = response.statusCode;
  if (delegate_) delegate_->request_didReceiveResponse(this, response);
}

void FBRequest::connection_didReceiveData(net::URLConnection*, const ns::Data& data) {
  responseText_.insert(responseText_.end(), data.begin(), data.end());
}

void FBRequest::connectionDidFinishLoading(net::URLConnection*) {
  // finish releases the connection, which may hold the last reference to this request; the local
  // keeps the object alive until the function returns.
  std::shared_ptr<FBRequest> self = shared_from_this();
  ns::Data data;
  data.swap(responseText_);
  handleResponseData(data);
  finish();
}

void FBRequest::connection_didFailWithError(net::URLConnection*, const ns::Error& error) {
  std::shared_ptr<FBRequest> self = shared_from_this();
  if (delegate_) delegate_->request_didFailWithError(this, error);
  finish();
}

// Runs after the delegate's last call, so the keep-alive lasts through it. If the delegate
// cancelled during that call, connection_ is already null and the request is already off the list.
void FBRequest::finish() {
  responseText_.clear();
  if (connection_) forget(this);
  connection_.reset();
  delegateOwner_.reset();
}

// Fills exactly one of result and error. The bare words "true" and "false" are matched before the
// JSON parser sees them, and text that does not parse becomes a raw data result.
FBRequest::Reply FBRequest::parseResponseData(const ns::Data& data) {
  Reply reply;
  const std::string text(data.begin(), data.end());
  if (text == "true") {
    reply.result = ns::Value(ns::Dict{{"result", ns::Value("true")}});
    return reply;
  }
  if (text == "false") {
    reply.error = facebookError(kFacebookGeneralErrorCode,
                                ns::Value(ns::Dict{{"error_msg", ns::Value("This operation can not be completed")}}));
    return reply;
  }
  std::optional<ns::Value> json = SBJSON().objectWithString(text);
  if (!json) {
    reply.result = ns::Value(data);
    return reply;
  }
  if (const ns::Dict* dict = json->asDict()) {
    // The order of the tests decides the code: {"error_code": 5, "error_msg": "no"} gives code 5
    // with the description "no", but an "error" key beside them makes it 10000.
    if (dict->count("error")) {
      reply.error = facebookError(kFacebookGeneralErrorCode, *json);
    } else if (dict->count("error_code")) {
      reply.error = facebookError((*json)["error_code"].intValue(), *json);
    } else if (dict->count("error_msg") || dict->count("error_reason")) {
      reply.error = facebookError(kFacebookGeneralErrorCode, *json);
    }
  }
  if (!reply.error) reply.result = std::move(*json);
  return reply;
}

FBRequest::Reply FBRequest::parseResponseData_status(const ns::Data& data, int status) {
  Reply reply = parseResponseData(data);
  // An error page of a server or proxy (a 500 in HTML, say) is not the service's
  // answer; the service's own error dictionary, when there is one, is kept.
  if (!reply.error && (status >= 300 || (status > 0 && status < 200))) {
    reply.result.reset();
    reply.error = facebookError(
        kFacebookGeneralErrorCode,
        ns::Value(
            ns::Dict{{"error_msg", ns::Value(HTTPConnection::stringForHTTPStatus_message(status, std::nullopt))}}));
  }
  return reply;
}

void FBRequest::handleResponseData(const ns::Data& data) {
  if (!delegate_) return;
  delegate_->request_didLoadRawResponse(this, data);
  // Tested again because the delegate may have detached itself while handling the raw response.
  if (!delegate_) return;
  Reply reply = parseResponseData_status(data, statusCode_);
  if (reply.error)
    delegate_->request_didFailWithError(this, *reply.error);
  else
    delegate_->request_didLoad(this, *reply.result);
}

}  // namespace kelvo
