#pragma once
// The run history from outside, printed as its screens show it, each after the
// staged launch and followed by the release of all classes:
// `kelvo runs [--route ID | --competitor ID | --paths]`: a run list (all of the
//   user's own runs by default): its header, then one line per run: run ID,
//   icon (image name, "drawn" for a drawn pin, "-" for none) and the texts its row draws, tab-separated;
// `kelvo run ID`: the run screen's record, one "title<TAB>value" line per row,
//   then its action rows ("action<TAB>text");
// `kelvo splits ID`: the splits screen: the line names, then one line per
//   split with its values, tab-separated.

#include <string>
#include <vector>

#include "cli/Command.h"

// args: what follows the command. Each returns the exit status (0 printed, 1 failed, 2 usage).
cli::ParsedCommand parseRunsCommand(const std::vector<std::string>& args);
cli::ParsedCommand parseRunCommand(const std::vector<std::string>& args);
cli::ParsedCommand parseSplitsCommand(const std::vector<std::string>& args);
