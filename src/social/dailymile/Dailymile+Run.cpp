// Least behaviour until the Dailymile client lands: calls are only noted.
#include <sqlite3.h>

#include "foundation/Exception.h"
#include "foundation/NeighbourCalls.h"
#include "ns/Format.h"
#include "social/dailymile/Dailymile.h"
#include "storage/SQLStatement.h"

namespace kelvo {

void Dailymile::startRun(bool continued) {
  NeighbourCalls::note(continued ? "Dailymile startRun YES" : "Dailymile startRun NO");
}
void Dailymile::stopRun() { NeighbourCalls::note("Dailymile stopRun"); }
void Dailymile::doneRunWithSend(bool send) {
  NeighbourCalls::note(send ? "Dailymile doneRunWithSend YES" : "Dailymile doneRunWithSend NO");
}
bool Dailymile::dailymileAnyEnabledAutoMessageTypeHasMapLink() { return false; }

std::optional<std::string> Dailymile::dailymileGetItemListWithType_transport(std::int32_t type,
                                                                             std::int32_t transport) {
  static const char* const kTypes[] = {"sendOnStart", "sendOnStop",         "sendOnContinue",
                                       "sendOnDone",  "sendAtTimeInterval", "sendAtDistanceInterval"};
  if (type < 0 || type > 5) return std::nullopt;
  try {
    SQLStatement stmt(
        ns::format("SELECT %@%@Items FROM dailymile WHERE key=1", kTypes[type], transport == 5 ? "Title" : "Message")
            .c_str());
    if (stmt.step() != SQLITE_ROW) return std::nullopt;
    return stmt.columnNSString();
  } catch (const Exception&) {
    return std::nullopt;
  }
}

}  // namespace kelvo
