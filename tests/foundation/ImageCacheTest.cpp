// The feed screens' image cache against a loopback server: one download at a
// time in queue order, lookups by ID and by URL, rejected answers, cancel.
#include <gtest/gtest.h>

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

struct Arrivals : ImageCacheDelegate {
  std::vector<std::string> urls;
  std::vector<ns::Value> ids;
  void imageCache_downloadedImage_imageID_url(ImageCache*, std::shared_ptr<gfx::Image> image, const ns::Value& id,
                                              const std::string& url) override {
    EXPECT_NE(image, nullptr);
    ids.push_back(id);
    urls.push_back(url);
  }
};

class ImageCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    applogInit();
    auto image = gfx::Image::imageNamed("Default.png");
    ASSERT_NE(image, nullptr);
    png_ = image->PNGRepresentation();
    for (const char* path : {"/a.png", "/b.png", "/c.png"})
      server_.on(path, HttpTestServer::text(200, png_, "image/png"));
    server_.on("/page", HttpTestServer::text(200, "<html>error</html>", "text/html"));
    server_.on("/empty", HttpTestServer::text(200, "", "image/png"));
    server_.on("/broken", HttpTestServer::text(200, "not a png", "image/png"));
    cache_.setDelegate(&arrivals_);
  }
  void TearDown() override {
    cache_.cancel();
    applogRelease();
  }
  bool drain() {
    return ns::RunLoop::main().runUntil([this] { return !cache_.downloading(); }, 20);
  }

  TestHost host_;
  HttpTestServer server_;
  std::string png_;
  Arrivals arrivals_;
  ImageCache cache_;
};

TEST_F(ImageCacheTest, DownloadsOneAtATimeInQueueOrderAndOncePerURL) {
  cache_.downloadImageForID_url(ns::Value(1), server_.url("/a.png"));
  cache_.downloadImageForID_url(ns::Value(2), server_.url("/b.png"));
  cache_.downloadImageForID_url(ns::Value(9), server_.url("/a.png"));  // already queued
  cache_.downloadImageForID_url(ns::Value(3), std::nullopt);           // nothing to fetch
  cache_.downloadImageForID_url(ns::Value(4), server_.url("/c.png"));
  EXPECT_EQ(cache_.requestArray().size(), 3u);
  ASSERT_TRUE(drain());
  EXPECT_EQ(arrivals_.urls,
            (std::vector<std::string>{server_.url("/a.png"), server_.url("/b.png"), server_.url("/c.png")}));
  EXPECT_EQ(arrivals_.ids, (std::vector<ns::Value>{ns::Value(1), ns::Value(2), ns::Value(4)}));
  EXPECT_EQ(server_.requestCount(), 3u);
  EXPECT_TRUE(cache_.requestArray().empty());

  auto byID = cache_.imageForID_url(ns::Value(2), std::string("http://elsewhere.invalid/x.png"));
  EXPECT_NE(byID, nullptr) << "the ID wins over a different URL";
  EXPECT_EQ(byID, cache_.imageForID_url(ns::Value(), server_.url("/b.png")));
  EXPECT_EQ(cache_.imageForID_url(ns::Value(9), std::nullopt), nullptr);
  EXPECT_EQ(cache_.imageForID_url(ns::Value(9), server_.url("/a.png")),
            cache_.imageForID_url(ns::Value(1), std::nullopt));
}

TEST_F(ImageCacheTest, AnswersThatAreNoImagesAreLoggedAndNotStored) {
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
  EXPECT_NE(log.find("cannot load image, contentType=\"image/png\", bytes=9"), std::string::npos) << log;
  EXPECT_NE(log.find("failed, status=404"), std::string::npos) << log;
  EXPECT_TRUE(cache_.requestArray().empty());
}

TEST_F(ImageCacheTest, AFailedConnectionMovesOnToTheNextImage) {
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
  HttpTestServer other;
  other.on("/a.png", HttpTestServer::text(200, png_, "image/png"));
  server_.on("/moved", HttpTestServer::redirect(307, server_.url("/a.png")));
  server_.on("/relative", HttpTestServer::redirect(308, "a.png"));
  server_.on("/upper", HttpTestServer::redirect(301, "HTTP://127.0.0.1:" + std::to_string(server_.port()) + "/b.png"));
  for (int hop = 1; hop < 5; ++hop)
    server_.on("/hop" + std::to_string(hop), HttpTestServer::redirect(302, "/hop" + std::to_string(hop + 1)));
  server_.on("/hop5", HttpTestServer::redirect(307, "/c.png"));
  server_.on("/away", HttpTestServer::redirect(302, other.url("/a.png")));
  HttpTestServer::Response endless = HttpTestServer::text(200, "", "image/png");
  endless.endless = true;
  server_.on("/endless", endless);
  server_.on("/17mb", HttpTestServer::text(200, std::string(17 * 1024 * 1024, 'p'), "image/png"));
  const std::vector<std::string> shown = {"/moved", "/relative", "/upper", "/hop1"};
  for (const char* path : {"/moved", "/away", "/relative", "/endless", "/upper", "/17mb", "/hop1"})
    cache_.downloadImageForID_url(ns::Value(path), server_.url(path));
  ASSERT_TRUE(drain());
  std::vector<std::string> got;
  for (const ns::Value& id : arrivals_.ids) got.push_back(*id.asString());
  EXPECT_EQ(got, shown);
  EXPECT_EQ(other.requestCount(), 0u) << "nothing goes to another host";
  const std::string log = applogText(200);
  EXPECT_NE(log.find("code=-1010"), std::string::npos) << log;
  std::size_t cut = 0;
  for (std::size_t at = log.find("code=-1103"); at != std::string::npos; at = log.find("code=-1103", at + 1)) ++cut;
  EXPECT_EQ(cut, 2u) << log;
}

TEST_F(ImageCacheTest, CancelStopsTheDownloadAndKeepsTheQueue) {
  cache_.downloadImageForID_url(ns::Value(1), server_.url("/a.png"));
  cache_.downloadImageForID_url(ns::Value(2), server_.url("/b.png"));
  cache_.cancel();
  ns::RunLoop::main().runFor(1);
  ns::RunLoop::main().runUntil([] { return false; }, 0.3);
  EXPECT_TRUE(arrivals_.urls.empty());
  EXPECT_TRUE(cache_.downloading());
  EXPECT_EQ(cache_.requestArray().size(), 2u);
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
