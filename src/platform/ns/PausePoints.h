#pragma once
// ns::PausePoints: named moments in the middle of work that must survive the
// process ending there (a database upgrade between its steps, a voice moving
// into place, a file checked and not yet used), where a test can hold the process
// and then end it with a signal, or change the world around it and let it go on.
//
// Test builds (KELVO_PAUSE_POINTS) read KELVO_PAUSE_AT="NAME[:N]": the N-th
// time (default the first) the point NAME is reached, the process says
// "kelvo: paused at NAME" on standard error and waits until a signal ends it,
// or SIGUSR1 lets it go on.
// Other builds, and test builds without the variable, pass every point.

namespace ns {

class PausePoints {
 public:
  static void reach(const char* point);
};

}  // namespace ns
