// What the ride-message tests share: a launched home beside the fake services, and telling a posted
// message's event by the words its localised format opens with.
#pragma once

#include <memory>
#include <string>

#include "E2ESupport.h"
#include "foundation/Identity.h"
#include "support/FakeServices.h"

namespace kelvo::e2e {

// The words of a localised message format's opening: the longest text between its "%@".
inline std::string openingWords(const char* key) {
  const std::string format = LocStr(key);
  std::string words;
  for (std::size_t at = 0; at <= format.size();) {
    std::size_t next = format.find("%@", at);
    if (next == std::string::npos) next = format.size();
    if (next - at > words.size()) words = format.substr(at, next - at);
    at = next + 2;
  }
  return words;
}

// A home launched once, and the fake services its rides post to.
template <class TestBase>
class RideMessagesHome : public TestBase {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir.path().empty());
    home = dir.path() + "/home";
    fake = std::make_unique<test::FakeServices>();
    server = "http://127.0.0.1:" + std::to_string(fake->port());
    ASSERT_EQ(runKelvo("--home " + home + " --edition " + GetAppName() + " launch").status, 0);
  }
  std::string db() const { return home + "/Documents/Kelvo.db"; }

  ScratchDir dir{"kelvo-ride-messages"};
  std::string home, server;
  std::unique_ptr<test::FakeServices> fake;
};

}  // namespace kelvo::e2e
