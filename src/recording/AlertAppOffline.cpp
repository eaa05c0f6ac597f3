// Least behaviour until the run alerts land: the request is logged.
#include "recording/AlertAppOffline.h"

#include "foundation/Applog.h"

namespace kelvo {

void AlertAppOffline::showAlert() { applog("AlertAppOffline showAlert", "not shown: alerts are not built yet"); }

}  // namespace kelvo
