// Any bytes through the KML importer, own block included (see ImportFuzzSupport.h).
#include "../ImportFuzzSupport.h"
#include "transfer/ImportKML.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  import_fuzz::importAndCheck<kelvo::ImportKML>(data, size, "fuzz.kml");
  return 0;
}
