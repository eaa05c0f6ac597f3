#include <gtest/gtest.h>

#include <string>

#include "foundation/EditionConfig.h"
#include "foundation/Globals.h"
#include "foundation/Helpers.h"
#include "ns/FileManager.h"
#include "support/TestHost.h"

namespace kelvo {
namespace {

class HelpersTest : public ::testing::Test {
 protected:
  test::TestHost host_;
  void TearDown() override { gAppInstanceID.clear(); }
};

TEST_F(HelpersTest, UrlAndPathPieces) {
  EXPECT_EQ(FileBaseNameFromURL("http://h.invalid/a/track.gpx?key=1"), "track.gpx");
  EXPECT_EQ(FileExtensionFromURL("http://h.invalid/a/track.gpx?key=1"), "gpx");
  EXPECT_EQ(FileBaseNameFromURL("http://h.invalid/a/"), "");
  EXPECT_EQ(FileExtensionFromURL("http://h.invalid/a/"), std::nullopt);
  EXPECT_EQ(FileExtensionFromURL("http://h.invalid/a/README"), std::nullopt);
  EXPECT_EQ(FileNameFromFilePath("/tmp/x/run.kml"), "run.kml");
  EXPECT_EQ(FileTypeFromFilePath("/tmp/x/run.kml"), "kml");
  EXPECT_EQ(FileTypeFromFilePath("noext"), "noext");
  EXPECT_TRUE(StringBeginsWithString("gpx import", "gpx"));
  EXPECT_FALSE(StringBeginsWithString("gpx", ""));
  EXPECT_FALSE(StringBeginsWithString("a gpx", "gpx"));
}

TEST_F(HelpersTest, QueryStringsAndEscaping) {
  auto d = DictionaryFromQueryString("a=1&b&c=x=y&a=2");
  EXPECT_EQ(d.size(), 3u);
  EXPECT_EQ(d["a"], "2");
  EXPECT_EQ(d["b"], "");
  EXPECT_EQ(d["c"], "x");
  EXPECT_TRUE(DictionaryFromQueryString("").empty());
  EXPECT_EQ(RFC3986encode("a b!$&'()*+,/:;=?@[]#~-._"),
            "a%20b%21%24%26%27%28%29%2A%2B%2C%2F%3A%3B%3D%3F%40%5B%5D%23~-._");
  EXPECT_EQ(RFC3986encode("é"), "%C3%A9");
}

TEST_F(HelpersTest, ItemLists) {
  EXPECT_EQ(ItemListFromItemNumberArray({16, 0, 2}), "16,0,2");
  EXPECT_TRUE(ItemNumberArrayFromItemList("").empty());
  EXPECT_EQ(ItemNumberArrayFromItemList("-1"), std::vector<std::int32_t>{-1});
  EXPECT_EQ(ItemNumberArrayFromItemList("3,x,5"), (std::vector<std::int32_t>{3, 0, 5}));
}

TEST_F(HelpersTest, IsoDates) {
  auto plain = ISO8601DateFromString("2011-05-01T12:00:00Z", false);
  auto millis = ISO8601DateFromString("2011-05-01T12:00:00.250Z", false);
  ASSERT_TRUE(plain && millis);
  EXPECT_DOUBLE_EQ(millis->timeIntervalSinceDate(*plain), 0.25);
  EXPECT_EQ(plain->timeIntervalSince1970(), 1304251200.0);
  EXPECT_EQ(ISO8601StringFromDate(*plain), "2011-05-01T12:00:00Z");
  EXPECT_EQ(ISO8601DateFromString("yesterday", false), std::nullopt);
  EXPECT_EQ(ISO8601DateFromString("", true), std::nullopt);
}

TEST_F(HelpersTest, NumberedTemporaryFiles) {
  std::string a = FilePathForNumberTmpFileWithFormat("f%d.gpx");
  std::string b = FilePathForNumberTmpFileWithFormat("f%d.gpx");
  EXPECT_NE(a, b);
  EXPECT_EQ(a.rfind(ns::FileManager::temporaryDirectory(), 0), 0u);
  EXPECT_EQ(a.substr(a.size() - 4), ".gpx");
}

TEST_F(HelpersTest, ServerDataDirectory) {
  EXPECT_EQ(GetServerDataDirectoryURL("http"), std::nullopt);
  gAppInstanceID = "abcdefghijklmnop";
  EXPECT_EQ(GetServerDataDirectoryURL("http"), "http://" + EditionConfig::sharingServerHost() + "/abcd/efgh/ijkl/mnop");
}

TEST_F(HelpersTest, RandomIsNonNegative) {
  for (int i = 0; i < 1000; ++i) ASSERT_GE(KelvoRandom(), 0);
}

}  // namespace
}  // namespace kelvo
