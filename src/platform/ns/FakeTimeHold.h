#pragma once
// Holding the fake clock: while the hold answers true, the main loop does not
// move the fake clock on to its next timer but waits, on real time, for posted
// work and descriptors. A command that talks to real servers on the fake clock
// sets it, so that a reply arrives at the moment its request went out instead
// of minutes of timers later. The hold bounds itself; none is set by default.

#include <functional>

namespace ns {

void setFakeTimeHold(std::function<bool()> hold);

}  // namespace ns
