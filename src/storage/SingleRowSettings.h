#pragma once
// SingleRowSettings: the table-driven reading and writing of a settings class's
// single-row table (key 1). A class lists its columns once, each bound to the
// field that mirrors it; load reads them all in one SELECT in the listed order,
// and store writes one column at once with one UPDATE, from its field. A NULL
// column reads as 0, NO or ""; a nil text is stored as "" (never NULL). The
// fields must outlive the table object.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace kelvo {

class SingleRowSettings {
 public:
  using Field = std::variant<std::int32_t*, bool*, double*, float*, std::string*, std::optional<std::string>*>;
  struct Column {
    const char* name;
    Field field;
  };

  SingleRowSettings(const char* table, std::vector<Column> columns) : table_(table), columns_(std::move(columns)) {}

  // "SELECT c1, c2, ... FROM table WHERE key=1" into the fields; false (fields untouched) without the row.
  bool load() const;
  // "UPDATE table SET column=? WHERE key=1" with the field's value: bindInt, bindBOOL, bindDouble
  // (a float widened) or bindNSString. An unknown column name raises.
  void store(const char* column) const;

  const char* table() const { return table_; }
  const std::vector<Column>& columns() const { return columns_; }

 private:
  const char* table_;
  std::vector<Column> columns_;
};

}  // namespace kelvo
