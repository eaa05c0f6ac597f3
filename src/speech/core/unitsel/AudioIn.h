#pragma once
// Waveform readers of the unit-selection synthesizer: the recorded speech sits in a database of its own,
// a RIFF/WAVE file (16-bit PCM, A-law or mu-law, mono) or an Ogg Vorbis file. A reader delivers the
// samples of one unit at a sample position, after speed and voice changes, cross-faded into the tail of
// the unit before it. Failures go to the owning selector's error cell: 0 fine, negative an error, 1 "not
// this reader's format" between the factory's attempts.
//
// A reader keeps its database stream open for its whole life; the descriptor must outlive it.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/picola/BB_Picola.h"
#include "core/streams/BB_db.h"

struct OggVorbis_File;

namespace speech {

// The error cell shared by a selector, its databases and its readers.
struct CatchErrors {
  std::int32_t error = 0;
  bool failed() const { return error < 0; }
  // Keeps the first error.
  void set(std::int32_t e) {
    if (error >= 0) error = e;
  }
};

// Reader kinds.
inline constexpr int AUDIOIN_RIFF = 1;
inline constexpr int AUDIOIN_RIFF_PROTECTED = 2;
inline constexpr int AUDIOIN_OGG = 5;
inline constexpr int AUDIOIN_OGG_PROTECTED = 6;

// RIFF sample types (the format tag).
inline constexpr int RIFF_PCM16 = 1;
inline constexpr int RIFF_ALAW = 6;
inline constexpr int RIFF_MULAW = 7;

class DataInHandler;

// The Ogg page index: unit i lies in the page starting at small[i] + large[i / step].
struct WavModulo {
  std::uint32_t units = 0;
  std::uint16_t step = 0;
  std::vector<std::uint32_t> large;
  std::vector<std::uint16_t> small;
  bool present() const { return step != 0; }
  // The page offset of unit i, or -1 when i is beyond the table.
  std::int64_t pageOf(std::uint32_t i) const;
};

class AudioInHandler {
 public:
  explicit AudioInHandler(CatchErrors* errors) : errors_(errors) {}
  virtual ~AudioInHandler() = default;
  AudioInHandler(const AudioInHandler&) = delete;
  AudioInHandler& operator=(const AudioInHandler&) = delete;

  // The factory: an Ogg reader, else a RIFF reader (overlap 6 ms); null with the cell negative when
  // neither accepts the database (-8) or one fails to open it.
  static std::unique_ptr<AudioInHandler> audio_constructor(BB_DbIdTag* db, CatchErrors* errors);

  virtual void init_aux_table() {}
  virtual int dump_binary_aux() { return 0; }
  // Reads the reader's auxiliary data from a unit database; 0 or a negative error.
  virtual int load_binary_aux(DataInHandler* /*in*/) { return 0; }
  // Writes one unit (length samples from sample first, with pitch values of the unit and its
  // neighbour) into out; *position, a sample offset inside the unit, is scaled with the speed. The
  // samples written, or -13 when the unit does not fit or is not delivered whole.
  virtual std::int32_t get_diphone(std::int16_t* out, std::int32_t capacity, std::int32_t first, std::int32_t length,
                                   bool keepTail, std::int32_t* position, std::int32_t pitch, std::int32_t nextPitch,
                                   std::int32_t unit = 0) = 0;
  // count samples from sample first into buffer; the number read.
  virtual std::int32_t get_samples_linear16(std::int16_t* buffer, std::int32_t first, std::int32_t count,
                                            std::int32_t unit, bool seek) = 0;
  virtual void reset() {}
  virtual bool is_seekable() const { return false; }
  virtual int set_pitchRatio(int) { return 0; }
  virtual int get_pitchRatio() const { return 0; }
  virtual int set_speedRatio(int) { return 0; }
  virtual int get_speedRatio() const { return 0; }
  virtual int set_voicePitchSpan(int) { return 0; }
  virtual int set_voiceRatio(int) { return 0; }
  virtual int get_voiceRatio() const { return 0; }
  virtual int get_voicePitchSpan() const { return 0; }
  virtual int set_ctrl(const std::uint16_t* /*record*/) { return 0; }
  virtual const std::uint16_t* get_ctrl() const { return nullptr; }

  std::uint16_t sampleRate() const { return rate_; }
  int kind() const { return kind_; }
  std::int32_t memoryUsed() const { return memory_; }
  CatchErrors* errors() const { return errors_; }

 protected:
  CatchErrors* errors_;
  std::uint16_t rate_ = 0;
  int kind_ = 0;
  std::int32_t memory_ = 0;
  bool protected_ = false;
};

// Cross-fade, speed (PICOLA) and voice (resampler) over a reader of samples.
class AudioInOla : public AudioInHandler {
 public:
  using AudioInHandler::AudioInHandler;

  // Overlap O = ms x rate / 1000 rounded up to even; -1 when PICOLA cannot run at the rate.
  int init(int milliseconds);
  std::int32_t get_diphone(std::int16_t* out, std::int32_t capacity, std::int32_t first, std::int32_t length,
                           bool keepTail, std::int32_t* position, std::int32_t pitch, std::int32_t nextPitch,
                           std::int32_t unit = 0) override;
  void reset() override;
  bool is_seekable() const override { return true; }
  int set_pitchRatio(int percent) override;
  int get_pitchRatio() const override { return pitchRatio_; }
  int set_speedRatio(int percent) override;
  int get_speedRatio() const override;
  int set_voicePitchSpan(int span) override;
  int get_voicePitchSpan() const override { return span_; }
  int set_voiceRatio(int percent) override;
  int get_voiceRatio() const override;
  int set_ctrl(const std::uint16_t* record) override;
  const std::uint16_t* get_ctrl() const override { return ctrl_.empty() ? nullptr : ctrl_.data(); }

  std::int32_t overlap() const { return overlap_; }

 protected:
  std::int32_t overlap_ = 0;
  std::vector<std::int16_t> tail_;
  std::vector<std::int32_t> ramp_;
  bool tailKept_ = false;
  bool firstRead_ = true;
  BB_Picola picola_{};
  int speed_ = 100;
  BB_Resamp resamp_{};
  std::vector<std::int16_t> resampArea_;
  std::vector<std::int16_t> work_;
  std::int16_t span_ = 15;
  int pitchRatio_ = 100;
  std::vector<std::uint16_t> ctrl_;
};

class AudioInFile : public AudioInOla {
 public:
  // Sets the cell to 1 when the database is not RIFF, to -12 when it does not open, -8 for a type or
  // channel count it cannot read.
  AudioInFile(BB_DbIdTag* db, CatchErrors* errors, int overlapMs);
  ~AudioInFile() override;
  std::int32_t get_samples_linear16(std::int16_t* buffer, std::int32_t first, std::int32_t count, std::int32_t unit,
                                    bool seek) override;

 private:
  BB_DbHndlTag* stream_ = nullptr;
  std::int32_t dataOffset_ = 0;
  int type_ = 0;
  int bytesPerSample_ = 0;
  std::uint32_t units_ = 0;
};

class AudioInOgg : public AudioInOla {
 public:
  // Sets the cell to 1 when the database is not Ogg, -12 when it does not open, -5 when it is neither
  // memory nor a mapped file, -8 when the decoder refuses it.
  AudioInOgg(BB_DbIdTag* db, CatchErrors* errors, int overlapMs);
  ~AudioInOgg() override;
  int load_binary_aux(DataInHandler* in) override;
  std::int32_t get_samples_linear16(std::int16_t* buffer, std::int32_t first, std::int32_t count, std::int32_t unit,
                                    bool seek) override;

  const WavModulo& pageIndex() const { return index_; }
  void setPageIndex(WavModulo index) { index_ = std::move(index); }
  // Decoder's own sample-exact seek, for comparison with the indexed one.
  bool exactSeek(std::int64_t sample);

 private:
  BB_DbHndlTag* stream_ = nullptr;
  std::unique_ptr<OggVorbis_File> vf_;
  bool open_ = false;
  WavModulo index_;
};

// RIFF helpers. read_riff_chunk returns the chunk's size when its id matches, else (first-only) -1 at
// once, or skips chunks until one matches or the stream ends (-1).
std::int32_t read_riff_chunk(const char id[4], BB_DbHndlTag* stream, bool firstOnly, int* type);
// The data offset, or -1 for anything but a well-formed mono-or-more RIFF/WAVE layout.
std::int32_t read_riff_header(BB_DbHndlTag* stream, int* type, int* channels, std::int32_t* rate, std::uint32_t* units);
int get_riff_byte_per_sample(int type);
// Expands count A-law or mu-law bytes at the start of buffer into 16-bit samples, in place.
void convert_buffer_to_linear16(std::int16_t* buffer, std::int32_t count, int type);
std::int16_t ulaw2linear(std::uint8_t code);

}  // namespace speech
