#pragma once
// ns::ReplacementFile, ns::FileWriter: a file written whole or not at all.

#include <cstddef>
#include <string>

namespace ns {

// Where a path named for writing leads. Symbolic links are followed to the place they name, one not there
// yet among them, so that writing replaces what the link names and the link stays. A path that names an open
// descriptor of this process (/dev/stdout, /dev/fd/N, /proc/self/fd/N, or a link to one) is that descriptor:
// opened again by its name, a file standard output appends to would be written from its start.
struct OutputTarget {
  std::string path;     // absolute, the links on it followed; the path itself when it cannot be resolved
  int descriptor = -1;  // the descriptor of this process the path names, or -1
  bool opened = false;  // the path names an open descriptor (of this process or another one)
};
OutputTarget outputTarget(const std::string& path);

// The sibling a file is written to before it is renamed over the file, so that a reader, a failure or an
// ended process never leaves half a file or loses the one there before. The sibling is ".NAME.tmp-PID"
// beside NAME (".NAME.tmp-PID-N" when a running writer of the same process number has that one), held by
// this object until it is in place or gone (createHeldFile): what a SIGKILL leaves is recognisable
// (removeEndedWritersTemporaries clears it), and nothing else is left. The sibling is removed
// when the object goes without commit(), and on SIGINT, SIGTERM, SIGHUP and SIGPIPE (the process then
// ends by the signal as it would have). A link is followed (outputTarget): what it names is replaced and the
// link stays. What is no regular file (a pipe, a FIFO, a terminal, a device, a socket, an open descriptor of
// this process, a file standard output appends to) cannot be replaced: it is written to a scratch file in
// memory, and commit() writes that into it as it is. Only a regular file the commit put in place gets the
// clock's date.
class ReplacementFile {
 public:
  explicit ReplacementFile(const std::string& path);
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  const std::string& path() const { return path_; }
  // Where to write: the sibling, the scratch file of what cannot be replaced, or the path itself when it is
  // a folder (its writer fails on it with the reason).
  const std::string& temporaryPath() const { return temporary_; }
  // Renames the written sibling into place (keeping the mode of the file it replaces) and sets the file
  // date from the clock, or writes the scratch file into what cannot be replaced; false, with *error the
  // errno and the sibling removed, when it cannot.
  bool commit(int* error = nullptr);
  // Removes the sibling; the file there before stays as it was.
  void discard();

 private:
  void release();
  bool writeThrough(int* error);

  std::string path_, target_, temporary_;
  int descriptor_ = -1;  // the open descriptor of this process the path names
  int scratch_ = -1;     // what cannot be replaced, written in memory first
  bool opened_ = false;
  int slot_ = -1;
  int held_ = -1;
  bool done_ = false;
};

// A file written in pieces, for what is too large to hold in memory, through a ReplacementFile: commit()
// renames it into place, so a reader never sees half a file and a failed write leaves the file there
// before. Each write asks DiskFaults, as the other writers do. Without a commit the destructor removes the
// temporary file.
class FileWriter {
 public:
  explicit FileWriter(const std::string& path);
  ~FileWriter();
  FileWriter(const FileWriter&) = delete;
  FileWriter& operator=(const FileWriter&) = delete;

  // Whether the temporary file could be made.
  bool isOpen() const { return fd_ >= 0; }
  // Writes all of it; false when not open or once any write failed (error() tells why).
  bool write(const void* bytes, std::size_t size);
  bool write(const std::string& bytes) { return write(bytes.data(), bytes.size()); }
  // Closes and renames into place, setting the file date from the clock; false (nothing left) when a write
  // failed or the file cannot be closed or renamed.
  bool commit();
  // The errno of the first failure; 0 without one.
  int error() const { return error_; }

 private:
  void fail(int error);

  std::string path_;
  ReplacementFile file_;
  int fd_ = -1;
  int error_ = 0;
};

}  // namespace ns
