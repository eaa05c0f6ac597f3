#pragma once
// ns::FileWriter: a file written whole or not at all, piece by piece.

#include <cstddef>
#include <string>

namespace ns {

// A file written in pieces, for what is too large to hold in memory. The pieces go to the sibling
// `path` + ".tmp" (one writer per path at a time; a leftover of a crash is replaced) and commit() renames it
// into place, so a reader never sees half a file and a failed write leaves no file. Each write asks
// DiskFaults, as the other writers do. Without a commit the destructor removes the temporary file.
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

  std::string path_, temporary_;
  int fd_ = -1;
  int error_ = 0;
};

}  // namespace ns
