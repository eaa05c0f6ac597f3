/*
 * Keeps one row of e-mail settings in memory and in the database, answers which of six message
 * types are on and what they contain, and turns a finished text into a queued mail file. classInit
 * has to run first: it loads the row and builds the run handler, which asks for settings through
 * callbacks and is driven by startRun, stopRun and doneRunWithSend. Setters change the cached
 * value, then write its column. Sending builds the header lines, queues the file, starts the
 * upload and files the message in the mailbox. A message type is a number from 0 to 5 throughout.
 */
#include "messaging/EmailUpdates.h"

#include <sqlite3.h>

#include <memory>

#include "foundation/Applog.h"
#include "foundation/Globals.h"
#include "foundation/Helpers.h"
#include "foundation/Identity.h"
#include "foundation/NeighbourCalls.h"
#include "history/RegisterVC.h"
#include "mail/MailComposeViewController.h"
#include "messaging/AutoMessage.h"
#include "messaging/AutoMessageRunHandler.h"
#include "messaging/EmailUpdatesMailbox.h"
#include "ns/Format.h"
#include "storage/SQLStatement.h"
#include "transfer/UploadFile.h"
#include "ui/AlertView.h"

namespace kelvo {

namespace {

// These values stand until the row is read and stay if it is missing. The index into items is the
// message type, in the order start, stop, continue, done, time interval, distance interval. "-1"
// marks lists that were never set up; classInit looks for it in items[0].
struct EmailUpdatesSettings {
  bool emailUpdatesEnabled = true;
  bool sendOnStart = true, sendOnStop = false, sendOnContinue = false, sendOnDone = true;
  std::int32_t sendAtTimeInterval = 0, sendAtDistanceInterval = 0;
  std::string items[6] = {"-1", "-1", "-1", "-1", "-1", "-1"};
  std::string toList;
  bool promptOnDone = false, fromNoReply = false;
};

// The single run handler object and the cached row.
struct EmailUpdatesGlobals {
  EmailUpdatesSettings settings;
  // Owned here, so the raw pointer from runHandler() is good only until classRelease.
  std::unique_ptr<AutoMessageRunHandler> handler;
};

std::unique_ptr<EmailUpdatesGlobals> gEmailUpdatesGlobals;

// Indexed by message type like EmailUpdatesSettings::items; a change of order in one has to be
// made in the other, or lists end up in the wrong column.
const char* const kItemColumns[6] = {"sendOnStartItems", "sendOnStopItems",         "sendOnContinueItems",
                                     "sendOnDoneItems",  "sendAtTimeIntervalItems", "sendAtDistanceIntervalItems"};

// Outside the span from classInit to classRelease callers get the fallback object. A setter used
// before launch changes the fallback and the row, and classInit then picks the value up from the
// row, not from the fallback.
EmailUpdatesSettings& settings() {
  static EmailUpdatesSettings fallback;
  return gEmailUpdatesGlobals ? gEmailUpdatesGlobals->settings : fallback;
}

// SQL cannot bind a column name, so it is formatted into the statement and has to be one of the
// fixed names in this code, while the value is bound. writeBool("sendOnStop", true) runs UPDATE
// emailUpdates SET sendOnStop=? WHERE key=1 with 1 bound. An Exception is logged and goes no
// further: the cached value the setter has already changed stays in use, though the row keeps the
// old one.
void writeColumn(const char* column, auto bind) {
  try {
    SQLStatement stmt(ns::format("UPDATE emailUpdates SET %s=? WHERE key=1", column).c_str());
    bind(stmt);
    stmt.step();
  } catch (const Exception&) {
    applog("EmailUpdates set", "cannot write %s", column);
  }
}
void writeBool(const char* column, bool v) {
  writeColumn(column, [v](SQLStatement& s) { s.bindInt(v ? 1 : 0); });
}
void writeInt(const char* column, std::int32_t v) {
  writeColumn(column, [v](SQLStatement& s) { s.bindInt(v); });
}
void writeText(const char* column, const std::string& v) {
  writeColumn(column, [&v](SQLStatement& s) { s.bindNSString(v); });
}

// Compares parsed numbers, not text: item 1 is not found in a list of 11 and 12.
bool listHasItem(const std::string& list, std::int32_t item) {
  for (std::int32_t n : ItemNumberArrayFromItemList(list))
    if (n == item) return true;
  return false;
}

// enabled: the type must also be switched on (the sharing menu asks without, for a text sent by hand).
bool typeHasItem(std::int32_t type, bool enabled, std::int32_t item) {
  if (!EmailUpdates::emailUpdatesFullyEnabledWithToList()) return false;
  // Types 4 and 5 count as switched on when their interval ID is not 0. A type outside 0 to 5
  // skips this test but still ends in false, as it has no item list.
  if (enabled && type >= 0 && type <= 5 && !EmailUpdates::sendType(type)) return false;
  auto list = EmailUpdates::emailUpdatesGetItemListWithType(type);
  return list && listHasItem(*list, item);
}

// A header value is one line: a line break typed into it would start a header of its own.
std::string headerValue(const std::string& value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    char c = value[i];
    if (c == '\r' || c == '\n') {
      // A CR LF pair is one line break and becomes one space: "a\r\nb" gives "a b", whereas
      // "a\n\nb" gets two spaces.
      if (c == '\r' && i + 1 < value.size() && value[i + 1] == '\n') ++i;
      out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

// The to-list as typed (recipients parted by commas, semicolons or line breaks; a name in quotes may hold
// them) as a To header's value: each recipient one mailbox, whatever its name holds.
std::string toHeaderValue(const std::string& toList) {
  std::string out, piece;
  // Ends the current recipient. Pieces of only spaces and tabs are dropped, so "a;;b" or a
  // trailing comma adds no empty entry, and ", " is put in only once there is a recipient before
  // it.
  const auto add = [&] {
    if (piece.find_first_not_of(" \t") != std::string::npos)
      out += (out.empty() ? "" : ", ") + mail::FormatRecipient(piece);
    piece.clear();
  };
  bool quoted = false;
  for (std::size_t i = 0; i < toList.size(); ++i) {
    const char c = toList[i];
    // A line break splits even inside quotes and closes them, so a quote left open affects the
    // rest of its own line and not the recipients below. With "X, Y" in quotes followed by ;Z the
    // comma stays in the name and the semicolon splits, which makes two recipients.
    if (c == '\r' || c == '\n' || (!quoted && (c == ',' || c == ';'))) {
      quoted = false;
      add();
      continue;
    }
    if (c == '"') quoted = !quoted;
    piece += c;
    // Inside quotes a backslash takes the next character with it, so an escaped quote does not end
    // the quoted name. A line break is left out of this, as it must still reach the split above.
    if (quoted && c == '\\' && i + 1 < toList.size() && toList[i + 1] != '\n' && toList[i + 1] != '\r')
      piece += toList[++i];
  }
  // The last recipient has no separator after it and would be lost without this call.
  add();
  return out;
}

}  // namespace

void EmailUpdates::classInit() {
  gEmailUpdatesGlobals = std::make_unique<EmailUpdatesGlobals>();
  EmailUpdatesSettings& s = gEmailUpdatesGlobals->settings;
  try {
    SQLStatement stmt(
        "SELECT emailUpdatesEnabled, sendOnStart, sendOnStartItems, sendOnStop, sendOnStopItems, sendOnContinue, "
        "sendOnContinueItems, sendOnDone, sendOnDoneItems, sendAtTimeInterval, sendAtTimeIntervalItems, "
        "sendAtDistanceInterval, sendAtDistanceIntervalItems, toList, promptOnDone, fromNoReply FROM emailUpdates "
        "WHERE key=1");
    if (stmt.step() == SQLITE_ROW) {
      // The reads take no column index, so their order has to be that of the SELECT list; a new
      // column goes into both at the same place.
      s.emailUpdatesEnabled = stmt.columnBOOL();
      s.sendOnStart = stmt.columnBOOL();
      s.items[0] = stmt.columnNSString();
      s.sendOnStop = stmt.columnBOOL();
      s.items[1] = stmt.columnNSString();
      s.sendOnContinue = stmt.columnBOOL();
      s.items[2] = stmt.columnNSString();
      s.sendOnDone = stmt.columnBOOL();
      s.items[3] = stmt.columnNSString();
      s.sendAtTimeInterval = stmt.columnInt();
      s.items[4] = stmt.columnNSString();
      s.sendAtDistanceInterval = stmt.columnInt();
      s.items[5] = stmt.columnNSString();
      s.toList = stmt.columnNSString();
      s.promptOnDone = stmt.columnBOOL();
      s.fromNoReply = stmt.columnBOOL();
    } else {
      applog("EmailUpdates classInit", "no settings row");
    }
  } catch (const Exception&) {
    applog("EmailUpdates classInit", "cannot read the settings row");
  }
  // The callbacks read the settings when they are called, not now, so the handler follows later
  // changes without being rebuilt.
  AutoMessageRunHandlerSource source;
  source.fullyEnabled = [] { return emailUpdatesFullyEnabledWithToList(); };
  source.sendType = [](std::int32_t type) { return sendType(type); };
  source.timeIntervalID = [] { return sendAtTimeInterval(); };
  source.distanceIntervalID = [] { return sendAtDistanceInterval(); };
  source.anyEnabledTypeHasMapLink = [] { return emailUpdatesAnyEnabledAutoMessageTypeHasMapLink(); };
  gEmailUpdatesGlobals->handler =
      std::make_unique<AutoMessageRunHandler>(kAutoMessageTransportEmail, std::move(source));
  // Comes after the handler is in place because the reset goes through the setters, two of which
  // pass the new interval to it. With no row the "-1" default is still there, so the reset runs
  // then too.
  if (s.items[0] == "-1") resetAutoSendSettings();
}

void EmailUpdates::classRelease() { gEmailUpdatesGlobals.reset(); }

AutoMessageRunHandler* EmailUpdates::runHandler() {
  return gEmailUpdatesGlobals ? gEmailUpdatesGlobals->handler.get() : nullptr;
}

void EmailUpdates::startRun(bool continued) {
  NeighbourCalls::note(continued ? "EmailUpdates startRun YES" : "EmailUpdates startRun NO");
  if (auto* h = runHandler()) h->startRun(continued);
}
void EmailUpdates::stopRun() {
  NeighbourCalls::note("EmailUpdates stopRun");
  if (auto* h = runHandler()) h->stopRun();
}
void EmailUpdates::doneRunWithSend(bool send) {
  NeighbourCalls::note(send ? "EmailUpdates doneRunWithSend YES" : "EmailUpdates doneRunWithSend NO");
  if (auto* h = runHandler()) h->doneRunWithSend(send);
}

bool EmailUpdates::emailUpdatesEnabled() { return settings().emailUpdatesEnabled; }
void EmailUpdates::setEmailUpdatesEnabled(bool on) {
  // Stored before update() is called, since that asks emailUpdatesFullyEnabled(), which reads this
  // flag; the other way round, turning updates on would announce nothing.
  settings().emailUpdatesEnabled = on;
  writeBool("emailUpdatesEnabled", on);
  if (on) EmailUpdatesMailbox::update();
}
bool EmailUpdates::sendOnStart() { return settings().sendOnStart; }
void EmailUpdates::setSendOnStart(bool on) {
  settings().sendOnStart = on;
  writeBool("sendOnStart", on);
}
bool EmailUpdates::sendOnStop() { return settings().sendOnStop; }
void EmailUpdates::setSendOnStop(bool on) {
  settings().sendOnStop = on;
  writeBool("sendOnStop", on);
}
bool EmailUpdates::sendOnContinue() { return settings().sendOnContinue; }
void EmailUpdates::setSendOnContinue(bool on) {
  settings().sendOnContinue = on;
  writeBool("sendOnContinue", on);
}
bool EmailUpdates::sendOnDone() { return settings().sendOnDone; }
void EmailUpdates::setSendOnDone(bool on) {
  settings().sendOnDone = on;
  writeBool("sendOnDone", on);
}
std::int32_t EmailUpdates::sendAtTimeInterval() { return settings().sendAtTimeInterval; }
void EmailUpdates::setSendAtTimeInterval(std::int32_t id) {
  // The new ID is stored before the rebase, so the handler's timeIntervalID callback already
  // agrees with the argument it is given. setSendAtDistanceInterval keeps the same order.
  settings().sendAtTimeInterval = id;
  writeInt("sendAtTimeInterval", id);
  if (auto* h = runHandler()) h->rebaseTimeIntegral(id);
}
std::int32_t EmailUpdates::sendAtDistanceInterval() { return settings().sendAtDistanceInterval; }
void EmailUpdates::setSendAtDistanceInterval(std::int32_t id) {
  settings().sendAtDistanceInterval = id;
  writeInt("sendAtDistanceInterval", id);
  if (auto* h = runHandler()) h->rebaseDistanceIntegral(id);
}
std::string EmailUpdates::sendOnStartItems() { return settings().items[0]; }
void EmailUpdates::setSendOnStartItems(const std::string& v) { setItemListWithType(0, v); }
std::string EmailUpdates::sendOnStopItems() { return settings().items[1]; }
void EmailUpdates::setSendOnStopItems(const std::string& v) { setItemListWithType(1, v); }
std::string EmailUpdates::sendOnContinueItems() { return settings().items[2]; }
void EmailUpdates::setSendOnContinueItems(const std::string& v) { setItemListWithType(2, v); }
std::string EmailUpdates::sendOnDoneItems() { return settings().items[3]; }
void EmailUpdates::setSendOnDoneItems(const std::string& v) { setItemListWithType(3, v); }
std::string EmailUpdates::sendAtTimeIntervalItems() { return settings().items[4]; }
void EmailUpdates::setSendAtTimeIntervalItems(const std::string& v) { setItemListWithType(4, v); }
std::string EmailUpdates::sendAtDistanceIntervalItems() { return settings().items[5]; }
void EmailUpdates::setSendAtDistanceIntervalItems(const std::string& v) { setItemListWithType(5, v); }
// The named item setters all end here. The range test guards both arrays, and a type outside 0 to
// 5 changes neither memory nor row.
void EmailUpdates::setItemListWithType(std::int32_t type, const std::string& items) {
  if (type < 0 || type > 5) return;
  settings().items[type] = items;
  writeText(kItemColumns[type], items);
}
std::string EmailUpdates::toList() { return settings().toList; }
void EmailUpdates::setToList(const std::string& toList) {
  settings().toList = toList;
  writeText("toList", toList);
}
bool EmailUpdates::promptOnDone() { return settings().promptOnDone; }
void EmailUpdates::setPromptOnDone(bool on) {
  settings().promptOnDone = on;
  writeBool("promptOnDone", on);
}
// Unlike the other getters this one goes to the database before classInit, because the fallback
// would say false whatever the user had stored. No row, or a failed read, counts as false.
bool EmailUpdates::fromNoReply() {
  if (gEmailUpdatesGlobals) return gEmailUpdatesGlobals->settings.fromNoReply;
  // Before the launch has loaded the row (a run-done e-mail from the command line).
  try {
    SQLStatement stmt("SELECT fromNoReply FROM emailUpdates WHERE key=1");
    return stmt.step() == SQLITE_ROW && stmt.columnBOOL();
  } catch (const Exception&) {
    return false;
  }
}
void EmailUpdates::setFromNoReply(bool on) {
  settings().fromNoReply = on;
  writeBool("fromNoReply", on);
}

// Types 4 and 5 have no flag of their own: an interval ID of 0 means off, anything else means on.
bool EmailUpdates::sendType(std::int32_t type) {
  switch (type) {
    case 0: return sendOnStart();
    case 1: return sendOnStop();
    case 2: return sendOnContinue();
    case 3: return sendOnDone();
    case 4: return sendAtTimeInterval() != 0;
    case 5: return sendAtDistanceInterval() != 0;
    default: return false;
  }
}

void EmailUpdates::setSendType(std::int32_t type, bool on) {
  switch (type) {
    case 0: return setSendOnStart(on);
    case 1: return setSendOnStop(on);
    case 2: return setSendOnContinue(on);
    case 3: return setSendOnDone(on);
    // Types 4 and 5 end here unchanged, as a bool cannot say which interval to use; they are
    // switched through their interval setters.
    default: return;
  }
}

// The result points at the argument itself, so it must not outlive it; do not pass a temporary and
// keep the pointer.
const ns::Value* EmailUpdates::requestValue(const ns::Value& value) { return value.isNull() ? nullptr : &value; }

// When nothing is copied, a value toDict already holds under the key stays; it is not erased.
void EmailUpdates::setObjectForKey_fromDict_toDict(const std::string& key, const ns::Dict& fromDict, ns::Dict& toDict) {
  const auto it = fromDict.find(key);
  if (it == fromDict.end()) return;
  if (const ns::Value* value = requestValue(it->second)) toDict[key] = *value;
}

// Leaves the main switch, the to-list and the no-reply flag alone. Going through the setters keeps
// cache, row and run handler in step. promptOnDone becomes true here, although the struct starts
// it as false.
void EmailUpdates::resetAutoSendSettings() {
  setSendOnStart(true);
  setSendOnStop(false);
  setSendOnContinue(false);
  setSendOnDone(true);
  setSendAtTimeInterval(0);
  setSendAtDistanceInterval(0);
  setPromptOnDone(true);
  const std::string event = ItemListFromItemNumberArray({11, 12, 0, 1, 2, 5, 15, 9, 8, 7});
  // The same items as for the events, with 4 added after 2.
  const std::string interval = ItemListFromItemNumberArray({11, 12, 0, 1, 2, 4, 5, 15, 9, 8, 7});
  setSendOnStartItems(ItemListFromItemNumberArray({11, 12}));
  setSendOnStopItems(event);
  setSendOnContinueItems(event);
  setSendOnDoneItems(event);
  setSendAtTimeIntervalItems(interval);
  setSendAtDistanceIntervalItems(interval);
}

bool EmailUpdates::emailUpdatesFullyEnabled() { return emailUpdatesEnabled() && !gAppOffline; }

bool EmailUpdates::emailUpdatesFullyEnabledWithToList() { return emailUpdatesEnabled() && !toList().empty(); }

bool EmailUpdates::emailUpdatesCheckAndWarn(bool warn) {
  if (emailUpdatesEnabled() && !toList().empty()) return true;
  if (warn) {
    auto alert = std::make_shared<ui::AlertView>(
        LocStr("EmailUpdatesErrorTitle"),
        LocStr(emailUpdatesEnabled() ? "EmailUpdatesCheckErrorNoToListMessage" : "EmailUpdatesCheckErrorTurnOnMessage"),
        nullptr, std::optional<std::string>(LocStr("OK")), std::vector<std::string>{});
    alert->show();
  }
  return false;
}

// No value means there is no such type; a known type without items gives an empty string instead.
std::optional<std::string> EmailUpdates::emailUpdatesGetItemListWithType(std::int32_t type) {
  if (type < 0 || type > 5) return std::nullopt;
  return settings().items[type];
}

bool EmailUpdates::emailUpdatesAutoMessageTypeHasMapLink_enabled(std::int32_t type, bool enabled) {
  return typeHasItem(type, enabled, kAutoMessageItemMapLink);
}

bool EmailUpdates::emailUpdatesAutoMessageTypeHasGPXLink_enabled(std::int32_t type, bool enabled) {
  return typeHasItem(type, enabled, kAutoMessageItemGPXLink);
}

bool EmailUpdates::emailUpdatesAnyEnabledAutoMessageTypeHasMapLink() {
  for (std::int32_t type : {0, 1, 2, 3, 4, 5})
    if (emailUpdatesAutoMessageTypeHasMapLink_enabled(type, true)) return true;
  return false;
}

bool EmailUpdates::emailUpdatesAnyEnabledAutoMessageTypeOtherThanOnDoneHasMapLink() {
  // Leaves out type 3, the on-done message, so a map link used there alone gives false here but
  // true in the method above.
  for (std::int32_t type : {0, 1, 2, 4, 5})
    if (emailUpdatesAutoMessageTypeHasMapLink_enabled(type, true)) return true;
  return false;
}

std::string EmailUpdates::emailUpdatesSubject() {
  return ns::format(LocStr("EmailUpdatesSubjectFmt").c_str(), GetAppName());
}

// No row, a status that is off, an empty address and a failed read all give no value, so callers
// need not tell them apart.
std::optional<std::string> EmailUpdates::emailUpdatesUserEmailAddress() {
  try {
    SQLStatement stmt("SELECT status, emailAddr FROM register WHERE key=1");
    if (stmt.step() != SQLITE_ROW) return std::nullopt;
    bool status = stmt.columnBOOL();
    std::string addr = stmt.columnNSString();
    if (!status || addr.empty()) return std::nullopt;
    return addr;
  } catch (const Exception&) {
    return std::nullopt;
  }
}

std::string EmailUpdates::fileNameForAutoMessageType(std::int32_t type) {
  // In message type order. sendEmailMessage also passes the name on as the upload's output name,
  // so a change here changes what the server receives.
  static const char* const kNames[] = {
      "emailUpdatesOnStartEmail.txt", "emailUpdatesOnStopEmail.txt",         "emailUpdatesOnContinueEmail.txt",
      "emailUpdatesOnDoneEmail.txt",  "emailUpdatesAtTimeIntervalEmail.txt", "emailUpdatesAtDistanceIntervalEmail.txt"};
  return type >= 0 && type <= 5 ? kNames[type] : "emailUpdatesUnknownEmail.txt";
}

// Looks only for recipients, not at the main switch, so a caller that depends on the switch has to
// ask first. The text is header lines, one empty line, then the message: "To: a", "Subject: s",
// "", "hello".
void EmailUpdates::sendEmailMessage_subject_toList_autoMessageType(const std::string& message,
                                                                   const std::string& subject,
                                                                   const std::optional<std::string>& toList,
                                                                   std::int32_t autoMessageType) {
  // Only a missing argument falls back to the stored list; an empty string given on purpose sends
  // nothing. The class name is needed because the parameter hides the method toList().
  std::string to = toList ? *toList : EmailUpdates::toList();
  if (to.empty()) return;
  std::string text;
  if (!fromNoReply()) {
    // Without a sender address the From line is left out, just as for no-reply, and the mail is
    // still queued.
    std::optional<std::string> from = RegisterVC::fullFromEmailAddr();
    if (from && !from->empty()) text += ns::format("From: %@\n", headerValue(*from));
  }
  text += ns::format("To: %@\n", toHeaderValue(to));
  // The second line feed makes the empty line that ends the headers. The message after it is body
  // text, so its line breaks can stay.
  text += ns::format("Subject: %@\n\n", headerValue(subject));
  text += message;
  text += "\n";
  ns::Data data(text.begin(), text.end());
  // Each mail in a file of its own until it is sent: a second of the kind (the final stop after one at
  // 5 minutes) never replaces the first while it waits. The server knows the kind by its name.
  const std::string kind = fileNameForAutoMessageType(autoMessageType);
  if (!UploadFile::createDataUploadFile_data_outputName(UploadFile::newMailFileName(kind), data, kind)) {
    applog("EmailUpdates sendEmailMessage", "cannot queue %@", kind);
    return;
  }
  // The file has to be queued before these two calls for this mail to be part of the upload they
  // start.
  UploadFile::createPostBodyFiles();
  UploadFile::uploadFiles();
  // Reached only once the mail is queued, so a message that could not be queued is not listed as
  // sent. The mailbox gets subject and recipients as they were given, not in their header form.
  EmailUpdatesMailbox::addMessage_subject_toList(message, subject, to);
}

}  // namespace kelvo
