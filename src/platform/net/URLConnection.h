#pragma once
// net::URLConnection: one HTTP(S) request on libcurl, driven by the run loop of
// the thread that starts it (curl's multi interface: its sockets are descriptor
// sources of ns::RunLoop, its timer a timerfd on real time).
//
// Events, on that run loop and never inside start() or cancel():
//   response (status and header fields; after a followed redirect only the
//   final response is reported, and a response always starts a new body),
//   data chunks, then exactly one of finish or failure (an ns::Error of the URL
//   loading domain). cancel() stops the transfer; no event follows it.
// The connection keeps its delegate alive from start() until it has reported
// finish or failure or is cancelled, and the running transfer keeps the
// connection alive.
//
// Hosts are checked against net::NetworkConditions before anything is sent, for
// the first URL and for every redirect: a refused host fails with -1009 without a
// name lookup. A redirect to another origin never carries the request's
// Authorization, Proxy-Authorization or Cookie fields (the cookie store sends its
// own); a request may follow only redirects to its own origin that keep it whole
// (RedirectRule::SameRequest). The timeout is idle-style: connecting may take the request's
// timeout, and the transfer fails when less than 1 byte/s moves for that long.
// A request's whole time (redirects included) is bounded too, by its own bound or the default one, and so is the length
// of its body as delivered (after any content decoding): 16 MB unless it sets another.
// A streamed body is read again from its start for a redirect that keeps the request. A body shorter than
// its "Content-Length" fails with -1005, however large the announced length.
//
// On the fake clock an answer may say when it comes on that clock: the field
// kFakeClockDelayField (seconds after the request went out) holds the whole
// answer on the main loop until then, and one past the request's time (its
// overallTimeout, else its timeout) ends it as timed out (-1001) at that time.
// A loopback fake plays a slow or silent service so, without real waits; the
// real clock, and other threads' loops, deliver such an answer as it comes.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "ns/Error.h"
#include "ns/Stream.h"
#include "ns/Timer.h"
#include "ns/URL.h"
#include "ns/Value.h"

namespace net {

// A body longer than the request's maximumBodyLength (the URL loading domain's code).
inline constexpr int kURLErrorDataLengthExceedsMaximum = -1103;
// The body a request delivers unless it sets another bound: whatever kind of request, a server cannot make
// the process hold more than this of one answer.
inline constexpr std::int64_t kDefaultMaximumBodyLength = 16 * 1024 * 1024;
// The answer's field that dates it on the fake clock (seconds after the request).
inline constexpr const char* kFakeClockDelayField = "Fake-Clock-Delay";

namespace detail {
class Transfer;
class MultiDriver;
}  // namespace detail

// Which redirects a request follows.
enum class RedirectRule {
  // Every one (GET after a 303, or after a 301 or 302 of a POST).
  Any,
  // Only one to the same scheme, host and port that keeps the method and the body (a 307 or 308, or any
  // redirect of a GET or HEAD); any other ends the request with ns::kURLErrorRedirectNotFollowed. For a
  // request that carries a credential: it is never sent elsewhere, and never turned into another request
  // whose answer would pass for its own.
  SameRequest,
};

struct URLRequest {
  explicit URLRequest(ns::URL u, double timeout = 60.0) : url(std::move(u)), timeoutInterval(timeout) {}

  // Replaces a field of the same name (names compare without case); "" removes it.
  void setValue_forHTTPHeaderField(const std::string& value, const std::string& field);
  std::optional<std::string> valueForHTTPHeaderField(const std::string& field) const;

  ns::URL url;
  std::string httpMethod = "GET";
  std::vector<std::pair<std::string, std::string>> headerFields;  // in the order set
  ns::Data httpBody;
  // Read on the connection's thread while sending; opened at start when not open.
  // Without a "Content-Length" field the body goes out chunked.
  std::shared_ptr<ns::InputStream> httpBodyStream;
  double timeoutInterval;
  // Seconds the whole request may take, redirects included; 0 for NetworkConditions::defaultOverallTimeout().
  // Fails with -1001.
  double overallTimeout = 0;
  // Body bytes (decoded) a response may deliver; -1 for no bound (a body its taker bounds as it writes it).
  // One more fails the request with -1103.
  std::int64_t maximumBodyLength = kDefaultMaximumBodyLength;
  RedirectRule redirects = RedirectRule::Any;
};

struct URLResponse {
  ns::URL url;  // after redirects, the URL that answered
  int statusCode = 0;
  // Field names in canonical case ("Content-Type"), repeated fields joined with ", ".
  std::map<std::string, std::string> allHeaderFields;
  std::string mimeType;                     // Content-Type without parameters, lower case; "" when none
  std::int64_t expectedContentLength = -1;  // -1 when unknown
};

class URLConnection;

struct URLConnectionDelegate {
  virtual ~URLConnectionDelegate() = default;
  virtual void connection_didReceiveResponse(URLConnection*, const URLResponse&) {}
  virtual void connection_didReceiveData(URLConnection*, const ns::Data&) {}
  virtual void connectionDidFinishLoading(URLConnection*) {}
  virtual void connection_didFailWithError(URLConnection*, const ns::Error&) {}
};

class URLConnection : public std::enable_shared_from_this<URLConnection> {
 public:
  // nullptr for a URL that is not http or https (the platform refuses to make one).
  static std::shared_ptr<URLConnection> connectionWithRequest_delegate_startImmediately(
      URLRequest request, std::shared_ptr<URLConnectionDelegate> delegate, bool startImmediately);
  ~URLConnection();
  URLConnection(const URLConnection&) = delete;
  URLConnection& operator=(const URLConnection&) = delete;

  // On the calling thread's run loop; once.
  void start();
  void cancel();
  const URLRequest& originalRequest() const { return request_; }
  // Transfers of the process on their way on the network: started, their answer not yet whole. An answer
  // held for the fake clock is no longer on its way.
  static int transfersUnderWay();

  // Blocking, on curl's easy interface, on the calling thread. The body, or nullopt
  // with *error set on failure; *response gets the last response when there was one.
  static std::optional<ns::Data> sendSynchronousRequest_returningResponse_error(const URLRequest& request,
                                                                                std::optional<URLResponse>* response,
                                                                                ns::Error* error);

 private:
  friend class detail::MultiDriver;
  struct Done {
    bool ok;
    ns::Error error;
  };
  using Event = std::variant<URLResponse, ns::Data, Done>;

  URLConnection(URLRequest request, std::shared_ptr<URLConnectionDelegate> delegate);
  void deliverEvents();
  // Whether the answer waits for its date on the fake clock (then a timer delivers it).
  bool heldForTheClock();

  URLRequest request_;
  std::weak_ptr<URLConnectionDelegate> pendingDelegate_;  // before start: not kept alive
  std::shared_ptr<URLConnectionDelegate> delegate_;       // from start to the end
  std::unique_ptr<detail::Transfer> transfer_;
  std::deque<Event> events_;
  bool started_ = false, cancelled_ = false, ended_ = false, delivering_ = false;
  bool inDriver_ = false;
  // The fake clock's time when the request went out, and the delay its answer gives itself on that clock.
  ns::Date sentAt_;
  std::optional<double> fakeClockDelay_;
  bool answerDue_ = false;
  std::unique_ptr<ns::Timer> answerTimer_;
};

}  // namespace net
