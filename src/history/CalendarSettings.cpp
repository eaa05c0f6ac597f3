#include "history/CalendarSettings.h"

#include "ui/Device.h"

namespace kelvo {

void CalendarSettings::classInit() {}
void CalendarSettings::classRelease() {}

bool CalendarSettings::osSupportsCalendar() { return ui::Device::currentDevice().systemMajorVersion() > 3; }

}  // namespace kelvo
