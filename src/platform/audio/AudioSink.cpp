/*
 * Holds the current sink and records played audio into a WAV file along the clock's timeline. The
 * first play sets origin_; each later one turns its time into a frame position, writes silence up
 * to it and appends its samples. frames_ is both the length written and the next write position.
 * After a failure, close or discard, further plays do nothing.
 */
#include "audio/AudioSink.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "ns/Clock.h"
#include "ns/Log.h"

namespace audio {

namespace {
std::shared_ptr<AudioSink>& currentSink() {
  static std::shared_ptr<AudioSink> s;
  return s;
}
}  // namespace

// Returned by value, so the caller's share keeps the sink alive even if another is set during the
// call.
std::shared_ptr<AudioSink> AudioSink::current() {
  if (!currentSink()) currentSink() = std::make_shared<NullSink>();
  return currentSink();
}

void AudioSink::setCurrent(std::shared_ptr<AudioSink> sink) { currentSink() = std::move(sink); }

std::shared_ptr<WavFileSink> WavFileSink::create(const std::string& path, std::string* error, double sampleRate) {
  std::int32_t status = 0;
  auto writer =
      PcmAudioFileWriter::create(path, kAudioFileWAVEType, LinearPCMFormat(sampleRate, 1, 16, false), true, &status);
  if (!writer) {
    if (error) *error = "cannot write " + path + ": " + std::strerror(errno);
    return nullptr;
  }
  std::shared_ptr<WavFileSink> sink(new WavFileSink());
  sink->writer_ = std::move(writer);
  sink->path_ = path;
  sink->sampleRate_ = sampleRate;
  return sink;
}

WavFileSink::~WavFileSink() { close(); }

void WavFileSink::play(const PcmAudio& audio, float volume) {
  if (!writer_ || failed_) return;
  const ns::Date now = ns::Clock::now();
  if (!origin_) origin_ = now;
  const double at = now.timeIntervalSinceDate(*origin_) * sampleRate_;
  const std::uint64_t start = at > 0 ? static_cast<std::uint64_t>(std::llround(at)) : 0;
  // At 8000 Hz a piece 2.5 s after the origin belongs at frame 20000: with 12000 written, 8000
  // silent frames come first; with 24000 written, none do and it follows on directly.
  const std::uint64_t silence = start > frames_ ? start - frames_ : 0;
  std::vector<std::int16_t> samples = PcmAudioToMono16(audio, sampleRate_);
  // A piece without samples still extends the recording with silence up to now.
  if (silence == 0 && samples.empty()) return;
  // Checked before any byte of the piece is written; each frame takes two bytes.
  if ((frames_ + silence + samples.size()) * 2 > PcmAudioFileWriter::dataLimit(kAudioFileWAVEType)) {
    ns::Log("WavFileSink: %@ would run past what a WAV file holds; the recording is dropped", path_);
    tooLong_ = true;
    failed_ = true;
    error_ = EFBIG;
    // Its disk space is given back now rather than at the end of the command.
    writer_->discard();
    writer_.reset();
    return;
  }
  // With the factor held to 0 to 1, the scaled samples still fit 16 bits.
  const float v = std::fmax(0.0f, std::fmin(1.0f, volume));
  for (std::int16_t& s : samples) s = static_cast<std::int16_t>(std::lround(s * v));
  // Written a piece at a time: hours of silence between two announcements take no more memory than a piece.
  constexpr std::uint64_t kPieceFrames = 32768;
  std::vector<std::uint8_t> bytes;
  bytes.reserve(2 * kPieceFrames);
  const auto put = [this, &bytes] {
    if (writer_->append(bytes.data(), bytes.size())) {
      // Advances only after a successful append, so a failed piece is not counted.
      frames_ += bytes.size() / 2;
      return true;
    }
    ns::Log("WavFileSink: writing %@ failed: %s", path_, std::strerror(writer_->error()));
    error_ = writer_->error();
    failed_ = true;
    return false;
  };
  // A gap of 70000 frames goes out as 32768, 32768 and 4464.
  for (std::uint64_t left = silence; left > 0;) {
    const std::uint64_t n = std::min(left, kPieceFrames);
    bytes.assign(2 * n, 0);
    if (!put()) return;
    left -= n;
  }
  for (std::size_t from = 0; from < samples.size(); from += kPieceFrames) {
    const std::size_t to = std::min<std::size_t>(samples.size(), from + kPieceFrames);
    bytes.clear();
    for (std::size_t i = from; i < to; ++i) {
      // WAV samples are stored low byte first: -2 is 0xfffe and is written as fe, ff.
      const auto u = static_cast<std::uint16_t>(samples[i]);
      bytes.push_back(static_cast<std::uint8_t>(u & 0xff));
      bytes.push_back(static_cast<std::uint8_t>(u >> 8));
    }
    if (!put()) return;
  }
}

double WavFileSink::maxDuration() const {
  return static_cast<double>(PcmAudioFileWriter::dataLimit(kAudioFileWAVEType) / 2) / sampleRate_;
}

bool WavFileSink::close() {
  if (!writer_) return !failed_;
  if (!writer_->close()) failed_ = true;
  // The writer holds the error code, so it is read before the reset below. An earlier code is
  // kept.
  if (failed_ && error_ == 0) error_ = writer_->error();
  writer_.reset();
  return !failed_;
}

void WavFileSink::discard() {
  if (!writer_) return;
  writer_->discard();
  // With no writer left, the destructor's close has nothing to put in place.
  writer_.reset();
}

}  // namespace audio
