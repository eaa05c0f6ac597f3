// E-mail updates over a seed database and the upload queue: the queued file's
// headers (no injected lines), the From line, an empty to-list, the mailbox's
// 50 and the restart, start messages waiting for the short link, offline, the
// map refresh tick, and re-basing a distance interval.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "../storage/RecordsTestSupport.h"
#include "foundation/Applog.h"
#include "foundation/Globals.h"
#include "foundation/Identity.h"
#include "messaging/AutoMessage.h"
#include "messaging/AutoMessageRunHandler.h"
#include "messaging/EmailUpdates.h"
#include "messaging/EmailUpdatesMailbox.h"
#include "ns/FileManager.h"
#include "ns/RunLoop.h"
#include "recording/Model.h"
#include "storage/SQLStatement.h"
#include "support/MailReader.h"
#include "transfer/UploadFile.h"

namespace kelvo::test {
namespace KELVO_FILE_NS {

// Drives the e-mail updates over a seed database: settings and rides go in through EmailUpdates
// and AutoMessage, and the checks read what landed in the upload queue and in the mailbox. The
// fixture sets the modules up in one order and releases them in the opposite one, because their
// state is static and would leak into the next test. Tests that need a ride install a
// Model::LiveTestDouble from their own stack and change its fields while the run loop moves time
// on. The dictionary helpers at the end are checked without the fixture.
class EmailUpdatesTest : public RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    // These globals outlive a test, so they are set here rather than inherited from whichever test
    // ran before.
    gAppOffline = false;
    gAppDistanceMeasure = 2;
    UploadFile::classInit();
    AutoMessage::classInit();
    EmailUpdates::classInit();
    EmailUpdatesMailbox::classInit();
  }
  void TearDown() override {
    // The double is a local of the test body and is already gone by now, so the pointer is dropped
    // before the releases below could look through it.
    Model::setLiveTestDouble(nullptr);
    EmailUpdatesMailbox::classRelease();
    EmailUpdates::classRelease();
    AutoMessage::classRelease();
    UploadFile::classRelease();
    gAppOffline = false;
    RecordsTest::TearDown();
  }
  // The newest mail of the kind waiting in the upload queue; "" for none.
  static std::string read(const std::string& kind) {
    // The queue lists a kind's mails oldest first, numbered files included, so the last one is the
    // newest.
    const std::vector<std::string> mails = queuedMails(kind);
    return mails.empty() ? "" : mails.back();
  }
  static bool queued(const std::string& kind) { return !queuedMails(kind).empty(); }
  static std::size_t mailboxSize() {
    // The list is null while updates are switched off; that counts as 0 here.
    auto messages = EmailUpdatesMailbox::messages();
    return messages ? messages->size() : 0;
  }
};

TEST_F(EmailUpdatesTest, TheQueuedFileHasOneLineForEachHeader) {
  EXPECT_TRUE(EmailUpdates::promptOnDone()) << "a first start writes the defaults";
  EXPECT_EQ(EmailUpdates::sendOnStartItems(), "11,12");
  // A line break followed by "Bcc:" would start a header of its own if it were copied as typed.
  // Commas and line breaks both end a recipient, so this gives three, joined by ", " on one To
  // line, and the middle one's local part is put in quotes.
  EmailUpdates::setToList("ann@example.com,\r\nBcc: eve@example.com\nbob@example.com");
  // With no list passed, the mail goes to the saved one. The type picks the file's name, here the
  // time interval kind.
  EmailUpdates::sendEmailMessage_subject_toList_autoMessageType("Body\nline 2", "Ride\r\nBcc: eve@example.com",
                                                                std::nullopt, 4);
  const std::string file = read("emailUpdatesAtTimeIntervalEmail.txt");
  // There is no From line yet, as no address is registered. The line break in the subject becomes
  // one space, while the one in the body stays, since it comes after the empty line that ends the
  // headers.
  EXPECT_EQ(file,
            "To: ann@example.com, \"Bcc: eve\"@example.com, bob@example.com\n"
            "Subject: Ride Bcc: eve@example.com\n\n"
            "Body\nline 2\n");
  auto messages = EmailUpdatesMailbox::messages();
  ASSERT_TRUE(messages && messages->size() == 1);
  // The mailbox keeps the bare message, without the headers and the final newline of the queued
  // file.
  EXPECT_EQ(messages->front()->message, "Body\nline 2");
  EXPECT_EQ(EmailUpdates::fileNameForAutoMessageType(-1), "emailUpdatesUnknownEmail.txt");

  // A registered address gives a From line, unless mail goes from the no-reply address.
  SQLStatement::executeWithSQL(
      "UPDATE register SET status=1, firstName='Ann', lastName='Lee', emailAddr='ann@example.com' WHERE key=1");
  EmailUpdates::sendEmailMessage_subject_toList_autoMessageType("Hi", "S", std::string("x@example.com"), 0);
  // Searching backwards from position 0 can match only at the start, so 0 means that the file
  // begins with "From: ".
  EXPECT_EQ(read("emailUpdatesOnStartEmail.txt").rfind("From: ", 0), 0u);
  EmailUpdates::setFromNoReply(true);
  EmailUpdates::sendEmailMessage_subject_toList_autoMessageType("Hi", "S", std::string("x@example.com"), 0);
  // The mail before is still queued under the same kind; read() takes the newer one, which has to
  // begin with To.
  EXPECT_EQ(read("emailUpdatesOnStartEmail.txt").rfind("To: x@example.com\n", 0), 0u);

  // Nothing goes anywhere without recipients.
  EmailUpdates::setToList("");
  // The sends above already filled the mailbox, so the check is that it does not grow.
  std::size_t before = mailboxSize();
  EmailUpdates::sendEmailMessage_subject_toList_autoMessageType("Hi", "S", std::nullopt, 3);
  EXPECT_FALSE(queued("emailUpdatesOnDoneEmail.txt"));
  EXPECT_EQ(mailboxSize(), before);
  EXPECT_FALSE(EmailUpdates::emailUpdatesFullyEnabledWithToList());
}

// Every mail waits in its own file until it is sent: two stop mails (one at 5 minutes, the final stop), the
// automatic on-done mail and one shared by hand are four queued mails, each as it was written, beside a mail
// an earlier release queued under the kind's own name, which stays as it was.
TEST_F(EmailUpdatesTest, EveryMailWaitsInItsOwnFileUntilSent) {
  // This goes straight into the queue, past EmailUpdates, so it takes the kind's plain name and
  // never reaches the mailbox.
  ASSERT_TRUE(UploadFile::createDataUploadFile_data("emailUpdatesOnStopEmail.txt", ns::Data{'o', 'l', 'd'}));
  EmailUpdates::setToList("ann@example.com");
  const struct {
    const char* message;
    std::int32_t type;
    std::optional<std::string> toList;
  } sends[] = {
      {"Stopped at 5:00", kAutoMessageTypeOnStop, std::nullopt},
      {"Stopped at 41:12", kAutoMessageTypeOnStop, std::nullopt},
      {"Finished", kAutoMessageTypeOnDone, std::nullopt},
      {"Finished, said by hand", kAutoMessageTypeOnDone, std::string("bob@example.com")},
  };
  for (const auto& send : sends)
    EmailUpdates::sendEmailMessage_subject_toList_autoMessageType(send.message, "Ride", send.toList, send.type);
  std::vector<std::string> files;
  // The files come back in step with the mails. The plain name is taken, so the two new stop mails
  // get -1 and -2 instead of replacing "old".
  const std::vector<std::string> stops = queuedMails("emailUpdatesOnStopEmail.txt", &files);
  ASSERT_EQ(stops.size(), 3u);
  EXPECT_EQ(stops[0], "old");
  EXPECT_EQ(stops[1], "To: ann@example.com\nSubject: Ride\n\nStopped at 5:00\n");
  EXPECT_EQ(stops[2], "To: ann@example.com\nSubject: Ride\n\nStopped at 41:12\n");
  EXPECT_EQ(files, (std::vector<std::string>{"emailUpdatesOnStopEmail.txt", "emailUpdatesOnStopEmail-1.txt",
                                             "emailUpdatesOnStopEmail-2.txt"}));
  const std::vector<std::string> dones = queuedMails("emailUpdatesOnDoneEmail.txt");
  ASSERT_EQ(dones.size(), 2u);
  EXPECT_EQ(dones[0], "To: ann@example.com\nSubject: Ride\n\nFinished\n");
  EXPECT_EQ(dones[1], "To: bob@example.com\nSubject: Ride\n\nFinished, said by hand\n");
  // Four sends make four entries; "old" is not among them.
  EXPECT_EQ(mailboxSize(), 4u);
}

// Whatever the registered name and the recipients hold, From names the registered address, once, with the
// name as it was, and To each recipient typed: read back by an independent reader.
TEST_F(EmailUpdatesTest, FromAndToNameTheirAddressesWhateverTheNamesHold) {
  // Each name holds something that could change a header's meaning if written raw: an address,
  // quotes, separators, text that looks already encoded, or UTF-8 bytes. The third column is what
  // has to be read back: both names joined by a space, with no space left over when the last name
  // is empty.
  const struct {
    const char *first, *last, *name;
  } names[] = {
      {"Ann", "Lee", "Ann Lee"},
      {"Loop: evil@example.net", "", "Loop: evil@example.net"},
      {"Ann \"The Wheel\"", "Lee", "Ann \"The Wheel\" Lee"},
      {"Lee, Ann; x", "", "Lee, Ann; x"},
      {"=?utf-8?q?evil@example.net?=", "", "=?utf-8?q?evil@example.net?="},
      {"J\xC3\xBCrgen", "M\xC3\xBCller", "J\xC3\xBCrgen M\xC3\xBCller"},
      {"\xE5\x8C\x97\xE4\xBA\xAC", "\xF0\x9F\x9A\xB4 \"x\", y", "\xE5\x8C\x97\xE4\xBA\xAC \xF0\x9F\x9A\xB4 \"x\", y"},
  };
  // Commas, semicolons and line breaks separate recipients, but the comma inside the quoted "Lee,
  // Ann" does not. The last address makes the To header long and must still come back whole.
  EmailUpdates::setToList(
      "Bob <bob@example.com>,\n\"Lee, Ann\" <ann@example.com>; carl@example.com\n"
      "a-rider-with-a-rather-long-local-part-for-the-mail@example-club.org");
  // The reader prints one line per recipient as name|address, with nothing before the bar when
  // there is no name.
  const std::string to =
      "to=Bob|bob@example.com\nto=Lee, Ann|ann@example.com\nto=|carl@example.com\n"
      "to=|a-rider-with-a-rather-long-local-part-for-the-mail@example-club.org\n";
  for (const auto& n : names) {
    SCOPED_TRACE(n.name);
    // Binding the names keeps their quotes out of the SQL text, so the row holds them unchanged.
    SQLStatement stmt(
        "UPDATE register SET status=1, firstName=?, lastName=?, emailAddr='rider@example.com' WHERE key=1");
    stmt.bindNSString(n.first);
    stmt.bindNSString(n.last);
    stmt.step();
    EmailUpdates::sendEmailMessage_subject_toList_autoMessageType("Hi", "S", std::nullopt, kAutoMessageTypeOnStart);
    std::vector<std::string> files;
    queuedMails("emailUpdatesOnStartEmail.txt", &files);
    ASSERT_FALSE(files.empty());
    // Mails of earlier rounds stay queued under this kind, so the last file is the one for this
    // name.
    const std::optional<std::string> read =
        readMailWithPython(ns::FileManager::documentsDirectory() + "/" + files.back());
    // Without an interpreter this ends the whole test as skipped, not only this round.
    if (!read) GTEST_SKIP() << "no " << kDebianPython << " (package python3): the independent reading is skipped";
    // From and To are looked for as one block, so an extra address printed between them would fail
    // the check.
    EXPECT_NE(read->find("from=" + std::string(n.name) + "|rider@example.com\n" + to), std::string::npos) << *read;
    // The newline right after the equals sign means that the reader's list of header defects is
    // empty.
    EXPECT_NE(read->find("headerdefects=\n"), std::string::npos) << *read;
    EXPECT_NE(read->find("defects=0"), std::string::npos) << *read;
  }
}

TEST_F(EmailUpdatesTest, TheMailboxKeepsTheNewest50) {
  for (int i = 1; i <= 50; ++i)
    EmailUpdatesMailbox::addMessage_subject_toList("m" + std::to_string(i), "s", "t@example.com");
  EXPECT_EQ(rowCount("SELECT COUNT(*) FROM emailUpdatesMailbox"), 50);
  // The 51st message pushes the oldest row out: the table stays at 50 and m1 is gone.
  EmailUpdatesMailbox::addMessage_subject_toList("m51", "s", "t@example.com");
  EXPECT_EQ(rowCount("SELECT COUNT(*) FROM emailUpdatesMailbox"), 50);
  EXPECT_EQ(rowCount("SELECT COUNT(*) FROM emailUpdatesMailbox WHERE message='m1'"), 0);
  EXPECT_EQ(mailboxSize(), 51u) << "the list in memory is not trimmed";

  // Releasing and setting up again stands for a restart: the list is reloaded from the table,
  // newest first, so it runs from m51 down to m2 and memory agrees with the table again.
  EmailUpdatesMailbox::classRelease();
  EmailUpdatesMailbox::classInit();
  auto messages = EmailUpdatesMailbox::messages();
  ASSERT_TRUE(messages);
  ASSERT_EQ(messages->size(), 50u);
  EXPECT_EQ(messages->front()->message, "m51");
  EXPECT_EQ(messages->back()->message, "m2");

  EmailUpdates::setEmailUpdatesEnabled(false);
  // Switched off, the mailbox gives no list at all rather than an empty one, so callers have to
  // check for null.
  EXPECT_FALSE(EmailUpdatesMailbox::messages());
}

TEST_F(EmailUpdatesTest, AStartMessageWithTheMapLinkWaitsForTheShortLink) {
  Model::LiveTestDouble live;
  live.runState = 1;
  live.currentRunID = addRun(0, 0, 0);
  live.runTime = 0.0;
  live.runDistance = 0.0;
  Model::setLiveTestDouble(&live);
  EmailUpdates::setToList("ann@example.com");
  // The wait below depends on this: a start text without the map link has nothing to wait for.
  ASSERT_TRUE(EmailUpdates::emailUpdatesAutoMessageTypeHasMapLink_enabled(0, true));

  // The start mail is parked, counted as delayed and kept out of the queue until urlShortened()
  // releases it.
  EmailUpdates::startRun(false);
  EXPECT_EQ(AutoMessage::delayedAutoPostCount(), 1u);
  EXPECT_FALSE(queued("emailUpdatesOnStartEmail.txt"));
  AutoMessage::urlShortened();
  EXPECT_EQ(AutoMessage::delayedAutoPostCount(), 0u);
  EXPECT_NE(read("emailUpdatesOnStartEmail.txt").find("To: ann@example.com\n"), std::string::npos);

  // Offline, a message without the map link is logged and dropped, not parked.
  gAppOffline = true;
  // These items hold no map link, so the message has no reason to be parked.
  EmailUpdates::setSendOnStartItems("0");
  AutoMessage::autoMessageForCurrentRunWithTransport_type(kAutoMessageTransportEmail, kAutoMessageTypeOnStart)->post();
  EXPECT_EQ(AutoMessage::delayedAutoPostCount(), 0u);
  // The one mail is still the one sent before going offline.
  EXPECT_EQ(queuedMails("emailUpdatesOnStartEmail.txt").size(), 1u);
  EXPECT_NE(applogText(10000).find("AutoMessage postAutoMessage"), std::string::npos);
}

TEST_F(EmailUpdatesTest, TheLinkQuestionsAskForASwitchedOnTypeOnlyWhenTold) {
  // The sharing menu asks with "enabled" off: its on-done text goes out by hand, switched on or not.
  struct Case {
    std::string toList;
    // The first two fields are the setting and the question's argument; the last two are the
    // expected answers. Only the combination of a switched off type and "enabled" on, or an empty
    // to-list, turns them to false.
    bool sendOnDone, enabled, mapLink, gpxLink;
  };
  const Case cases[] = {
      {"ann@example.com", false, false, true, true},
      {"ann@example.com", false, true, false, false},
      {"ann@example.com", true, true, true, true},
      {"ann@example.com", true, false, true, true},
      {"", true, false, false, false},
  };
  EmailUpdates::setSendOnDoneItems("11,12,17");
  for (const Case& c : cases) {
    EmailUpdates::setToList(c.toList);
    EmailUpdates::setSendOnDone(c.sendOnDone);
    EXPECT_EQ(EmailUpdates::emailUpdatesAutoMessageTypeHasMapLink_enabled(kAutoMessageTypeOnDone, c.enabled), c.mapLink)
        << c.toList << " " << c.sendOnDone << c.enabled;
    EXPECT_EQ(EmailUpdates::emailUpdatesAutoMessageTypeHasGPXLink_enabled(kAutoMessageTypeOnDone, c.enabled), c.gpxLink)
        << c.toList << " " << c.sendOnDone << c.enabled;
  }
  EmailUpdates::setToList("ann@example.com");
  // The type and the recipient stay as they were, so the answers now turn on the items alone.
  EmailUpdates::setSendOnDoneItems("11,0");
  EXPECT_FALSE(EmailUpdates::emailUpdatesAutoMessageTypeHasMapLink_enabled(kAutoMessageTypeOnDone, false));
  EXPECT_FALSE(EmailUpdates::emailUpdatesAutoMessageTypeHasGPXLink_enabled(kAutoMessageTypeOnDone, false));
}

TEST_F(EmailUpdatesTest, TheMapRefreshTickWaitsMoreThan310Seconds) {
  Model::LiveTestDouble live;
  live.runState = 1;
  live.currentRunID = addRun(0, 0, 0);
  Model::setLiveTestDouble(&live);
  EmailUpdates::setToList("ann@example.com");
  AutoMessage::mapLinkUpdate();
  // This is a copy, so it keeps the first refresh time when the stored one moves on.
  const ns::Date refreshed = *AutoMessage::lastMapLinkTime();
  // After 305 s the tick leaves the time alone; 6 s more make 311, past the 310, and the next tick
  // moves it by exactly that.
  ns::RunLoop::main().runFor(305);
  AutoMessage::timerFireUpdate();
  EXPECT_EQ(AutoMessage::lastMapLinkTime()->timeIntervalSinceDate(refreshed), 0);
  ns::RunLoop::main().runFor(6);
  AutoMessage::timerFireUpdate();
  EXPECT_EQ(AutoMessage::lastMapLinkTime()->timeIntervalSinceDate(refreshed), 311);
}

TEST_F(EmailUpdatesTest, ChoosingAnIntervalDuringARideSkipsWhatIsPassed) {
  Model::LiveTestDouble live;
  live.runState = 1;
  live.currentRunID = addRun(0, 0, 0);
  live.runTime = 11 * 60.0;
  live.runDistance = 3400;
  Model::setLiveTestDouble(&live);
  EmailUpdates::setToList("ann@example.com");
  EmailUpdates::setSendOnStart(false);
  EmailUpdates::startRun(false);
  EmailUpdates::setSendAtDistanceInterval(4);  // 1 km
  // At 3400 m three whole kilometres are behind the rider, so the count starts at 3 and none of
  // them is announced late.
  EXPECT_EQ(EmailUpdates::runHandler()->distanceIntegral(), 3);
  ns::RunLoop::main().runFor(5);
  EXPECT_FALSE(queued("emailUpdatesAtDistanceIntervalEmail.txt"));
  // 4000 m makes the fourth whole kilometre, one more than the count, so the mail goes out on a
  // later pass of the loop.
  live.runDistance = 4000;
  ns::RunLoop::main().runFor(5);
  EXPECT_NE(read("emailUpdatesAtDistanceIntervalEmail.txt").find("4.00 km"), std::string::npos);
  EmailUpdates::stopRun();
}

TEST(EmailUpdatesDictTest, AValueIsCopiedUnlessAbsentOrNull) {
  const ns::Dict from{{"name", "Ann"}, {"count", 3}, {"gone", nullptr}};
  ns::Dict to{{"gone", "kept"}};
  // "gone" is null in the source, so the value already in the target stays; "missing" is in
  // neither, and no entry is made for it.
  for (const char* key : {"name", "count", "gone", "missing"})
    EmailUpdates::setObjectForKey_fromDict_toDict(key, from, to);
  EXPECT_EQ(to, (ns::Dict{{"name", "Ann"}, {"count", 3}, {"gone", "kept"}}));
  EXPECT_EQ(EmailUpdates::requestValue(from.at("gone")), nullptr);
  // The result points at the entry itself, not at a copy, so it is good only as long as the
  // dictionary holds that entry.
  EXPECT_EQ(EmailUpdates::requestValue(from.at("name")), &from.at("name"));
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
