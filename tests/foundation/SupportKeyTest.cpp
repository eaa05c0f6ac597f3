/*
 * Checks when a support code opens a support level. The fixture fixes the device identifier, and
 * code() works out the expected code from a digest of its own, so SupportHash is compared with a
 * separate calculation. Tests that need a key store it first, set the fake clock and then ask
 * SupportEnabled, which reads both.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "foundation/Globals.h"
#include "foundation/SupportKey.h"
#include "foundation/codec/Crypto.h"
#include "ns/Clock.h"
#include "ns/Format.h"
#include "platform/Environment.h"
#include "support/TestHost.h"

namespace kelvo {
namespace KELVO_FILE_NS {

// timegm reads the fields as UTC, so the machine's zone has no effect. Years count from 1900 and
// months from 0: March 2011 is 111 and 2.
ns::Date utc(int year, int month, int day) {
  struct tm t {};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  return ns::Date::dateWithTimeIntervalSince1970(static_cast<double>(timegm(&t)));
}

class SupportKeyTest : public ::testing::Test {
 protected:
  test::TestHost host_;
  // The last eight characters must match the ones code() hashes.
  void SetUp() override { platform::Environment::current().uniqueIdentifier = std::string(32, '0') + "1234abcd"; }
  void TearDown() override { gPhoneSimulator = false; }

  // The code the support staff would make: identifier tail, month, salt.
  static std::string code(const char* month, const char* salt) {
    std::string digest = Crypto::sha1HashString(ns::format("1234abcd%s%s", month, salt));
    return digest.substr(digest.size() - 8);
  }
};

TEST_F(SupportKeyTest, HashIsTheDigestTail) {
  EXPECT_EQ(SupportHash("hynd7285", "201103"), code("201103", "hynd7285"));
  EXPECT_EQ(SupportHash("hynd7285", "201103").size(), 8u);
}

TEST_F(SupportKeyTest, ACodeLastsItsMonthAndTheNext) {
  SupportKeyWrite(code("201103", "hynd7285"));
  // Adding 86399 seconds reaches the last second of a day, so both edges of the two months are
  // tested.
  struct Case {
    ns::Date at;
    bool open;
  } cases[] = {
      {utc(2011, 3, 1), true},
      {utc(2011, 4, 30).dateByAddingTimeInterval(86399), true},
      {utc(2011, 5, 1), false},
      {utc(2011, 2, 28).dateByAddingTimeInterval(86399), false},
  };
  for (const auto& c : cases) {
    ns::Clock::setFake(c.at);
    EXPECT_EQ(SupportEnabled(1), c.open) << c.at.description();
    EXPECT_FALSE(SupportEnabled(2)) << "a level-1 code never opens level 2";
  }
}

TEST_F(SupportKeyTest, JanuaryAcceptsDecemberOfTheYearBefore) {
  SupportKeyWrite(code("201012", "tqeb4061"));
  ns::Clock::setFake(utc(2011, 1, 15));
  EXPECT_TRUE(SupportEnabled(2));
  EXPECT_FALSE(SupportEnabled(1));
}

TEST_F(SupportKeyTest, StoredKeyMustMatchExactly) {
  ns::Clock::setFake(utc(2011, 3, 10));
  std::string good = code("201103", "hynd7285");
  std::string upper = good;
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  // The key counts only with its line break. The upper-case copy may open only if the code has no
  // letters.
  struct Case {
    std::string fileContent;
    bool open;
  } cases[] = {{good + "\n", true}, {good, false}, {"", false}, {upper + "\n", upper == good}};
  for (const auto& c : cases) {
    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is read.
    std::ofstream(SupportKeyPath(), std::ios::trunc) << c.fileContent;
    EXPECT_EQ(SupportEnabled(1), c.open) << c.fileContent;
  }
  std::remove(SupportKeyPath().c_str());
  EXPECT_EQ(SupportKeyRead(), "");
  EXPECT_FALSE(SupportEnabled(1));
}

TEST_F(SupportKeyTest, SimulatorIsAlwaysOpen) {
  gPhoneSimulator = true;
  EXPECT_TRUE(SupportEnabled(1));
  EXPECT_TRUE(SupportEnabled(2));
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo
