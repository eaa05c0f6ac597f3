#pragma once
// The one check of the files a command names, before anything is done: no output replaces a file the home
// keeps, no two outputs write one file, and no output writes over what the command reads. Files are told
// apart by what they are, not by how they are named: an existing file by its device and inode (a relative
// path, a symbolic link and a second name of it are the same file), one not there yet by the resolved
// folder it would be made in and its name.

#include <string>
#include <vector>

#include "cli/Command.h"

namespace cli {

// Says on stderr, under the command's name, the first output that clashes, then the command's usage line,
// and returns 2; 0 when none does. The home's place must be known (setUpPlatform); nothing is made. The
// files are kept for outputClash.
int refuseClashingFiles(const std::string& command, const std::vector<NamedFile>& outputs,
                        const std::vector<NamedFile>& inputs);

// Whether the two paths name one file, as the checks tell files apart.
bool sameFile(const std::string& a, const std::string& b);

// For an output the command names only while it runs (a script's png step): why it may not be written (it
// is a file the home keeps, or one the command was given), "" when it may.
std::string outputClash(const NamedFile& output);

}  // namespace cli
