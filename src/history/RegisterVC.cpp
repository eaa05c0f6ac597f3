#include "history/RegisterVC.h"

#include <sqlite3.h>

#include "foundation/Applog.h"
#include "foundation/Identity.h"
#include "storage/SQLStatement.h"

namespace kelvo {

std::optional<std::string> RegisterVC::runDoneToEmailAddr() {
  if (IsAppOffline(false)) return std::nullopt;
  SQLStatement stmt("SELECT emailEveryRun, status, emailAddr FROM register WHERE key=1");
  if (stmt.step() != SQLITE_ROW) return std::nullopt;
  bool emailEveryRun = stmt.columnBOOL();
  bool status = stmt.columnBOOL();
  const char* addr = stmt.columnText();
  if (!emailEveryRun || !status || !addr || !*addr) return std::nullopt;
  return std::string(addr);
}

void RegisterVC::registrationSucceeded() { applog("RegisterVC registrationSucceeded", nullptr); }

}  // namespace kelvo
