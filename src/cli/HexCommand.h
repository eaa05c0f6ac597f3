#pragma once
// `kelvo hex FILE`: a dongle firmware image as the updater reads it: the
// version line, the base address and whether it is a high-memory image, the
// program lines after joining and padding, and the completion checksum the
// updater would send after the last line.

#include <string>
#include <vector>

#include "cli/Command.h"

// 0 for an image that parses; 1 (with the reason) for one that does not; 2 on a usage error.
cli::ParsedCommand parseHexCommand(const std::vector<std::string>& args);
