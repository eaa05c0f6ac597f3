/*
 * Loads PNG images, keeps the named ones in a process-wide cache and writes pixels back out as PNG
 * bytes. imageNamed reads a file but checks only its header; the bytes wait in a shared Pixels
 * until surface() decodes them, once for all copies. The file and data loaders decode at once and
 * hand the finished surface to the public constructor. Each loader gives nullptr on failure.
 */
#include "gfx/Image.h"

#include <cairo.h>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "ns/Bundle.h"
#include "ns/FileManager.h"
#include "ns/Log.h"

namespace gfx {

namespace {

struct ImageStore {
  std::string directory;
  // Keyed by the name as asked for, so "a" and "a.png" get separate entries.
  std::map<std::string, std::shared_ptr<Image>> cache;
};

ImageStore& store() {
  static ImageStore s;
  return s;
}

// Width and height from the PNG signature and IHDR chunk; false when the bytes do not start a PNG.
bool pngHeaderSize(const std::vector<std::uint8_t>& data, int* width, int* height) {
  static const std::uint8_t kStart[16] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  // The width sits right after the 16 fixed bytes and the height at offset 20, so 24 bytes are the
  // least needed.
  if (data.size() < 24 || !std::equal(kStart, kStart + 16, data.begin())) return false;
  const auto u32 = [&data](std::size_t at) {
    // Big-endian: 00 00 01 40 gives 320. The casts come before the shifts, since a byte of 0x80 or
    // more shifted by 24 would overflow int.
    return static_cast<std::uint32_t>(data[at]) << 24 | static_cast<std::uint32_t>(data[at + 1]) << 16 |
           static_cast<std::uint32_t>(data[at + 2]) << 8 | static_cast<std::uint32_t>(data[at + 3]);
  };
  std::uint32_t w = u32(16), h = u32(20);
  // Zero and sizes past 2^31 - 1 are invalid PNG headers.
  if (w == 0 || h == 0 || w > 0x7fffffffu || h > 0x7fffffffu) return false;
  *width = static_cast<int>(w);
  *height = static_cast<int>(h);
  return true;
}

cairo_surface_t* loadPNG(const std::string& path) {
  cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
  // On failure cairo returns an error surface, not null, so the status has to be asked.
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  return surface;
}

// Nothing may unwind through cairo: a failure is kept and raised once cairo has returned.
struct PNGOutput {
  std::string bytes;
  std::exception_ptr failure;
};

cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
  auto* out = static_cast<PNGOutput*>(closure);
  try {
    out->bytes.append(reinterpret_cast<const char*>(data), length);
  } catch (...) {
    // The error status makes cairo stop writing; PNGRepresentation then rethrows the kept
    // exception.
    out->failure = std::current_exception();
    return CAIRO_STATUS_WRITE_ERROR;
  }
  return CAIRO_STATUS_SUCCESS;
}

struct ReadCursor {
  const std::vector<std::uint8_t>* data;
  std::size_t at;
};

cairo_status_t readBytes(void* closure, unsigned char* out, unsigned int length) {
  auto* cursor = static_cast<ReadCursor*>(closure);
  // The cursor never passes the end, so the subtraction cannot wrap. A short read is an error
  // because cairo expects exactly length bytes.
  if (cursor->data->size() - cursor->at < length) return CAIRO_STATUS_READ_ERROR;
  std::copy_n(cursor->data->data() + cursor->at, length, out);
  cursor->at += length;
  return CAIRO_STATUS_SUCCESS;
}

cairo_surface_t* decodePNG(const std::vector<std::uint8_t>& data) {
  ReadCursor cursor{&data, 0};
  cairo_surface_t* surface = cairo_image_surface_create_from_png_stream(readBytes, &cursor);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  return surface;
}

}  // namespace

Image::Pixels::~Pixels() {
  if (surface) cairo_surface_destroy(surface);
}

// Pixels takes over the caller's reference and releases it when the last image sharing it goes. A
// null surface gives a 0 x 0 image, and a scale of 0 or less becomes 1, which keeps size() from
// dividing by zero.
Image::Image(cairo_surface_t* surface, float scale, std::string name)
    : pixels_(std::make_shared<Pixels>(surface)),
      pixelWidth_(surface ? cairo_image_surface_get_width(surface) : 0),
      pixelHeight_(surface ? cairo_image_surface_get_height(surface) : 0),
      scale_(scale > 0 ? scale : 1),
      name_(std::move(name)) {}

// The size is passed in because the pixels may still be undecoded PNG bytes.
Image::Image(std::shared_ptr<Pixels> pixels, int pixelWidth, int pixelHeight, float scale, std::string name)
    : pixels_(std::move(pixels)),
      pixelWidth_(pixelWidth),
      pixelHeight_(pixelHeight),
      scale_(scale > 0 ? scale : 1),
      name_(std::move(name)) {}

Image::~Image() = default;

cairo_surface_t* Image::surface() const {
  Pixels& p = *pixels_;
  std::call_once(p.decoded, [&p] {
    if (p.surface || p.png.empty()) return;
    p.surface = decodePNG(p.png);
    if (!p.surface) ns::Log("Image: cannot decode %@", p.source);
    // The bytes are freed after a failure too: surface stays null, and later calls return it
    // without decoding or logging again.
    p.png.clear();
    p.png.shrink_to_fit();
  });
  return p.surface;
}

void Image::setImagesDirectory(const std::string& dir) {
  store().directory = dir;
  // Cache keys do not include the directory, so images from the old one must go.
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
    std::string path = (dir / c.file).string();
    if (!std::filesystem::is_regular_file(path, ec)) continue;
    std::optional<ns::Data> bytes = ns::FileManager::defaultManager().contentsAtPath(path);
    int width = 0, height = 0;
    if (!bytes || !pngHeaderSize(*bytes, &width, &height)) continue;
    auto pixels = std::make_shared<Pixels>(std::move(*bytes), std::move(path));
    std::shared_ptr<Image> image(new Image(std::move(pixels), width, height, c.scale, base));
    cache[name] = image;
    return image;
  }
  // A miss is not cached, so the next call looks on disk again.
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

bool Image::pixelSizeOfData(const std::vector<std::uint8_t>& data, int* width, int* height) {
  return pngHeaderSize(data, width, height);
}

std::shared_ptr<Image> Image::imageWithData(const std::vector<std::uint8_t>& data) {
  int width = 0, height = 0;
  // Multiplied in 64 bits, as large sides would overflow int. 2048 x 2048 passes; 2049 x 2048 is
  // refused undecoded.
  if (!pngHeaderSize(data, &width, &height) || std::int64_t{width} * height > kMaxDataPixels) return nullptr;
  cairo_surface_t* surface = decodePNG(data);
  if (!surface) return nullptr;
  return std::make_shared<Image>(surface, 1, "");
}

std::shared_ptr<Image> Image::stretchableImageWithLeftCapWidth_topCapHeight(int leftCapWidth, int topCapHeight) const {
  // Shares the pixels without decoding them. The new caps replace any that this image has.
  std::shared_ptr<Image> copy(new Image(pixels_, pixelWidth_, pixelHeight_, scale_, name_));
  copy->leftCap_ = std::max(0, leftCapWidth);
  copy->topCap_ = std::max(0, topCapHeight);
  return copy;
}

Size Image::size() const {
  return {static_cast<float>(pixelWidth_) / scale_, static_cast<float>(pixelHeight_) / scale_};
}

std::string Image::PNGRepresentation() const {
  PNGOutput out;
  cairo_surface_t* s = surface();
  // A failed write may leave partial output, which is dropped so that the result is empty.
  if (s && cairo_surface_write_to_png_stream(s, appendBytes, &out) != CAIRO_STATUS_SUCCESS) out.bytes.clear();
  if (out.failure) std::rethrow_exception(out.failure);
  // A member of a local is not moved implicitly on return, so without std::move the bytes would be
  // copied.
  return std::move(out.bytes);
}

}  // namespace gfx
