#pragma once
// The home holds the services' credentials, so what the application makes in it
// is the user's alone: files 0600 and folders 0700, whatever the umask.
// Elsewhere (files the user names) the umask decides, as for any program; no
// process-wide umask is set. FileManager::setupHome also takes the group's and
// others' access from a home an earlier run left readable.

#include <sys/stat.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ns {

// Whether the path lies in the current home (the home itself included), by its
// absolute, normalised spelling (one through a folder this process holds open, "/proc/self/fd/N/...", by
// that folder's own path).
bool isInHome(const std::string& path);
// The path a spelling through a descriptor of this process ("/proc/self/fd/N/rest") stands for now: the
// descriptor's own path, then the rest; any other path as it is. For what is said of a file.
std::string pathThroughDescriptor(const std::string& path);
// Whether the path names an open file by its descriptor alone ("/proc/self/fd/N"): that file, not a link in
// its place, whatever the system says it is.
bool namesDescriptor(const std::string& path);

// A folder of the home opened once, for what a command writes into it or removes from it: from the home
// down, each folder is opened from the one before, never through a symbolic link, so that one exchanged for
// a link (to a user's folder) is never written into or emptied, and what is done relative to the descriptor
// stays in the folder opened. Missing folders are made (0700) when `make` is set. A link where the folder
// itself should be is removed (the link alone) and the folder made when `replaceLink` is set, as the launch
// clears the home's scratch folders; else it is refused (ELOOP). The descriptor (to read, O_DIRECTORY), or
// -1 with errno; a path outside the home is refused (EXDEV).
int openHomeFolder(const std::string& path, bool make, bool replaceLink);

// A folder of the home held open (openHomeFolder) while this object lives.
class HeldFolder {
 public:
  HeldFolder(const std::string& path, bool make, bool replaceLink);
  ~HeldFolder();
  HeldFolder(const HeldFolder&) = delete;
  HeldFolder& operator=(const HeldFolder&) = delete;

  bool isOpen() const { return fd_ >= 0; }
  // The errno of a folder that could not be opened.
  int error() const { return error_; }
  // The folder's descriptor, held by this object; -1 when it is not open.
  int descriptor() const { return fd_; }
  // "/proc/self/fd/N": a path through the folder opened, for what is done in it. "" when it is not open.
  std::string path() const;
  // Why it could not be opened, naming it: "X is a symbolic link, not the home's own folder".
  std::string problem() const;

 private:
  std::string given_;
  int fd_ = -1;
  int error_ = 0;
};
// Where a file or folder of the home is acted on: a path spelled below the home is reached from its folder as
// opened from the home down (openHomeFolder: never through a link, and through the Documents a command holds for
// what lies there), so a folder exchanged for a link (to a user's folder) is never written into, renamed in or
// emptied; any other path (outside the home, or one already through a held folder) is used as it is. The folder
// stays open while this object lives.
class PlaceInHome {
 public:
  explicit PlaceInHome(const std::string& path);
  PlaceInHome(const PlaceInHome&) = delete;
  PlaceInHome& operator=(const PlaceInHome&) = delete;

  // False when the home's folder of the path cannot be opened so (a link in its place: ELOOP).
  bool isOpen() const { return error_ == 0; }
  int error() const { return error_; }
  // Why, naming the folder; "" when open.
  std::string problem() const;
  // The folder it lies in (AT_FDCWD for a path used as it is) and its name there (then the path itself).
  int folder() const;
  const std::string& name() const { return name_; }
  // A path to it through the folder opened ("/proc/self/fd/N/NAME"), or the path as it is; "" when not open.
  const std::string& path() const { return path_; }

 private:
  std::optional<HeldFolder> held_;
  std::string name_, path_;
  int error_ = 0;
};

// Removes the file at `path`, or renames the file `from` over `to`, each in its folder as PlaceInHome reaches
// it, without a word: for the log, which turns its files over with them and cannot note its own failures.
// 0 or the errno.
int removeFileQuietly(const std::string& path);
int renameFileOver(const std::string& from, const std::string& to);

// What the application keeps in the current home, named without making anything: the folders whose every
// file is its own (Documents: the database, its journal, the lock, the logs, the queued uploads, the voices;
// Library: the preferences; the mail outbox; the calendars) and the device's identifier. Not tmp/, which
// holds scratch files.
std::vector<std::string> keptInHome();
unsigned creationModeForFile(const std::string& path);    // 0600 in the home, else 0666
unsigned creationModeForFolder(const std::string& path);  // 0700 in the home, else 0777
// Takes the group's and others' access from what is at `path` (a folder with all
// in it, links not followed) when it is in the home: for files made by code that
// picks its own mode, such as SQLite.
void makePrivateIfInHome(const std::string& path);

// A process that leaves the home as it found it (`kelvo demo`): from now on nothing in the home is made,
// written, renamed, removed or dated through the platform's writers, which fail as on a read-only file
// system (EROFS); appending (the log) alone goes on. Outside the home nothing changes.
void setHomeReadOnly(bool readOnly);
bool homeReadOnly();
// Whether a change to `path` is refused so (errno set to EROFS, and a line logged, when it is).
bool refusedInReadOnlyHome(const std::string& path);

// A file made under `path` for one writer and held by it (an flock lock on it) until the writer closes the
// descriptor: whether the writer still runs is told by the lock, never by a process number in the name,
// which another process may have again (a container's processes, another PID namespace). A file there is
// never replaced, held or not (EEXIST). The descriptor (open to read and write), or -1 with errno.
int createHeldFile(const std::string& path);
// The same, `name` made in the open folder `folder` (AT_FDCWD: as a path), never through a link there; `path`
// is where it lies, by which the home's rules (its modes, a read-only home) are decided.
int createHeldFileAt(int folder, const std::string& name, const std::string& path);
// A descriptor holding the lock of the regular file at `path` when no running writer holds it (its writer
// ended, or it was never held); -1 when one does or there is no such file. Closing it lets go.
int takeAbandonedFile(const std::string& path);
// The same, for `name` in the open folder `folder`.
int takeAbandonedFileAt(int folder, const std::string& name);
// Closes a descriptor of createHeldFile or takeAbandonedFile, letting go of the file.
void releaseHeldFile(int fd);
// Writes `text` as the whole of the held file `fd` (made for `path`), asking DiskFaults as the other
// writers do; false with errno when it cannot.
bool writeHeldFile(int fd, const std::string& path, const std::string& text);

// What writers that ended half-way left in `folder` (not below it): the temporary files beside the files
// they were writing, "NAME.tmp-PID-N" (writeStringToFile, createFileAtPath_contents), "NAME.tmp" (the
// file writer of earlier versions) and ".NAME.tmp-PID" (ReplacementFile) that no running writer holds
// (takeAbandonedFile). The paths removed.
std::vector<std::string> removeEndedWritersTemporaries(const std::string& folder);

// What clearing a folder does with one of its entries: keeps it, removes it (a folder with all it holds), or
// clears what the folder holds in the same way and removes it when that leaves it empty.
enum class ClearEntry { Keep, Remove, Clear };
// Clears the folder at `path` entry by entry as `decide` says (asked with the entry's path and what lstat
// says of it), never following a symbolic link: a link found where the folder should be is removed, the
// link alone, and a link in it is an entry like any other, removed as itself. Errors are passed over.
void clearFolder(const std::string& path,
                 const std::function<ClearEntry(const std::string& entry, const struct stat& st)>& decide);
// The same for the folder open as `fd` (at `path`, as its entries are named to `decide`): what was opened is
// cleared, whatever `path` names by now.
void clearOpenedFolder(int fd, const std::string& path,
                       const std::function<ClearEntry(const std::string& entry, const struct stat& st)>& decide);

// fopen(path, mode) for writing ("w", "wb", "a", "ab", "w+b"; other modes open as
// fopen does), the file made as creationModeForFile says, also when it existed
// already; nullptr with errno set on failure.
std::FILE* openFileForWriting(const std::string& path, const char* mode);
// open(2) with `flags` (O_CLOEXEC added), a file it may create made the same way;
// -1 with errno set on failure.
int openFileDescriptor(const std::string& path, int flags);

}  // namespace ns
