/*
 * Plays the web service for tests by registering handlers on the fake services' HTTP server for
 * the login dialog, the profile request and five method calls. Each request except the login
 * dialog goes through one strict check of user agent, form encoding, common parameters and token.
 * What passes is recorded as a call and answered, and what fails is recorded as a refusal and gets
 * a 400. Tests steer the answers through setters and read the records back, both through one state
 * object under one mutex. A planned one-time answer goes before the built-in one.
 */
#include "support/FakeFacebook.h"

#include <cctype>
#include <chrono>
#include <thread>

#include "foundation/codec/SBJSON.h"

namespace kelvo::test {
namespace {

// Both the Content-Type check and the body parser use this, so a client that sends any other
// boundary is refused before its body is parsed.
constexpr const char* kBoundary = "3i2ndDfv2rTHiSisAbouNdArYfORhtTPEefj3q2f";

// Quotes the text and escapes quote, backslash and newline; other bytes, UTF-8 included, go
// through unchanged. The three characters a"b come out as "a\"b".
std::string jsonString(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\')
      out += std::string("\\") + c;
    else if (c == '\n')
      out += "\\n";
    else
      out += c;
  }
  return out + "\"";
}

HttpTestServer::Response json(const std::string& body) { return HttpTestServer::text(200, body, "application/json"); }

// The body as a strict reader takes it: "--B CRLF", parts separated by
// "CRLF --B CRLF", and "CRLF --B-- CRLF" at the very end.
bool parseMultipart(const std::string& body, FakeFacebook::Call* call, std::string* why) {
  const std::string opening = std::string("--") + kBoundary + "\r\n";
  const std::string separator = std::string("\r\n--") + kBoundary + "\r\n";
  const std::string closing = std::string("\r\n--") + kBoundary + "--\r\n";
  // The comma operator sets the reason first and then yields false as the return value; the later
  // failures use the same form.
  if (body.compare(0, opening.size(), opening) != 0) return *why = "body does not open with the boundary", false;
  // The size test keeps the opening and closing delimiters from overlapping, and with it the
  // length of the substring below cannot wrap around.
  if (body.size() < opening.size() + closing.size() ||
      body.compare(body.size() - closing.size(), closing.size(), closing) != 0)
    return *why = "body does not end with the closing delimiter", false;
  const std::string inner = body.substr(opening.size(), body.size() - opening.size() - closing.size());
  std::size_t pos = 0;
  for (;;) {
    std::size_t next = inner.find(separator, pos);
    // The last part has no separator after it, so it runs to the end of inner. A body with no
    // parts gives one empty part here, which is refused for lacking a blank line.
    const std::string part = inner.substr(pos, next == std::string::npos ? std::string::npos : next - pos);
    const std::size_t headEnd = part.find("\r\n\r\n");
    if (headEnd == std::string::npos) return *why = "part without a blank line", false;
    const std::string head = part.substr(0, headEnd);
    const std::string value = part.substr(headEnd + 4);
    const std::string field = "Content-Disposition: form-data; name=\"";
    const std::string file = "Content-Disposition: form-data; filename=\"";
    const std::string typeLine = "\"\r\nContent-Type: ";
    // The first quote after the name must be the head's last character, which rules out names
    // containing quotes and further header lines. name="message" becomes the key "body:message".
    if (head.rfind(field, 0) == 0 && head.back() == '"' && head.find('"', field.size()) == head.size() - 1) {
      call->params["body:" + head.substr(field.size(), head.size() - 1 - field.size())] = value;
    } else if (head.rfind(file, 0) == 0 && head.find(typeLine, file.size()) != std::string::npos) {
      // The file name ends where the quote, line break and Content-Type begin; everything after
      // that in the head is kept as the type.
      const std::size_t end = head.find(typeLine, file.size());
      call->files[head.substr(file.size(), end - file.size())] = {head.substr(end + typeLine.size()), value};
    } else {
      return *why = "part head not understood: " + head, false;
    }
    if (next == std::string::npos) break;
    pos = next + separator.size();
  }
  return true;
}

// Reads the digits after the first "LIMIT ": "LIMIT 25" gives 25 and "LIMIT 10,5" gives 10.
// Without the word, or without a digit right after it, the fallback is returned.
std::size_t limitOf(const std::string& query, std::size_t fallback) {
  const std::size_t at = query.find("LIMIT ");
  if (at == std::string::npos) return fallback;
  std::size_t i = at + 6, n = 0;
  if (i >= query.size() || !std::isdigit(static_cast<unsigned char>(query[i]))) return fallback;
  for (; i < query.size() && std::isdigit(static_cast<unsigned char>(query[i])); ++i)
    n = n * 10 + static_cast<std::size_t>(query[i] - '0');
  return n;
}

}  // namespace

// The handlers hold this through shared_ptr copies, so it stays alive as long as one of them does,
// even after the FakeFacebook is gone. The mutex guards everything but token_, which is set before
// the first handler is registered and then only read.
struct FakeFacebook::State {
  std::string token_;
  std::mutex mutex_;
  // Empty leaves expires_in out of the login fragment altogether, which is different from sending
  // "0".
  std::optional<std::string> expiresIn_ = std::string("0");
  std::optional<std::string> loginError_;
  // One slot per method name for each of these two maps: setting it again before the call replaces
  // the waiting answer, and the call that uses it removes it.
  std::map<std::string, std::string> nextAnswer_;
  std::map<std::string, HttpTestServer::Response> nextResponse_;
  std::vector<WallPost> posts_;
  std::vector<WallComment> comments_;
  std::vector<User> users_;
  // Posts and comments share this counter: a first post gets 100001_9000001, and a comment right
  // after it gets 7000002.
  int nextID_ = 1;
  std::vector<Call> calls_;
  std::vector<std::string> refused_;
  std::string holdMethod_, holdWords_;
  // Matching calls left until the held one, which counts itself; 0 means no hold is waiting.
  int holdAt_ = 0;
  double holdSeconds_ = 0;

  HttpTestServer::Response method(const HttpTestServer::Request& r, const std::string& name);
  HttpTestServer::Response refuse(const std::string& why);
  std::optional<std::string> check(const HttpTestServer::Request& r, Call* call, bool needToken);
  std::string multiquery(const std::string& queries);
};

FakeFacebook::FakeFacebook(FakeServices& fake, std::string token)
    : state_(std::make_shared<State>()), token_(std::move(token)) {
  state_->token_ = token_;
  HttpTestServer& s = fake.server();
  std::shared_ptr<State> state = state_;
  s.on("/dialog/oauth", [state](const HttpTestServer::Request& r) {
    auto q = FakeServices::parseQuery(r.query);
    // The map's operator[] yields an empty string for a missing parameter, so absent and wrong
    // values are refused alike.
    if (q["client_id"].size() != 12 || q["type"] != "user_agent" || q["display"] != "touch" || q["sdk"] != "2")
      return state->refuse("login dialog without client_id, type, display or sdk");
    std::string fragment;
    {
      // The lock ends with this block because refuse(), which may follow, takes the same mutex and
      // would deadlock.
      std::lock_guard<std::mutex> lock(state->mutex_);
      state->calls_.push_back({r.method, r.path, q, {}});
      if (state->loginError_)
        fragment = *state->loginError_;
      else
        fragment = "access_token=" + state->token_ + (state->expiresIn_ ? "&expires_in=" + *state->expiresIn_ : "");
    }
    const std::string redirect = q["redirect_uri"];
    // Must be tested before the general "fb" prefix below, which this address also matches and
    // which would answer with a redirect instead of the page.
    if (redirect == "fbconnect://success") {
      // The in-app dialog: a page whose links the test taps.
      return HttpTestServer::text(200,
                                  "<html><head><title>Log In | Facebook</title></head><body>"
                                  "<a href=\"fbconnect://success#" +
                                      fragment +
                                      "\">Log In</a> <a href=\"fbconnect://cancel\">Cancel</a> "
                                      "<a href=\"https://m.facebook.kelvo.invalid/terms\">Terms</a></body></html>",
                                  "text/html");
    }
    if (redirect.rfind("fb", 0) != 0) return state->refuse("login dialog with redirect " + redirect);
    return HttpTestServer::redirect(302, redirect + "#" + fragment);
  });
  for (const char* name :
       {"stream.publish", "stream.addComment", "status.set", "auth.expireSession", "facebook.fql.multiquery"}) {
    const std::string method = name;
    s.on(std::string("/method/") + name,
         [state, method](const HttpTestServer::Request& r) { return state->method(r, method); });
  }
  s.on("/me", [state](const HttpTestServer::Request& r) {
    Call call;
    if (auto why = state->check(r, &call, true)) return state->refuse(*why);
    std::lock_guard<std::mutex> lock(state->mutex_);
    state->calls_.push_back(call);
    return json(R"({"id":"100001","name":"Rider One"})");
  });
}

// Fills *call from the request and returns the reason for refusal, or nothing when it passes. It
// neither locks nor records: the caller passes the reason to refuse() or stores the call.
std::optional<std::string> FakeFacebook::State::check(const HttpTestServer::Request& r, Call* call, bool needToken) {
  call->method = r.method;
  call->path = r.path;
  call->params = FakeServices::parseQuery(r.query);
  if (r.header("User-Agent") != "FacebookConnect") return "user agent " + r.header("User-Agent");
  if (r.method == "POST") {
    if (r.header("Content-Type") != std::string("multipart/form-data; boundary=") + kBoundary)
      return "content type " + r.header("Content-Type");
    std::string why;
    if (!parseMultipart(r.body, call, &why)) return why;
    // The text arguments travel both in the query and in the body.
    for (auto it = call->params.begin(); it != call->params.end();) {
      if (it->first.rfind("body:", 0) == 0) {
        const std::string key = it->first.substr(5);
        auto inQuery = call->params.find(key);
        // The comparison goes one way: each body field needs an equal query value, but a query
        // value missing from the body is accepted. Matched fields are erased, so a recorded call
        // lists each argument once, under its plain name.
        if (inQuery == call->params.end() || inQuery->second != it->second)
          return "body field " + key + " not in query";
        it = call->params.erase(it);
      } else {
        ++it;
      }
    }
  } else if (!r.body.empty()) {
    return "GET with a body";
  }
  if (call->params["format"] != "json" || call->params["sdk"] != "ios" || call->params["sdk_version"] != "2")
    return "format, sdk or sdk_version missing";
  if (needToken && call->params["access_token"] != token_) return "bad access token";
  return std::nullopt;
}

// The order is check, optional hold, record, planned answer, built-in answer. A refused request
// therefore uses up neither a hold count nor a planned answer.
HttpTestServer::Response FakeFacebook::State::method(const HttpTestServer::Request& r, const std::string& name) {
  Call call;
  if (auto why = check(r, &call, true)) return refuse(name + ": " + *why);
  // Session expiry is the one method that must not come as a POST; the others must.
  const bool post = name != "auth.expireSession";
  if ((r.method == "POST") != post) return refuse(name + " with " + r.method);
  double hold = 0;
  {
    std::string text;
    for (const char* key : {"message", "comment"})
      if (auto it = call.params.find(key); it != call.params.end()) text += it->second;
    std::lock_guard<std::mutex> lock(mutex_);
    // The countdown comes last in the condition, so only calls with the right method and words use
    // it up. With a count of 2 the first match passes (2 to 1), the second is held (1 to 0), and
    // later ones pass.
    if (holdAt_ > 0 && name == holdMethod_ && text.find(holdWords_) != std::string::npos && --holdAt_ == 0)
      hold = holdSeconds_;
  }
  // Sleeps without the mutex so that other calls and the test's own setters can go on meanwhile.
  // The held call is recorded only afterwards, so calls that arrive during the hold can stand
  // before it in the record.
  if (hold > 0) std::this_thread::sleep_for(std::chrono::duration<double>(hold));
  std::lock_guard<std::mutex> lock(mutex_);
  calls_.push_back(call);
  // A full response planned with a status wins over a plain planned body; if both are set, the
  // plain one stays for the next call.
  if (auto response = nextResponse_.find(name); response != nextResponse_.end()) {
    HttpTestServer::Response answer = response->second;
    nextResponse_.erase(response);
    return answer;
  }
  auto next = nextAnswer_.find(name);
  if (next != nextAnswer_.end()) {
    std::string body = next->second;
    nextAnswer_.erase(next);
    // The bare words true and false go out without the JSON content type, as the built-in "true"
    // below does.
    return body == "false" || body == "true" ? HttpTestServer::text(200, body) : json(body);
  }
  if (name == "stream.publish") {
    // The call was stored above as a copy, so the empty entry this lookup may add does not show up
    // in the record.
    if (call.params["message"].empty()) return HttpTestServer::text(400, "no message");
    return json("\"100001_" + std::to_string(9000000 + nextID_++) + "\"");
  }
  if (name == "stream.addComment") {
    if (call.params["comment"].empty() || call.params["post_id"].empty())
      return HttpTestServer::text(400, "no comment");
    return json("\"" + std::to_string(7000000 + nextID_++) + "\"");
  }
  if (name == "status.set" || name == "auth.expireSession") return HttpTestServer::text(200, "true");
  return json(multiquery(call.params["queries"]));
}

// Runs with mutex_ already held by method(), so it must not lock. Of the queries only the two
// limits are used: the rows come in the order setWall() gave them, unfiltered, and an unreadable
// queries text means limits of 1000.
std::string FakeFacebook::State::multiquery(const std::string& queries) {
  std::optional<ns::Value> q = SBJSON().objectWithString(queries);
  const std::size_t postLimit = q ? limitOf((*q)["streamQuery"].stringValue(), 1000) : 1000;
  const std::size_t commentLimit = q ? limitOf((*q)["commentQuery"].stringValue(), 1000) : 1000;
  std::string streams, comments, users;
  std::size_t n = 0;
  for (const WallPost& p : posts_) {
    // Compares before counting up, so a limit of 0 gives no rows and a limit of 2 gives two.
    if (n++ == postLimit) break;
    streams += std::string(streams.empty() ? "" : ",") + "{\"post_id\":" + jsonString(p.postID) +
               ",\"created_time\":" + p.createdTime + ",\"actor_id\":" + p.actorID +
               ",\"message\":" + jsonString(p.message) + "}";
  }
  n = 0;
  for (const WallComment& c : comments_) {
    if (n++ == commentLimit) break;
    comments += std::string(comments.empty() ? "" : ",") + "{\"post_id\":" + jsonString(c.postID) +
                ",\"fromid\":" + c.fromID + ",\"time\":" + c.time + ",\"text\":" + jsonString(c.text) +
                ",\"id\":" + jsonString(c.id) + ",\"username\":" + jsonString(c.username) + "}";
  }
  for (const User& u : users_)
    users += std::string(users.empty() ? "" : ",") + "{\"uid\":" + u.uid + ",\"name\":" + jsonString(u.name) +
             ",\"pic_square\":" + jsonString(u.picSquare) + "}";
  // Both user queries get the same full user list, whichever posts and comments the limits let
  // through.
  return "[{\"name\":\"streamQuery\",\"fql_result_set\":[" + streams +
         "]},{\"name\":\"commentQuery\",\"fql_result_set\":[" + comments +
         "]},{\"name\":\"streamUserQuery\",\"fql_result_set\":[" + users +
         "]},{\"name\":\"commentUserQuery\",\"fql_result_set\":[" + users + "]}]";
}

// Takes the mutex itself, so callers must not hold it. The reason goes both to the record and into
// the 400 body.
HttpTestServer::Response FakeFacebook::State::refuse(const std::string& why) {
  std::lock_guard<std::mutex> lock(mutex_);
  refused_.push_back(why);
  return HttpTestServer::text(400, "refused: " + why);
}

void FakeFacebook::setExpiresIn(std::optional<std::string> expiresIn) {
  std::lock_guard<std::mutex> lock(state_->mutex_);
  state_->expiresIn_ = std::move(expiresIn);
}
void FakeFacebook::setLoginError(std::optional<std::string> errorFragment) {
  std::lock_guard<std::mutex> lock(state_->mutex_);
  state_->loginError_ = std::move(errorFragment);
}
void FakeFacebook::answerNext(const std::string& method, const std::string& body) {
  std::lock_guard<std::mutex> lock(state_->mutex_);
  state_->nextAnswer_[method] = body;
}
void FakeFacebook::answerNextWithStatus(const std::string& method, int status, const std::string& body,
                                        const std::string& contentType) {
  std::lock_guard<std::mutex> lock(state_->mutex_);
  state_->nextResponse_[method] = HttpTestServer::text(status, body, contentType);
}
// There is one hold at a time: a new one replaces whatever is still counting. The words are looked
// for in the call's message and comment texts joined together.
void FakeFacebook::holdCall(const std::string& method, const std::string& words, int n, double seconds) {
  std::lock_guard<std::mutex> lock(state_->mutex_);
  state_->holdMethod_ = method;
  state_->holdWords_ = words;
  state_->holdAt_ = n;
  state_->holdSeconds_ = seconds;
}
void FakeFacebook::setWall(std::vector<WallPost> posts, std::vector<WallComment> comments, std::vector<User> users) {
  std::lock_guard<std::mutex> lock(state_->mutex_);
  state_->posts_ = std::move(posts);
  state_->comments_ = std::move(comments);
  state_->users_ = std::move(users);
}
std::vector<FakeFacebook::Call> FakeFacebook::calls() const {
  std::lock_guard<std::mutex> lock(state_->mutex_);
  return state_->calls_;
}
std::vector<FakeFacebook::Call> FakeFacebook::callsTo(const std::string& path) const {
  std::vector<Call> out;
  // Works on the snapshot calls() returns; taking the lock here as well would deadlock. The path
  // must match exactly, as in "/method/stream.publish".
  for (const Call& c : calls())
    if (c.path == path) out.push_back(c);
  return out;
}
std::vector<std::string> FakeFacebook::refused() const {
  std::lock_guard<std::mutex> lock(state_->mutex_);
  return state_->refused_;
}

}  // namespace kelvo::test
