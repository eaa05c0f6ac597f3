#pragma once
// `kelvo ride --gpx FILE ...` and `kelvo replay --run ID ...`: the staged
// launch, then a ride recorded the way the phone records it, through the real
// engine, on the route and activity chosen, with what the run screen would show
// printed every N seconds (with the route's earlier rides to race against) and
// the run row's totals at the end; then the release of all classes.
// `kelvo demo --run ID ...`: the same launch in demo mode, which plays a stored
// ride on the stopwatch and prints its live values, writing nothing.

#include <string>
#include <vector>

#include "cli/Command.h"

// command: "ride", "replay" or "demo"; args: what follows it. Run, the exit status: 0 done, 1 failed; 2 usage.
cli::ParsedCommand parseRideCommand(const std::string& command, const std::vector<std::string>& args);
