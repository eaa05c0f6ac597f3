#include "storage/SettingsRows.h"

#include "storage/SQLStatement.h"

namespace kelvo {

std::int32_t SettingsRows::storedRunState() {
  SQLStatement s("SELECT runState FROM kelvo WHERE key=1");
  s.step();
  return s.columnInt();
}

void SettingsRows::setWeight(double weight) {
  SQLStatement s("UPDATE settings SET weight=? WHERE key=1");
  s.bindDouble(weight);
  s.step();
}

}  // namespace kelvo
