#pragma once
// The history of the database format: the column list of every table at every
// version it changed, from version 1 to 140. The upgrade steps build their
// CREATE, ALTER and copy statements from it, and the tests compare a file
// upgraded step by step with it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kelvo {

// The form `table` takes from file version `version` on (made by step
// version - 1); `columns` is the text between the parentheses of its CREATE
// TABLE, or null when the table no longer exists.
struct SQLTableForm {
  std::int32_t version;
  const char* table;
  const char* columns;
};

// All forms, in ascending version order.
const SQLTableForm* SQLSchemaHistoryForms(std::size_t* count);

// The column text of `table` (exact name) at `version`; null when it does not exist then.
const char* SQLSchemaHistoryColumns(const char* table, std::int32_t version);

// The tables that exist at `version`, in order of first appearance.
std::vector<std::string> SQLSchemaHistoryTables(std::int32_t version);

struct SQLColumnDef {
  std::string name;        // empty for a table constraint
  std::string type;        // declared type and qualifiers, e.g. "INTEGER PRIMARY KEY"
  std::string definition;  // the whole item as written
  bool constraint = false;
};

// Splits a column text at its top-level commas.
std::vector<SQLColumnDef> SQLParseColumns(const char* columns);

}  // namespace kelvo
