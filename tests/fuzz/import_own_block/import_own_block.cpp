// Any bytes as the system's own block of an exported GPX file (the elements its
// writer puts after the track): the block reader either refuses the file, saying
// why and leaving nothing, or makes one unconfirmed run whose figures could be a ride's.
#include <string>

#include "../ImportFuzzSupport.h"
#include "transfer/ImportGPX.h"

namespace {

constexpr char kHead[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<gpx version=\"1.1\" xmlns:tavix=\"http://share.kelvo.invalid/xmlschemas/1\" "
    "xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
    "<trk><trkseg><trkpt lat=\"47\" lon=\"8\"><time>2011-05-01T08:00:00Z</time></trkpt></trkseg></trk>\n"
    "<extensions>\n";
constexpr char kTail[] = "\n</extensions>\n</gpx>\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string document = kHead;
  document.append(reinterpret_cast<const char*>(data), size);
  document += kTail;
  import_fuzz::importAndCheck<kelvo::ImportGPX>(reinterpret_cast<const std::uint8_t*>(document.data()), document.size(),
                                                "fuzz-own-block.gpx");
  return 0;
}
