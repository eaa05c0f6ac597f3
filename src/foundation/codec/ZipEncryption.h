#pragma once
// Entries with the traditional zip encryption. The minizip build we link has no
// decryption, and its encryption runs the key schedule over a CRC table read
// with the wrong element width, so no reader can decrypt what it writes. Both
// directions therefore open the entry raw and do the cipher and (de)compression
// here. Results follow the library's convention: a count, or a negative code.

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace kelvo {

// The traditional zip stream cipher: three 32-bit keys stirred by every plain byte.
class ZipCipherKeys {
 public:
  explicit ZipCipherKeys(const std::string& password);
  void decrypt(std::uint8_t* data, std::size_t size);
  void encrypt(std::uint8_t* data, std::size_t size);

 private:
  std::uint8_t keyStreamByte() const;
  void update(std::uint8_t plain);

  std::uint32_t keys_[3];
};

// The facts of the current entry that decryption needs, from the archive's directory.
struct ZipEncryptedEntryFacts {
  std::uint32_t crc32 = 0;
  std::uint64_t compressedSize = 0;  // including the 12-byte encryption header
  std::uint64_t uncompressedSize = 0;
  std::int32_t method = 0;    // 0 stored, 8 deflated
  std::uint32_t flag = 0;     // general-purpose bits
  std::uint32_t dosDate = 0;  // DOS date (high half) and time (low half)
};

// Decrypts and inflates one encrypted entry, opened raw on the archive's handle.
class ZipDecryptingReader {
 public:
  // Opens the current entry raw and checks the password against the encryption
  // header. Returns UNZ_OK and the reader, or an error code (kZipBadPassword
  // for a password the header refuses) with the entry closed again.
  static int open(void* unzFile, const std::string& password, const ZipEncryptedEntryFacts& facts,
                  std::unique_ptr<ZipDecryptingReader>* reader);
  ~ZipDecryptingReader();
  ZipDecryptingReader(const ZipDecryptingReader&) = delete;
  ZipDecryptingReader& operator=(const ZipDecryptingReader&) = delete;

  // Up to size plain bytes; 0 at the end, UNZ_CRCERROR when the data ends
  // before (or runs past) the entry's stated size, or another negative code.
  int read(std::uint8_t* out, unsigned size);
  // Closes the entry; UNZ_CRCERROR when a fully read entry has the wrong CRC-32.
  int close();

 private:
  ZipDecryptingReader(void* unzFile, const std::string& password, const ZipEncryptedEntryFacts& facts);
  int fillInput();
  int endOfData();

  void* unzFile_;
  ZipCipherKeys keys_;
  ZipEncryptedEntryFacts facts_;
  std::uint64_t remaining_ = 0;  // encrypted bytes still in the archive
  std::uint64_t produced_ = 0;   // plain bytes handed out
  std::uint32_t crc_ = 0;
  bool inflating_ = false;  // a live z_stream to free
  bool streamEnded_ = false;
  bool reachedEnd_ = false;
  bool closed_ = false;
  z_stream z_{};
  std::uint8_t input_[16384];
};

// Compresses and encrypts one new entry, opened raw on the archive's write handle.
class ZipEncryptingWriter {
 public:
  // Opens a raw entry flagged as encrypted and writes the encryption header,
  // whose check byte is crcForHeader's high byte. Returns ZIP_OK and the
  // writer, or the library's error code.
  static int open(void* zipFile, const std::string& fileNameInZip, const void* zipFileInfo,
                  std::int32_t compressionLevel, const std::string& password, std::uint32_t crcForHeader,
                  std::unique_ptr<ZipEncryptingWriter>* writer);
  ~ZipEncryptingWriter();
  ZipEncryptingWriter(const ZipEncryptingWriter&) = delete;
  ZipEncryptingWriter& operator=(const ZipEncryptingWriter&) = delete;

  int write(const std::uint8_t* data, std::size_t size);
  // Flushes the compressor and closes the entry with the data's size and CRC-32.
  int close();

 private:
  ZipEncryptingWriter(void* zipFile, const std::string& password);
  int emit(std::uint8_t* data, std::size_t size);
  int deflateSome(int flush);

  void* zipFile_;
  ZipCipherKeys keys_;
  std::uint64_t size_ = 0;
  std::uint32_t crc_ = 0;
  bool deflating_ = false;
  bool closed_ = false;
  z_stream z_{};
  std::uint8_t output_[16384];
};

}  // namespace kelvo
