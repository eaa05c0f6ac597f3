/*
 * Starts the Facebook classes for each test and stops them afterwards, noting the posted
 * notifications by name in between. A test that needs a login calls connect(), which stores one
 * and restarts the classes so that they read it; count() then tells how often a notification came.
 */
#pragma once
// The fixture of the Facebook tests: SocialTest's home, database and fakes, the
// Facebook client and wall, and the fake Facebook on loopback.

#include <string>
#include <vector>

#include "SocialTestSupport.h"
#include "foundation/Applog.h"
#include "foundation/Identity.h"
#include "ns/NotificationCenter.h"
#include "social/facebook/Facebook.h"
#include "social/facebook/FacebookWall.h"
#include "social/facebook/TXFacebook.h"
#include "support/FakeFacebook.h"

namespace kelvo::test {

class FacebookTest : public SocialTest {
 protected:
  void SetUp() override {
    SocialTest::SetUp();
    TXFacebook::classInit();
    FacebookWall::classInit();
    for (const char* name : {"FacebookSessionDidLoginNotification", "FacebookSessionDidNotLoginNotification",
                             "FacebookSessionDidLogoutNotification", "FacebookConnectedNotification",
                             "FacebookPostNotification", "FacebookWallUpdatedNotification"}) {
      const std::string n = name;
      // Registered under this, so TearDown removes all of them with one call. The name is captured
      // by copy because n ends with each turn of the loop.
      ns::NotificationCenter::defaultCenter().addObserver(this, n,
                                                          [this, n](const ns::Notification&) { notes.push_back(n); });
    }
  }
  void TearDown() override {
    // Goes first, so nothing posted during the releases is recorded.
    ns::NotificationCenter::defaultCenter().removeObserver(this);
    FacebookWall::classRelease();
    TXFacebook::classRelease();
    SocialTest::TearDown();
  }
  // A stored login with the fake's token, restored at launch as the session's.
  void connect(double lifetime = 3600) {
    // An UPDATE, so the row must already exist.
    SQLStatement stmt("UPDATE facebook SET accessToken=?, expirationInterval=?, uid='100001', userName='Rider One'");
    stmt.bindNSString(facebook.token());
    stmt.bindDouble(ns::Date::date().timeIntervalSinceReferenceDate() + lifetime);
    stmt.step();
    FacebookWall::classRelease();
    TXFacebook::classRelease();
    TXFacebook::classInit();
    FacebookWall::classInit();
  }
  std::size_t count(const std::string& note) const {
    return static_cast<std::size_t>(std::count(notes.begin(), notes.end(), note));
  }

  // Uses the base class's fake, which is constructed before this member.
  FakeFacebook facebook{fake};
  std::vector<std::string> notes;
};

}  // namespace kelvo::test
