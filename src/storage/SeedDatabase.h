#pragma once
// The seed database: a fresh Kelvo.db at schema version 140, with the default
// row of every single-row table, the indexes, and no rows in the multi-row tables.
//
// The application carries the schema as SQL compiled into the binary and builds
// the seed from it with its own code on the first launch, rather than shipping a
// binary file: the SQL text is the one reviewed source of the format, and no
// build step or external tool has to keep a binary copy in line with it.

#include <string>

namespace kelvo {

// The version-140 schema and default rows: several statements, run in order.
const char* SeedDatabaseSQL();

// Builds the seed at `path`, which must not exist yet (it is never replaced).
// On failure returns false, removes what it wrote and sets *errorMessage.
bool createSeedDatabaseAtPath(const std::string& path, std::string* errorMessage);

}  // namespace kelvo
