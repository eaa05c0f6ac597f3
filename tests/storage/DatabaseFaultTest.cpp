// Breaking the database on purpose: a process killed inside a transaction, a
// damaged header, a damaged table page. Whatever was stored before must still
// be there, byte for byte, once the damage is gone or is elsewhere.
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "StorageTestSupport.h"
#include "UpgradeFixture.h"
#include "ns/DiskFaults.h"

namespace kelvo::test {
namespace KELVO_FILE_NS {

class DatabaseFaultTest : public DatabaseTest {
 protected:
  // Two rides' worth of rows, committed.
  void storeRides() {
    SQLStatement::classInit();
    SQLStatement::beginTransaction();
    SQLStatement::executeWithSQL("INSERT INTO route (name) VALUES ('Hill loop')");
    SQLStatement insertRun("INSERT INTO run (routeID, startTime, runTime, distance) VALUES (1, ?, ?, ?)");
    SQLStatement insertCoordinate(
        "INSERT INTO coordinate (runID, sequenceID, timeOffset, latitude, longitude) VALUES (?, ?, ?, ?, ?)");
    for (int run = 1; run <= 2; ++run) {
      insertRun.bindNSDate(ns::Date(300000000.0 + run * 86400.0));
      insertRun.bindDouble(1800.0 * run);
      insertRun.bindDouble(5000.5 * run);
      insertRun.step();
      insertRun.reset();
      for (int i = 0; i < 500; ++i) {
        insertCoordinate.bindInt(run);
        insertCoordinate.bindInt(i);
        insertCoordinate.bindDouble(i * 2.0);
        insertCoordinate.bindDouble(47.0 + i * 1e-5);
        insertCoordinate.bindDouble(8.0 - i * 1e-5);
        insertCoordinate.step();
        insertCoordinate.reset();
      }
    }
    SQLStatement::commit();
  }

  // Everything stored, as text, to compare before and after.
  static std::string dump() {
    std::string out = queryString("SELECT group_concat(name) FROM route");
    SQLStatement runs("SELECT runID, startTime, runTime, distance FROM run ORDER BY runID");
    while (runs.step() == SQLITE_ROW) {
      out += ns::format("|%d %@ %.3f %.3f", runs.columnInt(), runs.columnNSString(), runs.columnDouble(),
                        runs.columnDouble());
    }
    out += ns::format(
        "|%lld coordinates, sum %.9f", queryInt64("SELECT COUNT(*) FROM coordinate"),
        std::stod(queryString("SELECT printf('%.9f', total(latitude + longitude + timeOffset)) FROM coordinate")));
    return out;
  }
};

TEST_F(DatabaseFaultTest, AProcessKilledInsideATransactionLosesOnlyThatTransaction) {
  storeRides();
  const std::string before = dump();
  SQLStatement::classRelease();

  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A small page cache makes SQLite write pages into the file before the commit.
    try {
      SQLStatement::classInit();
      SQLStatement::executeWithSQL("PRAGMA cache_size=5");
      SQLStatement::beginTransaction();
      SQLStatement::executeWithSQL("DELETE FROM coordinate WHERE runID=1");
      SQLStatement::executeWithSQL("UPDATE run SET distance=0");
      SQLStatement::executeWithSQL("CREATE TABLE filler (x)");
      SQLStatement::executeWithSQL(
          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
          "INSERT INTO filler SELECT randomblob(300) FROM n");
    } catch (...) {
      ::_exit(2);
    }
    ::_exit(0);  // killed: no commit, no close
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(std::filesystem::exists(dbPath() + "-journal")) << "the child left its journal behind";

  SQLStatement::classInit();
  EXPECT_EQ(SQLStatement::databaseMaintenanceRequired(), 0);
  EXPECT_EQ(dump(), before);
  EXPECT_EQ(queryString("PRAGMA integrity_check"), "ok");
  EXPECT_FALSE(SQLStatement::column_inTable("x", "filler"));
}

TEST_F(DatabaseFaultTest, ADamagedHeaderStopsTheLaunchAndLosesNothing) {
  storeRides();
  const std::string before = dump();
  SQLStatement::classRelease();
  const std::string good = readFileBytes(dbPath());

  std::string damaged = good;
  damaged.replace(0, 16, std::string(16, '\0'));
  writeFileBytes(dbPath(), damaged);
  LogCapture log;
  EXPECT_THROW(
      {
        SQLStatement::classInit();
        SQLStatement::databaseMaintenanceRequired();
      },
      kelvo::Exception);
  EXPECT_NE(log.text().find("prepare failed"), std::string::npos) << log.text();
  SQLStatement::classRelease();
  EXPECT_EQ(readFileBytes(dbPath()), damaged) << "nothing may be written over a damaged file";

  // Repaired by hand: every row is back.
  writeFileBytes(dbPath(), good);
  SQLStatement::classInit();
  EXPECT_EQ(dump(), before);
}

TEST_F(DatabaseFaultTest, ADamagedTablePageFailsItsReadsOnlyAndLeavesTheRestReadable) {
  storeRides();
  const std::int64_t pageSize = queryInt64("PRAGMA page_size");
  // Two runs fit in the run table's root page.
  const std::int64_t runRoot = queryInt64("SELECT rootpage FROM sqlite_master WHERE name='run'");
  const std::string settingsBefore = queryString("SELECT runViewSlots FROM settings WHERE key=1");
  SQLStatement::classRelease();

  std::string bytes = readFileBytes(dbPath());
  std::size_t offset = static_cast<std::size_t>((runRoot - 1) * pageSize);
  ASSERT_LT(offset, bytes.size());
  bytes[offset] = static_cast<char>(0xFF);  // not a page type
  writeFileBytes(dbPath(), bytes);

  SQLStatement::classInit();
  EXPECT_EQ(SQLStatement::databaseMaintenanceRequired(), 0);
  EXPECT_EQ(queryString("SELECT runViewSlots FROM settings WHERE key=1"), settingsBefore);
  EXPECT_EQ(queryInt64("SELECT COUNT(*) FROM coordinate"), 1000);
  LogCapture log;
  try {
    queryInt64("SELECT SUM(distance) FROM run");  // a scan of the table itself, not of an index
    FAIL() << "read a damaged page";
  } catch (const kelvo::Exception& e) {
    EXPECT_NE(e.reason().find("step failed"), std::string::npos) << e.reason();
    EXPECT_NE(e.reason().find("malformed"), std::string::npos) << e.reason();
  }
  EXPECT_NE(log.text().find("step failed"), std::string::npos);
  SQLStatement::classRelease();
  EXPECT_EQ(readFileBytes(dbPath()), bytes);
}

// A transaction that deletes, updates and writes enough pages to reach the file before its commit;
// `outside` is the work it leaves to be done after its commit.
void writeATransaction(const std::function<void()>& outside = {}) {
  SQLStatement::beginTransaction();
  if (outside) SQLStatement::afterCommit(outside);
  SQLStatement::executeWithSQL("DELETE FROM coordinate WHERE runID=1");
  SQLStatement::executeWithSQL("UPDATE run SET distance=0");
  SQLStatement::executeWithSQL(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
      "INSERT INTO coordinate (runID, sequenceID, latitude) SELECT 3, i, random() FROM n");
  SQLStatement::commit();
}

// The disk fills up or fails under a transaction, at its first page or at its
// commit: the failure is raised with SQLite's reason, the rollback that
// follows is safe even where SQLite has already rolled back, the work left for
// after its commit is never done, and once the disk is back every row stored
// before is there.
TEST_F(DatabaseFaultTest, AFullOrFailingDiskRaisesAndLosesNothingStored) {
  storeRides();
  const std::string before = dump();
  struct Case {
    const char* name;
    ns::DiskFaults::Kind kind;
    std::int64_t budget;
    bool smallCache;  // pages reach the file before the commit
    const char* reason;
  };
  const Case cases[] = {
      {"full at the commit", ns::DiskFaults::Kind::full, 0, false, "database or disk is full"},
      {"full mid-transaction", ns::DiskFaults::Kind::full, 40000, true, "database or disk is full"},
      {"failing at the commit", ns::DiskFaults::Kind::ioError, 0, false, "disk I/O error"},
      {"failing mid-transaction", ns::DiskFaults::Kind::ioError, 40000, true, "disk I/O error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SQLStatement::executeWithSQL(c.smallCache ? "PRAGMA cache_size=5" : "PRAGMA cache_size=2000");
    ns::DiskFaults::inject(c.kind, c.budget, "Kelvo.db");
    bool outsideDone = false;
    try {
      writeATransaction([&outsideDone] { outsideDone = true; });
      ADD_FAILURE() << "the transaction went through";
    } catch (const kelvo::Exception& e) {
      EXPECT_NE(e.reason().find(c.reason), std::string::npos) << e.reason();
      EXPECT_NO_THROW(SQLStatement::rollback());
    }
    ns::DiskFaults::clear();
    SQLStatement::beginTransaction();
    SQLStatement::commit();
    EXPECT_FALSE(outsideDone);
    SQLStatement::classRelease();
    SQLStatement::classInit();
    EXPECT_EQ(dump(), before);
    EXPECT_EQ(queryString("PRAGMA integrity_check"), "ok");
  }
  ns::DiskFaults::clear();
}

// A command that only reads takes a disk with no room: the writes it would make on the way (in a
// transaction or alone, failing at a page or at the commit) are left out whole and the reads go on.
// A failing disk, and a disk with no room while writes matter, still raise.
TEST_F(DatabaseFaultTest, WritesLeftOutOnAFullDiskForAReadingCommand) {
  storeRides();
  const std::string before = dump();
  SQLStatement::setSkipWritesOnFullDisk(true);
  for (const bool smallCache : {false, true}) {
    SCOPED_TRACE(smallCache ? "full mid-transaction" : "full at the commit");
    SQLStatement::executeWithSQL(smallCache ? "PRAGMA cache_size=5" : "PRAGMA cache_size=2000");
    const std::int32_t skipped = SQLStatement::skippedFullDiskWrites();
    ns::DiskFaults::inject(ns::DiskFaults::Kind::full, smallCache ? 40000 : 0, "Kelvo.db");
    bool outsideDone = false;
    EXPECT_NO_THROW({
      writeATransaction([&outsideDone] { outsideDone = true; });
      EXPECT_EQ(SQLStatement::executeWithSQL("UPDATE kelvo SET appLaunchCount=appLaunchCount+1 WHERE key=1"),
                SQLITE_DONE);
    });
    EXPECT_GT(SQLStatement::skippedFullDiskWrites(), skipped);
    EXPECT_EQ(SQLStatement::transactionDepth(), 0);
    EXPECT_FALSE(outsideDone) << "the work of a transaction left out";
    // Pages that reached the file before the failure are taken back by the next reader that can write.
    ns::DiskFaults::clear();
    EXPECT_EQ(dump(), before);
    ns::DiskFaults::inject(ns::DiskFaults::Kind::ioError, 0, "Kelvo.db");
    EXPECT_THROW(SQLStatement::executeWithSQL("UPDATE run SET distance=0"), kelvo::Exception);
    ns::DiskFaults::clear();
  }
  SQLStatement::setSkipWritesOnFullDisk(false);
  ns::DiskFaults::inject(ns::DiskFaults::Kind::full, 0, "Kelvo.db");
  try {
    SQLStatement::executeWithSQL("UPDATE run SET distance=0");
    ADD_FAILURE() << "the write went through";
  } catch (const kelvo::Exception& e) {
    EXPECT_EQ(SQLStatement::failureKind(e), SQLStatement::FailureKind::diskFull) << e.reason();
  }
  ns::DiskFaults::clear();
  SQLStatement::classRelease();
  SQLStatement::classInit();
  EXPECT_EQ(dump(), before);
  EXPECT_EQ(queryString("PRAGMA integrity_check"), "ok");
}

// An upgrade is whole or not at all: on a full disk it fails with the disk's reason, also under a command
// that only reads, and leaves the file at its old version.
TEST_F(DatabaseFaultTest, AnUpgradeOnAFullDiskFailsAlsoForAReadingCommand) {
  std::string error;
  ASSERT_TRUE(writeVersion1Database(dbPath(), true, &error)) << error;
  const auto before = readFileBytes(dbPath());
  SQLStatement::classInit();
  SQLStatement::setSkipWritesOnFullDisk(true);
  ns::DiskFaults::inject(ns::DiskFaults::Kind::full, 0, "Kelvo.db");
  try {
    SQLStatement::upgradeDatabase();
    ADD_FAILURE() << "the upgrade went through";
  } catch (const kelvo::Exception& e) {
    EXPECT_EQ(SQLStatement::failureKind(e), SQLStatement::FailureKind::diskFull) << e.reason();
  }
  EXPECT_TRUE(SQLStatement::skipWritesOnFullDisk());
  ns::DiskFaults::clear();
  SQLStatement::setSkipWritesOnFullDisk(false);
  SQLStatement::classRelease();
  EXPECT_EQ(readFileBytes(dbPath()), before);
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
