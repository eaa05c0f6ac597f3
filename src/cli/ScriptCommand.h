#pragma once
// `kelvo script FILE|-`: drives the headless screens from a line-based script
// through ui::Driver and the platform's Environment, echoing each step.

#include <string>
#include <vector>

#include "cli/Command.h"

// args: what follows "script". Returns the process exit status (0 every step
// done, 1 some step could not be done, 2 usage).
cli::ParsedCommand parseScriptCommand(const std::vector<std::string>& args);
