#include "foundation/codec/ZipReadStream.h"

#include <minizip/unzip.h>

#include <limits>

#include "foundation/codec/ZipEncryption.h"
#include "foundation/codec/ZipException.h"
#include "ns/Format.h"

namespace kelvo {

ZipReadStream::ZipReadStream(void* unzFile, std::string fileNameInZip)
    : unzFile_(unzFile), fileNameInZip_(std::move(fileNameInZip)) {}

ZipReadStream::ZipReadStream(void* unzFile, std::string fileNameInZip, std::unique_ptr<ZipDecryptingReader> decrypting)
    : unzFile_(unzFile), fileNameInZip_(std::move(fileNameInZip)), decrypting_(std::move(decrypting)) {}

ZipReadStream::~ZipReadStream() = default;

std::uint32_t ZipReadStream::readDataWithBuffer(ns::Data& buffer) {
  if (buffer.empty()) return 0;
  const unsigned length = static_cast<unsigned>(std::min<std::size_t>(buffer.size(), std::numeric_limits<int>::max()));
  if (decrypting_) {
    const int n = decrypting_->read(buffer.data(), length);
    if (n < 0) throw ZipException(n, ns::format("Error in reading '%@' in the zipfile", fileNameInZip_));
    return static_cast<std::uint32_t>(n);
  }
  const int n = unzReadCurrentFile(static_cast<::unzFile>(unzFile_), buffer.data(), length);
  if (n < 0) throw ZipException(n, ns::format("Error in reading '%@' in the zipfile", fileNameInZip_));
  // A stream that ends before the entry's stated size (garbage from a wrong password,
  // a damaged deflate block) would otherwise pass as complete: the library checks the
  // CRC only once every byte has been read.
  if (n == 0 && unzeof(static_cast<::unzFile>(unzFile_)) != 1) {
    throw ZipException(UNZ_CRCERROR, ns::format("Error in reading '%@' in the zipfile", fileNameInZip_));
  }
  return static_cast<std::uint32_t>(n);
}

void ZipReadStream::finishedReading() {
  const int err = decrypting_ ? decrypting_->close() : unzCloseCurrentFile(static_cast<::unzFile>(unzFile_));
  if (err != UNZ_OK) throw ZipException(err, ns::format("Error in closing '%@' in the zipfile", fileNameInZip_));
}

}  // namespace kelvo
