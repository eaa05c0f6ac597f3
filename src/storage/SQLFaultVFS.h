#pragma once
// The database's files go through a thin layer over SQLite's own file layer
// that asks ns::DiskFaults before each write, so tests can give the database a
// full or failing disk. Disarmed, every call passes straight through. It also
// refuses a database, journal or WAL file that is no regular file (a link, a
// FIFO, a folder), so that none is followed or waited on.

#include <string>

namespace kelvo {

// Makes the layer SQLite's default for every connection opened afterwards. Idempotent.
void installFaultableDatabaseFiles();

// Why the layer last refused to open one of the database's files, in plain words
// ("/home/Documents/Kelvo.db-journal: it is a FIFO, not a regular file"), and forgets it; "" when none was.
std::string takeDatabaseFileRefusal();

}  // namespace kelvo
