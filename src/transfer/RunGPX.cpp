// Least behaviour until the GPX writer lands: no writer, so nothing is uploaded.
#include "transfer/RunGPX.h"

namespace kelvo {

std::shared_ptr<RunGPX> RunGPX::initWithRunID_includeTavixXML(std::int32_t, bool) { return nullptr; }

}  // namespace kelvo
