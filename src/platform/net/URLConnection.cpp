#include "net/URLConnection.h"

#include <curl/curl.h>
#include <poll.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstring>
#include <exception>
#include <functional>
#include <utility>

#include "Environment.h"
#include "net/CookieStore.h"
#include "net/CurlSupport.h"
#include "net/NetworkConditions.h"
#include "ns/Clock.h"
#include "ns/Format.h"
#include "ns/Log.h"
#include "ns/RunLoop.h"

namespace net {

namespace {

constexpr int kMaxRedirects = 16;

// Transfers handed to curl and not yet ended (transfersUnderWay).
std::atomic<int> gUnderWay{0};

bool equalsNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::string trim(const std::string& s) {
  std::size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return "";
  std::size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

// "content-TYPE" -> "Content-Type": servers differ in case, callers look fields up by one spelling.
std::string canonicalFieldName(const std::string& name) {
  std::string out = name;
  bool up = true;
  for (char& c : out) {
    c = static_cast<char>(up ? std::toupper(static_cast<unsigned char>(c))
                             : std::tolower(static_cast<unsigned char>(c)));
    up = c == '-';
  }
  return out;
}

bool isRedirectStatus(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::string urlPart(CURLU* u, CURLUPart part) {
  char* text = nullptr;
  if (curl_url_get(u, part, &text, 0) != CURLUE_OK || !text) return "";
  std::string s = text;
  curl_free(text);
  return s;
}

int effectivePort(const ns::URL& url) {
  if (url.port()) return *url.port();
  return equalsNoCase(url.scheme(), "https") ? 443 : 80;
}

bool isSameOrigin(const ns::URL& a, const ns::URL& b) {
  return equalsNoCase(a.scheme(), b.scheme()) && equalsNoCase(a.host(), b.host()) &&
         effectivePort(a) == effectivePort(b);
}

// "host:port" of a URL, for a line that names where a redirect led.
std::string originOf(const ns::URL& url) {
  const bool v6 = url.host().find(':') != std::string::npos;
  return (v6 ? "[" + url.host() + "]" : url.host()) + ":" + std::to_string(effectivePort(url));
}

}  // namespace

void URLRequest::setValue_forHTTPHeaderField(const std::string& value, const std::string& field) {
  auto it = std::find_if(headerFields.begin(), headerFields.end(),
                         [&](const auto& f) { return equalsNoCase(f.first, field); });
  if (it != headerFields.end()) headerFields.erase(it);
  if (!value.empty()) headerFields.emplace_back(field, value);
}

std::optional<std::string> URLRequest::valueForHTTPHeaderField(const std::string& field) const {
  for (const auto& [name, value] : headerFields)
    if (equalsNoCase(name, field)) return value;
  return std::nullopt;
}

namespace detail {

// A request the host check stops: "not connected" either way, as the system answers when it has no network,
// but worded for what stopped it, so that a refused host is not taken for a network that is down.
ns::Error refusedHost(const std::string& host, const std::string& url) {
  const bool online = NetworkConditions::online();
  ns::Log("URLConnection: %@ refused (%@)", host, online ? "not a loopback host" : "offline");
  ns::Error error = urlError(ns::kURLErrorNotConnectedToInternet, url);
  if (online) {
    error.localizedDescription = ns::format("The network policy refuses %@: only loopback hosts are reached.", host);
    if (auto* info = error.userInfo.asDict()) (*info)["NSLocalizedDescription"] = ns::Value(error.localizedDescription);
  }
  return error;
}

// The host check prepare() makes, made first on our own reading of the URL, so
// that a request which may not go out (offline, or not a loopback host) never
// loads libcurl. Only plain host names and IPv4 addresses are judged here,
// where curl cannot read another host from the same text; anything else waits
// for prepare(), which checks the host curl would connect to.
std::optional<ns::Error> refusedBeforeCurl(const URLRequest& request) {
  const std::string& host = request.url.host();
  if (host.empty()) return std::nullopt;
  for (char c : host) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-') return std::nullopt;
  }
  const std::string& scheme = request.url.scheme();
  if (!equalsNoCase(scheme, "http") && !equalsNoCase(scheme, "https")) return std::nullopt;
  if (NetworkConditions::mayConnectToHost(host)) return std::nullopt;
  return refusedHost(host, request.url.absoluteString());
}

// The curl state of one request, across its redirects. Used by the run-loop
// connection (multi interface) and the blocking request (easy interface).
class Transfer {
 public:
  enum class Outcome { Finished, Failed, Redirected };

  explicit Transfer(URLRequest request) : request_(std::move(request)) {
    ensureCurlGlobal();
    const double seconds = request_.overallTimeout > 0 ? NetworkConditions::effectiveTimeout(request_.overallTimeout)
                                                       : NetworkConditions::defaultOverallTimeout();
    if (seconds > 0) {
      deadline_ = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                         std::chrono::duration<double>(seconds));
    }
  }
  ~Transfer() {
    releaseRequestState();
    if (easy_) curl_easy_cleanup(easy_);
  }
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  CURL* easy() const { return easy_; }
  const URLRequest& request() const { return request_; }

  std::function<void(URLResponse)> onResponse;
  std::function<void(const char*, std::size_t)> onData;

  // Sets the handle up for the current request; the error to report when it must not go out.
  std::optional<ns::Error> prepare() {
    releaseRequestState();
    const std::string urlText = request_.url.absoluteString();
    // A fresh handle per hop: nothing of the previous request's options can leak into this one.
    if (easy_) curl_easy_cleanup(easy_);
    easy_ = curl_easy_init();
    if (!easy_) return urlError(ns::kURLErrorUnknown, urlText);
    status_ = 0;
    fields_.clear();
    redirectPending_ = false;
    answered_ = false;
    resetBody();

    url_ = curl_url();
    if (!url_ || curl_url_set(url_, CURLUPART_URL, urlText.c_str(), 0) != CURLUE_OK)
      return urlError(ns::kURLErrorBadURL, urlText);
    std::string scheme = urlPart(url_, CURLUPART_SCHEME);
    if (scheme != "http" && scheme != "https") return urlError(ns::kURLErrorUnsupportedURL, urlText);
    // The host curl itself would connect to, so the check and the connect cannot disagree.
    std::string host = urlPart(url_, CURLUPART_HOST);
    if (!NetworkConditions::mayConnectToHost(host)) return refusedHost(host, urlText);
    if (int port = NetworkConditions::hostOverridePort(host); port > 0) {
      connectTo_ = curl_slist_append(nullptr, ns::format("%@::127.0.0.1:%d", host, port).c_str());
      curl_easy_setopt(easy_, CURLOPT_CONNECT_TO, connectTo_);
    }

    curl_easy_setopt(easy_, CURLOPT_CURLU, url_);
    curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
    // Environment proxies would send loopback traffic elsewhere.
    if (!NetworkConditions::allowAllHosts()) curl_easy_setopt(easy_, CURLOPT_PROXY, "");
    curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 0L);  // followed here, so each hop is checked
    curl_easy_setopt(easy_, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(easy_, CURLOPT_SHARE, CookieStore::sharedCookieStore().curlShareHandle());
    curl_easy_setopt(easy_, CURLOPT_COOKIEFILE, "");
    curl_easy_setopt(easy_, CURLOPT_USERAGENT, platform::Environment::current().appName.c_str());
    const std::string& ca = NetworkConditions::extraTrustedCA();
    if (!ca.empty()) {
      curl_blob blob{const_cast<char*>(ca.data()), ca.size(), CURL_BLOB_COPY};
      curl_easy_setopt(easy_, CURLOPT_CAINFO_BLOB, &blob);
    }
    const double timeout = NetworkConditions::effectiveTimeout(request_.timeoutInterval);
    curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::ceil(timeout * 1000)));
    curl_easy_setopt(easy_, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy_, CURLOPT_LOW_SPEED_TIME, std::max(1L, std::lround(timeout)));
    if (deadline_) {
      // What is left of the whole request's time, for this hop.
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(*deadline_ - std::chrono::steady_clock::now());
      if (left.count() <= 0) return urlError(ns::kURLErrorTimedOut, urlText);
      curl_easy_setopt(easy_, CURLOPT_TIMEOUT_MS, static_cast<long>(left.count()));
    }
    if (request_.maximumBodyLength >= 0)  // an announced length over it fails before the body comes
      curl_easy_setopt(easy_, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request_.maximumBodyLength));

    curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &Transfer::headerCallback);
    curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &Transfer::writeCallback);
    curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);

    std::optional<std::int64_t> streamLength;
    for (const auto& [name, value] : request_.headerFields) {
      if (request_.httpBodyStream && equalsNoCase(name, "Content-Length")) {
        streamLength = std::strtoll(value.c_str(), nullptr, 10);  // curl writes the field itself
        continue;
      }
      headers_ = curl_slist_append(headers_, (name + ": " + value).c_str());
    }
    headers_ = curl_slist_append(headers_, "Expect:");  // no 100-continue round trip

    const std::string& method = request_.httpMethod.empty() ? std::string("GET") : request_.httpMethod;
    const bool hasBody = request_.httpBodyStream || !request_.httpBody.empty() || method == "POST";
    if (request_.httpBodyStream) {
      ns::InputStream& in = *request_.httpBodyStream;
      if (in.streamStatus() == ns::StreamStatus::NotOpen) in.open();
      if (in.streamStatus() == ns::StreamStatus::Error) {
        ns::Log("URLConnection: the body stream of %@ cannot be opened", urlText);
        return urlError(ns::kURLErrorRequestBodyStreamExhausted, urlText);
      }
      curl_easy_setopt(easy_, CURLOPT_POST, 1L);
      curl_easy_setopt(easy_, CURLOPT_READFUNCTION, &Transfer::readCallback);
      curl_easy_setopt(easy_, CURLOPT_READDATA, this);
      curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE,
                       static_cast<curl_off_t>(streamLength && *streamLength >= 0 ? *streamLength : -1));
      if (!streamLength) headers_ = curl_slist_append(headers_, "Transfer-Encoding: chunked");
    } else if (hasBody) {
      curl_easy_setopt(easy_, CURLOPT_POST, 1L);
      curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request_.httpBody.size()));
      curl_easy_setopt(easy_, CURLOPT_POSTFIELDS,
                       request_.httpBody.empty() ? "" : reinterpret_cast<const char*>(request_.httpBody.data()));
    } else if (method == "HEAD") {
      curl_easy_setopt(easy_, CURLOPT_NOBODY, 1L);
    } else {
      curl_easy_setopt(easy_, CURLOPT_HTTPGET, 1L);
    }
    if (method != "GET" && method != "POST" && method != "HEAD")
      curl_easy_setopt(easy_, CURLOPT_CUSTOMREQUEST, method.c_str());
    curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headers_);
    return std::nullopt;
  }

  // After curl has ended the transfer (handle out of any multi): what comes next.
  Outcome complete(CURLcode code, ns::Error* error) {
    const std::string urlText = request_.url.absoluteString();
    if (tooLong_ || code == CURLE_FILESIZE_EXCEEDED) {
      ns::Log("URLConnection: %@ failed: the body is longer than %lld bytes", urlText,
              static_cast<long long>(request_.maximumBodyLength));
      *error = urlError(kURLErrorDataLengthExceedsMaximum, urlText);
      return Outcome::Failed;
    }
    if (code == CURLE_OK && !answered_) {
      // curl takes a connection that closes inside the head, or after an interim answer, as the end.
      ns::Log("URLConnection: %@ failed: the reply ended before its head did", urlText);
      *error = urlError(ns::kURLErrorBadServerResponse, urlText);
      return Outcome::Failed;
    }
    if (code == CURLE_OK && !redirectPending_ && bodyShort()) {
      // curl takes an announced length it cannot hold as "until the connection closes".
      ns::Log("URLConnection: %@ failed: %lld body bytes of the %@ announced", urlText,
              static_cast<long long>(bodyBytes_), announcedLength_);
      *error = urlError(ns::kURLErrorNetworkConnectionLost, urlText);
      return Outcome::Failed;
    }
    if (code != CURLE_OK) {
      int mapped = urlErrorCodeForCurl(code);
      ns::Log("URLConnection: %@ failed: %@ (curl %d, %d)", urlText, curl_easy_strerror(code), static_cast<int>(code),
              mapped);
      *error = urlError(mapped, urlText);
      return Outcome::Failed;
    }
    if (!redirectPending_) return Outcome::Finished;

    if (++redirects_ > kMaxRedirects) {
      *error = urlError(ns::kURLErrorHTTPTooManyRedirects, urlText);
      return Outcome::Failed;
    }
    char* next = nullptr;
    curl_easy_getinfo(easy_, CURLINFO_REDIRECT_URL, &next);
    std::optional<ns::URL> target = next ? ns::URL::URLWithString(next) : std::nullopt;
    if (!target) {
      ns::Log("URLConnection: %@ redirects to an unusable location", urlText);
      *error = urlError(ns::kURLErrorBadServerResponse, urlText);
      return Outcome::Failed;
    }
    const int status = status_;
    const bool sameOrigin = isSameOrigin(request_.url, *target);
    const std::string& method = request_.httpMethod.empty() ? std::string("GET") : request_.httpMethod;
    const bool keepsRequest = status == 307 || status == 308 || method == "GET" || method == "HEAD";
    if (request_.redirects == RedirectRule::SameRequest && !(sameOrigin && keepsRequest)) {
      ns::Log("URLConnection: %@ redirects (%d) to %@, which it does not follow", urlText, status,
              target->absoluteString());
      *error = urlError(ns::kURLErrorRedirectNotFollowed, urlText);
      error->localizedDescription =
          sameOrigin ? ns::format("The server redirected the %@ request (%d) as another request; it is not sent so.",
                                  method, status)
                     : ns::format("The server redirected the request (%d) to another host, %@; it is not sent there.",
                                  status, originOf(*target));
      if (auto* info = error->userInfo.asDict())
        (*info)["NSLocalizedDescription"] = ns::Value(error->localizedDescription);
      return Outcome::Failed;
    }
    if (!sameOrigin) {
      // What the request says of who sends it is for the host it was made for.
      for (const char* field : {"Authorization", "Proxy-Authorization", "Cookie"})
        request_.setValue_forHTTPHeaderField("", field);
    }
    if (status == 303 || ((status == 301 || status == 302) && request_.httpMethod == "POST")) {
      if (request_.httpMethod != "HEAD") request_.httpMethod = "GET";
      request_.httpBody.clear();
      request_.httpBodyStream.reset();
      request_.setValue_forHTTPHeaderField("", "Content-Type");
      request_.setValue_forHTTPHeaderField("", "Content-Length");
    } else if (request_.httpBodyStream && !request_.httpBodyStream->rewind()) {
      // Sent again whole or not at all: a stream that cannot start over would send part of the body.
      ns::Log("URLConnection: %@ redirects (%d), and its body cannot be sent again", urlText, status);
      *error = urlError(ns::kURLErrorRequestBodyStreamExhausted, urlText);
      return Outcome::Failed;
    }
    request_.url = *target;
    if (auto refused = prepare()) {
      *error = *refused;
      return Outcome::Failed;
    }
    return Outcome::Redirected;
  }

 private:
  void releaseRequestState() {
    if (headers_) curl_slist_free_all(headers_);
    if (connectTo_) curl_slist_free_all(connectTo_);
    if (url_) curl_url_cleanup(url_);
    headers_ = connectTo_ = nullptr;
    url_ = nullptr;
  }

  void resetBody() {
    bodyBytes_ = 0;
    announcedLength_.clear();
    encoded_ = false;
  }

  // Whether the body ended before the length its response announced. Only a body
  // sent as it is can be measured against it: a decoded one has another length.
  bool bodyShort() const {
    if (announcedLength_.empty() || encoded_ || request_.httpMethod == "HEAD") return false;
    if (status_ == 204 || status_ == 304) return false;
    const std::string& n = announcedLength_;
    const std::string got = std::to_string(bodyBytes_);
    return n.size() > got.size() || (n.size() == got.size() && n > got);
  }

  void endHeaderBlock() {
    if (status_ < 200) {  // 1xx: an interim answer, the real one follows
      fields_.clear();
      return;
    }
    answered_ = true;
    resetBody();
    URLResponse response{request_.url, 0, {}, {}, -1};
    response.statusCode = status_;
    for (const auto& [name, value] : fields_) {
      std::string key = canonicalFieldName(name);
      auto it = response.allHeaderFields.find(key);
      if (it == response.allHeaderFields.end())
        response.allHeaderFields.emplace(key, value);
      else
        it->second += ", " + value;
    }
    if (isRedirectStatus(status_) && response.allHeaderFields.count("Location")) {
      redirectPending_ = true;  // its body is dropped; the next hop answers
      return;
    }
    if (auto it = response.allHeaderFields.find("Content-Type"); it != response.allHeaderFields.end()) {
      std::string mime = trim(it->second.substr(0, it->second.find(';')));
      std::transform(mime.begin(), mime.end(), mime.begin(),
                     [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      response.mimeType = mime;
    }
    if (auto it = response.allHeaderFields.find("Content-Length"); it != response.allHeaderFields.end()) {
      char* end = nullptr;
      long long n = std::strtoll(it->second.c_str(), &end, 10);
      if (end != it->second.c_str() && n >= 0) response.expectedContentLength = n;
      // Kept as digits (without leading zeros): a length past 64 bits still compares.
      const std::string& text = it->second;
      if (!text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        const std::size_t first = text.find_first_not_of('0');
        announcedLength_ = first == std::string::npos ? "0" : text.substr(first);
      }
    }
    if (auto it = response.allHeaderFields.find("Content-Encoding"); it != response.allHeaderFields.end())
      encoded_ = !it->second.empty() && !equalsNoCase(trim(it->second), "identity");
    if (auto it = response.allHeaderFields.find("Transfer-Encoding"); it != response.allHeaderFields.end())
      announcedLength_.clear();  // a chunked body ends by its own marks
    if (onResponse) onResponse(std::move(response));
  }

  // Nothing may unwind through curl: each callback keeps a failure, which ends
  // the transfer, and the driver raises it again once curl has returned.
 public:
  std::exception_ptr takeFailure() { return std::exchange(failure_, nullptr); }

 private:
  static std::size_t headerCallback(char* buffer, std::size_t size, std::size_t n, void* userdata) {
    auto* self = static_cast<Transfer*>(userdata);
    try {
      return self->header(buffer, size * n);
    } catch (...) {
      if (!self->failure_) self->failure_ = std::current_exception();
      return 0;
    }
  }

  std::size_t header(char* buffer, std::size_t length) {
    Transfer* self = this;
    std::string line(buffer, length);
    if (line.compare(0, 5, "HTTP/") == 0) {
      self->fields_.clear();
      self->redirectPending_ = false;
      std::size_t sp = line.find(' ');
      self->status_ = sp == std::string::npos ? 0 : std::atoi(line.c_str() + sp + 1);
      return length;
    }
    std::string text = trim(line);
    if (text.empty()) {
      self->endHeaderBlock();
      return length;
    }
    if ((line[0] == ' ' || line[0] == '\t') && !self->fields_.empty()) {
      self->fields_.back().second += " " + text;  // folded continuation line
      return length;
    }
    std::size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0) return length;  // not a field; ignored
    self->fields_.emplace_back(trim(text.substr(0, colon)), trim(text.substr(colon + 1)));
    return length;
  }

  static std::size_t writeCallback(char* data, std::size_t size, std::size_t n, void* userdata) {
    auto* self = static_cast<Transfer*>(userdata);
    const std::size_t length = size * n;
    if (self->redirectPending_ || length == 0) return length;
    const std::int64_t limit = self->request_.maximumBodyLength;
    if (limit >= 0 && self->bodyBytes_ + static_cast<std::int64_t>(length) > limit) {
      self->tooLong_ = true;
      return 0;  // curl stops the transfer with a write error
    }
    self->bodyBytes_ += static_cast<std::int64_t>(length);
    try {
      if (self->onData) self->onData(data, length);
    } catch (...) {
      if (!self->failure_) self->failure_ = std::current_exception();
      return 0;
    }
    return length;
  }

  static std::size_t readCallback(char* buffer, std::size_t size, std::size_t n, void* userdata) {
    auto* self = static_cast<Transfer*>(userdata);
    if (!self->request_.httpBodyStream) return 0;
    ssize_t got = -1;
    try {
      got = self->request_.httpBodyStream->read(reinterpret_cast<std::uint8_t*>(buffer), size * n);
    } catch (...) {
      if (!self->failure_) self->failure_ = std::current_exception();
      return CURL_READFUNC_ABORT;
    }
    if (got < 0) {
      ns::Log("URLConnection: reading the body stream of %@ failed", self->request_.url.absoluteString());
      return CURL_READFUNC_ABORT;
    }
    return static_cast<std::size_t>(got);
  }

  URLRequest request_;
  CURL* easy_ = nullptr;
  CURLU* url_ = nullptr;
  curl_slist* headers_ = nullptr;
  curl_slist* connectTo_ = nullptr;
  int redirects_ = 0;
  int status_ = 0;
  std::vector<std::pair<std::string, std::string>> fields_;
  bool redirectPending_ = false;
  bool answered_ = false;  // a final answer's head has ended
  std::exception_ptr failure_;
  std::optional<std::chrono::steady_clock::time_point> deadline_;
  std::int64_t bodyBytes_ = 0;   // of the current response, as delivered
  std::string announcedLength_;  // its "Content-Length" digits; "" when none
  bool encoded_ = false;         // its body is decoded on the way
  bool tooLong_ = false;
};

// The multi handle of one thread's run loop. It exists while that thread has
// transfers and goes when the last one ends, so no descriptor source of ours is
// left on a loop without work.
class MultiDriver {
 public:
  static MultiDriver& forThisThread() {
    if (!instance()) instance().reset(new MultiDriver());
    return *instance();
  }

  ~MultiDriver() {
    for (auto& [easy, conn] : active_) curl_multi_remove_handle(multi_, easy);
    for (auto& [fd, id] : sockets_) loop_.removeFdSource(id);
    loop_.removeFdSource(timerSource_);
    curl_multi_cleanup(multi_);
    ::close(timerFd_);
  }

  void add(std::shared_ptr<URLConnection> conn) {
    CURL* easy = conn->transfer_->easy();
    conn->inDriver_ = true;
    ++gUnderWay;
    active_[easy] = std::move(conn);
    curl_multi_add_handle(multi_, easy);
  }

  void remove(URLConnection* conn) {
    CURL* easy = conn->transfer_->easy();
    auto it = active_.find(easy);
    if (it == active_.end()) return;
    std::shared_ptr<URLConnection> keep = std::move(it->second);
    active_.erase(it);
    conn->inDriver_ = false;
    --gUnderWay;
    curl_multi_remove_handle(multi_, easy);
    if (dispatchDepth_ == 0) retireIfIdle();  // last statement: may delete this
  }

 private:
  static std::unique_ptr<MultiDriver>& instance() {
    thread_local std::unique_ptr<MultiDriver> driver;
    return driver;
  }

  MultiDriver() : loop_(ns::RunLoop::current()) {
    multi_ = curl_multi_init();
    curl_multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, &MultiDriver::socketCallback);
    curl_multi_setopt(multi_, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, &MultiDriver::timerCallback);
    curl_multi_setopt(multi_, CURLMOPT_TIMERDATA, this);
    // curl's timeouts are real time, whatever the application's clock does.
    timerFd_ = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    timerSource_ = loop_.addFdSource(timerFd_, POLLIN, [this](int, short) {
      std::uint64_t expirations;
      while (::read(timerFd_, &expirations, sizeof expirations) > 0) {
      }
      action(CURL_SOCKET_TIMEOUT, 0);
    });
  }

  // Only where no curl call and no dispatch is on the stack; deletes this.
  void retireIfIdle() {
    if (active_.empty() && finishing_.empty()) instance().reset();
  }

  static int socketCallback(CURL*, curl_socket_t s, int what, void* userp, void*) {
    auto* self = static_cast<MultiDriver*>(userp);
    auto it = self->sockets_.find(s);
    if (what == CURL_POLL_REMOVE) {
      if (it != self->sockets_.end()) {
        self->loop_.removeFdSource(it->second);
        self->sockets_.erase(it);
      }
      return 0;
    }
    short events = 0;
    if (what == CURL_POLL_IN || what == CURL_POLL_INOUT) events |= POLLIN;
    if (what == CURL_POLL_OUT || what == CURL_POLL_INOUT) events |= POLLOUT;
    if (it != self->sockets_.end()) {
      self->loop_.setFdSourceEvents(it->second, events);
    } else {
      self->sockets_[s] = self->loop_.addFdSource(s, events, [self](int fd, short revents) {
        int mask = 0;
        if (revents & POLLIN) mask |= CURL_CSELECT_IN;
        if (revents & POLLOUT) mask |= CURL_CSELECT_OUT;
        if (revents & (POLLERR | POLLHUP | POLLNVAL)) mask |= CURL_CSELECT_ERR;
        self->action(fd, mask);
      });
    }
    return 0;
  }

  static int timerCallback(CURLM*, long timeoutMs, void* userp) {
    auto* self = static_cast<MultiDriver*>(userp);
    itimerspec spec{};
    if (timeoutMs >= 0) {
      // 0 means "as soon as possible"; a zero it_value would disarm the timer.
      long ns = timeoutMs == 0 ? 1 : 0;
      spec.it_value.tv_sec = timeoutMs / 1000;
      spec.it_value.tv_nsec = (timeoutMs % 1000) * 1000000L + ns;
    }
    ::timerfd_settime(self->timerFd_, 0, &spec, nullptr);
    return 0;
  }

  void action(curl_socket_t s, int mask) {
    int running = 0;
    curl_multi_socket_action(multi_, s, mask, &running);
    int left = 0;
    std::exception_ptr failure;
    while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
      if (msg->msg != CURLMSG_DONE) continue;
      CURL* easy = msg->easy_handle;
      CURLcode code = msg->data.result;
      auto it = active_.find(easy);
      if (it == active_.end()) continue;
      std::shared_ptr<URLConnection> conn = it->second;
      curl_multi_remove_handle(multi_, easy);
      ns::Error error;
      if (std::exception_ptr kept = conn->transfer_->takeFailure()) {
        if (!failure) failure = kept;
        code = CURLE_ABORTED_BY_CALLBACK;
      }
      switch (conn->transfer_->complete(code, &error)) {
        case Transfer::Outcome::Redirected:
          active_.erase(it);
          active_[conn->transfer_->easy()] = conn;
          curl_multi_add_handle(multi_, conn->transfer_->easy());
          continue;
        case Transfer::Outcome::Finished: conn->events_.push_back(URLConnection::Done{true, {}}); break;
        case Transfer::Outcome::Failed: conn->events_.push_back(URLConnection::Done{false, error}); break;
      }
      active_.erase(it);
      conn->inDriver_ = false;
      --gUnderWay;
      finishing_.push_back(std::move(conn));
    }
    dispatch();  // may delete this
    if (failure) std::rethrow_exception(failure);
  }

  // Delivers what curl produced, now that no curl call is on the stack: a
  // delegate may cancel, start or drop connections from its callbacks.
  void dispatch() {
    std::vector<std::shared_ptr<URLConnection>> batch;
    for (auto& [easy, conn] : active_)
      if (!conn->events_.empty()) batch.push_back(conn);
    for (auto& conn : finishing_) batch.push_back(conn);
    finishing_.clear();
    ++dispatchDepth_;  // a delegate may run the loop, and so dispatch, again
    // A delegate that raises does not keep the other connections' events from their delegates: the first
    // failure is raised once all are delivered.
    std::exception_ptr failure;
    for (auto& conn : batch) {
      try {
        conn->deliverEvents();
      } catch (...) {
        if (!failure) failure = std::current_exception();
      }
    }
    batch.clear();
    if (failure) {
      --dispatchDepth_;
      std::rethrow_exception(failure);
    }
    if (--dispatchDepth_ == 0) retireIfIdle();  // last statement: may delete this
  }

  ns::RunLoop& loop_;
  CURLM* multi_ = nullptr;
  int timerFd_ = -1;
  ns::RunLoop::FdSourceId timerSource_ = 0;
  std::map<curl_socket_t, ns::RunLoop::FdSourceId> sockets_;
  std::map<CURL*, std::shared_ptr<URLConnection>> active_;
  std::vector<std::shared_ptr<URLConnection>> finishing_;
  int dispatchDepth_ = 0;
};

}  // namespace detail

URLConnection::URLConnection(URLRequest request, std::shared_ptr<URLConnectionDelegate> delegate)
    : request_(std::move(request)), pendingDelegate_(delegate) {}

URLConnection::~URLConnection() = default;

std::shared_ptr<URLConnection> URLConnection::connectionWithRequest_delegate_startImmediately(
    URLRequest request, std::shared_ptr<URLConnectionDelegate> delegate, bool startImmediately) {
  const std::string& scheme = request.url.scheme();
  if (!equalsNoCase(scheme, "http") && !equalsNoCase(scheme, "https")) {
    ns::Log("URLConnection: cannot load %@", request.url.absoluteString());
    return nullptr;
  }
  std::shared_ptr<URLConnection> conn(new URLConnection(std::move(request), delegate));
  if (startImmediately) conn->start();
  return conn;
}

void URLConnection::start() {
  if (started_ || cancelled_) return;
  started_ = true;
  delegate_ = pendingDelegate_.lock();
  pendingDelegate_.reset();
  auto self = shared_from_this();
  if (auto refused = detail::refusedBeforeCurl(request_)) {
    events_.push_back(Done{false, *refused});
    ns::RunLoop::current().post([self] { self->deliverEvents(); });
    return;
  }
  transfer_ = std::make_unique<detail::Transfer>(request_);
  sentAt_ = ns::Clock::now();
  transfer_->onResponse = [this](URLResponse r) {
    fakeClockDelay_.reset();
    if (auto field = r.allHeaderFields.find(kFakeClockDelayField); field != r.allHeaderFields.end()) {
      char* end = nullptr;
      const double seconds = std::strtod(field->second.c_str(), &end);
      if (end != field->second.c_str() && seconds >= 0) fakeClockDelay_ = seconds;
    }
    events_.emplace_back(std::move(r));
  };
  transfer_->onData = [this](const char* p, std::size_t n) {
    events_.emplace_back(
        ns::Data(reinterpret_cast<const std::uint8_t*>(p), reinterpret_cast<const std::uint8_t*>(p) + n));
  };
  if (auto refused = transfer_->prepare()) {
    // Reported like any failure: later, on the loop, never inside start().
    events_.push_back(Done{false, *refused});
    ns::RunLoop::current().post([self] { self->deliverEvents(); });
    return;
  }
  detail::MultiDriver::forThisThread().add(self);
}

void URLConnection::cancel() {
  auto self = weak_from_this().lock();  // dropping the delegate may drop the last owner
  if (cancelled_ || ended_) return;
  cancelled_ = true;
  events_.clear();
  answerTimer_.reset();
  if (inDriver_) detail::MultiDriver::forThisThread().remove(this);
  pendingDelegate_.reset();
  std::shared_ptr<URLConnectionDelegate> delegate = std::move(delegate_);
}

int URLConnection::transfersUnderWay() { return gUnderWay.load(); }

bool URLConnection::heldForTheClock() {
  if (!fakeClockDelay_ || answerDue_ || !ns::Clock::isFake() || !ns::RunLoop::current().isMain()) return false;
  // The whole answer first: its date holds every part of it.
  if (events_.empty() || !std::holds_alternative<Done>(events_.back())) return true;
  answerDue_ = true;
  double delay = *fakeClockDelay_;
  const double limit = NetworkConditions::effectiveTimeout(request_.overallTimeout > 0 ? request_.overallTimeout
                                                                                       : request_.timeoutInterval);
  if (delay >= limit) {
    // An answer later than the request's time is no answer: it times out then.
    delay = limit;
    events_.clear();
    events_.push_back(Done{false, detail::urlError(ns::kURLErrorTimedOut, request_.url.absoluteString())});
  }
  const double left = sentAt_.dateByAddingTimeInterval(delay).timeIntervalSinceDate(ns::Clock::now());
  if (left <= 0) return false;
  answerTimer_ = ns::Timer::scheduled(left, false, [self = shared_from_this()] {
    std::unique_ptr<ns::Timer> fired = std::move(self->answerTimer_);
    self->deliverEvents();
  });
  return true;
}

void URLConnection::deliverEvents() {
  if (delivering_) return;  // a delegate ran the loop again; the outer call goes on
  auto self = shared_from_this();
  if (heldForTheClock()) return;
  delivering_ = true;
  // Its events go on to be delivered after a delegate that raised.
  struct Delivering {
    bool& flag;
    ~Delivering() { flag = false; }
  } delivering{delivering_};
  while (!events_.empty() && !cancelled_ && !ended_) {
    Event event = std::move(events_.front());
    events_.pop_front();
    std::shared_ptr<URLConnectionDelegate> delegate = delegate_;
    if (auto* response = std::get_if<URLResponse>(&event)) {
      if (delegate) delegate->connection_didReceiveResponse(this, *response);
    } else if (auto* data = std::get_if<ns::Data>(&event)) {
      if (delegate) delegate->connection_didReceiveData(this, *data);
    } else {
      auto& done = std::get<Done>(event);
      ended_ = true;
      if (delegate) {
        if (done.ok)
          delegate->connectionDidFinishLoading(this);
        else
          delegate->connection_didFailWithError(this, done.error);
      }
      delegate_.reset();
    }
  }
}

std::optional<ns::Data> URLConnection::sendSynchronousRequest_returningResponse_error(
    const URLRequest& request, std::optional<URLResponse>* response, ns::Error* error) {
  if (auto refused = detail::refusedBeforeCurl(request)) {
    if (response) response->reset();
    if (error) *error = *refused;
    return std::nullopt;
  }
  ns::Data body;
  std::optional<URLResponse> last;
  detail::Transfer transfer(request);
  transfer.onResponse = [&](URLResponse r) {
    last = std::move(r);
    body.clear();
  };
  transfer.onData = [&](const char* p, std::size_t n) { body.insert(body.end(), p, p + n); };
  ns::Error failure;
  std::optional<ns::Error> refused = transfer.prepare();
  for (;;) {
    if (refused) {
      failure = *refused;
      break;
    }
    CURLcode code = curl_easy_perform(transfer.easy());
    if (std::exception_ptr kept = transfer.takeFailure()) std::rethrow_exception(kept);
    auto outcome = transfer.complete(code, &failure);
    if (outcome == detail::Transfer::Outcome::Redirected) continue;
    if (outcome == detail::Transfer::Outcome::Finished) {
      if (response) *response = last;
      return body;
    }
    break;
  }
  if (response) *response = last;
  if (error) *error = failure;
  return std::nullopt;
}

}  // namespace net
