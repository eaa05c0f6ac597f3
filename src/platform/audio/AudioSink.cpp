#include "audio/AudioSink.h"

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
  if (!writer_) return;
  const ns::Date now = ns::Clock::now();
  if (!origin_) origin_ = now;
  const double at = now.timeIntervalSinceDate(*origin_) * sampleRate_;
  const std::uint64_t start = at > 0 ? static_cast<std::uint64_t>(std::llround(at)) : 0;
  std::vector<std::int16_t> samples;
  if (start > frames_) samples.assign(start - frames_, 0);
  const float v = std::fmax(0.0f, std::fmin(1.0f, volume));
  for (std::int16_t s : PcmAudioToMono16(audio, sampleRate_))
    samples.push_back(static_cast<std::int16_t>(std::lround(s * v)));
  std::vector<std::uint8_t> bytes;
  bytes.reserve(samples.size() * 2);
  for (std::int16_t s : samples) {
    const auto u = static_cast<std::uint16_t>(s);
    bytes.push_back(static_cast<std::uint8_t>(u & 0xff));
    bytes.push_back(static_cast<std::uint8_t>(u >> 8));
  }
  if (bytes.empty()) return;
  if (!writer_->append(bytes.data(), bytes.size())) {
    if (!failed_) ns::Log("WavFileSink: writing %@ failed: %s", path_, std::strerror(writer_->error()));
    if (!failed_) error_ = writer_->error();
    failed_ = true;
    return;
  }
  frames_ += samples.size();
}

bool WavFileSink::close() {
  if (!writer_) return !failed_;
  if (!writer_->close()) failed_ = true;
  if (failed_ && error_ == 0) error_ = writer_->error();
  writer_.reset();
  return !failed_;
}

void WavFileSink::discard() {
  if (!writer_) return;
  writer_->discard();
  writer_.reset();
}

}  // namespace audio
