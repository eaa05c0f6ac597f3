#include "foundation/Appirater.h"

namespace kelvo {

void Appirater::appLaunched() {}

}  // namespace kelvo
