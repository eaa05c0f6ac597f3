/*
 * Gives a test its own home folder and puts the process-wide platform singletons back to their
 * defaults, both before the test and after it. The state lives in those singletons rather than in
 * the TestHost, which keeps just the path of its home.
 */
#include "support/TestHost.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "Environment.h"
#include "audio/AudioSession.h"
#include "audio/MusicPlayerController.h"
#include "ns/Bundle.h"
#include "ns/Clock.h"
#include "ns/FileManager.h"
#include "ns/TimeZone.h"
#include "ns/UserDefaults.h"
#include "ui/Device.h"

#if __has_include("ns/RunLoop.h")
#include "ns/RunLoop.h"
#define KELVO_TESTHOST_HAS_RUNLOOP 1
#endif

namespace kelvo::test {
namespace {

#ifdef KELVO_TESTHOST_HAS_RUNLOOP
// The run loop is built alongside; use whichever reset it offers.
template <class R>
void resetRunLoop() {
  // The branches not taken are discarded because R is a template parameter, so a reset that R
  // lacks still compiles. With none of the three, nothing is done.
  if constexpr (requires { R::resetForTesting(); })
    R::resetForTesting();
  else if constexpr (requires { R::resetMainForTesting(); })
    R::resetMainForTesting();
  else if constexpr (requires { R::main().resetForTesting(); })
    R::main().resetForTesting();
}
#endif

void resetPlatform() {
  platform::Environment::reset();
  ns::TimeZone::resetDefaultTimeZone();
  ns::Bundle::resetForTesting();
  ns::UserDefaults::resetStandardUserDefaults();
  ui::Device::resetForTesting();
  audio::AudioSession::resetForTesting();
  audio::MusicPlayerController::resetForTesting();
#ifdef KELVO_TESTHOST_HAS_RUNLOOP
  resetRunLoop<ns::RunLoop>();
#endif
}

}  // namespace

TestHost::TestHost(ns::Date start) {
  // mkdtemp replaces the X's in place, so this must be a writable array, not a pointer to a
  // literal.
  char pattern[] = "/tmp/kelvo-test-XXXXXX";
  if (!::mkdtemp(pattern)) throw std::runtime_error("TestHost: cannot make a temporary home");
  home_ = pattern;
  // The resets come first, so the home and the fake clock set below are applied on top of them.
  resetPlatform();
  ns::FileManager::setupHome(home_);
  ns::Clock::setFake(start);
}

TestHost::~TestHost() {
  resetPlatform();
  std::error_code ec;
  // The error_code overload reports a failed removal in ec instead of throwing out of the
  // destructor.
  std::filesystem::remove_all(home_, ec);
}

std::string TestHost::documentsPath(const std::string& name) const { return home_ + "/Documents/" + name; }

}  // namespace kelvo::test
