#pragma once
// The database's files go through a thin layer over SQLite's own file layer
// that asks ns::DiskFaults before each write, so tests can give the database a
// full or failing disk. Disarmed, every call passes straight through.

namespace kelvo {

// Makes the layer SQLite's default for every connection opened afterwards. Idempotent.
void installFaultableDatabaseFiles();

}  // namespace kelvo
