#pragma once
// `kelvo calendar YYYY-MM [--span days|weeks|months|years|all]`: the calendar
// tab's data. Without --span, the month as the grid shows it: the header, the
// week rows of day tiles and, for each day with rides, its icon and rides. With
// --span, one row per period and activity with the sums.

#include <string>
#include <vector>

#include "cli/Command.h"

// 0 on success, 1 when the launch failed, 2 on a usage error.
cli::ParsedCommand parseCalendarCommand(const std::vector<std::string>& args);
