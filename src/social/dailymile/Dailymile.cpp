#include "social/dailymile/Dailymile.h"

namespace kelvo {

void Dailymile::apiDeleteEntry(const std::string&) {}
void Dailymile::cancel() {}

bool Dailymile::dailymileAnyEnabledAutoMessageTypeOtherThanOnDoneHasMapLink() { return false; }
std::int32_t Dailymile::dailymileAnnouncementsType() { return 0; }
std::string Dailymile::displayName() { return ""; }
std::string Dailymile::userWhiteList() { return ""; }

}  // namespace kelvo
