// Least behaviour until the client lands: calls are only noted.
#include "social/facebook/TXFacebook.h"

#include <sqlite3.h>

#include "foundation/Exception.h"
#include "foundation/NeighbourCalls.h"
#include "ns/Format.h"
#include "storage/SQLStatement.h"

namespace kelvo {

void TXFacebook::startRun(bool continued) {
  NeighbourCalls::note(continued ? "TXFacebook startRun YES" : "TXFacebook startRun NO");
}
void TXFacebook::stopRun() { NeighbourCalls::note("TXFacebook stopRun"); }
void TXFacebook::doneRunWithPost(bool post) {
  NeighbourCalls::note(post ? "TXFacebook doneRunWithPost YES" : "TXFacebook doneRunWithPost NO");
}
bool TXFacebook::facebookAnyEnabledAutoMessageTypeHasMapLink() { return false; }

bool TXFacebook::facebookAnyEnabledAutoMessageTypeOtherThanOnDoneHasMapLink() { return false; }
std::int32_t TXFacebook::facebookAnnouncementsType() { return 0; }
std::string TXFacebook::userName() { return ""; }

std::optional<std::string> TXFacebook::facebookGetItemListWithType(std::int32_t type) {
  static const char* const kColumns[] = {"postOnStartItems", "postOnStopItems",         "postOnContinueItems",
                                         "postOnDoneItems",  "postAtTimeIntervalItems", "postAtDistanceIntervalItems"};
  if (type < 0 || type > 5) return std::nullopt;
  try {
    SQLStatement stmt(ns::format("SELECT %@ FROM facebook WHERE key=1", kColumns[type]).c_str());
    if (stmt.step() != SQLITE_ROW) return std::nullopt;
    return stmt.columnNSString();
  } catch (const Exception&) {
    return std::nullopt;
  }
}
std::string TXFacebook::userWhiteList() { return ""; }

}  // namespace kelvo
