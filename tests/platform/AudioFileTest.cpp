// Our linear PCM CAF, AIFF and WAV files: what the writer stores reads back the
// same through our reader and the extended audio file; damaged files are
// refused with a reason; players end by timer on the fake clock and the WAV
// sink places what is played at its clock time.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "audio/AudioFileIO.h"
#include "audio/AudioPlayer.h"
#include "audio/AudioSession.h"
#include "audio/AudioSink.h"
#include "audio/ExtAudioFile.h"
#include "ns/Clock.h"
#include "ns/RunLoop.h"

#if defined(__SANITIZE_ADDRESS__)
// The address checker's runtime tells of every allocation (hooks cannot be taken back: a flag says when to look).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, std::size_t),
                                                         void (*freeHook)(const volatile void*));
#endif

namespace KELVO_FILE_NS {

#if defined(__SANITIZE_ADDRESS__)
std::atomic<bool> gWatchingAllocations{false};
std::atomic<std::size_t> gLargestAllocation{0};
void noteAllocation(const volatile void*, std::size_t size) {
  if (!gWatchingAllocations.load(std::memory_order_relaxed)) return;
  std::size_t seen = gLargestAllocation.load(std::memory_order_relaxed);
  while (size > seen && !gLargestAllocation.compare_exchange_weak(seen, size)) {
  }
}
void noteFree(const volatile void*) {}

// The largest single allocation `work` makes.
std::size_t largestAllocationOf(const std::function<void()>& work) {
  static const bool installed = __sanitizer_install_malloc_and_free_hooks(noteAllocation, noteFree) != 0;
  EXPECT_TRUE(installed);
  gLargestAllocation = 0;
  gWatchingAllocations = true;
  work();
  gWatchingAllocations = false;
  return gLargestAllocation;
}
#endif

constexpr ns::Date kStart = ns::Date::dateWithTimeIntervalSince1970(1304236800.0);

class AudioFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ns::RunLoop::resetMainForTesting();
    ns::Clock::setFake(kStart);
    char pattern[] = "/tmp/audiofile-XXXXXX";
    dir_ = ::mkdtemp(pattern);
  }
  void TearDown() override {
    audio::PcmAudioFileWriter::setDataLimitForTesting(0);
    audio::AudioSink::setCurrent(nullptr);
    std::filesystem::remove_all(dir_);
    ns::RunLoop::resetMainForTesting();
    ns::Clock::setReal();
  }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }

  // Frames of a ramp, so every byte differs from its neighbours.
  static audio::PcmAudio ramp(std::uint32_t type, const audio::AudioStreamBasicDescription& f, std::uint32_t frames) {
    audio::PcmAudio a;
    a.fileType = type;
    a.format = f;
    for (std::uint32_t i = 0; i < frames * f.mBytesPerFrame; ++i)
      a.bytes.push_back(static_cast<std::uint8_t>(i * 7 + 3));
    return a;
  }
  static std::vector<std::uint8_t> bytesOf(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  std::string dir_;
};

TEST_F(AudioFileTest, EachTypeAndFormatReadsBackAsWritten) {
  struct Case {
    std::uint32_t type;
    audio::AudioStreamBasicDescription format;
  };
  const Case cases[] = {
      {audio::kAudioFileCAFType, audio::LinearPCMFormat(8000, 1, 16, false)},
      {audio::kAudioFileCAFType, audio::LinearPCMFormat(22050, 2, 24, true)},
      {audio::kAudioFileCAFType, audio::LinearPCMFormat(44100, 1, 32, false, true)},
      {audio::kAudioFileAIFFType, audio::LinearPCMFormat(22050, 1, 16, true)},
      {audio::kAudioFileAIFFType, audio::LinearPCMFormat(11025, 2, 8, true)},
      {audio::kAudioFileWAVEType, audio::LinearPCMFormat(16000, 2, 16, false)},
      {audio::kAudioFileWAVEType, audio::LinearPCMFormat(48000, 1, 24, false)},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(n);
    // An odd frame count exercises the pad byte of WAV and AIFF.
    const audio::PcmAudio written = ramp(c.type, c.format, 101);
    const std::string p = path("f" + std::to_string(n++));
    std::int32_t status = -1;
    ASSERT_TRUE(audio::WritePcmAudioFile(p, written, &status));
    EXPECT_EQ(status, 0);
    audio::PcmAudio read;
    std::string error;
    ASSERT_TRUE(audio::ReadPcmAudioFile(p, &read, &error)) << error;
    EXPECT_EQ(read.fileType, c.type);
    EXPECT_EQ(read.format.mSampleRate, c.format.mSampleRate);
    EXPECT_EQ(read.format.mChannelsPerFrame, c.format.mChannelsPerFrame);
    EXPECT_EQ(read.format.mBitsPerChannel, c.format.mBitsPerChannel);
    EXPECT_EQ(read.format.mFormatFlags, c.format.mFormatFlags);
    EXPECT_EQ(read.frameCount(), 101u);
    EXPECT_EQ(read.bytes, written.bytes);
  }
}

TEST_F(AudioFileTest, ContainersRefuseFormatsTheyCannotHold) {
  std::int32_t status = 0;
  EXPECT_FALSE(audio::PcmAudioFileWriter::create(path("a"), audio::kAudioFileAIFFType,
                                                 audio::LinearPCMFormat(8000, 1, 16, false), true, &status));
  EXPECT_EQ(status, audio::kAudioFileUnsupportedDataFormatError);
  EXPECT_FALSE(audio::PcmAudioFileWriter::create(path("w"), audio::kAudioFileWAVEType,
                                                 audio::LinearPCMFormat(8000, 1, 16, true), true, &status));
  EXPECT_FALSE(audio::PcmAudioFileWriter::create(path("c"), audio::kAudioFileCAFType,
                                                 audio::LinearPCMFormat(8000, 0, 16, false), true, &status));
  EXPECT_FALSE(audio::PcmAudioFileWriter::create(path("m"), audio::fourCC("MPG3"),
                                                 audio::LinearPCMFormat(8000, 1, 16, false), true, &status));
  EXPECT_EQ(status, audio::kAudioFileUnsupportedFileTypeError);
  // Without erase an existing file is kept.
  ASSERT_TRUE(audio::WritePcmAudioFile(path("keep"),
                                       ramp(audio::kAudioFileCAFType, audio::LinearPCMFormat(8000, 1, 16, false), 4)));
  EXPECT_FALSE(audio::PcmAudioFileWriter::create(path("keep"), audio::kAudioFileCAFType,
                                                 audio::LinearPCMFormat(8000, 1, 16, false), false, &status));
  EXPECT_EQ(bytesOf(path("keep")).size(), 68u + 8u);
}

TEST_F(AudioFileTest, DamagedFilesAreRefusedWithAReason) {
  const std::string good[] = {"caf", "aiff", "wav"};
  const std::uint32_t types[] = {audio::kAudioFileCAFType, audio::kAudioFileAIFFType, audio::kAudioFileWAVEType};
  for (int t = 0; t < 3; ++t) {
    SCOPED_TRACE(good[t]);
    audio::AudioStreamBasicDescription f = audio::LinearPCMFormat(8000, 1, 16, t == 1);
    ASSERT_TRUE(audio::WritePcmAudioFile(path(good[t]), ramp(types[t], f, 50)));
    const std::vector<std::uint8_t> bytes = bytesOf(path(good[t]));
    // Every cut inside the header fails cleanly; a cut inside the data keeps the whole frames
    // only when the container leaves the data's size open, else it is refused.
    for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
      audio::PcmAudio out;
      std::string error;
      const bool ok = audio::ParsePcmAudio(bytes.data(), cut, &out, &error);
      if (!ok)
        EXPECT_FALSE(error.empty());
      else
        EXPECT_LE(out.bytes.size(), 100u);
    }
  }
  struct Bad {
    const char* why;
    std::vector<std::uint8_t> bytes;
  };
  std::vector<std::uint8_t> cafFloat64 = bytesOf(path("caf"));
  cafFloat64[8 + 12 + 31] = 64;  // 64 bits per channel
  std::vector<std::uint8_t> cafNotPcm = bytesOf(path("caf"));
  std::memcpy(&cafNotPcm[8 + 12 + 8], "aac ", 4);
  std::vector<std::uint8_t> wavHuge = bytesOf(path("wav"));
  wavHuge[40] = wavHuge[41] = wavHuge[42] = wavHuge[43] = 0xff;  // data size past the end
  std::vector<std::uint8_t> wavNoChannels = bytesOf(path("wav"));
  wavNoChannels[22] = 0;
  std::vector<std::uint8_t> aiffRateZero = bytesOf(path("aiff"));
  std::memset(&aiffRateZero[12 + 8 + 8], 0, 10);
  const Bad bad[] = {{"unknown", {'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}},
                     {"64-bit integers", cafFloat64},
                     {"compressed", cafNotPcm},
                     {"size past the end", wavHuge},
                     {"no channels", wavNoChannels},
                     {"rate 0", aiffRateZero}};
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.why);
    audio::PcmAudio out;
    std::string error;
    std::int32_t status = 0;
    EXPECT_FALSE(audio::ParsePcmAudio(b.bytes.data(), b.bytes.size(), &out, &error, &status));
    EXPECT_FALSE(error.empty());
    EXPECT_NE(status, 0);
  }
}

TEST_F(AudioFileTest, ExtAudioFileCopiesFramesInBufferSizedPieces) {
  const audio::PcmAudio source = ramp(audio::kAudioFileCAFType, audio::LinearPCMFormat(8000, 2, 16, false), 1000);
  ASSERT_TRUE(audio::WritePcmAudioFile(path("in.caf"), source));
  std::unique_ptr<audio::ExtAudioFile> in, out;
  ASSERT_EQ(audio::ExtAudioFile::openURL(path("in.caf"), &in), 0);
  audio::AudioStreamBasicDescription f;
  std::uint32_t size = sizeof f;
  ASSERT_EQ(in->getProperty(audio::kExtAudioFileProperty_FileDataFormat, &size, &f), 0);
  EXPECT_EQ(f.mBytesPerFrame, 4u);
  std::uint32_t small = 2;
  EXPECT_NE(in->getProperty(audio::kExtAudioFileProperty_FileDataFormat, &small, &f), 0);
  ASSERT_EQ(audio::ExtAudioFile::createWithURL(path("out.caf"), audio::kAudioFileCAFType, f, nullptr,
                                               audio::kAudioFileFlags_EraseFile, &out),
            0);
  std::vector<std::uint8_t> buffer(1024);  // 256 frames at a time
  audio::AudioBufferList list;
  list.mNumberBuffers = 1;
  list.mBuffers[0].mData = buffer.data();
  int reads = 0;
  for (;;) {
    std::uint32_t frames = 100000;
    list.mBuffers[0].mDataByteSize = 1024;
    ASSERT_EQ(in->read(&frames, &list), 0);
    if (frames == 0) break;
    ++reads;
    ASSERT_EQ(out->write(frames, &list), 0);
  }
  EXPECT_EQ(reads, 4);
  ASSERT_EQ(out->dispose(), 0);
  audio::PcmAudio copy;
  ASSERT_TRUE(audio::ReadPcmAudioFile(path("out.caf"), &copy, nullptr));
  EXPECT_EQ(copy.bytes, source.bytes);
  std::unique_ptr<audio::ExtAudioFile> missing;
  EXPECT_NE(audio::ExtAudioFile::openURL(path("none.caf"), &missing), 0);
  EXPECT_FALSE(missing);
}

struct FinishCounter : audio::AudioPlayerDelegate {
  int finished = 0, interrupted = 0;
  void audioPlayerDidFinishPlaying_successfully(audio::AudioPlayer*, bool) override { ++finished; }
  void audioPlayerBeginInterruption(audio::AudioPlayer*) override { ++interrupted; }
};

TEST_F(AudioFileTest, PlayerEndsAfterTheFilesDurationOnTheFakeClock) {
  // Half a second at 8 kHz.
  ASSERT_TRUE(audio::WritePcmAudioFile(
      path("half.wav"), ramp(audio::kAudioFileWAVEType, audio::LinearPCMFormat(8000, 1, 16, false), 4000)));
  FinishCounter counter;
  ns::Error error;
  auto player = audio::AudioPlayer::initWithContentsOfURL_error(ns::URL::fileURLWithPath(path("half.wav")), &error);
  ASSERT_TRUE(player);
  EXPECT_DOUBLE_EQ(player->duration(), 0.5);
  player->setDelegate(&counter);
  player->play();
  ns::RunLoop::main().runFor(0.49);
  EXPECT_EQ(counter.finished, 0);
  EXPECT_TRUE(player->playing());
  ns::RunLoop::main().runFor(0.02);
  EXPECT_EQ(counter.finished, 1);
  EXPECT_FALSE(player->playing());

  // Stopped, it never reports; interrupted, it tells its delegate.
  player->play();
  player->stop();
  ns::RunLoop::main().runFor(1);
  EXPECT_EQ(counter.finished, 1);
  player->play();
  audio::AudioSession::shared().simulateInterruption(true);
  EXPECT_EQ(counter.interrupted, 1);
  ns::RunLoop::main().runFor(1);
  EXPECT_EQ(counter.finished, 1);
  audio::AudioSession::resetForTesting();

  auto none = audio::AudioPlayer::initWithContentsOfURL_error(ns::URL::fileURLWithPath(path("none.wav")), &error);
  EXPECT_FALSE(none);
  EXPECT_EQ(error.domain, "NSOSStatusErrorDomain");
  EXPECT_NE(error.code, 0);
}

TEST_F(AudioFileTest, WavSinkPlacesEachPieceAtItsClockTime) {
  std::string error;
  auto sink = audio::WavFileSink::create(path("out.wav"), &error);
  ASSERT_TRUE(sink) << error;
  // A quarter second of full-scale samples at 16 kHz, recorded at 8 kHz.
  audio::PcmAudio tone;
  tone.fileType = audio::kAudioFileWAVEType;
  tone.format = audio::LinearPCMFormat(16000, 1, 16, false);
  for (int i = 0; i < 4000; ++i) {
    tone.bytes.push_back(0xff);
    tone.bytes.push_back(0x7f);
  }
  ns::RunLoop::main().runFor(3);  // before the first piece nothing is recorded
  sink->play(tone, 1.0f);
  ns::RunLoop::main().runFor(1);
  sink->play(tone, 0.5f);
  sink->play(tone, 1.0f);  // at the same moment: after the one before, never over it
  ASSERT_TRUE(sink->close());
  audio::PcmAudio recorded;
  ASSERT_TRUE(audio::ReadPcmAudioFile(path("out.wav"), &recorded, &error)) << error;
  EXPECT_EQ(recorded.format.mSampleRate, 8000);
  ASSERT_EQ(recorded.frameCount(), 8000u + 2000u * 2);
  auto sample = [&](std::size_t i) {
    return static_cast<std::int16_t>(recorded.bytes[2 * i] | (recorded.bytes[2 * i + 1] << 8));
  };
  EXPECT_EQ(sample(0), 32767);
  EXPECT_EQ(sample(2000), 0) << "silence until the second piece";
  EXPECT_EQ(sample(8000), 16384);
  EXPECT_EQ(sample(10000), 32767);
  EXPECT_DOUBLE_EQ(sink->duration(), 1.5);
}

// A quarter second of full-scale samples at 16 kHz.
audio::PcmAudio quarterSecondTone() {
  audio::PcmAudio tone;
  tone.fileType = audio::kAudioFileWAVEType;
  tone.format = audio::LinearPCMFormat(16000, 1, 16, false);
  for (int i = 0; i < 4000; ++i) {
    tone.bytes.push_back(0xff);
    tone.bytes.push_back(0x7f);
  }
  return tone;
}

// WAV and AIFF keep their sizes in 32 bits: an append that would pass the limit (brought down here) fails
// as too large, and the file is not put in place, cut, over the one there before. CAF has no such limit.
TEST_F(AudioFileTest, AFilePastItsSizeLimitIsRefusedNotCut) {
  EXPECT_EQ(audio::PcmAudioFileWriter::dataLimit(audio::kAudioFileWAVEType), 0xFFFFFF00u);
  audio::PcmAudioFileWriter::setDataLimitForTesting(4000);
  const std::vector<std::uint8_t> half(2000, 1);
  struct Case {
    std::uint32_t type;
    bool bigEndian;
    bool limited;
  } cases[] = {
      {audio::kAudioFileWAVEType, false, true},
      {audio::kAudioFileAIFFType, true, true},
      {audio::kAudioFileCAFType, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const std::string out = path("out");
    std::ofstream(out) << "earlier";
    std::int32_t status = 0;
    auto writer =
        audio::PcmAudioFileWriter::create(out, c.type, audio::LinearPCMFormat(8000, 1, 16, c.bigEndian), true, &status);
    ASSERT_TRUE(writer) << status;
    EXPECT_TRUE(writer->append(half.data(), half.size()));
    EXPECT_TRUE(writer->append(half.data(), half.size())) << "up to the limit";
    EXPECT_EQ(writer->append(half.data(), 2), !c.limited);
    EXPECT_EQ(writer->pastLimit(), c.limited);
    EXPECT_EQ(writer->error(), c.limited ? EFBIG : 0);
    EXPECT_EQ(writer->close(), !c.limited);
    std::ifstream in(out, std::ios::binary);
    const std::string now((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(now == "earlier", c.limited);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), std::filesystem::directory_iterator()), 1);
  }
}

// A piece that would take the recording past what a WAV file holds (brought down to a minute here) drops
// the recording: its disk space is given back at once, later pieces are dropped, closing fails as too large
// and the file there before stays.
TEST_F(AudioFileTest, ARecordingPastWhatAWavHoldsIsDropped) {
  audio::PcmAudioFileWriter::setDataLimitForTesting(2 * 8000 * 60);
  const std::string out = path("out.wav");
  std::ofstream(out) << "earlier";
  std::string error;
  auto sink = audio::WavFileSink::create(out, &error);
  ASSERT_TRUE(sink) << error;
  EXPECT_DOUBLE_EQ(sink->maxDuration(), 60.0);
  const audio::PcmAudio tone = quarterSecondTone();
  sink->play(tone, 1.0f);
  ns::RunLoop::main().runFor(59.5);
  sink->play(tone, 1.0f);
  EXPECT_FALSE(sink->tooLong()) << "59.75 s";
  EXPECT_EQ(sink->framesWritten(), 8000u * 59.75);
  ns::RunLoop::main().runFor(0.5);
  sink->play(tone, 1.0f);
  EXPECT_TRUE(sink->tooLong());
  EXPECT_EQ(sink->error(), EFBIG);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), std::filesystem::directory_iterator()), 1)
      << "its disk space is given back";
  ns::RunLoop::main().runFor(1);
  sink->play(tone, 1.0f);
  EXPECT_FALSE(sink->close());
  std::ifstream in(out, std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), "earlier");
}

// Hours of silence between two pieces are written a piece at a time: no allocation near their size, before
// the limit or after it.
TEST_F(AudioFileTest, HoursOfSilenceTakeNoMoreMemoryThanAPiece) {
#if !defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "allocations are watched through the address checker's runtime";
#else
  std::string error;
  // 1,000 samples a second: two hours of silence are 14.4 MB on disk.
  auto sink = audio::WavFileSink::create(path("out.wav"), &error, 1000.0);
  ASSERT_TRUE(sink) << error;
  const audio::PcmAudio tone = quarterSecondTone();
  sink->play(tone, 1.0f);
  ns::RunLoop::main().runFor(2 * 3600.0);
  EXPECT_LT(largestAllocationOf([&] { sink->play(tone, 1.0f); }), 1u << 20);
  EXPECT_EQ(sink->framesWritten(), 7200250u);
  audio::PcmAudioFileWriter::setDataLimitForTesting(1000000);
  ns::RunLoop::main().runFor(2 * 3600.0);
  EXPECT_LT(largestAllocationOf([&] { sink->play(tone, 1.0f); }), 1u << 20);
  EXPECT_TRUE(sink->tooLong());
  audio::PcmAudioFileWriter::setDataLimitForTesting(0);
#endif
}

}  // namespace KELVO_FILE_NS
