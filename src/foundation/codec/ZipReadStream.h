#pragma once
// Reads the archive's current entry. Does not own the archive: valid only while
// its ZipFile stays open and until finishedReading.

#include <cstdint>
#include <memory>
#include <string>

#include "ns/Value.h"

namespace kelvo {

class ZipDecryptingReader;

class ZipReadStream {
 public:
  // unzFile handle of the open archive (void* keeps minizip out of this header).
  ZipReadStream(void* unzFile, std::string fileNameInZip);
  // An encrypted entry, opened raw: the reader decrypts and inflates it.
  ZipReadStream(void* unzFile, std::string fileNameInZip, std::unique_ptr<ZipDecryptingReader> decrypting);
  ~ZipReadStream();
  ZipReadStream(const ZipReadStream&) = delete;
  ZipReadStream& operator=(const ZipReadStream&) = delete;

  // Fills up to buffer.size() bytes; returns the count, 0 at the end of the entry.
  std::uint32_t readDataWithBuffer(ns::Data& buffer);
  // Closes the entry; a CRC mismatch of a fully read entry raises here.
  void finishedReading();

 private:
  void* unzFile_;
  std::string fileNameInZip_;
  std::unique_ptr<ZipDecryptingReader> decrypting_;
};

}  // namespace kelvo
