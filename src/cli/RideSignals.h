#pragma once
// What a command says when a signal ends it. Ctrl-C (INT), Ctrl-\ (QUIT), TERM, HUP and a closed pipe (PIPE)
// end the process as they would without it (by the signal: the shell shows status 128+n; QUIT asks for no
// core file), after one line on standard error that tells what became of the ride, and of what else the
// command did that stays (a ride stored, a file put in place). A signal the command was started ignoring
// stays ignored.

#include <functional>
#include <string>

namespace cli {

class RideSignals {
 public:
  // `command` is the command's name ("ride"); nothing is said until say(). One made while another lives
  // shares its handlers, and the last say() of either is what is said.
  explicit RideSignals(const std::string& command);
  // The signals' own actions again, once the last of them goes.
  ~RideSignals();
  // From the process's very start, before any command takes the signals: a signal (a closed pipe aside) says
  // "kelvo COMMAND: " (or "kelvo: ") + the text, "%s" standing for the signal's name, and ends the process.
  static void sayFromTheStart(const std::string& command, const std::string& text);
  RideSignals(const RideSignals&) = delete;
  RideSignals& operator=(const RideSignals&) = delete;

  // What a signal that ends the command from now on makes it say: "kelvo COMMAND: " + the text, in which
  // "%s" stands for the signal's name ("SIGINT"), then what was done (noteDone). Empty: only what was done.
  void say(const std::string& text);
  // What the command did that stays, however it ends after ("ride 2 was stored", "F was replaced"): a signal
  // from now on says it ("kelvo import: ended by SIGTERM after ride 2 was stored"), and doneSoFar() gives it
  // to what the command says when it fails after. Said once, however often it is noted.
  static void noteDone(const std::string& what);
  // What was noted, joined ("ride 2 was stored and F was replaced"); "" when nothing was.
  static std::string doneSoFar();
  // Runs `work` with those signals held back: one that comes meanwhile ends the command once `work` is
  // done (saying what say() then holds), never half-way through it.
  void holdDuring(const std::function<void()>& work);
  // From now on a signal does not end the command at once: it is kept for caught(), so that the command can
  // say what it leaves undone before it ends by it (endBy).
  void keepSignals();
  // From now until endOnMainLoopNoMore(), a signal ends the command on the main loop's next pass (or once work
  // held meanwhile is done) rather than at once, so that `first` can say what it leaves first; it is given the
  // signal's name ("SIGTERM"). One the main loop does not come round to within a few seconds (the process waits
  // elsewhere), and a second signal, end it at once as before, saying only what say() holds.
  void endOnMainLoop(std::function<void(const std::string&)> first);
  // Back to ending at once; a signal that came meanwhile and is not yet acted on ends the command now (on the
  // main thread, `first` first).
  void endOnMainLoopNoMore();
  // The signal kept since keepSignals() (the first of them), or 0.
  static int caught();
  // Says what say() and noteDone() hold for the signal and ends the process by it.
  [[noreturn]] static void endBy(int signal);
  // "SIGTERM".
  static std::string signalName(int signal);
};

}  // namespace cli
