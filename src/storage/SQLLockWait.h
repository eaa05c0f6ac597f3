#pragma once
// What another process's lock on the database cost a command that it ended.

#include <string>

namespace kelvo {

// Seconds the last statement refused by another process's lock had waited for it; below 0 when none was.
double SQLLockWaitedAtFailure();

// How long the database was found held, as a refusal says it: the bound when the wait ran to it, else the
// wait that happened ("where kelvo could not wait for it (it had waited 2.0 s)").
std::string SQLLockWaitSaid();

}  // namespace kelvo
