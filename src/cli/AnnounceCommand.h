#pragma once
// `kelvo announce [--run ID] [--what start|stop|interval|on-demand] [--out FILE.wav]`:
// builds an announcement, plays it through the audio list into a WAV file and
// prints what was said and the file. Also the transcript other commands print
// while announcements play.

#include <functional>
#include <string>
#include <vector>

#include "cli/Command.h"

cli::ParsedCommand parseAnnounceCommand(const std::vector<std::string>& args);

// From now on, each list the player starts is printed as one line
// "said at PREFIX: intro space ..." (clip names, texts in quotation marks);
// `prefix` gives the moment's text. An empty function stops the printing.
void printAnnouncementsAsTheyPlay(std::function<std::string()> prefix);
