#pragma once
// RunXML: one stored run whole (its run row, run-state log, stop-detection
// log, coordinate and altitude series) as a flat run of "tavix:" elements,
// one per line, appended to a GPX or KML document the host writer has open,
// so that an import elsewhere rebuilds the very same run. The block has no
// root element: the host writer wraps it and declares the prefix.
//
// Main thread only.

#include <cstdint>
#include <cstdio>
#include <string>

#include "transfer/ExportFile.h"

namespace kelvo {

// The namespace bound to the "tavix" prefix (readers match on the prefix).
std::string RunXMLNamespaceURI();

class RunXML : public ExportStream {
 public:
  // `outFile` must stay open while generateFile runs; it is not closed here.
  RunXML(std::int32_t runID, std::FILE* outFile) : ExportStream(outFile), runID_(runID) {}

  // Writes the whole block at the stream's position.
  void generateFile();

  std::int32_t runID() const { return runID_; }

 private:
  void appendSummary();
  void appendTables();

  std::int32_t runID_;
};

}  // namespace kelvo
