/*
 * Passes bytes to the entry currently open in a minizip archive and then closes it, turning
 * minizip's error codes into a ZipException that names the entry.
 */
#include "foundation/ZipWriteStream.h"

#include <minizip/zip.h>

#include "foundation/ZipException.h"
#include "ns/Format.h"

namespace kelvo {

ZipWriteStream::ZipWriteStream(void* zipFile, std::string fileNameInZip)
    : zipFile_(zipFile), fileNameInZip_(std::move(fileNameInZip)) {}

void ZipWriteStream::writeData(const ns::Data& data) {
  const int err = zipWriteInFileInZip(static_cast<::zipFile>(zipFile_), data.data(), static_cast<unsigned>(data.size()));
  // minizip reports a failed write as a negative code, and zero means success.
  if (err < 0) throw ZipException(err, ns::format("Error in writing '%@' in the zipfile", fileNameInZip_));
}

void ZipWriteStream::finishedWriting() {
  const int err = zipCloseFileInZip(static_cast<::zipFile>(zipFile_));
  if (err != ZIP_OK) throw ZipException(err, ns::format("Error in closing '%@' in the zipfile", fileNameInZip_));
}

}  // namespace kelvo
