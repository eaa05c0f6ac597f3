#pragma once
// kelvo::test::HttpTestServer: an HTTP/1.1 server on 127.0.0.1 with scripted
// answers, for the HTTP client's tests. It listens on a free port from the
// constructor on and serves each connection on a thread of its own (one request
// per connection, then it closes), so the test's main loop stays free to drive
// the client. Every request is recorded. The destructor stops and joins all
// threads, cutting delays and slow bodies short.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace kelvo::test {

class HttpTestServer {
 public:
  struct Request {
    std::string method;
    std::string target;  // path with query, as sent
    std::string path;    // without the query
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;  // de-chunked when sent chunked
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
  };
  using Handler = std::function<Response(const Request&)>;

  HttpTestServer();
  ~HttpTestServer();
  HttpTestServer(const HttpTestServer&) = delete;
  HttpTestServer& operator=(const HttpTestServer&) = delete;

  int port() const { return port_; }
  // "http://127.0.0.1:<port>" + path.
  std::string url(const std::string& path) const;

  // Answers for a path (without query); unknown paths get 404.
  void on(const std::string& path, Response response);
  void on(const std::string& path, Handler handler);
  static Response text(int status, const std::string& body, const std::string& contentType = "text/plain");
  static Response redirect(int status, const std::string& location);

  std::vector<Request> requests() const;
  std::size_t requestCount() const;
  // Waits (real time) until at least n requests have been read completely.
  bool waitForRequests(std::size_t n, double realTimeoutSeconds) const;
  // Connections accepted so far (a refused request must not make one).
  std::size_t connectionCount() const;

 private:
  void acceptLoop();
  void serve(int fd);
  bool sleepUnlessStopping(double seconds);
  bool sendAll(int fd, const std::string& bytes);

  int listenFd_ = -1;
  int port_ = 0;
  bool stopping_ = false;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::map<std::string, Handler> handlers_;
  std::vector<Request> requests_;
  std::size_t connections_ = 0;
  std::vector<int> openFds_;
  std::vector<std::thread> workers_;
  std::thread acceptThread_;
};

}  // namespace kelvo::test
