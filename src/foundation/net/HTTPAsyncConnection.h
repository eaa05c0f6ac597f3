#pragma once
// HTTPAsyncConnection: one HTTP request on the main run loop that reports to a
// delegate. Made prepared (start NO) or running; method, header fields, body (in
// memory or from a stream) and a file for the reply body are set before start.
// Used once. The creator holds it until the end; while the transfer runs the
// platform connection keeps it alive too. The delegate is not retained: a
// delegate that goes away first must cancel (cancel clears it before anything
// else, so no callback can follow).

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "net/URLConnection.h"
#include "ns/Date.h"
#include "ns/Error.h"
#include "ns/Object.h"
#include "ns/Stream.h"
#include "ns/URL.h"
#include "ns/Value.h"

namespace kelvo {

class HTTPAsyncConnection;

// Every callback is optional.
struct HTTPAsyncConnectionDelegate {
  virtual ~HTTPAsyncConnectionDelegate() = default;
  // On each response, after statusCode and responseHeaders are stored.
  virtual void httpAsyncConnection_didReceiveStatusCode_responseHeaders(
      HTTPAsyncConnection*, int /*statusCode*/, const std::map<std::string, std::string>& /*responseHeaders*/) {}
  // On each chunk of the body, before it is stored.
  virtual void httpAsyncConnection_didReceiveDataWithLength(HTTPAsyncConnection*, int /*length*/) {}
  // The body is complete; data, statusCode and responseHeaders are readable.
  virtual void httpAsyncConnectionDidFinish(HTTPAsyncConnection*) {}
  virtual void httpAsyncConnection_didFailWithError(HTTPAsyncConnection*, const ns::Error&) {}
};

// The longest body a connection holds in memory when no other bound is set: every request's.
inline constexpr std::int64_t kMaxMemoryBodyBytes = net::kDefaultMaximumBodyLength;

class HTTPAsyncConnection : public ns::Object,
                            public net::URLConnectionDelegate,
                            public std::enable_shared_from_this<HTTPAsyncConnection> {
  KELVO_CLASS(HTTPAsyncConnection, ns::Object)

 public:
  // nullptr for an empty or unusable URL text, otherwise as initWithURL_delegate_start.
  static std::shared_ptr<HTTPAsyncConnection> initWithURLString_delegate_start(const std::string& urlString,
                                                                               HTTPAsyncConnectionDelegate* delegate,
                                                                               bool start);
  // nullptr while the application is offline (gAppOffline). A GET with a 30 s timeout.
  static std::shared_ptr<HTTPAsyncConnection> initWithURL_delegate_start(const ns::URL& url,
                                                                         HTTPAsyncConnectionDelegate* delegate,
                                                                         bool start);
  ~HTTPAsyncConnection() override;

  // Before start.
  void setMethod(const std::string& method);
  void setValue_forHeaderField(const std::string& value, const std::string& field);
  void setBody(const ns::Data& body);
  void setBodyInputStream(std::shared_ptr<ns::InputStream> stream);
  // Replaces any file at the path with an empty one; the reply body goes there and data stays nil.
  void setDataOutputFilePath(const std::string& path);
  // Bounds on the whole request's time (seconds, redirects included) and on its body's length (bytes, as
  // decoded); past either the request fails (-1001, -1103). The platform's default time bound otherwise; a body held in
  // memory (no output file) is bounded by kMaxMemoryBodyBytes unless set otherwise, one written to a file only by what
  // is set.
  void setOverallTimeout(double seconds);
  void setMaximumBodyLength(std::int64_t bytes);
  // A service's request (it carries a credential, or its answer stands for the service's): only a redirect to
  // the same host that keeps the request whole is followed; any other fails the request (-1010).
  void setFollowsOnlySameRequestRedirects();

  void start();
  // Transfers of the process started and not yet ended.
  static int inFlightCount();
  // Stops the transfer without telling the delegate.
  void cancel();

  std::string urlString() const { return url_.absoluteString(); }
  // 0 before start; start to finish once ended; else since start.
  double connectionTime() const;

  HTTPAsyncConnectionDelegate* delegate() const { return delegate_; }
  void setDelegate(HTTPAsyncConnectionDelegate* delegate) { delegate_ = delegate; }
  bool finished() const { return finished_; }
  // Started and not yet ended: a delegate call is still to come.
  bool loading() const { return connection_ != nullptr; }
  bool cancelled() const { return cancelled_; }
  const std::optional<ns::Error>& error() const { return error_; }
  int statusCode() const { return statusCode_; }
  const std::map<std::string, std::string>& responseHeaders() const { return responseHeaders_; }
  // The body while it stays in memory; nullopt with a file as output, and after a failure.
  const std::optional<ns::Data>& data() const { return data_; }
  const ns::URL& url() const { return url_; }
  std::optional<ns::Date> startTime() const { return startTime_; }
  std::optional<ns::Date> finishTime() const { return finishTime_; }

  // The platform connection's events.
  void connection_didReceiveResponse(net::URLConnection*, const net::URLResponse& response) override;
  void connection_didReceiveData(net::URLConnection*, const ns::Data& chunk) override;
  void connectionDidFinishLoading(net::URLConnection*) override;
  void connection_didFailWithError(net::URLConnection*, const ns::Error& error) override;

  explicit HTTPAsyncConnection(const ns::URL& url);  // use the factories

 private:
  void close(bool releaseData);

  HTTPAsyncConnectionDelegate* delegate_ = nullptr;
  bool finished_ = false;
  bool cancelled_ = false;
  std::optional<ns::Error> error_;
  int statusCode_ = 0;
  std::map<std::string, std::string> responseHeaders_;
  std::optional<ns::Data> data_;
  ns::URL url_;
  std::optional<net::URLRequest> request_;
  std::shared_ptr<net::URLConnection> connection_;
  std::optional<net::URLResponse> response_;
  std::FILE* outputFileHandle_ = nullptr;
  std::string outputFilePath_;
  bool bodyBoundSet_ = false;
  std::optional<ns::Date> startTime_, finishTime_;
};

}  // namespace kelvo
