// Least behaviour until the KML writer lands: no writer, so nothing is uploaded.
#include "transfer/RunKML.h"

namespace kelvo {

std::shared_ptr<RunKML> RunKML::initWithRunID_includeTavixXML(std::int32_t, bool) { return nullptr; }

}  // namespace kelvo
