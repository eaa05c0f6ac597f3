#pragma once
// ns::FileLock: an exclusive advisory lock (flock) on a file or a folder, held
// until the object goes. Other processes that try the same file are refused at
// once; the lock goes with the process however it ends. Move-only.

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
  // The same on a folder that exists, opened for reading. A lock file can be
  // deleted under its holder, after which the next process makes a new one and
  // gets it; the folder the holder works in cannot go while it holds it open.
  static Result tryLockFolder(const std::string& path, std::unique_ptr<FileLock>* lock, std::string* error);

 private:
  explicit FileLock(int fd) : fd_(fd) {}
  static Result lockOpened(int fd, std::unique_ptr<FileLock>* lock, std::string* error);
  int fd_;
};

}  // namespace ns
