#include "foundation/GTMProgressMonitorInputStream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

namespace kelvo {
namespace {

TEST(GTMProgressMonitorInputStream, ReportsEveryDeliveredByte) {
  const auto path = std::filesystem::temp_directory_path() / ("kelvo-progress-" + std::to_string(::getpid()));
  {
    std::ofstream out(path, std::ios::binary);
    out << std::string(1000, 'u');
  }
  auto stream = GTMProgressMonitorInputStream::inputStreamWithStream_length(
      ns::InputStream::inputStreamWithFileAtPath(path.string()), 1000);
  ASSERT_TRUE(stream);
  std::vector<std::pair<std::uint64_t, std::uint64_t>> reports;
  int monitor = 0;
  stream->setMonitorDelegate_selector(&monitor, [&](GTMProgressMonitorInputStream* s, std::uint64_t done,
                                                    std::uint64_t total) {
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
  EXPECT_EQ(quiet->read(buffer, sizeof buffer), 10);
  EXPECT_EQ(quiet->numBytesRead(), 10u);

  EXPECT_FALSE(GTMProgressMonitorInputStream::inputStreamWithStream_length(nullptr, 5));
}

}  // namespace
}  // namespace kelvo
