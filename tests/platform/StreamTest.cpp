/*
 * Checks the in-memory and file streams through their status changes, the results of read and
 * write, and the events their delegates get. A stream with a delegate and a run loop queues its
 * events on that loop, so a test has to call runUntilIdle() before it looks at what its Recorder
 * holds. Status and return values can be checked straight after the call. The fixture supplies a
 * fresh main run loop and a scratch directory, and removes the directory after the test.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ns/Clock.h"
#include "ns/RunLoop.h"
#include "ns/Stream.h"

namespace KELVO_FILE_NS {

class StreamTest : public ::testing::Test {
 protected:
  // The process id keeps test processes that run at the same time apart. Tests within one process
  // share the name, so each relies on TearDown having emptied it.
  void SetUp() override {
    ns::RunLoop::resetMainForTesting();
    dir_ = std::filesystem::temp_directory_path() / ("kelvo-stream-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    ns::RunLoop::resetMainForTesting();
    std::filesystem::remove_all(dir_);
  }
  std::string path(const char* name) const { return (dir_ / name).string(); }
  std::filesystem::path dir_;
};

// Stops at 0 as well as at a negative result, so a read error looks like a short text here.
// Callers compare the text or check streamStatus() to tell the two apart.
std::string readAll(ns::InputStream& in, std::size_t chunk) {
  std::string out;
  std::vector<std::uint8_t> buf(chunk);
  for (;;) {
    ssize_t n = in.read(buf.data(), buf.size());
    if (n <= 0) break;
    out.append(reinterpret_cast<const char*>(buf.data()), static_cast<std::size_t>(n));
  }
  return out;
}

// Streams are given a plain pointer to this, so it has to stay alive while events may still be
// delivered.
struct Recorder : ns::StreamDelegate {
  std::vector<ns::StreamEvent> events;
  void stream_handleEvent(ns::Stream&, ns::StreamEvent e) override { events.push_back(e); }
};

TEST_F(StreamTest, DataInputStream) {
  auto in = ns::InputStream::inputStreamWithData(ns::Data{'h', 'e', 'l', 'l', 'o'});
  std::uint8_t b[4];
  EXPECT_EQ(in->streamStatus(), ns::StreamStatus::NotOpen);
  EXPECT_EQ(in->read(b, sizeof b), -1);
  EXPECT_FALSE(in->hasBytesAvailable());
  in->open();
  EXPECT_EQ(in->streamStatus(), ns::StreamStatus::Open);
  EXPECT_TRUE(in->hasBytesAvailable());
  // Five bytes in chunks of 2 come as 2, 2 and 1.
  EXPECT_EQ(readAll(*in, 2), "hello");
  EXPECT_EQ(in->streamStatus(), ns::StreamStatus::AtEnd);
  EXPECT_FALSE(in->hasBytesAvailable());
  // At the end a read gives 0; before open() and after close() it gives -1.
  EXPECT_EQ(in->read(b, sizeof b), 0);
  in->close();
  EXPECT_EQ(in->streamStatus(), ns::StreamStatus::Closed);
  EXPECT_EQ(in->read(b, sizeof b), -1);
}

TEST_F(StreamTest, EventsArriveOnTheScheduledLoop) {
  auto in = ns::InputStream::inputStreamWithData(ns::Data{1, 2, 3});
  Recorder rec;
  in->setDelegate(&rec);
  in->scheduleInRunLoop(ns::RunLoop::main());
  in->open();
  EXPECT_TRUE(rec.events.empty());  // posted, not delivered inside open()
  ns::RunLoop::main().runUntilIdle();
  EXPECT_EQ(rec.events,
            (std::vector<ns::StreamEvent>{ns::kStreamEventOpenCompleted, ns::kStreamEventHasBytesAvailable}));
  rec.events.clear();
  std::uint8_t b[2];
  // The first read leaves one byte and so announces more. The second takes the last byte and
  // reports the end at once, without a further read that returns 0.
  EXPECT_EQ(in->read(b, 2), 2);
  EXPECT_EQ(in->read(b, 2), 1);
  ns::RunLoop::main().runUntilIdle();
  EXPECT_EQ(rec.events,
            (std::vector<ns::StreamEvent>{ns::kStreamEventHasBytesAvailable, ns::kStreamEventEndEncountered}));

  // Unscheduled or gone: pending events are dropped.
  auto other = ns::InputStream::inputStreamWithData(ns::Data{1});
  Recorder rec2;
  other->setDelegate(&rec2);
  other->scheduleInRunLoop(ns::RunLoop::main());
  other->open();
  other->removeFromRunLoop();
  auto gone = ns::InputStream::inputStreamWithData(ns::Data{1});
  gone->setDelegate(&rec2);
  gone->scheduleInRunLoop(ns::RunLoop::main());
  gone->open();
  // Destroys the stream while its open events are still queued, so their delivery must not touch
  // it.
  gone.reset();
  ns::RunLoop::main().runUntilIdle();
  EXPECT_TRUE(rec2.events.empty());
}

TEST_F(StreamTest, FileStreams) {
  std::string p = path("body.bin");
  std::string big(100000, 'x');
  // The 26-letter pattern does not divide 4096 evenly, so a lost or repeated chunk would shift the
  // text.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i % 26);
  {
    auto out = ns::OutputStream::outputStreamToFileAtPath(p, false);
    out->open();
    ASSERT_EQ(out->streamStatus(), ns::StreamStatus::Open);
    EXPECT_TRUE(out->hasSpaceAvailable());
    EXPECT_EQ(out->write(reinterpret_cast<const std::uint8_t*>(big.data()), 60000), 60000);
    out->close();
    // With true the file is kept and written on from its end: 60000 + 40000 bytes make up the
    // whole text.
    auto more = ns::OutputStream::outputStreamToFileAtPath(p, true);
    more->open();
    EXPECT_EQ(more->write(reinterpret_cast<const std::uint8_t*>(big.data()) + 60000, 40000), 40000);
    more->close();
    EXPECT_EQ(more->write(reinterpret_cast<const std::uint8_t*>("z"), 1), -1);
  }
  auto in = ns::InputStream::inputStreamWithFileAtPath(p);
  in->open();
  EXPECT_TRUE(in->hasBytesAvailable());
  EXPECT_EQ(readAll(*in, 4096), big);
  EXPECT_EQ(in->streamStatus(), ns::StreamStatus::AtEnd);
  EXPECT_FALSE(in->hasBytesAvailable());

  auto missing = ns::InputStream::inputStreamWithFileAtPath(path("missing"));
  Recorder rec;
  missing->setDelegate(&rec);
  missing->scheduleInRunLoop(ns::RunLoop::main());
  missing->open();
  EXPECT_EQ(missing->streamStatus(), ns::StreamStatus::Error);
  EXPECT_EQ(missing->streamError().domain, ns::kPOSIXErrorDomain);
  EXPECT_EQ(missing->streamError().code, ENOENT);
  std::uint8_t b[1];
  EXPECT_EQ(missing->read(b, 1), -1);
  ns::RunLoop::main().runUntilIdle();
  // A failed open reports the error alone, with no open event before it.
  EXPECT_EQ(rec.events, (std::vector<ns::StreamEvent>{ns::kStreamEventErrorOccurred}));

  auto dirStream = ns::InputStream::inputStreamWithFileAtPath(dir_.string());
  dirStream->open();
  EXPECT_EQ(dirStream->streamStatus(), ns::StreamStatus::Error);

  auto badOut = ns::OutputStream::outputStreamToFileAtPath(path("no/such/dir/file"), false);
  badOut->open();
  EXPECT_EQ(badOut->streamStatus(), ns::StreamStatus::Error);

  auto empty = ns::InputStream::inputStreamWithFileAtPath(path("empty"));
  // The file is created after the stream object, so this relies on the path being opened in open()
  // and not earlier.
  std::ofstream(path("empty")).close();
  empty->open();
  EXPECT_FALSE(empty->hasBytesAvailable());
  EXPECT_EQ(empty->read(b, 1), 0);
}

TEST_F(StreamTest, MemoryOutputStream) {
  auto out = ns::OutputStream::outputStreamToMemory();
  EXPECT_EQ(out->write(reinterpret_cast<const std::uint8_t*>("ab"), 2), -1);  // not open
  out->open();
  EXPECT_EQ(out->write(reinterpret_cast<const std::uint8_t*>("ab"), 2), 2);
  EXPECT_EQ(out->write(reinterpret_cast<const std::uint8_t*>("cd"), 2), 2);
  EXPECT_EQ(out->dataWrittenToMemory(), (ns::Data{'a', 'b', 'c', 'd'}));
  EXPECT_EQ(ns::InputStream::inputStreamWithData(ns::Data{})->hasBytesAvailable(), false);
}

TEST_F(StreamTest, ReadFromAnotherThread) {
  ns::Data data(50000);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7);
  auto in = ns::InputStream::inputStreamWithData(data);
  Recorder rec;
  in->setDelegate(&rec);
  in->scheduleInRunLoop(ns::RunLoop::main());
  in->open();
  ns::Data got;
  std::thread reader([&] {
    std::uint8_t buf[333];
    // 50000 bytes take 150 reads of 333 and a last one of 50.
    while (in->hasBytesAvailable()) {
      ssize_t n = in->read(buf, sizeof buf);
      if (n > 0) got.insert(got.end(), buf, buf + n);
    }
  });
  // Joining first lets this thread compare `got` without a lock.
  reader.join();
  ns::RunLoop::main().runUntilIdle();
  EXPECT_EQ(got, data);
  EXPECT_EQ(rec.events.back(), ns::kStreamEventEndEncountered);
}

}  // namespace KELVO_FILE_NS
