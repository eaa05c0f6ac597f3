#pragma once
// What kept a command from the database that it ended or left writes out for: another process's lock, a file
// this user may not write.

#include <string>

namespace kelvo {

// Seconds the last statement refused by another process's lock had waited for it; below 0 when none was.
double SQLLockWaitedAtFailure();

// How long the database was found held, as a refusal says it: the bound when the wait ran to it, else the
// wait that happened ("where kelvo could not wait for it (it had waited 2.0 s)").
std::string SQLLockWaitSaid();

// Why the database refuses writes as read-only, naming it: "PATH cannot be written: it is not writable by this
// user (it belongs to another user)", or its folder, where the journal goes; "" with no database open.
std::string SQLDatabaseWriteRefusal();

// Why a journal beside the database that this user may not read or write keeps it from being used, naming the
// journal ("PATH-journal cannot be read: it is not readable by this user (it belongs to another user)"); "" when
// there is none or it may be. Of the open database, or of the one at `database`.
std::string SQLJournalRefusal(const std::string& database = "");

// What a command that only shows what is stored left out because the database is read-only for this user
// (SQLDatabaseWriteRefusal then); "" when nothing was.
std::string SQLWritesLeftOutReadOnly();

}  // namespace kelvo
