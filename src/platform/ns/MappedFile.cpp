/*
 * Maps a regular file into memory in open() and unmaps it in the destructor, with the descriptor
 * needed only while the mapping is made.
 */
#include "ns/MappedFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "ns/Log.h"
#include "ns/RegularFile.h"

namespace ns {

std::unique_ptr<MappedFile> MappedFile::open(const std::string& path) {
  struct stat st {};
  // Never waiting on a FIFO put in the file's place.
  int fd = openRegularFile(path, &st);
  if (fd < 0) {
    if (errno == EINVAL)
      Log("MappedFile: %@ is not a regular file", path);
    else
      Log("MappedFile: cannot open %@: %s", path, std::strerror(errno));
    return nullptr;
  }
  std::unique_ptr<MappedFile> file(new MappedFile());
  file->path_ = path;
  file->size_ = static_cast<std::size_t>(st.st_size);
  // mmap refuses a length of zero, so an empty file is left with a null data_, which the
  // destructor then skips.
  if (file->size_ > 0) {
    void* p = ::mmap(nullptr, file->size_, PROT_READ, MAP_PRIVATE, fd, 0);
    if (p == MAP_FAILED) {
      // Logged before the close, which could overwrite errno.
      Log("MappedFile: cannot map %@: %s", path, std::strerror(errno));
      ::close(fd);
      return nullptr;
    }
    file->data_ = static_cast<const std::uint8_t*>(p);
  }
  ::close(fd);  // the mapping keeps its own reference
  return file;
}

MappedFile::~MappedFile() {
  if (data_) ::munmap(const_cast<std::uint8_t*>(data_), size_);
}

}  // namespace ns
