/*
 * Reads the unit database from a stream and answers lookups in it. SelectorDatabase::load_binary
 * opens the stream, checks the signature, reads a list of offsets and seeks to one section after
 * another, letting each part load itself and return its byte count or a negative error. Single
 * reads only raise the reader's lasting failed() flag, so loaders read a batch and test once.
 * Tables left in the file share the stream's one position with all other reads, so a lookup can
 * move it. Loading ends at the coefficients, which SelectorCoefficients::read takes from there.
 */
#include "core/unitsel/SelectorData.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace speech {

// With swap the first byte is the high one: bytes 12 34 (hex) give 0x1234, and 0x3412 without it.
// Working byte by byte makes the result independent of the host's byte order and of the alignment
// of p.
std::uint16_t selU16(const std::uint8_t* p, bool swap) {
  return swap ? static_cast<std::uint16_t>((p[0] << 8) | p[1]) : static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t selU32(const std::uint8_t* p, bool swap) {
  // The top byte is widened to unsigned before the shift; as a plain int, a value of 0x80 or more
  // would be shifted into the sign bit.
  return swap ? (static_cast<std::uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3]
              : p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// ---- the reader ----

char* DataInFile::fgets(char* buffer, std::int32_t n) { return BB_dbfgets(buffer, n, s_); }

std::int32_t DataInFile::fgetc() { return BB_dbReadTCHAR(s_); }

std::int32_t DataInFile::fread(void* buffer, std::int32_t size, std::int32_t count) {
  const std::int32_t n = BB_dbRead(buffer, size, count, s_);
  // A short read raises the lasting flag, so callers may ignore the count and test failed() later.
  if (n != count) failed_ = true;
  return n;
}

std::int32_t DataInFile::fread(const std::uint8_t** buffer, std::int32_t size, std::int32_t count, bool copy,
                               std::uint8_t* into) {
  if (copy) {
    *buffer = into;
    return fread(into, size, count);
  }
  // The address is taken before the seek, since it belongs to the current position. The caller
  // gets a borrowed pointer into the stream's memory and must not free it.
  const std::uint32_t before = ftell();
  *buffer = BB_dbTellRAM(s_);
  const std::int64_t bytes = static_cast<std::int64_t>(size) * count;
  // Success needs an address, a size that fits the signed seek, and a position that moved by
  // exactly the requested bytes. Anything else counts as a failed read and returns 0.
  if (!*buffer || bytes > 0x7FFFFFFF || BB_dbSeekCurrent(s_, static_cast<std::int32_t>(bytes)) != 0 ||
      ftell() != before + bytes) {
    failed_ = true;
    return 0;
  }
  return count;
}

std::uint32_t DataInFile::ftell() {
  std::uint32_t at = 0;
  if (BB_dbTell(s_, &at) != 0) failed_ = true;
  return at;
}

void DataInFile::align32() { file_align(this, 4); }

// Bit 0 and the bits above bit 3 are masked out, so types 12 and 13 both count as memory.
bool DataInFile::isMem() { return (BB_dbGetMemType(s_) & 0x0E) == 12; }

bool DataInFile::seek(std::uint32_t offset) {
  // The underlying seek takes a signed offset, so larger values are refused before the cast could
  // turn them negative.
  if (offset > 0x7FFFFFFF || BB_dbSeekSet(s_, static_cast<std::int32_t>(offset)) != 0) {
    failed_ = true;
    return false;
  }
  return true;
}

std::uint8_t DataInFile::readU8() {
  std::uint8_t b = 0;
  if (BB_dbRead(&b, 1, 1, s_) != 1) failed_ = true;
  return b;
}

std::uint16_t DataInFile::readU16() {
  // The zeros give a defined value when the read fails; only failed() tells that apart from a
  // stored 0.
  std::uint8_t b[2] = {0, 0};
  if (BB_dbRead(b, 1, 2, s_) != 2) failed_ = true;
  return selU16(b, swapped());
}

std::uint32_t DataInFile::readU32() {
  std::uint8_t b[4] = {0, 0, 0, 0};
  if (BB_dbRead(b, 1, 4, s_) != 4) failed_ = true;
  return selU32(b, swapped());
}

// Proves the range exists by reading only its last byte, then returns to the start: offset 100
// with 50 bytes probes byte 149. An earlier failure also makes this false, because the flag is
// never cleared here.
bool DataInHandler::holds(std::uint32_t offset, std::uint64_t bytes) {
  if (bytes == 0) return true;
  const std::uint64_t last = offset + bytes - 1;
  if (last > 0x7FFFFFFF || !seek(static_cast<std::uint32_t>(last))) return false;
  readU8();
  return !failed() && seek(offset);
}

void file_align(DataInHandler* in, std::uint32_t n) {
  if (!in || n == 0) return;
  // From position 10 with n = 4 this reads two bytes and stops at 12. The guard and the failure
  // test end the loop on a stream whose position no longer advances.
  for (int guard = 0; guard < 64 && in->ftell() % n != 0 && !in->failed(); ++guard) in->readU8();
}

// ---- record tables ----

bool RecordTable::load(DataInHandler* in, std::uint32_t count, std::uint32_t size, Where where) {
  count_ = count;
  size_ = size;
  swap_ = in->swapped();
  where_ = where;
  const std::uint64_t bytes = static_cast<std::uint64_t>(count) * size;
  // The reader's counts are signed 32-bit values, so a larger table cannot be requested in one
  // piece.
  if (bytes > 0x7FFFFFFF) return false;
  offset_ = in->ftell();
  switch (where) {
    case Where::InPlace: {
      const std::uint8_t* p = nullptr;
      if (in->fread(&p, 1, static_cast<std::int32_t>(bytes), false, nullptr) != static_cast<std::int32_t>(bytes))
        return false;
      // The table now points into the stream's memory, so the stream must stay open as long as
      // records are read.
      mem_ = p;
      return true;
    }
    case Where::Copied:
      // A count from a damaged header must not make us allocate more than the stream holds.
      if (bytes > 0 && !in->holds(offset_, bytes)) return false;
      copy_.resize(bytes);
      return bytes == 0 ||
             in->fread(copy_.data(), 1, static_cast<std::int32_t>(bytes)) == static_cast<std::int32_t>(bytes);
    case Where::File:
      // Only the reader's address is kept; the reader must outlive the table, and each later
      // record() call moves its position.
      file_ = in;
      // The table must be whole even if read later.
      return in->seek(static_cast<std::uint32_t>(offset_ + bytes)) && !in->failed();
    case Where::None: break;
  }
  return false;
}

// Copies record i into out, which must have room for size_ bytes. Copying in all three forms lets
// callers ignore where the table lives.
bool RecordTable::record(std::uint32_t i, std::uint8_t* out) const {
  if (i >= count_) return false;
  const std::uint64_t at = static_cast<std::uint64_t>(i) * size_;
  switch (where_) {
    case Where::InPlace: std::memcpy(out, mem_ + at, size_); return true;
    case Where::Copied: std::memcpy(out, copy_.data() + at, size_); return true;
    case Where::File:
      return file_->seek(static_cast<std::uint32_t>(offset_ + at)) &&
             file_->fread(out, 1, static_cast<std::int32_t>(size_)) == static_cast<std::int32_t>(size_);
    case Where::None: break;
  }
  return false;
}

// ---- alphabets ----

std::int32_t PhoneticAlphabet::load(DataInHandler* in) {
  // The section is a count byte, that many 100-byte records, then two words for each ordered pair
  // of phonemes. With a count of at most 255, the pair table cannot exceed 130050 words.
  const std::uint8_t n = in->readU8();
  phonemes_.assign(n, PhonemeCosts{});
  for (auto& p : phonemes_) {
    std::uint8_t rec[100];
    if (in->fread(rec, 1, 100) != 100) return -9;
    std::memcpy(p.name, rec, sizeof p.name);
    // A name may fill all 20 bytes, so a terminator is forced for the strcmp in get_phonemeCode.
    p.name[sizeof p.name - 1] = 0;
    const bool sw = in->swapped();
    auto i32 = [&](int at) { return static_cast<std::int32_t>(selU32(rec + at, sw)); };
    p.classA = i32(20);
    p.classB = i32(24);
    p.pitch = {i32(28), i32(32), i32(36)};
    p.duration = {i32(40), i32(44), i32(48)};
    p.energy = {i32(52), i32(56), i32(60)};
    p.spectrum = {i32(64), i32(68), i32(72)};
  }
  table_.resize(static_cast<std::size_t>(n) * n * 2);
  for (auto& v : table_) v = in->readU32();
  if (in->failed()) return -9;
  return static_cast<std::int32_t>(phonemes_.size() * sizeof(PhonemeCosts) + table_.size() * 4);
}

// Searches in order, so the first of two equal names wins. The search stops before index 127,
// because that code stands for an absent phoneme.
std::uint8_t PhoneticAlphabet::get_phonemeCode(const char* name) const {
  if (!name) return SEL_NO_PHONEME;
  for (std::size_t i = 0; i < phonemes_.size() && i < SEL_NO_PHONEME; ++i)
    if (std::strcmp(phonemes_[i].name, name) == 0) return static_cast<std::uint8_t>(i);
  return SEL_NO_PHONEME;
}

const char* PhoneticAlphabet::get_phonemeName(std::uint8_t code) const {
  return code < phonemes_.size() && code != SEL_NO_PHONEME ? phonemes_[code].name : "UNDEFINED";
}

bool PhoneticAlphabet::preselection(std::uint8_t code, std::uint8_t next, std::uint32_t* offset,
                                    std::uint32_t* length) const {
  const std::size_t n = phonemes_.size();
  // An absent phoneme (127) or any code past the table has no list.
  if (code >= n || next >= n) return false;
  // Rows belong to the phoneme and columns to its successor, two words per cell: with 40 phonemes,
  // code 2 before code 3 starts at (2 * 40 + 3) * 2 = 166.
  const std::size_t at = (static_cast<std::size_t>(code) * n + next) * 2;
  // An offset of all ones marks a pair without a list; the outputs are then left untouched.
  if (table_[at] == 0xFFFFFFFFu) return false;
  *offset = table_[at];
  *length = table_[at + 1];
  return true;
}

std::int32_t PhonologicAlphabet::load(DataInHandler* in) {
  // 255 means that a symbol has no code, so symbols beyond the stored size stay unmapped.
  map_.fill(255);
  count_ = in->readU8();
  size_ = in->readU8();
  for (std::uint16_t i = 0; i < size_; ++i) map_[i] = in->readU8();
  return in->failed() ? -9 : 256;
}

// With add, an unknown symbol gets the next free code: at a count of 40 it becomes 40 and the
// count 41. Codes stop at 254 because 255 means none, and then, or without add, 255 is returned.
std::uint8_t PhonologicAlphabet::phono2code(std::uint8_t symbol, bool add) {
  std::uint8_t code = map_[symbol];
  if (code == 255 && add && count_ < 255) {
    code = count_++;
    map_[symbol] = code;
    if (symbol >= size_) size_ = static_cast<std::uint16_t>(symbol + 1);
  }
  return code;
}

// ---- codebook, tone matrix, coefficients ----

std::int32_t CepstralVqDba::load(DataInHandler* in) {
  k_ = in->readU8();
  const std::uint8_t p = in->readU8();
  // One start more than there are phonemes: the last one is the total number of vectors and so
  // gives the size of the data that follows.
  starts_.resize(static_cast<std::size_t>(p) + 1);
  for (auto& s : starts_) s = in->readU16();
  if (in->failed()) return -9;
  const std::size_t total = static_cast<std::size_t>(starts_.back()) * k_;
  vectors_.resize(total);
  if (total && in->fread(vectors_.data(), 1, static_cast<std::int32_t>(total)) != static_cast<std::int32_t>(total))
    return -9;
  return static_cast<std::int32_t>(starts_.size() * 2 + total);
}

const std::uint8_t* CepstralVqDba::vector(const UnitAcoustic& u) const {
  if (k_ == 0 || u.code() + 1u >= starts_.size()) return nullptr;
  // The phoneme selects a start and the unit's cepstral byte counts on from it: starts 0, 4, 9
  // with code 1 and cepstral 2 give vector 6. Staying below the last start keeps all k_ bytes
  // inside vectors_.
  const std::size_t entry = static_cast<std::size_t>(starts_[u.code()]) + u.cepstral;
  if (entry >= starts_.back()) return nullptr;
  return vectors_.data() + entry * k_;
}

std::uint32_t CepstralVqDba::unit_distance(const UnitAcoustic& a, const UnitAcoustic& b) const {
  const std::uint8_t* va = vector(a);
  const std::uint8_t* vb = vector(b);
  // A missing vector adds no cost, the same result as for two identical vectors.
  if (!va || !vb) return 0;
  std::uint32_t d = 0;
  for (std::uint8_t i = 0; i < k_; ++i) d += static_cast<std::uint32_t>(std::abs(va[i] - vb[i]));
  return d;
}

std::int32_t ToneMatrix::load(DataInHandler* in) {
  n_ = in->readU32();
  in->align32();
  // The size is bounded before the resize, which limits the matrix to 65536 values.
  if (in->failed() || n_ > 256) return -9;
  values_.resize(static_cast<std::size_t>(n_) * n_);
  for (auto& v : values_) v = in->readU32();
  return in->failed() ? -9 : static_cast<std::int32_t>(values_.size() * 4);
}

std::uint32_t ToneMatrix::at(std::uint32_t unitTone, std::uint32_t targetTone) const {
  // A tone outside the matrix costs 1024, a full mismatch, as in the engine's comparison without a
  // matrix.
  if (unitTone >= n_ || targetTone >= n_) return 1024;
  // Target tones select the row: with n_ = 5, unit tone 2 and target tone 3 read value 2 + 3 * 5 =
  // 17.
  return values_[unitTone + static_cast<std::size_t>(targetTone) * n_];
}

bool SelectorCoefficients::read(DataInHandler* in) {
  for (auto& w : words) w = static_cast<std::int32_t>(in->readU32());
  // The first two words are also kept apart, so the loaded defaults survive a later change to
  // words.
  defaultCandidates = words[0];
  defaultDepth = words[1];
  return !in->failed();
}

// ---- the database ----

SelectorDatabase::~SelectorDatabase() {
  if (stream_) BB_dbClose(stream_);
}

// A memory stream is used in place unless SEL_CHOICES_ALWAYS lets the table's own bits decide. Of
// those bits, file wins over copy; with neither, memory stays in place and other streams are
// copied.
RecordTable::Where SelectorDatabase::placement(std::uint32_t flags, std::uint32_t copyBit,
                                               std::uint32_t fileBit) const {
  const bool mem = in_->isMem();
  if (mem && !(flags & SEL_CHOICES_ALWAYS)) return RecordTable::Where::InPlace;
  if (flags & fileBit) return RecordTable::Where::File;
  if (flags & copyBit) return RecordTable::Where::Copied;
  return mem ? RecordTable::Where::InPlace : RecordTable::Where::Copied;
}

std::int32_t SelectorDatabase::load_binary(BB_DbIdTag* db, AudioInHandler* reader, std::uint32_t flags) {
  auto fail = [this](std::int32_t e) {
    errors_->set(e);
    return e;
  };
  db_ = db;
  stream_ = db ? BB_dbOpen(db, 1) : nullptr;
  if (!stream_) return fail(-12);
  in_ = std::make_unique<DataInFile>(stream_);
  char magic[12];
  // Twelve bytes cover the eleven characters of the signature and its terminating zero, which the
  // comparison includes.
  if (in_->fread(magic, 1, 12) != 12) return fail(-9);
  if (std::memcmp(magic, "NUUL216vqfp", 12) == 0) {
    version_ = 216;
  } else if (std::memcmp(magic, "NUUL214vqfp", 12) == 0) {
    version_ = 214;
  } else {
    return fail(-9);
  }
  // The older version has only eight offsets. The last two then stay 0, which below means that the
  // section is absent.
  std::uint32_t off[10] = {};
  for (int i = 0; i < 8; ++i) off[i] = in_->readU32();
  if (version_ == 216) {
    off[8] = in_->readU32();
    off[9] = in_->readU32();
  }
  if (in_->readU16() != 12) return fail(-9);
  in_->readU16();
  rate_ = in_->readU16();
  step_ = in_->readU16();
  units_ = in_->readU32();
  in_->readU32();
  char name[200];
  std::int32_t i = 0;
  // Stops at the zero byte, at a read failure or after 199 characters, which leaves room for the
  // terminator. A longer name does no harm to what follows, since sections are reached by offset.
  for (; i < 199; ++i) {
    const std::int32_t c = in_->fgetc();
    if (c <= 0) break;
    name[i] = static_cast<char>(c);
  }
  name[i] = 0;
  name_ = name;
  // step_ is a divisor here and in get_start, so 0 is refused. The cap on units_ keeps the unit
  // table at 12 * (2^24 + 1) bytes or less, within the 31-bit limit of RecordTable.
  if (in_->failed() || step_ == 0 || units_ > (1u << 24)) return fail(-9);
  if (reader && reader->sampleRate() != rate_) return fail(-14);

  std::int64_t memory = 0;
  // Runs one loader at its offset and adds up the bytes it reports. The failure flag is tested
  // too, since a loader may return a count although a read went wrong.
  auto section = [&](std::uint32_t offset, auto&& loader) -> bool {
    if (!in_->seek(offset)) return false;
    const std::int32_t r = loader();
    if (r < 0 || in_->failed()) return false;
    memory += r;
    return true;
  };
  if (!section(off[0], [&] { return phonetic_.load(in_.get()); })) return fail(-9);
  if (!section(off[1], [&] { return phonologic1_.load(in_.get()); })) return fail(-9);
  if (!section(off[2], [&] { return phonologic2_.load(in_.get()); })) return fail(-9);
  if (!section(off[3], [&] { return cepstral_.load(in_.get()); })) return fail(-9);
  if (!section(off[4], [&] {
        // Unit numbers run from 0 to units_ inclusive, hence one record more than the count.
        return unitTable_.load(in_.get(), units_ + 1, 12, placement(flags, SEL_UNITS_COPY, SEL_UNITS_FILE))
                   ? unitTable_.memory()
                   : -9;
      }))
    return fail(-9);
  if (!section(off[5], [&] {
        // One entry serves step_ consecutive units: 1000 units with a step of 16 need 1000 / 16 +
        // 1 = 63 entries, and unit 1000 uses entry 62.
        return unitIndex_.load(in_.get(), units_ / step_ + 1, 4, placement(flags, SEL_INDEX_COPY, SEL_INDEX_FILE))
                   ? unitIndex_.memory()
                   : -9;
      }))
    return fail(-9);
  if (!section(off[6], [&] {
        const std::uint32_t size = in_->readU32();
        return features_.load(in_.get(), size, 1, placement(flags, SEL_FEATURES_COPY, SEL_FEATURES_FILE))
                   ? features_.memory()
                   : -9;
      }))
    return fail(-9);
  if (off[8] != 0 && reader) {
    if (!in_->seek(off[8])) return fail(-9);
    const int r = reader->load_binary_aux(in_.get());
    // The reader's own error code is passed on instead of the general -9.
    if (r < 0) return fail(r);
  }
  if (off[9] != 0 && !section(off[9], [&] { return toneMatrix_.load(in_.get()); })) return fail(-9);
  discarded_.assign(static_cast<std::size_t>(units_) + 1, 0);
  // This must stay the last seek, because the coefficients are read from the resting position. A
  // lookup in a table left in the file before that read would move it.
  if (!in_->seek(off[7])) return fail(-9);
  return static_cast<std::int32_t>(std::min<std::int64_t>(memory + discarded_.size(), 0x7FFFFFFF));
}

void SelectorDatabase::discard_unit(std::uint32_t n) {
  if (n < discarded_.size()) discarded_[n] = 1;
}

// The number is signed and wide so that a step below unit 0 arrives as a negative value and is
// refused instead of wrapping.
bool SelectorDatabase::unit(std::int64_t n, UnitAcoustic* u) const {
  if (n < 0 || n > units_) return false;
  std::uint8_t r[12];
  if (!unitTable_.record(static_cast<std::uint32_t>(n), r)) return false;
  const bool sw = unitTable_.swapped();
  u->left = selU16(r, sw);
  u->right = selU16(r + 2, sw);
  u->phoneme = selU16(r + 4, sw);
  u->prosody = selU16(r + 6, sw);
  u->start = selU16(r + 8, sw);
  u->energy = r[10];
  u->cepstral = r[11];
  // A right of 0 is what usable() tests. Discarding changes only this copy, since the table itself
  // may be the stream's own memory.
  if (static_cast<std::size_t>(n) < discarded_.size() && discarded_[static_cast<std::size_t>(n)]) u->right = 0;
  return true;
}

// The unit holds a 16-bit offset from a base shared by its group: with a step of 16, unit 35 adds
// its start to index entry 2.
std::int64_t SelectorDatabase::get_start(std::uint32_t n) const {
  UnitAcoustic u;
  std::uint8_t r[4];
  if (!unit(n, &u) || !unitIndex_.record(n / step_, r)) return -1;
  return static_cast<std::int64_t>(selU32(r, unitIndex_.swapped())) + u.start;
}

// Decodes ascending unit numbers stored as gaps, seven bits per byte with the high group first and
// the top bit set on all but the last byte. Bytes 0x81 0x05 give a gap of 1 * 128 + 5 = 133, so a
// first unit of 134. On false, out may hold the units decoded so far.
bool SelectorDatabase::candidates(std::uint32_t offset, std::uint32_t length, std::vector<std::uint32_t>* out) const {
  out->clear();
  std::uint64_t unitNo = 0;
  std::uint32_t at = offset;
  for (std::uint32_t k = 0; k < length; ++k) {
    std::uint64_t gap = 0;
    for (int groups = 0;; ++groups) {
      std::uint8_t b = 0;
      // A gap may take five bytes at most; a longer one, or the end of the feature data, ends the
      // decoding.
      if (groups >= 5 || !features_.record(at++, &b)) return false;
      gap = (gap << 7) | (b & 0x7F);
      if (!(b & 0x80)) break;
    }
    // Gaps from the previous unit, the first from 0: unit 0 is never a candidate.
    unitNo += gap + 1;
    if (unitNo > units_) return false;
    out->push_back(static_cast<std::uint32_t>(unitNo));
  }
  return true;
}

}  // namespace speech
