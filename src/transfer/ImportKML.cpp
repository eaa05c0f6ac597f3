#include "transfer/ImportKML.h"

#include <cctype>

#include "foundation/Applog.h"
#include "foundation/Helpers.h"
#include "foundation/Identity.h"
#include "ns/StringEncoding.h"
#include "transfer/RunKML.h"

namespace kelvo {

namespace {

std::string lower(const std::string& s) {
  std::string out = s;
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool extensionIs(const std::string& absoluteURL, const std::string& type) {
  auto ext = FileExtensionFromURL(absoluteURL);
  return ext && ns::caseInsensitiveCompare(*ext, type) == 0;
}

}  // namespace

bool ImportKMLTypeCheck::canImportFileURL_url_mimeType(const ns::URL& fileURL, const std::optional<ns::URL>& url,
                                                       const std::optional<std::string>& mimeType) {
  canImport_ = false;
  if (mimeType && ns::caseInsensitiveCompare(*mimeType, RunKML::mimeType()) == 0) canImport_ = true;
  if (!canImport_ && url && extensionIs(url->absoluteString(), RunKML::fileType())) canImport_ = true;
  if (!canImport_ && extensionIs(fileURL.absoluteString(), RunKML::fileType())) canImport_ = true;
  if (!canImport_) {
    if (auto data = ImportReadFile(fileURL.path(), "ImportKMLTypeCheck canImportFileURL")) {
      xml::Parser xmlParser;
      xmlParser.setDelegate(this);
      if (!xmlParser.parse(*data)) canImport_ = false;
    }
  }
  return canImport_;
}

void ImportKMLTypeCheck::parser_didStartElement(xml::Parser*, const std::string& elementName,
                                                const std::map<std::string, std::string>&) {
  if (lower(elementName) == "kml") canImport_ = true;
}

void ImportKMLTypeCheck::parser_parseErrorOccurred(xml::Parser*, int code, int line, int column,
                                                   const std::string& message) {
  parseErrorOccurred_ = true;
  canImport_ = false;
  applog("ImportKMLTypeCheck parseErrorOccurred", "code=%d, domain=\"%@\", description=\"%@\"", code,
         "NSXMLParserErrorDomain", ImportParseErrorText(message, line, column));
}

bool ImportKMLAnalyze::analyzeFileURL(const ns::URL& fileURL) {
  auto data = ImportReadFile(fileURL.path(), "ImportKMLAnalyze analyzeFileURL");
  if (!data) {
    errorStr_ = LocStr("ImportFileUnreadable");
    return false;
  }
  xml::Parser xmlParser;
  xmlParser.setDelegate(this);
  xmlParser.parse(*data);
  xmlParser.setDelegate(nullptr);
  return !errorStr_;
}

void ImportKMLAnalyze::parser_didStartElement(xml::Parser*, const std::string& elementName,
                                              const std::map<std::string, std::string>&) {
  if (elementName.rfind("tavix:", 0) == 0) haveTavixXML_ = true;
}

void ImportKMLAnalyze::parser_parseErrorOccurred(xml::Parser*, int code, int line, int column,
                                                 const std::string& message) {
  errorStr_ = ImportParseErrorText(message, line, column);
  applog("ImportKMLAnalyze parseErrorOccurred", "code=%d, domain=\"%@\", description=\"%@\"", code,
         "NSXMLParserErrorDomain", *errorStr_);
}

bool ImportKML::canImportFileURL_url_mimeType(const ns::URL& fileURL, const std::optional<ns::URL>& url,
                                              const std::optional<std::string>& mimeType) {
  ImportKMLTypeCheck check;
  return check.canImportFileURL_url_mimeType(fileURL, url, mimeType);
}

void ImportKML::importFileURL(const ns::URL& fileURL) {
  kmlAnalyze_ = ImportKMLAnalyze::initWithImportDict(importDict());
  if (!kmlAnalyze_->analyzeFileURL(fileURL)) {
    setErrorStr(kmlAnalyze_->errorStr());
    kmlAnalyze_.reset();
    return;
  }
  setHaveTavixXML(kmlAnalyze_->haveTavixXML());
  allocateRun();
  Import::importFileURL(fileURL);
  if (!haveTavixXML()) updatePathOnly(true);
  kmlAnalyze_.reset();
}

void ImportKML::parser_didStartElement(xml::Parser* parser, const std::string& elementName,
                                       const std::map<std::string, std::string>& attributes) {
  Import::parser_didStartElement(parser, elementName, attributes);
  const std::string name = lower(elementName);
  if (name == "placemark") {
    inPlacemark_ = true;
    placemarkStyleUrl_.reset();
  } else if (name == "styleurl" || name == "coordinates") {
    addElementCharacters_ = true;
  }
}

void ImportKML::parser_didEndElement(xml::Parser* parser, const std::string& elementName) {
  Import::parser_didEndElement(parser, elementName);
  const std::string name = lower(elementName);
  if (name == "placemark") {
    inPlacemark_ = false;
  } else if (name == "styleurl") {
    if (inPlacemark_ && !elementCharacters_.empty()) placemarkStyleUrl_ = elementCharacters_;
  } else if (name == "coordinates") {
    if (!inPlacemark_ || !placemarkStyleUrl_ || elementCharacters_.empty() ||
        lower(*placemarkStyleUrl_) != "#currentpathstyle")
      return;
    for (const std::string& line : ImportTrimmedLines(elementCharacters_)) {
      if (line.size() <= 2) continue;
      std::size_t comma = line.find(',');
      // A line without a second field is no point.
      if (comma == std::string::npos) continue;
      std::size_t next = line.find(',', comma + 1);
      std::string_view view(line);
      const double lon = ImportDoubleValue(view.substr(0, comma));
      // Several space-separated tuples on one line: the first one's latitude ends at the blank.
      std::string_view latText =
          view.substr(comma + 1, next == std::string::npos ? std::string::npos : next - comma - 1);
      latText = latText.substr(0, latText.find_first_of(" \t"));
      const double lat = ImportDoubleValue(latText);
      const std::string latString(latText), lonString(view.substr(0, comma));
      if (!haveTavixXML()) {
        if (const std::optional<std::string> problem = ImportPositionProblem(&latString, &lonString)) {
          refuse(parser, "a point's " + *problem);
          return;
        }
      }
      insertLatitude_longitude(lat, lon);
    }
  }
}

}  // namespace kelvo
