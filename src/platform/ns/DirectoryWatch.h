#pragma once
// What changed among a folder's entries since the last look, as the system tells it as it happens: a kept
// list of the folder is brought up to date at the cost of the changes, not of the folder's size, and a
// change made within the folder time's grain is told as well as any.

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ns {

class DirectoryWatch {
 public:
  struct Change {
    enum class Kind { Added, Removed, Written };
    Kind kind;
    std::string name;
  };

  // A watch on the folder at `path`, made before the folder is listed so that no change falls between the
  // two; nothing when the system gives none (the caller lists the folder each time instead).
  static std::unique_ptr<DirectoryWatch> watch(const std::string& path);
  ~DirectoryWatch();
  DirectoryWatch(const DirectoryWatch&) = delete;
  DirectoryWatch& operator=(const DirectoryWatch&) = delete;

  // The changes since the last call, in the order they were made; nothing when some were lost (more than
  // the system keeps, or the folder itself moved or went): the folder must be listed again under a new watch.
  std::optional<std::vector<Change>> changes();

 private:
  explicit DirectoryWatch(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace ns
