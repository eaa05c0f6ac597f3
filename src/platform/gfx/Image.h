#pragma once
// A bitmap image (PNG through cairo) with its size in points. A "@2x" file is
// a scale-2 image of half its pixel size. Stretchable copies share the pixels
// and add the caps that stay unscaled when drawn larger.
// Images are handed out as shared_ptr; imageNamed keeps every image it loaded
// for the life of the process (until clearCache, for tests).

#include <cstdint>
#include <memory>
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
  // An image from PNG bytes; nullptr when they are no readable PNG.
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
  cairo_surface_t* surface() const { return surface_; }
  // PNG bytes of the image; empty on failure.
  std::string PNGRepresentation() const;

 private:
  cairo_surface_t* surface_;
  float scale_;
  std::string name_;
  int leftCap_ = 0;
  int topCap_ = 0;
};

}  // namespace gfx
