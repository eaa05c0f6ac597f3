/*
 * Reads, creates and extends zip archives through minizip, turning its error codes into
 * ZipException. The mode given at construction decides which of the two library handles exists,
 * and each operation checks the mode before touching its handle. Reading works on a current entry
 * held inside the library: the navigation calls move it, and the info and read calls act on
 * wherever it stands. Plain entries go straight to minizip, while encrypted ones pass through the
 * classes of ZipEncryption.h, and both kinds come back as the same stream types. Finish with
 * close(), since it is the call that reports a failure to write the directory.
 */
#include "foundation/codec/ZipFile.h"

#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <zlib.h>

#include <cmath>
#include <ctime>
#include <fstream>
#include <iterator>
#include <limits>

#include "foundation/codec/ZipEncryption.h"
#include "ns/Clock.h"
#include "ns/Format.h"
#include "ns/RegularFile.h"

namespace kelvo {
namespace {

// The memLevel argument of deflate; 8 is zlib's own default.
constexpr int kMemLevel = 8;
// The name buffer the entry facts are read into; names are cut to 255 bytes.
constexpr unsigned kNameBufferSize = 256;

::unzFile unz(void* h) { return static_cast<::unzFile>(h); }
::zipFile zip(void* h) { return static_cast<::zipFile>(h); }

// Entry dates are local wall-clock times.
std::tm localComponents(ns::Date date) {
  // floor rather than a plain cast, which rounds towards zero: half a second before 1970 (-0.5)
  // must become second -1, not second 0.
  const std::time_t t = static_cast<std::time_t>(std::floor(date.timeIntervalSince1970()));
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}

// The library cannot open an archive without entries (its directory search
// takes offset 0 for "not found"), so that one form is recognised here: only
// the end-of-directory record, counting no entries.
bool isEmptyArchive(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  char head[22];
  // The record's fixed part is 22 bytes, so a shorter file cannot be an empty archive.
  if (!in.read(head, sizeof head)) return false;
  // char may be signed, so each byte goes through unsigned char first; otherwise 0x80 and above
  // would turn into huge values when widened.
  const auto u8 = [&](int i) { return static_cast<unsigned>(static_cast<unsigned char>(head[i])); };
  // Zip fields are little-endian: the bytes 5 and 1 give 5 | 1 << 8 = 261.
  const auto u16 = [&](int i) { return u8(i) | u8(i + 1) << 8; };
  if (u8(0) != 'P' || u8(1) != 'K' || u8(2) != 5 || u8(3) != 6) return false;
  // Offsets 8 and 10 hold the entry count for this disk and for the whole archive; both must be
  // zero.
  if (u16(8) != 0 || u16(10) != 0) return false;
  in.seekg(0, std::ios::end);
  // Offset 20 holds the length of the trailing comment, and the file must end exactly after it: a
  // 5-byte comment requires a file of 27 bytes. This keeps a file that merely begins with such a
  // record from passing as empty.
  return static_cast<std::streamoff>(in.tellg()) == 22 + static_cast<std::streamoff>(u16(20));
}

}  // namespace

// On success one handle is set, or empty_ is. The destructor does not run when a constructor
// throws, so every throw here comes while no library handle is held.
ZipFile::ZipFile(const std::string& fileName, std::int32_t mode) : fileName_(fileName), mode_(mode) {
  switch (mode) {
    case ZipFileModeUnzip: {
      // Opened once, without waiting on a FIFO put in the archive's place (the file the command was given, when
      // it is that), and read by its descriptor's name, so the library reads what was opened.
      std::string problem;
      // file has to live until both unzOpen and isEmptyArchive are done, because each of them
      // opens the name that stands for its descriptor.
      const auto file = ns::RegularFileReader::open(fileName, std::numeric_limits<std::int64_t>::max(), &problem);
      if (!file) throw ZipException(0, ns::format("Can't open '%@'", fileName));
      unzFile_ = unzOpen(file->name().c_str());
      // Tried only after the library has refused the file, so a damaged archive still ends in the
      // exception below.
      if (!unzFile_ && isEmptyArchive(file->name())) {
        empty_ = true;
        break;
      }
      if (!unzFile_) throw ZipException(0, ns::format("Can't open '%@'", fileName));
      break;
    }
    case ZipFileModeCreate:
      zipFile_ = zipOpen(fileName.c_str(), APPEND_STATUS_CREATE);
      if (!zipFile_) throw ZipException(0, ns::format("Can't open '%@'", fileName));
      break;
    case ZipFileModeAppend:
      // ADDINZIP opens an existing file for update, so appending to a missing archive fails
      // instead of creating one.
      zipFile_ = zipOpen(fileName.c_str(), APPEND_STATUS_ADDINZIP);
      if (!zipFile_) throw ZipException(0, ns::format("Can't open '%@'", fileName));
      break;
    default: throw ZipException(0, ns::format("Unknown mode %d", mode));
  }
}

ZipFile::~ZipFile() {
  // close() nulls the handle it closes, so nothing is closed twice. Without an earlier close(),
  // the zipClose here still writes the central directory, but a failure in it goes unnoticed.
  if (unzFile_) unzClose(unz(unzFile_));
  if (zipFile_) zipClose(zip(zipFile_), nullptr);
}

void ZipFile::requireUnzipMode() const {
  // In the other modes unzFile_ is null, so this check gives a clear message in place of a library
  // parameter error.
  if (mode_ != ZipFileModeUnzip) throw ZipException(0, "Operation not permitted without Unzip mode");
}

void ZipFile::requireZipMode() const {
  if (mode_ == ZipFileModeUnzip) throw ZipException(0, "Operation not permitted with Unzip mode");
}

std::shared_ptr<ZipWriteStream> ZipFile::writeFileInZipWithName_compressionLevel(const std::string& fileNameInZip,
                                                                                 std::int32_t compressionLevel) {
  // The three write calls form a chain: this one adds the current time, the next an empty
  // password, and the last does the work.
  return writeFileInZipWithName_fileDate_compressionLevel(fileNameInZip, ns::Clock::now(), compressionLevel);
}

std::shared_ptr<ZipWriteStream> ZipFile::writeFileInZipWithName_fileDate_compressionLevel(
    const std::string& fileNameInZip, ns::Date fileDate, std::int32_t compressionLevel) {
  return writeFileInZipWithName_fileDate_compressionLevel_password_crc32(fileNameInZip, fileDate, compressionLevel,
                                                                         std::string(), 0);
}

std::shared_ptr<ZipWriteStream> ZipFile::writeFileInZipWithName_fileDate_compressionLevel_password_crc32(
    const std::string& fileNameInZip, ns::Date fileDate, std::int32_t compressionLevel, const std::string& password,
    std::uint32_t crc32) {
  requireZipMode();
  const std::tm tm = localComponents(fileDate);
  // Zeroed so that dosDate stays 0, which makes the library build the entry's date from tmz_date.
  zip_fileinfo zi{};
  zi.tmz_date.tm_sec = static_cast<uInt>(tm.tm_sec);
  zi.tmz_date.tm_min = static_cast<uInt>(tm.tm_min);
  zi.tmz_date.tm_hour = static_cast<uInt>(tm.tm_hour);
  zi.tmz_date.tm_mday = static_cast<uInt>(tm.tm_mday);
  zi.tmz_date.tm_mon = static_cast<uInt>(tm.tm_mon);
  // struct tm counts years from 1900 and the library is given the full year: 124 becomes 2024.
  // Months count from 0 on both sides and need no shift.
  zi.tmz_date.tm_year = static_cast<uInt>(tm.tm_year + 1900);
  // An empty password means a plain entry, for which the crc32 argument is not used.
  if (!password.empty()) {
    // The library's own encryption is unreadable (see ZipEncryption.h): ours instead.
    std::unique_ptr<ZipEncryptingWriter> writer;
    const int err = ZipEncryptingWriter::open(zipFile_, fileNameInZip, &zi, compressionLevel, password, crc32, &writer);
    if (err != ZIP_OK) throw ZipException(err, ns::format("Error in opening '%@' in zipfile", fileNameInZip));
    return std::make_shared<ZipWriteStream>(zipFile_, fileNameInZip, std::move(writer));
  }
  // Level 0 selects method 0 (stored); any other level, -1 included, selects deflate. The negative
  // window bits ask zlib for raw deflate data without its own header and trailer, which is the
  // form zip entries hold.
  const int err = zipOpenNewFileInZip3(zip(zipFile_), fileNameInZip.c_str(), &zi, nullptr, 0, nullptr, 0, nullptr,
                                       compressionLevel != 0 ? Z_DEFLATED : 0, compressionLevel, 0, -MAX_WBITS,
                                       kMemLevel, Z_DEFAULT_STRATEGY, nullptr, 0);
  if (err != ZIP_OK) throw ZipException(err, ns::format("Error in opening '%@' in zipfile", fileNameInZip));
  return std::make_shared<ZipWriteStream>(zipFile_, fileNameInZip);
}

std::uint32_t ZipFile::numFilesInZip() {
  requireUnzipMode();
  // Such an archive has no handle to ask, so the count is answered here.
  if (empty_) return 0;
  unz_global_info gi{};
  const int err = unzGetGlobalInfo(unz(unzFile_), &gi);
  if (err != UNZ_OK) throw ZipException(err, ns::format("Error in getting global info in '%@'", fileName_));
  return static_cast<std::uint32_t>(gi.number_entry);
}

void ZipFile::goToFirstFileInZip() {
  requireUnzipMode();
  const int err = unzGoToFirstFile(unz(unzFile_));
  if (err != UNZ_OK) throw ZipException(err, ns::format("Error in going to first file in zip in '%@'", fileName_));
}

bool ZipFile::goToNextFileInZip() {
  requireUnzipMode();
  const int err = unzGoToNextFile(unz(unzFile_));
  // Reaching the end is a normal result, kept apart from real errors so that callers can loop on
  // the return value.
  if (err == UNZ_END_OF_LIST_OF_FILE) return false;
  if (err != UNZ_OK) throw ZipException(err, ns::format("Error in going to next file in zip in '%@'", fileName_));
  return true;
}

bool ZipFile::locateFileInZip(const std::string& fileNameInZip) {
  requireUnzipMode();
  // The final 1 asks for a case-sensitive comparison. On success the found entry becomes the
  // current one, ready for the info and read calls.
  const int err = unzLocateFile(unz(unzFile_), fileNameInZip.c_str(), 1);
  if (err == UNZ_END_OF_LIST_OF_FILE) return false;
  if (err != UNZ_OK) throw ZipException(err, ns::format("Error in going to next file in zip in '%@'", fileName_));
  return true;
}

FileInZipInfo ZipFile::getCurrentFileInZipInfo() {
  requireUnzipMode();
  // One byte more than the library may fill: it does not terminate a name that fills the buffer.
  char name[kNameBufferSize + 1] = {};
  unz_file_info fi{};
  // The library gets room for 255 bytes: a 300-byte name fills them all, and the zeroed bytes
  // behind them end the string.
  const int err = unzGetCurrentFileInfo(unz(unzFile_), &fi, name, kNameBufferSize - 1, nullptr, 0, nullptr, 0);
  if (err != UNZ_OK) throw ZipException(err, ns::format("Error in getting current file info in '%@'", fileName_));

  FileInZipInfo info;
  info.name = name;
  // length is the unpacked size, size the packed one.
  info.length = static_cast<std::uint32_t>(fi.uncompressed_size);
  info.size = static_cast<std::uint32_t>(fi.compressed_size);
  info.crc32 = static_cast<std::uint32_t>(fi.crc);
  info.externalAttributes = static_cast<std::uint32_t>(fi.external_fa);
  info.crypted = (fi.flag & 1) != 0;
  if (fi.compression_method == 0) {
    info.level = 0;
  } else {
    // Bits 1 and 2 of the flags record only a rough class of deflate effort, so the exact level
    // cannot be recovered. Flags of 2 give (2 >> 1) & 3 = 1 and are reported as 9; flags of 6 give
    // 3 and are reported as 1; flags of 0 give the default, -1.
    switch ((fi.flag >> 1) & 3) {
      case 0: info.level = -1; break;
      case 1: info.level = 9; break;
      default: info.level = 1; break;
    }
  }
  std::tm tm{};
  tm.tm_sec = static_cast<int>(fi.tmu_date.tm_sec);
  tm.tm_min = static_cast<int>(fi.tmu_date.tm_min);
  tm.tm_hour = static_cast<int>(fi.tmu_date.tm_hour);
  tm.tm_mday = static_cast<int>(fi.tmu_date.tm_mday);
  tm.tm_mon = static_cast<int>(fi.tmu_date.tm_mon);
  // Undoes the shift made on writing: 2024 becomes 124.
  tm.tm_year = static_cast<int>(fi.tmu_date.tm_year) - 1900;
  // -1 lets mktime work out whether daylight saving applied on that date; a fixed 0 would move
  // summer times by an hour.
  tm.tm_isdst = -1;
  const std::time_t t = std::mktime(&tm);
  info.date = ns::Date::dateWithTimeIntervalSince1970(static_cast<double>(t));
  return info;
}

std::vector<FileInZipInfo> ZipFile::listFileInZipInfos() {
  const std::uint32_t count = numFilesInZip();
  std::vector<FileInZipInfo> infos;
  // Has to return before goToFirstFileInZip, which would raise on the null handle of an empty
  // archive.
  if (count == 0) return infos;
  goToFirstFileInZip();
  // Moves are made only between entries: a count of 3 takes two, and the last entry stays current
  // afterwards.
  for (std::uint32_t i = 0; i < count; ++i) {
    infos.push_back(getCurrentFileInZipInfo());
    // An archive whose count overstates its entries ends the list early.
    if (i + 1 < count && !goToNextFileInZip()) break;
  }
  return infos;
}

// A null password means none was given, which is not the same as an empty one.
std::shared_ptr<ZipReadStream> ZipFile::readCurrentFileInZip() { return readCurrentFile(nullptr); }

std::shared_ptr<ZipReadStream> ZipFile::readCurrentFileInZipWithPassword(const std::string& password) {
  // Even an empty string arrives as a non-null pointer, so an encrypted entry is then tried with
  // it instead of being refused at once.
  return readCurrentFile(password.c_str());
}

std::shared_ptr<ZipReadStream> ZipFile::readCurrentFile(const char* password) {
  requireUnzipMode();
  char name[kNameBufferSize + 1] = {};
  unz_file_info fi{};
  int err = unzGetCurrentFileInfo(unz(unzFile_), &fi, name, kNameBufferSize - 1, nullptr, 0, nullptr, 0);
  if (err != UNZ_OK) throw ZipException(err, ns::format("Error in getting current file info in '%@'", fileName_));
  // Bit 0 of the flags marks an encrypted entry.
  if ((fi.flag & 1u) == 0) {
    // A password for a plain entry is not needed, and so not used.
    err = unzOpenCurrentFile(unz(unzFile_));
    if (err != UNZ_OK) throw ZipException(err, ns::format("Error in opening current file in '%@'", fileName_));
    return std::make_shared<ZipReadStream>(unzFile_, name);
  }
  // The library would pass an encrypted entry through undecrypted: without a
  // password it is refused, with one it is opened raw and decrypted here.
  if (!password) throw ZipException(kZipBadPassword, ns::format("Error in opening current file in '%@'", fileName_));
  ZipEncryptedEntryFacts facts;
  facts.crc32 = static_cast<std::uint32_t>(fi.crc);
  facts.compressedSize = fi.compressed_size;
  facts.uncompressedSize = fi.uncompressed_size;
  facts.method = static_cast<std::int32_t>(fi.compression_method);
  facts.flag = static_cast<std::uint32_t>(fi.flag);
  facts.dosDate = static_cast<std::uint32_t>(fi.dosDate);
  std::unique_ptr<ZipDecryptingReader> reader;
  // The reader's error code is passed on in the exception, so callers can tell failures apart by
  // error().
  err = ZipDecryptingReader::open(unzFile_, password, facts, &reader);
  if (err != UNZ_OK) throw ZipException(err, ns::format("Error in opening current file in '%@'", fileName_));
  return std::make_shared<ZipReadStream>(unzFile_, name, std::move(reader));
}

void ZipFile::close() {
  int err = UNZ_OK;
  switch (mode_) {
    case ZipFileModeUnzip:
      if (empty_) {
        // Cleared so that a closed empty archive behaves like any closed one: later calls reach
        // the null handle and raise.
        empty_ = false;
        break;
      }
      err = unzClose(unz(unzFile_));
      // Nulled before the error check below, so the destructor does not close the handle again
      // when this call throws.
      unzFile_ = nullptr;
      break;
    case ZipFileModeCreate:
    case ZipFileModeAppend:
      err = zipClose(zip(zipFile_), nullptr);
      zipFile_ = nullptr;
      break;
    // The constructor has already refused other modes, so this arm only completes the switch.
    default: throw ZipException(0, ns::format("Unknown mode %d", mode_));
  }
  // ZIP_OK and UNZ_OK are both 0, so one comparison serves both branches.
  if (err != UNZ_OK) throw ZipException(err, ns::format("Error in closing '%@'", fileName_));
}

}  // namespace kelvo
