#pragma once
// The unit database of the unit-selection synthesizer ("NUUL216vqfp", or the older "NUUL214vqfp"): the
// phonetic alphabet with its costs and pre-selection table, two phonologic alphabets, a cepstral
// codebook, the unit table in recording order, the unit index, the candidate lists, an optional tone
// matrix and the selection coefficients. Every multi-byte value is read in the stream's byte order.
// Tables may be used in place (a memory-mapped stream), copied, or left in the file and read record by
// record; the load flags choose, and every form gives the same answers.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/streams/BB_db.h"
#include "core/unitsel/AudioIn.h"

namespace speech {

// Load flags.
inline constexpr std::uint32_t SEL_CANDIDATES_MASK = 0x1FF;
inline constexpr std::uint32_t SEL_IN_PLACE = 1u << 31;
inline constexpr std::uint32_t SEL_CHOICES_ALWAYS = 1u << 30;
inline constexpr std::uint32_t SEL_UNITS_COPY = 1u << 29;
inline constexpr std::uint32_t SEL_UNITS_FILE = 1u << 28;
inline constexpr std::uint32_t SEL_INDEX_COPY = 1u << 26;
inline constexpr std::uint32_t SEL_INDEX_FILE = 1u << 24;
inline constexpr std::uint32_t SEL_FEATURES_COPY = 1u << 23;
inline constexpr std::uint32_t SEL_FEATURES_FILE = 1u << 21;

inline constexpr std::uint8_t SEL_NO_PHONEME = 127;

// Reads a database stream; every read failure is remembered (failed()) instead of returned.
class DataInHandler {
 public:
  virtual ~DataInHandler() = default;
  virtual char* fgets(char* buffer, std::int32_t n) = 0;
  virtual std::int32_t fgetc() = 0;
  virtual std::int32_t fread(void* buffer, std::int32_t size, std::int32_t count) = 0;
  // With copy, reads into *buffer; without, points *buffer at the stream's memory and skips the bytes.
  virtual std::int32_t fread(const std::uint8_t** buffer, std::int32_t size, std::int32_t count, bool copy,
                             std::uint8_t* into) = 0;
  virtual std::uint32_t ftell() = 0;
  virtual void align32() = 0;
  virtual bool isMem() = 0;
  virtual bool seek(std::uint32_t offset) = 0;
  virtual std::uint8_t readU8() = 0;
  virtual std::uint16_t readU16() = 0;
  virtual std::uint32_t readU32() = 0;
  virtual bool swapped() const = 0;
  bool failed() const { return failed_; }
  // True when the stream has the bytes from offset on, and rests at offset; a failed read otherwise.
  bool holds(std::uint32_t offset, std::uint64_t bytes);

 protected:
  bool failed_ = false;
};

class DataInFile : public DataInHandler {
 public:
  explicit DataInFile(BB_DbHndlTag* stream) : s_(stream) {}
  char* fgets(char* buffer, std::int32_t n) override;
  std::int32_t fgetc() override;
  std::int32_t fread(void* buffer, std::int32_t size, std::int32_t count) override;
  std::int32_t fread(const std::uint8_t** buffer, std::int32_t size, std::int32_t count, bool copy,
                     std::uint8_t* into) override;
  std::uint32_t ftell() override;
  void align32() override;
  bool isMem() override;
  bool seek(std::uint32_t offset) override;
  std::uint8_t readU8() override;
  std::uint16_t readU16() override;
  std::uint32_t readU32() override;
  bool swapped() const override { return s_ && s_->swap != 0; }
  BB_DbHndlTag* stream() const { return s_; }

 private:
  BB_DbHndlTag* s_;
};

// Skips bytes until the position is a multiple of n.
void file_align(DataInHandler* in, std::uint32_t n);

// A table of fixed-size records, in place, copied or in the file.
class RecordTable {
 public:
  enum class Where { None, InPlace, Copied, File };
  // Loads count records of size bytes at the stream's position.
  bool load(DataInHandler* in, std::uint32_t count, std::uint32_t size, Where where);
  // The record's bytes (little-endian unless swapped()); false when i is out of range or unreadable.
  bool record(std::uint32_t i, std::uint8_t* out) const;
  std::uint32_t count() const { return count_; }
  std::uint32_t size() const { return size_; }
  Where where() const { return where_; }
  std::int32_t memory() const { return static_cast<std::int32_t>(copy_.size()); }
  bool swapped() const { return swap_; }

 private:
  Where where_ = Where::None;
  const std::uint8_t* mem_ = nullptr;
  std::vector<std::uint8_t> copy_;
  DataInHandler* file_ = nullptr;
  std::uint32_t offset_ = 0;
  std::uint32_t count_ = 0, size_ = 0;
  bool swap_ = false;
};

std::uint16_t selU16(const std::uint8_t* p, bool swap);
std::uint32_t selU32(const std::uint8_t* p, bool swap);

// One phoneme of the phonetic alphabet with its cost thresholds.
// The feature stream (the pre-selection table's candidate lists), held whole as one table of bytes.
using BerStream = RecordTable;

struct PhonemeCosts {
  char name[20];
  std::int32_t classA;
  std::int32_t classB;  // 1: tone-bearing
  struct Triple {
    std::int32_t weight, low, high;
  };
  Triple pitch, duration, energy, spectrum;
};

class PhoneticAlphabet {
 public:
  std::int32_t load(DataInHandler* in);
  std::uint8_t get_phonemeCode(const char* name) const;
  const char* get_phonemeName(std::uint8_t code) const;
  const PhonemeCosts* phoneme(std::uint8_t code) const { return code < phonemes_.size() ? &phonemes_[code] : nullptr; }
  std::uint32_t count() const { return static_cast<std::uint32_t>(phonemes_.size()); }
  // The candidate list of (phoneme, next phoneme): false when there is none.
  bool preselection(std::uint8_t code, std::uint8_t next, std::uint32_t* offset, std::uint32_t* length) const;

 private:
  std::vector<PhonemeCosts> phonemes_;
  std::vector<std::uint32_t> table_;  // N x N pairs (offset, length)
};

class PhonologicAlphabet {
 public:
  std::int32_t load(DataInHandler* in);
  std::uint8_t phono2code(std::uint8_t symbol, bool add);
  std::uint8_t count() const { return count_; }

 private:
  std::uint8_t count_ = 0;
  std::uint16_t size_ = 0;
  std::array<std::uint8_t, 256> map_{};
};

struct UnitAcoustic {
  std::uint16_t left = 0, right = 0, phoneme = 0, prosody = 0, start = 0;
  std::uint8_t energy = 0, cepstral = 0;
  bool usable() const { return right != 0; }
  std::uint8_t code() const { return phoneme & 0x7F; }
  std::uint16_t pitch() const { return prosody & 0x1FF; }
  std::uint8_t tone() const { return (prosody >> 9) & 0x1F; }
  std::uint8_t marks() const { return static_cast<std::uint8_t>(prosody >> 14); }
};

class CepstralVqDba {
 public:
  std::int32_t load(DataInHandler* in);
  // The sum of absolute differences of the two units' vectors; 0 when either has none.
  std::uint32_t unit_distance(const UnitAcoustic& a, const UnitAcoustic& b) const;

 private:
  const std::uint8_t* vector(const UnitAcoustic& u) const;
  std::uint8_t k_ = 0;
  std::vector<std::uint16_t> starts_;
  std::vector<std::uint8_t> vectors_;
};

class ToneMatrix {
 public:
  std::int32_t load(DataInHandler* in);
  std::uint32_t size() const { return n_; }
  std::uint32_t at(std::uint32_t unitTone, std::uint32_t targetTone) const;

 private:
  std::uint32_t n_ = 0;
  std::vector<std::uint32_t> values_;
};

struct SelectorCoefficients {
  std::array<std::int32_t, 15> words{};
  std::int32_t defaultCandidates = 0, defaultDepth = 0;
  bool read(DataInHandler* in);
};

class SelectorDatabase {
 public:
  explicit SelectorDatabase(CatchErrors* errors) : errors_(errors) {}
  ~SelectorDatabase();
  SelectorDatabase(const SelectorDatabase&) = delete;
  SelectorDatabase& operator=(const SelectorDatabase&) = delete;

  // Bytes allocated, or a negative error (also set in the cell). The stream stays open and rests at
  // the coefficients.
  std::int32_t load_binary(BB_DbIdTag* db, AudioInHandler* reader, std::uint32_t flags);
  void discard_unit(std::uint32_t n);

  // Unit n (0..count), with its usable mark cleared when discarded; false when out of range.
  bool unit(std::int64_t n, UnitAcoustic* u) const;
  std::uint32_t unitCount() const { return units_; }
  // The sample position of unit n: index entry + start offset; -1 when unreadable.
  std::int64_t get_start(std::uint32_t n) const;
  // The candidate list at offset in the feature stream: unit numbers, at most max.
  bool candidates(std::uint32_t offset, std::uint32_t length, std::vector<std::uint32_t>* out) const;

  const PhoneticAlphabet& phonetic() const { return phonetic_; }
  PhonologicAlphabet& phonologic(int which) { return which == 0 ? phonologic1_ : phonologic2_; }
  const CepstralVqDba& cepstral() const { return cepstral_; }
  const ToneMatrix* toneMatrix() const { return toneMatrix_.size() ? &toneMatrix_ : nullptr; }
  DataInHandler* in() const { return in_.get(); }
  int version() const { return version_; }
  std::uint16_t sampleRate() const { return rate_; }
  std::uint16_t step() const { return step_; }
  const std::string& name() const { return name_; }
  bool unitsInFile() const { return unitTable_.where() == RecordTable::Where::File; }

 private:
  RecordTable::Where placement(std::uint32_t flags, std::uint32_t copyBit, std::uint32_t fileBit) const;

  CatchErrors* errors_;
  BB_DbIdTag* db_ = nullptr;
  BB_DbHndlTag* stream_ = nullptr;
  std::unique_ptr<DataInFile> in_;
  int version_ = 0;
  std::uint16_t rate_ = 0, step_ = 0;
  std::uint32_t units_ = 0;
  std::string name_;
  PhoneticAlphabet phonetic_;
  PhonologicAlphabet phonologic1_, phonologic2_;
  CepstralVqDba cepstral_;
  RecordTable unitTable_, unitIndex_;
  BerStream features_;
  ToneMatrix toneMatrix_;
  std::vector<std::uint8_t> discarded_;
};

}  // namespace speech
