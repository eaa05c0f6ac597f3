// Any text as one of the own block's four tables (the first byte picks which):
// never more rows than lines, every value finite, and nothing for another run.
#include <algorithm>
#include <string_view>

#include "../ImportFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  import_fuzz::setUpOnce();
  if (size == 0) return 0;
  static const char* kTables[] = {"runState", "stopDetection", "coordinate", "altitude"};
  const char* table = kTables[data[0] % 4];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  kelvo::SQLStatement::executeWithSQL("DELETE FROM runState");
  kelvo::SQLStatement::executeWithSQL("DELETE FROM stopDetection");
  kelvo::SQLStatement::executeWithSQL("DELETE FROM coordinate");
  kelvo::SQLStatement::executeWithSQL("DELETE FROM altitude");
  kelvo::Import::insertTavixTable_text_runID(table, text, 5);
  const std::int32_t lines = static_cast<std::int32_t>(std::count(text.begin(), text.end(), '\n') +
                                                       std::count(text.begin(), text.end(), '\r') + 1);
  const std::string sql = std::string("SELECT COUNT(*) FROM ") + table;
  const std::int32_t rows = import_fuzz::count(sql.c_str());
  if (rows > lines) std::abort();
  const std::string other = sql + " WHERE runID != 5";
  if (import_fuzz::count(other.c_str()) != 0) std::abort();
  import_fuzz::checkFiniteRows();
  return 0;
}
