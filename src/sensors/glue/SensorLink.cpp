#include "sensors/glue/SensorLink.h"

namespace kelvo {

void SensorLink::classInit() {}
void SensorLink::classRelease() {}
void SensorLink::connectSensorHeartRate() {}

}  // namespace kelvo
