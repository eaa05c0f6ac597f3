/*
 * Checks the free helper functions for URLs and paths, query strings, item lists, ISO 8601 and XML
 * Schema dates, grapheme-safe cutting, temporary file names, the server's data directory and
 * random numbers. Dates are tested in two ways: against tables of fixed instants, and against
 * ns::DateFormatter as a second reader over hand-picked and random texts. The main fixture holds a
 * TestHost and clears the one global its tests write. Device-local times have a fixture of their
 * own, because the local formatters keep the zone they find at first use.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

#include "foundation/EditionConfig.h"
#include "foundation/Globals.h"
#include "foundation/Helpers.h"
#include "ns/DateFormatter.h"
#include "ns/FileManager.h"
#include "ns/Format.h"
#include "ns/Locale.h"
#include "ns/TimeZone.h"
#include "support/TestHost.h"

namespace kelvo {
namespace KELVO_FILE_NS {

class HelpersTest : public ::testing::Test {
 protected:
  test::TestHost host_;
  // ServerDataDirectory sets this global and also expects it to be empty at its start, so no test
  // may leave a value behind for the next one in the process.
  void TearDown() override { gAppInstanceID.clear(); }
};

TEST_F(HelpersTest, UrlAndPathPieces) {
  EXPECT_EQ(FileBaseNameFromURL("http://h.invalid/a/track.gpx?key=1"), "track.gpx");
  EXPECT_EQ(FileExtensionFromURL("http://h.invalid/a/track.gpx?key=1"), "gpx");
  // A path ending in a slash gives an empty name, while the extension of the same URL is nullopt:
  // callers have to test the two results differently.
  EXPECT_EQ(FileBaseNameFromURL("http://h.invalid/a/"), "");
  EXPECT_EQ(FileExtensionFromURL("http://h.invalid/a/"), std::nullopt);
  EXPECT_EQ(FileExtensionFromURL("http://h.invalid/a/README"), std::nullopt);
  EXPECT_EQ(FileNameFromFilePath("/tmp/x/run.kml"), "run.kml");
  EXPECT_EQ(FileTypeFromFilePath("/tmp/x/run.kml"), "kml");
  // Without a dot the whole name comes back, unlike FileExtensionFromURL above, which gives
  // nullopt for README. An empty check on this result does not tell whether there was an
  // extension.
  EXPECT_EQ(FileTypeFromFilePath("noext"), "noext");
  EXPECT_TRUE(StringBeginsWithString("gpx import", "gpx"));
  // An empty prefix counts as no match, the opposite of the usual rule that any string begins with
  // the empty one.
  EXPECT_FALSE(StringBeginsWithString("gpx", ""));
  EXPECT_FALSE(StringBeginsWithString("a gpx", "gpx"));
}

TEST_F(HelpersTest, QueryStringsAndEscaping) {
  // Four pairs give three keys: the later a=2 replaces a=1, b without an equals sign maps to an
  // empty value, and of c=x=y only the piece between the two signs is kept.
  auto d = DictionaryFromQueryString("a=1&b&c=x=y&a=2");
  EXPECT_EQ(d.size(), 3u);
  EXPECT_EQ(d["a"], "2");
  EXPECT_EQ(d["b"], "");
  EXPECT_EQ(d["c"], "x");
  EXPECT_TRUE(DictionaryFromQueryString("").empty());
  // Only the marks - . _ ~ pass unescaped; a space becomes %20 and not a plus sign, and the hex
  // digits are upper case.
  EXPECT_EQ(RFC3986encode("a b!$&'()*+,/:;=?@[]#~-._"),
            "a%20b%21%24%26%27%28%29%2A%2B%2C%2F%3A%3B%3D%3F%40%5B%5D%23~-._");
  // Escaping goes byte by byte over the UTF-8 text, so one letter of two bytes gives two escapes.
  EXPECT_EQ(RFC3986encode("é"), "%C3%A9");
}

TEST_F(HelpersTest, ItemLists) {
  EXPECT_EQ(ItemListFromItemNumberArray({16, 0, 2}), "16,0,2");
  EXPECT_TRUE(ItemNumberArrayFromItemList("").empty());
  EXPECT_EQ(ItemNumberArrayFromItemList("-1"), std::vector<std::int32_t>{-1});
  // A piece that is no number becomes 0 and keeps its place, so the 5 stays at index 2 instead of
  // moving up.
  EXPECT_EQ(ItemNumberArrayFromItemList("3,x,5"), (std::vector<std::int32_t>{3, 0, 5}));
}

TEST_F(HelpersTest, IsoDates) {
  // With false as second argument the text is read as UTC; true reads it in the device's zone,
  // which XMLSchemaLocalDateTest covers.
  auto plain = ISO8601DateFromString("2011-05-01T12:00:00Z", false);
  auto millis = ISO8601DateFromString("2011-05-01T12:00:00.250Z", false);
  ASSERT_TRUE(plain && millis);
  EXPECT_DOUBLE_EQ(millis->timeIntervalSinceDate(*plain), 0.25);
  EXPECT_EQ(plain->timeIntervalSince1970(), 1304251200.0);
  EXPECT_EQ(ISO8601StringFromDate(*plain), "2011-05-01T12:00:00Z");
  EXPECT_EQ(ISO8601DateFromString("yesterday", false), std::nullopt);
  EXPECT_EQ(ISO8601DateFromString("", true), std::nullopt);
}

// The UTC reading as the strict en_US formatters of the two forms give it.
std::optional<ns::Date> formatterDate(const std::string& text) {
  // T and Z are quoted in the patterns and so are plain letters to the formatter. The Z therefore
  // sets no zone, and UTC has to be given explicitly.
  auto make = [](const char* pattern) {
    ns::DateFormatter f;
    f.setLocale(ns::Locale::localeWithLocaleIdentifier("en_US"));
    f.setTimeZone(ns::TimeZone::UTC());
    f.setDateFormat(pattern);
    return f;
  };
  // Built once at the first call and then kept: the random test alone comes through here thousands
  // of times.
  static const ns::DateFormatter plain = make("yyyy-MM-dd'T'HH:mm:ss'Z'");
  static const ns::DateFormatter millis = make("yyyy-MM-dd'T'HH:mm:ss.SSS'Z'");
  if (auto d = plain.dateFromString(text)) return d;
  return millis.dateFromString(text);
}

// Whether the text has the shape of one of the two forms ('d' a digit 0-9).
bool ofTheForms(const std::string& text) {
  // The letter d stands for a digit, so a form cannot hold a literal d. The forms are 20 and 24
  // characters long, which makes the length enough to tell which one could fit.
  for (std::string_view form : {"dddd-dd-ddTdd:dd:ddZ", "dddd-dd-ddTdd:dd:dd.dddZ"}) {
    // Equal lengths are what keep text[i] in range in the loop below.
    if (text.size() != form.size()) continue;
    bool fits = true;
    for (std::size_t i = 0; i < form.size() && fits; ++i)
      fits = form[i] == 'd' ? text[i] >= '0' && text[i] <= '9' : text[i] == form[i];
    if (fits) return true;
  }
  return false;
}

// Texts of the two forms read as the formatters read them; every other text gives no date.
void expectAsFormatters(const std::string& text) {
  const auto own = ISO8601DateFromString(text, false);
  if (ofTheForms(text)) {
    const auto formatter = formatterDate(text);
    // Stops this helper, not the calling test, when only one side has a date. Past this line a
    // value in own means a value in formatter too, so both can be dereferenced.
    ASSERT_EQ(own.has_value(), formatter.has_value()) << text;
    if (own) {
      // Compared without tolerance: the helper has to arrive at the very same double as the
      // formatter.
      EXPECT_EQ(own->timeIntervalSince1970(), formatter->timeIntervalSince1970()) << text;
    }
  } else {
    // The formatters are not asked here, as they may accept texts outside the two forms.
    EXPECT_EQ(own, std::nullopt) << text;
  }
}

// The table holds no expected values; expectAsFormatters works them out. Days that do not exist
// stand beside ones that do: 29 February is real in 2012 and 2000 but not in 2010 or 1900.
TEST_F(HelpersTest, IsoDatesOfBothFormsReadAsTheFormattersReadThem) {
  for (const char* text :
       {"2010-05-01T10:00:00Z", "2010-05-01T10:00:00.250Z", "1970-01-01T00:00:00Z", "1969-12-31T23:59:59.999Z",
        "2012-02-29T10:00:00Z", "2010-02-29T10:00:00Z", "2000-02-29T00:00:00Z", "1900-02-29T00:00:00Z",
        "2010-04-31T10:00:00Z", "2010-13-01T10:00:00Z", "2010-00-01T10:00:00Z", "2010-05-00T10:00:00Z",
        "2010-05-01T24:00:00Z", "2010-05-01T23:60:00Z", "2010-05-01T23:59:60Z", "0000-05-01T10:00:00Z",
        "0001-01-01T00:00:00.001Z", "9999-12-31T23:59:59.999Z",
        // The calendar turns Gregorian on 15 October 1582; before, Julian leap years.
        "1582-10-04T00:00:00Z", "1582-10-05T00:00:00Z", "1582-10-14T12:00:00Z", "1582-10-15T00:00:00Z",
        "1500-02-29T00:00:00Z", "1300-02-29T00:00:00Z", "1700-02-29T00:00:00Z", "1582-02-29T00:00:00Z",
        "0004-02-29T00:00:00Z",
        // Other forms, some of which the formatters would take: no date.
        "2010-05-01T10:00:00+02:00", "2010-05-01T10:00:00", "2010-05-01T10:00:00.25Z", "2010-05-01T10:00:00.2500Z",
        "2010-05-01t10:00:00Z", "2010-05-01T10:00:00z", " 2010-05-01T10:00:00Z", "10-05-01T10:00:00Z",
        "12010-05-01T10:00:00Z", "2010-005-01T10:00:00Z", "2010-5-1T10:00:00Z", "2010-05-01T10:00:00.Z",
        "\xef\xbc\x92\xef\xbc\x90\xef\xbc\x91\xef\xbc\x90-05-01T10:00:00Z", "", "yesterday"}) {
    expectAsFormatters(text);
  }
  // One value is pinned as a number, so the test does not rest on the formatters alone: 1272708000
  // is 10:00:00Z and the 250 milliseconds add 0.25.
  EXPECT_EQ(ISO8601DateFromString("2010-05-01T10:00:00.250Z", false)->timeIntervalSince1970(), 1272708000.25);
}

TEST_F(HelpersTest, IsoDatesOfRandomFieldsAndRandomDamageReadAsTheFormattersReadThem) {
  // The fixed seed makes a failure repeatable with the same build. Another compiler or standard
  // library may draw other texts, since the distribution's algorithm and the order in which the
  // arguments of ns::format are evaluated are theirs to choose.
  std::mt19937 random(73);
  // Both bounds are included, which is why the index picks below subtract 1 from the size.
  auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  for (int i = 0; i < 3000; ++i) {
    // Fields a little beyond their ranges, so about half the dates do not exist.
    std::string text = ns::format("%04d-%02d-%02dT%02d:%02d:%02d", pick(0, 9999), pick(0, 13), pick(0, 32), pick(0, 24),
                                  pick(0, 60), pick(0, 60));
    if (pick(0, 1)) text += ns::format(".%03d", pick(0, 999));
    text += "Z";
    // Zero padding keeps the field widths fixed, so the undamaged text fits one of the two forms
    // even when its date does not exist.
    expectAsFormatters(text);
    // One character changed, dropped or added.
    static const std::string kAlphabet = "0123456789-T:.Z +x";
    const std::size_t at = static_cast<std::size_t>(pick(0, static_cast<int>(text.size()) - 1));
    const char c = kAlphabet[static_cast<std::size_t>(pick(0, static_cast<int>(kAlphabet.size()) - 1))];
    std::string damaged = text;
    // The damage may leave a valid text: a digit can replace a digit, or the same character can be
    // drawn again. That needs no special case, because expectAsFormatters judges the shape of what
    // it is given.
    switch (pick(0, 2)) {
      case 0: damaged[at] = c; break;
      case 1: damaged.erase(at, 1); break;
      default: damaged.insert(at, 1, c); break;
    }
    expectAsFormatters(damaged);
  }
}

// Every dateTime form a GPX file may carry names the instant it says; what is no dateTime gives nothing.
TEST_F(HelpersTest, XMLSchemaDatesReadEveryFormAtItsInstant) {
  const double ten = 1272708000;  // 2010-05-01T10:00:00Z
  // An offset is taken off the written time: 12:00+02:00 is 10:00Z, and 05:30-04:30 is 05:30 plus
  // four and a half hours, again 10:00Z. A text without a zone counts as UTC here. 24:00:00 on 30
  // April is midnight on 1 May, ten hours before the reference instant.
  const struct {
    const char* text;
    double since1970;
  } read[] = {
      {"2010-05-01T10:00:00Z", ten},
      {"2010-05-01T10:00:00", ten},
      {"2010-05-01T12:00:00+02:00", ten},
      {"2010-05-01T05:30:00-04:30", ten},
      {"2010-05-01T10:00:00+00:00", ten},
      {"2010-05-01T10:00:00-00:00", ten},
      {"2010-05-02T00:00:00+14:00", ten},
      {"2010-04-30T20:00:00-14:00", ten},
      {"2010-05-01T10:00:00.5Z", ten + 0.5},
      {"2010-05-01T10:00:00.250Z", ten + 0.25},
      {"2010-05-01T10:00:00.123456+00:00", ten + 0.123456},
      {"2010-05-01T10:00:00.123456789", ten + 0.123456789},
      {"2010-05-01T10:00:00.1234567899999999999999Z", ten + 0.123456789},
      {"2010-05-01T10:00:00.000000000000000000001Z", ten},
      {"2010-04-30T24:00:00Z", ten - 10 * 3600},
      {"2010-04-30T24:00:00.000", ten - 10 * 3600},
      {"2010-12-31T24:00:00Z", 1293840000},  // 2011-01-01T00:00:00Z
      {"2012-02-29T10:00:00Z", 1330509600},
  };
  for (const auto& r : read) {
    SCOPED_TRACE(r.text);
    const std::optional<ns::Date> d = XMLSchemaDateFromString(r.text, false);
    ASSERT_TRUE(d);
    // A double near 1.27e9 moves in steps of about 2.4e-7, so decimal fractions such as 0.123456
    // cannot be expected to match exactly.
    EXPECT_NEAR(d->timeIntervalSince1970(), r.since1970, 1e-6);
  }
  // The two forms of ISO8601DateFromString read to the same date.
  for (const char* text : {"2010-05-01T10:00:00Z", "2010-05-01T10:00:00.250Z", "1969-12-31T23:59:59.999Z"})
    EXPECT_EQ(XMLSchemaDateFromString(text, false), ISO8601DateFromString(text, false)) << text;
  // The limits sit next to accepted neighbours in the table above: +14:00 is read but +14:01 is
  // not, and 24:00:00.000 is read but 24:00:00.1 and 24:00:01 are not. An offset needs two-digit
  // hours, a colon and minutes, and a decimal point needs a digit after it.
  for (const char* text : {"2010-05-01T10:00:00+0200",
                           "2010-05-01T10:00:00+02",
                           "2010-05-01T10:00:00+2:00",
                           "2010-05-01T10:00:00+14:01",
                           "2010-05-01T10:00:00+15:00",
                           "2010-05-01T10:00:00+02:60",
                           "2010-05-01T10:00:00Z+02:00",
                           "2010-05-01T10:00:00ZZ",
                           "2010-05-01T10:00:00z",
                           "2010-05-01t10:00:00Z",
                           "2010-05-01 10:00:00Z",
                           "2010-05-01T10:00:00.Z",
                           "2010-05-01T10:00:00.",
                           "2010-05-01T10:00:00,5Z",
                           "2010-05-01T24:00:01Z",
                           "2010-05-01T24:00:00.1Z",
                           "2010-05-01T24:01:00Z",
                           "2010-05-01T25:00:00Z",
                           "2010-05-01T10:60:00Z",
                           "2010-05-01T10:00:60Z",
                           "2010-02-29T10:00:00Z",
                           "2010-04-31T10:00:00Z",
                           "2010-13-01T10:00:00Z",
                           "0000-05-01T10:00:00Z",
                           "12010-05-01T10:00:00Z",
                           "-2010-05-01T10:00:00Z",
                           "2010-05-01T10:00Z",
                           " 2010-05-01T10:00:00Z",
                           "2010-05-01T10:00:00Z ",
                           "",
                           "yesterday"}) {
    EXPECT_EQ(XMLSchemaDateFromString(text, false), std::nullopt) << text;
  }
  // The new forms stay foreign to ISO8601DateFromString.
  for (const char* text :
       {"2010-05-01T10:00:00", "2010-05-01T10:00:00+00:00", "2010-05-01T10:00:00.5Z", "2010-04-30T24:00:00Z"})
    EXPECT_EQ(ISO8601DateFromString(text, false), std::nullopt) << text;
}

// A leap second is the second after 23:59:59 UTC: read, with any fraction of it, as the next second's start,
// so a fix stamped within it never comes after the next whole second's. Any other second 60 is no time.
TEST_F(HelpersTest, ALeapSecondIsTheNextSecondsStart) {
  // The offset is applied before the second is judged: 01:59:60+02:00 and 05:29:60.250+05:30 are
  // both 23:59:60 in UTC.
  const double newYear = 1483228800;  // 2017-01-01T00:00:00Z, after the leap second of 2016
  for (const char* text :
       {"2016-12-31T23:59:60Z", "2016-12-31T23:59:60.5Z", "2016-12-31T23:59:60.999999999Z", "2016-12-31T23:59:60",
        "2017-01-01T01:59:60+02:00", "2016-12-31T18:59:60-05:00", "2017-01-01T05:29:60.250+05:30"}) {
    SCOPED_TRACE(text);
    const std::optional<ns::Date> d = XMLSchemaDateFromString(text, false);
    ASSERT_TRUE(d);
    // An exact comparison, since the fraction must be dropped altogether: .5 and .999999999 give
    // the same instant as no fraction.
    EXPECT_EQ(d->timeIntervalSince1970(), newYear);
  }
  EXPECT_EQ(XMLSchemaDateFromString("2015-06-30T23:59:60.5Z", false)->timeIntervalSince1970(), 1435708800);
  // 23:59:60+01:00 is refused although its written time looks right, because in UTC it is
  // 22:59:60.
  for (const char* text :
       {"2016-12-31T23:59:61Z", "2016-12-31T23:58:60Z", "2016-12-31T22:59:60Z", "2016-12-31T23:59:60+01:00",
        "2016-12-31T24:00:60Z", "2016-12-31T23:60:60Z", "2016-12-31T23:59:60.Z", "2016-12-31T23:59:99Z"}) {
    EXPECT_EQ(XMLSchemaDateFromString(text, false), std::nullopt) << text;
  }
}

// Texts cut for a reader keep whole graphemes within the count of characters (code points).
TEST_F(HelpersTest, CutsKeepWholeGraphemes) {
  // A flag is a pair of regional indicators, two code points and eight bytes in UTF-8; the substr
  // lengths at the end of this test count on that.
  const std::string flagFR = "\U0001F1EB\U0001F1F7", flagDE = "\U0001F1E9\U0001F1EA";
  const std::string thumbDark = "\U0001F44D\U0001F3FF";                     // a thumb and its skin tone
  const std::string eAcute = "e\u0301";                                     // e and a combining acute accent
  const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";  // five code points, one grapheme
  // The count is an upper limit: x, thumb and tone cut to 2 gives only x, as the thumb would lose
  // its tone. The family needs all five of its code points, so 4 keeps nothing. The last text is
  // written as two literals because the escape before cd would otherwise take those letters as hex
  // digits.
  const struct {
    std::string text;
    std::size_t count;
    std::string kept;
  } cases[] = {
      {"abc", 2, "ab"},
      {"abc", 3, "abc"},
      {"abc", 0, ""},
      {flagFR + flagDE, 3, flagFR},
      {flagFR + flagDE, 4, flagFR + flagDE},
      {"a" + flagFR, 2, "a"},
      {"x" + thumbDark + "y", 2, "x"},
      {"x" + thumbDark + "y", 3, "x" + thumbDark},
      {"caf" + eAcute + "s", 4, "caf"},
      {"caf" + eAcute + "s", 5, "caf" + eAcute},
      {"caf\u00E9s", 4, "caf\u00E9"},  // the composed letter is one character
      {family + "!", 4, ""},
      {family + "!", 5, family},
      {"ab\xFF\xFE"
       "cd",
       3, "ab\xFF"},  // bytes that are no UTF-8 count one each
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text + " / " + std::to_string(c.count));
    EXPECT_EQ(FirstCharacters(c.text, c.count), c.kept);
    // Measures the result with CharacterCount too, so the two functions have to agree on what one
    // character is.
    EXPECT_LE(CharacterCount(FirstCharacters(c.text, c.count)), c.count);
  }
  // Long texts: the cut is found near the bound, whatever came before it.
  std::string flags;
  for (int i = 0; i < 5000; ++i) flags += i % 2 ? flagFR : flagDE;
  // After the a, 999 code points are left: 499 flags take 998 and the odd half flag is dropped.
  // Without the a, 500 flags fill the 1000 exactly. In such a run the right pairing depends on
  // where the run began, which makes it a hard case for a cut found near the bound.
  EXPECT_EQ(FirstCharacters("a" + flags, 1000), "a" + flags.substr(0, 499 * 8));
  EXPECT_EQ(FirstCharacters(flags, 1000), flags.substr(0, 500 * 8));
}

TEST_F(HelpersTest, NumberedTemporaryFiles) {
  std::string a = FilePathForNumberTmpFileWithFormat("f%d.gpx");
  std::string b = FilePathForNumberTmpFileWithFormat("f%d.gpx");
  // The names differ although the test creates no file in between, so a name need not exist on
  // disk to be passed over.
  EXPECT_NE(a, b);
  // Searching backwards from position 0 can only match at the start, so this is a test for the
  // prefix.
  EXPECT_EQ(a.rfind(ns::FileManager::temporaryDirectory(), 0), 0u);
  EXPECT_EQ(a.substr(a.size() - 4), ".gpx");
}

TEST_F(HelpersTest, ServerDataDirectory) {
  EXPECT_EQ(GetServerDataDirectoryURL("http"), std::nullopt);
  // The sixteen characters come back as four path components of four.
  gAppInstanceID = "abcdefghijklmnop";
  EXPECT_EQ(GetServerDataDirectoryURL("http"), "http://" + EditionConfig::sharingServerHost() + "/abcd/efgh/ijkl/mnop");
}

TEST_F(HelpersTest, RandomIsNonNegative) {
  // A sample, not a proof, and it ends at the first negative number instead of reporting up to a
  // thousand.
  for (int i = 0; i < 1000; ++i) ASSERT_GE(KelvoRandom(), 0);
}

}  // namespace KELVO_FILE_NS
// Own suite, own process: the local formatters take the device's zone at their first use.
class XMLSchemaLocalDateTest : public ::testing::Test {
 protected:
  test::TestHost host_;
};

TEST_F(XMLSchemaLocalDateTest, ZoneLessAndZTimesAreTheDevicesOffsetsAsWritten) {
  // Has to come before any read with true as second argument, or the local formatters would keep
  // the host's zone and the instants below would be wrong.
  ns::TimeZone::setDefaultTimeZone(ns::TimeZone::timeZoneWithName("Europe/Berlin"));
  const double eight = 1272700800;  // 2010-05-01T08:00:00Z, 10:00 in Berlin's summer time
  // In local mode a Z is ignored like a missing zone: 10:00:00Z means 10:00 in Berlin, 08:00 in
  // UTC. A numeric offset still counts, even +00:00. The leap second is judged by the written time
  // here: 23:59:60 is accepted although it is 22:59:60 in UTC.
  const struct {
    const char* text;
    double since1970;
  } read[] = {
      {"2010-05-01T10:00:00Z", eight},
      {"2010-05-01T10:00:00", eight},
      {"2010-05-01T10:00:00.250Z", eight + 0.25},
      {"2010-05-01T10:00:00.123456", eight + 0.123456},
      {"2010-05-01T08:00:00+00:00", eight},
      {"2010-05-01T04:30:00-03:30", eight},
      {"2010-04-30T24:00:00", eight - 10 * 3600},  // midnight in Berlin
      {"2010-01-15T10:00:00", 1263546000},         // winter time: 09:00Z
      {"2016-12-31T23:59:60", 1483225200},         // a leap second's text: Berlin's new year, 23:00Z
  };
  for (const auto& r : read) {
    SCOPED_TRACE(r.text);
    const std::optional<ns::Date> d = XMLSchemaDateFromString(r.text, true);
    ASSERT_TRUE(d);
    EXPECT_NEAR(d->timeIntervalSince1970(), r.since1970, 1e-6);
  }
  // A malformed offset is refused; it does not fall back to the device's zone.
  EXPECT_EQ(XMLSchemaDateFromString("2010-05-01T10:00:00+0200", true), std::nullopt);
  // The two forms as the local formatters read them.
  EXPECT_EQ(ISO8601DateFromString("2010-05-01T10:00:00Z", true)->timeIntervalSince1970(), eight);
  EXPECT_EQ(ISO8601DateFromString("2010-05-01T10:00:00", true), std::nullopt);
  ns::TimeZone::resetDefaultTimeZone();
}

}  // namespace kelvo
