#pragma once
// Appirater: the rate-this-app prompt. Told of every launch; asks, at most once
// per application version, a user who has recorded for a long time (total ride
// time, days since the first launch of this version, launch count), never
// during a ride and only with a network. The counting runs on a short thread
// of its own against the thread-safe user defaults; the prompt and its answer
// run on the main thread.

#include <cstdint>
#include <memory>
#include <string>

#include "net/URLConnection.h"
#include "ns/Object.h"
#include "ui/AlertView.h"

namespace kelvo {

class Appirater;

// The run state was running or stopped at the launch; the sum of all rides' run time.
extern bool gOnARun;
extern double gTotalRunTime;
// The instance of the current check, and its prompt while shown.
extern std::shared_ptr<Appirater> gAppirater;
extern std::shared_ptr<ui::AlertView> gAlertView;

class Appirater : public ns::Object,
                  public ui::AlertViewDelegate,
                  public net::URLConnectionDelegate,
                  public std::enable_shared_from_this<Appirater> {
  KELVO_CLASS(Appirater, ns::Object)

 public:
  // Thresholds of the prompt.
  static constexpr double kTotalRunTimeBeforePrompt = 72960.0;
  static constexpr double kTimeBeforePrompt = 259200.0;
  static constexpr std::int32_t kLaunchesBeforePrompt = 5;
  // The prompt's buttons after its cancel button (0, no thanks).
  static constexpr std::int32_t kRateButtonIndex = 1;
  static constexpr std::int32_t kLaterButtonIndex = 2;

  Appirater();
  ~Appirater() override;

  // One check per launch, from the main thread.
  static void appLaunched();
  // Whether a launch's check is still counting (its prompt, when due, not yet up). Main thread.
  static bool checkInProgress();
  // The check itself, on its own thread.
  void _appLaunched();
  bool connectedToNetwork();
  void showPrompt();
  void alertView_clickedButtonAtIndex(ui::AlertView* alertView, std::int32_t buttonIndex) override;

 private:
  // Prepared on the main thread before the check's thread starts.
  std::string bundleVersion_;
  std::string networkCheckURL_;
  bool onARun_ = false;
  double totalRunTime_ = 0;
  std::weak_ptr<ui::AlertView> alert_;
};

}  // namespace kelvo
