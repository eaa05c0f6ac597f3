// Any bytes through the GPX importer, own block included (see ImportFuzzSupport.h).
#include "../ImportFuzzSupport.h"
#include "transfer/ImportGPX.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  import_fuzz::importAndCheck<kelvo::ImportGPX>(data, size, "fuzz.gpx");
  return 0;
}
