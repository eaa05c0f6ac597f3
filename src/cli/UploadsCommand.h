#pragma once
// `kelvo uploads [send]`: the upload queue. Without "send" it lists the queued
// requests (no launch); "send" launches the application, runs a sending pass
// against the configured device-request server, answers the alerts the pass
// shows, and prints each answer and what is left queued.

#include <string>
#include <vector>

#include "cli/Command.h"

// 0 when every request went through (or only a listing was asked), 1 when an
// answer was a failure or the pass did not end, 2 on a usage error.
cli::ParsedCommand parseUploadsCommand(const std::vector<std::string>& args);
