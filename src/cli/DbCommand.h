#pragma once
// `kelvo db info|upgrade FILE|vacuum`: the database as the launch sees it.

#include <string>
#include <vector>

// args: what follows "db". Returns the process exit status (0 done, 1 failed, 2 usage).
int runDbCommand(const std::vector<std::string>& args);
