#pragma once
// kelvo::test::FakeServices: the web services the application talks to, played
// by one HttpTestServer on 127.0.0.1 (port 0) for the length of a test.
//
// At start it makes a throw-away CA and a certificate for every routed name,
// serves http and https on the one port, routes each service host name of the
// edition configuration to that port through net::NetworkConditions (so URLs
// keep their configured names) and has the application trust the CA. The
// destructor undoes the routing and the trust.
//
// It plays the device-request server: /register-2/, /stats-3/, /upload-3/ and
// /download-2/ check what that server checks (fields, the keyed hourly hash of
// the current or previous UTC hour, the multipart body parsed strictly) and
// answer "OK" as text/plain, or 400 with the reason. Other clients' tests add
// routes of their own through server().on(...); any route can be given a fault
// through server().setFault(...).

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ns/Date.h"
#include "support/HttpTestServer.h"

namespace kelvo::test {

class FakeServices {
 public:
  struct Options {
    // The names the server certificate is made for; empty: every routed name.
    std::vector<std::string> certificateNames = {};
    // The application's clock, for the hourly hash (another process's fake clock
    // when the application runs as a child).
    std::function<ns::Date()> clock = nullptr;
    // Whether the application is made to trust the CA.
    bool trustCA = true;
  };

  // What the device-request server accepted.
  struct Accepted {
    std::string path;                           // "/upload-3/", ...
    std::map<std::string, std::string> fields;  // query or form fields, decoded
    std::string fileName;                       // the upload part's filename
    std::string fileBytes;                      // the upload part's content
  };

  FakeServices();
  explicit FakeServices(Options options);
  ~FakeServices();
  FakeServices(const FakeServices&) = delete;
  FakeServices& operator=(const FakeServices&) = delete;

  HttpTestServer& server() { return server_; }
  int port() const { return server_.port(); }
  const std::string& caPEM() const { return caPEM_; }
  // Routes one more host name to the fake (the certificate is made at start).
  void route(const std::string& hostName);

  // Device-request server.
  std::vector<Accepted> accepted() const;
  // Reasons of the requests it refused, in order.
  std::vector<std::string> refused() const;
  // A file /download-2/ serves as application/octet-stream; others get 404.
  void serveDownload(const std::string& name, const std::string& bytes);
  // A voice archive /get-voice-file-1/ serves by its "file" field once the request's
  // hash (of file + device-id + app-instance-id, with the voice key) checks out;
  // answered as `contentType` (status 200). Unknown files get 404.
  void serveVoiceArchive(const std::string& fileName, const std::string& bytes,
                         const std::string& contentType = "application/zip");
  // A plain web file at `path` (an import link's target), answered with
  // status 200 or `status`. The Content-Type header is sent only when given;
  // the length is announced as the body's (kExact), left out with the body
  // sent in chunks (kNone), or announced as `announced` while the whole body
  // comes chunked (kShort: more bytes than announced).
  enum class FileLength { kExact, kNone, kShort };
  struct ServedFile {
    std::string bytes;
    std::optional<std::string> contentType = std::nullopt;
    FileLength length = FileLength::kExact;
    std::size_t announced = 0;
    int status = 200;
  };
  void serveFile(const std::string& path, ServedFile file);
  // The expected hash: lower-case hex SHA-1 of text + key + "yyyyMMddHH" (UTC) of the given date.
  static std::string hourlyHash(const std::string& text, const std::string& key, ns::Date at);

  // Plays the browser for a URL the application opened: GETs it and follows
  // each redirect by hand (through the fake) until a Location of another scheme
  // than http/https, which it hands to the application as an opened URL.
  // Returns that URL; nothing when the chain ends elsewhere (logged on stderr).
  std::optional<std::string> playBrowser(const std::string& url, int maxHops = 10);
  // The same for the last URL the application opened (nothing when it opened none).
  std::optional<std::string> playBrowserForLastOpenedURL();

  // "a=1&b=%20" -> {a: "1", b: " "}.
  static std::map<std::string, std::string> parseQuery(const std::string& query);

 private:
  void installDeviceRequestRoutes();
  HttpTestServer::Response answer(const std::string& path, const std::map<std::string, std::string>& fields,
                                  const std::string& hashKey, const char* required);
  HttpTestServer::Response refuse(const std::string& why);
  bool hashMatches(const std::map<std::string, std::string>& fields, const std::string& key, std::string* why) const;

  Options options_;
  HttpTestServer server_;
  std::string caPEM_;
  std::vector<std::string> routed_;
  mutable std::mutex mutex_;
  std::vector<Accepted> accepted_;
  std::vector<std::string> refused_;
  std::map<std::string, std::string> downloads_;
  std::map<std::string, std::pair<std::string, std::string>> voiceArchives_;
};

}  // namespace kelvo::test
