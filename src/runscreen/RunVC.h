#pragma once
// RunVC: the run tab's controller, the stopwatch screen of the current ride.
// While visible it runs four repeating timers (1, 2, 5 and 10 s) that read the
// recorder's values (Model) for the display kinds some slot shows and push
// them into its RunView; it turns the view's presses into recorder calls and
// modal screens (route and activity pickers, display chooser, notes editor).
//
// gRunVCs holds the run screens on screen (from viewWillAppear to
// viewDidDisappear), so the class-wide update reaches exactly those.

#include <memory>

#include "messaging/ComposeVC.h"
#include "ns/DateFormatter.h"
#include "ns/Timer.h"
#include "runscreen/RunView.h"
#include "ui/ViewController.h"

namespace kelvo {

class RunVC : public ui::ViewController, public RunViewDelegate, public ComposeVCDelegate {
  KELVO_CLASS(RunVC, ui::ViewController)
 public:
  RunVC();
  ~RunVC() override;

  // Every shown RunVC re-reads the model's values.
  static void update();
  void update_inst();

  void loadView() override;
  bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;

  void startTimers();
  void stopTimers();
  bool timersRunning() const { return timerEverySecond_ != nullptr; }
  // Whether the calories may be shown (the argument counts only once the ride is done).
  bool canShowCalories(double calories);

  void updateEverySecond();
  void updateEvery2Seconds();
  void updateEvery5Seconds();
  void updateEvery10Seconds();
  // The timers' targets: each only calls its update.
  void timerFireEverySecond() { updateEverySecond(); }
  void timerFireEvery2Seconds() { updateEvery2Seconds(); }
  void timerFireEvery5Seconds() { updateEvery5Seconds(); }
  void timerFireEvery10Seconds() { updateEvery10Seconds(); }

  // RunViewDelegate
  void notesPressed() override;
  void settingsPressed() override;
  void resetPressed() override;
  void donePressed() override;
  void continuePressed() override;
  void stopPressed() override;
  void startPressedWithDelay(double seconds) override;
  void selectActivity() override;
  void selectRoute() override;

  // ComposeVCDelegate
  void composeVCSubmit(ComposeVC* composeVC) override;

  RunView* runView() const;
  ComposeVC* composeVCNotes() const { return composeVCNotes_.get(); }

 private:
  // Nothing is drawn while the application is inactive or the phone is held to the face.
  static bool tickGuard();
  void updateStatus();
  // The status line's text for a format and a moment in a zone; formatted again only when one of them changes.
  const std::string& statusText(const std::string& format, ns::Date date, const ns::TimeZone& zone);
  void present(std::shared_ptr<ui::ViewController> root);

  ns::DateFormatter dateFormatter_;
  struct StatusMemo {
    bool valid = false;
    std::string format;
    ns::Date date;
    ns::TimeZone zone;
    std::string text;
  } statusMemo_;
  struct RunStart {
    bool valid = false;
    std::int32_t runID = 0;
    std::uint64_t generation = 0;
    bool read = false;
    ns::Date start;
    ns::TimeZone zone;
  } runStart_;
  std::unique_ptr<ns::Timer> timerEverySecond_, timerEvery2Seconds_, timerEvery5Seconds_, timerEvery10Seconds_;
  std::shared_ptr<ComposeVC> composeVCNotes_;
};

}  // namespace kelvo
