#include "transfer/Import.h"

#include <vector>

#include "storage/Run.h"
#include "storage/SQLStatement.h"

namespace kelvo {

std::int32_t Import::getLastImportCompetitorID() {
  SQLStatement stmt("SELECT lastImportCompetitorID FROM kelvo WHERE key=1");
  stmt.step();
  return stmt.columnInt();
}

void Import::setLastImportCompetitorID(std::int32_t competitorID) {
  SQLStatement stmt("UPDATE kelvo SET lastImportCompetitorID=? WHERE key=1");
  stmt.bindInt(competitorID);
  stmt.step();
}

void Import::classInit() {}
void Import::classRelease() {}

void Import::deleteImports() {
  std::vector<std::int32_t> runIDs;
  {
    SQLStatement stmt("SELECT runID FROM run WHERE import=1");
    while (stmt.step() == 100) runIDs.push_back(stmt.columnInt());
  }
  // Collected first: deleting while stepping would change the rows being read.
  for (std::int32_t runID : runIDs) Run::deleteRun(runID);
}

}  // namespace kelvo
