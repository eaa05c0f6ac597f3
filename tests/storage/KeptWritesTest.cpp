// A live ride's saves while another connection holds the database: kept in
// memory in order, stored at the next write once the database is free, and
// never waited for meanwhile.
#include <chrono>
#include <functional>
#include <thread>

#include "StorageTestSupport.h"

namespace kelvo::test {
namespace KELVO_FILE_NS {

class KeptWritesTest : public DatabaseTest {
 protected:
  void SetUp() override {
    SQLStatement::classInit();
    SQLStatement::executeWithSQL("CREATE TABLE t (a, b)");
    ASSERT_EQ(sqlite3_open_v2(dbPath().c_str(), &other_, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  }
  void TearDown() override {
    sqlite3_exec(other_, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other_);
    try {
      SQLStatement::setKeepBusyWrites(false);
    } catch (const kelvo::Exception&) {
    }
    DatabaseTest::TearDown();
  }
  void otherDoes(const char* sql) { ASSERT_EQ(sqlite3_exec(other_, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql; }
  // What another connection finds, once it may read.
  int otherCount(const char* sql) {
    sqlite3_stmt* stmt = nullptr;
    int n = -1;
    if (sqlite3_prepare_v2(other_, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
      n = sqlite3_column_int(stmt, 0);
    sqlite3_finalize(stmt);
    return n;
  }
  static void insert(SQLStatement& stmt, int a, const std::string& b) {
    stmt.bindInt(a);
    stmt.bindNSString(b);
    EXPECT_EQ(stmt.step(), SQLITE_DONE);
    stmt.reset();
  }
  static double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
  }

  sqlite3* other_ = nullptr;
};

TEST_F(KeptWritesTest, WritesBehindAnExclusiveLockAreKeptAndStoredInOrderOnceItGoes) {
  SQLStatement::setKeepBusyWrites(true);
  SQLStatement ins("INSERT INTO t (a, b) VALUES (?, ?)");
  SQLStatement upd("UPDATE t SET b=? WHERE a=?");
  otherDoes("BEGIN EXCLUSIVE");
  const auto start = std::chrono::steady_clock::now();
  insert(ins, 1, "first");
  upd.bindNSString("changed");
  upd.bindInt(1);
  EXPECT_EQ(upd.step(), SQLITE_DONE);
  upd.reset();
  insert(ins, 2, "second");
  EXPECT_LT(seconds(start), 1.0) << "nothing waits on the lock";
  EXPECT_EQ(SQLStatement::keptWriteCount(), 3u);
  EXPECT_FALSE(SQLStatement::writeKeptWrites());

  otherDoes("COMMIT");
  // The next write stores the kept ones first, in their order.
  insert(ins, 3, "third");
  EXPECT_EQ(SQLStatement::keptWriteCount(), 0u);
  EXPECT_EQ(SQLStatement::heldAge(), 0);
  EXPECT_EQ(otherCount("SELECT COUNT(*) FROM t"), 3);
  EXPECT_EQ(otherCount("SELECT COUNT(*) FROM t WHERE a=1 AND b='changed'"), 1);
  SQLStatement::setKeepBusyWrites(false);
}

TEST_F(KeptWritesTest, ACommitHeldBackByAReaderStaysOpenAndItsRowsAreReadBack) {
  SQLStatement::setKeepBusyWrites(true);
  SQLStatement ins("INSERT INTO t (a, b) VALUES (?, ?)");
  otherDoes("BEGIN");
  EXPECT_EQ(otherCount("SELECT COUNT(*) FROM t"), 0);  // a shared lock, held
  insert(ins, 1, "one");
  insert(ins, 2, "two");
  EXPECT_GT(SQLStatement::keptWriteCount(), 0u);
  {
    // This connection sees its own rows while they wait.
    SQLStatement count("SELECT COUNT(*) FROM t");
    ASSERT_EQ(count.step(), SQLITE_ROW);
    EXPECT_EQ(count.columnInt(), 2);
  }
  otherDoes("COMMIT");
  EXPECT_TRUE(SQLStatement::writeKeptWrites());
  EXPECT_EQ(otherCount("SELECT COUNT(*) FROM t"), 2);
  SQLStatement::setKeepBusyWrites(false);
}

// A transaction whose commit a reader holds back: the work that waits for it is
// done once the kept commit goes through, not when the caller's commit returns.
TEST_F(KeptWritesTest, WorkAfterACommitHeldBackWaitsForIt) {
  SQLStatement::setKeepBusyWrites(true);
  SQLStatement ins("INSERT INTO t (a, b) VALUES (?, ?)");
  otherDoes("BEGIN");
  EXPECT_EQ(otherCount("SELECT COUNT(*) FROM t"), 0);  // a shared lock, held
  int done = 0;
  SQLStatement::beginTransaction();
  insert(ins, 1, "one");
  SQLStatement::afterCommit([&done] { ++done; });
  SQLStatement::commit();
  EXPECT_GT(SQLStatement::keptWriteCount(), 0u);
  EXPECT_EQ(done, 0);
  SQLStatement::afterCommit([&done] { done += 10; });
  EXPECT_EQ(done, 0) << "the held transaction is still open";
  otherDoes("COMMIT");
  EXPECT_TRUE(SQLStatement::writeKeptWrites());
  EXPECT_EQ(done, 11);
  EXPECT_EQ(otherCount("SELECT COUNT(*) FROM t"), 1);
  SQLStatement::setKeepBusyWrites(false);
}

TEST_F(KeptWritesTest, BlobsBoundInPlaceAreKeptAsCopies) {
  SQLStatement::setKeepBusyWrites(true);
  SQLStatement ins("INSERT INTO t (a, b) VALUES (?, ?)");
  otherDoes("BEGIN EXCLUSIVE");
  std::vector<std::uint8_t> bytes(40, 7);
  ins.bindInt(1);
  ins.bindBytesInPlace(bytes.data(), bytes.size());
  EXPECT_EQ(ins.step(), SQLITE_DONE);
  ins.reset();
  bytes.assign(40, 9);  // the caller's buffer moves on
  otherDoes("COMMIT");
  EXPECT_TRUE(SQLStatement::writeKeptWrites());
  std::string hex;
  for (int i = 0; i < 40; ++i) hex += "07";
  EXPECT_EQ(otherCount(("SELECT COUNT(*) FROM t WHERE hex(b)='" + hex + "'").c_str()), 1);
  SQLStatement::setKeepBusyWrites(false);
}

TEST_F(KeptWritesTest, EndingWhileTheLockIsStillHeldFailsAndStoresNothingHalfWay) {
  SQLStatement::setKeepBusyWrites(true);
  SQLStatement ins("INSERT INTO t (a, b) VALUES (?, ?)");
  insert(ins, 1, "stored before");
  otherDoes("BEGIN EXCLUSIVE");
  insert(ins, 2, "kept");
  EXPECT_THROW(SQLStatement::setKeepBusyWrites(false), kelvo::Exception);
  EXPECT_FALSE(SQLStatement::keepBusyWrites());
  EXPECT_EQ(SQLStatement::keptWriteCount(), 0u);
  otherDoes("COMMIT");
  EXPECT_EQ(otherCount("SELECT COUNT(*) FROM t"), 1);
}

// Another connection's lock is noticed when it begins, not only at the next write: the time it has been held
// counts from then, whatever found it (a look at the file, a read put off), and ends once the database is
// found free.
TEST_F(KeptWritesTest, ALockIsNoticedWhenItBeginsAndForgottenOnceTheDatabaseIsFree) {
  SQLStatement::setKeepBusyWrites(true);
  EXPECT_FALSE(SQLStatement::checkHeld());
  EXPECT_EQ(SQLStatement::heldAge(), 0);
  otherDoes("BEGIN IMMEDIATE");
  EXPECT_TRUE(SQLStatement::checkHeld());
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_TRUE(SQLStatement::checkHeld());
  EXPECT_GE(SQLStatement::heldAge(), 0.03) << "counted from the first look that found it held";
  EXPECT_EQ(SQLStatement::keptWriteCount(), 0u);
  otherDoes("COMMIT");
  EXPECT_FALSE(SQLStatement::checkHeld());
  EXPECT_EQ(SQLStatement::heldAge(), 0);

  // A lock that keeps readers out too: the read put off counts as well.
  otherDoes("BEGIN EXCLUSIVE");
  {
    SQLStatement read("SELECT COUNT(*) FROM t");
    EXPECT_THROW(read.step(), kelvo::Exception);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_GE(SQLStatement::heldAge(), 0.03);
  otherDoes("COMMIT");
  EXPECT_FALSE(SQLStatement::checkHeld());
  EXPECT_EQ(SQLStatement::heldAge(), 0);
  SQLStatement::setKeepBusyWrites(false);
}

// A read sees every write made before it: once the lock is gone it stores the kept writes first, and while
// they cannot be stored it is put off rather than answered without them.
TEST_F(KeptWritesTest, AReadSeesTheWritesKeptBeforeIt) {
  SQLStatement::setKeepBusyWrites(true);
  SQLStatement ins("INSERT INTO t (a, b) VALUES (?, ?)");
  otherDoes("BEGIN EXCLUSIVE");
  insert(ins, 1, "kept");
  otherDoes("COMMIT");
  otherDoes("BEGIN");
  EXPECT_EQ(otherCount("SELECT COUNT(*) FROM t"), 0);  // a reader's shared lock: the kept write cannot commit
  {
    SQLStatement count("SELECT COUNT(*) FROM t");
    ASSERT_EQ(count.step(), SQLITE_ROW);
    EXPECT_EQ(count.columnInt(), 1);
  }
  otherDoes("COMMIT");
  EXPECT_TRUE(SQLStatement::writeKeptWrites());
  // Still locked when the read comes: put off, as any read the lock refuses.
  otherDoes("BEGIN EXCLUSIVE");
  insert(ins, 2, "kept again");
  {
    SQLStatement count("SELECT COUNT(*) FROM t");
    try {
      count.step();
      ADD_FAILURE() << "a read answered without the write kept before it";
    } catch (const kelvo::Exception& e) {
      EXPECT_EQ(e.name(), "SQLStatement busy");
    }
  }
  otherDoes("COMMIT");
  {
    SQLStatement count("SELECT COUNT(*) FROM t");
    ASSERT_EQ(count.step(), SQLITE_ROW);
    EXPECT_EQ(count.columnInt(), 2);
  }
  EXPECT_EQ(SQLStatement::keptWriteCount(), 0u);
  SQLStatement::setKeepBusyWrites(false);
}

// A kept write counts for the tables it writes as the update hook would count it: the stop-detection table,
// and the run table's row it names (the live ride's, set apart, moves only the whole table's generation).
TEST_F(KeptWritesTest, KeptWritesMoveTheGenerationsOfWhatTheyWrite) {
  SQLStatement::executeWithSQL("INSERT INTO run (runID, distance) VALUES (7, 0), (8, 0)");
  SQLStatement::setRunRowApart(7);
  SQLStatement::setKeepBusyWrites(true);
  SQLStatement stop("INSERT INTO stopDetection (runID, sequenceID, timeOffset, action) VALUES (?, ?, ?, ?)");
  SQLStatement save("UPDATE run SET distance=? WHERE runID=?");
  struct Case {
    const char* name;
    std::function<void()> write;
    int stops, runs, apart;  // how far each generation moves
  };
  std::int32_t sequenceID = 0;
  const Case cases[] = {
      {"a stop row",
       [&] {
         stop.bindInt(7);
         stop.bindInt(sequenceID++);
         stop.bindDouble(12.5);
         stop.bindInt(3);
         stop.step();
         stop.reset();
       },
       1, 0, 0},
      {"the live ride's own row",
       [&] {
         save.bindDouble(100);
         save.bindInt(7);
         save.step();
         save.reset();
       },
       0, 1, 0},
      {"another row",
       [&] {
         save.bindDouble(50);
         save.bindInt(8);
         save.step();
         save.reset();
       },
       0, 1, 1},
  };
  for (const bool locked : {false, true}) {
    if (locked) otherDoes("BEGIN EXCLUSIVE");
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << (locked ? ", kept" : ", stored"));
      const auto stops = SQLStatement::tableGeneration(SQLStatement::kStopDetectionTable);
      const auto runs = SQLStatement::runTableGeneration();
      const auto apart = SQLStatement::runTableGenerationApart();
      c.write();
      EXPECT_EQ(SQLStatement::keptWriteCount() > 0, locked);
      EXPECT_EQ(SQLStatement::tableGeneration(SQLStatement::kStopDetectionTable) - stops, std::uint64_t(c.stops));
      EXPECT_EQ(SQLStatement::runTableGeneration() - runs, std::uint64_t(c.runs));
      EXPECT_EQ(SQLStatement::runTableGenerationApart() - apart, std::uint64_t(c.apart));
    }
  }
  // Stored once the lock goes, they move nothing more.
  otherDoes("COMMIT");
  const auto runs = SQLStatement::runTableGeneration();
  const auto stops = SQLStatement::tableGeneration(SQLStatement::kStopDetectionTable);
  EXPECT_TRUE(SQLStatement::writeKeptWrites());
  EXPECT_EQ(SQLStatement::runTableGeneration(), runs);
  EXPECT_EQ(SQLStatement::tableGeneration(SQLStatement::kStopDetectionTable), stops);
  EXPECT_EQ(otherCount("SELECT COUNT(*) FROM stopDetection WHERE runID=7"), 2);
  SQLStatement::setRunRowApart(-1);
  SQLStatement::setKeepBusyWrites(false);
}

TEST_F(KeptWritesTest, WithoutKeepingABusyWriteFailsAsBefore) {
  SQLStatement ins("INSERT INTO t (a, b) VALUES (?, ?)");
  otherDoes("BEGIN EXCLUSIVE");
  ins.bindInt(1);
  ins.bindNSString("x");
  EXPECT_THROW(ins.step(), kelvo::Exception);
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
