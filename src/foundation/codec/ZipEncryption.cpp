/*
 * Reads and writes zip entries with the traditional password cipher, while minizip handles only
 * the archive structure and raw bytes. Reading runs from raw bytes through decryption to inflate
 * and CRC, and writing runs from CRC through deflate to encryption and a raw write. Both
 * directions share one cipher whose state depends on every plain byte so far, so bytes must pass
 * through it once and in order, starting with the 12-byte header. Callers open, then read until 0
 * or write repeatedly, then close; close does the final CRC comparison or supplies the size and
 * CRC. The destructors free only zlib state and leave the archive entry open.
 */
#include "foundation/codec/ZipEncryption.h"

#include <minizip/unzip.h>
#include <minizip/zip.h>

#include <algorithm>
#include <array>
#include <random>

#include "foundation/codec/ZipException.h"

namespace kelvo {
namespace {

constexpr std::size_t kHeaderSize = 12;

// The reflected CRC-32 (polynomial 0xEDB88320) one byte at a time, as the key schedule needs.
constexpr std::array<std::uint32_t, 256> makeCrcTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}
constexpr std::array<std::uint32_t, 256> kCrcTable = makeCrcTable();

// Works on the bare register, without the inversion before and after that zlib's crc32() applies,
// so that function cannot stand in for it here.
std::uint32_t crcByte(std::uint32_t crc, std::uint8_t b) { return kCrcTable[(crc ^ b) & 0xFF] ^ (crc >> 8); }

::unzFile unz(void* h) { return static_cast<::unzFile>(h); }
::zipFile zip(void* h) { return static_cast<::zipFile>(h); }
constexpr int kMemLevel = 8;

}  // namespace

ZipCipherKeys::ZipCipherKeys(const std::string& password) : keys_{0x12345678u, 0x23456789u, 0x34567890u} {
  for (const char c : password) update(static_cast<std::uint8_t>(c));
}

// Only the low 16 bits of the third key count, so the product fits in 32 bits. With the initial
// third key 0x34567890, t is 0x7892, t * 0x7893 is 0x38C9ABD6, and the byte returned is 0xAB.
std::uint8_t ZipCipherKeys::keyStreamByte() const {
  const std::uint32_t t = (keys_[2] | 2u) & 0xFFFFu;
  return static_cast<std::uint8_t>((t * (t ^ 1u)) >> 8);
}

// The order matters: the second key takes in the new first key, and the third takes in the top
// byte of the new second.
void ZipCipherKeys::update(std::uint8_t plain) {
  keys_[0] = crcByte(keys_[0], plain);
  keys_[1] = (keys_[1] + (keys_[0] & 0xFFu)) * 134775813u + 1u;
  keys_[2] = crcByte(keys_[2], static_cast<std::uint8_t>(keys_[1] >> 24));
}

void ZipCipherKeys::decrypt(std::uint8_t* data, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    data[i] ^= keyStreamByte();
    // data[i] is plain by now. The keys must advance on plain bytes in both directions, or the two
    // key streams part after the first byte.
    update(data[i]);
  }
}

void ZipCipherKeys::encrypt(std::uint8_t* data, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    // Kept aside because the next line overwrites it with the encrypted byte.
    const std::uint8_t plain = data[i];
    data[i] ^= keyStreamByte();
    update(plain);
  }
}

ZipDecryptingReader::ZipDecryptingReader(void* unzFile, const std::string& password,
                                         const ZipEncryptedEntryFacts& facts)
    : unzFile_(unzFile), keys_(password), facts_(facts), remaining_(facts.compressedSize - kHeaderSize) {}

ZipDecryptingReader::~ZipDecryptingReader() {
  if (inflating_) inflateEnd(&z_);
}

int ZipDecryptingReader::open(void* unzFile, const std::string& password, const ZipEncryptedEntryFacts& facts,
                              std::unique_ptr<ZipDecryptingReader>* reader) {
  // These checks come before the entry is opened, so there is nothing to close on refusal. The
  // size check also keeps the constructor's subtraction of the header from wrapping around.
  if (facts.method != 0 && facts.method != Z_DEFLATED) return UNZ_BADZIPFILE;
  if (facts.compressedSize < kHeaderSize) return UNZ_BADZIPFILE;
  // Stored data is as long encrypted as plain, past the header.
  if (facts.method == 0 && facts.compressedSize - kHeaderSize != facts.uncompressedSize) return UNZ_BADZIPFILE;

  int method = 0;
  int level = 0;
  // The final 1 asks for raw bytes, so the library does not inflate data that is still encrypted.
  int err = unzOpenCurrentFile2(unz(unzFile), &method, &level, 1);
  if (err != UNZ_OK) return err;

  std::unique_ptr<ZipDecryptingReader> r(new ZipDecryptingReader(unzFile, password, facts));
  std::uint8_t header[kHeaderSize];
  std::size_t got = 0;
  while (got < kHeaderSize) {
    const int n = unzReadCurrentFile(unz(unzFile), header + got, static_cast<unsigned>(kHeaderSize - got));
    if (n <= 0) {
      unzCloseCurrentFile(unz(unzFile));
      return n < 0 ? n : UNZ_BADZIPFILE;
    }
    got += static_cast<std::size_t>(n);
  }
  // Needed for more than the check below: it moves the keys on by 12 bytes, to where the entry's
  // data begins.
  r->keys_.decrypt(header, kHeaderSize);
  // The header's last byte repeats the CRC's high byte, or the time's high byte
  // when the sizes and CRC follow the data: most wrong passwords stop here.
  const std::uint8_t check =
      (facts.flag & 8u) ? static_cast<std::uint8_t>(facts.dosDate >> 8) : static_cast<std::uint8_t>(facts.crc32 >> 24);
  // A CRC of 0xA1B2C3D4 expects 0xA1 here; with flag bit 3 set, a dosDate of 0x5A217C40 expects
  // 0x7C.
  if (header[kHeaderSize - 1] != check) {
    unzCloseCurrentFile(unz(unzFile));
    return kZipBadPassword;
  }
  if (facts.method == Z_DEFLATED) {
    // The entry holds raw deflate data, without a zlib wrapper.
    if (inflateInit2(&r->z_, -MAX_WBITS) != Z_OK) {
      unzCloseCurrentFile(unz(unzFile));
      return UNZ_INTERNALERROR;
    }
    // Set only after a successful init, so that inflateEnd never runs on a stream that was not set
    // up.
    r->inflating_ = true;
  }
  *reader = std::move(r);
  return UNZ_OK;
}

// Called only when zlib has used up input_ and remaining_ is above 0, so a read of 0 bytes cannot
// mean a normal end.
int ZipDecryptingReader::fillInput() {
  const unsigned want = static_cast<unsigned>(std::min<std::uint64_t>(remaining_, sizeof input_));
  const int n = unzReadCurrentFile(unz(unzFile_), input_, want);
  if (n < 0) return n;
  if (n == 0) return UNZ_CRCERROR;  // the archive ends inside the entry
  keys_.decrypt(input_, static_cast<std::size_t>(n));
  remaining_ -= static_cast<std::uint64_t>(n);
  return n;
}

// The data is used up: a size other than the stated one fails like a cut entry.
int ZipDecryptingReader::endOfData() {
  if (produced_ != facts_.uncompressedSize || remaining_ != 0 || z_.avail_in != 0) return UNZ_CRCERROR;
  // Lets close() compare the CRC; a reader abandoned midway has only a partial one.
  reachedEnd_ = true;
  return 0;
}

int ZipDecryptingReader::read(std::uint8_t* out, unsigned size) {
  if (size == 0) return 0;
  unsigned n = 0;
  if (facts_.method == 0) {
    // The end is noticed on the call after the last bytes. A 10-byte entry read with size 16 gives
    // 10, then 0, and only that second call sets reachedEnd_.
    if (remaining_ == 0) return endOfData();
    const unsigned want = static_cast<unsigned>(std::min<std::uint64_t>(remaining_, size));
    const int got = unzReadCurrentFile(unz(unzFile_), out, want);
    if (got < 0) return got;
    if (got == 0) return UNZ_CRCERROR;
    keys_.decrypt(out, static_cast<std::size_t>(got));
    remaining_ -= static_cast<std::uint64_t>(got);
    n = static_cast<unsigned>(got);
  } else {
    if (streamEnded_) return endOfData();
    z_.next_out = out;
    z_.avail_out = size;
    while (z_.avail_out > 0) {
      if (z_.avail_in == 0 && remaining_ > 0) {
        const int got = fillInput();
        if (got < 0) return got;
        z_.next_in = input_;
        z_.avail_in = static_cast<uInt>(got);
      }
      // Runs even with no input left, since zlib may still hold output that did not fit earlier.
      const int rc = inflate(&z_, Z_NO_FLUSH);
      if (rc == Z_STREAM_END) {
        streamEnded_ = true;
        break;
      }
      // No progress with all input used: the deflate data stops short (reported
      // on the next call when this one has output to hand out).
      if (rc == Z_BUF_ERROR && z_.avail_in == 0 && remaining_ == 0) {
        if (z_.avail_out != size) break;
        return Z_DATA_ERROR;
      }
      // Z_NEED_DICT is positive, so returning it as it is would look like a count of bytes read.
      if (rc == Z_NEED_DICT) return Z_DATA_ERROR;
      if (rc != Z_OK && rc != Z_BUF_ERROR) return rc;
    }
    n = size - z_.avail_out;
    // The stream can end without giving any output, as for an empty entry.
    if (n == 0) return endOfData();
  }
  produced_ += n;
  // More output than the entry states is garbage, whatever its CRC.
  if (produced_ > facts_.uncompressedSize) return UNZ_CRCERROR;
  crc_ = static_cast<std::uint32_t>(crc32(crc_, out, n));
  return static_cast<int>(n);
}

int ZipDecryptingReader::close() {
  if (closed_) return UNZ_PARAMERROR;
  closed_ = true;
  if (inflating_) {
    inflateEnd(&z_);
    inflating_ = false;
  }
  const int err = unzCloseCurrentFile(unz(unzFile_));
  if (err != UNZ_OK) return err;
  // As for plain entries, only an entry read to its end can be checked.
  if (reachedEnd_ && crc_ != facts_.crc32) return UNZ_CRCERROR;
  return UNZ_OK;
}

ZipEncryptingWriter::ZipEncryptingWriter(void* zipFile, const std::string& password)
    : zipFile_(zipFile), keys_(password) {}

ZipEncryptingWriter::~ZipEncryptingWriter() {
  if (deflating_) deflateEnd(&z_);
}

int ZipEncryptingWriter::open(void* zipFile, const std::string& fileNameInZip, const void* zipFileInfo,
                              std::int32_t compressionLevel, const std::string& password, std::uint32_t crcForHeader,
                              std::unique_ptr<ZipEncryptingWriter>* writer) {
  const int method = compressionLevel != 0 ? Z_DEFLATED : 0;
  // Raw, so the library stores our bytes as they are; flag bit 0 marks them encrypted.
  int err = zipOpenNewFileInZip4(zip(zipFile), fileNameInZip.c_str(), static_cast<const zip_fileinfo*>(zipFileInfo),
                                 nullptr, 0, nullptr, 0, nullptr, method, compressionLevel, 1, -MAX_WBITS, kMemLevel,
                                 Z_DEFAULT_STRATEGY, nullptr, 0, 0, 1);
  if (err != ZIP_OK) return err;
  std::unique_ptr<ZipEncryptingWriter> w(new ZipEncryptingWriter(zipFile, password));
  if (method == Z_DEFLATED) {
    if (deflateInit2(&w->z_, compressionLevel, Z_DEFLATED, -MAX_WBITS, kMemLevel, Z_DEFAULT_STRATEGY) != Z_OK) {
      zipCloseFileInZipRaw(zip(zipFile), 0, 0);
      return ZIP_INTERNALERROR;
    }
    w->deflating_ = true;
  }
  // Eleven unpredictable bytes make equal data encrypt differently; the last one lets
  // a reader reject most wrong passwords before any data.
  std::uint8_t header[kHeaderSize];
  std::random_device random;
  for (std::size_t i = 0; i + 1 < kHeaderSize; ++i) header[i] = static_cast<std::uint8_t>(random());
  header[kHeaderSize - 1] = static_cast<std::uint8_t>(crcForHeader >> 24);
  // Goes through emit so that the header is encrypted first and the data continues from the same
  // key state.
  err = w->emit(header, kHeaderSize);
  if (err != ZIP_OK) {
    zipCloseFileInZipRaw(zip(zipFile), 0, 0);
    return err;
  }
  *writer = std::move(w);
  return ZIP_OK;
}

// Encrypts in place, so callers must pass a scratch buffer whose plain content they no longer
// need.
int ZipEncryptingWriter::emit(std::uint8_t* data, std::size_t size) {
  keys_.encrypt(data, size);
  const int err = zipWriteInFileInZip(zip(zipFile_), data, static_cast<unsigned>(size));
  return err < 0 ? err : ZIP_OK;
}

int ZipEncryptingWriter::deflateSome(int flush) {
  for (;;) {
    z_.next_out = output_;
    z_.avail_out = sizeof output_;
    const int rc = deflate(&z_, flush);
    if (rc == Z_STREAM_ERROR) return ZIP_INTERNALERROR;
    const std::size_t n = sizeof output_ - z_.avail_out;
    if (n > 0) {
      const int err = emit(output_, n);
      if (err != ZIP_OK) return err;
    }
    // A full output buffer may mean zlib holds more, so an ordinary call stops only when the input
    // is used up and space is left over. Finishing goes on until zlib reports the stream's end.
    if (flush == Z_FINISH ? rc == Z_STREAM_END : (z_.avail_in == 0 && z_.avail_out != 0)) return ZIP_OK;
  }
}

int ZipEncryptingWriter::write(const std::uint8_t* data, std::size_t size) {
  if (closed_) return ZIP_PARAMERROR;
  // Taken over the plain data, before compression and encryption, as the archive records it.
  crc_ = static_cast<std::uint32_t>(crc32_z(crc_, data, size));
  size_ += size;
  if (!deflating_) {
    for (std::size_t at = 0; at < size;) {
      const std::size_t n = std::min(size - at, sizeof output_);
      // Copied because emit overwrites what it is given and the caller's data is const. 40000
      // bytes go out as 16384, 16384 and 7232.
      std::copy(data + at, data + at + n, output_);
      const int err = emit(output_, n);
      if (err != ZIP_OK) return err;
      at += n;
    }
    return ZIP_OK;
  }
  // zlib takes no const input; it does not write through it.
  z_.next_in = const_cast<Bytef*>(data);
  for (std::size_t left = size; left > 0;) {
    // avail_in is narrower than size_t on 64-bit platforms, so large input is fed in pieces of at
    // most 1 GiB; deflate moves next_in along itself.
    const uInt n = static_cast<uInt>(std::min<std::size_t>(left, 1u << 30));
    z_.avail_in = n;
    const int err = deflateSome(Z_NO_FLUSH);
    if (err != ZIP_OK) return err;
    left -= n;
  }
  return ZIP_OK;
}

int ZipEncryptingWriter::close() {
  if (closed_) return ZIP_PARAMERROR;
  closed_ = true;
  int err = ZIP_OK;
  if (deflating_) {
    z_.avail_in = 0;
    err = deflateSome(Z_FINISH);
    deflateEnd(&z_);
    deflating_ = false;
  }
  // Runs even when the final flush failed, so the entry does not stay open; the flush error is
  // still the one returned. The library saw only encrypted bytes, so the plain size and CRC must
  // come from here.
  const int closeErr = zipCloseFileInZipRaw(zip(zipFile_), static_cast<uLong>(size_), crc_);
  return err != ZIP_OK ? err : closeErr;
}

}  // namespace kelvo
