#pragma once
// ns::ReplacementFile, ns::FileWriter: a file written whole or not at all.

#include <cstddef>
#include <functional>
#include <memory>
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

// An output named for writing, opened where it leads, once: the folder it is made in, held open, and its name
// there (the links on the way and at its end followed, each from the folder the step before opened), or the
// open descriptor of this process it names, held as a copy (/dev/stdout stays what standard output was when it
// was opened). Whatever is done to the output afterwards (making, writing, renaming, removing) is done relative
// to what was opened here, so a folder or a name swapped meanwhile for a link (to the home's files, say) is
// never written through, and the folder checked is the folder written.
class OpenedOutput {
 public:
  static std::shared_ptr<const OpenedOutput> open(const std::string& path);
  ~OpenedOutput();
  OpenedOutput(const OpenedOutput&) = delete;
  OpenedOutput& operator=(const OpenedOutput&) = delete;

  // The folder (an O_PATH descriptor) and the name in it; -1 for a descriptor, or when it could not be opened.
  int folder() const { return folder_; }
  const std::string& name() const { return name_; }
  // Absolute: the opened folder's own path and the name; as the path was given when nothing could be opened.
  const std::string& path() const { return path_; }
  // The copy of the descriptor of this process the path names, or -1.
  int descriptor() const { return descriptor_; }
  // The path names an open descriptor (of this process or another one).
  bool opened() const { return opened_; }
  // What was at the name when it was opened (its st_mode; 0 when nothing was): what is no regular file then
  // (a FIFO, a device) is written into, anything else is replaced, whatever is there by the time it is written.
  unsigned mode() const { return mode_; }
  // Why it cannot be written (the errno opening its folder met, ELOOP for a loop of links, EBADF for a
  // descriptor not open); 0.
  int error() const { return error_; }

 private:
  OpenedOutput() = default;
  int folder_ = -1;
  std::string name_, path_;
  int descriptor_ = -1;
  bool opened_ = false;
  unsigned mode_ = 0;
  int error_ = 0;
};

// The outputs a command checked, kept for its writers: a ReplacementFile of a path kept here (by the same
// spelling, or the same absolute one) writes what was opened and checked, not what the path names by then.
void keepOutput(const std::string& path, std::shared_ptr<const OpenedOutput> output);
std::shared_ptr<const OpenedOutput> keptOutput(const std::string& path);
void forgetKeptOutputs();

// The sibling a file is written to before it is renamed over the file, so that a reader, a failure or an
// ended process never leaves half a file or loses the one there before. The sibling is ".NAME.tmp-PID"
// beside NAME (".NAME.tmp-PID-N" when a running writer of the same process number has that one), made,
// renamed and removed in the folder opened for it (OpenedOutput), and held by this object until it is in
// place or gone (createHeldFile): what a SIGKILL leaves is recognisable (removeEndedWritersTemporaries clears
// it), and nothing else is left. The sibling is removed when the object goes without commit(), and on SIGINT,
// SIGTERM, SIGHUP, SIGQUIT and SIGPIPE (the process then ends by the signal as it would have, without a core
// file); one that comes while a
// commit renames is held until the rename is done. A link is followed: what it names is replaced and the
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
  // Where to write (a name of the very file made for it, which no swap of a folder or a link redirects): the
  // sibling, or the scratch file of what cannot be replaced. "" when it cannot be written (error()).
  const std::string& temporaryPath() const { return temporary_; }
  // The sibling's place by name, "" for what is written into.
  const std::string& siblingPath() const { return sibling_; }
  // Why nothing can be written (its folder cannot be opened, it is a folder, a loop of links, the sibling
  // cannot be made): the errno its writer then fails with; 0 when it can.
  int error() const { return error_; }
  // Renames the written sibling into place (keeping the mode of the file it replaces) and sets the file
  // date from the clock, or writes the scratch file into what cannot be replaced; false, with *error the
  // errno and the sibling removed, when it cannot.
  bool commit(int* error = nullptr);
  // Removes the sibling; the file there before stays as it was.
  void discard();

  // Takes SIGINT, SIGTERM, SIGHUP, SIGQUIT and SIGPIPE now, where they would end the process, as the first writer
  // would: a handler installed after this one runs first.
  static void catchSignals();
  // Called (on the writer's thread) each time a kept output (keepOutput) is put in place by a rename, with
  // its path as given and whether a file was there before.
  static void setPlacedObserver(std::function<void(const std::string& path, bool replaced)> observer);

 private:
  bool makeSibling();
  void release();
  bool writeThrough(int* error);
  int copyScratch(int out) const;
  bool replaceFromScratch(int* error);
  bool rename(int* error);

  std::string path_, temporary_, sibling_;
  std::shared_ptr<const OpenedOutput> place_;
  int folder_ = -1;   // a copy of the place's folder, held while the sibling is
  std::string name_;  // the sibling's name in it
  int scratch_ = -1;  // what cannot be replaced, written in memory first
  int slot_ = -1;
  int held_ = -1;
  int error_ = 0;
  bool kept_ = false;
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

  // Whether the temporary file could be made (error() tells why not).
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
