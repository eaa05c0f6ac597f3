/*
 * Each factory makes a new object owned by the returned shared_ptr; points and rectangles are
 * copied in, so later changes to the caller's own value don't reach the box.
 */
#include "foundation/KelvoValues.h"

namespace kelvo {

std::shared_ptr<KelvoPoint> KelvoPoint::pointWithX_y(float x, float y) { return std::make_shared<KelvoPoint>(x, y); }

std::shared_ptr<KelvoPoint> KelvoPoint::pointWithPoint(const gfx::Point& point) {
  return std::make_shared<KelvoPoint>(point);
}

std::shared_ptr<KelvoRect> KelvoRect::rectWithX_y_width_height(float x, float y, float width, float height) {
  return std::make_shared<KelvoRect>(x, y, width, height);
}

std::shared_ptr<KelvoRect> KelvoRect::rectWithRect(const gfx::Rect& rect) { return std::make_shared<KelvoRect>(rect); }

std::shared_ptr<KelvoLocation> KelvoLocation::locationWithLatitude_longitude(double latitude, double longitude) {
  return std::make_shared<KelvoLocation>(latitude, longitude);
}

}  // namespace kelvo
