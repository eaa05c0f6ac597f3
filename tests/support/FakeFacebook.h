#pragma once
// kelvo::test::FakeFacebook: the Facebook login dialog, REST methods and Graph
// "me" on the routes of a FakeServices server. Every call must
// carry "format" json, "sdk" ios, "sdk_version" 2 and, past the login, the
// access token; a POST's multipart body is parsed strictly (opening delimiter,
// parts, closing delimiter) and its text fields must equal those of its query.
// A call that fails a check gets 400 and is listed in refused(). The wall the
// multi-query serves is what the test sets, cut by the query's LIMITs.

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "support/FakeServices.h"

namespace kelvo::test {

class FakeFacebook {
 public:
  struct Call {
    std::string method;                         // "GET" or "POST"
    std::string path;                           // "/method/stream.publish", "/me", ...
    std::map<std::string, std::string> params;  // query and text body fields
    // Files of a multipart body: filename -> (content type, bytes).
    std::map<std::string, std::pair<std::string, std::string>> files;
  };
  struct WallPost {
    std::string postID;
    std::string createdTime;  // seconds since 1970, as text
    std::string actorID;
    std::string message;
  };
  struct WallComment {
    std::string postID;
    std::string fromID;
    std::string time;
    std::string text;
    std::string id;
    std::string username;
  };
  struct User {
    std::string uid, name, picSquare;
  };

  explicit FakeFacebook(FakeServices& fake, std::string token = "fb-token-1");

  const std::string& token() const { return token_; }
  // What the login dialog hands back: "expires_in" (none leaves it out), or an error.
  void setExpiresIn(std::optional<std::string> expiresIn);
  void setLoginError(std::optional<std::string> errorFragment);
  // The next reply of a method ("stream.publish", ...) is this body instead (JSON text or "false").
  void answerNext(const std::string& method, const std::string& body);
  // The next reply of a method is this status, body and content type (an error page, say).
  void answerNextWithStatus(const std::string& method, int status, const std::string& body,
                            const std::string& contentType);
  // The n-th call of a method whose text argument ("message", "comment") holds these words waits this long,
  // real time, before it is taken, as a slow server may take an earlier request after a later one.
  void holdCall(const std::string& method, const std::string& words, int n, double seconds);
  void setWall(std::vector<WallPost> posts, std::vector<WallComment> comments, std::vector<User> users);

  std::vector<Call> calls() const;
  // Calls to one path, in order.
  std::vector<Call> callsTo(const std::string& path) const;
  std::vector<std::string> refused() const;

 private:
  // What the routes share; a request the server is still serving when the fake
  // goes away keeps it alive.
  struct State;
  std::shared_ptr<State> state_;
  std::string token_;
};

}  // namespace kelvo::test
