/*
 * Stores sent messages in a table and in a list in memory, and posts a notification so that
 * screens can reload. classInit fills the list and prepares three statements that
 * addMessage_subject_toList reuses for each message: insert, find the oldest row to keep, delete
 * what is older. Readers get the list through messages(), which depends on the e-mail settings,
 * whereas adding does not.
 */
#include "messaging/EmailUpdatesMailbox.h"

#include <sqlite3.h>

#include "foundation/Applog.h"
#include "messaging/EmailUpdates.h"
#include "ns/NotificationCenter.h"
#include "storage/SQLStatement.h"

namespace kelvo {

namespace {

constexpr const char* kUpdatedNotification = "EmailUpdatesMailboxUpdatedNotification";

// updateStmt holds an INSERT, despite its name. The statements are kept between calls, so each use
// has to end in reset() before the next one binds again.
struct EmailUpdatesMailboxState {
  std::vector<std::shared_ptr<EmailUpdatesMessage>> array;
  std::unique_ptr<SQLStatement> updateStmt, selectStmt, deleteStmt;
};

std::unique_ptr<EmailUpdatesMailboxState> gEmailUpdatesMailbox;

}  // namespace

void EmailUpdatesMailbox::classInit() {
  gEmailUpdatesMailbox = std::make_unique<EmailUpdatesMailboxState>();
  try {
    SQLStatement load(
        "SELECT messageID, timestamp, subject, toList, message FROM emailUpdatesMailbox ORDER BY messageID");
    while (load.step() == SQLITE_ROW) {
      auto m = std::make_shared<EmailUpdatesMessage>();
      m->messageID = load.columnInt();
      m->timestamp = load.columnNSDate();
      m->subject = load.columnNSString();
      m->toList = load.columnNSString();
      m->message = load.columnNSString();
      // Rows come with the lowest ID first and each goes to the front, so IDs 3, 4, 5 end up as 5,
      // 4, 3, the order addMessage_subject_toList keeps up.
      gEmailUpdatesMailbox->array.insert(gEmailUpdatesMailbox->array.begin(), m);
    }
    gEmailUpdatesMailbox->updateStmt = std::make_unique<SQLStatement>(
        "INSERT INTO emailUpdatesMailbox(timestamp, subject, toList, message) VALUES (?, ?, ?, ?)");
    gEmailUpdatesMailbox->selectStmt =
        std::make_unique<SQLStatement>("SELECT messageID FROM emailUpdatesMailbox ORDER BY messageID DESC LIMIT ?");
    gEmailUpdatesMailbox->deleteStmt =
        std::make_unique<SQLStatement>("DELETE FROM emailUpdatesMailbox WHERE messageID < ?");
  } catch (const Exception&) {
    applog("EmailUpdatesMailbox classInit", "cannot read the mailbox");
  }
}

void EmailUpdatesMailbox::classRelease() { gEmailUpdatesMailbox.reset(); }

void EmailUpdatesMailbox::addMessage_subject_toList(const std::string& message, const std::string& subject,
                                                    const std::string& toList) {
  // Also covers a load that failed in classInit: the statements are prepared after it and are then
  // still null.
  if (!gEmailUpdatesMailbox || !gEmailUpdatesMailbox->updateStmt) return;
  auto& box = *gEmailUpdatesMailbox;
  ns::Date now = ns::Date::date();
  box.updateStmt->bindNSDate(now);
  box.updateStmt->bindNSString(subject);
  box.updateStmt->bindNSString(toList);
  box.updateStmt->bindNSString(message);
  int rc = box.updateStmt->step();
  // Read before anything else can insert a row and change it. The reset follows before rc is
  // checked, so that the statement is ready again after a failure too.
  std::int32_t messageID = SQLStatement::lastInsertRowID();
  box.updateStmt->reset();
  if (rc != SQLITE_DONE) {
    applog("EmailUpdatesMailbox addMessage", "cannot store the message");
    return;
  }
  auto m = std::make_shared<EmailUpdatesMessage>();
  m->messageID = messageID;
  m->timestamp = now;
  m->subject = subject;
  m->toList = toList;
  m->message = message;
  box.array.insert(box.array.begin(), m);
  ns::NotificationCenter::defaultCenter().post(kUpdatedNotification, ns::Value());

  // Finds the ID of the 50th newest row. With IDs 1 to 51 the query gives 51 down to 2, lastID is
  // 2 and row 1 is deleted; with 1 to 50 it is 1 and nothing goes. Fewer than 50 rows skip the
  // delete. The list in memory is not shortened.
  box.selectStmt->bindInt(kMaxStoredMessages);
  std::int32_t count = 0, lastID = 0;
  while (box.selectStmt->step() == SQLITE_ROW) {
    lastID = box.selectStmt->columnInt();
    ++count;
  }
  box.selectStmt->reset();
  if (count == kMaxStoredMessages) {
    box.deleteStmt->bindInt(lastID);
    box.deleteStmt->step();
    box.deleteStmt->reset();
  }
}

// The vector is a copy, but its pointers lead to the same message objects as the mailbox's own
// list, so a change to one shows in both.
std::optional<std::vector<std::shared_ptr<EmailUpdatesMessage>>> EmailUpdatesMailbox::messages() {
  if (!EmailUpdates::emailUpdatesFullyEnabled() || !gEmailUpdatesMailbox) return std::nullopt;
  return gEmailUpdatesMailbox->array;
}

void EmailUpdatesMailbox::update() {
  if (EmailUpdates::emailUpdatesFullyEnabled())
    ns::NotificationCenter::defaultCenter().post(kUpdatedNotification, ns::Value());
}

}  // namespace kelvo
