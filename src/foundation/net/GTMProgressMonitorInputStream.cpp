/*
 * Counts the bytes read through a wrapped stream and reports the running total to a monitor
 * callback. The monitor can be set or replaced between reads, and a successful rewind starts the
 * count over.
 */
#include "foundation/net/GTMProgressMonitorInputStream.h"

#include "ns/Log.h"

namespace kelvo {

std::shared_ptr<GTMProgressMonitorInputStream> GTMProgressMonitorInputStream::inputStreamWithStream_length(
    std::shared_ptr<ns::InputStream> input, std::uint64_t length) {
  if (!input) {
    ns::Log("should call initWithStream:length:");
    return nullptr;
  }
  return std::make_shared<GTMProgressMonitorInputStream>(std::move(input), length);
}

GTMProgressMonitorInputStream::GTMProgressMonitorInputStream(std::shared_ptr<ns::InputStream> input,
                                                             std::uint64_t length)
    : inputStream_(std::move(input)), dataSize_(length) {}

void GTMProgressMonitorInputStream::setMonitorDelegate_selector(void* monitorDelegate,
                                                                MonitorSelector monitorSelector) {
  monitorDelegate_ = monitorDelegate;
  monitorSelector_ = std::move(monitorSelector);
}

bool GTMProgressMonitorInputStream::rewind() {
  if (!inputStream_->rewind()) return false;
  // Reset only once the wrapped stream has rewound, so a failed rewind leaves the count matching
  // its position.
  numBytesRead_ = 0;
  return true;
}

ssize_t GTMProgressMonitorInputStream::read(std::uint8_t* buffer, std::size_t maxLength) {
  const ssize_t n = inputStream_->read(buffer, maxLength);
  // End of stream (0) and errors (negative) neither change the count nor call the monitor.
  if (n > 0) {
    numBytesRead_ += static_cast<std::uint64_t>(n);
    // The total already includes this read: reads of 100 and 50 bytes report 100, then 150.
    if (monitorDelegate_ && monitorSelector_) monitorSelector_(this, numBytesRead_, dataSize_);
  }
  return n;
}

}  // namespace kelvo
