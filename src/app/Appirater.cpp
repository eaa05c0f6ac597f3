/*
 * Counts launches per version in the user defaults and decides whether to ask for a rating.
 * appLaunched() reads the run state and the database, copies what the check needs into a new
 * instance and starts a thread on it; the thread updates the counters and tests the conditions. It
 * then posts either the prompt or the release of the instance to the main loop. A prompting
 * instance stays in gAppirater as the alert's delegate until a button is answered.
 */
#include "app/Appirater.h"

#include <sqlite3.h>

#include <cstdint>

#include "foundation/Applog.h"
#include "foundation/EditionConfig.h"
#include "foundation/Identity.h"
#include "net/Reachability.h"
#include "ns/Bundle.h"
#include "ns/Clock.h"
#include "ns/Format.h"
#include "ns/Log.h"
#include "ns/RunLoop.h"
#include "ns/Thread.h"
#include "ns/URL.h"
#include "ns/UserDefaults.h"
#include "recording/Model.h"
#include "storage/RunState.h"
#include "storage/SQLStatement.h"
#include "ui/Application.h"

namespace kelvo {

bool gOnARun = false;
double gTotalRunTime = 0;
std::shared_ptr<Appirater> gAppirater;
std::shared_ptr<ui::AlertView> gAlertView;

namespace {

constexpr const char* kAppiraterCurrentVersion = "kAppiraterCurrentVersion";
constexpr const char* kAppiraterLaunchDate = "kAppiraterLaunchDate";
constexpr const char* kAppiraterLaunchCount = "kAppiraterLaunchCount";
constexpr const char* kAppiraterDeclinedToRate = "kAppiraterDeclinedToRate";
constexpr const char* kAppiraterRatedCurrentVersion = "kAppiraterRatedCurrentVersion";
constexpr double kNetworkCheckTimeout = 20.0;

// Drops the main thread's reference once a check is over (and only that check's).
void releaseOnMainThread(std::shared_ptr<Appirater> self) {
  ns::RunLoop::main().post([self]() mutable {
    // A newer check may have replaced the global since this one began; the comparison keeps that
    // one alive.
    if (gAppirater == self) gAppirater.reset();
    self.reset();
  });
}

}  // namespace

Appirater::Appirater() = default;

Appirater::~Appirater() {
  // The alert was given a plain pointer to this object, so it has to be unhooked before the object
  // goes.
  if (auto alert = alert_.lock(); alert && alert->delegate() == this) alert->setDelegate(nullptr);
}

void Appirater::appLaunched() {
  std::int32_t state = Model::getRunState();
  // A stopped run still counts as being on a run, so it holds back the prompt too.
  gOnARun = state == RunStateRunning || state == RunStateStopped;
  gTotalRunTime = 0;
  // Without an open database the total stays 0. SUM over an empty table still yields one row,
  // holding NULL.
  if (gSQL) {
    SQLStatement s("SELECT SUM(runTime) FROM run");
    if (s.step() == SQLITE_ROW) gTotalRunTime = s.columnDouble();
  }
  auto appirater = std::make_shared<Appirater>();
  // Copied before the thread starts, so the check works from its own values and not from globals
  // that the next launch call rewrites.
  appirater->bundleVersion_ = ns::Bundle::main().buildNumber();
  appirater->networkCheckURL_ = EditionConfig::networkCheckURL();
  appirater->onARun_ = gOnARun;
  appirater->totalRunTime_ = gTotalRunTime;
  gAppirater = appirater;
  // The captured pointer keeps the instance alive for the whole check, which shared_from_this() on
  // the thread relies on.
  ns::Thread::detachNewThread([appirater] { appirater->_appLaunched(); }, "Appirater");
}

// True from appLaunched() until the instance is released or the prompt exists, including the gap
// in which showPrompt() is posted but has not run.
bool Appirater::checkInProgress() { return gAppirater && !gAlertView; }

void Appirater::_appLaunched() {
  ns::UserDefaults& defaults = ns::UserDefaults::standardUserDefaults();
  const std::string& version = bundleVersion_;
  // Storing the version on the very first launch sends it to the counting branch below, where the
  // missing count reads as 0 and becomes 1.
  if (defaults.objectForKey(kAppiraterCurrentVersion).isNull())
    defaults.setString_forKey(version, kAppiraterCurrentVersion);

  double now = ns::Clock::now().timeIntervalSince1970();
  if (defaults.stringForKey(kAppiraterCurrentVersion) != version) {
    // A new version starts counting afresh and never prompts at its first launch.
    defaults.setString_forKey(version, kAppiraterCurrentVersion);
    defaults.setDouble_forKey(now, kAppiraterLaunchDate);
    defaults.setInteger_forKey(1, kAppiraterLaunchCount);
    defaults.setBool_forKey(false, kAppiraterRatedCurrentVersion);
    defaults.setBool_forKey(false, kAppiraterDeclinedToRate);
  } else {
    double launchDate = defaults.doubleForKey(kAppiraterLaunchDate);
    // A missing key reads as 0, so the waiting time starts at this launch.
    if (launchDate == 0) {
      launchDate = now;
      defaults.setDouble_forKey(launchDate, kAppiraterLaunchDate);
    }
    std::int32_t launchCount = defaults.integerForKey(kAppiraterLaunchCount) + 1;
    defaults.setInteger_forKey(launchCount, kAppiraterLaunchCount);
    // The network test stands last because it has side effects: it runs, and posts a request, only
    // when every other condition holds. The launch limit is strict, so with a limit of N the
    // prompt can first come at launch N + 1.
    if (!onARun_ && totalRunTime_ >= kTotalRunTimeBeforePrompt && now - launchDate > kTimeBeforePrompt &&
        launchCount > kLaunchesBeforePrompt && !defaults.boolForKey(kAppiraterDeclinedToRate) &&
        !defaults.boolForKey(kAppiraterRatedCurrentVersion) && connectedToNetwork()) {
      defaults.synchronize();
      ns::RunLoop::main().post([self = shared_from_this()] { self->showPrompt(); });
      // Returns without the release below, since the instance must live on to receive the alert's
      // answer.
      return;
    }
  }
  defaults.synchronize();
  releaseOnMainThread(shared_from_this());
}

bool Appirater::connectedToNetwork() {
  auto reachability = net::Reachability::reachabilityWithAddress("0.0.0.0");
  std::uint32_t flags = 0;
  if (!reachability || !reachability->getFlags(&flags)) {
    ns::Log("Error. Could not recover network reachability flags");
    return false;
  }
  bool reachable = (flags & net::kReachabilityFlagsReachable) != 0;
  bool needsConnection = (flags & net::kReachabilityFlagsConnectionRequired) != 0;
  bool transient = (flags & net::kReachabilityFlagsTransientConnection) != 0;
  // Reachable with a connection still required fails, while the transient flag alone is enough.
  if (!((reachable && !needsConnection) || transient)) return false;

  auto url = ns::URL::URLWithString(networkCheckURL_);
  if (!url) return false;
  net::URLRequest request(*url, kNetworkCheckTimeout);
  auto connection =
      net::URLConnection::connectionWithRequest_delegate_startImmediately(request, shared_from_this(), false);
  // From here true means that a request could be made, not that a server answered it.
  if (!connection) return false;
  // Its answer is not awaited; the main loop runs it so no transfer is left on this short-lived thread.
  ns::RunLoop::main().post([connection, self = shared_from_this()] { connection->start(); });
  return true;
}

void Appirater::showPrompt() {
  std::string name = GetAppName();
  gAlertView = std::make_shared<ui::AlertView>(
      ns::format(LocStr("AppiraterMessageTitle").c_str(), name), ns::format(LocStr("AppiraterMessage").c_str(), name),
      this, LocStr("AppiraterCancelButton"),
      std::vector<std::string>{ns::format(LocStr("AppiraterRateButton").c_str(), name), LocStr("AppiraterRateLater")});
  // alert_ does not own the alert; gAlertView keeps it alive.
  alert_ = gAlertView;
  gAlertView->show();
}

void Appirater::alertView_clickedButtonAtIndex(ui::AlertView* alertView, std::int32_t buttonIndex) {
  // The instance may be released below; it stays alive until this answer is handled.
  std::shared_ptr<Appirater> self = shared_from_this();
  ns::UserDefaults& defaults = ns::UserDefaults::standardUserDefaults();
  // Button 0 declines and the rate button marks this version as rated; both hold until the version
  // changes. The later button stores nothing, so the next launch may ask again.
  if (buttonIndex == 0) {
    defaults.setBool_forKey(true, kAppiraterDeclinedToRate);
  } else if (buttonIndex == kRateButtonIndex) {
    std::string pattern = EditionConfig::storeReviewURLPattern();
    std::string::size_type at = pattern.find("APP_ID");
    // The 6 is the length of APP_ID. A pattern without that marker is opened unchanged.
    if (at != std::string::npos) pattern.replace(at, 6, GetAppID());
    if (auto url = ns::URL::URLWithString(pattern)) ui::Application::sharedApplication().openURL(*url);
    defaults.setBool_forKey(true, kAppiraterRatedCurrentVersion);
  }
  defaults.synchronize();
  // Unhooked before the references are dropped, so the alert cannot call back into a released
  // instance.
  if (alertView) alertView->setDelegate(nullptr);
  gAlertView.reset();
  if (gAppirater == self) gAppirater.reset();
}

}  // namespace kelvo
