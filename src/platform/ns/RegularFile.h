#pragma once
// ns::regularFileProblem and ns::contentsOfRegularFile: a user's file read
// whole, only when it is a regular file within a size bound. A FIFO would hold
// the reader until a writer comes and a device (/dev/zero) never ends; a file
// past the bound would take the memory of its size.

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ns/Value.h"

namespace ns {

// The files a command was given to read, each opened once before anything else was done (without waiting on
// a FIFO, and found to be a regular file): every reader below, and openRegularFile, reads that file for its
// path (the same spelling, the same absolute one, or the one with its folder resolved), whatever the path
// names by then. Takes `fd`.
void holdInputFile(const std::string& path, int fd);
// A name that opens the held file of `path` ("/proc/self/fd/N"), for readers that open by name (archives, the
// database library); `path` itself when none is held.
std::string heldInputPath(const std::string& path);
// What stat says of `path`, or of its held file: 0, or -1 with errno.
int statInputFile(const std::string& path, struct stat* st);
// `path` opened to read (its held file when there is one), only when what was opened is a regular file, and
// never waiting for a FIFO's writer on the way: the descriptor, or -1 with errno (EINVAL when what is there
// is no regular file; *st then tells what it is).
int openRegularFile(const std::string& path, struct stat* st = nullptr);

// `path` opened as openRegularFile does, as a stream to read ("rb"; to read and write, "r+b", with `update`):
// nullptr with errno (EINVAL when what is there is no regular file).
std::FILE* openRegularFileStream(const std::string& path, bool update = false);
// What stands at a path that is no regular file, as a reason says it: "it is a FIFO, not a regular file".
std::string notRegularFileReason(mode_t mode);
// What stands at `path`, looked at without following a link or waiting on a FIFO: "" for a regular file or
// nothing there, else why it is no file to use ("it is a symbolic link, not a regular file", "it is a folder").
std::string notUsableAsRegularFile(const std::string& path);
// Why `path` could not be opened, `error` being the errno, in plain words: "it is not readable by this user (it
// belongs to another user)", "its folder is not writable by this user", "it is on a read-only file system";
// else the system's reason. `writing`: it was opened to be written.
std::string openFailureReason(const std::string& path, int error, bool writing);
// Why this user may not read (or, `writing`, write) what is at `path`, as openFailureReason says it; "" when it
// may, or when the system's reason is not about who may (nothing there).
std::string accessProblem(const std::string& path, bool writing);
// A file the home keeps that is there but that this user may not read, in plain words naming it ("PATH cannot be
// read: it is not readable by this user (it belongs to another user)"); "" when it may, or is not there.
std::string unreadableHomeFile(const std::string& path);
// The first folder of the home above the folder `path` is in that this user may not read, as "its folder FOLDER is
// not readable by this user"; "" when there is none.
std::string unreadableHomeFolder(const std::string& path);
// What a command went on without, of a file the home keeps (one it may not read, or write), in plain words
// naming it, for the command to say once it is done; each said once.
void noteHomeFileProblem(const std::string& line);
std::vector<std::string> takeHomeFileProblems();
// Why `path` cannot be read as a regular file now, looked at without waiting: "cannot read PATH: it is a
// FIFO, not a regular file", or the system's reason; "" when it can.
std::string readProblem(const std::string& path);

// Why the file at `path` is not read whole within `maxBytes`, as a message naming it: it is missing or not
// a regular file (a FIFO, a device or a folder, which could block or never end), or it is larger. "" when it
// may be read. Never opens the file.
std::string regularFileProblem(const std::string& path, std::int64_t maxBytes);
// The bytes of a regular file of at most `maxBytes`; nullopt with *problem (as above, or a read error)
// otherwise. Reads no more than maxBytes + 1 bytes, even of a file that grows meanwhile.
std::optional<ns::Data> contentsOfRegularFile(const std::string& path, std::int64_t maxBytes, std::string* problem);

// The same file read a piece at a time, from any offset, as often as needed.
class RegularFileReader {
 public:
  // nullptr with *problem as above (or the open's error).
  static std::unique_ptr<RegularFileReader> open(const std::string& path, std::int64_t maxBytes, std::string* problem);
  ~RegularFileReader();
  RegularFileReader(const RegularFileReader&) = delete;
  RegularFileReader& operator=(const RegularFileReader&) = delete;

  // At most `room` bytes from `offset` into `into`: how many, 0 at the end; -1
  // with *problem on a read error or once the bytes read reach past maxBytes.
  std::ptrdiff_t readAt(std::int64_t offset, char* into, std::size_t room, std::string* problem);
  // A name that opens this very file again ("/proc/self/fd/N"), for readers that open by name, while this
  // object lives.
  std::string name() const;

 private:
  RegularFileReader(int fd, std::string path, std::int64_t maxBytes);
  int fd_;
  std::string path_;
  std::int64_t maxBytes_;
};

}  // namespace ns
