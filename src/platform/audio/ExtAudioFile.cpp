/*
 * Reads or writes linear PCM by whole frames, answering with status codes. The factory fixes the
 * direction: openURL loads the file into input_, from which read copies onward from readFrame_,
 * while createWithURL sets up a writer that write appends to. dispose closes that writer, and the
 * destructor calls it too.
 */
#include "audio/ExtAudioFile.h"

#include <algorithm>
#include <cstring>

namespace audio {

std::int32_t ExtAudioFile::openURL(const std::string& path, std::unique_ptr<ExtAudioFile>* out) {
  std::unique_ptr<ExtAudioFile> f(new ExtAudioFile());
  std::int32_t status = 0;
  std::string error;
  // The fallback code keeps a failure that left status at 0 from looking like success. *out is not
  // touched on failure.
  if (!ReadPcmAudioFile(path, &f->input_, &error, &status)) return status ? status : kAudioFileUnspecifiedError;
  *out = std::move(f);
  return 0;
}

std::int32_t ExtAudioFile::createWithURL(const std::string& path, std::uint32_t fileType,
                                         const AudioStreamBasicDescription& format, const void*, std::uint32_t flags,
                                         std::unique_ptr<ExtAudioFile>* out) {
  std::int32_t status = 0;
  auto writer = PcmAudioFileWriter::create(path, fileType, format, flags & kAudioFileFlags_EraseFile, &status);
  if (!writer) return status ? status : kAudioFileUnspecifiedError;
  std::unique_ptr<ExtAudioFile> f(new ExtAudioFile());
  f->writer_ = std::move(writer);
  f->writing_ = true;
  *out = std::move(f);
  return 0;
}

// The result is lost here, so a caller who must know whether the file closed properly calls
// dispose first.
ExtAudioFile::~ExtAudioFile() { dispose(); }

std::int32_t ExtAudioFile::getProperty(std::uint32_t propertyID, std::uint32_t* ioPropertyDataSize,
                                       void* outPropertyData) {
  if (propertyID != kExtAudioFileProperty_FileDataFormat) return kExtAudioFileError_InvalidProperty;
  // The size is in and out: the room offered on entry, the bytes filled on return.
  if (!ioPropertyDataSize || *ioPropertyDataSize < sizeof(AudioStreamBasicDescription) || !outPropertyData)
    return kExtAudioFileError_InvalidPropertySize;
  const AudioStreamBasicDescription& f = writing_ ? writer_->format() : input_.format;
  std::memcpy(outPropertyData, &f, sizeof f);
  *ioPropertyDataSize = sizeof f;
  return 0;
}

std::int32_t ExtAudioFile::read(std::uint32_t* ioNumberFrames, AudioBufferList* ioData) {
  if (writing_) return kExtAudioFileError_InvalidOperationOrder;
  if (!ioNumberFrames || !ioData || ioData->mNumberBuffers < 1 || !ioData->mBuffers[0].mData)
    return kAudioFileUnspecifiedError;
  const std::uint32_t bpf = input_.format.mBytesPerFrame;
  const std::uint64_t left = input_.frameCount() - readFrame_;
  const std::uint64_t room = ioData->mBuffers[0].mDataByteSize / bpf;
  // The smallest of three limits wins: with 4-byte frames, 1000 left, a 2048-byte buffer and 1024
  // asked for, 512 are copied.
  const std::uint32_t n = static_cast<std::uint32_t>(std::min<std::uint64_t>({left, room, *ioNumberFrames}));
  if (n) std::memcpy(ioData->mBuffers[0].mData, input_.bytes.data() + readFrame_ * bpf, std::size_t{n} * bpf);
  readFrame_ += n;
  // Now holds the bytes read, not the capacity. A caller reusing the list must restore it, or the
  // next read is limited to this size.
  ioData->mBuffers[0].mDataByteSize = n * bpf;
  *ioNumberFrames = n;
  return 0;
}

std::int32_t ExtAudioFile::write(std::uint32_t numberFrames, const AudioBufferList* ioData) {
  if (!writing_ || !writer_) return kExtAudioFileError_InvalidOperationOrder;
  if (!ioData || ioData->mNumberBuffers < 1 || (numberFrames && !ioData->mBuffers[0].mData))
    return kAudioFileUnspecifiedError;
  // Multiplied in 64 bits, so a large frame count cannot wrap and slip past the size check below.
  const std::uint64_t bytes = std::uint64_t{numberFrames} * writer_->format().mBytesPerFrame;
  if (bytes > ioData->mBuffers[0].mDataByteSize) return kAudioFileUnspecifiedError;
  // Zero frames succeed without touching the writer.
  if (bytes && !writer_->append(ioData->mBuffers[0].mData, static_cast<std::size_t>(bytes))) {
    // The status is the same whatever the cause; the errno kept here tells them apart.
    writeError_ = writer_->error();
    return kAudioFilePermissionsError;
  }
  return 0;
}

std::int32_t ExtAudioFile::dispose() {
  if (writer_) {
    const bool ok = writer_->close();
    // Read before the writer is released, and only when no earlier write left its own code.
    if (!ok && writeError_ == 0) writeError_ = writer_->error();
    writer_.reset();
    // Reported once: with the writer gone, a second dispose returns 0, but writeError_ remains.
    if (!ok) return kAudioFilePermissionsError;
  }
  return 0;
}

}  // namespace audio
