// `kelvo db`: what it prints about a home's database, and that it never
// replaces a database that is already there.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

struct Result {
  int status = -1;
  std::string out;
};

Result runKelvo(const std::string& args) {
  Result r;
  std::string command = std::string(KELVO_EXE) + " " + args + " 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return r;
  std::array<char, 4096> buffer;
  std::size_t n;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) r.out.append(buffer.data(), n);
  int raw = ::pclose(pipe);
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return r;
}

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class DbCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kelvo-db-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    home_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(home_); }
  std::string home_;
};

TEST_F(DbCommandTest, InfoPrintsVersionSizeAndTheLaunchDecision) {
  Result r = runKelvo("--home " + home_ + " db info");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("version: 140\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("maintenance: 0 (nothing to do)\n"), std::string::npos) << r.out;
  auto size = std::filesystem::file_size(home_ + "/Documents/Kelvo.db");
  EXPECT_NE(r.out.find("size: " + std::to_string(size) + " bytes\n"), std::string::npos) << r.out;

  EXPECT_EQ(runKelvo("--home " + home_ + " db").status, 2);
  EXPECT_EQ(runKelvo("--home " + home_ + " db vacuum").status, 0);
}

TEST_F(DbCommandTest, UpgradeNeverReplacesTheHomesDatabaseAndRefusesWhatIsNoDatabase) {
  ASSERT_EQ(runKelvo("--home " + home_ + " db info").status, 0);
  const std::string before = readAll(home_ + "/Documents/Kelvo.db");
  std::string other = home_ + "/other.db";
  std::ofstream(other) << "not a database";
  Result r = runKelvo("--home " + home_ + " db upgrade " + other);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("never replaced"), std::string::npos) << r.out;
  EXPECT_EQ(readAll(home_ + "/Documents/Kelvo.db"), before);

  std::string fresh = home_ + "/fresh";
  r = runKelvo("--home " + fresh + " db upgrade " + other);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("file is not a database"), std::string::npos) << r.out;
  EXPECT_EQ(readAll(fresh + "/Documents/Kelvo.db"), "not a database");
}

}  // namespace
