#include "announcements/Speak.h"

namespace kelvo {

void Speak::classInit() {}
void Speak::classRelease() {}

}  // namespace kelvo
