// Download, reset, save and restore of the database file: the file is replaced
// only by a whole new one, and every path leaves a database the application opens.

#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TransferTestSupport.h"
#include "storage/SQLStatement.h"
#include "storage/SeedDatabase.h"
#include "transfer/DownloadFile.h"

namespace kelvo::test {
namespace KELVO_FILE_NS {

class DownloadFileTest : public TransferTest {
 protected:
  void TearDown() override {
    DownloadFile::classRelease();
    TransferTest::TearDown();
  }

  // A seed database at `path` told apart by a table "marker_<name>".
  static void makeDatabase(const std::string& path, const std::string& marker) {
    std::filesystem::remove(path);
    std::string error;
    ASSERT_TRUE(createSeedDatabaseAtPath(path, &error)) << error;
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, ("CREATE TABLE marker_" + marker + " (x)").c_str(), nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
  }
  static std::string databaseBytes(const std::string& marker) {
    std::string path = docs("build.tmp");
    makeDatabase(path, marker);
    std::string bytes = read("build.tmp");
    std::filesystem::remove(path);
    return bytes;
  }
  // "<version> <marker>" of a database file that passes SQLite's integrity check.
  static std::string describe(const std::string& path) {
    sqlite3* db = nullptr;
    std::string text = "unreadable";
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      auto one = [&](const char* sql) {
        std::string value;
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW &&
            sqlite3_column_text(stmt, 0))
          value = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        sqlite3_finalize(stmt);
        return value;
      };
      if (one("PRAGMA integrity_check") == "ok") {
        text = one("SELECT dbVersion FROM kelvo WHERE key=1");
        std::string marker = one("SELECT name FROM sqlite_master WHERE name LIKE 'marker%'");
        if (!marker.empty()) text += " " + marker;
      }
    }
    sqlite3_close(db);
    return text;
  }
  // The database as the launch (and `kelvo db info`) opens it, or a copy beside it.
  static std::string opened(const std::string& name = "Kelvo.db") {
    if (!exists(name)) return "missing";
    if (name == "Kelvo.db") {
      SQLStatement::classInit();
      SQLStatement::classRelease();
    }
    return describe(docs(name));
  }
  bool downloadEnds() {
    return ns::RunLoop::main().runUntil(
        [] { return !DownloadFile::currentDownload() || DownloadFile::currentDownload()->finished(); }, 10);
  }
  std::string alertMessage() {
    ui::AlertView* a = topAlert();
    return a && !isProgress(a) ? a->message() : "";
  }
};

// The file is replaced only by a complete, non-empty octet-stream reply; the replaced file becomes the saved copy.
TEST_F(DownloadFileTest, ReplacesTheFileOnlyOnSuccess) {
  struct Case {
    const char* name;
    bool hadSave;
    HttpTestServer::Fault fault;
    bool replaced;
    std::string alert;
  };
  const std::string failed = "The download failed.\n\n";
  const std::vector<Case> cases = {
      {"success", false, {}, true, "The download succeeded. Quit and restart the application to use it."},
      {"success over a saved copy", true, {}, true, ""},
      {"404 with a text message", false, {.status = 404}, false, failed + "404 - Not Found"},
      {"200 as text", false, {.contentType = "text/plain", .body = "file withdrawn"}, false, failed + "file withdrawn"},
      {"short body", false, {.shortBody = true}, false, ""},
      {"empty body", true, {.contentType = "application/octet-stream", .body = ""}, false, failed},
      {"dropped", false, {.drop = true}, false, ""},
  };
  const std::string served = databaseBytes("download");
  fake.serveDownload("Kelvo.db", served);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    makeDatabase(docs("Kelvo.db"), "local");
    std::filesystem::remove(docs("Kelvo.db.save"));
    if (c.hadSave) makeDatabase(docs("Kelvo.db.save"), "older");
    HttpTestServer::Fault fault = c.fault;
    fault.times = 1;
    fake.server().setFault("/download-2/", fault);

    DownloadFile::downloadFile("Kelvo.db");
    ASSERT_TRUE(isProgress(topAlert()));
    ASSERT_TRUE(downloadEnds());
    EXPECT_FALSE(exists("Kelvo.db.download"));
    if (!c.alert.empty()) {
      EXPECT_EQ(alertMessage(), c.alert);
    } else {
      EXPECT_EQ(alertMessage().rfind(c.replaced ? "The download succeeded." : failed, 0), 0u) << alertMessage();
    }
    topAlert()->userClickedButtonAtIndex(0);
    if (c.replaced) {
      EXPECT_EQ(read("Kelvo.db"), served);
      EXPECT_EQ(opened(), "140 marker_download");
      EXPECT_EQ(opened("Kelvo.db.save"), "140 marker_local");  // the previous file; an older copy is gone
    } else {
      EXPECT_EQ(opened(), "140 marker_local");
      EXPECT_EQ(exists("Kelvo.db.save"), c.hadSave);
    }
  }
  EXPECT_TRUE(fake.refused().empty());
}

TEST_F(DownloadFileTest, CancelLeavesEverythingAndShowsNothing) {
  makeDatabase(docs("Kelvo.db"), "local");
  fake.serveDownload("Kelvo.db", databaseBytes("download"));
  fake.server().setFault("/download-2/", {.stall = true});
  DownloadFile::downloadFile("Kelvo.db");
  ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return fake.server().stalledCount() == 1; }, 10));
  ASSERT_TRUE(exists("Kelvo.db.download"));
  topAlert()->userClickedButtonAtIndex(0);  // Cancel
  EXPECT_TRUE(DownloadFile::currentDownload()->finished());
  EXPECT_EQ(topAlert(), nullptr);
  EXPECT_FALSE(exists("Kelvo.db.download"));
  EXPECT_EQ(opened(), "140 marker_local");
  EXPECT_FALSE(exists("Kelvo.db.save"));
  fake.server().releaseStalled();
}

TEST_F(DownloadFileTest, ResetAnsweredYesTwiceSavesTheResetFile) {
  makeDatabase(docs("Kelvo.db"), "mine");
  std::shared_ptr<ResetFile> question = ResetFile::initWithFile("Kelvo.db");
  question.reset();  // the alert keeps it until answered
  ASSERT_EQ(topAlert()->message(), "Save a copy before resetting? The copy can be restored later.");
  topAlert()->userClickedButtonAtIndex(1);  // Yes
  EXPECT_EQ(alertMessage(), "The reset succeeded. Quit and restart the application.");
  topAlert()->userClickedButtonAtIndex(0);
  EXPECT_EQ(opened(), "140");
  EXPECT_EQ(opened("Kelvo.db.save"), "140 marker_mine");

  ResetFile::initWithFile("Kelvo.db");
  topAlert()->userClickedButtonAtIndex(1);
  topAlert()->userClickedButtonAtIndex(0);
  EXPECT_EQ(opened("Kelvo.db.save"), "140");  // the second save copied the reset file

  // No: no copy; Cancel: nothing at all.
  makeDatabase(docs("Kelvo.db"), "again");
  ResetFile::initWithFile("Kelvo.db");
  topAlert()->userClickedButtonAtIndex(0);
  EXPECT_EQ(topAlert(), nullptr);
  EXPECT_EQ(opened(), "140 marker_again");
  ResetFile::initWithFile("Kelvo.db");
  topAlert()->userClickedButtonAtIndex(2);
  topAlert()->userClickedButtonAtIndex(0);
  EXPECT_EQ(opened(), "140");
  EXPECT_EQ(opened("Kelvo.db.save"), "140");
}

TEST_F(DownloadFileTest, FailedResetOrSaveKeepsTheFile) {
  // No shipped copy of this file: the reset fails and the file stays as it was.
  write("settings.plist", "mine");
  EXPECT_FALSE(ResetFile::resetFile_saveFile("settings.plist", true));
  EXPECT_EQ(alertMessage(), "The reset failed; nothing was changed.");
  topAlert()->userClickedButtonAtIndex(0);
  EXPECT_EQ(read("settings.plist"), "mine");
  EXPECT_FALSE(exists("settings.plist.save"));

  // The saved copy cannot be written (a folder is in the way): the database is not reset.
  makeDatabase(docs("Kelvo.db"), "mine");
  write("Kelvo.db-journal", "stale");
  std::filesystem::create_directories(docs("Kelvo.db.save/in-the-way"));
  EXPECT_FALSE(ResetFile::resetFile_saveFile("Kelvo.db", true));
  EXPECT_EQ(alertMessage(), "The reset failed; nothing was changed.");
  topAlert()->userClickedButtonAtIndex(0);
  EXPECT_FALSE(SaveFile::saveFile("Kelvo.db"));
  EXPECT_EQ(alertMessage(), "The copy could not be saved.");
  topAlert()->userClickedButtonAtIndex(0);
  EXPECT_FALSE(exists("Kelvo.db.reset"));
  EXPECT_FALSE(exists("Kelvo.db.save.part"));
  EXPECT_EQ(read("Kelvo.db-journal"), "stale");
  std::filesystem::remove_all(docs("Kelvo.db.save"));
  std::filesystem::remove(docs("Kelvo.db-journal"));
  EXPECT_EQ(opened(), "140 marker_mine");

  // A reset that goes ahead drops the journal the old file left.
  write("Kelvo.db-journal", "stale");
  EXPECT_TRUE(ResetFile::resetFile_saveFile("Kelvo.db", false));
  EXPECT_FALSE(exists("Kelvo.db-journal"));
  EXPECT_EQ(opened(), "140");
}

TEST_F(DownloadFileTest, SaveAndRestore) {
  makeDatabase(docs("Kelvo.db"), "first");
  EXPECT_FALSE(RestoreFile::restoreFile("Kelvo.db"));
  EXPECT_EQ(alertMessage(), "There is no saved copy to restore, or it could not be copied.");
  topAlert()->userClickedButtonAtIndex(0);
  EXPECT_EQ(opened(), "140 marker_first");

  EXPECT_TRUE(SaveFile::saveFile("Kelvo.db"));
  EXPECT_EQ(topAlert()->title(), "Save Database");
  EXPECT_EQ(alertMessage(), "A copy was saved.");
  topAlert()->userClickedButtonAtIndex(0);
  makeDatabase(docs("Kelvo.db"), "second");
  for (int i = 0; i < 2; ++i) {  // the saved copy is not used up
    EXPECT_TRUE(RestoreFile::restoreFile("Kelvo.db"));
    EXPECT_EQ(topAlert()->title(), "Restore Database");
    topAlert()->userClickedButtonAtIndex(0);
    EXPECT_EQ(opened(), "140 marker_first");
    makeDatabase(docs("Kelvo.db"), "second");
  }
  std::filesystem::remove(docs("Kelvo.db"));
  EXPECT_FALSE(SaveFile::saveFile("Kelvo.db"));  // nothing to save is no success
  topAlert()->userClickedButtonAtIndex(0);
  EXPECT_EQ(opened("Kelvo.db.save"), "140 marker_first");
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
