#pragma once
// ImageCache: the small images beside feed entries, fetched one at a time over
// the HTTP client and kept in memory, by image ID and by URL, for the life of
// the cache. A screen owns one, asks it for an image while drawing a row,
// queues a download when it is missing and redraws when told it arrived.
// Main thread only.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/net/HTTPAsyncConnection.h"
#include "gfx/Image.h"
#include "ns/Object.h"
#include "ns/Value.h"

namespace kelvo {

class ImageCache;

struct ImageCacheDelegate {
  virtual ~ImageCacheDelegate() = default;
  virtual void imageCache_downloadedImage_imageID_url(ImageCache* cache, std::shared_ptr<gfx::Image> image,
                                                      const ns::Value& imageID, const std::string& url) = 0;
};

class ImageCacheRequest : public ns::Object {
  KELVO_CLASS(ImageCacheRequest, ns::Object)

 public:
  ImageCacheRequest(ns::Value imageID, std::optional<std::string> imageURL)
      : imageID_(std::move(imageID)), imageURL_(std::move(imageURL)) {}
  const ns::Value& imageID() const { return imageID_; }
  const std::optional<std::string>& imageURL() const { return imageURL_; }

 private:
  ns::Value imageID_;
  std::optional<std::string> imageURL_;
};

class ImageCache : public ns::Object, public HTTPAsyncConnectionDelegate {
  KELVO_CLASS(ImageCache, ns::Object)

 public:
  // The decoded bytes the pictures kept may take: a feed of many pictures costs no more than this.
  static constexpr std::int64_t kMaxCachedBytes = std::int64_t{32} * 1024 * 1024;

  ImageCache() = default;
  ~ImageCache() override;
  ImageCache(const ImageCache&) = delete;
  ImageCache& operator=(const ImageCache&) = delete;

  ImageCacheDelegate* delegate() const { return delegate_; }
  void setDelegate(ImageCacheDelegate* delegate) { delegate_ = delegate; }

  // The image stored under the ID, else the one under the URL, else nullptr.
  std::shared_ptr<gfx::Image> imageForID_url(const ns::Value& imageID, const std::optional<std::string>& url) const;
  // Queues a download unless the URL is missing or already queued.
  void downloadImageForID_url(const ns::Value& imageID, const std::optional<std::string>& url);
  // Clears the delegate and stops the running download; the queue stays.
  void cancel();
  std::shared_ptr<ImageCacheRequest> findImageCacheRequestForImageURL_pIndex(const std::string& url,
                                                                             std::size_t* pIndex) const;

  void httpAsyncConnectionDidFinish(HTTPAsyncConnection* connection) override;
  void httpAsyncConnection_didFailWithError(HTTPAsyncConnection* connection, const ns::Error& error) override;

  bool downloading() const { return downloading_; }
  const std::vector<std::shared_ptr<ImageCacheRequest>>& requestArray() const { return requestArray_; }

 private:
  void startNextDownload();
  void removeRequestForURL(const std::string& url);

  // Stores a downloaded picture, letting the oldest go while the pictures kept take more than kMaxCachedBytes.
  void store(const ns::Value& imageID, const std::string& url, const std::shared_ptr<gfx::Image>& image);

  ImageCacheDelegate* delegate_ = nullptr;
  // The URLs of the pictures kept, oldest first, with the bytes each takes decoded, and their sum.
  std::deque<std::pair<std::string, std::int64_t>> storedOrder_;
  std::int64_t storedBytes_ = 0;
  // IDs are values of any kind, compared with ==.
  std::vector<std::pair<ns::Value, std::shared_ptr<gfx::Image>>> imageDictByImageID_;
  std::map<std::string, std::shared_ptr<gfx::Image>> imageDictByImageURL_;
  std::vector<std::shared_ptr<ImageCacheRequest>> requestArray_;
  std::shared_ptr<HTTPAsyncConnection> connection_;
  std::string runningURL_;
  bool downloading_ = false;
};

}  // namespace kelvo
