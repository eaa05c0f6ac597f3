/*
 * Streams samples into an AIFF file through a writer: each block is byte-swapped in place and
 * appended, until close or discard ends the writer. A null writer marks the file as ended, while
 * the success flag and the first error outlive it.
 */
#include "core/api/ZedezovAudioFile.h"

#include <cstring>

#include "ns/URL.h"

namespace speech {

std::shared_ptr<ZedezovAudioFile> ZedezovAudioFile::initWithURL_frequency(const std::string& url, double frequency) {
  std::shared_ptr<ZedezovAudioFile> file(new ZedezovAudioFile());
  audio::AudioStreamBasicDescription& f = file->audioFormat_;
  f.mSampleRate = frequency;
  f.mFormatID = audio::kAudioFormatLinearPCM;
  f.mFormatFlags =
      audio::kAudioFormatFlagIsBigEndian | audio::kAudioFormatFlagIsSignedInteger | audio::kAudioFormatFlagIsPacked;
  f.mBytesPerPacket = 2;
  f.mFramesPerPacket = 1;
  f.mBytesPerFrame = 2;
  f.mChannelsPerFrame = 1;
  f.mBitsPerChannel = 16;
  std::string path = url;
  // A string that is no file URL is taken as a plain path.
  if (auto u = ns::URL::URLWithString(url); u && u->isFileURL()) path = u->path();
  std::int32_t status = 0;
  file->audioFile_ = audio::PcmAudioFileWriter::create(path, audio::kAudioFileAIFFType, f, true, &status);
  if (!file->audioFile_) return nullptr;
  return file;
}

ZedezovAudioFile::~ZedezovAudioFile() { discard(); }

bool ZedezovAudioFile::storeData_size(void* data, std::int32_t size) {
  std::lock_guard<std::mutex> hold(lock_);
  // Nothing to store is no failure while the file is open; once it has ended the answer is false.
  if (!audioFile_ || !data || size < 2) return audioFile_ != nullptr;
  const std::int32_t packets = size / 2;
  auto* bytes = static_cast<std::uint8_t*>(data);
  for (std::int32_t i = 0; i < packets; ++i) {
    std::int16_t sample;
    std::memcpy(&sample, bytes + 2 * i, 2);
    // The shifts give big-endian order on any machine: 0x1234 is stored as 12 34.
    const auto u = static_cast<std::uint16_t>(sample);
    bytes[2 * i] = static_cast<std::uint8_t>(u >> 8);
    bytes[2 * i + 1] = static_cast<std::uint8_t>(u & 0xFF);
  }
  if (!audioFile_->append(bytes, static_cast<std::size_t>(packets) * 2)) {
    // Only the first failure's errno is kept; later ones may be mere consequences.
    if (ok_) error_ = audioFile_->error();
    ok_ = false;
  }
  startingPacketNumber_ += packets;
  return ok_;
}

bool ZedezovAudioFile::close() {
  std::lock_guard<std::mutex> hold(lock_);
  // A repeated close returns the remembered result.
  if (!audioFile_) return ok_;
  if (!audioFile_->close()) {
    if (ok_) error_ = audioFile_->error();
    ok_ = false;
  }
  audioFile_.reset();
  return ok_;
}

int ZedezovAudioFile::error() {
  std::lock_guard<std::mutex> hold(lock_);
  return error_;
}

void ZedezovAudioFile::discard() {
  std::lock_guard<std::mutex> hold(lock_);
  if (!audioFile_) return;
  audioFile_->discard();
  audioFile_.reset();
  // Makes a later close answer false.
  ok_ = false;
}

}  // namespace speech
