#pragma once
// `kelvo db info|upgrade FILE|vacuum`: the database as the launch sees it.

#include <string>
#include <vector>

#include "cli/Command.h"

// args: what follows "db". Returns the process exit status (0 done, 1 failed, 2 usage).
cli::ParsedCommand parseDbCommand(const std::vector<std::string>& args);

// Removes the files that `db upgrade` and the seeding of a new home build beside the home's database and never
// moved into place (the process ended before): the caller holds the home, so no such work is under way.
void removeEndedDatabaseCopies();
