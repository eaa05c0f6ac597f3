/*
 * Plays a sign-in, status, timeline and link-shortening service on a local test server, so that
 * client code can be driven over real HTTP. The constructor registers handlers that the server
 * runs on its own threads; the OAuth-signed routes first go through check(), which verifies and
 * records the call, or through refuse(), which lists the reason and builds a 401. Recorded calls,
 * the timeline, pending arrivals and counters are shared between those threads and the test, with
 * mutex_ held around each access. Tests set tokens and timelines first, let the client run, then
 * read copies of what arrived. Recorded calls can afterwards be replayed through a second,
 * independent verifier in Python.
 */
#include "support/FakeTwitter.h"

#include <stdlib.h>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <thread>

namespace kelvo::test {

namespace {

// Quotes a string for JSON. Bytes from 0x80 up pass through unchanged, so UTF-8 text stays UTF-8;
// the loop variable is unsigned because a signed char would make those bytes negative and send
// them into the control-character branch.
std::string jsonString(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// Compares decimal texts without leading zeros by value.
bool greater(const std::string& a, const std::string& b) { return a.size() != b.size() ? a.size() > b.size() : a > b; }

// Reads the recorded calls as a JSON array on stdin, rebuilds each as an oauthlib request and
// recomputes its HMAC-SHA1 signature. A body joins the signed parameters only when it is
// form-encoded, as OAuth 1.0 prescribes. It prints one line per call that fails, so empty output
// means that all of them verified.
const char* kOauthlibScript = R"PY(
import json, sys
from urllib.parse import urlparse
from oauthlib.oauth1.rfc5849 import signature
from oauthlib.common import Request
bad = []
for i, c in enumerate(json.load(sys.stdin)):
    uri = c["baseURI"] + ("?" + c["query"] if c["query"] else "")
    headers = {"Authorization": c["authorization"]}
    body = None
    if c["contentType"].startswith("application/x-www-form-urlencoded"):
        headers["Content-Type"] = c["contentType"]
        body = c["body"] or None
    r = Request(uri, http_method=c["method"], body=body, headers=headers)
    r.params = signature.collect_parameters(uri_query=urlparse(uri).query, body=body, headers=headers,
                                            exclude_oauth_signature=True)
    r.signature = dict(signature.collect_parameters(headers=headers, exclude_oauth_signature=False))["oauth_signature"]
    if not signature.verify_hmac_sha1(r, c["consumerSecret"], c["tokenSecret"]):
        bad.append("%d %s %s" % (i, c["method"], uri))
print("\n".join(bad), end="")
)PY";

}  // namespace

// The handlers capture this object, so it must stay at one address while the server runs.
FakeTwitter::FakeTwitter(FakeServices& services, std::string consumerKey, std::string consumerSecret)
    : services_(services), consumerKey_(std::move(consumerKey)), consumerSecret_(std::move(consumerSecret)) {
  HttpTestServer& server = services_.server();
  server.on("/oauth/request_token", [this](const HttpTestServer::Request& r) {
    std::map<std::string, std::string> params;
    Response refusal;
    // No token exists yet at this step, so the token secret in the signing key is empty.
    if (!check(r, "", &params, &refusal)) return refusal;
    if (r.method != "GET") return refuse("request_token wants GET");
    // params also holds the protocol parameters of the Authorization header, so a token sent there
    // is noticed too.
    if (params.count("oauth_token")) return refuse("request_token with a token");
    return HttpTestServer::text(
        200,
        "oauth_token=" + requestToken + "&oauth_token_secret=" + requestTokenSecret + "&oauth_callback_confirmed=true",
        "application/x-www-form-urlencoded");
  });
  // This is the page a browser opens, so the request carries no signature: it bypasses check() and
  // shows up neither in calls() nor in refused().
  server.on("/oauth/authenticate", [this](const HttpTestServer::Request& r) {
    auto query = OAuthVerifier::formPairs(r.query);
    std::map<std::string, std::string> fields;
    // A query that cannot be parsed leaves fields empty, and the token comparison below then
    // answers 400.
    if (query)
      for (const auto& [k, v] : *query) fields[k] = v;
    if (fields["oauth_token"] != requestToken || fields["force_login"] != "true")
      return HttpTestServer::text(400, "unknown request token", "text/html");
    return HttpTestServer::redirect(302, returnURL + "?oauth_token=" + requestToken + "&oauth_verifier=" + verifier);
  });
  server.on("/oauth/access_token", [this](const HttpTestServer::Request& r) {
    std::map<std::string, std::string> params;
    Response refusal;
    // The client signs this step with the secret that came with the request token, not yet with
    // the access token's.
    if (!check(r, requestTokenSecret, &params, &refusal)) return refusal;
    if (r.method != "POST") return refuse("access_token wants POST");
    if (params["oauth_token"] != requestToken) return refuse("access_token for another request token");
    // The verifier may be left out, but one that is sent has to match.
    if (params.count("oauth_verifier") && params["oauth_verifier"] != verifier) return refuse("wrong verifier");
    return HttpTestServer::text(200,
                                "oauth_token=" + accessToken + "&oauth_token_secret=" + accessTokenSecret +
                                    "&user_id=" + userID + "&screen_name=" + screenName,
                                "application/x-www-form-urlencoded");
  });
  server.on("/1/statuses/update.json", [this](const HttpTestServer::Request& r) {
    double hold = 0;
    {
      // The words are looked up in the raw body before the signature is checked, because the hold
      // has to happen before the call is taken.
      const std::string status = FakeServices::parseQuery(r.body)["status"];
      std::lock_guard<std::mutex> lock(mutex_);
      // The decrement stands last in the condition, so only updates containing the words count
      // down. With holdAt_ at 2 the first match leaves 1 and passes, the second reaches 0 and is
      // held, and later ones pass because 0 means no hold is set.
      if (holdAt_ > 0 && status.find(holdWords_) != std::string::npos && --holdAt_ == 0) hold = holdSeconds_;
    }
    // Sleeping without the lock lets later requests overtake this one; they are then recorded and
    // given their IDs first.
    if (hold > 0) std::this_thread::sleep_for(std::chrono::duration<double>(hold));
    std::map<std::string, std::string> params;
    Response refusal;
    if (!check(r, accessTokenSecret, &params, &refusal)) return refusal;
    if (r.method != "POST" || !params.count("status")) return refuse("update wants POST with a status");
    std::string id;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // A fixed nextStatusID is reused for every update until the test clears it, and nextID_ does
      // not advance meanwhile.
      id = nextStatusID.empty() ? std::to_string(nextID_++) : nextStatusID;
    }
    // The ID goes out as a bare JSON number, so a client that reads numbers as doubles would lose
    // its last digit.
    return HttpTestServer::text(200, "{\"id\":" + id + ",\"text\":" + jsonString(params["status"]) + "}",
                                "application/json");
  });
  server.on("/1/statuses/friends_timeline.json", [this](const HttpTestServer::Request& r) {
    std::map<std::string, std::string> params;
    Response refusal;
    if (!check(r, accessTokenSecret, &params, &refusal)) return refusal;
    if (r.method != "GET") return refuse("timeline wants GET");
    std::vector<Status> out;
    std::size_t count = params.count("count") ? std::stoul(params["count"]) : 20;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // The counter moves only for requests that passed the checks above, so refused ones do not
      // shift the numbering. Arrivals go in front before the list is read, which makes them part
      // of this very answer.
      if (auto arrival = arrivals_.find(timelineRequests_++); arrival != arrivals_.end())
        timeline_.insert(timeline_.begin(), arrival->second.begin(), arrival->second.end());
      for (const Status& s : timeline_) {
        if (out.size() >= count) break;
        // The list is newest first, so the first status that is not newer than since_id ends the
        // search. With statuses 12, 11, 10, 9 and since_id 10 the answer holds 12 and 11. IDs are
        // compared as text because they may exceed what a double holds exactly.
        if (params.count("since_id") && !greater(s.id, params["since_id"])) break;
        out.push_back(s);
      }
    }
    return HttpTestServer::text(200, timelineJSON(out), "application/json");
  });
  server.on("/1/friendships/create/id.json", [this](const HttpTestServer::Request& r) {
    std::map<std::string, std::string> params;
    Response refusal;
    if (!check(r, accessTokenSecret, &params, &refusal)) return refusal;
    if (r.method != "POST" || !params.count("screen_name")) return refuse("friendship wants POST with a name");
    return HttpTestServer::text(200, "{\"screen_name\":" + jsonString(params["screen_name"]) + "}", "application/json");
  });
  // The shortener uses a login and key in the query instead of OAuth, so check() plays no part
  // here.
  server.on("/shorten", [this](const HttpTestServer::Request& r) {
    auto query = OAuthVerifier::formPairs(r.query);
    std::map<std::string, std::string> fields;
    if (query)
      for (const auto& [k, v] : *query) fields[k] = v;
    // Errors are reported with HTTP status 200 and an error code in the JSON, so a client has to
    // look into the body to notice them.
    if (!query || fields["version"].empty() || fields["login"].empty() || fields["apiKey"].size() != 34 ||
        fields["longUrl"].empty())
      return HttpTestServer::text(200, "{\"statusCode\":\"ERROR\",\"errorMessage\":\"MISSING_ARG\"}",
                                  "application/json");
    {
      std::lock_guard<std::mutex> lock(mutex_);
      shortened_.push_back(fields["longUrl"]);
    }
    return HttpTestServer::text(200,
                                "{\"errorCode\":0,\"errorMessage\":\"\",\"results\":{" + jsonString(fields["longUrl"]) +
                                    ":{\"userHash\":" + jsonString(userHash) + "}},\"statusCode\":\"OK\"}",
                                "application/json");
  });
}

// Takes mutex_ itself, and the mutex is not recursive, so callers must not hold it. Whatever the
// reason, the client sees 401; the text in the body and in refused() tells the cases apart.
FakeTwitter::Response FakeTwitter::refuse(const std::string& why) {
  std::lock_guard<std::mutex> lock(mutex_);
  refused_.push_back(why);
  return HttpTestServer::text(401, "{\"error\":" + jsonString(why) + "}", "application/json");
}

// Rebuilds what the client should have signed, verifies it with the given token secret and then
// applies the transport rules. On success params holds the decoded request and header parameters
// together; on failure it is left untouched and refusal is ready to be returned.
bool FakeTwitter::check(const HttpTestServer::Request& r, const std::string& tokenSecret,
                        std::map<std::string, std::string>* params, Response* refusal) {
  OAuthVerifier::Request v;
  v.method = r.method;
  // The signature covers the address the client believes it called, so the URI comes from the Host
  // header and not from the server's local address and port.
  v.baseURI = std::string(r.tls ? "https" : "http") + "://" + r.header("Host") + r.path;
  v.query = r.query;
  v.contentType = r.header("Content-Type");
  v.body = r.body;
  v.authorization = r.header("Authorization");
  OAuthVerifier::Result result = OAuthVerifier::verify(v, consumerSecret_, tokenSecret);
  // The comma expression stores the refusal and then yields false, so each check stays one
  // statement.
  if (!result.ok) return *refusal = refuse(r.path + ": " + result.why), false;
  if (result.oauth["oauth_consumer_key"] != consumerKey_) return *refusal = refuse("unknown consumer key"), false;
  if (r.method == "GET" && !r.body.empty()) return *refusal = refuse("GET with a body"), false;
  if (r.method == "POST" && !r.query.empty()) return *refusal = refuse("POST with a query"), false;
  // The comparison is exact: a content type with a charset parameter added is refused.
  if (r.method == "POST" && v.contentType != "application/x-www-form-urlencoded")
    return *refusal = refuse("POST without a form content type"), false;
  auto pairs = OAuthVerifier::formPairs(r.method == "GET" ? r.query : r.body);
  for (const auto& [k, val] : *pairs) (*params)[k] = val;
  // Header parameters are merged last and win over request parameters of the same name. A name
  // that repeats within one source keeps its last value.
  for (const auto& [k, val] : result.oauth) (*params)[k] = val;
  // The lock is taken only after the last possible refuse(), which would otherwise deadlock on it.
  std::lock_guard<std::mutex> lock(mutex_);
  calls_[r.path].push_back(*params);
  // The secrets are stored with the call because each sign-in step signs with a different token
  // secret, and the later replay needs the matching one.
  recorded_.push_back(
      {v.method, v.baseURI, v.query, v.contentType, v.body, v.authorization, consumerSecret_, tokenSecret});
  return true;
}

// There is one hold at a time: a new call replaces the earlier one, and an n of 0 turns it off.
void FakeTwitter::holdUpdate(const std::string& words, int n, double seconds) {
  std::lock_guard<std::mutex> lock(mutex_);
  holdWords_ = words;
  holdAt_ = n;
  holdSeconds_ = seconds;
}

void FakeTwitter::setTimeline(std::vector<Status> statuses) {
  std::lock_guard<std::mutex> lock(mutex_);
  timeline_ = std::move(statuses);
}

// Puts the statuses in front of the present ones without sorting. They have to be newer than those
// already there, because the timeline handler stops at the first old ID.
void FakeTwitter::addToTimeline(const std::vector<Status>& newestFirst) {
  std::lock_guard<std::mutex> lock(mutex_);
  timeline_.insert(timeline_.begin(), newestFirst.begin(), newestFirst.end());
}

// A second call for the same request number replaces the first. A number that has already been
// answered has no effect, since the counter only goes up.
void FakeTwitter::addToTimelineBeforeRequest(std::size_t request, std::vector<Status> newestFirst) {
  std::lock_guard<std::mutex> lock(mutex_);
  arrivals_[request] = std::move(newestFirst);
}

std::size_t FakeTwitter::timelineRequests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return timelineRequests_;
}

// Returns a copy made under the lock, so the test can go through it while further calls arrive. A
// path without recorded calls gives an empty list.
std::vector<std::map<std::string, std::string>> FakeTwitter::calls(const std::string& path) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = calls_.find(path);
  return it == calls_.end() ? std::vector<std::map<std::string, std::string>>{} : it->second;
}

std::vector<FakeTwitter::Recorded> FakeTwitter::recorded() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return recorded_;
}

std::vector<std::string> FakeTwitter::refused() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return refused_;
}

std::vector<std::string> FakeTwitter::shortened() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return shortened_;
}

// The status and user IDs are inserted unquoted, so they must be decimal text; the other fields
// are escaped.
std::string FakeTwitter::timelineJSON(const std::vector<Status>& statuses) {
  std::string out = "[";
  for (const Status& s : statuses) {
    // Only the opening bracket is there before the first status, so a length above 1 means a comma
    // is due.
    if (out.size() > 1) out += ",";
    out += "{\"created_at\":" + jsonString(s.createdAt) + ",\"id\":" + s.id + ",\"text\":" + jsonString(s.text) +
           ",\"user\":{\"id\":" + s.userID + ",\"name\":" + jsonString(s.userName) +
           ",\"screen_name\":" + jsonString(s.screenName) + ",\"profile_image_url\":\"http://127.0.0.1/none.png\"}}";
  }
  return out + "]";
}

// Writes the script and the recorded calls into a temporary folder, runs Python over them and
// hands back what it printed.
std::optional<std::string> FakeTwitter::verifyWithOauthlib() const {
  if (!std::filesystem::exists("/usr/bin/python3")) return std::nullopt;
  if (std::system("/usr/bin/python3 -c 'import oauthlib' 2>/dev/null") != 0) return std::nullopt;
  // A folder of its own: test processes run side by side, and without address
  // randomisation two of them can hold this object at the same address.
  std::string tmpl = (std::filesystem::temp_directory_path() / "kelvo-oauthlib-XXXXXX").string();
  // mkdtemp replaces the trailing X characters inside tmpl, so dir can only be built from it
  // afterwards.
  if (::mkdtemp(tmpl.data()) == nullptr) return "cannot make a folder for the oauthlib check";
  const std::filesystem::path dir = tmpl;
  const std::filesystem::path script = dir / "check.py";
  const std::filesystem::path input = dir / "calls.json";
  // The temporary stream closes at the end of this statement, so the script is on disk before
  // Python starts. The block below closes the input file in the same way.
  std::ofstream(script) << kOauthlibScript;
  {
    std::ofstream in(input);
    in << "[";
    bool first = true;
    // recorded() returns a copy, so mutex_ is free while the file is written and Python runs.
    for (const Recorded& c : recorded()) {
      if (!first) in << ",";
      first = false;
      in << "{\"method\":" << jsonString(c.method) << ",\"baseURI\":" << jsonString(c.baseURI)
         << ",\"query\":" << jsonString(c.query) << ",\"contentType\":" << jsonString(c.contentType)
         << ",\"body\":" << jsonString(c.body) << ",\"authorization\":" << jsonString(c.authorization)
         << ",\"consumerSecret\":" << jsonString(c.consumerSecret) << ",\"tokenSecret\":" << jsonString(c.tokenSecret)
         << "}";
    }
    in << "]";
  }
  // Errors join the normal output, so a Python traceback is returned as a complaint.
  const std::string command = "/usr/bin/python3 " + script.string() + " < " + input.string() + " 2>&1";
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buf[512];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
    // An exit with an error but no output must not look like success, which is the empty string.
    if (pclose(pipe) != 0 && out.empty()) out = "python3 failed";
  }
  // Failing to clean up does not change the verdict, so the error is dropped.
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
  return out;
}

// Stopping joins the server's threads, so no handler can still be using the members when they are
// destroyed. The services object must therefore outlive this one.
FakeTwitter::~FakeTwitter() { services_.server().stop(); }

}  // namespace kelvo::test
