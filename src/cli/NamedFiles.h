#pragma once
// The one check of the files a command names, before anything is done: no output replaces or writes among
// the files a home keeps (the home in use or any other), nor into the home's scratch folder, which commands
// clear; no two outputs write one file, and no output writes over what the command reads, a file or a
// folder it reads files of. Files are told apart by what they are, not by how they are named: an existing
// file, and each existing folder an output would be made in, by its device and inode (a relative path, a
// symbolic link, a second name and a second mount of it are the same file), one not there yet by the
// resolved folder it would be made in and its name.

#include <string>
#include <vector>

#include "cli/Command.h"

namespace cli {

// Says on stderr, under the command's name, the first output that clashes, then the command's usage line,
// and returns 2; 0 when none does. The home's place must be known (setUpPlatform); nothing is made. Each output
// is opened where it leads (its folder, or the descriptor it names) and checked as opened; what was opened is
// kept for its writers (ns::keepOutput), so what they write is what was checked, and the files are kept for
// outputClash.
int refuseClashingFiles(const std::string& command, const std::vector<NamedFile>& outputs,
                        const std::vector<NamedFile>& inputs);

// Why the input cannot be read, as a message naming it ("cannot read F: it is a folder"), "" when it can:
// a file must be a regular file, not empty, within its bound, that this process may open; a folder must be a
// folder it may list. Opens nothing that could wait (a FIFO) and reads nothing.
std::string inputProblem(const NamedFile& input);
// The same, opening the file once without waiting (a FIFO with no writer) and looking at what was opened:
// when it can be read, *fd (when given) holds it open, to read as any file is.
std::string openInputFile(const NamedFile& input, int* fd);
// Says on stderr, under the command's name, the first input that cannot be read, and returns 1; 0 when
// each can ("-", standard input, is left to the command). Each file is opened once, here, and held for the
// command's readers (ns::holdInputFile): they read what was looked at, whatever its path names by then.
int refuseUnreadableInputs(const std::string& command, const std::vector<NamedFile>& inputs);

// Whether an output the command writes is its standard output itself (/dev/stdout, or the very file, pipe or
// FIFO standard output is), by what it is: its data then goes there alone.
bool anOutputIsStandardOutput();
// From now on what the command prints on standard output goes to standard error (nowhere, when that is
// closed); its outputs that are standard output are written where standard output was.
void sayLinesOnStandardError();

// Whether the two paths name one file, as the checks tell files apart.
bool sameFile(const std::string& a, const std::string& b);

// For an output the command names only while it runs (a script's png step): why it may not be written (it
// is a file the home keeps, or one the command was given, or standard output while it carries the command's
// lines), "" when it may; then it is opened and kept for its writer as refuseClashingFiles keeps one.
std::string outputClash(const NamedFile& output);

}  // namespace cli
