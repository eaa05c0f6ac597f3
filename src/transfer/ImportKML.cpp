/*
 * Recognises KML files, scans them for errors and for elements with the "tavix:" prefix, and turns
 * them into a ride. ImportKML::importFileURL runs the analysis first and stops with its error
 * before a run is allocated, then hands over to the base import. While the file is parsed,
 * ImportKML notes each placemark's style and, when a coordinates element ends, has its text cut by
 * ImportKMLTuples and checked by ImportKMLTuplePosition before a point is inserted. The style is
 * tested at that moment, so a placemark's styleUrl has to come before its coordinates.
 */
#include "transfer/ImportKML.h"

#include <cctype>
#include <vector>

#include "foundation/Applog.h"
#include "foundation/Helpers.h"
#include "foundation/Identity.h"
#include "ns/Format.h"
#include "ns/StringEncoding.h"
#include "transfer/RunKML.h"

namespace kelvo {

namespace {

// The cast keeps bytes above 127 from reaching std::tolower as negative values, for which its
// behaviour is undefined.
std::string lower(const std::string& s) {
  std::string out = s;
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Letter case is ignored, and a URL that yields no extension matches nothing.
bool extensionIs(const std::string& absoluteURL, const std::string& type) {
  auto ext = FileExtensionFromURL(absoluteURL);
  return ext && ns::caseInsensitiveCompare(*ext, type) == 0;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

std::vector<ImportKMLTuple> ImportKMLTuples(std::string_view text) {
  std::vector<ImportKMLTuple> tuples;
  std::string current;
  int line = 0, currentLine = 0;
  auto finish = [&] {
    // Stray fragments of one or two characters are no tuple.
    if (current.size() > 2) tuples.push_back({current, currentLine});
    // Cleared for a dropped fragment too, or it would run into the next tuple.
    current.clear();
  };
  std::size_t i = 0;
  while (i < text.size()) {
    if (!isBlank(text[i])) {
      // Taken at the tuple's first character, because finish runs only after the line ends behind
      // the tuple have been added to line.
      if (current.empty()) currentLine = line;
      current += text[i++];
      continue;
    }
    std::size_t j = i;
    const int lineBefore = line;
    // "\r\n" counts as one line end, at its "\n"; a "\r" alone counts as well.
    for (; j < text.size() && isBlank(text[j]); ++j)
      if (text[j] == '\n' || (text[j] == '\r' && (j + 1 == text.size() || text[j + 1] != '\n'))) ++line;
    // "10.0, 48.0" and "10.0 ,48.0" are one tuple; blanks away from a comma part two, and a line end
    // always ends one ("10.0,48.0,0," a line is a tuple a line).
    const bool touchesComma = (!current.empty() && current.back() == ',') || (j < text.size() && text[j] == ',');
    // A line end wins over a comma: "10.0,\n48.0" becomes "10.0," and "48.0", and the first is
    // later refused for want of a latitude.
    if (!touchesComma || line != lineBefore) finish();
    i = j;
  }
  // Text that ends without a blank still has its last tuple in current; after a closing blank this
  // adds nothing.
  finish();
  return tuples;
}

// Checks the number of fields, then that they are numbers, then the position itself. Both outputs
// stay untouched when a problem is returned, and neither pointer may be null.
std::optional<std::string> ImportKMLTuplePosition(const std::string& tuple, double* longitude, double* latitude) {
  // Some writers end every tuple with a comma: one closing comma ends the tuple, it opens no field.
  const std::size_t end = !tuple.empty() && tuple.back() == ',' ? tuple.size() - 1 : tuple.size();
  std::vector<std::string> fields;
  for (std::size_t start = 0;;) {
    const std::size_t comma = tuple.find(',', start);
    // The closing comma sits at end and so finishes the last field. In "10.0,48.0,0," end is 11
    // and the third field is the "0" at index 10; "10.0,48.0,," leaves an empty third field, which
    // passes as no altitude.
    if (comma == std::string::npos || comma >= end) {
      fields.push_back(tuple.substr(start, end - start));
      break;
    }
    fields.push_back(tuple.substr(start, comma - start));
    start = comma + 1;
  }
  // A tuple is quoted in the message whole when it is of a sensible length.
  const std::string shown = ImportBoundedText(tuple, 100).text;
  if (fields.size() < 2) return ns::format("the path's coordinates \"%@\" have no latitude", shown);
  if (fields.size() > 3)
    return ns::format(
        "the path's coordinates \"%@\" hold %@ fields, more than a longitude, a latitude and an "
        "altitude",
        shown, fields.size());
  for (std::size_t f = 0; f < fields.size(); ++f) {
    // An empty altitude says nothing; any other field must be a number, never read as 0.
    if (f >= 2 && fields[f].empty()) continue;
    // A number that is not finite gets past this check: as a longitude or latitude it goes on to
    // ImportPositionProblem, and an altitude is not used after this loop.
    if (!ImportNumberFromString(fields[f]) && !ImportNumberIsNotFinite(fields[f]))
      return ns::format("the path's coordinates \"%@\" hold \"%@\", which is not a number", shown,
                        ImportBoundedText(fields[f], 100).text);
  }
  // KML writes the longitude first but the latitude is passed first here, hence the crossed
  // indexes.
  if (std::optional<std::string> problem = ImportPositionProblem(&fields[1], &fields[0]))
    return "a point's " + *problem;
  *longitude = ImportDoubleValue(fields[0]);
  *latitude = ImportDoubleValue(fields[1]);
  return std::nullopt;
}

// The MIME type or either extension is enough by itself; the file is read and parsed only when all
// three fail to match.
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
      // The delegate may have set canImport_ at a kml element before the document broke off, so a
      // failed parse takes the answer back.
      if (!xmlParser.parse(*data)) canImport_ = false;
    }
  }
  return canImport_;
}

// A kml element counts at any depth, not just as the root.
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
  // The result is not needed here: a parse error arrives in errorStr_ through
  // parser_parseErrorOccurred.
  xmlParser.parse(*data);
  xmlParser.setDelegate(nullptr);
  // This text replaces a parse error noted before it, so a broken HTML page is reported as holding
  // no KML. If no element was reached, rootElement_ is empty and any parse error stands.
  if (rootElement_ && !sawKml_) {
    errorStr_ = ImportNoDocumentText(*rootElement_, "KML path");
    applog("ImportKMLAnalyze analyzeFileURL", "%@", *errorStr_);
  }
  return !errorStr_;
}

void ImportKMLAnalyze::parser_didStartElement(xml::Parser*, const std::string& elementName,
                                              const std::map<std::string, std::string>&) {
  if (!rootElement_) rootElement_ = elementName;
  if (lower(elementName) == "kml") sawKml_ = true;
  // rfind from position 0 tests the start of the name only. Unlike the kml test, it respects
  // letter case.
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
  // Must be set before the import, since parser_didEndElement asks haveTavixXML() whether to skip
  // the placemarks' points.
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
    // Without the reset, a placemark that names no style would pass for one of the previous
    // placemark's style.
    placemarkStyleUrl_.reset();
  } else if (name == "styleurl" || name == "coordinates") {
    addElementCharacters_ = true;
    // The text starts on the tag's line, so its tuples can be placed by the line ends before them.
    if (name == "coordinates") coordinatesLine_ = parser ? parser->currentLineNumber() : 0;
  }
}

// The base method runs first and elementCharacters_ is read after it, so the base must leave the
// text of these elements in place.
void ImportKML::parser_didEndElement(xml::Parser* parser, const std::string& elementName) {
  Import::parser_didEndElement(parser, elementName);
  const std::string name = lower(elementName);
  if (name == "placemark") {
    inPlacemark_ = false;
    // Counted when the placemark closes, as its style is known only then; noPointText reports the
    // number.
    if (!placemarkStyleUrl_ || lower(*placemarkStyleUrl_) != "#currentpathstyle") ++otherPlacemarks_;
  } else if (name == "styleurl") {
    // A styleUrl outside a placemark, such as one in a StyleMap, says nothing about a path.
    if (inPlacemark_ && !elementCharacters_.empty()) placemarkStyleUrl_ = elementCharacters_;
  } else if (name == "coordinates") {
    // With the own block the placemarks add nothing.
    if (haveTavixXML() || !inPlacemark_ || !placemarkStyleUrl_ || elementCharacters_.empty() ||
        lower(*placemarkStyleUrl_) != "#currentpathstyle")
      return;
    for (const ImportKMLTuple& tuple : ImportKMLTuples(elementCharacters_)) {
      const int line = coordinatesLine_ + tuple.line;
      double lon = 0, lat = 0;
      if (const std::optional<std::string> problem = ImportKMLTuplePosition(tuple.text, &lon, &lat)) {
        // The tuples before the bad one are already inserted; returning keeps out those after it.
        refuse(parser, *problem, line);
        return;
      }
      insertLatitude_longitude(lat, lon);
    }
  }
}

std::string ImportKML::noPointText() const {
  std::string text =
      "only the placemarks of this recorder's own ride path (style \"#currentPathStyle\") are read from a KML file, "
      "and it holds none with a point";
  // One such placemark gives "its 1 placemark is of another style or none", three give "its 3
  // placemarks are".
  if (otherPlacemarks_ > 0)
    text += ns::format(" (its %d placemark%s of another style or none)", otherPlacemarks_,
                       otherPlacemarks_ == 1 ? " is" : "s are");
  return text;
}

}  // namespace kelvo
