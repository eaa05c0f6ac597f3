#pragma once
// The fixture of the export writers: the seed database with the records and
// the run series caches set up in launch order, kilometres, and small readers
// for what the writers produce (an XML document's texts through the SAX
// parser, CSV rows, the temporary folder's files).

#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/Globals.h"
#include "ns/FileManager.h"
#include "storage/Competitor.h"
#include "storage/Route.h"
#include "storage/RunSeriesTestSupport.h"
#include "support/Moments.h"
#include "xml/Parser.h"

namespace kelvo::test {

// One element as the parser saw it: its attributes and its text, CDATA
// sections and character data joined.
struct XMLElement {
  std::string name;
  std::map<std::string, std::string> attributes;
  std::string text;
};

struct XMLDocument {
  bool wellFormed = false;
  std::string error;
  std::vector<XMLElement> elements;  // in document order

  // The text of the first element of that name, or nothing.
  std::optional<std::string> text(const std::string& name) const {
    for (const XMLElement& e : elements)
      if (e.name == name) return e.text;
    return std::nullopt;
  }
  std::vector<const XMLElement*> all(const std::string& name) const {
    std::vector<const XMLElement*> found;
    for (const XMLElement& e : elements)
      if (e.name == name) found.push_back(&e);
    return found;
  }
};

inline XMLDocument parseXML(const std::string& text) {
  struct Collector : xml::ParserDelegate {
    XMLDocument* doc;
    std::vector<std::size_t> open;
    void parser_didStartElement(xml::Parser*, const std::string& name,
                                const std::map<std::string, std::string>& attributes) override {
      open.push_back(doc->elements.size());
      doc->elements.push_back({name, attributes, ""});
    }
    void parser_didEndElement(xml::Parser*, const std::string&) override {
      if (!open.empty()) open.pop_back();
    }
    void parser_foundCharacters(xml::Parser*, const std::string& t) override {
      if (!open.empty()) doc->elements[open.back()].text += t;
    }
    void parser_foundCDATA(xml::Parser*, const std::string& t) override {
      if (!open.empty()) doc->elements[open.back()].text += t;
    }
  };
  XMLDocument doc;
  Collector c;
  c.doc = &doc;
  xml::Parser parser;
  parser.setDelegate(&c);
  doc.wellFormed = parser.parse(std::string_view(text));
  if (!doc.wellFormed) {
    doc.error = parser.errorMessage() + " at line " + std::to_string(parser.lineNumber());
  }
  return doc;
}

inline std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

inline std::size_t countOf(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

// The records of a CSV text: fields split at `sep` outside quotes, quotes
// removed and doubled quotes made single.
inline std::vector<std::vector<std::string>> csvRows(const std::string& text, char sep) {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> row;
  std::string field;
  bool inQuotes = false, any = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (inQuotes) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        inQuotes = false;
      } else {
        field += c;
      }
    } else if (c == '"') {
      inQuotes = true;
    } else if (c == sep) {
      row.push_back(field);
      field.clear();
    } else if (c == '\n') {
      row.push_back(field);
      rows.push_back(row);
      row.clear();
      field.clear();
      any = false;
      continue;
    } else {
      field += c;
    }
    any = true;
  }
  if (any) {
    row.push_back(field);
    rows.push_back(row);
  }
  return rows;
}

inline std::string textOf(const std::optional<ns::Data>& data) {
  return data ? std::string(data->begin(), data->end()) : std::string();
}

class ExportTest : public RunSeriesTest {
 protected:
  void SetUp() override {
    RunSeriesTest::SetUp();
    Route::classInit();
    Competitor::classInit();
    gAppDistanceMeasure = 2;
    gAppUseCalories = true;
    gAppInstanceID = "0123456789abcdef";
  }
  void TearDown() override {
    gAppInstanceID.clear();
    Competitor::classRelease();
    Route::classRelease();
    RunSeriesTest::TearDown();
  }

  static std::vector<std::string> tmpFiles() {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(ns::FileManager::temporaryDirectory(), ec))
      names.push_back(e.path().filename().string());
    return names;
  }

  static void setRunColumn(std::int32_t runID, const std::string& assignment) {
    SQLStatement::executeWithSQL(("UPDATE run SET " + assignment + " WHERE runID=" + std::to_string(runID)).c_str());
  }

  // Run `runID` started at the stored UTC `moment`, with three points 10 s apart, the first at the next whole
  // second (the offsets take the moment's milliseconds to it); returns that second, in milliseconds since 1970.
  static std::int64_t addRideFromTheSecondAfter(std::int32_t runID, const std::string& moment) {
    addRun(runID);
    setRunColumn(runID, "startTime='" + moment + "', startTimeZone='UTC'");
    const std::int64_t start = momentMilliseconds(moment);
    const std::int64_t toNextSecond = (1000 - (start % 1000 + 1000) % 1000) % 1000;
    const double first = static_cast<double>(toNextSecond) / 1000.0;
    addState(runID, 0, 1);
    addState(runID, first + 20, 2);
    for (std::int32_t i = 0; i < 3; ++i) addCoord(runID, i, first + i * 10, 45.0 + i * 0.001, 7.0, i ? 100 : 0, 2);
    return start + toNextSecond;
  }

  // Run `runID` (activity `activityID`) moving north in one stretch: `points`
  // fixes `seconds` apart, each `metres` from the last, with speeds and an
  // altitude every fix unless told otherwise.
  static void addStraightRide(std::int32_t runID, std::int32_t points, double metres, double seconds = 10,
                              bool withAltitude = true, std::int32_t activityID = 1) {
    addRun(runID);
    setRunColumn(runID, "activityID=" + std::to_string(activityID) + ", competitorID=0, pathOnly=0");
    addState(runID, 0, 1);
    addState(runID, (points - 1) * seconds, 2);
    const double degreesPerMetre = 1.0 / 111194.93;
    for (std::int32_t i = 0; i < points; ++i) {
      addCoord(runID, i, i * seconds, 45.0 + i * metres * degreesPerMetre, 7.0, i ? metres : 0, metres / seconds);
      if (withAltitude) addAltitude(runID, i, i * seconds, 100 + i);
    }
  }
};

}  // namespace kelvo::test
