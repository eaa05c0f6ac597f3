#pragma once
// KML import, tried when the GPX importer declined the file: ImportKMLTypeCheck
// decides whether the file is KML, ImportKMLAnalyze looks for the ride's own
// block, and ImportKML rebuilds the ride from that block or, in a plain file,
// takes only the path drawn in the ride-path style ("#currentPathStyle"), as
// one segment without times or altitudes.

#include <memory>
#include <optional>
#include <string>

#include "transfer/Import.h"

namespace kelvo {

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
  // False after a parse error (errorStr set).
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
};

class ImportKML : public Import {
 public:
  bool canImportFileURL_url_mimeType(const ns::URL& fileURL, const std::optional<ns::URL>& url,
                                     const std::optional<std::string>& mimeType) override;
  void importFileURL(const ns::URL& fileURL) override;

  void parser_didStartElement(xml::Parser*, const std::string& elementName,
                              const std::map<std::string, std::string>& attributes) override;
  void parser_didEndElement(xml::Parser*, const std::string& elementName) override;

 private:
  std::unique_ptr<ImportKMLAnalyze> kmlAnalyze_;
  bool inPlacemark_ = false;
  std::optional<std::string> placemarkStyleUrl_;
};

}  // namespace kelvo
