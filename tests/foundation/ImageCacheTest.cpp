// The feed screens' image cache against a loopback server: one download at a
// time in queue order, lookups by ID and by URL, rejected answers, cancel.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Applog.h"
#include "foundation/net/ImageCache.h"
#include "gfx/Image.h"
#include "ns/RunLoop.h"
#include "support/HttpTestServer.h"
#include "support/TestHost.h"

namespace kelvo::test {
namespace KELVO_FILE_NS {

// A valid PNG of width x height black pixels, one bit each: a few kilobytes however many pixels it holds.
std::string blankPNG(std::uint32_t width, std::uint32_t height) {
  // PNG stores its numbers with the highest byte first; each cast keeps the low eight bits of the
  // shifted value.
  const auto u32 = [](std::uint32_t v) {
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                       static_cast<char>(v)};
  };
  // A chunk is length, type, data and checksum. The length counts the data alone, while the
  // checksum covers type and data.
  const auto chunk = [&u32](const std::string& type, const std::string& data) {
    const std::string body = type + data;
    return u32(static_cast<std::uint32_t>(data.size())) + body +
           u32(static_cast<std::uint32_t>(
               crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
  };
  // Bit depth 1, grey, deflate, no filter, no interlace.
  const std::string header = u32(width) + u32(height) + std::string{1, 0, 0, 0, 0};
  // Eight pixels share a byte, rounded up: 64 pixels take 8 bytes and 2048 take 256, plus the
  // filter byte. Zero bits are black in a grey picture.
  std::string row(1 + (width + 7) / 8, '\0');  // filter byte "none", then the row's bits
  std::string compressed;
  // Zeroing the struct leaves the allocator fields null, which tells zlib to use its own;
  // deflateInit reads them.
  z_stream z{};
  deflateInit(&z, Z_BEST_COMPRESSION);
  std::vector<unsigned char> out(1 << 16);
  // The same row is fed once per line, so the raw picture is never held in memory. At 32767 x
  // 32767 it would be about 134 MB.
  for (std::uint32_t y = 0; y < height; ++y) {
    z.next_in = reinterpret_cast<Bytef*>(row.data());
    z.avail_in = static_cast<uInt>(row.size());
    // Only the last row finishes the stream; ending it sooner would leave the picture short of
    // rows.
    const int flush = y + 1 == height ? Z_FINISH : Z_NO_FLUSH;
    // An output buffer that comes back full may mean that deflate has more waiting, so the call is
    // repeated until some room is left over.
    do {
      z.next_out = out.data();
      z.avail_out = static_cast<uInt>(out.size());
      deflate(&z, flush);
      compressed.append(reinterpret_cast<const char*>(out.data()), out.size() - z.avail_out);
    } while (z.avail_out == 0 || (flush == Z_FINISH && z.avail_in > 0));
  }
  deflateEnd(&z);
  return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", compressed) + chunk("IEND", "");
}

// Records what the cache delivers, in order of arrival; the same index in urls and ids belongs to
// one picture.
struct Arrivals : ImageCacheDelegate {
  std::vector<std::string> urls;
  std::vector<ns::Value> ids;
  void imageCache_downloadedImage_imageID_url(ImageCache*, std::shared_ptr<gfx::Image> image, const ns::Value& id,
                                              const std::string& url) override {
    // A download that fails must not reach the delegate at all, so a null picture here is an
    // error.
    EXPECT_NE(image, nullptr);
    ids.push_back(id);
    urls.push_back(url);
  }
};

class ImageCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The log has to be up before the first download, because the tests read the cache's failures
    // from it.
    applogInit();
    auto image = gfx::Image::imageNamed("Default.png");
    ASSERT_NE(image, nullptr);
    // Encodes a bundled picture again, so the server answers with a PNG that the program's own
    // loader is known to take.
    png_ = image->PNGRepresentation();
    for (const char* path : {"/a.png", "/b.png", "/c.png"})
      server_.on(path, HttpTestServer::text(200, png_, "image/png"));
    server_.on("/page", HttpTestServer::text(200, "<html>error</html>", "text/html"));
    server_.on("/empty", HttpTestServer::text(200, "", "image/png"));
    server_.on("/broken", HttpTestServer::text(200, "not a png", "image/png"));
    cache_.setDelegate(&arrivals_);
  }
  void TearDown() override {
    // Stops a download still under way before the log it may write to is released.
    cache_.cancel();
    applogRelease();
  }
  bool drain() {
    // Downloads advance only while the main run loop turns. The result is false if the cache is
    // still busy at the time limit, so callers assert it before looking at arrivals.
    return ns::RunLoop::main().runUntil([this] { return !cache_.downloading(); }, 20);
  }

  // Members are destroyed in reverse order: cache_ goes first, while the delegate it points to and
  // the server it talks to still exist.
  TestHost host_;
  HttpTestServer server_;
  std::string png_;
  Arrivals arrivals_;
  ImageCache cache_;
};

TEST_F(ImageCacheTest, DownloadsOneAtATimeInQueueOrderAndOncePerURL) {
  cache_.downloadImageForID_url(ns::Value(1), server_.url("/a.png"));
  cache_.downloadImageForID_url(ns::Value(2), server_.url("/b.png"));
  // Duplicates are found by URL, so this request is dropped together with its ID: 9 is missing
  // from the arrivals and finds nothing by itself later on.
  cache_.downloadImageForID_url(ns::Value(9), server_.url("/a.png"));  // already queued
  cache_.downloadImageForID_url(ns::Value(3), std::nullopt);           // nothing to fetch
  cache_.downloadImageForID_url(ns::Value(4), server_.url("/c.png"));
  // The run loop has not turned yet, so the picture being fetched still counts among the three.
  EXPECT_EQ(cache_.requestArray().size(), 3u);
  ASSERT_TRUE(drain());
  EXPECT_EQ(arrivals_.urls,
            (std::vector<std::string>{server_.url("/a.png"), server_.url("/b.png"), server_.url("/c.png")}));
  EXPECT_EQ(arrivals_.ids, (std::vector<ns::Value>{ns::Value(1), ns::Value(2), ns::Value(4)}));
  EXPECT_EQ(server_.requestCount(), 3u);
  EXPECT_TRUE(cache_.requestArray().empty());

  auto byID = cache_.imageForID_url(ns::Value(2), std::string("http://elsewhere.invalid/x.png"));
  EXPECT_NE(byID, nullptr) << "the ID wins over a different URL";
  // An empty value stands for no ID, which leaves the URL to find the picture. Both ways lead to
  // the same object, not to a second copy.
  EXPECT_EQ(byID, cache_.imageForID_url(ns::Value(), server_.url("/b.png")));
  EXPECT_EQ(cache_.imageForID_url(ns::Value(9), std::nullopt), nullptr);
  // ID 9 is unknown, so the lookup goes on to the URL and finds the picture stored under ID 1.
  EXPECT_EQ(cache_.imageForID_url(ns::Value(9), server_.url("/a.png")),
            cache_.imageForID_url(ns::Value(1), std::nullopt));
}

TEST_F(ImageCacheTest, AnswersThatAreNoImagesAreLoggedAndNotStored) {
  // Each path fails at another step: /page on its content type, /empty on its zero bytes, /broken
  // on decoding and /missing on its status, as the server has no answer registered for it.
  for (const char* path : {"/page", "/empty", "/broken", "/missing"})
    cache_.downloadImageForID_url(ns::Value(path), server_.url(path));
  ASSERT_TRUE(drain());
  EXPECT_TRUE(arrivals_.urls.empty());
  for (const char* path : {"/page", "/empty", "/broken", "/missing"})
    EXPECT_EQ(cache_.imageForID_url(ns::Value(path), server_.url(path)), nullptr) << path;
  std::string log = applogText(100);
  EXPECT_NE(log.find("ImageCache image download, failed, status=200, contentType=\"text/html\""), std::string::npos)
      << log;
  EXPECT_NE(log.find("failed, status=200, contentType=\"image/png\", bytes=0"), std::string::npos) << log;
  // The body "not a png" is nine bytes long; status and type were accepted, so the loader is what
  // turns it down.
  EXPECT_NE(log.find("cannot load image, contentType=\"image/png\", bytes=9"), std::string::npos) << log;
  EXPECT_NE(log.find("failed, status=404"), std::string::npos) << log;
  // Failures leave the queue just as successes do, or one bad picture would hold up the rest.
  EXPECT_TRUE(cache_.requestArray().empty());
}

TEST_F(ImageCacheTest, AFailedConnectionMovesOnToTheNextImage) {
  // Nothing is expected to listen on this port, so the failure is one of the connection and brings
  // no HTTP status.
  cache_.downloadImageForID_url(ns::Value(1), std::string("http://127.0.0.1:1/gone.png"));
  cache_.downloadImageForID_url(ns::Value(2), server_.url("/a.png"));
  ASSERT_TRUE(drain());
  EXPECT_EQ(arrivals_.ids, std::vector<ns::Value>{ns::Value(2)});
  EXPECT_NE(applogText(100).find("ImageCache image download, didFailWithError, code="), std::string::npos);
}

// A picture follows a redirect on its own host (another path, a relative one, the scheme in capitals, a chain
// of five) and no other; an answer that never ends, or runs past 16 MB, is cut there and the next picture
// comes all the same.
TEST_F(ImageCacheTest, RedirectsAndBoundsAreThoseOfEveryRequest) {
  // Same address but another port, and that is enough to count as another host.
  HttpTestServer other;
  other.on("/a.png", HttpTestServer::text(200, png_, "image/png"));
  server_.on("/moved", HttpTestServer::redirect(307, server_.url("/a.png")));
  server_.on("/relative", HttpTestServer::redirect(308, "a.png"));
  server_.on("/upper", HttpTestServer::redirect(301, "HTTP://127.0.0.1:" + std::to_string(server_.port()) + "/b.png"));
  // The loop links /hop1 to /hop5 and the line after it leads on to /c.png: five redirects in all.
  for (int hop = 1; hop < 5; ++hop)
    server_.on("/hop" + std::to_string(hop), HttpTestServer::redirect(302, "/hop" + std::to_string(hop + 1)));
  server_.on("/hop5", HttpTestServer::redirect(307, "/c.png"));
  server_.on("/away", HttpTestServer::redirect(302, other.url("/a.png")));
  HttpTestServer::Response endless = HttpTestServer::text(200, "", "image/png");
  endless.endless = true;
  server_.on("/endless", endless);
  server_.on("/17mb", HttpTestServer::text(200, std::string(17 * 1024 * 1024, 'p'), "image/png"));
  const std::vector<std::string> shown = {"/moved", "/relative", "/upper", "/hop1"};
  // Each path that must fail is followed by one that must succeed, so every failure also shows
  // that the queue moves on.
  for (const char* path : {"/moved", "/away", "/relative", "/endless", "/upper", "/17mb", "/hop1"})
    cache_.downloadImageForID_url(ns::Value(path), server_.url(path));
  ASSERT_TRUE(drain());
  std::vector<std::string> got;
  for (const ns::Value& id : arrivals_.ids) got.push_back(*id.asString());
  EXPECT_EQ(got, shown);
  EXPECT_EQ(other.requestCount(), 0u) << "nothing goes to another host";
  const std::string log = applogText(200);
  EXPECT_NE(log.find("code=-1010"), std::string::npos) << log;
  // Counts the log entries instead of only finding one, since both /endless and /17mb have to be
  // cut.
  std::size_t cut = 0;
  for (std::size_t at = log.find("code=-1103"); at != std::string::npos; at = log.find("code=-1103", at + 1)) ++cut;
  EXPECT_EQ(cut, 2u) << log;
}

TEST_F(ImageCacheTest, CancelStopsTheDownloadAndKeepsTheQueue) {
  cache_.downloadImageForID_url(ns::Value(1), server_.url("/a.png"));
  cache_.downloadImageForID_url(ns::Value(2), server_.url("/b.png"));
  cache_.cancel();
  ns::RunLoop::main().runFor(1);
  // The condition is never true, so this waits out the full time and gives a late answer the
  // chance to arrive.
  ns::RunLoop::main().runUntil([] { return false; }, 0.3);
  EXPECT_TRUE(arrivals_.urls.empty());
  // Cancelling leaves both entries queued, the interrupted one included, and downloading() still
  // says true; drain() would run into its time limit here.
  EXPECT_TRUE(cache_.downloading());
  EXPECT_EQ(cache_.requestArray().size(), 2u);
}

// A picture's size is read from its header: one past the bound is refused before it is decoded, however few bytes
// it comes in (a picture of another format is no picture); one within it is kept. The pictures kept take a
// bounded number of bytes, the oldest letting go first.
TEST_F(ImageCacheTest, APictureIsBoundedByItsHeaderAndTheCacheByItsBytes) {
  // The logged text is null for pictures that are kept; the check of the log skips those.
  struct Case {
    const char* path;
    std::string bytes;
    bool kept;
    const char* logged;
  };
  // 2048 x 2048 is 4194304 pixels, exactly the bound, and is still accepted. At four bytes a pixel
  // it takes 16 MB once decoded.
  const std::string edge = blankPNG(2048, 2048);
  // The order matters, as the oldest pictures go first: /small and /edge1 have to come before the
  // two that stay. The GIF is given its length of 14 because it contains zero bytes, where a plain
  // C string would end.
  const Case cases[] = {
      {"/small", blankPNG(64, 64), true, nullptr},
      {"/edge1", edge, true, nullptr},
      {"/8192", blankPNG(8192, 8192), false, "refused, 8192x8192 pixels, more than 4194304"},
      {"/32767", blankPNG(32767, 32767), false, "refused, 32767x32767 pixels, more than 4194304"},
      {"/gif", std::string("GIF89a\xff\x7f\xff\x7f\x80\0\0;", 14), false,
       "cannot load image, contentType=\"image/png\", bytes=14"},
      {"/edge2", edge, true, nullptr},
      {"/edge3", edge, true, nullptr},
  };
  for (const Case& c : cases) {
    // Keeps every body far below the 16 MB limit on downloads, so a refusal can only come from the
    // picture itself.
    EXPECT_LT(c.bytes.size(), 256u * 1024u) << c.path;
    server_.on(c.path, HttpTestServer::text(200, c.bytes, "image/png"));
    cache_.downloadImageForID_url(ns::Value(c.path), server_.url(c.path));
  }
  ASSERT_TRUE(drain());
  std::vector<std::string> got;
  for (const ns::Value& id : arrivals_.ids) got.push_back(*id.asString());
  // The delegate was told of /small and /edge1 as well: a picture is delivered on arrival even if
  // the cache lets go of it later.
  EXPECT_EQ(got, (std::vector<std::string>{"/small", "/edge1", "/edge2", "/edge3"}));
  const std::string log = applogText(100);
  for (const Case& c : cases)
    if (c.logged)
      EXPECT_NE(log.find(std::string(c.logged) + ", url=\"" + server_.url(c.path)), std::string::npos) << log;
  // Three pictures of 16 MB decoded: the first two let go as the third comes, the small one with them.
  for (const char* gone : {"/small", "/edge1"})
    EXPECT_EQ(cache_.imageForID_url(ns::Value(gone), server_.url(gone)), nullptr) << gone;
  // Looked up by ID alone, so the entry itself must have survived and not merely a match by URL.
  for (const char* kept : {"/edge2", "/edge3"})
    EXPECT_NE(cache_.imageForID_url(ns::Value(kept), std::nullopt), nullptr) << kept;
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
