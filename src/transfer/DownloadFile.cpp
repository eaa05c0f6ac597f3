#include "transfer/DownloadFile.h"

namespace kelvo {

void DownloadFile::classInit() {}
void DownloadFile::classRelease() {}

}  // namespace kelvo
