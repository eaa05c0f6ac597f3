#pragma once
// `kelvo speak "TEXT" --voice NAME [--voices-dir DIR] --out FILE.aiff [--rate 180] [--events]`: the
// speech API writes the text to an AIFF file; prints the file's path and, with --events, the word,
// phoneme and tag events in the order the delegate receives them.
// Without --voices-dir the voices are those of the "Voices" folder in Documents.

#include <string>
#include <vector>

#include "cli/Command.h"

cli::ParsedCommand parseSpeakCommand(const std::vector<std::string>& args);
