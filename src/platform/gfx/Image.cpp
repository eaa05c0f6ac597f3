#include "gfx/Image.h"

#include <cairo.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "ns/Bundle.h"
#include "ns/Log.h"

namespace gfx {

namespace {

struct ImageStore {
  std::string directory;
  std::map<std::string, std::shared_ptr<Image>> cache;
};

ImageStore& store() {
  static ImageStore s;
  return s;
}

cairo_surface_t* loadPNG(const std::string& path) {
  cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  return surface;
}

cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

struct ReadCursor {
  const std::vector<std::uint8_t>* data;
  std::size_t at;
};

cairo_status_t readBytes(void* closure, unsigned char* out, unsigned int length) {
  auto* cursor = static_cast<ReadCursor*>(closure);
  if (cursor->data->size() - cursor->at < length) return CAIRO_STATUS_READ_ERROR;
  std::copy_n(cursor->data->data() + cursor->at, length, out);
  cursor->at += length;
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

Image::Image(cairo_surface_t* surface, float scale, std::string name)
    : surface_(surface), scale_(scale > 0 ? scale : 1), name_(std::move(name)) {}

Image::~Image() {
  if (surface_) cairo_surface_destroy(surface_);
}

void Image::setImagesDirectory(const std::string& dir) {
  store().directory = dir;
  store().cache.clear();
}

std::string Image::imagesDirectory() {
  if (!store().directory.empty()) return store().directory;
  return ns::Bundle::main().resourcePath() + "/images";
}

void Image::clearCache() { store().cache.clear(); }

std::shared_ptr<Image> Image::imageNamed(const std::string& name) {
  if (name.empty()) {
    ns::Log("Image imageNamed: empty name");
    return nullptr;
  }
  auto& cache = store().cache;
  if (auto it = cache.find(name); it != cache.end()) return it->second;
  std::filesystem::path dir = imagesDirectory();
  std::string base = name;
  if (base.size() > 4 && base.compare(base.size() - 4, 4, ".png") == 0) base.resize(base.size() - 4);
  struct Candidate {
    std::string file;
    float scale;
  };
  for (const Candidate& c : {Candidate{base + ".png", 1}, Candidate{name, 1}, Candidate{base + "@2x.png", 2}}) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(dir / c.file, ec)) continue;
    if (cairo_surface_t* surface = loadPNG((dir / c.file).string())) {
      auto image = std::make_shared<Image>(surface, c.scale, base);
      cache[name] = image;
      return image;
    }
  }
  ns::Log("Image imageNamed: no image \"%@\" in %@", name, dir.string());
  return nullptr;
}

std::shared_ptr<Image> Image::imageWithContentsOfFile(const std::string& path) {
  cairo_surface_t* surface = loadPNG(path);
  if (!surface) {
    ns::Log("Image imageWithContentsOfFile: cannot read %@", path);
    return nullptr;
  }
  std::string stem = std::filesystem::path(path).stem().string();
  float scale = stem.size() > 3 && stem.compare(stem.size() - 3, 3, "@2x") == 0 ? 2 : 1;
  return std::make_shared<Image>(surface, scale, stem);
}

std::shared_ptr<Image> Image::imageWithData(const std::vector<std::uint8_t>& data) {
  if (data.empty()) return nullptr;
  ReadCursor cursor{&data, 0};
  cairo_surface_t* surface = cairo_image_surface_create_from_png_stream(readBytes, &cursor);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  return std::make_shared<Image>(surface, 1, "");
}

std::shared_ptr<Image> Image::stretchableImageWithLeftCapWidth_topCapHeight(int leftCapWidth, int topCapHeight) const {
  auto copy = std::make_shared<Image>(cairo_surface_reference(surface_), scale_, name_);
  copy->leftCap_ = std::max(0, leftCapWidth);
  copy->topCap_ = std::max(0, topCapHeight);
  return copy;
}

Size Image::size() const {
  if (!surface_) return {};
  return {static_cast<float>(cairo_image_surface_get_width(surface_)) / scale_,
          static_cast<float>(cairo_image_surface_get_height(surface_)) / scale_};
}

std::string Image::PNGRepresentation() const {
  std::string out;
  if (surface_ && cairo_surface_write_to_png_stream(surface_, appendBytes, &out) != CAIRO_STATUS_SUCCESS) out.clear();
  return out;
}

}  // namespace gfx
