#pragma once
// A bitmap image (PNG through cairo) with its size in points. A "@2x" file is
// a scale-2 image of half its pixel size. Stretchable copies share the pixels
// and add the caps that stay unscaled when drawn larger.
// Images are handed out as shared_ptr; imageNamed keeps every image it loaded
// for the life of the process (until clearCache, for tests).
// A named image is read but decoded only when its pixels are first asked for:
// screens name far more images than a run ever draws, and the size comes from
// the PNG header.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "gfx/Geometry.h"

typedef struct _cairo_surface cairo_surface_t;

namespace gfx {

class Image {
 public:
  // Takes one reference of the surface.
  Image(cairo_surface_t* surface, float scale, std::string name);
  ~Image();
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;

  // Looks name, name.png and name@2x.png up in the images folder; nullptr (logged) when missing.
  static std::shared_ptr<Image> imageNamed(const std::string& name);
  static std::shared_ptr<Image> imageWithContentsOfFile(const std::string& path);
  // The most pixels a picture from bytes may have: a larger one is refused from its header, before it is decoded
  // (8192 x 8192 pixels take 256 MB decoded, however few bytes they come in).
  static constexpr std::int64_t kMaxDataPixels = std::int64_t{2048} * 2048;
  // The width and height PNG bytes' header gives; false when they hold no PNG header.
  static bool pixelSizeOfData(const std::vector<std::uint8_t>& data, int* width, int* height);
  // An image from PNG bytes; nullptr when they are no readable PNG or their header gives more than kMaxDataPixels.
  static std::shared_ptr<Image> imageWithData(const std::vector<std::uint8_t>& data);
  // Where imageNamed looks (the bundle's resources folder's images/ unless set; "" restores that).
  static void setImagesDirectory(const std::string& dir);
  static std::string imagesDirectory();
  static void clearCache();

  std::shared_ptr<Image> stretchableImageWithLeftCapWidth_topCapHeight(int leftCapWidth, int topCapHeight) const;

  Size size() const;
  float scale() const { return scale_; }
  int leftCapWidth() const { return leftCap_; }
  int topCapHeight() const { return topCap_; }
  const std::string& name() const { return name_; }
  // The pixels, decoded on first use; nullptr when they cannot be decoded (logged once).
  cairo_surface_t* surface() const;
  // PNG bytes of the image; empty on failure.
  std::string PNGRepresentation() const;

 private:
  // The pixels, shared by stretchable copies: a surface, or PNG bytes still to decode.
  struct Pixels {
    explicit Pixels(cairo_surface_t* s) : surface(s) {}
    Pixels(std::vector<std::uint8_t> bytes, std::string source) : png(std::move(bytes)), source(std::move(source)) {}
    ~Pixels();
    Pixels(const Pixels&) = delete;
    Pixels& operator=(const Pixels&) = delete;
    cairo_surface_t* surface = nullptr;
    std::vector<std::uint8_t> png;  // emptied once decoded
    std::string source;             // where the bytes came from, for the log
    std::once_flag decoded;
  };
  Image(std::shared_ptr<Pixels> pixels, int pixelWidth, int pixelHeight, float scale, std::string name);

  std::shared_ptr<Pixels> pixels_;
  int pixelWidth_ = 0;
  int pixelHeight_ = 0;
  float scale_;
  std::string name_;
  int leftCap_ = 0;
  int topCap_ = 0;
};

}  // namespace gfx
