/*
 * Delivers recorded units of a voice as 16-bit mono samples, read from a RIFF or an Ogg Vorbis
 * stream. The readers differ only in how get_samples_linear16 decodes. The shared get_diphone
 * calls it, cross-fades the unit with the tail kept from the one before, and then applies voice
 * ratio and speed. Tail and decoder position carry over from call to call, so the order of units
 * matters until reset. Constructors report through the shared error object, which the factory
 * reads to choose a reader.
 */
#include "core/unitsel/AudioIn.h"

#include <tremor/ivorbisfile.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/unitsel/SelectorData.h"

namespace speech {

namespace {

// The resampler's output area: 131072 samples, twice the 65536 it needs as a minimum.
constexpr std::int32_t kResampArea = 0x40000 / 2;
constexpr std::int32_t kResampMinimum = 65536;
// One unit at most (the unit sample buffer of the selector).
constexpr std::int32_t kUnitWork = 65536;

bool readId(BB_DbHndlTag* s, char id[4]) { return BB_dbRead(id, 1, 4, s) == 4; }

}  // namespace

// Adds a base kept once per step units to a 16-bit distance kept per unit. With step 100, unit 250
// gives large[2] + small[250]. The answer is -1 without an index or for a unit beyond it.
std::int64_t WavModulo::pageOf(std::uint32_t i) const {
  if (!present() || i >= small.size() || i / step >= large.size()) return -1;
  return static_cast<std::int64_t>(large[i / step]) + small[i];
}

// ---- RIFF ----

std::int32_t read_riff_chunk(const char id[4], BB_DbHndlTag* stream, bool firstOnly, int* /*type*/) {
  // On success the stream stands at the first byte of the chunk's data, which read_riff_header
  // relies on to find the samples.
  if (!stream) return -1;
  for (;;) {
    char got[4];
    if (!readId(stream, got)) return -1;
    std::uint32_t size = 0;
    std::uint8_t b[4];
    if (BB_dbRead(b, 1, 4, stream) != 4) return -1;
    size = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
    if (std::memcmp(got, id, 4) == 0) {
      if (size > 0x7FFFFFFFu) return -1;
      return static_cast<std::int32_t>(size);
    }
    // With firstOnly the wanted chunk must come next; nothing is skipped to look for it.
    if (firstOnly) return -1;
    // Chunks are padded to an even size.
    const std::uint32_t skip = size + (size & 1);
    if (skip > 0x7FFFFFFFu || BB_dbSeekCurrent(stream, static_cast<std::int32_t>(skip)) != 0) return -1;
  }
}

int get_riff_byte_per_sample(int type) {
  switch (type) {
    case RIFF_PCM16: return 2;
    case RIFF_ALAW:
    case RIFF_MULAW: return 1;
    default: return -1;
  }
}

// Returns the byte offset of the first sample, or -1 with the output arguments untouched. The "fmt
// " chunk must follow "WAVE" directly, while other chunks may stand before "data".
std::int32_t read_riff_header(BB_DbHndlTag* stream, int* type, int* channels, std::int32_t* rate,
                              std::uint32_t* units) {
  if (!stream || BB_dbSeekSet(stream, 0) != 0) return -1;
  char id[4];
  std::uint8_t b[4];
  if (!readId(stream, id) || std::memcmp(id, "RIFF", 4) != 0) return -1;
  if (BB_dbRead(b, 1, 4, stream) != 4) return -1;
  const std::uint64_t riffSize = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint64_t>(b[3]) << 24);
  if (!readId(stream, id) || std::memcmp(id, "WAVE", 4) != 0) return -1;
  const std::int32_t fmtSize = read_riff_chunk("fmt ", stream, true, nullptr);
  if (fmtSize < 16) return -1;
  std::uint8_t f[16];
  if (BB_dbRead(f, 1, 16, stream) != 16) return -1;
  const int tag = f[0] | (f[1] << 8);
  const int ch = f[2] | (f[3] << 8);
  const std::uint32_t r = f[4] | (f[5] << 8) | (f[6] << 16) | (static_cast<std::uint32_t>(f[7]) << 24);
  // A longer format chunk is skipped to its padded end: with 18 bytes, 2 more are passed over.
  if (fmtSize > 16 && BB_dbSeekCurrent(stream, fmtSize - 16 + (fmtSize & 1)) != 0) return -1;
  const std::int32_t dataSize = read_riff_chunk("data", stream, false, nullptr);
  if (dataSize < 0) return -1;
  std::uint32_t offset = 0;
  if (BB_dbTell(stream, &offset) != 0) return -1;
  // The data must end exactly where the RIFF chunk does, so a chunk after it makes the header
  // refused. With samples at offset 44 and 1000 data bytes the RIFF size must be 1036, as 1036 + 8
  // = 44 + 1000.
  if (riffSize + 8 != static_cast<std::uint64_t>(offset) + static_cast<std::uint64_t>(dataSize)) return -1;
  if (type) *type = tag;
  if (channels) *channels = ch;
  if (rate) *rate = static_cast<std::int32_t>(r & 0xFFFF);
  const int bps = get_riff_byte_per_sample(tag);
  // An unknown format tag or zero channels gives 0 units, which also avoids dividing by zero.
  if (units) *units = (bps > 0 && ch > 0) ? static_cast<std::uint32_t>(dataSize) / ch / bps : 0;
  return static_cast<std::int32_t>(offset);
}

// Mu-law bytes are stored inverted, with a bias of 0x84 added before the shift and taken off after
// it. Code 0xFF becomes 0 and yields 132 - 132 = 0; code 0x00 becomes 0xFF and yields -((252 << 7)
// - 132) = -32124.
std::int16_t ulaw2linear(std::uint8_t code) {
  code = static_cast<std::uint8_t>(~code);
  const int sign = code & 0x80;
  const int exponent = (code >> 4) & 0x07;
  const int mantissa = code & 0x0F;
  int sample = ((mantissa << 3) + 0x84) << exponent;
  sample -= 0x84;
  return static_cast<std::int16_t>(sign ? -sample : sample);
}

// Widens in place: the codes lie packed in the first count bytes, and the buffer must have room
// for count 16-bit samples. PCM16 data is left as it is.
void convert_buffer_to_linear16(std::int16_t* buffer, std::int32_t count, int type) {
  if (!buffer || count <= 0 || (type != RIFF_ALAW && type != RIFF_MULAW)) return;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(buffer);
  // From the end backwards: sample i overwrites bytes 2i and 2i+1, which are read later only when
  // they belong to samples at or after i.
  for (std::int32_t i = count - 1; i >= 0; --i) {
    const std::uint8_t code = bytes[i];
    buffer[i] = type == RIFF_ALAW ? alaw2linear(code) : ulaw2linear(code);
  }
}

// ---- the cross-fade, speed and voice stage ----

int AudioInOla::init(int milliseconds) {
  // The overlap is rounded up to whole samples and then to an even number: 6 ms at 22050 Hz gives
  // 133, then 134. rate_ must be set before this runs.
  std::int32_t o = (milliseconds * static_cast<std::int32_t>(rate_) + 999) / 1000;
  if (o & 1) ++o;
  overlap_ = o;
  tail_.assign(static_cast<std::size_t>(o), 0);
  ramp_.resize(static_cast<std::size_t>(o));
  // The ramp rises from 0 in 16.16 fixed point. Entry i and its mirror o - 1 - i add up to less
  // than 65536, so the cross-fade cannot leave the 16-bit range.
  for (std::int32_t i = 0; i < o; ++i) ramp_[static_cast<std::size_t>(i)] = (i * 65536) / o;
  // Holds the largest unit together with the tail that is read after it.
  work_.assign(kUnitWork + static_cast<std::size_t>(o), 0);
  memory_ += static_cast<std::int32_t>(tail_.size() * 2 + ramp_.size() * 4 + work_.size() * 2);
  if (BB_Picola_init(&picola_, rate_) != 0) {
    errors_->set(-1);
    return -1;
  }
  resampArea_.assign(kResampArea, 0);
  memory_ += kResampArea * 2;
  if (BB_Resamp_Init(&resamp_, kResampMinimum, resampArea_.data(), kResampArea) != 0) {
    errors_->set(-1);
    return -1;
  }
  BB_Resamp_SetRatio(&resamp_, 100);
  reset();
  BB_Picola_Reset(&picola_);
  BB_Resamp_reset(&resamp_);
  return 0;
}

// The next unit then counts as the first one: it seeks, and no old tail is mixed into it.
void AudioInOla::reset() {
  tailKept_ = false;
  firstRead_ = true;
}

int AudioInOla::set_pitchRatio(int percent) {
  pitchRatio_ = percent;
  return 0;
}

int AudioInOla::set_speedRatio(int percent) {
  if (percent <= 0) return -3;
  speed_ = percent;
  // PICOLA takes output over input, the inverse of speed: speed 200 becomes ratio 50.
  BB_Picola_SetRatio(&picola_, 10000 / percent);
  if (percent == 100) BB_Picola_Reset(&picola_);
  return 0;
}

// The speed is worked back from the ratio PICOLA holds, so rounding can show: a ratio of 33, as
// computed for speed 300, reads as 303.
int AudioInOla::get_speedRatio() const {
  const std::int32_t r = BB_Picola_GetRatio(&picola_);
  return r > 0 ? 10000 / r : speed_;
}

int AudioInOla::set_voicePitchSpan(int span) {
  span_ = static_cast<std::int16_t>(span);
  return 0;
}

int AudioInOla::set_voiceRatio(int percent) {
  if (percent <= 0) return -3;
  BB_Resamp_SetRatio(&resamp_, percent);
  return 0;
}

int AudioInOla::get_voiceRatio() const { return BB_Resamp_GetRatio(&resamp_); }

int AudioInOla::set_ctrl(const std::uint16_t* record) {
  if (!record) return 0;
  // The first word counts the words after it. It is capped at 40, and the stored copy gets the
  // capped count so that the two agree.
  const std::uint16_t n = std::min<std::uint16_t>(record[0], 40);
  ctrl_.assign(record, record + 1 + n);
  ctrl_[0] = n;
  return 0;
}

// Returns the number of samples written to out, or -13 on failure. The returned count leaves out
// the tail, but capacity must cover length plus tail on both paths.
std::int32_t AudioInOla::get_diphone(std::int16_t* out, std::int32_t capacity, std::int32_t first, std::int32_t length,
                                     bool keepTail, std::int32_t* position, std::int32_t pitch, std::int32_t nextPitch,
                                     std::int32_t unit) {
  if (!out || length < 0) {
    errors_->set(-13);
    return -13;
  }
  const std::int32_t total = length + (keepTail ? overlap_ : 0);
  const int voice = get_voiceRatio();
  // With neither speed nor voice changed the unit is decoded straight into the caller's buffer;
  // otherwise work_ holds it first.
  const bool direct = speed_ == 100 && voice == 100;
  // Limits handed to PICOLA. With span 10, pitch 100 and next pitch 110, g is 10 + 5 = 15, lower
  // is 105 - 15 = 90 and upper is 100 + 30 = 130.
  const std::int32_t g = span_ + std::abs(pitch - nextPitch) / 2;
  const std::int32_t lower = (pitch + nextPitch) / 2 - g;
  const std::int32_t upper = pitch + 2 * g;

  std::int16_t* buf = direct ? out : work_.data();
  const std::int32_t room = direct ? capacity : static_cast<std::int32_t>(work_.size());
  if (total > room || total > capacity) {
    errors_->set(-13);
    return -13;
  }
  // Reading a tail moves the decoder past the unit's end, so the next unit must seek. Without a
  // tail an Ogg stream simply reads on, and so the next unit has to begin where this one ended.
  const bool seek = tailKept_ || firstRead_;
  firstRead_ = false;
  if (get_samples_linear16(buf, first, total, unit, seek) != total) {
    errors_->set(-13);
    return -13;
  }
  if (tailKept_) {
    // A unit shorter than the overlap is faded over the samples it has.
    const std::int32_t o = std::min(overlap_, total);
    for (std::int32_t i = 0; i < o; ++i) {
      // The new unit fades in while the old tail fades out. Two products near 65535 * 32767 would
      // overflow 32 bits when added, hence the 64-bit sum.
      const std::int64_t x = static_cast<std::int64_t>(ramp_[static_cast<std::size_t>(i)]) * buf[i] +
                             static_cast<std::int64_t>(ramp_[static_cast<std::size_t>(overlap_ - 1 - i)]) *
                                 tail_[static_cast<std::size_t>(i)];
      buf[i] = static_cast<std::int16_t>(x >> 16);
    }
  }
  // The tail after the unit's own samples goes into the next unit's cross-fade.
  tailKept_ = keepTail;
  // The tail is saved before resampling and PICOLA, so the next fade joins unprocessed samples on
  // both sides.
  if (keepTail) std::copy(buf + length, buf + length + overlap_, tail_.begin());
  if (direct) return length;

  std::int16_t* src = buf;
  std::int32_t srcLength = length;
  // PICOLA's own ratio, output over input in percent.
  int ratio = 10000 / speed_;
  if (voice != 100) {
    // Resampling changes the length with the pitch; PICOLA then brings it to the speed asked for.
    std::int32_t consumed = length;
    srcLength = BB_Resamp_process(&resamp_, buf, &consumed);
    src = resampArea_.data();
    int v = voice;
    // Voice 50 at speed 50 gives 50 * 200 = 10000. v then becomes 51 and the ratio 102 instead of
    // 100, so PICOLA still runs for this unit.
    if (v * ratio == 10000 && v != 99) v = voice + 1;
    ratio = v * ratio / 100;
    BB_Picola_SetRatio(&picola_, ratio);
  }
  // No change of length is left to make, so the samples are copied, cut to the caller's capacity.
  if (ratio == 100) {
    const std::int32_t n = std::min(srcLength, capacity);
    std::copy(src, src + n, out);
    return n;
  }
  // The position moves with the stretched samples: 1000 at ratio 50 becomes 500.
  if (position) *position = static_cast<std::int32_t>(static_cast<std::int64_t>(*position) * ratio / 100);
  BB_IOBuffer_Def(&picola_.in, src, srcLength);
  BB_IOBuffer_Def(&picola_.out, out, capacity);
  std::int32_t written = 0;
  // One step per call; every step takes samples of the input or of the work buffer, so the steps end.
  for (std::int32_t guard = 0; guard <= srcLength + 1280; ++guard) {
    std::int32_t done = 1;
    written += BB_Picola_process(&picola_, &done, lower, upper);
    if (done || picola_.in.position >= picola_.in.length || picola_.out.position >= picola_.out.length) break;
  }
  // The position in the output buffer is the count returned, in place of the sum of the steps.
  written = picola_.out.position;
  // The voice branch may have set a combined ratio. The speed's own ratio goes back in, because
  // get_speedRatio and later units at voice 100 depend on it.
  BB_Picola_SetRatio(&picola_, 10000 / speed_);
  return written;
}

// ---- RIFF reader ----

AudioInFile::AudioInFile(BB_DbIdTag* db, CatchErrors* errors, int overlapMs) : AudioInOla(errors) {
  kind_ = AUDIOIN_RIFF;
  stream_ = db ? BB_dbOpen(db, 1) : nullptr;
  if (!stream_) {
    errors_->set(-12);
    return;
  }
  char id[4];
  if (!readId(stream_, id) || (std::memcmp(id, "RIFF", 4) != 0 && std::memcmp(id, "RHDE", 4) != 0)) {
    // Error 1 means that the stream is not of this format, as opposed to the negative codes for a
    // stream that cannot be used. The stream is closed here so that it can be opened anew.
    errors_->error = 1;
    BB_dbClose(stream_);
    stream_ = nullptr;
    return;
  }
  if (std::memcmp(id, "RHDE", 4) == 0) {
    // Scrambled headers stay unread.
    kind_ = AUDIOIN_RIFF_PROTECTED;
    protected_ = true;
    errors_->set(-8);
    return;
  }
  int channels = 0;
  std::int32_t rate = 0;
  dataOffset_ = read_riff_header(stream_, &type_, &channels, &rate, &units_);
  bytesPerSample_ = get_riff_byte_per_sample(type_);
  // Only mono in a known sample format is accepted. On refusal init does not run, and the
  // destructor closes the stream.
  if (dataOffset_ < 0 || bytesPerSample_ < 0 || channels != 1 || rate <= 0) {
    errors_->set(-8);
    return;
  }
  rate_ = static_cast<std::uint16_t>(rate);
  init(overlapMs);
}

AudioInFile::~AudioInFile() {
  if (stream_) BB_dbClose(stream_);
}

std::int32_t AudioInFile::get_samples_linear16(std::int16_t* buffer, std::int32_t first, std::int32_t count,
                                               std::int32_t /*unit*/, bool /*seek*/) {
  if (!stream_ || !buffer || first < 0 || count <= 0) return 0;
  // Bytes after the data chunk are not samples: a unit that runs past it is not delivered whole.
  if (static_cast<std::uint32_t>(first) >= units_) return 0;
  count = static_cast<std::int32_t>(std::min<std::int64_t>(count, static_cast<std::int64_t>(units_) - first));
  const std::int64_t at = dataOffset_ + static_cast<std::int64_t>(first) * bytesPerSample_;
  if (at > 0x7FFFFFFF || BB_dbSeekSet(stream_, static_cast<std::int32_t>(at)) != 0) return 0;
  std::int32_t got = 0;
  // PCM16 is put together from bytes, low byte first, so the host's byte order does not matter.
  if (bytesPerSample_ == 2) {
    std::vector<std::uint8_t> raw(static_cast<std::size_t>(count) * 2);
    got = BB_dbRead(raw.data(), 2, count, stream_);
    for (std::int32_t i = 0; i < got; ++i)
      buffer[i] = static_cast<std::int16_t>(raw[2 * static_cast<std::size_t>(i)] |
                                            (raw[2 * static_cast<std::size_t>(i) + 1] << 8));
  } else {
    // The codes fill the front half of the caller's buffer and are then widened in place.
    got = BB_dbRead(buffer, 1, count, stream_);
    convert_buffer_to_linear16(buffer, got, type_);
  }
  return got < 0 ? 0 : got;
}

// ---- Ogg reader ----

namespace {

// Follows fread's contract for the decoder: a count of items, with a failure turned into 0.
size_t oggRead(void* ptr, size_t size, size_t nmemb, void* source) {
  auto* s = static_cast<BB_DbHndlTag*>(source);
  if (size == 0 || nmemb > 0x7FFFFFFF) return 0;
  const std::int32_t n = BB_dbRead(ptr, static_cast<std::int32_t>(size), static_cast<std::int32_t>(nmemb), s);
  return n < 0 ? 0 : static_cast<size_t>(n);
}

int oggSeek(void* source, ogg_int64_t offset, int whence) {
  auto* s = static_cast<BB_DbHndlTag*>(source);
  // Stream offsets are 32-bit here, so a farther seek is refused rather than cut.
  if (offset > 0x7FFFFFFF || offset < -0x7FFFFFFF) return -1;
  const auto o = static_cast<std::int32_t>(offset);
  int r = BB_DB_FAIL;
  switch (whence) {
    case SEEK_SET: r = BB_dbSeekSet(s, o); break;
    case SEEK_CUR: r = BB_dbSeekCurrent(s, o); break;
    case SEEK_END: r = BB_dbSeekEnd(s, o); break;
    default: break;
  }
  return r == 0 ? 0 : -1;
}

// The stream belongs to the reader, which closes it itself.
int oggClose(void*) { return 0; }

long oggTell(void* source) {
  std::uint32_t at = 0;
  return BB_dbTell(static_cast<BB_DbHndlTag*>(source), &at) == 0 ? static_cast<long>(at) : -1;
}

}  // namespace

AudioInOgg::AudioInOgg(BB_DbIdTag* db, CatchErrors* errors, int overlapMs) : AudioInOla(errors) {
  kind_ = AUDIOIN_OGG;
  stream_ = db ? BB_dbOpen(db, 1) : nullptr;
  if (!stream_) {
    errors_->set(-12);
    return;
  }
  char id[4];
  if (!readId(stream_, id) || std::memcmp(id, "OggS", 4) != 0) {
    errors_->error = 1;
    BB_dbClose(stream_);
    stream_ = nullptr;
    return;
  }
  // The decoder seeks all over the file, from its end too: a file, a mapped file or a memory block of
  // known size serves (a mapped file's type byte has neither the file nor the bounded bit).
  const std::uint8_t type = BB_dbGetMemType(stream_);
  // Seeking to the end doubles as the test for a known size. It moves the stream, which is one
  // reason for the rewind to 0 further down.
  const bool sizedMemory = (type & 0x0E) == 0x0C && BB_dbSeekEnd(stream_, 0) == 0;
  if ((type & 0x12) == 0 && !sizedMemory) {
    errors_->set(-5);
    return;
  }
  if (BB_dbSeekSet(stream_, 0) != 0) {
    errors_->set(-8);
    return;
  }
  vf_ = std::make_unique<OggVorbis_File>();
  const ov_callbacks callbacks{oggRead, oggSeek, oggClose, oggTell};
  if (ov_open_callbacks(stream_, vf_.get(), nullptr, 0, callbacks) != 0) {
    vf_.reset();
    errors_->set(-8);
    return;
  }
  // Marks the decoder as needing ov_clear; a failed open never gets here and drops vf_ instead.
  open_ = true;
  const vorbis_info* info = ov_info(vf_.get(), -1);
  if (!info || info->channels != 1 || info->rate <= 0 || info->rate > 0xFFFF) {
    errors_->set(-8);
    return;
  }
  rate_ = static_cast<std::uint16_t>(info->rate);
  memory_ += static_cast<std::int32_t>(sizeof(OggVorbis_File));
  init(overlapMs);
}

AudioInOgg::~AudioInOgg() {
  // The decoder goes first because it still refers to stream_, which its close callback leaves
  // open.
  if (open_) ov_clear(vf_.get());
  if (stream_) BB_dbClose(stream_);
}

int AudioInOgg::load_binary_aux(DataInHandler* in) {
  if (!in || !open_) return -8;
  const std::uint32_t serial = in->readU32();
  // The index holds byte positions within one particular file, so the serial number of the Ogg
  // stream must match before it is used.
  if (static_cast<std::uint32_t>(ov_serialnumber(vf_.get(), 0)) != serial) {
    errors_->set(-14);
    return -14;
  }
  WavModulo index;
  index.units = in->readU32();
  index.step = in->readU16();
  in->align32();
  if (index.step == 0 || in->failed()) {
    errors_->set(-9);
    return -9;
  }
  // One base per started group: 250 units with step 100 need 250 / 100 + 1 = 3 entries.
  const std::uint64_t largeCount = index.units / index.step + 1ull;
  if (largeCount > (1u << 24) || index.units > (1u << 24)) {
    errors_->set(-9);
    return -9;
  }
  // The input must really hold both tables before memory is taken for them, so a wrong count fails
  // early.
  if (!in->holds(in->ftell(), largeCount * 4 + index.units * 2ull)) {
    errors_->set(-9);
    return -9;
  }
  index.large.resize(largeCount);
  for (auto& v : index.large) v = in->readU32();
  index.small.resize(index.units);
  for (auto& v : index.small) v = in->readU16();
  if (in->failed()) {
    errors_->set(-9);
    return -9;
  }
  memory_ += static_cast<std::int32_t>(index.large.size() * 4 + index.small.size() * 2);
  // The index is taken over only when complete; after a failure the previous one stays in force.
  index_ = std::move(index);
  return 0;
}

bool AudioInOgg::exactSeek(std::int64_t sample) { return open_ && ov_pcm_seek(vf_.get(), sample) >= 0; }

std::int32_t AudioInOgg::get_samples_linear16(std::int16_t* buffer, std::int32_t first, std::int32_t count,
                                              std::int32_t unit, bool seek) {
  if (!open_ || !buffer || count <= 0 || first < 0) return 0;
  if (seek) {
    const std::int64_t page = index_.present() && unit >= 0 ? index_.pageOf(static_cast<std::uint32_t>(unit)) : -1;
    bool placed = false;
    if (page >= 0 && ov_raw_seek(vf_.get(), page) == 0) {
      // The page starts at or before the unit: decode and drop what comes before its first sample.
      std::int64_t at = ov_pcm_tell(vf_.get());
      // A page that starts after the wanted sample is of no use, since decoding only runs forward;
      // the sample seek below then takes over.
      if (at >= 0 && at <= first) {
        std::int16_t scratch[1024];
        while (at < first) {
          // ov_read counts bytes, two per mono sample. Asking for no more than the remaining
          // distance keeps the decoder from running past first.
          const int want = static_cast<int>(std::min<std::int64_t>(first - at, 1024)) * 2;
          int bitstream = 0;
          const long n = ov_read(vf_.get(), reinterpret_cast<char*>(scratch), want, &bitstream);
          if (n <= 0) return 0;
          at += n / 2;
        }
        placed = true;
      }
    }
    if (!placed && ov_pcm_seek(vf_.get(), first) < 0) return 0;
  }
  std::int32_t bytes = 0;
  const std::int32_t want = count * 2;
  auto* out = reinterpret_cast<char*>(buffer);
  while (bytes < want) {
    int bitstream = 0;
    // ov_read may deliver less than asked for, so the loop goes on until the buffer is full. The
    // end of the stream or an error leaves a short count, which get_diphone treats as a failure.
    const long n = ov_read(vf_.get(), out + bytes, want - bytes, &bitstream);
    if (n <= 0) break;
    bytes += static_cast<std::int32_t>(n);
  }
  return bytes / 2;
}

// ---- factory ----

std::unique_ptr<AudioInHandler> AudioInHandler::audio_constructor(BB_DbIdTag* db, CatchErrors* errors) {
  if (!errors) return nullptr;
  {
    auto ogg = std::make_unique<AudioInOgg>(db, errors, 6);
    // The error must be 0 when the factory is called, as a leftover code would make a good reader
    // look failed.
    if (errors->error == 0) return ogg;
  }
  // Only "not this format" leads on to the RIFF reader. Any other code means that the stream was
  // Ogg or could not be opened, and it stays for the caller.
  if (errors->error != 1) return nullptr;
  errors->error = 0;
  {
    auto riff = std::make_unique<AudioInFile>(db, errors, 6);
    if (errors->error == 0) return riff;
  }
  // Neither reader knew the format, so the internal 1 is turned into an error code for the caller.
  if (errors->error == 1) errors->error = -8;
  return nullptr;
}

}  // namespace speech
