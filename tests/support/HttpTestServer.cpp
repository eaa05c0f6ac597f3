#include "support/HttpTestServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <stdexcept>

namespace kelvo::test {
namespace {

bool equalsNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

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
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
  }
}

}  // namespace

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
  addr.sin_port = 0;
  if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listenFd_, 16) != 0)
    throw std::runtime_error("HttpTestServer: bind/listen");
  socklen_t len = sizeof addr;
  ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  acceptThread_ = std::thread([this] { acceptLoop(); });
}

HttpTestServer::~HttpTestServer() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    // Wake workers blocked in recv on clients that never finish their request.
    for (int fd : openFds_) ::shutdown(fd, SHUT_RDWR);
  }
  changed_.notify_all();
  ::shutdown(listenFd_, SHUT_RDWR);
  acceptThread_.join();
  ::close(listenFd_);
  std::vector<std::thread> workers;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    workers.swap(workers_);
  }
  for (auto& t : workers) t.join();
}

std::string HttpTestServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void HttpTestServer::on(const std::string& path, Response response) {
  on(path, [response](const Request&) { return response; });
}

void HttpTestServer::on(const std::string& path, Handler handler) {
  std::lock_guard<std::mutex> lock(mutex_);
  handlers_[path] = std::move(handler);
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

bool HttpTestServer::waitForRequests(std::size_t n, double realTimeoutSeconds) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, std::chrono::duration<double>(realTimeoutSeconds),
                           [&] { return requests_.size() >= n; });
}

void HttpTestServer::acceptLoop() {
  for (;;) {
    int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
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

bool HttpTestServer::sleepUnlessStopping(double seconds) {
  std::unique_lock<std::mutex> lock(mutex_);
  return !changed_.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return stopping_; });
}

bool HttpTestServer::sendAll(int fd, const std::string& bytes) {
  std::size_t off = 0;
  while (off < bytes.size()) {
    ssize_t n = ::send(fd, bytes.data() + off, bytes.size() - off, MSG_NOSIGNAL);
    if (n <= 0) return false;  // the client went away (cancel, timeout)
    off += static_cast<std::size_t>(n);
  }
  return true;
}

void HttpTestServer::serve(int fd) {
  std::string in;
  auto readMore = [&]() -> bool {
    char buf[16384];
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) return false;
    in.append(buf, static_cast<std::size_t>(n));
    return true;
  };
  auto finish = [&] {
    std::lock_guard<std::mutex> lock(mutex_);
    openFds_.erase(std::remove(openFds_.begin(), openFds_.end(), fd), openFds_.end());
    ::close(fd);
  };

  std::size_t headerEnd;
  while ((headerEnd = in.find("\r\n\r\n")) == std::string::npos) {
    if (!readMore()) return finish();
  }
  Request req;
  std::string head = in.substr(0, headerEnd);
  in.erase(0, headerEnd + 4);
  std::size_t lineEnd = head.find("\r\n");
  std::string requestLine = head.substr(0, lineEnd);
  std::size_t sp1 = requestLine.find(' '), sp2 = requestLine.rfind(' ');
  req.method = requestLine.substr(0, sp1);
  req.target = sp1 == std::string::npos ? "" : requestLine.substr(sp1 + 1, sp2 - sp1 - 1);
  req.path = req.target.substr(0, req.target.find('?'));
  for (std::size_t pos = lineEnd == std::string::npos ? head.size() : lineEnd + 2; pos < head.size();) {
    std::size_t e = head.find("\r\n", pos);
    if (e == std::string::npos) e = head.size();
    std::string line = head.substr(pos, e - pos);
    std::size_t colon = line.find(':');
    if (colon != std::string::npos) {
      std::string value = line.substr(colon + 1);
      value.erase(0, value.find_first_not_of(' '));
      req.headers.emplace_back(line.substr(0, colon), value);
    }
    pos = e + 2;
  }
  if (equalsNoCase(req.header("Expect"), "100-continue")) sendAll(fd, "HTTP/1.1 100 Continue\r\n\r\n");
  if (equalsNoCase(req.header("Transfer-Encoding"), "chunked")) {
    for (;;) {
      std::size_t e;
      while ((e = in.find("\r\n")) == std::string::npos)
        if (!readMore()) return finish();
      std::size_t size = std::stoul(in.substr(0, e), nullptr, 16);
      while (in.size() < e + 2 + size + 2)
        if (!readMore()) return finish();
      req.body += in.substr(e + 2, size);
      in.erase(0, e + 2 + size + 2);
      if (size == 0) break;
    }
  } else if (std::string cl = req.header("Content-Length"); !cl.empty()) {
    std::size_t length = std::stoul(cl);
    while (in.size() < length)
      if (!readMore()) return finish();
    req.body = in.substr(0, length);
  }

  Handler handler;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.push_back(req);
    auto it = handlers_.find(req.path);
    if (it != handlers_.end()) handler = it->second;
  }
  changed_.notify_all();
  Response r = handler ? handler(req) : text(404, "not found");

  if (r.delayBeforeHeaders > 0 && !sleepUnlessStopping(r.delayBeforeHeaders)) return finish();
  if (r.useRaw) {
    sendAll(fd, r.raw);
    return finish();
  }
  std::string out = "HTTP/1.1 " + std::to_string(r.status) + " " + reasonPhrase(r.status) + "\r\n";
  for (const auto& [k, v] : r.headers) out += k + ": " + v + "\r\n";
  if (r.chunkSize > 0)
    out += "Transfer-Encoding: chunked\r\n";
  else
    out += "Content-Length: " + std::to_string(r.body.size()) + "\r\n";
  out += "Connection: close\r\n\r\n";
  if (!sendAll(fd, out)) return finish();
  const bool head_only = req.method == "HEAD";
  std::size_t piece = r.chunkSize > 0 ? r.chunkSize : (r.delayBetweenChunks > 0 ? 1 : r.body.size());
  for (std::size_t off = 0; !head_only && off < r.body.size(); off += piece) {
    if (off > 0 && r.delayBetweenChunks > 0 && !sleepUnlessStopping(r.delayBetweenChunks)) return finish();
    std::string part = r.body.substr(off, piece);
    if (r.chunkSize > 0) {
      char size[32];
      std::snprintf(size, sizeof size, "%zx\r\n", part.size());
      part = size + part + "\r\n";
    }
    if (!sendAll(fd, part)) return finish();
  }
  if (r.chunkSize > 0 && !head_only) sendAll(fd, "0\r\n\r\n");
  finish();
}

}  // namespace kelvo::test
