/*
 * Builds one SELECT or UPDATE from the column list and picks the SQLStatement call by the pointer
 * type in each variant. Values are bound, but table and column names go into the SQL text as they
 * are, so they must be constants of the code.
 */
#include "storage/SingleRowSettings.h"

#include <sqlite3.h>

#include <cstring>

#include "foundation/Applog.h"
#include "ns/Format.h"
#include "storage/SQLStatement.h"

namespace kelvo {

namespace {
// Merges lambdas into one visitor; a pointer type of Field without its lambda does not compile.
template <class... Fs>
struct Overload : Fs... {
  using Fs::operator()...;
};
template <class... Fs>
Overload(Fs...) -> Overload<Fs...>;
}  // namespace

bool SingleRowSettings::load() const {
  std::string sql = "SELECT ";
  for (std::size_t i = 0; i < columns_.size(); ++i) sql += (i ? ", " : "") + std::string(columns_[i].name);
  sql += ns::format(" FROM %s WHERE key=1", table_);
  SQLStatement s(sql.c_str());
  if (s.step() != SQLITE_ROW) return false;
  // The same order as in the SELECT, since each column call moves on to the next column.
  for (const Column& c : columns_) {
    std::visit(Overload{[&](std::int32_t* f) { *f = s.columnInt(); }, [&](bool* f) { *f = s.columnBOOL(); },
                        [&](double* f) { *f = s.columnDouble(); },
                        [&](float* f) { *f = static_cast<float>(s.columnDouble()); },
                        [&](std::string* f) { *f = s.columnNSString(); },
                        [&](std::optional<std::string>* f) { *f = s.columnNSString(); }},
               c.field);
  }
  return true;
}

// Names are compared by their text, case included, and the first match is written.
void SingleRowSettings::store(const char* column) const {
  for (const Column& c : columns_) {
    if (std::strcmp(c.name, column) != 0) continue;
    const std::string sql = ns::format("UPDATE %s SET %s=? WHERE key=1", table_, c.name);
    SQLStatement s(sql.c_str());
    std::visit(Overload{[&](std::int32_t* f) { s.bindInt(*f); }, [&](bool* f) { s.bindBOOL(*f); },
                        [&](double* f) { s.bindDouble(*f); }, [&](float* f) { s.bindDouble(*f); },
                        [&](std::string* f) { s.bindNSString(*f); },
                        [&](std::optional<std::string>* f) { s.bindNSString(f->value_or("")); }},
               c.field);
    s.step();
    return;
  }
  applogWithException("SingleRowSettings store", "no column %s in %s", column, table_);
}

}  // namespace kelvo
