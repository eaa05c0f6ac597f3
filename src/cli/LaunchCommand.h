#pragma once
// `kelvo launch [--upside-down] [--open-url URL]`: the staged launch on the
// fake clock, the tab bar, then the release of all classes.

#include <string>
#include <vector>

#include "cli/Command.h"

// 0 when the launch reached its tab bar (or support mode), 1 when it stopped
// at a fixed failure (the downgrade alert), 2 on a usage error.
cli::ParsedCommand parseLaunchCommand(const std::vector<std::string>& args);
