#include "storage/SettingsRows.h"

#include <sqlite3.h>

#include "storage/SQLStatement.h"

namespace kelvo {

DemoSwitches SettingsRows::demoSwitches() {
  SQLStatement s("SELECT demo, demoRunID, demoTimeRatio FROM support WHERE key=1");
  DemoSwitches d;
  if (s.step() != SQLITE_ROW) return d;
  d.enabled = s.columnBOOL();
  d.runID = s.columnInt();
  d.ratio = s.columnDouble();
  return d;
}

void SettingsRows::setDemoSwitches(const DemoSwitches& d) {
  SQLStatement s("UPDATE support SET demo=?, demoRunID=?, demoTimeRatio=? WHERE key=1");
  s.bindInt(d.enabled ? 1 : 0);
  s.bindInt(d.runID);
  s.bindDouble(d.ratio);
  s.step();
}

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
