#pragma once
// ns::Process: ending the process through a hook (tests record the call instead)
// and stack traces of the current thread.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ns {

class Process {
 public:
  using ExitHook = std::function<void(int status)>;
  // Calls the hook when one is set (which may return), else std::exit(status).
  static void exit(int status);
  // nullptr restores std::exit.
  static void setExitHook(ExitHook hook);
  // Frames of the caller's stack, innermost first, demangled where possible
  // ("  3 kelvo  ns::Foo::bar(int) + 42"); nullopt when no trace can be taken.
  static std::optional<std::vector<std::string>> backtraceLines(int maxFrames);
  static int processIdentifier();
  // A seed for the process's pseudo-random numbers: the number in
  // KELVO_RANDOM_SEED when it holds one (tests, for output that repeats), else
  // one from the system's entropy source.
  static std::uint32_t randomSeed();
  // From a signal handler (async-signal-safe): puts the signal's default action back and raises it, so that it
  // ends the process as soon as the handler returns, by that signal. A signal whose default also writes a
  // core file (SIGQUIT, Ctrl-\) asks for none: it ends a command as Ctrl-C does.
  static void endBySignal(int signal);

  // While one lives, the signals that end a command (INT, TERM, HUP, QUIT, a closed pipe) wait: files and rows
  // changed together are changed whole before the command ends. The first that came is raised as the last
  // hold goes. Nested holds are one.
  class EndingSignalsHeld {
   public:
    EndingSignalsHeld();
    ~EndingSignalsHeld();
    EndingSignalsHeld(const EndingSignalsHeld&) = delete;
    EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;
  };
  // For the handlers of those signals (async-signal-safe): true when a hold lives, the signal then kept for its
  // end; the handler returns at once.
  static bool holdBackEndingSignal(int signal);
};

}  // namespace ns
