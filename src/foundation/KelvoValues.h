/*
 * Each box is an ns::Object holding its own copy of a value. Getters return copies, while setters
 * change the box in place, so everyone sharing the same pointer sees the new value. Colours stay
 * plain constexpr aggregates with components from 0 to 1 and aren't boxed.
 */
#pragma once
// Small value classes that box plain values for collections (points,
// rectangles, locations), and the colour record screens pass to the drawing
// helpers (ScreenHelpers.h).

#include <memory>

#include "gfx/Geometry.h"
#include "ns/Object.h"

namespace kelvo {

// The default is fully transparent, so a colour with only red, green and blue set stays invisible
// until alpha is set too.
struct KelvoColor {
  float red = 0, green = 0, blue = 0, alpha = 0;
};

inline constexpr KelvoColor gKelvoColorBlack = {0, 0, 0, 1};
inline constexpr KelvoColor gKelvoColorWhite = {1, 1, 1, 1};
inline constexpr KelvoColor gKelvoColorRed = {1, 0, 0, 1};
// The f suffix matters: 160 / 255 in integers would be 0, while 160 / 255.0f is about 0.627.
inline constexpr KelvoColor gKelvoColorGrayA0 = {160 / 255.0f, 160 / 255.0f, 160 / 255.0f, 1};
inline constexpr KelvoColor gKelvoColorGrayC0 = {192 / 255.0f, 192 / 255.0f, 192 / 255.0f, 1};
inline constexpr KelvoColor gKelvoColorLabelBlue = {85 / 255.0f, 101 / 255.0f, 149 / 255.0f, 1};
inline constexpr KelvoColor gKelvoColorRunCurrent = {0, 0, 1, 1};
// The only translucent colour here: alpha 136 / 255 is about 0.53, so what lies beneath shows
// through.
inline constexpr KelvoColor gKelvoColorRunOfficial = {170 / 255.0f, 27 / 255.0f, 141 / 255.0f, 136 / 255.0f};

class KelvoPoint : public ns::Object {
  KELVO_CLASS(KelvoPoint, ns::Object)
 public:
  KelvoPoint(float x, float y) : point_{x, y} {}
  explicit KelvoPoint(const gfx::Point& point) : point_(point) {}
  static std::shared_ptr<KelvoPoint> pointWithX_y(float x, float y);
  static std::shared_ptr<KelvoPoint> pointWithPoint(const gfx::Point& point);

  gfx::Point point() const { return point_; }
  void setPoint(const gfx::Point& point) { point_ = point; }

 private:
  gfx::Point point_;
};

class KelvoRect : public ns::Object {
  KELVO_CLASS(KelvoRect, ns::Object)
 public:
  KelvoRect(float x, float y, float width, float height) : rect_(gfx::RectMake(x, y, width, height)) {}
  explicit KelvoRect(const gfx::Rect& rect) : rect_(rect) {}
  static std::shared_ptr<KelvoRect> rectWithX_y_width_height(float x, float y, float width, float height);
  static std::shared_ptr<KelvoRect> rectWithRect(const gfx::Rect& rect);

  gfx::Rect rect() const { return rect_; }
  void setRect(const gfx::Rect& rect) { rect_ = rect; }

 private:
  gfx::Rect rect_;
};

class KelvoLocation : public ns::Object {
  KELVO_CLASS(KelvoLocation, ns::Object)
 public:
  KelvoLocation(double latitude, double longitude) : latitude_(latitude), longitude_(longitude) {}
  static std::shared_ptr<KelvoLocation> locationWithLatitude_longitude(double latitude, double longitude);

  double latitude() const { return latitude_; }
  void setLatitude(double latitude) { latitude_ = latitude; }
  double longitude() const { return longitude_; }
  void setLongitude(double longitude) { longitude_ = longitude; }

 private:
  double latitude_;
  double longitude_;
};

}  // namespace kelvo
