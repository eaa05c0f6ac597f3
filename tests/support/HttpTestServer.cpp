/*
 * Runs a small HTTP/1.1 server on the loopback interface, with optional TLS on the same port, that
 * can also misbehave on request. One thread accepts connections and gives each its own worker,
 * which reads a single request, records it, asks the handler for its path, applies any fault set
 * for that path, answers and closes. The lists of requests, handlers, faults and open sockets are
 * guarded by mutex_, and changed_ wakes whoever waits for a request, a stall, a release or the
 * end. stop() sets stopping_, wakes the blocked threads and joins them, so nothing runs on after
 * it.
 */
#include "support/HttpTestServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <stdexcept>

namespace kelvo::test {
namespace {

// The casts matter because tolower is undefined for negative values, which a plain char above 0x7F
// may have.
bool equalsNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Other codes, 401 for instance, get the placeholder word; clients go by the number.
const char* reasonPhrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
  }
}

// The request whole in a JSON text, escaped as servers commonly escape it ("/" too).
std::string echoOf(const HttpTestServer::Request& r) {
  // Rebuilt from the parsed parts, so a chunked body appears joined and without its chunk sizes.
  std::string request = r.method + " " + r.target + " HTTP/1.1\r\n";
  for (const auto& [name, value] : r.headers) request += name + ": " + value + "\r\n";
  request += "\r\n" + r.body;
  std::string json = "{\"echo\":\"";
  for (unsigned char c : request) {
    switch (c) {
      case '"': json += "\\\""; break;
      case '\\': json += "\\\\"; break;
      case '/': json += "\\/"; break;
      case '\n': json += "\\n"; break;
      case '\r': json += "\\r"; break;
      case '\t': json += "\\t"; break;
      default:
        if (c < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
          json += escaped;
        } else {
          json += static_cast<char>(c);
        }
    }
  }
  return json + "\"}";
}

}  // namespace

// One accepted connection, plain or TLS.
class HttpTestServer::Connection {
 public:
  // The descriptor is only borrowed: serve() closes it after this object is gone.
  explicit Connection(int fd) : fd_(fd) {}
  // The TLS goodbye needs the socket still open, so this has to run before the descriptor is
  // closed.
  ~Connection() {
    if (ssl_) {
      SSL_shutdown(ssl_);
      SSL_free(ssl_);
    }
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // A client that opens with a TLS handshake record gets TLS when the server has it.
  bool handshake(SSL_CTX* ctx, bool* failed) {
    unsigned char first = 0;
    // Peeking leaves the byte in the socket, so SSL_accept or the plain reader still receives it.
    ssize_t n = ::recv(fd_, &first, 1, MSG_PEEK);
    if (n <= 0) return false;
    // 0x16 is the record type that opens a TLS handshake. Without a context even such a client is
    // read as plain HTTP.
    if (first != 0x16 || !ctx) return true;
    ssl_ = SSL_new(ctx);
    if (!ssl_ || SSL_set_fd(ssl_, fd_) != 1 || SSL_accept(ssl_) != 1) {
      ERR_clear_error();
      *failed = true;
      return false;
    }
    return true;
  }
  bool tls() const { return ssl_ != nullptr; }
  // Zero or less means that no more will come, for both kinds of connection.
  ssize_t read(char* buf, std::size_t size) {
    if (!ssl_) return ::recv(fd_, buf, size, 0);
    int n = SSL_read(ssl_, buf, static_cast<int>(size));
    if (n <= 0) ERR_clear_error();
    return n;
  }
  // One call may take only part of the bytes, so it repeats from where the last one stopped.
  bool sendAll(const std::string& bytes) {
    std::size_t off = 0;
    while (off < bytes.size()) {
      // MSG_NOSIGNAL turns a vanished client into an error return instead of a SIGPIPE that would
      // end the process.
      ssize_t n = ssl_ ? SSL_write(ssl_, bytes.data() + off, static_cast<int>(bytes.size() - off))
                       : ::send(fd_, bytes.data() + off, bytes.size() - off, MSG_NOSIGNAL);
      if (n <= 0) {  // the client went away (cancel, timeout)
        if (ssl_) ERR_clear_error();
        return false;
      }
      off += static_cast<std::size_t>(n);
    }
    return true;
  }

 private:
  int fd_;
  SSL* ssl_ = nullptr;
};

// The first header of that name counts. A missing header and an empty one both give an empty
// string.
std::string HttpTestServer::Request::header(const std::string& name) const {
  for (const auto& [k, v] : headers)
    if (equalsNoCase(k, name)) return v;
  return "";
}

HttpTestServer::HttpTestServer() {
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listenFd_ < 0) throw std::runtime_error("HttpTestServer: socket");
  int one = 1;
  ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system choose a free one, so test processes can run side by side; getsockname
  // below finds out which it was.
  addr.sin_port = 0;
  if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listenFd_, 16) != 0)
    throw std::runtime_error("HttpTestServer: bind/listen");
  socklen_t len = sizeof addr;
  ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  // Started last, when the socket listens and port_ is known.
  acceptThread_ = std::thread([this] { acceptLoop(); });
}

// The workers use the TLS context, so they have to be joined before it is freed.
HttpTestServer::~HttpTestServer() {
  stop();
  if (tls_) SSL_CTX_free(tls_);
}

// A repeated call returns at once. stopped_ is read without the lock, so calls must not overlap.
void HttpTestServer::stop() {
  if (stopped_) return;
  stopped_ = true;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set under the lock so that a waiting thread cannot check its condition just before the
    // change and then miss the wake-up.
    stopping_ = true;
    // Wake workers blocked in recv on clients that never finish their request.
    for (int fd : openFds_) ::shutdown(fd, SHUT_RDWR);
  }
  changed_.notify_all();
  ::shutdown(listenFd_, SHUT_RDWR);
  // Once the accept thread has ended no worker can be added, so the list taken below is complete.
  acceptThread_.join();
  ::close(listenFd_);
  std::vector<std::thread> workers;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The threads are moved out and joined without the lock, because each worker needs it to
    // finish.
    workers.swap(workers_);
  }
  for (auto& t : workers) t.join();
}

// Can be called again with another certificate; connections accepted afterwards use the new
// context.
void HttpTestServer::enableTls(const std::string& certPEM, const std::string& keyPEM) {
  // OpenSSL writes with write(), not send(MSG_NOSIGNAL): a client that hangs up in the
  // handshake (it does not trust us) must not end the test process.
  std::signal(SIGPIPE, SIG_IGN);
  SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
  if (!ctx) throw std::runtime_error("HttpTestServer: SSL_CTX_new");
  BIO* certBio = BIO_new_mem_buf(certPEM.data(), static_cast<int>(certPEM.size()));
  BIO* keyBio = BIO_new_mem_buf(keyPEM.data(), static_cast<int>(keyPEM.size()));
  X509* cert = certBio ? PEM_read_bio_X509(certBio, nullptr, nullptr, nullptr) : nullptr;
  EVP_PKEY* key = keyBio ? PEM_read_bio_PrivateKey(keyBio, nullptr, nullptr, nullptr) : nullptr;
  // OpenSSL also refuses a key that does not belong to the certificate already loaded.
  bool ok = cert && key && SSL_CTX_use_certificate(ctx, cert) == 1 && SSL_CTX_use_PrivateKey(ctx, key) == 1;
  // The context holds its own references, so these objects are released whether or not loading
  // succeeded.
  X509_free(cert);
  EVP_PKEY_free(key);
  BIO_free(certBio);
  BIO_free(keyBio);
  if (!ok) {
    SSL_CTX_free(ctx);
    throw std::runtime_error("HttpTestServer: certificate or key refused");
  }
  std::lock_guard<std::mutex> lock(mutex_);
  if (tls_) SSL_CTX_free(tls_);
  tls_ = ctx;
}

// Replaces any fault already set for the path. Its times value counts down with each use; a
// negative one lasts until it is cleared.
void HttpTestServer::setFault(const std::string& path, Fault fault) {
  std::lock_guard<std::mutex> lock(mutex_);
  faults_[path] = std::move(fault);
}

void HttpTestServer::clearFault(const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  faults_.erase(path);
}

void HttpTestServer::releaseStalled() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // A counter rather than a flag: a request that stalls after this call waits for the next
    // release.
    ++releases_;
  }
  changed_.notify_all();
}

// stalled_ does not go down on release, so n counts all stalls since the start. Returns false when
// the time runs out first.
bool HttpTestServer::waitForStalled(std::size_t n, double realTimeoutSeconds) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, std::chrono::duration<double>(realTimeoutSeconds), [&] { return stalled_ >= n; });
}

std::size_t HttpTestServer::stalledCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return stalled_;
}

std::size_t HttpTestServer::failedHandshakeCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return failedHandshakes_;
}

// Returns true when released and false when the server stops.
bool HttpTestServer::stallUntilReleased() {
  std::unique_lock<std::mutex> lock(mutex_);
  // The release count is read under the same lock that announces the stall, so a test that sees
  // the stall and then releases is sure to free this request.
  const std::uint64_t release = releases_;
  ++stalled_;
  changed_.notify_all();
  changed_.wait(lock, [&] { return stopping_ || releases_ != release; });
  return !stopping_;
}

std::string HttpTestServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

// The handler keeps its own copy of the response and returns it for each request.
void HttpTestServer::on(const std::string& path, Response response) {
  on(path, [response](const Request&) { return response; });
}

// Paths are matched exactly and without the query; registering a path again replaces its handler.
void HttpTestServer::on(const std::string& path, Handler handler) {
  std::lock_guard<std::mutex> lock(mutex_);
  handlers_[path] = std::move(handler);
}

void HttpTestServer::onEveryOtherPath(Handler handler) {
  std::lock_guard<std::mutex> lock(mutex_);
  otherPaths_ = std::move(handler);
}

// An empty handler means that the path has none of its own; the fallback for other paths is not
// consulted.
HttpTestServer::Handler HttpTestServer::handlerFor(const std::string& path) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = handlers_.find(path);
  return it == handlers_.end() ? Handler() : it->second;
}

HttpTestServer::Response HttpTestServer::text(int status, const std::string& body, const std::string& contentType) {
  Response r;
  r.status = status;
  r.headers = {{"Content-Type", contentType}};
  r.body = body;
  return r;
}

HttpTestServer::Response HttpTestServer::redirect(int status, const std::string& location) {
  Response r;
  r.status = status;
  r.headers = {{"Location", location}, {"Content-Type", "text/plain"}};
  r.body = "moved";
  return r;
}

std::vector<HttpTestServer::Request> HttpTestServer::requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

std::size_t HttpTestServer::requestCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_.size();
}

std::size_t HttpTestServer::connectionCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return connections_;
}

// Requests are counted before they are answered, so a true result does not mean that the client
// has its response.
bool HttpTestServer::waitForRequests(std::size_t n, double realTimeoutSeconds) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, std::chrono::duration<double>(realTimeoutSeconds),
                           [&] { return requests_.size() >= n; });
}

void HttpTestServer::acceptLoop() {
  for (;;) {
    int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    // The lock covers both the check and the registration. Either stop() finds the new socket in
    // openFds_ and shuts it down, or this loop sees stopping_ and closes it.
    std::lock_guard<std::mutex> lock(mutex_);
    if (fd < 0 || stopping_) {
      if (fd >= 0) ::close(fd);
      return;
    }
    ++connections_;
    openFds_.push_back(fd);
    workers_.emplace_back([this, fd] { serve(fd); });
  }
}

// Returns true when the full time has passed and false as soon as the server stops.
bool HttpTestServer::sleepUnlessStopping(double seconds) {
  std::unique_lock<std::mutex> lock(mutex_);
  return !changed_.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return stopping_; });
}

// Owns the descriptor from here on and closes it on each way out.
void HttpTestServer::serve(int fd) {
  auto finish = [&] {
    std::lock_guard<std::mutex> lock(mutex_);
    // Removed and closed under one lock, so stop() cannot shut down a number that the system has
    // meanwhile given to another socket.
    openFds_.erase(std::remove(openFds_.begin(), openFds_.end(), fd), openFds_.end());
    ::close(fd);
  };
  SSL_CTX* tls;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    tls = tls_;
  }
  std::string in;
  {
    // The inner block ends the connection, with its TLS shutdown, before finish() closes the
    // descriptor.
    Connection conn(fd);
    bool handshakeFailed = false;
    if (!conn.handshake(tls, &handshakeFailed)) {
      if (handshakeFailed) {
        std::lock_guard<std::mutex> lock(mutex_);
        ++failedHandshakes_;
      }
      changed_.notify_all();
    } else {
      serveRequest(conn, in);
    }
  }
  finish();
}

void HttpTestServer::serveRequest(Connection& conn, std::string& in) {
  auto readMore = [&]() -> bool {
    char buf[16384];
    ssize_t n = conn.read(buf, sizeof buf);
    if (n <= 0) return false;
    in.append(buf, static_cast<std::size_t>(n));
    return true;
  };

  std::size_t headerEnd;
  // One read may bring less than the headers or part of the body as well; the surplus stays in the
  // buffer. A client that leaves before the blank line is not recorded as a request.
  while ((headerEnd = in.find("\r\n\r\n")) == std::string::npos) {
    if (!readMore()) return;
  }
  Request req;
  req.tls = conn.tls();
  std::string head = in.substr(0, headerEnd);
  in.erase(0, headerEnd + 4);
  std::size_t lineEnd = head.find("\r\n");
  std::string requestLine = head.substr(0, lineEnd);
  // The target lies between the first and the last space. In "GET /a?b=1 HTTP/1.1" these are at 3
  // and 10, so six characters from position 4 are taken.
  std::size_t sp1 = requestLine.find(' '), sp2 = requestLine.rfind(' ');
  req.method = requestLine.substr(0, sp1);
  req.target = sp1 == std::string::npos ? "" : requestLine.substr(sp1 + 1, sp2 - sp1 - 1);
  std::size_t question = req.target.find('?');
  req.path = req.target.substr(0, question);
  if (question != std::string::npos) req.query = req.target.substr(question + 1);
  for (std::size_t pos = lineEnd == std::string::npos ? head.size() : lineEnd + 2; pos < head.size();) {
    std::size_t e = head.find("\r\n", pos);
    if (e == std::string::npos) e = head.size();
    std::string line = head.substr(pos, e - pos);
    std::size_t colon = line.find(':');
    if (colon != std::string::npos) {
      std::string value = line.substr(colon + 1);
      // Only leading spaces are removed, and a value made of nothing else becomes empty.
      value.erase(0, value.find_first_not_of(' '));
      req.headers.emplace_back(line.substr(0, colon), value);
    }
    pos = e + 2;
  }
  // A client that sends this header may hold back its body until it gets the interim answer.
  if (equalsNoCase(req.header("Expect"), "100-continue")) conn.sendAll("HTTP/1.1 100 Continue\r\n\r\n");
  if (equalsNoCase(req.header("Transfer-Encoding"), "chunked")) {
    for (;;) {
      std::size_t e;
      while ((e = in.find("\r\n")) == std::string::npos)
        if (!readMore()) return;
      std::size_t size = std::stoul(in.substr(0, e), nullptr, 16);
      // A chunk is its size line, the data and a line end after each. For "5", "hello" the size
      // line ends at 1, so 1 + 2 + 5 + 2 = 10 bytes must be there; the closing chunk of size 0
      // needs 5.
      while (in.size() < e + 2 + size + 2)
        if (!readMore()) return;
      req.body += in.substr(e + 2, size);
      in.erase(0, e + 2 + size + 2);
      if (size == 0) break;
    }
  } else if (std::string cl = req.header("Content-Length"); !cl.empty()) {
    std::size_t length = std::stoul(cl);
    while (in.size() < length)
      if (!readMore()) return;
    req.body = in.substr(0, length);
  }

  Handler handler;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Recorded before the handler runs, so a test can see a request whose answer is still being
    // delayed.
    requests_.push_back(req);
    auto it = handlers_.find(req.path);
    if (it != handlers_.end()) handler = it->second;
    if (!handler) handler = otherPaths_;
  }
  changed_.notify_all();
  // Called without the lock, so a slow handler does not hold up other connections. It runs even
  // when a fault applies, which lets a test have the work done but the answer lost.
  Response r = handler ? handler(req) : text(404, "not found");
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = faults_.find(req.path);
    if (it != faults_.end() && it->second.times != 0) {
      const Fault& f = it->second;
      if (f.status) r.status = *f.status;
      if (f.contentType) {
        // The old header is removed first so that the response carries just one content type.
        r.headers.erase(std::remove_if(r.headers.begin(), r.headers.end(),
                                       [](const auto& h) { return equalsNoCase(h.first, "Content-Type"); }),
                        r.headers.end());
        r.headers.emplace_back("Content-Type", *f.contentType);
      }
      if (f.body) r.body = *f.body;
      // An echo takes the place of a body set by the same fault, and counts as JSON unless the
      // fault names another type.
      if (f.echo) {
        r.body = echoOf(req);
        if (!f.contentType) {
          r.headers.erase(std::remove_if(r.headers.begin(), r.headers.end(),
                                         [](const auto& h) { return equalsNoCase(h.first, "Content-Type"); }),
                          r.headers.end());
          r.headers.emplace_back("Content-Type", "application/json");
        }
      }
      if (f.delay > 0) r.delayBeforeHeaders = f.delay;
      if (f.fakeDelay > 0) r.headers.emplace_back("Fake-Clock-Delay", std::to_string(f.fakeDelay));
      // These flags can be switched on by a fault but not off when the handler has set them.
      r.drop = r.drop || f.drop;
      r.shortBody = r.shortBody || f.shortBody;
      r.stall = r.stall || f.stall;
      r.endless = r.endless || f.endless;
      if (f.trickle > 0) {
        r.delayBetweenChunks = f.trickle;
        // Without chunks the body goes out under a Content-Length, one byte per pause.
        r.chunkSize = 0;
      }
      if (it->second.times > 0) --it->second.times;
    }
  }

  // Stalling comes first, then the delay, then the drop, so a dropped request can also be made to
  // wait. Returning here closes the connection without an answer.
  if (r.stall && !stallUntilReleased()) return;
  if (r.delayBeforeHeaders > 0 && !sleepUnlessStopping(r.delayBeforeHeaders)) return;
  if (r.drop) return;
  if (r.useRaw) {
    conn.sendAll(r.raw);
    return;
  }
  std::string out = "HTTP/1.1 " + std::to_string(r.status) + " " + reasonPhrase(r.status) + "\r\n";
  for (const auto& [k, v] : r.headers) out += k + ": " + v + "\r\n";
  if (r.endless) {
    out += "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
    // The default piece of 65536 bytes gets the chunk size line "10000", since sizes are
    // hexadecimal.
    const std::string piece = r.body.empty() ? std::string(65536, 'e') : r.body;
    char size[32];
    std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
    const std::string chunk = size + piece + "\r\n";
    if (!conn.sendAll(out)) return;
    // Until the client has had enough (its bound cuts it) or the server stops.
    for (;;) {
      {
        // Checked before each chunk, because a client that keeps reading would otherwise keep this
        // worker busy and stop() waiting.
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_) return;
      }
      if (!conn.sendAll(chunk)) return;
    }
  }
  // A short body has to announce its full length for the client to notice: of 10 bytes promised
  // only 5 are sent before the connection closes.
  if (r.chunkSize > 0 && !r.shortBody)
    out += "Transfer-Encoding: chunked\r\n";
  else
    out += "Content-Length: " + std::to_string(r.body.size()) + "\r\n";
  out += "Connection: close\r\n\r\n";
  if (!conn.sendAll(out)) return;
  // HEAD gets the same headers as GET, the length included, but no body.
  const bool head_only = req.method == "HEAD";
  if (r.shortBody) {
    if (!head_only) conn.sendAll(r.body.substr(0, r.body.size() / 2));
    return;
  }
  // An empty body makes this 0, which does no harm because the loop below is then not entered.
  std::size_t piece = r.chunkSize > 0 ? r.chunkSize : (r.delayBetweenChunks > 0 ? 1 : r.body.size());
  for (std::size_t off = 0; !head_only && off < r.body.size(); off += piece) {
    // Pauses fall between the pieces only: 3 bytes with 0.5 s between them take 1 s.
    if (off > 0 && r.delayBetweenChunks > 0 && !sleepUnlessStopping(r.delayBetweenChunks)) return;
    std::string part = r.body.substr(off, piece);
    if (r.chunkSize > 0) {
      char size[32];
      std::snprintf(size, sizeof size, "%zx\r\n", part.size());
      part = size + part + "\r\n";
    }
    if (!conn.sendAll(part)) return;
  }
  // The chunk of size 0 tells the client that the body is complete.
  if (r.chunkSize > 0 && !head_only) conn.sendAll("0\r\n\r\n");
}

}  // namespace kelvo::test
