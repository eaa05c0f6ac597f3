// `kelvo db`: what it prints about a home's database, and that it never
// replaces a database that is already there.
#include <filesystem>
#include <fstream>
#include <string>

#include "E2ESupport.h"

namespace {

using namespace kelvo::e2e;

class DbCommandTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(home_.empty()); }
  ScratchDir dir_{"kelvo-db"};
  const std::string home_ = dir_.path();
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
