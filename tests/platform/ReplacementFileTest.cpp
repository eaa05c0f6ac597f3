// A file the user names is replaced whole or not at all: it is written beside and renamed into place, so a
// failure, a discarded write or a process ended by a signal leaves the earlier file as it was, and only
// SIGKILL leaves a sibling behind, named after the process, which a clean-up can tell from a running one's.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "audio/AudioFileIO.h"
#include "ns/FileWriter.h"
#include "ns/HomeFiles.h"

namespace KELVO_FILE_NS {

class ReplacementFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/replacement-XXXXXX";
    dir_ = ::mkdtemp(pattern);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  static std::string read(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  static void write(const std::string& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
  // The folder's names, in order.
  std::string names() const {
    std::string all;
    std::vector<std::string> list;
    for (const auto& e : std::filesystem::directory_iterator(dir_)) list.push_back(e.path().filename().string());
    std::sort(list.begin(), list.end());
    for (const std::string& n : list) all += n + " ";
    return all;
  }

  std::string dir_;
};

TEST_F(ReplacementFileTest, TheEarlierFileStaysUntilTheNewOneIsWhole) {
  const std::string out = path("a.wav");
  write(out, "earlier");
  ::chmod(out.c_str(), 0640);
  const std::string sibling = path(".a.wav.tmp-" + std::to_string(::getpid()));
  {
    ns::ReplacementFile file(out);
    EXPECT_EQ(file.siblingPath(), sibling);
    write(file.temporaryPath(), "new and whole");
    EXPECT_EQ(read(out), "earlier");
    EXPECT_TRUE(file.commit());
  }
  EXPECT_EQ(read(out), "new and whole");
  struct stat st {};
  ASSERT_EQ(::stat(out.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(names(), "a.wav ");

  // Each writer that gives up (a failed command, a failed write) leaves the earlier file and no sibling.
  {
    ns::ReplacementFile file(out);
    write(file.temporaryPath(), "half");
  }
  {
    ns::FileWriter writer(out);
    ASSERT_TRUE(writer.isOpen());
    EXPECT_TRUE(writer.write("half"));
  }
  {
    std::int32_t status = 0;
    auto wav = audio::PcmAudioFileWriter::create(out, audio::kAudioFileWAVEType,
                                                 audio::LinearPCMFormat(8000, 1, 16, false), true, &status);
    ASSERT_TRUE(wav);
    const std::uint8_t frames[4] = {1, 2, 3, 4};
    EXPECT_TRUE(wav->append(frames, sizeof frames));
    wav->discard();
  }
  EXPECT_EQ(read(out), "new and whole");
  EXPECT_EQ(names(), "a.wav ");

  // A link to a file: the file is replaced, the link stays a link.
  ::symlink(out.c_str(), path("link.wav").c_str());
  {
    ns::FileWriter writer(path("link.wav"));
    EXPECT_TRUE(writer.write("through the link"));
    EXPECT_TRUE(writer.commit());
  }
  EXPECT_TRUE(std::filesystem::is_symlink(path("link.wav")));
  EXPECT_EQ(read(out), "through the link");
  EXPECT_EQ(names(), "a.wav link.wav ");

  // What cannot be replaced is written to as it is.
  ns::ReplacementFile device("/dev/null");
  write(device.temporaryPath(), "into the device");
  EXPECT_TRUE(device.commit());
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
}

// Where a path named for writing leads: links followed, one by one, to a file not there yet too, and a
// path that names an open descriptor of this process taken as that descriptor.
TEST_F(ReplacementFileTest, AnOutputLeadsWhereItsLinksPoint) {
  ::symlink(path("new").c_str(), path("dangling").c_str());
  ::symlink("dangling", path("relative").c_str());
  std::filesystem::create_directories(path("sub"));
  ::symlink(path("sub").c_str(), path("sub-link").c_str());
  ::symlink("/proc/self/fd/1", path("out").c_str());
  struct Case {
    std::string given, path;
    int descriptor;
  } cases[] = {
      {path("plain"), path("plain"), -1},
      {path("dangling"), path("new"), -1},
      {path("relative"), path("new"), -1},
      {path("sub-link/../plain"), path("plain"), -1},
      {path("sub-link/x"), path("sub/x"), -1},
      {"/dev/stdout", "/proc/" + std::to_string(::getpid()) + "/fd/1", 1},
      {"/dev/fd/2", "/proc/" + std::to_string(::getpid()) + "/fd/2", 2},
      {"/proc/self/fd/0", "/proc/" + std::to_string(::getpid()) + "/fd/0", 0},
      {path("out"), "/proc/" + std::to_string(::getpid()) + "/fd/1", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    const ns::OutputTarget target = ns::outputTarget(c.given);
    EXPECT_EQ(target.path, c.path);
    EXPECT_EQ(target.descriptor, c.descriptor);
    EXPECT_EQ(target.opened, c.descriptor >= 0);
  }
}

// A file the descriptor appends to keeps what it held; a FIFO stays a FIFO; neither gets the clock's date.
TEST_F(ReplacementFileTest, WhatCannotBeReplacedIsWrittenInto) {
  write(path("log"), "earlier\n");
  const int appending = ::open(path("log").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  ASSERT_GE(appending, 0);
  {
    ns::ReplacementFile file("/proc/self/fd/" + std::to_string(appending));
    write(file.temporaryPath(), "added\n");
    EXPECT_TRUE(file.commit());
  }
  ::close(appending);
  EXPECT_EQ(read(path("log")), "earlier\nadded\n");
  EXPECT_EQ(names(), "log ");
  ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
  const int reader = ::open(path("fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  {
    ns::FileWriter writer(path("fifo"));
    EXPECT_TRUE(writer.write("through the FIFO"));
    EXPECT_TRUE(writer.commit());
  }
  char got[64] = {};
  EXPECT_EQ(::read(reader, got, sizeof got), 16);
  ::close(reader);
  EXPECT_EQ(std::string(got), "through the FIFO");
  EXPECT_TRUE(std::filesystem::is_fifo(path("fifo")));
}

TEST_F(ReplacementFileTest, AProcessEndedWhileWritingLeavesTheEarlierFile) {
  const std::string out = path("a.wav");
  for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGPIPE, SIGKILL}) {
    SCOPED_TRACE(signal);
    write(out, "earlier");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // A signal the runner ignores ends nothing: there is nothing to see.
      struct sigaction now {};
      ::sigaction(signal, nullptr, &now);
      if (now.sa_handler == SIG_IGN) ::_exit(77);
      ns::FileWriter writer(out);
      writer.write("half of it");
      ::raise(signal);
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) continue;
    // The process still ends by the signal, as it would have.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    EXPECT_EQ(read(out), "earlier");
    const std::string sibling = ".a.wav.tmp-" + std::to_string(child);
    EXPECT_EQ(names(), signal == SIGKILL ? sibling + " a.wav " : "a.wav ");
  }
  // What the killed process left goes; a running writer's sibling stays.
  ns::ReplacementFile running(path("b.wav"));
  write(running.temporaryPath(), "being written");
  ns::removeEndedWritersTemporaries(dir_);
  EXPECT_EQ(names(), ".b.wav.tmp-" + std::to_string(::getpid()) + " a.wav ");
}

// Whether a sibling's writer still runs is told by the lock the writer holds on it, not by the number in its
// name, which a running process may have again (PID 1, a number come round, another PID namespace): a
// running writer's sibling is never replaced by another's, and what an ended writer left goes.
TEST_F(ReplacementFileTest, ASiblingBelongsToTheWriterThatHoldsItNotToItsNumber) {
  const std::string out = path("a.wav");
  const std::string own = ".a.wav.tmp-" + std::to_string(::getpid());
  // Left by an ended writer under the number this process has now, and under a number a process runs as.
  write(path(own), "left by an ended writer");
  write(path(".b.wav.tmp-1"), "left by an ended writer");
  ns::ReplacementFile first(out);
  EXPECT_EQ(first.siblingPath(), path(own));
  write(first.temporaryPath(), "first");
  {
    ns::ReplacementFile second(out);
    EXPECT_NE(second.siblingPath(), first.siblingPath());
    write(second.temporaryPath(), "second");
    EXPECT_EQ(read(first.temporaryPath()), "first");
    EXPECT_EQ(ns::removeEndedWritersTemporaries(dir_), std::vector<std::string>{path(".b.wav.tmp-1")});
    EXPECT_TRUE(second.commit());
  }
  EXPECT_EQ(read(out), "second");
  EXPECT_TRUE(first.commit());
  EXPECT_EQ(read(out), "first");
  EXPECT_EQ(names(), "a.wav ");
}

// An output kept as it was opened (the command's check) is written where it was opened, whatever its folder
// or its name became since: a folder swapped for a link to another is not written through, and a name swapped
// for a link is replaced, never followed. What cannot be written says why before anything is made.
TEST_F(ReplacementFileTest, AKeptOutputIsWrittenWhereItWasOpened) {
  std::filesystem::create_directories(path("sub"));
  std::filesystem::create_directories(path("other"));
  write(path("other/out"), "not to be written");
  ns::keepOutput(path("sub/out"), ns::OpenedOutput::open(path("sub/out")));
  std::filesystem::rename(path("sub"), path("checked"));
  std::filesystem::create_directory_symlink(path("other"), path("sub"));
  {
    ns::FileWriter writer(path("sub/out"));
    EXPECT_TRUE(writer.write("into the folder checked"));
    EXPECT_TRUE(writer.commit());
  }
  EXPECT_EQ(read(path("checked/out")), "into the folder checked");
  EXPECT_EQ(read(path("other/out")), "not to be written");

  write(path("checked/name"), "earlier");
  ns::keepOutput(path("checked/name"), ns::OpenedOutput::open(path("checked/name")));
  std::filesystem::remove(path("checked/name"));
  std::filesystem::create_symlink(path("other/out"), path("checked/name"));
  {
    ns::ReplacementFile file(path("checked/name"));
    write(file.temporaryPath(), "in the name's place");
    EXPECT_TRUE(file.commit());
  }
  EXPECT_FALSE(std::filesystem::is_symlink(path("checked/name")));
  EXPECT_EQ(read(path("checked/name")), "in the name's place");
  EXPECT_EQ(read(path("other/out")), "not to be written");
  ns::forgetKeptOutputs();

  ::symlink("loop-b", path("loop-a").c_str());
  ::symlink("loop-a", path("loop-b").c_str());
  const struct {
    std::string given;
    int error;
  } cannot[] = {{path("none/x"), ENOENT}, {path("checked"), EISDIR}, {path("loop-a"), ELOOP}};
  for (const auto& c : cannot) {
    SCOPED_TRACE(c.given);
    ns::ReplacementFile file(c.given);
    EXPECT_EQ(file.error(), c.error);
    EXPECT_EQ(file.temporaryPath(), "");
    int error = 0;
    EXPECT_FALSE(file.commit(&error));
    EXPECT_EQ(error, c.error);
  }
  EXPECT_EQ(names(), "checked loop-a loop-b other sub ");
}

}  // namespace KELVO_FILE_NS
