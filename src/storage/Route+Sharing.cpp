// Names and links of the e-mailed and uploaded exports of a route's runs.
#include "foundation/Helpers.h"
#include "foundation/Identity.h"
#include "ns/Format.h"
#include "storage/Route.h"

namespace kelvo {

namespace {

// A route name is user text: as a file name it must not name a folder, climb
// out of one or carry control characters.
std::string fileNamePiece(const std::string& name) {
  std::string out;
  for (char c : name) {
    auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) continue;
    out += (c == ' ' || c == '/' || c == '\\') ? '-' : c;
  }
  for (std::size_t p = out.find(".."); p != std::string::npos; p = out.find("..")) out.erase(p, 1);
  return out;
}

std::string singleLine(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c != '\r' && c != '\n') out += c;
  }
  return out;
}

}  // namespace

std::string Route::filenameForRouteID_fileType(std::int32_t routeID, const std::string& fileType) {
  std::string id = routeID == -1 ? std::string("All") : ns::format("%d", routeID);
  return ns::format("%@-Route-%@.%@", GetAppName(), id, fileType);
}

std::string Route::emailAttachmentFilenameForRouteID_fileType(std::int32_t routeID, const std::string& fileType) {
  return ns::format("%@-Route-%@.%@", GetAppName(), fileNamePiece(nameForRouteID(routeID).value_or("")), fileType);
}

std::string Route::emailSubjectForRouteID(std::int32_t routeID) {
  return ns::format("%@ Route %@", GetAppName(), singleLine(nameForRouteID(routeID).value_or("")));
}

std::optional<std::string> Route::serverDataFileURLForRouteID_fileType(std::int32_t routeID,
                                                                       const std::string& fileType) {
  std::optional<std::string> directory = GetServerDataDirectoryURL("http");
  if (!directory) return std::nullopt;
  return ns::format("%@/%@", *directory, filenameForRouteID_fileType(routeID, fileType));
}

}  // namespace kelvo
