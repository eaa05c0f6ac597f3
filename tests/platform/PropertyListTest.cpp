// The XML SAX parser and the property-list reader and writer.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "ns/Log.h"
#include "xml/Parser.h"
#include "xml/PropertyList.h"

namespace KELVO_FILE_NS {

// Turns callbacks into a flat list of strings. Characters may arrive in several chunks, so they
// are gathered in text and become one event when the next start, end or CDATA callback flushes
// them.
struct Recorder : xml::ParserDelegate {
  std::vector<std::string> events;
  std::string text;
  int errorLine = 0, errorColumn = 0, errorCode = 0;
  // The count compared with this is at least 1, so -1 means the parse is not aborted.
  int abortAtStart = -1;
  int starts = 0;

  void flush() {
    if (!text.empty()) events.push_back("text:" + text);
    text.clear();
  }
  void parser_didStartElement(xml::Parser* p, const std::string& name,
                              const std::map<std::string, std::string>& attributes) override {
    flush();
    std::string e = "start:" + name;
    // The map is ordered by name, so attributes appear sorted whatever their order in the
    // document.
    for (const auto& [k, v] : attributes) e += " " + k + "=" + v;
    events.push_back(e);
    if (++starts == abortAtStart) p->abortParsing();
  }
  void parser_didEndElement(xml::Parser*, const std::string& name) override {
    flush();
    events.push_back("end:" + name);
  }
  void parser_foundCharacters(xml::Parser*, const std::string& chunk) override { text += chunk; }
  void parser_foundCDATA(xml::Parser*, const std::string& data) override {
    // Keeps text before a CDATA section as an event of its own, ahead of the section.
    flush();
    events.push_back("cdata:" + data);
  }
  // Does not flush, so text gathered before the error stays pending; a test that compares it calls
  // flush() itself after the parse.
  void parser_parseErrorOccurred(xml::Parser*, int code, int line, int column, const std::string&) override {
    errorCode = code;
    errorLine = line;
    errorColumn = column;
  }
};

// Silences expected log lines and counts them.
struct LogCapture {
  std::vector<std::string> lines;
  LogCapture() {
    // The sink holds this object's address, so the destructor must replace it before lines goes
    // away.
    ns::setLogSink([this](const std::string& l) { lines.push_back(l); });
  }
  ~LogCapture() { ns::setLogSink(nullptr); }
};

TEST(XmlParserTest, ElementsAttributesTextAndCDATA) {
  Recorder r;
  xml::Parser parser;
  parser.setDelegate(&r);
  const std::string doc =
      "<?xml version=\"1.0\"?>\n"
      "<gpx xmlns:tavix=\"urn:x\" version=\"1.1\"><trkpt lat=\"47.5\" lon=\"8.25\">"
      "<tavix:Speed>3.5</tavix:Speed><name>A &amp; B &#233;</name>"
      "<desc><![CDATA[<b>raw</b>]]></desc></trkpt></gpx>";
  ASSERT_TRUE(parser.parse(doc));
  // The prefix stays part of the element name and xmlns:tavix is an ordinary attribute, sorted
  // after version. "A &amp; B &#233;" gives one text event, with the character reference as the
  // two UTF-8 bytes C3 A9.
  EXPECT_EQ(r.events, (std::vector<std::string>{"start:gpx version=1.1 xmlns:tavix=urn:x",
                                                "start:trkpt lat=47.5 lon=8.25", "start:tavix:Speed", "text:3.5",
                                                "end:tavix:Speed", "start:name", "text:A & B \xC3\xA9", "end:name",
                                                "start:desc", "cdata:<b>raw</b>", "end:desc", "end:trkpt", "end:gpx"}));
}

TEST(XmlParserTest, InPlaceEventsMatchTheCopiedOnes) {
  // A delegate reading in place sees what the copying one sees; attributes are
  // looked up by their exact name.
  struct InPlace : xml::ParserDelegate {
    std::vector<std::string> events;
    std::string text;
    void flush() {
      if (!text.empty()) events.push_back("text:" + text);
      text.clear();
    }
    void parser_didStartElementInPlace(xml::Parser*, std::string_view name, const xml::Attributes& a) override {
      flush();
      std::string e = "start:" + std::string(name);
      // Walks the map to get the same sorted order as Recorder, but takes the value through
      // valueOf(), so a lookup that disagrees with the map changes the event and fails the
      // comparison.
      for (const auto& [k, v] : a.toMap()) {
        const char* value = a.valueOf(k);
        e += " " + k + "=" + (value ? value : "(none)");
      }
      // Wrong case or a mere prefix must not match; if it did, the added words would make this
      // event differ from the copied one.
      if (a.valueOf("LAT") || a.valueOf("la") || a.valueOf("")) e += " (found by another name)";
      events.push_back(e);
    }
    void parser_didEndElementInPlace(xml::Parser*, std::string_view name) override {
      flush();
      events.push_back("end:" + std::string(name));
    }
    void parser_foundCharactersInPlace(xml::Parser*, std::string_view chunk) override { text += chunk; }
  };
  // lat2 has lat as its prefix and an empty value, which must read as present and not as "(none)";
  // the entities check that values and text arrive decoded in place too.
  const std::string doc =
      "<gpx version=\"1.1\"><trkpt lat=\"47.5\" lon=\"8.25\" lat2=\"\"><ele>\n 412.5 &amp; more\n</ele>"
      "<tavix:Speed a=\"&lt;\"/></trkpt>text after</gpx>";
  Recorder copied;
  InPlace inPlace;
  for (xml::ParserDelegate* d :
       {static_cast<xml::ParserDelegate*>(&copied), static_cast<xml::ParserDelegate*>(&inPlace)}) {
    xml::Parser parser;
    parser.setDelegate(d);
    ASSERT_TRUE(parser.parse(doc));
  }
  EXPECT_EQ(inPlace.events, copied.events);
  // Checked against a literal as well, since two delegates fed the same wrong data would still
  // agree with each other.
  EXPECT_EQ(inPlace.events.at(1), "start:trkpt lat=47.5 lat2= lon=8.25");
  // An attribute set without a list behind it finds nothing.
  EXPECT_EQ(xml::Attributes(nullptr).valueOf("lat"), nullptr);
}

TEST(XmlParserTest, ErrorsReportPositionAndAbortStops) {
  struct Case {
    const char* doc;
    int line;
  } cases[] = {
      {"<a><b></a>", 1}, {"<a>\n\n<b x='1' x='2'/></a>", 3}, {"", 1}, {"<a>&undefined;</a>", 1}, {"<a>\xff</a>", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.doc);
    Recorder r;
    xml::Parser parser;
    parser.setDelegate(&r);
    EXPECT_FALSE(parser.parse(std::string(c.doc)));
    EXPECT_NE(r.errorCode, 0);
    EXPECT_EQ(r.errorLine, c.line);
    // The parser still knows the position after parse() has returned.
    EXPECT_EQ(parser.lineNumber(), c.line);
  }
  Recorder r;
  // Stops at the second start element: a makes starts 1, b makes it 2 and aborts, so c and d are
  // not seen.
  r.abortAtStart = 2;
  xml::Parser parser;
  parser.setDelegate(&r);
  EXPECT_FALSE(parser.parse(std::string("<a><b/><c/><d/></a>")));
  EXPECT_EQ(parser.errorCode(), xml::Parser::kAborted);
  EXPECT_EQ(r.starts, 2);
}

// A document read a piece at a time gives the events, errors and positions of
// the same text parsed whole, however the pieces cut names, text and CDATA
// (a long one crosses the parser's own piece size); a source that fails ends
// the parse as aborted.
TEST(XmlParserTest, PiecesReadFromASourceParseAsTheWholeText) {
  std::string longText(200000, 'x');
  for (std::size_t i = 0; i < longText.size(); i += 97) longText[i] = '\n';
  const std::string docs[] = {
      "<?xml version=\"1.0\"?>\n<gpx v=\"1.1\"><trkpt lat=\"47.5\"><name>A &amp; B &#233;</name>"
      "<desc><![CDATA[<b>raw</b>]]></desc></trkpt></gpx>",
      "<a><b>" + longText + "</b><c x='1'/>" + longText + "<![CDATA[" + longText + "]]></a>",
      "<a>\n\n<b x='1' x='2'/></a>",
      "<a><b></a>",
      "<a>" + longText + "<b></a>",
      "",
  };
  for (const std::string& doc : docs) {
    SCOPED_TRACE(doc.substr(0, 40));
    Recorder whole;
    xml::Parser wholeParser;
    wholeParser.setDelegate(&whole);
    const bool wholeOK = wholeParser.parse(doc);
    // Documents that end in an error can leave text pending; flushing on both sides puts it into
    // the comparison.
    whole.flush();
    // One byte cuts every name, entity and CDATA mark; 1 << 20 is more than the longest document,
    // some 600000 bytes, so there the parser's own room sets the size.
    for (std::size_t piece : {std::size_t(1), std::size_t(7), std::size_t(4096), std::size_t(1) << 20}) {
      SCOPED_TRACE(piece);
      Recorder read;
      xml::Parser parser;
      parser.setDelegate(&read);
      std::size_t offset = 0;
      // The source's contract: write at most room bytes and return how many; 0 ends the document
      // and a negative number reports a failure.
      const bool ok = parser.parse([&](char* into, std::size_t room) -> std::ptrdiff_t {
        // Once offset reaches the end this is 0, which is also how the empty document starts.
        const std::size_t n = std::min({piece, room, doc.size() - offset});
        std::memcpy(into, doc.data() + offset, n);
        offset += n;
        return static_cast<std::ptrdiff_t>(n);
      });
      read.flush();
      EXPECT_EQ(ok, wholeOK);
      EXPECT_EQ(read.events, whole.events);
      EXPECT_EQ(read.errorCode, whole.errorCode);
      EXPECT_EQ(read.errorLine, whole.errorLine);
      // The column must match too, so positions have to run on across the pieces instead of
      // starting again with each one.
      EXPECT_EQ(read.errorColumn, whole.errorColumn);
    }
  }

  // Failing at 0 means nothing was read; at 2 the parser has had "<a><b>" twice, which is well
  // formed so far, so the error can only come from the source.
  for (int failAt : {0, 2}) {
    SCOPED_TRACE(failAt);
    Recorder r;
    xml::Parser parser;
    parser.setDelegate(&r);
    int calls = 0;
    const std::string start = "<a><b>";
    EXPECT_FALSE(parser.parse([&](char* into, std::size_t) -> std::ptrdiff_t {
      if (calls++ == failAt) return -1;
      std::memcpy(into, start.data(), start.size());
      return static_cast<std::ptrdiff_t>(start.size());
    }));
    EXPECT_EQ(parser.errorCode(), xml::Parser::kAborted);
    EXPECT_EQ(r.errorCode, xml::Parser::kAborted);
  }
}

TEST(XmlParserTest, ADelegatesExceptionStopsTheParseAndComesOutOfParse) {
  // Raised from each kind of callback; the parser is freed on the way (the leak check would say otherwise),
  // no error is reported for the document, and the parser can be used again.
  struct Thrower : Recorder {
    // Names the callback that throws; once cleared, none does.
    std::string at;
    void parser_didStartElement(xml::Parser* p, const std::string& name,
                                const std::map<std::string, std::string>& attributes) override {
      // Recorded before the throw, so the events show how far the parse came.
      Recorder::parser_didStartElement(p, name, attributes);
      // Only for b, so the exception leaves from inside an open a element.
      if (at == "start" && name == "b") throw std::runtime_error("start");
    }
    void parser_didEndElement(xml::Parser* p, const std::string& name) override {
      Recorder::parser_didEndElement(p, name);
      if (at == "end" && name == "b") throw std::runtime_error("end");
    }
    void parser_foundCharacters(xml::Parser* p, const std::string& chunk) override {
      Recorder::parser_foundCharacters(p, chunk);
      if (at == "text") throw std::runtime_error("text");
    }
    void parser_foundCDATA(xml::Parser* p, const std::string& data) override {
      Recorder::parser_foundCDATA(p, data);
      if (at == "cdata") throw std::runtime_error("cdata");
    }
  };
  for (const char* at : {"start", "end", "text", "cdata"}) {
    SCOPED_TRACE(at);
    Thrower t;
    t.at = at;
    xml::Parser parser;
    parser.setDelegate(&t);
    try {
      parser.parse(std::string("<a><b>x<![CDATA[y]]></b><c/></a>"));
      // Reached only if parse() returned normally, which would mean the exception was swallowed.
      ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), at);
    }
    // An exception is not a fault of the document, so the error callback must stay silent.
    EXPECT_EQ(t.errorCode, 0);
    EXPECT_EQ(std::count(t.events.begin(), t.events.end(), "start:c"), 0) << "nothing after the exception";
    // Same parser and delegate again, now without a throw, to show that no state of the broken-off
    // parse remains.
    t.at.clear();
    EXPECT_TRUE(parser.parse(std::string("<a/>")));
  }
}

TEST(XmlParserTest, NoExternalEntitiesAndNoEntityBombs) {
  Recorder r;
  xml::Parser parser;
  parser.setDelegate(&r);
  // An external entity is never fetched; its reference yields nothing.
  const std::string external = "<!DOCTYPE a [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><a>&e;</a>";
  // The result is left open on purpose of this check: what counts is that no line of the file,
  // such as the root: entry, turns up in the events.
  parser.parse(external);
  for (const auto& e : r.events) EXPECT_EQ(e.find("root:"), std::string::npos) << e;

  std::string bomb = "<!DOCTYPE a [<!ENTITY x0 \"xxxxxxxxxxxxxxxx\">";
  for (int i = 1; i < 12; ++i) bomb += "<!ENTITY x" + std::to_string(i) + " \"" + std::string(10, '&') + "\">";
  bomb = "<!DOCTYPE a [<!ENTITY x0 \"xxxxxxxxxxxxxxxx\">";
  // Each entity refers ten times to the one before, so x11 would expand to 10^11 times the 16
  // characters of x0, about 1.6 * 10^12. The parse must fail instead of building that.
  for (int i = 1; i < 12; ++i) {
    bomb += "<!ENTITY x" + std::to_string(i) + " \"";
    for (int k = 0; k < 10; ++k) bomb += "&x" + std::to_string(i - 1) + ";";
    bomb += "\">";
  }
  bomb += "]><a>&x11;</a>";
  Recorder r2;
  parser.setDelegate(&r2);
  EXPECT_FALSE(parser.parse(bomb));
}

ns::Value sample() {
  ns::Dict inner{{"flag", true}, {"off", false}, {"empty", ns::Value(ns::Array{})}};
  // Values at the edges of their types: an integer beyond 32 bits, a real near the small end of
  // the range, text with markup characters, tab and newline, and data whose lengths (5, 1 and 0
  // bytes) need different base64 padding.
  ns::Dict d{
      {"string", "Caf\xC3\xA9 <&> \"quoted\" 'single'\ttab\nline"},
      {"int", 42},
      {"negative", -9000000000LL},
      {"real", 3.25},
      {"tiny", 1e-300},
      {"date", ns::Date::dateWithTimeIntervalSince1970(1304236800.0)},
      {"data", ns::Data{0, 1, 2, 0xfe, 0xff}},
      {"data1", ns::Data{0x41}},
      {"noData", ns::Data{}},
      {"array", ns::Array{1, "two", 3.5, ns::Array{}, ns::Dict{}}},
      {"dict", inner},
      {"", "empty key"},
      {"emptyString", ""},
  };
  return ns::Value(d);
}

TEST(PropertyListTest, RoundTripsEveryType) {
  ns::Value v = sample();
  std::string text = xml::PropertyList::dataFromValue(v);
  auto back = xml::PropertyList::valueFromData(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, v);
  // Types stay exact: a whole real is still a real.
  auto whole = xml::PropertyList::valueFromData(xml::PropertyList::dataFromValue(ns::Value(2.0)));
  // asDouble() gives a pointer, null for another type, so it is tested before it is read.
  ASSERT_TRUE(whole && whole->asDouble());
  EXPECT_EQ(*whole->asDouble(), 2.0);
  for (double special : {INFINITY, -INFINITY}) {
    auto s = xml::PropertyList::valueFromData(xml::PropertyList::dataFromValue(ns::Value(special)));
    ASSERT_TRUE(s && s->asDouble());
    EXPECT_EQ(*s->asDouble(), special);
  }
  auto nan = xml::PropertyList::valueFromData(xml::PropertyList::dataFromValue(ns::Value(NAN)));
  ASSERT_TRUE(nan && nan->asDouble());
  // NaN does not equal itself, so it cannot be checked with EXPECT_EQ like the infinities.
  EXPECT_TRUE(std::isnan(*nan->asDouble()));
}

// The first two lines of a document, as stored files carry them.
std::string headerLines() {
  // Taken from the writer's own output for an empty dictionary and cut after the second newline,
  // which is kept so a body can be appended directly.
  std::string text = xml::PropertyList::dataFromValue(ns::Value(ns::Dict{}));
  auto first = text.find('\n');
  return text.substr(0, text.find('\n', first + 1) + 1);
}

TEST(PropertyListTest, WritesTheStandardDocument) {
  const std::string header = headerLines();
  EXPECT_EQ(header, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist SYSTEM \"PropertyList-1.0.dtd\">\n");
  std::string text = xml::PropertyList::dataFromValue(ns::Value(ns::Dict{{"b", 1}, {"a", "x & y"}}));
  // Keys are written in sorted order, a before b although given the other way round, so equal
  // dictionaries give equal files.
  EXPECT_EQ(text, header +
                      "<plist version=\"1.0\">\n"
                      "<dict>\n"
                      "\t<key>a</key>\n"
                      "\t<string>x &amp; y</string>\n"
                      "\t<key>b</key>\n"
                      "\t<integer>1</integer>\n"
                      "</dict>\n"
                      "</plist>\n");
}

TEST(PropertyListTest, ReadsDocumentsWrittenElsewhere) {
  // Layout of files from other writers: different spacing, data in lines, CR escapes, dates, hex.
  const std::string doc = headerLines() +
                          "<plist version=\"1.0\"><dict>\n"
                          "  <key>routeID</key><integer>  +17 </integer>\n"
                          "  <key>mask</key><integer>0x1F</integer>\n"
                          "  <key>big</key><integer>-9223372036854775808</integer>\n"
                          "  <key>blob</key><data>\n    AAEC\n    /v8=\n  </data>\n"
                          "  <key>when</key><date>2011-05-01T08:00:00Z</date>\n"
                          "  <key>old</key><date>1969-12-31T23:59:59Z</date>\n"
                          "  <key>cr</key><string>a&#13;b</string>\n"
                          "  <key>cdata</key><string><![CDATA[<x>]]></string>\n"
                          "  <key>exp</key><real>1.5E3</real>\n"
                          "</dict></plist>";
  auto v = xml::PropertyList::valueFromData(doc);
  ASSERT_TRUE(v);
  // Blanks around the number and a leading plus sign are accepted.
  EXPECT_EQ((*v)["routeID"], ns::Value(17));
  EXPECT_EQ((*v)["mask"], ns::Value(31));
  // The lowest 64-bit value: its magnitude alone does not fit a signed integer, so a reader that
  // parsed the digits first and negated afterwards would overflow.
  EXPECT_EQ(*(*v)["big"].asInt(), INT64_MIN);
  // The base64 is split over lines: AAEC gives 0, 1, 2 and /v8= gives fe, ff, with the white space
  // between them ignored.
  EXPECT_EQ((*v)["blob"], ns::Value(ns::Data{0, 1, 2, 0xfe, 0xff}));
  EXPECT_EQ((*v)["when"], ns::Value(ns::Date::dateWithTimeIntervalSince1970(1304236800.0)));
  // One second before the epoch, so the interval is negative.
  EXPECT_EQ((*v)["old"], ns::Value(ns::Date::dateWithTimeIntervalSince1970(-1.0)));
  // A carriage return written as a character reference survives; a literal one would be turned
  // into a newline by XML's line-end rules.
  EXPECT_EQ((*v)["cr"], ns::Value("a\rb"));
  EXPECT_EQ((*v)["cdata"], ns::Value("<x>"));
  EXPECT_EQ((*v)["exp"], ns::Value(1500.0));
  // A bare value without the plist element is accepted too.
  auto bare = xml::PropertyList::valueFromData("<array><string>x</string></array>");
  ASSERT_TRUE(bare);
  EXPECT_EQ(*bare, ns::Value(ns::Array{"x"}));
}

TEST(PropertyListTest, RefusesMalformedDocuments) {
  LogCapture logs;
  const char* bad[] = {
      "",
      "not xml",
      "<plist version=\"1.0\"></plist>",
      "<plist><dict><key>a</key></dict></plist>",
      "<plist><dict><string>no key</string></dict></plist>",
      "<plist><dict><key>a</key><key>b</key><true/></dict></plist>",
      "<plist><array><key>a</key></array></plist>",
      "<plist><integer>12x</integer></plist>",
      "<plist><integer></integer></plist>",
      "<plist><integer>99999999999999999999</integer></plist>",
      "<plist><real>1.2.3</real></plist>",
      "<plist><date>2011-05-01</date></plist>",
      "<plist><date>2011-13-01T00:00:00Z</date></plist>",
      "<plist><data>!!!!</data></plist>",
      "<plist><data>AA==AA</data></plist>",
      "<plist><true>yes</true></plist>",
      "<plist><string>a</string><string>b</string></plist>",
      "<plist><dict></dict>",
      "<plist><unknown/></plist>",
      "<plist><string><b/></string></plist>",
      "<plist><array>stray text</array></plist>",
      "<plist><string>bad utf8 \xC3</string></plist>",
      "<dict/><dict/>",
  };
  for (const char* doc : bad) {
    SCOPED_TRACE(doc);
    EXPECT_FALSE(xml::PropertyList::valueFromData(doc));
  }
  // One log line for each refused document, no more and no fewer. Counted before the nesting check
  // below, which may log as well.
  EXPECT_EQ(logs.lines.size(), std::size(bad));
  // Deep nesting is refused instead of exhausting the stack.
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "<array>";
  EXPECT_FALSE(xml::PropertyList::valueFromData("<plist>" + deep));
}

TEST(PropertyListTest, TextXmlCannotCarryStaysReadable) {
  LogCapture logs;
  // Control characters and broken UTF-8 would make the file unreadable; they become U+FFFD.
  ns::Value v(ns::Dict{{"k\x01",
                        "a\x02"
                        "b\xC3"},
                       {"cr", "x\r\ny"}});
  // The substitution happens on writing, so the reader gets a well-formed document and accepts it.
  auto back = xml::PropertyList::valueFromData(xml::PropertyList::dataFromValue(v));
  ASSERT_TRUE(back);
  // U+FFFD is EF BF BD in UTF-8. The literal is split because a hex escape would otherwise take
  // the following b as another digit.
  EXPECT_EQ((*back)["k\xEF\xBF\xBD"], ns::Value("a\xEF\xBF\xBD"
                                                "b\xEF\xBF\xBD"));
  // Comes back intact only if the writer escapes the carriage return, since a reader folds a
  // literal CR LF into one newline.
  EXPECT_EQ((*back)["cr"], ns::Value("x\r\ny"));
  EXPECT_FALSE(logs.lines.empty());
  // Values without a plist type do not break the document.
  auto nulls = xml::PropertyList::valueFromData(xml::PropertyList::dataFromValue(ns::Value(ns::Array{nullptr, 1})));
  ASSERT_TRUE(nulls);
  // The null keeps its place in the array, so 1 is still the second element and indexes do not
  // shift.
  EXPECT_EQ(*nulls, ns::Value(ns::Array{"", 1}));
}

}  // namespace KELVO_FILE_NS
