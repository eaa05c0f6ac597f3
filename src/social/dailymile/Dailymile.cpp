#include "social/dailymile/Dailymile.h"

namespace kelvo {

void Dailymile::apiDeleteEntry(const std::string&) {}
void Dailymile::cancel() {}

}  // namespace kelvo
