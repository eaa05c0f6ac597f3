/*
 * Turns the bytes of CAF, AIFF and WAV files into a PcmAudio, writes one back, and mixes one down
 * to mono. On the way in, ReadPcmAudioFile loads the file, ParsePcmAudio picks a parser by the
 * leading tags, and the parser walks the chunks until the sound data, where finish() checks the
 * format. On the way out, PcmAudioFileWriter::create checks the format with the same finish() and
 * opens a temporary file; each append adds data and rewrites the header from dataBytes_, and
 * close() moves the file into place only if no write failed. A first failure sticks in failed_ and
 * error_.
 */
#include "audio/AudioFileIO.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "ns/DiskFaults.h"
#include "ns/FileManager.h"
#include "ns/HomeFiles.h"
#include "ns/RegularFile.h"

namespace audio {

// Checks nothing: finish() judges the values later. Frame size follows from channels and bits, so
// 16-bit stereo gives 2 * (16 / 8) = 4 bytes.
AudioStreamBasicDescription LinearPCMFormat(double sampleRate, std::uint32_t channels, std::uint32_t bits,
                                            bool bigEndian, bool isFloat) {
  AudioStreamBasicDescription f;
  f.mSampleRate = sampleRate;
  f.mFormatID = kAudioFormatLinearPCM;
  f.mFormatFlags = kAudioFormatFlagIsPacked | (isFloat ? kAudioFormatFlagIsFloat : kAudioFormatFlagIsSignedInteger) |
                   (bigEndian ? kAudioFormatFlagIsBigEndian : 0);
  f.mBitsPerChannel = bits;
  f.mChannelsPerFrame = channels;
  f.mBytesPerFrame = channels * (bits / 8);
  f.mBytesPerPacket = f.mBytesPerFrame;
  f.mFramesPerPacket = 1;
  return f;
}

namespace {

// Rates outside these are no audio any reader of ours plays; the floor also bounds a rate change.
constexpr double kMinSampleRate = 1000.0;
constexpr double kMaxSampleRate = 1000000.0;
constexpr std::uint32_t kMaxChannels = 32;

// A view over bytes it does not own, with no bounds checks: the caller must know that the whole
// field lies inside `size` before reading it.
struct Reader {
  const std::uint8_t* p;
  std::size_t size;
  std::uint32_t be32(std::size_t at) const {
    return (std::uint32_t{p[at]} << 24) | (std::uint32_t{p[at + 1]} << 16) | (std::uint32_t{p[at + 2]} << 8) |
           p[at + 3];
  }
  std::uint32_t le32(std::size_t at) const {
    return (std::uint32_t{p[at + 3]} << 24) | (std::uint32_t{p[at + 2]} << 16) | (std::uint32_t{p[at + 1]} << 8) |
           p[at];
  }
  std::uint16_t be16(std::size_t at) const { return static_cast<std::uint16_t>((p[at] << 8) | p[at + 1]); }
  std::uint16_t le16(std::size_t at) const { return static_cast<std::uint16_t>((p[at + 1] << 8) | p[at]); }
  std::uint64_t be64(std::size_t at) const { return (std::uint64_t{be32(at)} << 32) | be32(at + 4); }
};

// Appends the low `bytes` bytes of v, highest first, and drops anything above them: 0x1234 in 2
// bytes becomes 12 34.
void putBE(std::vector<std::uint8_t>& out, std::uint64_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void putLE(std::vector<std::uint8_t>& out, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void putTag(std::vector<std::uint8_t>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

// 80-bit IEEE extended, as AIFF keeps its sample rate.
void putExtended(std::vector<std::uint8_t>& out, double v) {
  // For 44100, frexp gives 44100/65536 and exponent 16, so the stored exponent is 16 - 1 + 16383 =
  // 16398 and the mantissa is 0xAC44 followed by 48 zero bits. The format keeps its leading 1
  // explicitly, which m >= 0.5 provides. v must be positive; the range check in finish() sees to
  // that.
  int exponent = 0;
  double m = std::frexp(v, &exponent);  // v = m * 2^exponent, 0.5 <= m < 1
  std::uint64_t mantissa = static_cast<std::uint64_t>(std::ldexp(m, 64));
  putBE(out, static_cast<std::uint64_t>(exponent - 1 + 16383), 2);
  putBE(out, mantissa, 8);
}
// The mantissa is read as a 64-bit integer though its point sits after the top bit, hence the
// further 63. For 44100: 16398 - 16383 - 63 = -48, and 0xAC44 shifted up by 48 bits comes back
// down to 44100.
double readExtended(const Reader& r, std::size_t at) {
  const int exponent = (r.be16(at) & 0x7fff) - 16383 - 63;
  return std::ldexp(static_cast<double>(r.be64(at + 2)), exponent);
}

// Returns false in every case, so a caller can report and leave in one statement. Either pointer
// may be null.
bool fail(std::string* error, std::int32_t* status, const std::string& why, std::int32_t code) {
  if (error) *error = why;
  if (status) *status = code;
  return false;
}

// Checks the description and cuts the data to whole frames.
bool finish(PcmAudio* out, std::string* error, std::int32_t* status) {
  AudioStreamBasicDescription& f = out->format;
  const bool isFloat = f.mFormatFlags & kAudioFormatFlagIsFloat;
  // Written as a negated range so that a NaN rate, which fails both comparisons, is refused too.
  if (!(f.mSampleRate >= kMinSampleRate && f.mSampleRate <= kMaxSampleRate))
    return fail(error, status, "sample rate out of range", kAudioFileUnsupportedDataFormatError);
  if (f.mChannelsPerFrame < 1 || f.mChannelsPerFrame > kMaxChannels)
    return fail(error, status, "channel count out of range", kAudioFileUnsupportedDataFormatError);
  const std::uint32_t b = f.mBitsPerChannel;
  // Float comes in 32 bits only. sampleAt relies on this, as it collects a sample in a 32-bit
  // integer.
  if (isFloat ? b != 32 : (b != 8 && b != 16 && b != 24 && b != 32))
    return fail(error, status, "unsupported sample size", kAudioFileUnsupportedDataFormatError);
  f.mFormatID = kAudioFormatLinearPCM;
  f.mFormatFlags |= kAudioFormatFlagIsPacked;
  // The layout is derived again here rather than taken from the file. It cannot be zero after the
  // checks above, so the division below is defined.
  f.mBytesPerFrame = f.mChannelsPerFrame * (b / 8);
  f.mBytesPerPacket = f.mBytesPerFrame;
  f.mFramesPerPacket = 1;
  // With 4-byte frames, 10 bytes are cut to 10 / 4 * 4 = 8.
  out->bytes.resize(out->bytes.size() / f.mBytesPerFrame * f.mBytesPerFrame);
  if (status) *status = 0;
  return true;
}

// Walks chunks of a 4-byte type, an 8-byte signed size and a body. The description must come
// before the data, and the walk ends at the first data chunk; chunks of other types are skipped.
bool parseCAF(const Reader& r, PcmAudio* out, std::string* error, std::int32_t* status) {
  if (r.size < 8 || r.be16(4) != 1) return fail(error, status, "unsupported CAF version", kAudioFileInvalidFileError);
  std::size_t at = 8;
  bool haveDesc = false;
  while (at + 12 <= r.size) {
    const std::uint32_t type = r.be32(at);
    const std::int64_t declared = static_cast<std::int64_t>(r.be64(at + 4));
    at += 12;
    const std::size_t left = r.size - at;
    // A data size of -1 means the sound runs to the end of the file. This must be tested before
    // the check below, which refuses negative sizes.
    if (type == fourCC("data") && declared == -1) {
      if (!haveDesc || left < 4)
        return fail(error, status, "CAF data before its description", kAudioFileInvalidFileError);
      // The first 4 bytes of the data chunk are its edit count, not sound.
      out->bytes.assign(r.p + at + 4, r.p + r.size);
      return finish(out, error, status);
    }
    // The sign is tested before the cast, since a negative size would turn into a huge unsigned
    // one. Past this point the body is known to lie inside the buffer.
    if (declared < 0 || static_cast<std::uint64_t>(declared) > left)
      return fail(error, status, "CAF chunk runs past the end", kAudioFileInvalidFileError);
    const std::size_t size = static_cast<std::size_t>(declared);
    if (type == fourCC("desc")) {
      if (size < 32) return fail(error, status, "short CAF description", kAudioFileInvalidFileError);
      // The rate is a big-endian double: be64 puts its bits in the host's order and memcpy
      // reinterprets them without an aliasing cast.
      std::uint64_t bits = r.be64(at);
      double rate;
      std::memcpy(&rate, &bits, sizeof rate);
      if (r.be32(at + 8) != kAudioFormatLinearPCM)
        return fail(error, status, "CAF data is not linear PCM", kAudioFileUnsupportedDataFormatError);
      // In the file, bit 0 means float and bit 1 means little-endian. Our own flag word uses bit 1
      // for big-endian, so that bit is inverted below and the word cannot be copied over.
      const std::uint32_t flags = r.be32(at + 12);
      if (r.be32(at + 20) != 1)
        return fail(error, status, "CAF packets of several frames", kAudioFileUnsupportedDataFormatError);
      const std::uint32_t channels = r.be32(at + 24), sampleBits = r.be32(at + 28);
      out->format = LinearPCMFormat(rate, channels, sampleBits, !(flags & 2), flags & 1);
      // Refuses samples padded to a wider slot: 24-bit stereo must take 2 * 3 = 6 bytes a packet,
      // so 8 is turned down.
      if (r.be32(at + 16) != channels * (sampleBits / 8))
        return fail(error, status, "CAF packet size does not match the frame", kAudioFileUnsupportedDataFormatError);
      haveDesc = true;
    } else if (type == fourCC("data")) {
      if (!haveDesc || size < 4)
        return fail(error, status, "CAF data before its description", kAudioFileInvalidFileError);
      out->bytes.assign(r.p + at + 4, r.p + at + size);
      return finish(out, error, status);
    }
    // CAF chunks follow each other without a pad byte, unlike those of AIFF and WAV.
    at += size;
  }
  return fail(error, status, "CAF file without data", kAudioFileInvalidFileError);
}

bool parseAIFF(const Reader& r, PcmAudio* out, std::string* error, std::int32_t* status) {
  const bool aifc = r.be32(8) == fourCC("AIFC");
  std::size_t at = 12;
  bool haveComm = false;
  bool little = false;
  while (at + 8 <= r.size) {
    const std::uint32_t type = r.be32(at), size = r.be32(at + 4);
    at += 8;
    // Compared by subtraction, so a huge size cannot wrap the sum; the loop condition keeps `at`
    // within r.size.
    if (size > r.size - at) return fail(error, status, "AIFF chunk runs past the end", kAudioFileInvalidFileError);
    if (type == fourCC("COMM")) {
      // The 18 bytes are channels (2), frame count (4), bits (2) and the extended rate (10); AIFC
      // puts a 4-byte compression type after them.
      if (size < 18 || (aifc && size < 22))
        return fail(error, status, "short AIFF COMM chunk", kAudioFileInvalidFileError);
      if (aifc) {
        const std::uint32_t compression = r.be32(at + 18);
        // "sowt" is plain PCM with its bytes in little-endian order, so only the byte order
        // changes.
        if (compression == fourCC("sowt"))
          little = true;
        else if (compression != fourCC("NONE"))
          return fail(error, status, "compressed AIFF data", kAudioFileUnsupportedDataFormatError);
      }
      // The frame count stored at offset 2 is not used: the length comes from the SSND chunk.
      out->format = LinearPCMFormat(readExtended(r, at + 8), r.be16(at), r.be16(at + 6), !little);
      haveComm = true;
    } else if (type == fourCC("SSND")) {
      if (!haveComm || size < 8)
        return fail(error, status, "AIFF sound before its COMM chunk", kAudioFileInvalidFileError);
      // Sound starts `offset` bytes after the two 4-byte fields that open the chunk. The size
      // check above keeps size - 8 from wrapping below zero.
      const std::uint32_t offset = r.be32(at);
      if (offset > size - 8) return fail(error, status, "AIFF sound offset past its chunk", kAudioFileInvalidFileError);
      out->bytes.assign(r.p + at + 8 + offset, r.p + at + size);
      // 8-bit AIFF samples are signed, as our description says.
      return finish(out, error, status);
    }
    // Chunks start at even offsets: a body of 5 bytes is followed by a pad byte its size does not
    // count, so the walk moves 6.
    at += size + (size & 1);
  }
  return fail(error, status, "AIFF file without sound", kAudioFileInvalidFileError);
}

bool parseWAV(const Reader& r, PcmAudio* out, std::string* error, std::int32_t* status) {
  std::size_t at = 12;
  bool haveFmt = false;
  while (at + 8 <= r.size) {
    // Sizes are little-endian, but tags are characters in file order, so they are read big-endian
    // to match fourCC.
    const std::uint32_t type = r.be32(at), size = r.le32(at + 4);
    at += 8;
    if (size > r.size - at) return fail(error, status, "WAV chunk runs past the end", kAudioFileInvalidFileError);
    if (type == fourCC("fmt ")) {
      if (size < 16) return fail(error, status, "short WAV fmt chunk", kAudioFileInvalidFileError);
      std::uint16_t tag = r.le16(at);
      // 0xFFFE marks an extensible header, where the real format tag is the first two bytes of the
      // sub-format at offset 24. With a chunk too short to hold it, the tag stays 0xFFFE and is
      // refused below.
      if (tag == 0xFFFE && size >= 26) tag = r.le16(at + 24);
      if (tag != 1 && tag != 3) return fail(error, status, "WAV data is not PCM", kAudioFileUnsupportedDataFormatError);
      const std::uint32_t bits = r.le16(at + 14);
      out->format = LinearPCMFormat(r.le32(at + 4), r.le16(at + 2), bits, false, tag == 3);
      // 8-bit WAV samples are unsigned.
      if (tag == 1 && bits == 8) out->format.mFormatFlags &= ~kAudioFormatFlagIsSignedInteger;
      haveFmt = true;
    } else if (type == fourCC("data")) {
      if (!haveFmt) return fail(error, status, "WAV data before its fmt chunk", kAudioFileInvalidFileError);
      out->bytes.assign(r.p + at, r.p + at + size);
      return finish(out, error, status);
    }
    at += size + (size & 1);
  }
  return fail(error, status, "WAV file without data", kAudioFileInvalidFileError);
}

// Gives one sample scaled to -1..1. The format must have passed finish(), and `s` must have a
// whole sample behind it.
double sampleAt(const std::uint8_t* s, const AudioStreamBasicDescription& f) {
  const std::uint32_t bytes = f.mBitsPerChannel / 8;
  const bool big = f.mFormatFlags & kAudioFormatFlagIsBigEndian;
  std::uint32_t v = 0;
  // Gathers the bytes from most to least significant, whichever order the file uses.
  for (std::uint32_t i = 0; i < bytes; ++i) v = (v << 8) | s[big ? i : bytes - 1 - i];
  if (f.mFormatFlags & kAudioFormatFlagIsFloat) {
    float x;
    std::memcpy(&x, &v, sizeof x);
    // NaN and infinities become silence, so one bad sample cannot spoil the channel sum.
    return std::isfinite(x) ? std::fmax(-1.0, std::fmin(1.0, x)) : 0.0;
  }
  const double full = std::ldexp(1.0, static_cast<int>(f.mBitsPerChannel) - 1);
  // Unsigned samples centre on half scale: for 8 bits, 128 gives 0 and 0 gives -1.
  if (!(f.mFormatFlags & kAudioFormatFlagIsSignedInteger)) return (static_cast<double>(v) - full) / full;
  std::int64_t sv = v;
  // Sign extension by hand: 16-bit 0xFFFF is 65535 - 65536 = -1. It is done in 64 bits because
  // 32-bit samples subtract 2^32.
  if (v & (std::uint32_t{1} << (f.mBitsPerChannel - 1))) sv -= std::int64_t{1} << f.mBitsPerChannel;
  return static_cast<double>(sv) / full;
}

}  // namespace

// *out is reset first, but a failing parse may leave it partly filled, so its contents count only
// when this returns true.
bool ParsePcmAudio(const std::uint8_t* data, std::size_t size, PcmAudio* out, std::string* error,
                   std::int32_t* status) {
  *out = PcmAudio{};
  Reader r{data, size};
  if (size >= 8 && r.be32(0) == fourCC("caff")) {
    out->fileType = kAudioFileCAFType;
    return parseCAF(r, out, error, status);
  }
  if (size >= 12 && r.be32(0) == fourCC("FORM") && (r.be32(8) == fourCC("AIFF") || r.be32(8) == fourCC("AIFC"))) {
    // AIFC is recorded as AIFF as well. Little-endian AIFC can thus be read, but create() refuses
    // that type and format together.
    out->fileType = kAudioFileAIFFType;
    return parseAIFF(r, out, error, status);
  }
  if (size >= 12 && r.be32(0) == fourCC("RIFF") && r.be32(8) == fourCC("WAVE")) {
    out->fileType = kAudioFileWAVEType;
    return parseWAV(r, out, error, status);
  }
  return fail(error, status, "not a CAF, AIFF or WAV file", kAudioFileUnsupportedFileTypeError);
}

bool ReadPcmAudioFile(const std::string& path, PcmAudio* out, std::string* error, std::int32_t* status) {
  // Never waiting on a FIFO put in the file's place.
  struct stat st {};
  const int fd = ns::openRegularFile(path, &st);
  if (fd < 0) return fail(error, status, "cannot open " + path, kAudioFileFileNotFoundError);
  // One read of the whole file: a byte at a time through stream iterators was most of a test's own time
  // in the sanitizer builds.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(st.st_size));
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    // read() may return less than asked or be interrupted by a signal, so the loop goes on until
    // the size seen at opening is reached. A file that has shrunk since ends the loop early and is
    // refused below.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (got != bytes.size()) return fail(error, status, "cannot read " + path, kAudioFileUnspecifiedError);
  return ParsePcmAudio(bytes.data(), bytes.size(), out, error, status);
}

std::vector<std::int16_t> PcmAudioToMono16(const PcmAudio& audio, double sampleRate) {
  std::vector<std::int16_t> out;
  const AudioStreamBasicDescription& f = audio.format;
  const std::uint64_t frames = audio.frameCount();
  // The negated tests catch NaN as well as zero and negative rates.
  if (!frames || !(sampleRate > 0) || !(f.mSampleRate > 0)) return out;
  // One second at 44100 Hz asked for at 16000 Hz gives 44100 * 16000 / 44100 = 16000 samples.
  const std::uint64_t n = static_cast<std::uint64_t>(std::llround(frames * sampleRate / f.mSampleRate));
  out.reserve(n);
  const std::uint32_t sampleBytes = f.mBitsPerChannel / 8;
  for (std::uint64_t i = 0; i < n; ++i) {
    // The position is truncated, not interpolated: from 44100 to 16000 Hz, output 1 falls at
    // 2.75625 and takes frame 2. The line below keeps the index inside the data whatever the
    // rounding did.
    std::uint64_t src = static_cast<std::uint64_t>(i * f.mSampleRate / sampleRate);
    if (src >= frames) src = frames - 1;
    double sum = 0;
    for (std::uint32_t c = 0; c < f.mChannelsPerFrame; ++c)
      sum += sampleAt(&audio.bytes[src * f.mBytesPerFrame + c * sampleBytes], f);
    const double v = sum / f.mChannelsPerFrame;
    // Full scale 1.0 would be 32768, one more than 16 bits hold, so it is clamped to 32767.
    out.push_back(static_cast<std::int16_t>(std::fmax(-32768.0, std::fmin(32767.0, std::round(v * 32768.0)))));
  }
  return out;
}

std::unique_ptr<PcmAudioFileWriter> PcmAudioFileWriter::create(const std::string& path, std::uint32_t fileType,
                                                               const AudioStreamBasicDescription& format, bool erase,
                                                               std::int32_t* status) {
  auto refuse = [&](std::int32_t code) {
    if (status) *status = code;
    return nullptr;
  };
  if (fileType != kAudioFileCAFType && fileType != kAudioFileAIFFType && fileType != kAudioFileWAVEType)
    return refuse(kAudioFileUnsupportedFileTypeError);
  // A PcmAudio without data lends the format to finish(), so writing obeys the same limits as
  // reading. The caller's mBytesPerFrame must equal the derived one; the filled-in copy is what
  // the writer keeps.
  PcmAudio check;
  check.format = format;
  std::string why;
  const bool isFloat = format.mFormatFlags & kAudioFormatFlagIsFloat;
  const bool big = format.mFormatFlags & kAudioFormatFlagIsBigEndian;
  // Each container keeps one byte order (CAF either), and AIFF has no float.
  if (format.mFormatID != kAudioFormatLinearPCM || !finish(&check, &why, nullptr) ||
      format.mBytesPerFrame != check.format.mBytesPerFrame || (fileType == kAudioFileAIFFType && (!big || isFloat)) ||
      (fileType == kAudioFileWAVEType && big))
    return refuse(kAudioFileUnsupportedDataFormatError);
  // Tested before the temporary file is made, so a refusal here leaves nothing behind.
  if (!erase && ns::FileManager::defaultManager().fileExistsAtPath(path)) return refuse(kAudioFilePermissionsError);
  auto replacement = std::make_unique<ns::ReplacementFile>(path);
  std::FILE* f = replacement->error() == 0 ? ns::openFileForWriting(replacement->temporaryPath(), "wb") : nullptr;
  if (!f) {
    // The caller says why: the sibling's removal must not change the reason.
    const int error = replacement->error() != 0 ? replacement->error() : errno;
    replacement.reset();
    errno = error;
    return refuse(kAudioFilePermissionsError);
  }
  std::unique_ptr<PcmAudioFileWriter> w(new PcmAudioFileWriter());
  w->file_ = f;
  w->replacement_ = std::move(replacement);
  w->path_ = path;
  w->fileType_ = fileType;
  w->format_ = check.format;
  // A header for zero frames goes out at once, so a writer closed without any append still leaves
  // a readable file.
  if (!w->writeHeader()) {
    const int error = errno;
    // Closing may change errno, so the reason is saved around it. Afterwards file_ is null and the
    // destructor's close() has nothing to do.
    w->discard();
    errno = error;
    return refuse(kAudioFilePermissionsError);
  }
  if (status) *status = 0;
  return w;
}

// Letting a writer go puts its file in place if no write failed; call discard() first to abandon
// it.
PcmAudioFileWriter::~PcmAudioFileWriter() { close(); }

// Writes the header afresh over the old one. Its length is fixed for each type (68 bytes for CAF,
// 54 for AIFF, 44 for WAV), so the sound after it is never touched. The stream is left just past
// the header, so whoever adds data must seek to the end first.
bool PcmAudioFileWriter::writeHeader() {
  const AudioStreamBasicDescription& f = format_;
  std::vector<std::uint8_t> h;
  if (fileType_ == kAudioFileCAFType) {
    putTag(h, "caff");
    putBE(h, 1, 2);
    putBE(h, 0, 2);
    putTag(h, "desc");
    putBE(h, 32, 8);
    std::uint64_t rate;
    std::memcpy(&rate, &f.mSampleRate, sizeof rate);
    putBE(h, rate, 8);
    putTag(h, "lpcm");
    const bool isFloat = f.mFormatFlags & kAudioFormatFlagIsFloat;
    putBE(h, (isFloat ? 1 : 0) | ((f.mFormatFlags & kAudioFormatFlagIsBigEndian) ? 0 : 2), 4);
    putBE(h, f.mBytesPerFrame, 4);
    putBE(h, 1, 4);
    putBE(h, f.mChannelsPerFrame, 4);
    putBE(h, f.mBitsPerChannel, 4);
    putTag(h, "data");
    // The edit count belongs to the chunk, hence 4 more than the sound.
    putBE(h, dataBytes_ + 4, 8);
    putBE(h, 0, 4);  // edit count
  } else if (fileType_ == kAudioFileAIFFType) {
    // The pad byte counts in the FORM size but not in the chunk's own: 3 data bytes give 4 + 26 +
    // 16 + 3 + 1 = 50 for FORM and 8 + 3 = 11 for SSND. close() writes the byte itself.
    const std::uint64_t pad = dataBytes_ & 1;
    putTag(h, "FORM");
    putBE(h, 4 + 26 + 16 + dataBytes_ + pad, 4);
    putTag(h, "AIFF");
    putTag(h, "COMM");
    putBE(h, 18, 4);
    putBE(h, f.mChannelsPerFrame, 2);
    putBE(h, dataBytes_ / f.mBytesPerFrame, 4);
    putBE(h, f.mBitsPerChannel, 2);
    putExtended(h, f.mSampleRate);
    putTag(h, "SSND");
    putBE(h, 8 + dataBytes_, 4);
    putBE(h, 0, 4);
    putBE(h, 0, 4);
  } else {
    const std::uint64_t pad = dataBytes_ & 1;
    putTag(h, "RIFF");
    putLE(h, 4 + 24 + 8 + dataBytes_ + pad, 4);
    putTag(h, "WAVE");
    putTag(h, "fmt ");
    putLE(h, 16, 4);
    putLE(h, (f.mFormatFlags & kAudioFormatFlagIsFloat) ? 3 : 1, 2);
    putLE(h, f.mChannelsPerFrame, 2);
    putLE(h, static_cast<std::uint64_t>(f.mSampleRate), 4);
    putLE(h, static_cast<std::uint64_t>(f.mSampleRate) * f.mBytesPerFrame, 4);
    putLE(h, f.mBytesPerFrame, 2);
    putLE(h, f.mBitsPerChannel, 2);
    putTag(h, "data");
    putLE(h, dataBytes_, 4);
  }
  return std::fseek(file_, 0, SEEK_SET) == 0 && put(h.data(), h.size());
}

bool PcmAudioFileWriter::put(const void* bytes, std::size_t size) {
  int failure = 0;
  // An injected fault may let part of the data through: that part is really written before its
  // errno is reported, as on a disk that fills up midway.
  const std::size_t allowed = ns::DiskFaults::allowWrite(path_, size, &failure);
  if (std::fwrite(bytes, 1, allowed, file_) != allowed) return false;
  if (failure == 0) return true;
  errno = failure;
  return false;
}

// The stream keeps no errno of a failed buffered write: the one the failing call left is the reason.
void PcmAudioFileWriter::fail() {
  // Only the first failure is kept, as later ones tend to follow from it. EIO stands in when the
  // failing call set no errno.
  if (!failed_) error_ = errno != 0 ? errno : EIO;
  failed_ = true;
}

namespace {

std::uint64_t& testDataLimit() {
  // The environment is read once, on the first call; a later setDataLimitForTesting writes over
  // that value through the returned reference.
  static std::uint64_t limit = [] {
    std::uint64_t bytes = 0;
#ifdef KELVO_DISK_FAULTS
    if (const char* value = std::getenv("KELVO_AUDIO_DATA_LIMIT"); value && *value)
      bytes = std::strtoull(value, nullptr, 10);
#endif
    return bytes;
  }();
  return limit;
}

}  // namespace

// 0xFFFFFF00 leaves 255 bytes below the 32-bit maximum, enough for the at most 47 bytes of header
// and padding that the container size adds. A test limit can only lower it.
std::uint64_t PcmAudioFileWriter::dataLimit(std::uint32_t fileType) {
  if (fileType == kAudioFileCAFType) return UINT64_MAX;
  // The RIFF and FORM sizes count the header too.
  constexpr std::uint64_t kContainerLimit = 0xFFFFFF00u;
  const std::uint64_t forTests = testDataLimit();
  return forTests != 0 && forTests < kContainerLimit ? forTests : kContainerLimit;
}

void PcmAudioFileWriter::setDataLimitForTesting(std::uint64_t bytes) { testDataLimit() = bytes; }

bool PcmAudioFileWriter::append(const void* bytes, std::size_t size) {
  // A partial frame is refused without marking the writer as failed, so the frames already written
  // stay good.
  if (!file_ || size % format_.mBytesPerFrame) return false;
  // A file cut at the limit would be put in place as if whole: the write fails instead.
  if (dataBytes_ + size > dataLimit(fileType_)) {
    // Set before fail(), which takes its reason from errno.
    errno = EFBIG;
    pastLimit_ = true;
    fail();
    return false;
  }
  // Cleared so that an old errno is not taken for the cause of this failure.
  errno = 0;
  if (std::fseek(file_, 0, SEEK_END) != 0 || !put(bytes, size)) {
    fail();
    return false;
  }
  // Raised only after the data went out whole, and before the header that states the new size.
  dataBytes_ += size;
  if (!writeHeader()) fail();
  return !failed_;
}

bool PcmAudioFileWriter::close() {
  // A second close() does no work and repeats the first one's result.
  if (!file_) return !failed_;
  errno = 0;
  // Adds the pad byte that writeHeader has already counted. dataBytes_ stays as it is, since the
  // byte is not sound.
  if (dataBytes_ & 1 && fileType_ != kAudioFileCAFType) {
    const std::uint8_t zero = 0;
    if (std::fseek(file_, 0, SEEK_END) != 0 || !put(&zero, 1)) fail();
  }
  errno = 0;
  // Buffered data may meet a full disk only here or in fclose, so both results decide whether the
  // file is put in place.
  if (std::fflush(file_) != 0) fail();
  if (std::fclose(file_) != 0) fail();
  file_ = nullptr;
  // Whole or not at all: a file that could not be written leaves the one there before.
  if (failed_) {
    replacement_->discard();
  } else if (int error = 0; !replacement_->commit(&error)) {
    errno = error;
    fail();
  }
  return !failed_;
}

void PcmAudioFileWriter::discard() {
  if (!file_) return;
  std::fclose(file_);
  file_ = nullptr;
  replacement_->discard();
}

bool WritePcmAudioFile(const std::string& path, const PcmAudio& audio, std::int32_t* status) {
  auto w = PcmAudioFileWriter::create(path, audio.fileType, audio.format, true, status);
  if (!w) return false;
  // Empty audio gives a file with a header only. After a failed write in append, close() is
  // skipped here; the writer's destructor runs it, finds failed_ set and discards the temporary
  // file.
  const bool ok = (audio.bytes.empty() || w->append(audio.bytes.data(), audio.bytes.size())) && w->close();
  if (!ok && status) *status = kAudioFilePermissionsError;
  return ok;
}

}  // namespace audio
