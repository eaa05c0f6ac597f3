#pragma once
// `kelvo fit FILE`: the sensor library's FIT decoder over a file, with header
// reading on. Prints each profile message with its fields (named where the
// profile names them, else "field_N"), invalid values shown as "invalid", then
// how the file ended.

#include <string>
#include <vector>

#include "cli/Command.h"

// 0 only for a file that ends with a correct CRC; 1 for any other end or an
// unreadable file; 2 on a usage error.
cli::ParsedCommand parseFitCommand(const std::vector<std::string>& args);
