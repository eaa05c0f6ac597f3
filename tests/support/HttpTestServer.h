#pragma once
// kelvo::test::HttpTestServer: an HTTP/1.1 server on 127.0.0.1 with scripted
// answers, for the HTTP clients' tests. It listens on a free port from the
// constructor on and serves each connection on a thread of its own (one request
// per connection, then it closes), so the test's main loop stays free to drive
// the client. Every request is recorded. The destructor stops and joins all
// threads, cutting delays, stalls and slow bodies short.
//
// With enableTls the same port also speaks TLS: a connection that opens with a
// TLS handshake record is served over TLS, any other as plain HTTP, so one host
// override serves both "http://" and "https://" URLs of a name.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

typedef struct ssl_ctx_st SSL_CTX;

namespace kelvo::test {

class HttpTestServer {
 public:
  struct Request {
    std::string method;
    std::string target;  // path with query, as sent
    std::string path;    // without the query
    std::string query;   // after "?", as sent; "" without one
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;  // de-chunked when sent chunked
    bool tls = false;
    // The first field of that name (any case); "" when absent.
    std::string header(const std::string& name) const;
  };

  struct Response {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    double delayBeforeHeaders = 0;  // real seconds
    // Chunked transfer encoding with pieces of this size (0: Content-Length).
    std::size_t chunkSize = 0;
    double delayBetweenChunks = 0;  // real seconds, also without chunked encoding (body in pieces)
    // Sent as it is instead of the above (broken replies); "" sends nothing and just closes.
    std::string raw;
    bool useRaw = false;
    // Closes the connection without a reply.
    bool drop = false;
    // Announces the whole body but sends only its first half, then closes.
    bool shortBody = false;
    // Holds the reply, after the request has been read whole, until releaseStalled().
    bool stall = false;
    // The body (64 KB of filler when empty) sent chunked again and again until the client goes away.
    bool endless = false;
  };
  using Handler = std::function<Response(const Request&)>;
  // A fake-clock delay past any request's time: a service that never answers.
  static constexpr double kNever = 1e9;

  // Changes a route's answer after its handler ran (the handler still sees and
  // checks the request). Empty fields leave the handler's answer as it is.
  struct Fault {
    std::optional<int> status = std::nullopt;
    std::optional<std::string> contentType = std::nullopt;
    std::optional<std::string> body = std::nullopt;
    double delay = 0;  // real seconds before the headers
    // Answered at once, dated this many seconds after the request on the client's fake clock
    // (net::kFakeClockDelayField); kNever: past any request's time.
    double fakeDelay = 0;
    bool drop = false;
    bool shortBody = false;
    bool stall = false;
    // The body becomes the request as it came, whole, as a JSON text {"echo":"METHOD TARGET HTTP/1.1\r\n
    // headers\r\n\r\nbody"} (content type application/json unless contentType is given), as a server
    // that reports what it refused may answer.
    bool echo = false;
    bool endless = false;
    // Real seconds between the body's bytes, sent one at a time: an answer that trickles.
    double trickle = 0;
    int times = -1;  // how many requests it applies to; -1 for all
  };

  HttpTestServer();
  ~HttpTestServer();
  // Stops serving and waits for the requests being answered; a fake whose handlers point into it
  // calls this before it goes. Once stopped it stays stopped.
  void stop();
  HttpTestServer(const HttpTestServer&) = delete;
  HttpTestServer& operator=(const HttpTestServer&) = delete;

  int port() const { return port_; }
  // "http://127.0.0.1:<port>" + path.
  std::string url(const std::string& path) const;

  // Serves TLS with this certificate and key (PEM) beside plain HTTP. Throws when OpenSSL refuses them.
  void enableTls(const std::string& certPEM, const std::string& keyPEM);

  // Answers for a path (without query); unknown paths get 404.
  void on(const std::string& path, Response response);
  void on(const std::string& path, Handler handler);
  // Answers for every path without an answer of its own (instead of 404).
  void onEveryOtherPath(Handler handler);
  // The answer a path has (a fake's own route, to serve it under another path too); none without one.
  Handler handlerFor(const std::string& path) const;
  static Response text(int status, const std::string& body, const std::string& contentType = "text/plain");
  static Response redirect(int status, const std::string& location);

  void setFault(const std::string& path, Fault fault);
  void clearFault(const std::string& path);

  // Lets every stalled reply go (and those that stall later, until the count of calls is used up: none).
  void releaseStalled();
  // Waits (real time) until at least n replies have stalled.
  bool waitForStalled(std::size_t n, double realTimeoutSeconds) const;
  std::size_t stalledCount() const;

  std::vector<Request> requests() const;
  std::size_t requestCount() const;
  // Waits (real time) until at least n requests have been read completely.
  bool waitForRequests(std::size_t n, double realTimeoutSeconds) const;
  // Connections accepted so far (a refused request must not make one).
  std::size_t connectionCount() const;
  // TLS handshakes that failed (a client that does not trust the certificate).
  std::size_t failedHandshakeCount() const;

 private:
  class Connection;
  void acceptLoop();
  void serve(int fd);
  void serveRequest(Connection& conn, std::string& in);
  bool sleepUnlessStopping(double seconds);
  bool stallUntilReleased();

  int listenFd_ = -1;
  int port_ = 0;
  bool stopping_ = false;
  bool stopped_ = false;
  SSL_CTX* tls_ = nullptr;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::map<std::string, Handler> handlers_;
  Handler otherPaths_;
  std::map<std::string, Fault> faults_;
  std::vector<Request> requests_;
  std::size_t connections_ = 0;
  std::size_t failedHandshakes_ = 0;
  std::size_t stalled_ = 0;
  std::uint64_t releases_ = 0;
  std::vector<int> openFds_;
  std::vector<std::thread> workers_;
  std::thread acceptThread_;
};

}  // namespace kelvo::test
