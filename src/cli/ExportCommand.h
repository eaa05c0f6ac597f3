#pragma once
// `kelvo export ID --format gpx|kml|csv [--csv run|splits|locations] [--tavix]
// [--out FILE]`: launches the application and runs the ride's writer. With
// --out the file is copied there and its path printed, else its bytes go to
// standard output. CSV kinds: "locations" a row per location of the ride,
// "splits" a row per split, "run" a row per ride of the ride's route (all
// routes when it has none).

#include <string>
#include <vector>

#include "cli/Command.h"

// Run: 0 when the file was written, 1 when the ride has nothing to write or the
// launch failed; 2 on a usage error.
cli::ParsedCommand parseExportCommand(const std::vector<std::string>& args);
