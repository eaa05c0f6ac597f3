#pragma once
// Wraps an input stream of known length and tells a monitor how many bytes
// have been read, so that an upload streamed from a file can drive a progress
// bar. The monitor is called on the thread that reads, after every read that
// delivered bytes.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ns/Stream.h"

namespace kelvo {

class GTMProgressMonitorInputStream : public ns::InputStream {
 public:
  // The monitor message: the stream, bytes delivered so far, total bytes.
  using MonitorSelector = std::function<void(GTMProgressMonitorInputStream*, std::uint64_t, std::uint64_t)>;

  // nullptr (and a console line) without a stream to wrap.
  static std::shared_ptr<GTMProgressMonitorInputStream> inputStreamWithStream_length(
      std::shared_ptr<ns::InputStream> input, std::uint64_t length);
  GTMProgressMonitorInputStream(std::shared_ptr<ns::InputStream> input, std::uint64_t length);

  // The delegate is not owned; the message goes out only when both are set.
  void setMonitorDelegate_selector(void* monitorDelegate, MonitorSelector monitorSelector);
  void* monitorDelegate() const { return monitorDelegate_; }
  const MonitorSelector& monitorSelector() const { return monitorSelector_; }
  // A value for the monitor's use; the stream never reads it.
  void setMonitorSource(void* monitorSource) { monitorSource_ = monitorSource; }
  void* monitorSource() const { return monitorSource_; }

  ssize_t read(std::uint8_t* buffer, std::size_t maxLength) override;
  // Passed to the wrapped stream unchanged.
  bool hasBytesAvailable() const override { return inputStream_->hasBytesAvailable(); }
  void open() override { inputStream_->open(); }
  void close() override { inputStream_->close(); }
  ns::StreamStatus streamStatus() const override { return inputStream_->streamStatus(); }
  ns::Error streamError() const override { return inputStream_->streamError(); }
  void setDelegate(ns::StreamDelegate* delegate) override { inputStream_->setDelegate(delegate); }
  ns::StreamDelegate* delegate() const override { return inputStream_->delegate(); }
  void scheduleInRunLoop(ns::RunLoop& loop) override { inputStream_->scheduleInRunLoop(loop); }
  void removeFromRunLoop() override { inputStream_->removeFromRunLoop(); }
  ns::Value propertyForKey(const std::string& key) const override { return inputStream_->propertyForKey(key); }
  bool setProperty_forKey(const ns::Value& property, const std::string& key) override {
    return inputStream_->setProperty_forKey(property, key);
  }
  bool getBuffer_length(std::uint8_t** buffer, std::size_t* length) override {
    return inputStream_->getBuffer_length(buffer, length);
  }
  // The count starts again with the bytes.
  bool rewind() override;

  std::uint64_t numBytesRead() const { return numBytesRead_; }
  std::uint64_t dataSize() const { return dataSize_; }

 private:
  std::shared_ptr<ns::InputStream> inputStream_;
  std::uint64_t dataSize_;
  std::uint64_t numBytesRead_ = 0;
  void* monitorDelegate_ = nullptr;
  MonitorSelector monitorSelector_;
  void* monitorSource_ = nullptr;
};

}  // namespace kelvo
