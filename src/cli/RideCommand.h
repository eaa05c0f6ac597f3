#pragma once
// `kelvo ride --gpx FILE ...` and `kelvo replay --run ID ...`: a ride recorded
// the way the phone records it, through the real engine, with what the run
// screen would show printed every N seconds and the run row's totals at the end.

#include <string>
#include <vector>

// command: "ride" or "replay"; args: what follows it. Returns the exit status
// (0 done, 1 failed, 2 usage).
int runRideCommand(const std::string& command, const std::vector<std::string>& args);
