#pragma once
// `kelvo voices [--voices-dir DIR]`: the voices the speech engine finds in the
// home's voices directory (or DIR), one per line: the voice's name, then its
// attributes as key=value, tab-separated, sorted by name.
// `kelvo voices install ZIP`: unpacks a voice archive into the home's voices
// directory, whole or not at all (hostile archives are refused and nothing is
// written), then lists the voices.

#include <string>
#include <vector>

#include "cli/Command.h"
#include "ns/HomeFiles.h"

// args: what follows "voices". Returns the exit status (0 done, 1 failed, 2 usage).
cli::ParsedCommand parseVoicesCommand(const std::vector<std::string>& args);

namespace cli {

// The home's voices folder as a command reads it: held open (from the Documents the command holds, never
// through a link), so that the voices found come from it whatever its path names by now. One that cannot be
// opened so is read by its path, as before.
class HomeVoicesFolder {
 public:
  explicit HomeVoicesFolder(const std::string& shown);
  // The engine is pointed back at the folder's path: no later lookup goes through a descriptor closed by then.
  ~HomeVoicesFolder();
  HomeVoicesFolder(const HomeVoicesFolder&) = delete;
  HomeVoicesFolder& operator=(const HomeVoicesFolder&) = delete;
  // Where the voices are read.
  std::string path() const;
  const std::string& shown() const { return shown_; }
  bool isOpen() const { return folder_.isOpen(); }
  // `text` with the folder as read named as the folder shown.
  std::string said(const std::string& text) const;

 private:
  std::string shown_;
  ns::HeldFolder folder_;
};

}  // namespace cli
