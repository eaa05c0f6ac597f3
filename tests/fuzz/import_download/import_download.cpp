// Any bytes as the reply of a web server to an import link, through the HTTP
// layer with the import download's bounds, then, for a 200 reply, through the
// type check (the reply's type and the link's extension count) and the
// importer that takes it. The first byte picks the link's name. The reply ends
// with its connection, so every request ends; a body longer than the bound or
// shorter than its length is never imported; the import's outcome passes the
// checks of ImportFuzzSupport.h.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "../ImportFuzzSupport.h"
#include "net/URLConnection.h"
#include "transfer/ImportGPX.h"
#include "transfer/ImportKML.h"

namespace {

// Serves one connection at a time: reads the request head, sends the reply as it is, closes.
class RawServer {
 public:
  RawServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd_, 4) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      std::abort();
    port_ = ntohs(address.sin_port);
    std::thread([this] { serve(); }).detach();
  }
  int port() const { return port_; }
  void setReply(std::string reply) {
    std::lock_guard<std::mutex> hold(mutex_);
    reply_ = std::move(reply);
  }

 private:
  void serve() {
    for (;;) {
      const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      std::string head;
      char buffer[4096];
      while (head.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        head.append(buffer, static_cast<std::size_t>(n));
      }
      std::string reply;
      {
        std::lock_guard<std::mutex> hold(mutex_);
        reply = reply_;
      }
      for (std::size_t sent = 0; sent < reply.size();) {
        const ssize_t n = ::send(client, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
      }
      ::shutdown(client, SHUT_RDWR);
      ::close(client);
    }
  }

  int fd_ = -1;
  int port_ = 0;
  std::mutex mutex_;
  std::string reply_;
};

template <class Importer>
bool tryImporter(const ns::URL& file, const ns::URL& link, const std::optional<std::string>& mimeType) {
  Importer importer;
  if (!importer.canImportFileURL_url_mimeType(file, link, mimeType)) return false;
  importer.importFileURL(file);
  if (importer.errorStr()) {
    if (importer.errorStr()->empty() || importer.runID() != -1 || import_fuzz::count("SELECT COUNT(*) FROM run") != 0)
      std::abort();
  } else {
    if (importer.runID() <= 0 || kelvo::Import::count() != 1) std::abort();
    import_fuzz::checkFiniteRows();
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  import_fuzz::setUpOnce();
  static RawServer* server = new RawServer();
  if (size == 0) return 0;
  static const char* const names[] = {"/ride.gpx", "/ride.kml", "/ride", "/ride.txt?x=.gpx"};
  const std::string link = "http://127.0.0.1:" + std::to_string(server->port()) + names[data[0] % 4];
  server->setReply(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));

  net::URLRequest request(*ns::URL::URLWithString(link), 5);
  request.overallTimeout = kelvo::kImportDownloadDeadline;
  request.maximumBodyLength = kelvo::kImportMaxFileBytes;
  std::optional<net::URLResponse> response;
  ns::Error error;
  std::optional<ns::Data> body =
      net::URLConnection::sendSynchronousRequest_returningResponse_error(request, &response, &error);
  if (!body) return 0;
  if (!response || static_cast<std::int64_t>(body->size()) > kelvo::kImportMaxFileBytes) std::abort();
  if (response->statusCode != 200) return 0;
  const std::string path = import_fuzz::writeInput(body->data(), body->size(), "f1.import");
  std::optional<std::string> mimeType;
  if (auto it = response->allHeaderFields.find("Content-Type"); it != response->allHeaderFields.end())
    mimeType = it->second;
  else if (response->allHeaderFields.empty())
    mimeType = std::string();
  const ns::URL file = ns::URL::fileURLWithPath(path);
  const ns::URL from = *ns::URL::URLWithString(link);
  if (!tryImporter<kelvo::ImportGPX>(file, from, mimeType)) tryImporter<kelvo::ImportKML>(file, from, mimeType);
  kelvo::Import::deleteImports();
  if (import_fuzz::count("SELECT COUNT(*) FROM run") != 0) std::abort();
  return 0;
}
