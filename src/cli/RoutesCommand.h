#pragma once
// `kelvo routes`: the staged launch, then the Routes tab's list as it shows
// it, one line per entry: route ID, name, run count (the badge) and the detail
// line (official distance and run time); then the release of all classes.

#include <string>
#include <vector>

#include "cli/Command.h"

// args: what follows "routes". Returns the exit status (0 printed, 1 failed, 2 usage).
cli::ParsedCommand parseRoutesCommand(const std::vector<std::string>& args);

// `kelvo leaderboard ROUTE`: the route screen's leaderboard in ranking order,
// one line per run: run ID, icon (image name, "-" for none), competitor ID and
// the texts its row draws, tab-separated.
cli::ParsedCommand parseLeaderboardCommand(const std::vector<std::string>& args);
