/*
 * Works through a queue of image addresses with one HTTP connection at a time and stores what
 * decodes under both its ID and its URL. A request stays queued while it loads; its finish or
 * failure callback removes it and starts the next, so those callbacks drive the queue. Stored
 * pictures are counted by decoded size, and the oldest leave both indexes together when the sum
 * passes the bound. The delegate hears only of pictures that were decoded and stored.
 */
#include "foundation/net/ImageCache.h"

#include <algorithm>
#include <cstdint>

#include "foundation/Applog.h"

namespace kelvo {

// The platform can keep a running connection alive longer than this object, so the connection's
// unretained pointer back here must be cleared.
ImageCache::~ImageCache() {
  delegate_ = nullptr;
  if (connection_) {
    connection_->setDelegate(nullptr);
    connection_->cancel();
  }
}

std::shared_ptr<gfx::Image> ImageCache::imageForID_url(const ns::Value& imageID,
                                                       const std::optional<std::string>& url) const {
  // A null ID is not compared at all; such a picture is found through its URL alone.
  if (!imageID.isNull()) {
    for (const auto& [id, image] : imageDictByImageID_)
      if (id == imageID) return image;
  }
  if (url) {
    auto it = imageDictByImageURL_.find(*url);
    if (it != imageDictByImageURL_.end()) return it->second;
  }
  return nullptr;
}

void ImageCache::downloadImageForID_url(const ns::Value& imageID, const std::optional<std::string>& url) {
  // Only the queue is checked, not the stored pictures, so callers ask imageForID_url first to
  // avoid a second fetch. The address being loaded is still in the queue and counts as a duplicate
  // too.
  if (!url || findImageCacheRequestForImageURL_pIndex(*url, nullptr)) return;
  requestArray_.push_back(std::make_shared<ImageCacheRequest>(imageID, url));
  if (!downloading_) startNextDownload();
}

void ImageCache::store(const ns::Value& imageID, const std::string& url, const std::shared_ptr<gfx::Image>& image) {
  bool stored = false;
  for (auto& entry : imageDictByImageID_) {
    if (entry.first == imageID) {
      entry.second = image;
      stored = true;
    }
  }
  if (!stored) imageDictByImageID_.emplace_back(imageID, image);
  if (auto kept = imageDictByImageURL_.find(url); kept != imageDictByImageURL_.end()) {
    // The same address again: its earlier picture's share goes with it.
    for (auto it = storedOrder_.begin(); it != storedOrder_.end(); ++it) {
      if (it->first != url) continue;
      storedBytes_ -= it->second;
      storedOrder_.erase(it);
      break;
    }
  }
  imageDictByImageURL_[url] = image;
  const gfx::Size size = image->size();
  // Four bytes a pixel, whatever the size of the compressed file. The widening comes before the
  // multiplication so that large sides cannot overflow an int. A 1024 x 1024 picture counts as
  // 4,194,304 bytes; eight reach the bound of 33,554,432 exactly and stay, and a ninth pushes out
  // the oldest.
  const std::int64_t bytes = static_cast<std::int64_t>(size.width) * static_cast<std::int64_t>(size.height) * 4;
  storedOrder_.emplace_back(url, bytes);
  storedBytes_ += bytes;
  // The last entry is the picture just stored. It stays even when it alone is over the bound, so
  // the delegate is never told of a picture already dropped.
  while (storedBytes_ > kMaxCachedBytes && storedOrder_.size() > 1) {
    // Copied, not referenced: pop_front destroys the pair while its URL and size are still needed.
    const auto [oldestURL, oldestBytes] = storedOrder_.front();
    storedOrder_.pop_front();
    storedBytes_ -= oldestBytes;
    const auto oldest = imageDictByImageURL_.find(oldestURL);
    if (oldest == imageDictByImageURL_.end()) continue;
    const std::shared_ptr<gfx::Image> gone = oldest->second;
    imageDictByImageURL_.erase(oldest);
    // Matched by picture, not by ID: one picture may be stored under several IDs, and an ID that
    // has since received another picture keeps it.
    std::erase_if(imageDictByImageID_, [&gone](const auto& entry) { return entry.second == gone; });
  }
}

void ImageCache::cancel() {
  delegate_ = nullptr;
  if (connection_) {
    connection_->setDelegate(nullptr);
    connection_->cancel();
  }
}

// Returns the first match. pIndex may be null, and is written only when something is found.
std::shared_ptr<ImageCacheRequest> ImageCache::findImageCacheRequestForImageURL_pIndex(const std::string& url,
                                                                                       std::size_t* pIndex) const {
  for (std::size_t i = 0; i < requestArray_.size(); ++i) {
    const auto& request = requestArray_[i];
    if (request->imageURL() && *request->imageURL() == url) {
      if (pIndex) *pIndex = i;
      return request;
    }
  }
  return nullptr;
}

void ImageCache::startNextDownload() {
  std::shared_ptr<ImageCacheRequest> next;
  for (const auto& request : requestArray_) {
    if (request->imageURL()) {
      next = request;
      break;
    }
  }
  // The old connection is silenced before it is cancelled and released, so it cannot report
  // against runningURL_ once that names the next address.
  if (connection_) {
    connection_->setDelegate(nullptr);
    connection_->cancel();
    connection_.reset();
  }
  if (!next) {
    downloading_ = false;
    return;
  }
  // Offline there is no connection: downloading stays set and the queue waits.
  runningURL_ = *next->imageURL();
  // A picture comes from the host a service named for it, by the rule of the services' own requests.
  connection_ = HTTPAsyncConnection::initWithURLString_delegate_start(runningURL_, this, false);
  if (connection_) {
    // The connection was made with start false because this rule has to be in place before the
    // transfer begins.
    connection_->setFollowsOnlySameRequestRedirects();
    connection_->start();
  }
  downloading_ = true;
}

void ImageCache::removeRequestForURL(const std::string& url) {
  std::size_t index = 0;
  if (findImageCacheRequestForImageURL_pIndex(url, &index))
    requestArray_.erase(requestArray_.begin() + static_cast<std::ptrdiff_t>(index));
}

void ImageCache::httpAsyncConnectionDidFinish(HTTPAsyncConnection* connection) {
  // The connection reporting here may be dropped by the next download; keep it until we are done.
  std::shared_ptr<HTTPAsyncConnection> keep = connection_;
  // The URL as queued: the connection's own text may be normalised.
  std::string url = runningURL_;
  int status = connection->statusCode();
  const auto& headers = connection->responseHeaders();
  auto type = headers.find("Content-Type");
  std::string contentType = type == headers.end() ? "" : type->second;
  const std::optional<ns::Data>& body = connection->data();
  int bytes = body ? static_cast<int>(body->size()) : 0;
  std::shared_ptr<ImageCacheRequest> request = findImageCacheRequestForImageURL_pIndex(url, nullptr);

  // rfind at position 0 is a prefix test: "image/png" passes, while "text/html" and the empty
  // string used for a missing header do not.
  if (status != 200 || contentType.rfind("image", 0) != 0 || bytes == 0) {
    applog("ImageCache image download", "failed, status=%d, contentType=\"%@\", bytes=%d, url=\"%@\"", status,
           applogExcerpt(contentType), bytes, applogExcerpt(url));
  } else if (request) {
    std::shared_ptr<gfx::Image> image = gfx::Image::imageWithData(*body);
    int width = 0, height = 0;
    if (image) {
      store(request->imageID(), url, image);
      // The picture is stored first, so a delegate that redraws at once finds it. The request is
      // still queued and downloading_ still set, so a download asked for from this call only joins
      // the queue.
      if (delegate_) delegate_->imageCache_downloadedImage_imageID_url(this, image, request->imageID(), url);
    } else if (gfx::Image::pixelSizeOfData(*body, &width, &height) &&
               std::int64_t{width} * height > gfx::Image::kMaxDataPixels) {
      // Reached when decoding gave nothing but the dimensions could be read and are over the
      // limit. The product is taken in 64 bits: 50,000 x 50,000 would not fit in an int.
      applog("ImageCache image download", "refused, %dx%d pixels, more than %lld, url=\"%@\"", width, height,
             static_cast<long long>(gfx::Image::kMaxDataPixels), applogExcerpt(url));
    } else {
      applog("ImageCache image download", "cannot load image, contentType=\"%@\", bytes=%d, url=\"%@\"",
             applogExcerpt(contentType), bytes, applogExcerpt(url));
    }
  }
  // Done after a bad reply as well, so one unusable picture does not hold up those behind it.
  // Asking for it later queues it afresh.
  removeRequestForURL(url);
  startNextDownload();
}

void ImageCache::httpAsyncConnection_didFailWithError(HTTPAsyncConnection* connection, const ns::Error& error) {
  // startNextDownload resets connection_, which may be the connection whose callback is running,
  // so it is held here until the return.
  std::shared_ptr<HTTPAsyncConnection> keep = connection_;
  std::string url = runningURL_;
  (void)connection;
  applog("ImageCache image download", "didFailWithError, code=%d, domain=\"%@\", description=\"%@\", url=\"%@\"",
         error.code, error.domain, applogExcerpt(error.localizedDescription), applogExcerpt(url));
  removeRequestForURL(url);
  startNextDownload();
}

}  // namespace kelvo
