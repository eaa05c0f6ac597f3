// The home's database, its journal and its WAL file each put in place as what a file of the home must not be
// (a FIFO, a symbolic link to a user's file, a folder): every command that opens the database is refused at
// once, naming the file and what it is in plain words; none waits on a FIFO or writes through a link.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "E2ESupport.h"
#include "TestPaths.h"

namespace KELVO_FILE_NS {

using namespace kelvo::e2e;

enum class Kind { fifo, link, folder };

struct FileCase {
  const char* name;
  const char* file;  // in Documents
  Kind kind;
};

class HomeDatabaseFilesTest : public ::testing::TestWithParam<FileCase> {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    ASSERT_EQ(runKelvo("--home " + home_ + " launch", Stderr::Drop).status, 0);
    std::ofstream(track_) << "<?xml version=\"1.0\"?><gpx version=\"1.1\" creator=\"test\"><trk><trkseg>"
                             "<trkpt lat=\"47\" lon=\"8\"><time>2011-05-01T08:00:00Z</time></trkpt>"
                             "<trkpt lat=\"47.001\" lon=\"8\"><time>2011-05-01T08:00:20Z</time></trkpt>"
                             "</trkseg></trk></gpx>\n";
  }

  ScratchDir dir_{"kelvo-db-files"};
  const std::string home_ = dir_.path() + "/home";
  const std::string track_ = dir_.path() + "/track.gpx";
  const std::string users_ = dir_.path() + "/users-file";
};

TEST_P(HomeDatabaseFilesTest, EveryCommandIsRefusedAtOnceNamingTheFile) {
  const FileCase& c = GetParam();
  const std::string path = home_ + "/Documents/" + c.file;
  std::filesystem::remove(path);
  // The user's file holds bytes, so that a journal there looks like one to play back.
  const std::string users(4096, 'u');
  std::ofstream(users_) << users;
  switch (c.kind) {
    case Kind::fifo: ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); break;
    case Kind::link: std::filesystem::create_symlink(users_, path); break;
    case Kind::folder: std::filesystem::create_directory(path); break;
  }
  const char* what = c.kind == Kind::fifo   ? "it is a FIFO, not a regular file"
                     : c.kind == Kind::link ? "it is a symbolic link, not a regular file"
                                            : "it is a folder";
  for (const std::string& args : {std::string("runs"), std::string("ride --gpx ") + track_,
                                  std::string("import ") + track_ + " --route 0 --confirm",
                                  std::string("export 1 --format gpx"), std::string("db info")}) {
    SCOPED_TRACE(args);
    // A command that waited on the FIFO would be ended here (status 124).
    const Result r = runShell("timeout 30 " + std::string(KELVO_EXE) + " --home " + home_ + " " + args + " 2>&1");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(has(r.out, "the database cannot be used: " + path + ": " + what)) << r.out;
    EXPECT_FALSE(has(r.out, "sqlite3_err")) << r.out;
    EXPECT_FALSE(has(r.out, "disk I/O error")) << r.out;
    EXPECT_FALSE(has(r.out, "sql=")) << r.out;
  }
  EXPECT_EQ(readAll(users_), users);
}

INSTANTIATE_TEST_SUITE_P(Files, HomeDatabaseFilesTest,
                         ::testing::Values(FileCase{"journalFifo", "Kelvo.db-journal", Kind::fifo},
                                           FileCase{"journalLink", "Kelvo.db-journal", Kind::link},
                                           FileCase{"journalFolder", "Kelvo.db-journal", Kind::folder},
                                           FileCase{"walFifo", "Kelvo.db-wal", Kind::fifo},
                                           FileCase{"walLink", "Kelvo.db-wal", Kind::link},
                                           FileCase{"walFolder", "Kelvo.db-wal", Kind::folder},
                                           FileCase{"databaseLink", "Kelvo.db", Kind::link},
                                           FileCase{"databaseFolder", "Kelvo.db", Kind::folder}),
                         [](const ::testing::TestParamInfo<FileCase>& info) { return info.param.name; });

// The home's lock file as any of those: the command is refused before it does anything, saying what stands
// there; the user's file a link names is not taken or changed.
TEST_F(HomeDatabaseFilesTest, TheLockFileIsARegularFileOrTheCommandIsRefused) {
  const std::string path = home_ + "/Documents/kelvo.lock";
  std::ofstream(users_) << "mine";
  for (const Kind kind : {Kind::fifo, Kind::link, Kind::folder}) {
    std::filesystem::remove(path);
    switch (kind) {
      case Kind::fifo: ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); break;
      case Kind::link: std::filesystem::create_symlink(users_, path); break;
      case Kind::folder: std::filesystem::create_directory(path); break;
    }
    const char* what = kind == Kind::fifo   ? "it is a FIFO, not a regular file"
                       : kind == Kind::link ? "it is a symbolic link, not a regular file"
                                            : "it is a folder";
    SCOPED_TRACE(what);
    const Result r =
        runShell("timeout 30 " + std::string(KELVO_EXE) + " --home " + home_ + " ride --gpx " + track_ + " 2>&1");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_EQ(r.out, "kelvo: cannot lock " + path + ": " + what + "\n");
  }
  EXPECT_EQ(readAll(users_), "mine");
  EXPECT_EQ(sqlInt(home_ + "/Documents/Kelvo.db", "SELECT COUNT(*) FROM run"), 0);
}

}  // namespace KELVO_FILE_NS
