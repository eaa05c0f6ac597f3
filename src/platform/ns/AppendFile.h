#pragma once
// ns::AppendFile: a file opened for appending (created when missing), each
// append reaching storage before it returns, so what was written survives a
// crash. An append either lands whole or leaves the file as it was, so a
// failing disk never leaves half a record behind. Move-only; closed by the
// destructor.

#include <cstdint>
#include <string>

namespace ns {

class AppendFile {
 public:
  AppendFile() = default;
  // Opens (creating) the file, without waiting on what is no regular file (a FIFO) or writing through a link
  // in the home's own place of it, which it refuses; isOpen() tells whether it could.
  explicit AppendFile(const std::string& path);
  ~AppendFile();
  AppendFile(AppendFile&& other) noexcept;
  AppendFile& operator=(AppendFile&& other) noexcept;
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;

  bool isOpen() const { return fd_ >= 0; }
  // Why what is at the path was refused ("it is a FIFO, not a regular file") or could not be opened ("it is
  // not writable by this user"); "" otherwise.
  const std::string& problem() const { return problem_; }
  // The file's size when it was opened; 0 when it is not open.
  std::int64_t sizeAtOpen() const { return sizeAtOpen_; }
  // Writes all of `bytes` and syncs; false when not open or the disk refused,
  // with the file cut back to its length before the call and *error (when
  // given) holding the errno.
  bool append(const std::string& bytes, int* error = nullptr);
  void close();

 private:
  int fd_ = -1;
  std::int64_t sizeAtOpen_ = 0;
  std::string path_;
  std::string problem_;
};

}  // namespace ns
