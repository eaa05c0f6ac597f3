#include "announcements/RemoteControl.h"

namespace kelvo {

void RemoteControl::classInit() {}
void RemoteControl::classRelease() {}

}  // namespace kelvo
