// The statement layer: self-advancing binds and reads, the value conventions,
// nested transactions, refusals and the shutdown of statements still held.
#include <memory>
#include <string>
#include <vector>

#include "StorageTestSupport.h"
#include "foundation/Globals.h"
#include "foundation/Helpers.h"
#include "ns/DateFormatter.h"
#include "ns/Locale.h"
#include "ns/TimeZone.h"
#include "support/Moments.h"

namespace kelvo::test {
namespace KELVO_FILE_NS {

// Drives SQLStatement against a real SQLite database and checks results both through its own reads
// and through separate queries, so an error in a bind is not hidden by a matching error in a read.
// Before each test the fixture initialises the class and creates table t. The tests then prepare,
// bind, step, read and reset statements, and later ones work on the state shared by all
// statements: the connection gSQL, the registry of live statements, the transaction depth and the
// work queued for after a commit. Tests that call classRelease end the use of that connection, and
// statements they still hold must be let go afterwards.
class SQLStatementTest : public DatabaseTest {
 protected:
  // The class must be initialised before any SQL runs. The four columns have no declared type, so
  // SQLite applies no conversion and typeof() later shows exactly the kind of value that was
  // bound.
  void SetUp() override {
    SQLStatement::classInit();
    SQLStatement::executeWithSQL("CREATE TABLE t (a, b, c, d)");
  }
  // Asks SQLite itself instead of SQLStatement's own depth counter. Autocommit is off only between
  // a BEGIN and its COMMIT or ROLLBACK, so the two can be compared where they differ, as with
  // nested begins or after a rollback.
  static bool inSQLiteTransaction() { return sqlite3_get_autocommit(gSQL) == 0; }
};

TEST_F(SQLStatementTest, BindAndColumnPositionsStartAgainAfterResetAndStep) {
  SQLStatement insert("INSERT INTO t (a, b, c) VALUES (?, ?, ?)");
  insert.bindInt(1);
  insert.bindInt(2);
  insert.bindInt(3);
  // The position names the next placeholder and counts from 1, so three binds move it from 1 to 4.
  EXPECT_EQ(insert.bindIndex(), 4);
  EXPECT_EQ(insert.step(), SQLITE_DONE);
  // Finishing with SQLITE_DONE does not make a statement inactive; only the reset does. The commit
  // check further down relies on the same flag.
  EXPECT_TRUE(insert.active());
  insert.reset();
  EXPECT_FALSE(insert.active());
  EXPECT_EQ(insert.bindIndex(), 1);
  insert.bindInt(4);
  insert.bindInt(5);
  insert.bindInt(6);
  insert.step();
  insert.reset();

  // The rowid is read as a fourth column to show that reads go on in order: the first row gives 1,
  // 2, 3 and then rowid 1, the second 4, 5, 6 and then rowid 2.
  SQLStatement select("SELECT a, b, c, rowid FROM t ORDER BY rowid");
  ASSERT_EQ(select.step(), SQLITE_ROW);
  EXPECT_EQ(select.columnInt(), 1);
  EXPECT_EQ(select.columnInt(), 2);
  EXPECT_EQ(select.columnInt(), 3);
  EXPECT_EQ(select.columnInt(), 1);
  ASSERT_EQ(select.step(), SQLITE_ROW);
  // The new step put the read position back without a reset. Columns count from 0, while
  // placeholders count from 1.
  EXPECT_EQ(select.columnIndex(), 0);
  EXPECT_EQ(select.columnInt(), 4);
  EXPECT_EQ(select.columnInt(), 5);
  EXPECT_EQ(select.columnInt(), 6);
  EXPECT_EQ(select.columnInt(), 2);
}

TEST_F(SQLStatementTest, UnboundPlaceholdersKeepTheirValueAcrossReset) {
  SQLStatement insert("INSERT INTO t (a, b) VALUES (?, ?)");
  insert.bindInt(1);
  insert.bindNSString("kept");
  insert.step();
  insert.reset();
  // Only placeholder 1 gets a new value. SQLite keeps bindings through a reset, so the second row
  // is (2, 'kept').
  insert.bindInt(2);  // b not bound again
  insert.step();
  insert.reset();
  EXPECT_EQ(queryString("SELECT b FROM t WHERE a=2"), "kept");
}

TEST_F(SQLStatementTest, BytesBoundInPlaceAreStoredAsTheyStoodAndNotKeptPastTheReset) {
  std::uint8_t bytes[3] = {1, 2, 3};
  SQLStatement insert("INSERT INTO t (a, b, c) VALUES (?, ?, ?)");
  insert.bindInt(1);
  // The statement refers to the caller's array here, so the array has to stay alive and unchanged
  // until the step has read it.
  insert.bindBytesInPlace(bytes, sizeof bytes);
  insert.bindNSString("kept");
  insert.step();
  insert.reset();
  // Changed after the step: the stored row keeps what the step read.
  bytes[0] = 9;
  // Not bound again: the in-place blob is NULL now, the copied text stays.
  insert.bindInt(2);
  // Runs with only a bound, giving the row (2, NULL, 'kept'): the reset dropped the in-place
  // binding but left the copied text.
  insert.step();
  insert.reset();
  // Nothing but the bytes themselves: an empty run is an empty blob.
  insert.bindInt(3);
  insert.bindBytesInPlace(bytes, 0);
  insert.step();
  insert.reset();
  // typeof(b) is selected beside b because an empty blob and NULL both read as empty data; only
  // the type name tells them apart.
  SQLStatement select("SELECT b, typeof(b), c FROM t ORDER BY a");
  ASSERT_EQ(select.step(), SQLITE_ROW);
  EXPECT_EQ(select.columnNSData(), (ns::Data{1, 2, 3}));
  select.columnSkip();
  EXPECT_EQ(select.columnNSString(), "kept");
  ASSERT_EQ(select.step(), SQLITE_ROW);
  select.columnSkip();
  EXPECT_EQ(select.columnNSString(), "null");
  EXPECT_EQ(select.columnNSString(), "kept");
  ASSERT_EQ(select.step(), SQLITE_ROW);
  select.columnSkip();
  EXPECT_EQ(select.columnNSString(), "blob");
}

TEST_F(SQLStatementTest, ReadsWithoutARowGiveZeroAndEmptyValues) {
  // Every column holds a value that is not zero or empty, so an empty result below can only come
  // from there being no current row.
  SQLStatement::executeWithSQL("INSERT INTO t VALUES (7, 'x', X'01', 2.5)");
  SQLStatement select("SELECT a, b, c, d FROM t WHERE a=?");
  // Makes seven reads on a statement with four columns, so the last three are also past the end.
  // It never resets the position, and the answers must be empty wherever the position stands.
  auto expectEmptyReads = [&](const char* when) {
    SCOPED_TRACE(when);
    EXPECT_EQ(select.columnInt(), 0);
    EXPECT_EQ(select.columnNSString(), "");
    EXPECT_TRUE(select.columnNSData().empty());
    EXPECT_EQ(select.columnDouble(), 0.0);
    EXPECT_EQ(select.columnText(), nullptr);
    EXPECT_FALSE(select.columnBOOL());
    EXPECT_FALSE(select.columnNSDate());
  };
  expectEmptyReads("before the first step");
  select.bindInt(8);
  EXPECT_EQ(select.step(), SQLITE_DONE);
  expectEmptyReads("after a step that found nothing");
  // SQLite refuses to bind to a statement that has been stepped and not reset, even when the step
  // found nothing.
  select.reset();
  select.bindInt(7);
  ASSERT_EQ(select.step(), SQLITE_ROW);
  EXPECT_EQ(select.columnInt(), 7);
  // Two skips pass over b and c, so the next read is d at position 3, and the one after it is at
  // position 4, which does not exist.
  select.columnSkip();
  select.columnSkip();
  EXPECT_EQ(select.columnDouble(), 2.5);
  EXPECT_EQ(select.columnInt(), 0) << "past the last column";
  EXPECT_EQ(select.columnText(), nullptr);
  EXPECT_EQ(select.step(), SQLITE_DONE);
  expectEmptyReads("after the last row");
}

TEST_F(SQLStatementTest, StringsAndTextNullsFollowTheirConventions) {
  SQLStatement insert("INSERT INTO t (a, b, c) VALUES (?, ?, ?)");
  insert.bindInt(1);
  insert.bindNSString(std::string());  // nil: stored as ''
  insert.bindText(nullptr);            // NULL
  insert.step();
  insert.reset();
  // The pair of counts separates '' from NULL. Reading through columnNSString could not, since it
  // returns an empty string for both.
  EXPECT_EQ(queryInt64("SELECT COUNT(*) FROM t WHERE b=''"), 1);
  EXPECT_EQ(queryInt64("SELECT COUNT(*) FROM t WHERE b IS NULL"), 0);
  EXPECT_EQ(queryInt64("SELECT COUNT(*) FROM t WHERE c IS NULL"), 1);

  // Column d was never given a value, so it is NULL and the third read covers a NULL read as a
  // string.
  SQLStatement select("SELECT b, c, d FROM t");
  select.step();
  EXPECT_EQ(select.columnNSString(), "");
  EXPECT_EQ(select.columnText(), nullptr);
  EXPECT_EQ(select.columnNSString(), "") << "NULL reads as the empty string";

  // Text with an embedded zero and UTF-8 survives whole.
  std::string odd = std::string("a\0b", 3) + "\xC3\xA9";
  // The value is five bytes: a, zero, b and the two bytes of one UTF-8 character. Code that
  // measured it as a C string at any point, on the way in or out, would stop after the a.
  SQLStatement update("UPDATE t SET b=?");
  update.bindNSString(odd);
  update.step();
  EXPECT_EQ(queryString("SELECT b FROM t"), odd);
}

TEST_F(SQLStatementTest, DatesAreUTCTextToTheMillisecondWhateverTheDeviceZone) {
  // Denver is six hours behind UTC in May, so text made in the device zone would show 02:00
  // instead of 08:00 and fail below.
  ns::TimeZone::setDefaultTimeZone(ns::TimeZone::timeZoneWithName("America/Denver"));
  // 2011-05-01 08:00:00.250 UTC
  ns::Date date = ns::Date::dateWithTimeIntervalSince1970(1304236800.25);
  SQLStatement insert("INSERT INTO t (a, b, c) VALUES (1, ?, ?)");
  insert.bindNSDate(date);
  insert.bindNSDate(std::nullopt);
  insert.step();
  EXPECT_EQ(queryString("SELECT b FROM t"), "2011-05-01 08:00:00.250");
  EXPECT_EQ(queryInt64("SELECT COUNT(*) FROM t WHERE c IS NULL"), 1);

  SQLStatement select("SELECT b, c FROM t");
  select.step();
  std::optional<ns::Date> back = select.columnNSDate();
  ASSERT_TRUE(back);
  // The comparison allows a tiny difference because the date went through text with three
  // decimals; the .25 itself has an exact binary form.
  EXPECT_NEAR(back->timeIntervalSinceReferenceDate(), date.timeIntervalSinceReferenceDate(), 1e-6);
  EXPECT_FALSE(select.columnNSDate());

  // Only the stored form is accepted here: an ISO text with T and Z, an empty text and a null
  // pointer each give no date instead of raising.
  EXPECT_FALSE(SQLStatement::nsDateFromUTCSqlDate("2011-05-01T08:00:00Z"));
  EXPECT_FALSE(SQLStatement::nsDateFromUTCSqlDate(""));
  EXPECT_FALSE(SQLStatement::nsDateFromUTCSqlDate(nullptr));
}

TEST_F(SQLStatementTest, StoredDatesReadExactlyAsTheDateFormatterReadsThem) {
  // The stored form is read without the formatter; every answer must be the formatter's, to the bit.
  ns::DateFormatter f;
  // Locale and zone are fixed so that the reference answer does not depend on the settings of the
  // device running the test.
  f.setLocale(ns::Locale::localeWithLocaleIdentifier("en_US"));
  f.setDateFormat(gSQLDateFormat);
  f.setTimeZone(ns::TimeZone::UTC());
  // The first twelve texts are real moments around edges such as 1970, century years and leap
  // days. 2000 is a leap year because it divides by 400, while 2100 is not, so 2100-02-29 appears
  // among the texts that are not real moments.
  for (const char* text :
       {"2011-05-01 08:00:00.250", "1970-01-01 00:00:00.000", "1969-12-31 23:59:59.999", "1900-01-01 00:00:00.000",
        "1900-03-01 12:00:00.001", "2000-02-29 23:59:59.999", "2012-02-29 00:00:00.000", "2001-01-01 00:00:00.000",
        "2038-01-19 03:14:08.000", "2099-12-31 23:59:59.999", "9999-12-31 23:59:59.999", "2011-04-30 10:20:30.405",
        // Not real moments, or not the stored form: the formatter decides.
        "2011-02-29 00:00:00.000", "2100-02-29 00:00:00.000", "2011-04-31 00:00:00.000", "2011-13-01 00:00:00.000",
        "2011-00-10 00:00:00.000", "2011-05-01 24:00:00.000", "2011-05-01 08:60:00.000", "2011-05-01 08:00:60.000",
        "2011-5-01 08:00:00.000", "2011-05-01 08:00:00", "2011-05-01 08:00:00.2500", "1582-10-10 00:00:00.000",
        "1899-12-31 23:59:59.999", "2011-05-01T08:00:00.000", "2011-05-01 08:00:00.25x", "+011-05-01 08:00:00.000"}) {
    SCOPED_TRACE(text);
    const std::optional<ns::Date> fast = SQLStatement::nsDateFromUTCSqlDate(text);
    const std::optional<ns::Date> slow = f.dateFromString(text);
    // Both must agree on whether there is a date at all. The test asserts no particular answer for
    // the odd texts, only that the two answers are the same.
    ASSERT_EQ(fast.has_value(), slow.has_value());
    if (fast) {
      // Compared for equality without a tolerance, since dates read by either way must be
      // interchangeable.
      EXPECT_EQ(fast->timeIntervalSinceReferenceDate(), slow->timeIntervalSinceReferenceDate());
    }
  }
}

// A stored time read as a date and written back (an upgrade, an import of the own block), bound and read
// again, or taken from a GPX time with milliseconds, is the time it was, to the millisecond: from 1940 to
// 2060, before 1970 too, also where a double holds the moment just below its millisecond.
TEST_F(SQLStatementTest, EveryMomentReadsAndWritesBackToTheMillisecond) {
  ns::DateFormatter f;
  f.setLocale(ns::Locale::localeWithLocaleIdentifier("en_US"));
  f.setDateFormat(gSQLDateFormat);
  f.setTimeZone(ns::TimeZone::UTC());
  const std::vector<std::string> moments = storedMoments();
  SQLStatement insert("INSERT INTO t (a, b) VALUES (?, ?)");
  std::int32_t row = 0;
  for (const std::string& text : moments) {
    SCOPED_TRACE(text);
    const std::optional<ns::Date> date = SQLStatement::nsDateFromUTCSqlDate(text.c_str());
    ASSERT_TRUE(date);
    // Writing must round to the nearest millisecond. If a text ending in .405 is held as slightly
    // less than that, cutting off the rest would write .404.
    EXPECT_EQ(SQLStatement::sqlUTCDateNSStringFromNSDate(*date), text);
    const std::optional<ns::Date> formatted = f.dateFromString(text);
    ASSERT_TRUE(formatted);
    EXPECT_EQ(f.stringFromDate(*formatted), text);
    // The same moment in ISO form goes through both XML date readers, and each result must write
    // back as the original stored text.
    for (const std::optional<ns::Date>& gpx :
         {ISO8601DateFromString(isoMoment(text), false), XMLSchemaDateFromString(isoMoment(text), false)}) {
      ASSERT_TRUE(gpx);
      EXPECT_EQ(SQLStatement::sqlUTCDateNSStringFromNSDate(*gpx), text);
    }
    // The running number in column a keeps the order of the moments, so the select below can walk
    // the rows and the vector side by side.
    insert.bindInt(++row);
    insert.bindNSDate(date);
    insert.step();
    insert.reset();
  }
  // Column b is selected twice because each read moves on one column: the first copy is checked as
  // raw text, the second is read as a date.
  SQLStatement select("SELECT b, b FROM t ORDER BY a");
  for (const std::string& text : moments) {
    ASSERT_EQ(select.step(), SQLITE_ROW);
    EXPECT_EQ(select.columnNSString(), text);
    const std::optional<ns::Date> back = select.columnNSDate();
    ASSERT_TRUE(back) << text;
    EXPECT_EQ(SQLStatement::sqlUTCDateNSStringFromNSDate(*back), text);
  }
}

TEST_F(SQLStatementTest, TimeZonesAreStoredByNameAndUnknownNamesReadAsNone) {
  ns::TimeZone::setDefaultTimeZone(ns::TimeZone::timeZoneWithName("Europe/Berlin"));
  // The order matters: Berlin is the default while classInit runs, and Tokyo is set only
  // afterwards. Reading back Europe/Berlin proves that the bind uses the zone taken at classInit
  // and not the current default.
  SQLStatement::classRelease();
  SQLStatement::classInit();  // the default zone is taken at classInit
  ns::TimeZone::setDefaultTimeZone(ns::TimeZone::timeZoneWithName("Asia/Tokyo"));
  SQLStatement::executeWithSQL("CREATE TABLE z (name)");
  SQLStatement insert("INSERT INTO z VALUES (?)");
  insert.bindDefaultTimeZone();
  insert.step();
  insert.reset();
  // The unknown name and the NULL row take different ways to the same answer: both must read as no
  // zone, without raising.
  SQLStatement::executeWithSQL("INSERT INTO z VALUES ('Nowhere/Atlantis')");
  SQLStatement::executeWithSQL("INSERT INTO z VALUES (NULL)");

  SQLStatement select("SELECT name FROM z ORDER BY rowid");
  select.step();
  std::optional<ns::TimeZone> zone = select.columnNSTimeZone();
  ASSERT_TRUE(zone);
  EXPECT_EQ(zone->name(), "Europe/Berlin");
  select.step();
  EXPECT_FALSE(select.columnNSTimeZone());
  select.step();
  EXPECT_FALSE(select.columnNSTimeZone());
}

TEST_F(SQLStatementTest, DataBindsNullForNoneAndAnEmptyBlobForEmptyData) {
  SQLStatement insert("INSERT INTO t (a, b) VALUES (?, ?)");
  const std::optional<ns::Data> cases[] = {std::nullopt, ns::Data{}, ns::Data{0x00, 0xFF, 0x10}};
  for (int i = 0; i < 3; ++i) {
    insert.bindInt(i);
    insert.bindNSData(cases[i]);
    insert.step();
    insert.reset();
  }
  // typeof() returns the word null for a NULL value, so the first case shows up in the joined
  // text. The inner select puts the rows in order before they are joined.
  EXPECT_EQ(queryString("SELECT group_concat(coalesce(typeof(b), ''), ',') FROM (SELECT b FROM t ORDER BY a)"),
            "null,blob,blob");
  SQLStatement select("SELECT b FROM t ORDER BY a");
  for (int i = 0; i < 3; ++i) {
    select.step();
    // Reading loses the difference between none and empty: the NULL row comes back as empty data,
    // which is why the expected value replaces nullopt with an empty one.
    EXPECT_EQ(select.columnNSData(), cases[i].value_or(ns::Data{})) << i;
  }
}

TEST_F(SQLStatementTest, DictionariesTravelAsPropertyListText) {
  ns::Dict dict{{"name", ns::Value("Morning loop")}, {"count", ns::Value(3)}};
  SQLStatement insert("INSERT INTO t (a, b) VALUES (?, ?)");
  insert.bindInt(1);
  insert.bindNSDictionary(ns::Value(dict));
  insert.step();
  insert.reset();
  insert.bindInt(2);
  insert.bindNSDictionary(ns::Value());  // nil
  insert.step();
  insert.reset();
  // Looks into the raw column to confirm that the value is stored as XML property list text, which
  // a round trip alone would not show.
  EXPECT_NE(queryString("SELECT b FROM t WHERE a=1").find("<plist"), std::string::npos);
  EXPECT_EQ(queryInt64("SELECT COUNT(*) FROM t WHERE a=2 AND b=''"), 1);

  SQLStatement select("SELECT b FROM t WHERE a=?");
  select.bindInt(1);
  select.step();
  std::optional<ns::Value> back = select.columnNSDictionary();
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, ns::Value(dict));
  select.reset();

  // The capture starts only now, so the messages found below belong to the failed read and not to
  // the successful one before it.
  LogCapture log;
  select.bindInt(2);
  select.step();
  // The nil dictionary was stored as '', which is no property list. The read reports that in the
  // log and returns nothing instead of raising.
  EXPECT_FALSE(select.columnNSDictionary());
  std::string text = log.text();
  EXPECT_NE(text.find("SQLStatement columnNSDictionary"), std::string::npos) << text;
  EXPECT_NE(text.find("serialization failed, "), std::string::npos) << text;
}

TEST_F(SQLStatementTest, FailuresRaiseWithTheSQLAndSQLitesMessage) {
  LogCapture log;
  try {
    SQLStatement bad("SELECT nope FROM nowhere");
    FAIL() << "prepared";
  } catch (const kelvo::Exception& e) {
    EXPECT_EQ(e.name(), "SQLStatement");
    EXPECT_NE(e.reason().find("prepare failed, sql=\"SELECT nope FROM nowhere\""), std::string::npos) << e.reason();
    EXPECT_NE(e.reason().find("sqlite3_errmsg=\"no such table: nowhere\""), std::string::npos) << e.reason();
  }
  SQLStatement::executeWithSQL("CREATE TABLE u (k INTEGER PRIMARY KEY)");
  SQLStatement::executeWithSQL("INSERT INTO u VALUES (1)");
  SQLStatement insert("INSERT INTO u VALUES (?)");
  insert.bindInt(1);
  try {
    // The key 1 is already in the table, so the primary key constraint makes the step fail
    // although prepare and bind succeeded.
    insert.step();
    FAIL() << "stepped";
  } catch (const kelvo::Exception& e) {
    EXPECT_NE(e.reason().find("step failed"), std::string::npos) << e.reason();
  }
  // There was no reset after the failed step, so the position still stands at 2, while the
  // statement has one placeholder.
  EXPECT_THROW(insert.bindInt(5), kelvo::Exception) << "position 2 does not exist";
  EXPECT_EQ(insert.bindIndex(), 3) << "the position advances even when refused";
  EXPECT_NE(log.text().find("prepare failed"), std::string::npos);
}

TEST_F(SQLStatementTest, ExecuteRefusesTextHoldingMoreThanOneStatement) {
  struct Case {
    const char* sql;
    bool accepted;
  };
  // Each text inserts its own number, so the list of values left in the table shows which texts
  // ran. After the first statement only blanks, a semicolon or a comment may follow; a second
  // statement or unparsable text is refused, and so is text that holds no statement.
  const Case cases[] = {
      {"INSERT INTO t (a) VALUES (1)", true},
      {"INSERT INTO t (a) VALUES (2);", true},
      {"INSERT INTO t (a) VALUES (3) ;  \n\t ", true},
      {"INSERT INTO t (a) VALUES (4); -- a note\n", true},
      {"INSERT INTO t (a) VALUES (5); DROP TABLE t", false},
      {"INSERT INTO t (a) VALUES (6); INSERT INTO t (a) VALUES (7);", false},
      {"INSERT INTO t (a) VALUES (8); garbage", false},
      {"", false},
      {" ; ", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    if (c.accepted) {
      EXPECT_EQ(SQLStatement::executeWithSQL(c.sql), SQLITE_DONE);
    } else {
      EXPECT_THROW(SQLStatement::executeWithSQL(c.sql), kelvo::Exception);
    }
  }
  // Nothing of a refused text ran, not even its first statement.
  EXPECT_EQ(queryString("SELECT group_concat(a) FROM (SELECT a FROM t ORDER BY a)"), "1,2,3,4");
  // The format takes both printf style numbers and %@ for strings; the quotes around the string
  // are part of the format, not added by the call.
  EXPECT_EQ(SQLStatement::executeWithSQLFormat("INSERT INTO t (a, b) VALUES (%d, '%@')", 9, std::string("nine")),
            SQLITE_DONE);
  EXPECT_EQ(queryString("SELECT b FROM t WHERE a=9"), "nine");
  EXPECT_EQ(SQLStatement::registeredStatementCount(), 0u) << "temporary statements are gone";
}

TEST_F(SQLStatementTest, TransactionsNestAndOnlyTheOutermostPairReachesSQLite) {
  EXPECT_EQ(SQLStatement::commit(), SQLITE_DONE) << "a commit without a begin does nothing";
  // The surplus commit must not push the depth below zero, or the next begin would not count as
  // the outermost one.
  EXPECT_EQ(SQLStatement::transactionDepth(), 0);

  EXPECT_EQ(SQLStatement::beginTransaction(), SQLITE_DONE);
  EXPECT_TRUE(inSQLiteTransaction());
  // SQLite refuses a BEGIN inside a transaction, so this call can only succeed by raising the
  // depth from 1 to 2 without sending anything.
  EXPECT_EQ(SQLStatement::beginTransaction(), SQLITE_DONE);
  EXPECT_EQ(SQLStatement::transactionDepth(), 2);
  SQLStatement::executeWithSQL("INSERT INTO t (a) VALUES (1)");
  EXPECT_EQ(SQLStatement::commit(), SQLITE_DONE);
  EXPECT_TRUE(inSQLiteTransaction()) << "the inner commit sends nothing";
  EXPECT_EQ(SQLStatement::commit(), SQLITE_DONE);
  EXPECT_FALSE(inSQLiteTransaction());
  EXPECT_EQ(SQLStatement::commit(), SQLITE_DONE);
  EXPECT_EQ(SQLStatement::transactionDepth(), 0);
  EXPECT_EQ(queryInt64("SELECT COUNT(*) FROM t"), 1);
}

TEST_F(SQLStatementTest, RollbackUndoesTheWorkButLeavesTheDepth) {
  SQLStatement::beginTransaction();
  SQLStatement::executeWithSQL("INSERT INTO t (a) VALUES (1)");
  // The rollback reaches SQLite at once, whatever the depth, and the counter stays at 1. The next
  // begin therefore goes to 2 and sends no BEGIN.
  EXPECT_EQ(SQLStatement::rollback(), SQLITE_DONE);
  EXPECT_FALSE(inSQLiteTransaction());
  EXPECT_EQ(queryInt64("SELECT COUNT(*) FROM t"), 0);
  EXPECT_EQ(SQLStatement::transactionDepth(), 1);
  SQLStatement::beginTransaction();
  EXPECT_EQ(SQLStatement::transactionDepth(), 2);
  EXPECT_FALSE(inSQLiteTransaction()) << "no BEGIN at depth 2";
}

// Work outside the database follows the transaction it tells of: done at once
// without one, in order after the outermost commit, never after a rollback; a
// piece that fails keeps none of the others from being done.
TEST_F(SQLStatementTest, WorkAfterCommitFollowsItsTransaction) {
  std::vector<std::string> done;
  // Makes a piece of work that appends its label when run, so the vector records both whether and
  // in which order the pieces were done.
  const auto note = [&done](const char* what) { return [&done, what] { done.push_back(what); }; };
  SQLStatement::afterCommit(note("alone"));
  EXPECT_EQ(done, std::vector<std::string>{"alone"});

  SQLStatement::beginTransaction();
  SQLStatement::afterCommit(note("first"));
  SQLStatement::beginTransaction();
  SQLStatement::afterCommit(note("inner"));
  SQLStatement::commit();
  // Queued at depth 1 again, after the inner commit. It must come after the inner piece, so the
  // order is that of the calls and not of the nesting.
  SQLStatement::afterCommit(note("last"));
  EXPECT_EQ(done.size(), 1u) << "the inner commit commits nothing";
  SQLStatement::commit();
  EXPECT_EQ(done, (std::vector<std::string>{"alone", "first", "inner", "last"}));

  SQLStatement::beginTransaction();
  SQLStatement::executeWithSQL("INSERT INTO t (a) VALUES (1)");
  SQLStatement::afterCommit([] { throw kelvo::Exception("Test", "the calendar is gone"); });
  SQLStatement::afterCommit(note("after the failure"));
  // The exception leaves commit only after the remaining work has been done, and the row was
  // already committed before any of the work ran. A caller that catches it must not take it as a
  // sign that the data was lost.
  EXPECT_THROW(SQLStatement::commit(), kelvo::Exception);
  EXPECT_EQ(done.back(), "after the failure");
  EXPECT_FALSE(inSQLiteTransaction());
  EXPECT_EQ(queryInt64("SELECT COUNT(*) FROM t"), 1) << "the transaction stays committed";

  // (A rollback leaves the depth where it was: no later commit of this connection reaches SQLite.)
  SQLStatement::beginTransaction();
  SQLStatement::executeWithSQL("INSERT INTO t (a) VALUES (2)");
  SQLStatement::afterCommit(note("rolled back"));
  // The queued piece is dropped along with the row, so the last label is still the one from the
  // previous transaction.
  SQLStatement::rollback();
  EXPECT_EQ(done.back(), "after the failure");
}

TEST_F(SQLStatementTest, TheOutermostCommitNamesStatementsLeftActive) {
  // Two rows are needed so that one step leaves the select standing on a row with more to come.
  SQLStatement::executeWithSQL("INSERT INTO t (a) VALUES (1)");
  SQLStatement::executeWithSQL("INSERT INTO t (a) VALUES (2)");
  SQLStatement open("SELECT a FROM t");
  SQLStatement done("SELECT b FROM t");
  SQLStatement::beginTransaction();
  open.step();
  done.step();
  // This statement was stepped just like the other; the reset alone keeps its SQL out of the log.
  done.reset();
  LogCapture log;
  SQLStatement::commit();
  std::string text = log.text();
  EXPECT_NE(text.find("SQLStatement commit, statement is active, SELECT a FROM t"), std::string::npos) << text;
  EXPECT_EQ(text.find("SELECT b FROM t"), std::string::npos) << text;
}

TEST_F(SQLStatementTest, StatementsRegisterUnderIncreasingKeys) {
  SQLStatement a("SELECT 1");
  SQLStatement b("SELECT 2");
  EXPECT_EQ(a.dictKey().substr(0, 1), "k");
  // The number after the k is compared as an integer, because as text k10 would sort before k9.
  EXPECT_EQ(std::stoi(b.dictKey().substr(1)), std::stoi(a.dictKey().substr(1)) + 1);
  // The count is taken relative to a and b, which are still alive; the inner scope then shows that
  // construction adds one entry and destruction removes it.
  std::size_t before = SQLStatement::registeredStatementCount();
  {
    SQLStatement c("SELECT 3");
    EXPECT_EQ(SQLStatement::registeredStatementCount(), before + 1);
  }
  EXPECT_EQ(SQLStatement::registeredStatementCount(), before);
}

TEST_F(SQLStatementTest, LastInsertRowIDKeepsTheLow32Bits) {
  SQLStatement::executeWithSQL("CREATE TABLE big (id INTEGER PRIMARY KEY)");
  struct Case {
    const char* rowID;
    std::int32_t expected;
  };
  // The values go past 32 bits and are cut, not clamped: 4294967301 is 2^32 + 5 and gives 5,
  // 4294967295 has all low bits set and gives -1, and 2147483648 is 2^31 and gives the smallest
  // negative number.
  const Case cases[] = {{"42", 42}, {"4294967301", 5}, {"4294967295", -1}, {"2147483648", INT32_MIN}};
  for (const Case& c : cases) {
    SQLStatement::executeWithSQLFormat("INSERT INTO big VALUES (%s)", c.rowID);
    EXPECT_EQ(SQLStatement::lastInsertRowID(), c.expected) << c.rowID;
  }
}

TEST_F(SQLStatementTest, ColumnProbeIsSilent) {
  LogCapture log;
  EXPECT_TRUE(SQLStatement::column_inTable("a", "t"));
  // A missing column and a missing table both answer false. The caller gets neither an exception
  // nor a log line, unlike a failed prepare elsewhere, and cannot tell the two cases apart.
  EXPECT_FALSE(SQLStatement::column_inTable("missing", "t"));
  EXPECT_FALSE(SQLStatement::column_inTable("a", "missing"));
  EXPECT_EQ(SQLStatement::registeredStatementCount(), 0u);
  EXPECT_EQ(log.text().find("SQLStatement"), std::string::npos) << log.text();
}

TEST_F(SQLStatementTest, ReleaseFinalisesStatementsStillHeldAndClosesTheDatabase) {
  // Held through a pointer so that the statement outlives classRelease and its destructor runs at
  // a chosen point afterwards.
  auto held = std::make_unique<SQLStatement>("SELECT a FROM t");
  SQLStatement::executeWithSQL("INSERT INTO t (a) VALUES (1)");
  held->step();  // busy: a plain close would fail on it
  SQLStatement::beginTransaction();
  LogCapture log;
  // With the flag off, statements left over and an open transaction are only logged; the next test
  // covers the flag on, where the same call raises.
  gDebugMode = false;
  EXPECT_NO_THROW(SQLStatement::classRelease());
  EXPECT_EQ(gSQL, nullptr);
  EXPECT_TRUE(SQLStatement::classReleaseCalled());
  std::string text = log.text();
  EXPECT_NE(text.find("unfinalized statement: SELECT a FROM t"), std::string::npos) << text;
  EXPECT_NE(text.find("unfinalized statements"), std::string::npos) << text;
  EXPECT_NE(text.find("transaction count nonzero"), std::string::npos) << text;
  // Its owner lets go later: no second finalise, no registry left to touch.
  EXPECT_EQ(held->sqlite3Stmt(), nullptr);
  EXPECT_THROW(held->step(), kelvo::Exception);
  held.reset();
}

TEST_F(SQLStatementTest, ReleaseInDebugModeRaisesAfterClosing) {
  auto held = std::make_unique<SQLStatement>("SELECT a FROM t");
  gDebugMode = true;
  EXPECT_THROW(SQLStatement::classRelease(), kelvo::Exception);
  gDebugMode = false;
  // The database is closed although the call raised, so the exception reports the leftover
  // statement and does not mean that the release was abandoned.
  EXPECT_EQ(gSQL, nullptr);
  held.reset();
}

TEST_F(SQLStatementTest, PopulateAddsRunsOnTheSelectedRoute) {
  SQLStatement::executeWithSQL("UPDATE kelvo SET selectedRouteID=4 WHERE key=1");
  // Two runs a day for three days make six. The runs of a day start an hour apart from the given
  // time, and the next day begins again at 08:00.
  SQLStatement::populateWithRunsStartingOn_runsPerDay_numberOfDays("2011-05-01 08:00", 2, 3);
  EXPECT_EQ(queryInt64("SELECT COUNT(*) FROM run WHERE routeID=4"), 6);
  EXPECT_EQ(queryString("SELECT group_concat(startTime, '|') FROM (SELECT startTime FROM run ORDER BY runID)"),
            "2011-05-01 08:00:00.000|2011-05-01 09:00:00.000|2011-05-02 08:00:00.000|2011-05-02 09:00:00.000|"
            "2011-05-03 08:00:00.000|2011-05-03 09:00:00.000");
  // The generated measurements are checked against ranges, with both ends allowed; only the
  // stopped time and the zone name have fixed values.
  EXPECT_EQ(queryInt64("SELECT COUNT(*) FROM run WHERE runTime BETWEEN 1800 AND 3600 AND stoppedTime=0 "
                       "AND distance BETWEEN 4828.032 AND 9656.064 AND ascent BETWEEN 0 AND 91.44 "
                       "AND descent BETWEEN 0 AND 91.44 AND startTimeZone='UTC'"),
            6);

  // A selected route of -1 counts as none, and the call must refuse with this exact name and
  // reason.
  SQLStatement::executeWithSQL("UPDATE kelvo SET selectedRouteID=-1 WHERE key=1");
  try {
    SQLStatement::populateWithRunsStartingOn_runsPerDay_numberOfDays("2011-05-01 08:00", 1, 1);
    FAIL() << "populated";
  } catch (const kelvo::Exception& e) {
    EXPECT_EQ(e.name(), "SQLStatement populateWithRunsStartingOn");
    EXPECT_EQ(e.reason(), "select route before calling populateWithRunsStartingOn");
  }
  SQLStatement::executeWithSQL("UPDATE kelvo SET selectedRouteID=0 WHERE key=1");
  EXPECT_THROW(SQLStatement::populateWithRunsStartingOn_runsPerDay_numberOfDays("May 1st", 1, 1), kelvo::Exception);
  // Still the six runs from the first call: neither refused call left a row behind.
  EXPECT_EQ(queryInt64("SELECT COUNT(*) FROM run"), 6);
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
