/*
 * Feeds data into one open archive entry, through the encrypting writer if the stream was given
 * one and directly through minizip otherwise. Any number of writeData calls come first, then one
 * finishedWriting.
 */
#include "foundation/codec/ZipWriteStream.h"

#include <minizip/zip.h>

#include "foundation/codec/ZipEncryption.h"
#include "foundation/codec/ZipException.h"
#include "ns/Format.h"

namespace kelvo {

ZipWriteStream::ZipWriteStream(void* zipFile, std::string fileNameInZip)
    : zipFile_(zipFile), fileNameInZip_(std::move(fileNameInZip)) {}

ZipWriteStream::ZipWriteStream(void* zipFile, std::string fileNameInZip,
                               std::unique_ptr<ZipEncryptingWriter> encrypting)
    : zipFile_(zipFile), fileNameInZip_(std::move(fileNameInZip)), encrypting_(std::move(encrypting)) {}

// Defined here because destroying the unique_ptr needs the complete ZipEncryptingWriter, which the
// header only declares.
ZipWriteStream::~ZipWriteStream() = default;

void ZipWriteStream::writeData(const ns::Data& data) {
  const int err = encrypting_ ? encrypting_->write(data.data(), data.size())
                              : zipWriteInFileInZip(static_cast<::zipFile>(zipFile_), data.data(),
                                                    static_cast<unsigned>(data.size()));
  if (err < 0) throw ZipException(err, ns::format("Error in writing '%@' in the zipfile", fileNameInZip_));
}

void ZipWriteStream::finishedWriting() {
  // Closing flushes what the compressor still holds and records the entry's sizes, so an entry is
  // incomplete until this has succeeded.
  const int err = encrypting_ ? encrypting_->close() : zipCloseFileInZip(static_cast<::zipFile>(zipFile_));
  if (err != ZIP_OK) throw ZipException(err, ns::format("Error in closing '%@' in the zipfile", fileNameInZip_));
}

}  // namespace kelvo
