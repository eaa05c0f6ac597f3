// Read from the settings row until the e-mail updates load their settings at launch.
#include <sqlite3.h>
#include "messaging/EmailUpdates.h"

#include "storage/SQLStatement.h"

namespace kelvo {

bool EmailUpdates::fromNoReply() {
  SQLStatement stmt("SELECT fromNoReply FROM emailUpdates WHERE key=1");
  return stmt.step() == SQLITE_ROW && stmt.columnBOOL();
}

}  // namespace kelvo
