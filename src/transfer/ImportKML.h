#pragma once
// KML import, tried when the GPX importer declined the file: ImportKMLTypeCheck
// decides whether the file is KML, ImportKMLAnalyze looks for the ride's own
// block, and ImportKML rebuilds the ride from that block or, in a plain file,
// takes only the path drawn in the ride-path style ("#currentPathStyle"), as
// one segment without times or altitudes.
//
// A path's coordinates are "lon,lat[,alt]" tuples parted by white space; blanks
// beside a comma belong to the tuple ("10.0, 48.0"), a line end always ends
// one, and one may close with a comma ("10.0,48.0,0,"). A tuple whose fields
// are not numbers, that holds more than three, or that is no place, refuses the
// file with its line named.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "transfer/Import.h"

namespace kelvo {

struct ImportKMLTuple {
  std::string text;  // without the blanks beside its commas
  int line;          // line ends before it in the text
};
// The tuples of a coordinates text, fragments of one or two characters left out.
std::vector<ImportKMLTuple> ImportKMLTuples(std::string_view text);
// Why a tuple is no point (nullopt when it is one, with *longitude and *latitude set).
std::optional<std::string> ImportKMLTuplePosition(const std::string& tuple, double* longitude, double* latitude);

class ImportKMLTypeCheck : public xml::ParserDelegate {
 public:
  bool canImportFileURL_url_mimeType(const ns::URL& fileURL, const std::optional<ns::URL>& url,
                                     const std::optional<std::string>& mimeType);
  void parser_didStartElement(xml::Parser*, const std::string& elementName,
                              const std::map<std::string, std::string>& attributes) override;
  void parser_parseErrorOccurred(xml::Parser*, int code, int line, int column, const std::string& message) override;

  bool canImport() const { return canImport_; }
  bool parseErrorOccurred() const { return parseErrorOccurred_; }

 private:
  bool canImport_ = false;
  bool parseErrorOccurred_ = false;
};

class ImportKMLAnalyze : public xml::ParserDelegate {
 public:
  explicit ImportKMLAnalyze(const Import::ImportDict& importDict) : importDict_(importDict) {}
  static std::unique_ptr<ImportKMLAnalyze> initWithImportDict(const Import::ImportDict& importDict) {
    return std::make_unique<ImportKMLAnalyze>(importDict);
  }
  // False after a parse error, or when the document holds no kml element (errorStr set).
  bool analyzeFileURL(const ns::URL& fileURL);

  void parser_didStartElement(xml::Parser*, const std::string& elementName,
                              const std::map<std::string, std::string>& attributes) override;
  void parser_parseErrorOccurred(xml::Parser*, int code, int line, int column, const std::string& message) override;

  bool haveTavixXML() const { return haveTavixXML_; }
  const std::optional<std::string>& errorStr() const { return errorStr_; }

 private:
  const Import::ImportDict& importDict_;
  bool haveTavixXML_ = false;
  std::optional<std::string> errorStr_;
  std::optional<std::string> rootElement_;
  bool sawKml_ = false;
};

class ImportKML : public Import {
 public:
  bool canImportFileURL_url_mimeType(const ns::URL& fileURL, const std::optional<ns::URL>& url,
                                     const std::optional<std::string>& mimeType) override;
  void importFileURL(const ns::URL& fileURL) override;

  void parser_didStartElement(xml::Parser*, const std::string& elementName,
                              const std::map<std::string, std::string>& attributes) override;
  void parser_didEndElement(xml::Parser*, const std::string& elementName) override;

 protected:
  std::string noPointText() const override;

 private:
  std::unique_ptr<ImportKMLAnalyze> kmlAnalyze_;
  bool inPlacemark_ = false;
  int otherPlacemarks_ = 0;  // placemarks not of the ride path's style
  std::optional<std::string> placemarkStyleUrl_;
  int coordinatesLine_ = 0;  // the line of the coordinates element being read
};

}  // namespace kelvo
