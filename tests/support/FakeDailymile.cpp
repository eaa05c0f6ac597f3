/*
 * Answers the calls of a Dailymile client on a shared HTTP test server. The constructor installs
 * the handlers; each checks its request first and refuses with 401 and a reason, then answers and
 * logs the call. The switches set by tests and the logs they read are guarded by mutex_, which is
 * not recursive: a handler either releases it before calling record or refuse, or holds it and
 * appends to calls_ itself. Uploaded tracks are checked by running xmllint on a temporary file.
 */
#include "support/FakeDailymile.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "support/Fixtures.h"

namespace kelvo::test {
namespace {

HttpTestServer::Response json(int status, const std::string& body) {
  return HttpTestServer::text(status, body, "application/json");
}

// xmllint against the schema copy; "" when valid, else its report.
std::string schemaReport(const std::string& gpx) {
  // The file name holds only the process ID, so parallel uploads would overwrite each other's
  // track. The lock covers the whole check, across instances too.
  static std::mutex fileMutex;
  std::lock_guard<std::mutex> lock(fileMutex);
  std::string path = std::filesystem::temp_directory_path() / ("fake-dailymile-" + std::to_string(::getpid()) + ".gpx");
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before xmllint opens it.
  std::ofstream(path, std::ios::binary) << gpx;
  std::string command = "/usr/bin/xmllint --noout --schema " + fixturePath("gpx11.xsd") + " " + path + " 2>&1";
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return "cannot run xmllint";
  char buffer[1024];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  int raw = ::pclose(pipe);
  std::filesystem::remove(path);
  // The exit status decides, not the output: xmllint prints a line for a valid file too. A failure
  // without output still gets a text, because the caller takes "" as valid.
  return WIFEXITED(raw) && WEXITSTATUS(raw) == 0 ? "" : (out.empty() ? "xmllint failed" : out);
}

}  // namespace

FakeDailymile::FakeDailymile(FakeServices& fake, std::string token) : fake_(fake), token_(std::move(token)) {
  HttpTestServer& s = fake_.server();
  s.on("/oauth/authorize", [this](const HttpTestServer::Request& r) {
    auto q = FakeServices::parseQuery(r.query);
    if (!r.tls && requireTls_) return refuse(r, "authorize over plain http");
    if (q["response_type"] != "token" || q["client_id"].size() != 40 || q["redirect_uri"].empty())
      return refuse(r, "authorize without response_type, client_id or redirect_uri");
    // The switch is read and cleared in one locked step, so one denial serves exactly one request.
    // The block ends before record takes the same mutex.
    bool deny;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      deny = deny_;
      deny_ = false;
    }
    return record(r, HttpTestServer::redirect(
                         302, q["redirect_uri"] +
                                  (deny ? "#error=access_denied" : "#access_token=" + token_ + "&token_type=bearer")));
  });
  s.on("/people/me.json", [this](const HttpTestServer::Request& r) {
    if (!tokenOK(r)) return refuse(r, "me: bad token");
    return record(r, json(200, R"({"username":"rider.one","display_name":"Rider One","url":"x"})"));
  });
  s.on("/people/rider.one/entries.json", [this](const HttpTestServer::Request& r) {
    if (!tokenOK(r)) return refuse(r, "entries: bad token");
    // Held to the end so that status and body belong to the same setPersonEntries call; hence the
    // direct push instead of record, which would deadlock.
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back({r.method, r.path, r.body, failPersonEntries_ ? 500 : 200});
    return json(failPersonEntries_ ? 500 : 200, failPersonEntries_ ? R"({"error":"busy"})" : personEntries_);
  });
  s.on("/entries.json", [this](const HttpTestServer::Request& r) {
    if (!tokenOK(r)) return refuse(r, "post entry: bad token");
    if (r.method != "POST") return refuse(r, r.method + " on /entries.json");
    if (r.header("Content-Type") != "application/json") return refuse(r, "entry not JSON");
    std::string id;
    bool omit;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // The number is used up even when the answer omits it: after an omitted 1001 the next POST
      // gets 1002.
      id = std::to_string(nextID_++);
      omit = omitID_;
    }
    return record(r, json(201, omit ? R"({"ok":true})" : "{\"id\":" + id + "}"));
  });
  // Entry routes cover the first ten IDs, 1001 to 1010, matching the start value of nextID_.
  for (int id = 1001; id < 1011; ++id) installEntryRoutes(std::to_string(id));
}

void FakeDailymile::setPersonEntries(std::string body, bool fail) {
  std::lock_guard<std::mutex> lock(mutex_);
  personEntries_ = std::move(body);
  failPersonEntries_ = fail;
}

void FakeDailymile::installEntryRoutes(const std::string& id) {
  HttpTestServer& s = fake_.server();
  s.on("/entries/" + id + ".json", [this, id](const HttpTestServer::Request& r) {
    if (!tokenOK(r)) return refuse(r, "entry: bad token");
    if (r.method == "DELETE") {
      std::lock_guard<std::mutex> lock(mutex_);
      deleted_.push_back(id);
      calls_.push_back({r.method, r.path, r.body, 200});
      return json(200, "{}");
    }
    if (r.method != "PUT") return refuse(r, r.method + " on an entry");
    if (r.header("Content-Type") != "application/json") return refuse(r, "entry not JSON");
    double hold = 0;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Only bodies with the words count down. With holdAt_ 2 the first match leaves 1, the second
      // reaches 0 and waits; later ones pass, since 0 means off.
      if (holdAt_ > 0 && r.body.find(holdWords_) != std::string::npos && --holdAt_ == 0) hold = holdSeconds_;
    }
    // Sleeping without the lock lets other handlers log meanwhile, and this call enters calls_
    // only after the wait.
    if (hold > 0) std::this_thread::sleep_for(std::chrono::duration<double>(hold));
    return record(r, json(200, "{\"id\":" + id + "}"));
  });
  s.on("/entries/" + id + "/track.json", [this, id](const HttpTestServer::Request& r) {
    if (!tokenOK(r)) return refuse(r, "track: bad token");
    if (r.method != "PUT") return refuse(r, r.method + " on a track");
    if (r.header("Content-Type") != "application/gpx+xml") return refuse(r, "track not GPX");
    // Runs before mutex_ is taken, so a slow xmllint does not block the other handlers or the
    // tests' getters.
    std::string report = schemaReport(r.body);
    if (!report.empty()) return refuse(r, "track fails the schema: " + report);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++validTracks_[id];
    }
    return record(r, json(200, "{}"));
  });
  s.on("/entries/" + id + "/comments.json", [this](const HttpTestServer::Request& r) {
    if (!tokenOK(r)) return refuse(r, "comment: bad token");
    return record(r, json(201, "{\"id\":1}"));
  });
}

bool FakeDailymile::tokenOK(const HttpTestServer::Request& r) const {
  // The token is read from the query string, and plain http fails here like a wrong token unless
  // setRequireTls(false) was called.
  return (r.tls || !requireTls_) && FakeServices::parseQuery(r.query)["oauth_token"] == token_;
}

HttpTestServer::Response FakeDailymile::record(const HttpTestServer::Request& r, HttpTestServer::Response answer) {
  std::lock_guard<std::mutex> lock(mutex_);
  calls_.push_back({r.method, r.path, r.body, answer.status});
  return answer;
}

// Also adds the call to calls_, with status 401 whatever the reason, so a refused request shows up
// in both lists. Callers must not hold mutex_.
HttpTestServer::Response FakeDailymile::refuse(const HttpTestServer::Request& r, const std::string& why) {
  std::lock_guard<std::mutex> lock(mutex_);
  refused_.push_back(why);
  calls_.push_back({r.method, r.path, r.body, 401});
  return HttpTestServer::text(401, "refused: " + why);
}

void FakeDailymile::denyNextAuthorize() {
  std::lock_guard<std::mutex> lock(mutex_);
  deny_ = true;
}
void FakeDailymile::holdUpdate(const std::string& words, int n, double seconds) {
  std::lock_guard<std::mutex> lock(mutex_);
  holdWords_ = words;
  holdAt_ = n;
  holdSeconds_ = seconds;
}
void FakeDailymile::setOmitEntryID(bool omit) {
  std::lock_guard<std::mutex> lock(mutex_);
  omitID_ = omit;
}
std::vector<FakeDailymile::Call> FakeDailymile::calls() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return calls_;
}
std::vector<std::string> FakeDailymile::refused() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return refused_;
}
std::map<std::string, int> FakeDailymile::validTracks() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return validTracks_;
}
std::vector<std::string> FakeDailymile::deletedEntries() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return deleted_;
}

FakeDailymile::~FakeDailymile() { fake_.server().stop(); }

}  // namespace kelvo::test
