#pragma once
// The fixture of the Twitter tests: a fresh home and database, the Twitter
// class state and timeline, and the fake Twitter and shortener on loopback.
// waitFor() runs the main loop until a condition holds (real-time bound).

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <filesystem>
#include <optional>
#include <vector>

#include "foundation/AppShell.h"
#include "foundation/EditionConfig.h"
#include "foundation/Globals.h"
#include "ns/Bundle.h"
#include "ns/RunLoop.h"
#include "platform/Environment.h"
#include "social/twitter/Twitter.h"
#include "social/twitter/TwitterFriendsTimeline.h"
#include "storage/SQLStatement.h"
#include "storage/StorageTestSupport.h"
#include "support/FakeServices.h"
#include "support/FakeTwitter.h"
#include "support/QuietShell.h"
#include "ui/AlertView.h"
#include "ui/Application.h"

namespace kelvo::test {

// The application shell's answers the Twitter code asks for: the URL the
// application was handed, and whether it is in the background.
using ShellDouble = QuietShell;

class SocialTest : public DatabaseTest {
 protected:
  void SetUp() override {
    resetGlobalsToDefaults();
    gAppOffline = false;
    SQLStatement::classInit();
    AppShell::setHost(&shell);
    Twitter::classInit();
    TwitterFriendsTimeline::classInit();
  }
  void TearDown() override {
    TwitterFriendsTimeline::classRelease();
    Twitter::classRelease();
    Twitter::setOAuthFactoryForTesting(nullptr);
    AppShell::setHost(nullptr);
    if (languageSet_) {
      platform::Environment::current().resourcesDir = savedResources_;
      platform::Environment::current().preferredLanguages = savedLanguages_;
      ns::Bundle::resetForTesting();
    }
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

  // The interface in another language: a bundle with that language beside English.
  void useLanguage(const std::string& language) {
    auto& env = platform::Environment::current();
    if (!languageSet_) {
      sourceResources_ = ns::Bundle::main().resourcePath();
      savedResources_ = env.resourcesDir;
      savedLanguages_ = env.preferredLanguages;
      languageSet_ = true;
    }
    const std::string& source = sourceResources_;
    const std::string res = host_.home() + "/res";
    std::filesystem::create_directories(res + "/" + language + ".lproj");
    std::filesystem::create_directories(res + "/en.lproj");
    std::filesystem::copy_file(source + "/en.lproj/Localizable.strings", res + "/en.lproj/Localizable.strings",
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(source + "/en.lproj/Localizable.strings",
                               res + "/" + language + ".lproj/Localizable.strings",
                               std::filesystem::copy_options::overwrite_existing);
    env.resourcesDir = res;
    env.preferredLanguages = {language};
    ns::Bundle::resetForTesting();
  }

  ShellDouble shell;
  bool languageSet_ = false;
  std::string savedResources_, sourceResources_;
  std::vector<std::string> savedLanguages_;
  FakeServices fake;
  FakeTwitter twitter{fake, Twitter::consumerKey(), Twitter::consumerSecret()};
};

}  // namespace kelvo::test
