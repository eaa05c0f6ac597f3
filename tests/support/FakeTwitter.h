#pragma once
// kelvo::test::FakeTwitter: the Twitter API and the URL shortening service,
// played on the routes of a FakeServices server (their configured https names
// are routed to it). Every signed call is checked with OAuthVerifier against
// the secrets the fake handed out, and its parameters must travel only in the
// query (GET) or only in a form body (POST); a request that fails a check gets
// 401 and is listed in refused(). Every accepted call is kept (recorded()) so
// that a test can have a second verifier look at the same bytes.

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "support/FakeServices.h"
#include "support/OAuthVerifier.h"

namespace kelvo::test {

class FakeTwitter {
 public:
  // One status the timeline serves (newest first in the list given to it).
  struct Status {
    std::string id;  // decimal text, may exceed 2^53
    std::string text;
    std::string screenName;
    std::string userName;
    std::string userID = "42";
    std::string createdAt = "Sun May 01 08:00:00 +0000 2011";
  };
  struct Recorded {
    std::string method, baseURI, query, contentType, body, authorization;
    std::string consumerSecret, tokenSecret;  // the secrets it must be signed with
  };

  // Consumer secret the client signs with (the edition's); the fake knows no other.
  FakeTwitter(FakeServices& services, std::string consumerKey, std::string consumerSecret);
  // Stops the server first: its handlers point into this fake.
  ~FakeTwitter();
  FakeTwitter(const FakeTwitter&) = delete;
  FakeTwitter& operator=(const FakeTwitter&) = delete;

  // Tokens it hands out at sign-in.
  std::string requestToken = "rt-1";
  std::string requestTokenSecret = "rts-1";
  std::string verifier = "vf-1";
  std::string accessToken = "at-1";
  std::string accessTokenSecret = "ats-1";
  std::string userID = "18446744073709551615";
  std::string screenName = "rider";
  // The scheme and host the sign-in returns to.
  std::string returnURL = "kelvo://oauth/twitter";
  // The ID the next status update answers with; empty: a fresh one above 2^53.
  std::string nextStatusID;
  // The short link's hash.
  std::string userHash = "abc";

  // The n-th status update whose status holds these words waits this long, real time, before it is taken,
  // as a slow server may take an earlier request after a later one.
  void holdUpdate(const std::string& words, int n, double seconds);

  // The timeline, newest first; requests get those newer than since_id, up to count.
  void setTimeline(std::vector<Status> statuses);
  void addToTimeline(const std::vector<Status>& newestFirst);
  // Statuses that arrive just before the timeline's request number `request` (0 the first) is answered.
  void addToTimelineBeforeRequest(std::size_t request, std::vector<Status> newestFirst);
  // Timeline requests answered so far.
  std::size_t timelineRequests() const;

  // Signed calls accepted, by path: the decoded parameters of each, the header's protocol ones included.
  std::vector<std::map<std::string, std::string>> calls(const std::string& path) const;
  std::vector<Recorded> recorded() const;
  std::vector<std::string> refused() const;
  // The long URLs /shorten was asked for.
  std::vector<std::string> shortened() const;

  // Runs Debian's python3 with oauthlib over every recorded call; "" when all
  // verify, else the complaints; nullopt when python3 or oauthlib is missing.
  std::optional<std::string> verifyWithOauthlib() const;

  static std::string timelineJSON(const std::vector<Status>& statuses);

 private:
  using Response = HttpTestServer::Response;
  // Verifies and records; on failure fills *refusal.
  bool check(const HttpTestServer::Request& request, const std::string& tokenSecret,
             std::map<std::string, std::string>* params, Response* refusal);
  Response refuse(const std::string& why);

  FakeServices& services_;
  std::string consumerKey_, consumerSecret_;
  mutable std::mutex mutex_;
  std::vector<Status> timeline_;
  std::map<std::size_t, std::vector<Status>> arrivals_;
  std::size_t timelineRequests_ = 0;
  std::map<std::string, std::vector<std::map<std::string, std::string>>> calls_;
  std::vector<Recorded> recorded_;
  std::vector<std::string> refused_;
  std::vector<std::string> shortened_;
  std::uint64_t nextID_ = 9007199254740993ull;  // 2^53 + 1
  std::string holdWords_;
  int holdAt_ = 0;
  double holdSeconds_ = 0;
};

}  // namespace kelvo::test
