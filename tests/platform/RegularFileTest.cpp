// A regular file read a piece at a time.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "ns/AppendFile.h"
#include "ns/RegularFile.h"

namespace KELVO_FILE_NS {

class RegularFileReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("kelvo-regular-file-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string write(const char* name, const std::string& bytes) const {
    const std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  std::filesystem::path dir_;
};

// Pieces read from any offset give the file's bytes, as often as it is read; a
// file grown past the bound since it was opened fails once the bytes read pass it.
TEST_F(RegularFileReaderTest, PiecesFromAnyOffsetWithinTheBound) {
  const std::string bytes = "0123456789abcdefghij";
  const std::string path = write("ten.txt", bytes);
  std::string problem;
  auto reader = ns::RegularFileReader::open(path, 25, &problem);
  ASSERT_TRUE(reader) << problem;
  for (int pass = 0; pass < 2; ++pass) {
    std::string read;
    char piece[7];
    std::ptrdiff_t n = 0;
    while ((n = reader->readAt(static_cast<std::int64_t>(read.size()), piece, sizeof piece, &problem)) > 0)
      read.append(piece, static_cast<std::size_t>(n));
    EXPECT_EQ(n, 0);
    EXPECT_EQ(read, bytes);
  }

  std::ofstream(path, std::ios::binary | std::ios::app) << "klmnopqrst";
  char piece[64];
  EXPECT_EQ(reader->readAt(0, piece, 20, &problem), 20);
  problem.clear();
  EXPECT_EQ(reader->readAt(20, piece, sizeof piece, &problem), -1);
  EXPECT_NE(problem.find("at most 25 bytes"), std::string::npos) << problem;
}

// What is not a regular file within the bound is not opened, with the reason.
TEST_F(RegularFileReaderTest, RefusesWhatIsNoRegularFileWithinTheBound) {
  const std::string fifo = (dir_ / "fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    std::string path;
    const char* reason;
  } cases[] = {
      {(dir_ / "missing.gpx").string(), "missing.gpx: No such file or directory"},
      {dir_.string(), "is not a regular file"},
      {fifo, "is not a regular file"},
      {write("big.gpx", std::string(30, 'x')), "at most 25 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    std::string problem;
    EXPECT_FALSE(ns::RegularFileReader::open(c.path, 25, &problem));
    EXPECT_NE(problem.find(c.reason), std::string::npos) << problem;
  }
}

// A file held as the command's input is what every reader of its path reads, whatever the path names later:
// a FIFO put in its place is never waited on. A FIFO not held is refused at once, without waiting for a writer.
TEST_F(RegularFileReaderTest, AHeldInputIsReadWhateverItsPathNamesLater) {
  const std::string path = write("given.gpx", "the file given");
  ns::holdInputFile(path, ::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  std::filesystem::rename(path, dir_ / "moved.gpx");
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  std::string problem;
  const std::optional<ns::Data> bytes = ns::contentsOfRegularFile(path, 100, &problem);
  ASSERT_TRUE(bytes) << problem;
  EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "the file given");
  EXPECT_EQ(ns::regularFileProblem(path, 100), "");
  const int fd = ns::openRegularFile(path);
  ASSERT_GE(fd, 0);
  char got[64] = {};
  EXPECT_EQ(::read(fd, got, sizeof got), 14);
  ::close(fd);
  EXPECT_NE(ns::heldInputPath(path), path);

  const std::string fifo = (dir_ / "fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct stat st {};
  EXPECT_EQ(ns::openRegularFile(fifo, &st), -1);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_EQ(ns::heldInputPath(fifo), fifo);
}

}  // namespace KELVO_FILE_NS

namespace KELVO_FILE_NS {

// A FIFO without a writer (or, for the log, without a reader) in a file's place holds no reader of it: a
// stream, the log's append file and the reason given all say what it is at once.
TEST_F(RegularFileReaderTest, AFIFOIsNeverWaitedOnByAStreamOrTheLog) {
  const std::string fifo = (dir_ / "fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const bool update : {false, true}) {
    errno = 0;
    EXPECT_EQ(ns::openRegularFileStream(fifo, update), nullptr);
    EXPECT_EQ(errno, EINVAL);
  }
  EXPECT_EQ(ns::readProblem(fifo), "cannot read " + fifo + ": it is a FIFO, not a regular file");
  EXPECT_EQ(ns::readProblem((dir_ / "none").string()),
            "cannot read " + (dir_ / "none").string() + ": No such file or directory");
  // The log with nobody reading the FIFO, and with a reader.
  for (const bool reader : {false, true}) {
    const int held = reader ? ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK) : -1;
    ns::AppendFile log(fifo);
    EXPECT_FALSE(log.isOpen());
    EXPECT_EQ(log.problem(), "it is a FIFO, not a regular file");
    if (held >= 0) ::close(held);
  }
  const std::string file = write("file.txt", "text");
  std::FILE* stream = ns::openRegularFileStream(file);
  ASSERT_NE(stream, nullptr);
  char got[5] = {};
  EXPECT_EQ(std::fread(got, 1, 4, stream), 4u);
  EXPECT_STREQ(got, "text");
  std::fclose(stream);
  EXPECT_EQ(ns::readProblem(file), "");
}

}  // namespace KELVO_FILE_NS
