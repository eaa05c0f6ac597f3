#pragma once
// `kelvo import FILE|URL [--confirm|--cancel]`: launches the application and
// hands it the file or link as the phone would: a file is copied into
// Documents/Inbox and opened as a file URL, an own import link is opened from
// outside, an http or https address goes in as typed on the import screen.
// Prints the type found and the ride found; --confirm answers the
// confirmation screen's Import (and prints the ride's ID), --cancel its Cancel.

#include <string>
#include <vector>

#include "cli/Command.h"

namespace kelvo {
class KelvoAppDelegate;
}

// Hands `what` to the launched application as `kelvo import` does (a file
// through Documents/Inbox, an own link or file URL from outside, an http or
// https address as typed) and runs the main loop until the import has its
// outcome. False with *error when it could not be handed over.
bool handOverImport(kelvo::KelvoAppDelegate* delegate, const std::string& what, std::string* error);

// 0 when the import reached the confirmation screen (and was confirmed or
// cancelled as asked), 1 when it failed or a confirmation check refused, 2 on
// a usage error.
cli::ParsedCommand parseImportCommand(const std::vector<std::string>& args);
