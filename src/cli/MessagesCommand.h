#pragma once
// `kelvo messages --run ID --transport twitter|facebook|dailymile|email|calendar
// --type start|stop|continue|done|interval|distance`: launches the application
// and prints the automatic message texts of a stored ride as they would be
// posted, without posting. Dailymile prints its title and message, the calendar
// its title and note.

#include <string>
#include <vector>

#include "cli/Command.h"

// 0 when printed, 1 when the ride does not exist or the launch failed, 2 on a usage error.
cli::ParsedCommand parseMessagesCommand(const std::vector<std::string>& args);
