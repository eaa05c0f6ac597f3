#pragma once
// A zip archive opened to read (unzip mode) or to create or append entries.
// Every failure raises ZipException with the library's error code. The read
// and write streams it hands out borrow its handle: they are valid only while
// the archive stays open, one entry at a time.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/codec/FileInZipInfo.h"
#include "foundation/codec/ZipException.h"
#include "foundation/codec/ZipReadStream.h"
#include "foundation/codec/ZipWriteStream.h"
#include "ns/Date.h"

namespace kelvo {

enum ZipFileMode : std::int32_t { ZipFileModeUnzip = 0, ZipFileModeCreate = 1, ZipFileModeAppend = 2 };

class ZipFile {
 public:
  // Create replaces an existing file; append adds to an existing archive.
  ZipFile(const std::string& fileName, std::int32_t mode);
  // Closes a still open archive, swallowing its errors.
  ~ZipFile();
  ZipFile(const ZipFile&) = delete;
  ZipFile& operator=(const ZipFile&) = delete;

  // Create and append mode. Level -1 default, 0 stored, 1..9 deflate levels.
  std::shared_ptr<ZipWriteStream> writeFileInZipWithName_compressionLevel(const std::string& fileNameInZip,
                                                                          std::int32_t compressionLevel);
  std::shared_ptr<ZipWriteStream> writeFileInZipWithName_fileDate_compressionLevel(const std::string& fileNameInZip,
                                                                                   ns::Date fileDate,
                                                                                   std::int32_t compressionLevel);
  // Encrypted with the password; encryption needs the CRC-32 of the data to come.
  std::shared_ptr<ZipWriteStream> writeFileInZipWithName_fileDate_compressionLevel_password_crc32(
      const std::string& fileNameInZip, ns::Date fileDate, std::int32_t compressionLevel, const std::string& password,
      std::uint32_t crc32);

  // Unzip mode.
  std::uint32_t numFilesInZip();
  void goToFirstFileInZip();
  // false at the end of the list.
  bool goToNextFileInZip();
  // Case-sensitive; false when no entry has the name.
  bool locateFileInZip(const std::string& fileNameInZip);
  FileInZipInfo getCurrentFileInZipInfo();
  // All entries in archive order; moves the current entry.
  std::vector<FileInZipInfo> listFileInZipInfos();
  std::shared_ptr<ZipReadStream> readCurrentFileInZip();
  std::shared_ptr<ZipReadStream> readCurrentFileInZipWithPassword(const std::string& password);

  // Writes the central directory in create and append mode.
  void close();

  const std::string& fileName() const { return fileName_; }
  std::int32_t mode() const { return mode_; }

 private:
  void requireUnzipMode() const;
  void requireZipMode() const;
  std::shared_ptr<ZipReadStream> readCurrentFile(const char* password);

  std::string fileName_;
  std::int32_t mode_;
  void* unzFile_ = nullptr;  // unzip mode
  void* zipFile_ = nullptr;  // create and append mode
  bool empty_ = false;       // unzip mode on an archive without entries: no handle
};

}  // namespace kelvo
