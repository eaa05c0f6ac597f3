#pragma once
// kelvo::test::FakeDailymile: the Dailymile API on a FakeServices server. It
// checks the access token on every call and the content type of each body,
// keeps the entries it created (IDs from 1001 on), validates every uploaded
// track against the GPX 1.1 schema copy in the fixtures with xmllint, and
// records each call. The entry JSON is left for the tests to read.

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "support/FakeServices.h"

namespace kelvo::test {

class FakeDailymile {
 public:
  struct Call {
    std::string method;
    std::string path;
    std::string body;
    int status = 0;
  };

  explicit FakeDailymile(FakeServices& fake, std::string token = "dm-token-1");
  // Stops the server first: its handlers point into this fake.
  ~FakeDailymile();

  const std::string& token() const { return token_; }
  // The next authorize answers "#error=access_denied".
  void denyNextAuthorize();
  // The entry POSTs answer without "id".
  void setOmitEntryID(bool omit);
  // Plain http accepted too: a child process cannot be made to trust the fake's certificate.
  void setRequireTls(bool require) { requireTls_ = require; }
  // The n-th entry update (PUT) whose body holds these words waits this long, real time, before it is
  // taken, as a slow server may take an earlier request after a later one.
  void holdUpdate(const std::string& words, int n, double seconds);
  // The body of the user's feed (default {"entries":[]}); fail: the feed answers 500.
  void setPersonEntries(std::string json, bool fail = false);
  std::vector<Call> calls() const;
  // Calls refused (wrong token, body or track), with the reason.
  std::vector<std::string> refused() const;
  // Tracks that passed the schema check, by entry ID.
  std::map<std::string, int> validTracks() const;
  std::vector<std::string> deletedEntries() const;

 private:
  HttpTestServer::Response record(const HttpTestServer::Request& r, HttpTestServer::Response answer);
  HttpTestServer::Response refuse(const HttpTestServer::Request& r, const std::string& why);
  bool tokenOK(const HttpTestServer::Request& r) const;
  void installEntryRoutes(const std::string& id);

  FakeServices& fake_;
  std::string token_;
  mutable std::mutex mutex_;
  bool deny_ = false;
  bool omitID_ = false;
  bool requireTls_ = true;
  std::string personEntries_ = R"({"entries":[]})";
  bool failPersonEntries_ = false;
  int nextID_ = 1001;
  std::string holdWords_;
  int holdAt_ = 0;
  double holdSeconds_ = 0;
  std::vector<Call> calls_;
  std::vector<std::string> refused_;
  std::map<std::string, int> validTracks_;
  std::vector<std::string> deleted_;
};

}  // namespace kelvo::test
