/*
 * Tests an input stream that wraps another, hands every other stream call on to it and reports the
 * running byte count to a monitor after reads that deliver data. One test reads a real file in
 * pieces and checks the reports, another uses a recording stream to see which calls arrive at the
 * wrapped one, and the last follows events from the wrapped stream to the delegate set on the
 * wrapper. Events need the stream scheduled on the main run loop and that loop run.
 */
#include "foundation/net/GTMProgressMonitorInputStream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

#include "ns/RunLoop.h"

namespace kelvo {
namespace KELVO_FILE_NS {

TEST(GTMProgressMonitorInputStream, ReportsEveryDeliveredByte) {
  // The process id in the name keeps test processes that run at the same time from sharing the
  // file.
  const auto path = std::filesystem::temp_directory_path() / ("kelvo-progress-" + std::to_string(::getpid()));
  {
    // The inner scope closes the file, and so flushes it, before the stream reads it.
    std::ofstream out(path, std::ios::binary);
    out << std::string(1000, 'u');
  }
  // The length is supplied by the caller and comes back as the total in each report.
  auto stream = GTMProgressMonitorInputStream::inputStreamWithStream_length(
      ns::InputStream::inputStreamWithFileAtPath(path.string()), 1000);
  ASSERT_TRUE(stream);
  std::vector<std::pair<std::uint64_t, std::uint64_t>> reports;
  int monitor = 0;
  // The monitor pointer serves as an identity that can be read back; the callable does the work.
  // An int is therefore enough here, and the same goes for the source below.
  stream->setMonitorDelegate_selector(&monitor,
                                      [&](GTMProgressMonitorInputStream* s, std::uint64_t done, std::uint64_t total) {
                                        EXPECT_EQ(s, stream.get());
                                        reports.emplace_back(done, total);
                                      });
  int source = 0;
  stream->setMonitorSource(&source);
  EXPECT_EQ(stream->monitorSource(), &source);
  EXPECT_EQ(stream->monitorDelegate(), &monitor);

  stream->open();
  EXPECT_EQ(stream->streamStatus(), ns::StreamStatus::Open);
  std::uint8_t buffer[300];
  std::uint64_t total = 0;
  ssize_t n;
  while ((n = stream->read(buffer, sizeof buffer)) > 0) total += static_cast<std::uint64_t>(n);
  // The loop also stops on a negative count, so this tells the normal end of the stream from a
  // read error.
  EXPECT_EQ(n, 0);
  EXPECT_EQ(total, 1000u);
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.back(), std::make_pair(std::uint64_t{1000}, std::uint64_t{1000}));
  // The final read that gave nothing sent no message.
  EXPECT_EQ(reports.size(), (1000u + sizeof buffer - 1) / sizeof buffer);
  stream->close();
  std::filesystem::remove(path);

  // Without a monitor, reads still pass through.
  auto quiet = GTMProgressMonitorInputStream::inputStreamWithStream_length(
      ns::InputStream::inputStreamWithData(ns::Data(10, 1)), 10);
  quiet->open();
  // The buffer has room for 300 bytes, but a short stream returns just the 10 it has, and the
  // wrapper counts them with no monitor set.
  EXPECT_EQ(quiet->read(buffer, sizeof buffer), 10);
  EXPECT_EQ(quiet->numBytesRead(), 10u);

  EXPECT_FALSE(GTMProgressMonitorInputStream::inputStreamWithStream_length(nullptr, 5));
}

// A stream that answers the calls a wrapper must pass on and records them.
class RecordingStream : public ns::InputStream {
 public:
  void open() override {}
  void close() override {}
  ssize_t read(std::uint8_t*, std::size_t) override { return 0; }
  bool hasBytesAvailable() const override { return false; }
  void setDelegate(ns::StreamDelegate* d) override { delegate_ = d; }
  ns::StreamDelegate* delegate() const override { return delegate_; }
  void scheduleInRunLoop(ns::RunLoop& loop) override { loop_ = &loop; }
  void removeFromRunLoop() override { loop_ = nullptr; }
  // Remembers a single property: the last key set returns its value, and another key returns a
  // null value.
  ns::Value propertyForKey(const std::string& key) const override { return key == key_ ? property_ : ns::Value(); }
  bool setProperty_forKey(const ns::Value& property, const std::string& key) override {
    property_ = property;
    key_ = key;
    return true;
  }
  // Hands out the address of the member array, not a copy, so the caller's pointer is good only
  // while this stream lives.
  bool getBuffer_length(std::uint8_t** buffer, std::size_t* length) override {
    *buffer = bytes_;
    *length = sizeof bytes_;
    return true;
  }

  ns::StreamDelegate* delegate_ = nullptr;
  ns::RunLoop* loop_ = nullptr;
  ns::Value property_;
  std::string key_;
  std::uint8_t bytes_[4] = {1, 2, 3, 4};
};

struct NoDelegate : ns::StreamDelegate {
  void stream_handleEvent(ns::Stream&, ns::StreamEvent) override {}
};

TEST(GTMProgressMonitorInputStream, PassesDelegateSchedulingPropertiesAndBufferToTheWrappedStream) {
  auto inner = std::make_shared<RecordingStream>();
  auto stream = GTMProgressMonitorInputStream::inputStreamWithStream_length(inner, 4);
  // Going through the base class reference shows that the wrapper overrides these virtual calls;
  // otherwise the base versions would answer and the recording stream would see nothing.
  ns::InputStream& outer = *stream;  // called as any input stream would be

  NoDelegate d;
  outer.setDelegate(&d);
  EXPECT_EQ(inner->delegate_, &d);
  EXPECT_EQ(outer.delegate(), &d);

  outer.scheduleInRunLoop(ns::RunLoop::main());
  EXPECT_EQ(inner->loop_, &ns::RunLoop::main());
  outer.removeFromRunLoop();
  EXPECT_EQ(inner->loop_, nullptr);

  EXPECT_TRUE(outer.setProperty_forKey(ns::Value(std::int64_t{42}), "NSStreamFileCurrentOffsetKey"));
  EXPECT_EQ(inner->key_, "NSStreamFileCurrentOffsetKey");
  EXPECT_EQ(outer.propertyForKey("NSStreamFileCurrentOffsetKey"), ns::Value(std::int64_t{42}));

  std::uint8_t* buffer = nullptr;
  std::size_t length = 0;
  ASSERT_TRUE(outer.getBuffer_length(&buffer, &length));
  // Comparing addresses, not contents, shows that the wrapper passes on the inner buffer itself.
  EXPECT_EQ(buffer, inner->bytes_);
  EXPECT_EQ(length, 4u);

  // Over a plain data stream, which keeps neither, the answers are the data stream's own.
  auto plain = GTMProgressMonitorInputStream::inputStreamWithStream_length(
      ns::InputStream::inputStreamWithData(ns::Data(4, 0)), 4);
  EXPECT_FALSE(plain->setProperty_forKey(ns::Value(true), "k"));
  EXPECT_TRUE(plain->propertyForKey("k").isNull());
  EXPECT_FALSE(plain->getBuffer_length(&buffer, &length));
  // The delegate was declared after both streams and is destroyed before them, so the pointer is
  // cleared while it is still valid.
  outer.setDelegate(nullptr);
}

TEST(GTMProgressMonitorInputStream, EventsOfTheWrappedStreamReachTheDelegateSetOnTheWrapper) {
  struct EventLog : ns::StreamDelegate {
    std::vector<ns::StreamEvent> events;
    void stream_handleEvent(ns::Stream&, ns::StreamEvent e) override { events.push_back(e); }
  } log;
  auto stream = GTMProgressMonitorInputStream::inputStreamWithStream_length(
      ns::InputStream::inputStreamWithData(ns::Data(3, 7)), 3);
  // The delegate is set and the stream scheduled before opening, so that the open event has
  // somewhere to go; it is delivered when the loop runs.
  stream->setDelegate(&log);
  stream->scheduleInRunLoop(ns::RunLoop::main());
  stream->open();
  ns::RunLoop::main().runUntilIdle();
  ASSERT_FALSE(log.events.empty());
  EXPECT_EQ(log.events.front(), ns::kStreamEventOpenCompleted);
  // The main run loop outlives this test, so the stream is taken off it and the pointer to the
  // local log is cleared.
  stream->removeFromRunLoop();
  stream->setDelegate(nullptr);
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo
