#pragma once
// Writes the entry opened last. Does not own the archive: valid only while its
// ZipFile stays open and until finishedWriting.

#include <memory>
#include <string>

#include "ns/Value.h"

namespace kelvo {

class ZipEncryptingWriter;

class ZipWriteStream {
 public:
  // zipFile handle of the open archive (void* keeps minizip out of this header).
  ZipWriteStream(void* zipFile, std::string fileNameInZip);
  // An encrypted entry, opened raw: the writer compresses and encrypts it.
  ZipWriteStream(void* zipFile, std::string fileNameInZip, std::unique_ptr<ZipEncryptingWriter> encrypting);
  ~ZipWriteStream();
  ZipWriteStream(const ZipWriteStream&) = delete;
  ZipWriteStream& operator=(const ZipWriteStream&) = delete;

  void writeData(const ns::Data& data);
  void finishedWriting();

 private:
  void* zipFile_;
  std::string fileNameInZip_;
  std::unique_ptr<ZipEncryptingWriter> encrypting_;
};

}  // namespace kelvo
