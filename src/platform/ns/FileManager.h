#pragma once
// ns::FileManager: files and folders of the application's home, on std::filesystem.
// In fake-clock mode every file written through it gets the clock's time as its
// modification date, so rules on file ages can be tested. Failures log a line and
// return false / nullopt / an empty list; they never throw.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ns/Date.h"
#include "ns/Error.h"
#include "ns/Value.h"

namespace ns {

class FileManager {
 public:
  static FileManager& defaultManager();
  static std::string homeDirectory();       // Environment::current().home
  static std::string documentsDirectory();  // <home>/Documents
  static std::string temporaryDirectory();  // <home>/tmp/  (trailing slash, like the platform)
  // Holds the home's tmp/ open from now on (openHomeFolder; a link in its place is replaced by a folder),
  // once a command owns the home: scratch files are then made in the folder opened, whatever its path names
  // later. False (logged) when it cannot be opened.
  static bool holdTemporaryDirectory();
  // Where scratch files go: the held tmp/ as "/proc/self/fd/N/" (with the trailing slash), else
  // temporaryDirectory().
  static std::string scratchDirectory();
  // The held tmp/'s descriptor, or -1.
  static int heldTemporaryDirectory();
  // Holds the home's Documents open from now on (openHomeFolder: made when missing, a link in its place
  // refused), once a command takes the home: what it keeps there (the database and its journal, the log, the
  // queued requests, the voices, the Inbox) is then reached through the folder it holds, whatever the folder's
  // path names later. False, with *problem naming the folder and why, when it cannot be opened so.
  static bool holdDocumentsDirectory(std::string* problem = nullptr);
  // Where the home's Documents is reached: the held folder as "/proc/self/fd/N" (no trailing slash), else
  // documentsDirectory(). For what opens its files by a path of its own (the database library).
  static std::string documentsDirectoryInUse();
  // `name` in the Documents as reached now (documentsDirectoryInUse).
  static std::string documentsPathInUse(const std::string& name);
  static std::string libraryDirectory();      // <home>/Library
  static std::string preferencesDirectory();  // <home>/Library/Preferences
  // Sets the Environment home and creates Documents/, tmp/ and Library/Preferences/ inside. A home whose
  // Documents/ already holds `keptFile` (the application's own) loses the group's and others' access to it
  // and to what the application keeps in it (those folders, the outbox, the calendars, the device's
  // identifier), nothing else.
  static void setupHome(const std::string& home, const std::string& keptFile = std::string());

  bool fileExistsAtPath(const std::string& path, bool* isDirectory = nullptr) const;
  bool createDirectoryAtPath(const std::string& path, bool withIntermediateDirectories, ns::Error* error = nullptr);
  // Removes a file or a whole folder.
  bool removeItemAtPath(const std::string& path, ns::Error* error = nullptr);
  // Fails when `to` exists, as the platform does.
  bool moveItemAtPath_toPath(const std::string& from, const std::string& to, ns::Error* error = nullptr);
  // Moves `from` to `to` in one step, but never over anything at `to` (not even a
  // dangling link); `from` is gone afterwards either way. True when moved, or
  // when something was at `to` already (then *existed is set): the caller uses
  // that one. False with *error when the move failed otherwise.
  bool moveItemAtPath_toPathIfAbsent(const std::string& from, const std::string& to, bool* existed = nullptr,
                                     ns::Error* error = nullptr);
  bool copyItemAtPath_toPath(const std::string& from, const std::string& to, ns::Error* error = nullptr);
  std::optional<ns::Data> contentsAtPath(const std::string& path) const;
  // Writes (replacing) the file; also sets the file date from the clock.
  bool createFileAtPath_contents(const std::string& path, const ns::Data& data);
  // Names (not paths) of the entries, sorted; empty on error.
  std::vector<std::string> contentsOfDirectoryAtPath(const std::string& path, ns::Error* error = nullptr) const;
  std::optional<std::int64_t> fileSizeAtPath(const std::string& path) const;
  std::optional<ns::Date> modificationDateAtPath(const std::string& path) const;
  // File mtime := ns::Clock::now() in fake mode (no-op on the real clock).
  static void touchWithClock(const std::string& path);
  // The same for the open file `fd`, which lies at `path`.
  static void touchWithClock(int fd, const std::string& path);
};

// UTF-8 text of a file; nullopt if missing or not valid UTF-8.
std::optional<std::string> stringWithContentsOfFile(const std::string& path);
// The UTF-8 text of a file of the home, never read through a link in its place nor waited on (a FIFO).
std::optional<std::string> homeFileText(const std::string& path);
// Atomically: written to a temporary file beside it and renamed. Sets the file date from the clock.
bool writeStringToFile(const std::string& path, const std::string& text, bool atomically = true);

}  // namespace ns
