#pragma once
// The fixture of the Twitter tests: a fresh home and database, the Twitter
// class state and timeline, and the fake Twitter and shortener on loopback.
// waitFor() runs the main loop until a condition holds (real-time bound).

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "foundation/EditionConfig.h"
#include "foundation/Globals.h"
#include "ns/RunLoop.h"
#include "social/twitter/Twitter.h"
#include "social/twitter/TwitterFriendsTimeline.h"
#include "storage/SQLStatement.h"
#include "storage/StorageTestSupport.h"
#include "support/FakeServices.h"
#include "support/FakeTwitter.h"
#include "ui/AlertView.h"
#include "ui/Application.h"

namespace kelvo::test {

class SocialTest : public DatabaseTest {
 protected:
  void SetUp() override {
    resetGlobalsToDefaults();
    gAppOffline = false;
    SQLStatement::classInit();
    Twitter::classInit();
    TwitterFriendsTimeline::classInit();
  }
  void TearDown() override {
    TwitterFriendsTimeline::classRelease();
    Twitter::classRelease();
    Twitter::setOAuthFactoryForTesting(nullptr);
    ui::Application::resetForTesting();
    EditionConfig::clearHostOverrides();
    DatabaseTest::TearDown();
  }

  static bool waitFor(const std::function<bool()>& done, double realTimeout = 10) {
    return ns::RunLoop::main().runUntil(done, realTimeout);
  }
  static ui::AlertView* topAlert() {
    return dynamic_cast<ui::AlertView*>(ui::Application::sharedApplication().topAlert());
  }
  // Stores a signed-in account with the fake's access token.
  // Written to the row and read back as at launch, so no timeline update starts.
  void signIn() {
    SQLStatement stmt("UPDATE twitter SET accessToken=?, accessTokenSecret=?, screenName=? WHERE key=1");
    stmt.bindNSString(twitter.accessToken);
    stmt.bindNSString(twitter.accessTokenSecret);
    stmt.bindNSString(twitter.screenName);
    stmt.step();
    Twitter::classRelease();
    Twitter::classInit();
  }

  FakeServices fake;
  FakeTwitter twitter{fake, Twitter::consumerKey(), Twitter::consumerSecret()};
};

}  // namespace kelvo::test
