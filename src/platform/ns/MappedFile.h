#pragma once
// ns::MappedFile: a whole file mapped read-only into memory (voice data).
// The bytes stay valid while the object lives; not copyable.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace ns {

class MappedFile {
 public:
  // nullptr (logged) when the file cannot be opened or mapped. An empty file maps to size 0.
  static std::unique_ptr<MappedFile> open(const std::string& path);
  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  const std::uint8_t* data() const { return data_; }
  std::size_t size() const { return size_; }
  const std::string& path() const { return path_; }

 private:
  MappedFile() = default;
  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  std::string path_;
};

}  // namespace ns
