#pragma once
// ns::FileLock: an exclusive advisory lock (flock) on a file, held until the
// object goes. Other processes that try the same file are refused at once;
// the lock goes with the process however it ends. Move-only.

#include <memory>
#include <string>

namespace ns {

class FileLock {
 public:
  enum class Result { locked, held, failed };

  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // Creates the file when missing (its folder must exist) and locks it without
  // waiting. `held` when another open file holds it; `failed` (with *error)
  // when the file cannot be opened or locked at all.
  static Result tryLock(const std::string& path, std::unique_ptr<FileLock>* lock, std::string* error);

 private:
  explicit FileLock(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace ns
