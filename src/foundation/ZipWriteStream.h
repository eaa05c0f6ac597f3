#pragma once
// Writes the entry opened last. Does not own the archive: valid only while its
// ZipFile stays open and until finishedWriting.

#include <string>

#include "ns/Value.h"

namespace kelvo {

class ZipWriteStream {
 public:
  // zipFile handle of the open archive (void* keeps minizip out of this header).
  ZipWriteStream(void* zipFile, std::string fileNameInZip);
  ZipWriteStream(const ZipWriteStream&) = delete;
  ZipWriteStream& operator=(const ZipWriteStream&) = delete;

  void writeData(const ns::Data& data);
  void finishedWriting();

 private:
  void* zipFile_;
  std::string fileNameInZip_;
};

}  // namespace kelvo
