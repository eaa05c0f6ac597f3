#pragma once
// `kelvo voices [--voices-dir DIR]`: the voices the speech engine finds in the
// home's voices directory (or DIR), one per line: the voice's name, then its
// attributes as key=value, tab-separated, sorted by name.
// `kelvo voices install ZIP`: unpacks a voice archive into the home's voices
// directory, whole or not at all (hostile archives are refused and nothing is
// written), then lists the voices.

#include <string>
#include <vector>

#include "cli/Command.h"

// args: what follows "voices". Returns the exit status (0 done, 1 failed, 2 usage).
cli::ParsedCommand parseVoicesCommand(const std::vector<std::string>& args);
