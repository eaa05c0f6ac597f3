#include "transfer/Import.h"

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

}  // namespace kelvo
