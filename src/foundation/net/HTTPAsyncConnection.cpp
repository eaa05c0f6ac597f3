/*
 * Runs one HTTP request and relays its progress to a delegate, collecting the body in memory or in
 * a file. A connection is created with its request, configured through the setters, then started;
 * the URLConnection callbacks carry it to a finish or a failure. Success, failure and cancelling
 * all end in close(), which drops the request, so an object serves a single transfer. Delegates
 * may cancel from inside a callback, which is why the handlers test cancelled_ after calling them.
 */
#include "foundation/net/HTTPAsyncConnection.h"

#include "foundation/Applog.h"
#include "foundation/Globals.h"
#include "ns/Clock.h"
#include "ns/DiskFaults.h"
#include "ns/FileManager.h"
#include "ns/HomeFiles.h"

namespace kelvo {

namespace {
constexpr double kRequestTimeout = 30.0;
}

HTTPAsyncConnection::HTTPAsyncConnection(const ns::URL& url) : url_(url) {}

HTTPAsyncConnection::~HTTPAsyncConnection() {
  // Cleared first so that nothing done while closing can call back to the delegate.
  delegate_ = nullptr;
  close(true);
}

std::shared_ptr<HTTPAsyncConnection> HTTPAsyncConnection::initWithURLString_delegate_start(
    const std::string& urlString, HTTPAsyncConnectionDelegate* delegate, bool start) {
  if (urlString.empty()) return nullptr;
  std::optional<ns::URL> url = ns::URL::URLWithString(urlString);
  if (!url) {
    applog("HTTPAsyncConnection initWithURLString", "unusable URL \"%@\"", applogExcerpt(urlString));
    return nullptr;
  }
  return initWithURL_delegate_start(*url, delegate, start);
}

std::shared_ptr<HTTPAsyncConnection> HTTPAsyncConnection::initWithURL_delegate_start(
    const ns::URL& url, HTTPAsyncConnectionDelegate* delegate, bool start) {
  // Callers must expect nullptr while the app is offline, as well as for an empty or unusable URL.
  if (gAppOffline) return nullptr;
  // The object must be owned by a shared_ptr, because start() and the end handlers call
  // shared_from_this().
  auto conn = std::make_shared<HTTPAsyncConnection>(url);
  conn->delegate_ = delegate;
  applog("HTTPAsyncConnection initWithURLString", "%@", applogExcerpt(url.absoluteString()));
  conn->request_.emplace(url, kRequestTimeout);
  if (start) conn->start();
  return conn;
}

void HTTPAsyncConnection::setMethod(const std::string& method) {
  // Like the other request setters, this does nothing once close() has dropped the request.
  if (request_) request_->httpMethod = method;
}

void HTTPAsyncConnection::setValue_forHeaderField(const std::string& value, const std::string& field) {
  if (request_) request_->setValue_forHTTPHeaderField(value, field);
}

void HTTPAsyncConnection::setBody(const ns::Data& body) {
  if (request_) request_->httpBody = body;
}

void HTTPAsyncConnection::setBodyInputStream(std::shared_ptr<ns::InputStream> stream) {
  if (request_) request_->httpBodyStream = std::move(stream);
}

void HTTPAsyncConnection::setOverallTimeout(double seconds) {
  if (request_) request_->overallTimeout = seconds;
}

void HTTPAsyncConnection::setMaximumBodyLength(std::int64_t bytes) {
  if (!request_) return;
  request_->maximumBodyLength = bytes;
  // Remembered so that start() does not lift the caller's limit for a body written to a file.
  bodyBoundSet_ = true;
}

void HTTPAsyncConnection::setFollowsOnlySameRequestRedirects() {
  if (request_) request_->redirects = net::RedirectRule::SameRequest;
}

void HTTPAsyncConnection::setDataOutputFilePath(const std::string& path) {
  if (outputFileHandle_) std::fclose(outputFileHandle_);
  outputFileHandle_ = nullptr;
  // Kept even if the file cannot be created below: a set path with no handle makes the first chunk
  // fail the transfer instead of going to memory.
  outputFilePath_ = path;
  ns::FileManager& fm = ns::FileManager::defaultManager();
  if (fm.fileExistsAtPath(path)) fm.removeItemAtPath(path);
  // "w" creates the file empty, so an earlier body is never appended to.
  outputFileHandle_ = ns::openFileForWriting(path, "wb");
  if (!outputFileHandle_) applog("HTTPAsyncConnection setDataOutputFilePath", "cannot create \"%@\"", path);
}

namespace {
// Transfers started and not yet ended, for a host that waits for them before it quits.
int gInFlight = 0;
}  // namespace

int HTTPAsyncConnection::inFlightCount() { return gInFlight; }

void HTTPAsyncConnection::start() {
  // Refuses a second start while running, and any start after the transfer has ended.
  if (!request_ || connection_ || finished_) return;
  // A body held in memory keeps the platform's bound, whatever the server sends; one written to a file is
  // bounded by what its caller set (the disk, else).
  if (!outputFilePath_.empty() && !bodyBoundSet_) request_->maximumBodyLength = -1;
  startTime_ = ns::Clock::now();
  connection_ =
      net::URLConnection::connectionWithRequest_delegate_startImmediately(*request_, shared_from_this(), true);
  if (!connection_) {
    applog("HTTPAsyncConnection init", "[NSURLConnection alloc] failed");
    close(true);
    return;
  }
  // Counted only once connection_ is set, the same condition under which close() counts down, so
  // the two stay paired.
  ++gInFlight;
  // An engaged data_ is what makes arriving chunks collect in memory; for a file it is left unset.
  if (outputFilePath_.empty()) data_ = ns::Data();
  finished_ = false;
}

void HTTPAsyncConnection::cancel() {
  delegate_ = nullptr;
  close(true);
  finished_ = true;
  cancelled_ = true;
}

void HTTPAsyncConnection::close(bool releaseData) {
  if (connection_) {
    --gInFlight;
    // Moved out before cancelling, so a nested close() finds connection_ null and does not lower
    // the count twice.
    auto connection = std::move(connection_);
    connection->cancel();
  }
  response_.reset();
  request_.reset();
  if (outputFileHandle_) {
    std::fclose(outputFileHandle_);
    outputFileHandle_ = nullptr;
    ns::FileManager::touchWithClock(outputFilePath_);
  }
  // Success passes false so the body can still be read afterwards; failure and cancelling pass
  // true.
  if (releaseData) data_.reset();
}

double HTTPAsyncConnection::connectionTime() const {
  // Zero before the start, then growing until a finish time is recorded: a start at 10.0 and a
  // finish at 12.5 give 2.5 seconds.
  if (!startTime_) return 0;
  ns::Date end = finishTime_ ? *finishTime_ : ns::Clock::now();
  return end.timeIntervalSinceDate(*startTime_);
}

void HTTPAsyncConnection::connection_didReceiveResponse(net::URLConnection*, const net::URLResponse& response) {
  response_ = response;
  statusCode_ = response.statusCode;
  responseHeaders_ = response.allHeaderFields;
  // A new response starts a new body.
  if (!outputFileHandle_ && data_) data_->clear();
  if (delegate_)
    delegate_->httpAsyncConnection_didReceiveStatusCode_responseHeaders(this, statusCode_, responseHeaders_);
}

void HTTPAsyncConnection::connection_didReceiveData(net::URLConnection*, const ns::Data& chunk) {
  if (delegate_) delegate_->httpAsyncConnection_didReceiveDataWithLength(this, static_cast<int>(chunk.size()));
  if (cancelled_) return;  // the delegate cancelled on hearing of the chunk
  if (!outputFilePath_.empty()) {
    int failure = 0;
    const std::size_t room = ns::DiskFaults::allowWrite(outputFilePath_, chunk.size(), &failure);
    // The last test is needed because a shortened write can itself succeed: with a chunk of 1000
    // bytes and room for 600, fwrite returns 600, which equals room, yet 400 bytes are missing.
    if (!outputFileHandle_ || std::fwrite(chunk.data(), 1, room, outputFileHandle_) != room || room < chunk.size()) {
      // A body that cannot be kept must not end as a success.
      applog("HTTPAsyncConnection didReceiveData", "writing \"%@\" failed", outputFilePath_);
      // Cancelled but still held, so that close(), reached through the failure handler below,
      // lowers the in-flight count.
      if (connection_) connection_->cancel();
      ns::Error error;
      error.code = ns::kURLErrorCannotWriteToFile;
      error.domain = ns::kURLErrorDomain;
      error.localizedDescription = "The file could not be written.";
      error.userInfo = ns::Value(ns::Dict{{"NSErrorFailingURLStringKey", ns::Value(url_.absoluteString())},
                                          {"NSFilePath", ns::Value(outputFilePath_)}});
      // Takes the same path as a network failure. It must stay the last step, since the delegate
      // may drop its reference and the object may be gone when this returns.
      connection_didFailWithError(nullptr, error);
    }
  } else if (data_) {
    data_->insert(data_->end(), chunk.begin(), chunk.end());
  }
}

void HTTPAsyncConnection::connectionDidFinishLoading(net::URLConnection*) {
  auto self = shared_from_this();  // the delegate may drop its reference in the callback
  finishTime_ = ns::Clock::now();
  // Flushed before the delegate is told, so that it can read the whole body from the file although
  // the handle is still open.
  if (outputFileHandle_) std::fflush(outputFileHandle_);
  if (delegate_) delegate_->httpAsyncConnectionDidFinish(this);
  // If the delegate cancelled, cancel() has already closed everything and set the flags.
  if (cancelled_) return;
  close(false);
  finished_ = true;
}

void HTTPAsyncConnection::connection_didFailWithError(net::URLConnection*, const ns::Error& error) {
  // Keeps the object alive until the handler returns, even if the delegate lets go of it.
  auto self = shared_from_this();
  finishTime_ = ns::Clock::now();
  error_ = error;
  if (delegate_) delegate_->httpAsyncConnection_didFailWithError(this, error);
  if (cancelled_) return;
  // Drops a partial body held in memory; a partly written output file stays on disk.
  close(true);
  finished_ = true;
}

}  // namespace kelvo
