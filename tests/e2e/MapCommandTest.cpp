// The map tab end to end: a recorded ride rendered by `kelvo render map`, and
// the offline map moved by a script's double tap, pinch and drag.
#include <cairo.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "E2ESupport.h"

namespace {

using namespace kelvo::e2e;

struct Png {
  int width = 0, height = 0;
  int bluePixels = 0;
  unsigned char r = 0, g = 0, b = 0;  // the pixel asked for
};

Png readPng(const std::string& path, int x, int y) {
  Png png;
  cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
    png.width = cairo_image_surface_get_width(s);
    png.height = cairo_image_surface_get_height(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int j = 0; j < png.height; ++j) {
      for (int i = 0; i < png.width; ++i) {
        const unsigned char* p = data + j * stride + i * 4;  // B G R A
        if (p[0] > 200 && p[1] < 60 && p[2] < 60) ++png.bluePixels;
        if (i == x && j == y) png.b = p[0], png.g = p[1], png.r = p[2];
      }
    }
  }
  cairo_surface_destroy(s);
  return png;
}

// The "degrees={{x, y}, {w, h}}" of the map tab's overlay in a dump, the last one shown.
bool shownDegrees(const std::string& out, std::size_t from, double* x, double* w, double* h) {
  std::size_t at = out.find("MapViewRunsView {0,0,320,339} degrees=", from);
  if (at == std::string::npos) return false;
  double y = 0;
  return std::sscanf(out.c_str() + at, "MapViewRunsView {0,0,320,339} degrees={{%lf, %lf}, {%lf, %lf}}", x, &y, w, h) ==
         4;
}

class MapCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.empty());
    Result ride =
        kelvo("--now 2011-05-01T08:00:00Z ride --gpx " KELVO_SOURCE_DIR "/resources/demo/demo-ride.gpx --every 0");
    ASSERT_EQ(ride.status, 0) << ride.out;
  }
  Result kelvo(const std::string& args) { return runKelvo("--home " + dir_ + "/home " + args, Stderr::Drop); }
  ScratchDir scratch_{"kelvo-map"};
  const std::string dir_ = scratch_.path();
};

TEST_F(MapCommandTest, RendersAStoredRidesMapAndGraphs) {
  const std::string png = dir_ + "/map.png";
  Result r = kelvo("render map --run 1 --dump --out " + png);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(has(r.out,
                  "paths=1 icons=iconFinish.png,iconStart.png,iconMile1.png,iconMile2.png,iconMile3.png,"
                  "iconMile4.png\n"))
      << r.out;
  EXPECT_TRUE(has(r.out, "UILabel {265,339,55,28} text=\"4.70\" tag=3")) << r.out;
  Png image = readPng(png, 0, 0);
  EXPECT_EQ(image.width, 320);
  EXPECT_EQ(image.height, 480);
  EXPECT_GT(image.bluePixels, 100);  // the dashed path

  // The graphs of the same ride: speed in mph over miles, with their axis labels.
  const std::string graphs = dir_ + "/graphs.png";
  r = kelvo("render graphs --run 1 --dump --out " + graphs);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(has(r.out, "GraphsView {0,44,320,367}")) << r.out;
  EXPECT_TRUE(has(r.out, "text=\"mph\"")) << r.out;
  EXPECT_TRUE(has(r.out, "text=\"4.0\"")) << r.out;
  image = readPng(graphs, 0, 0);
  EXPECT_EQ(image.height, 480);
  EXPECT_GT(image.bluePixels, 100);

  // A pace activity's graphs read in minutes a mile.
  ASSERT_EQ(kelvo("--now 2011-05-02T08:00:00Z ride --gpx " KELVO_SOURCE_DIR
                  "/resources/demo/demo-ride.gpx --every 0 --activity 1")
                .status,
            0);
  r = kelvo("render graphs --run 2 --dump --out " + graphs);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(has(r.out, "text=\"min/mi\"")) << r.out;
  EXPECT_TRUE(has(r.out, "text=\"9:00\"")) << r.out;

  EXPECT_EQ(kelvo("render map --run 9 --out " + png).status, 1);
  EXPECT_EQ(kelvo("render map --run 1").status, 2);
}

TEST_F(MapCommandTest, OfflineTheScriptZoomsAndPansOverTheGrid) {
  std::ofstream(dir_ + "/script.txt") << "launch\ntab 1\n"
                                         "double-tap 160 200\ndouble-tap 160 200\ndouble-tap 160 200\ndump\n"
                                         "double-tap 160 200\ndump\n"
                                         "pinch 160 200 2\ndump\n"  // under 200000 m²: refused
                                         "drag 100 200 150 200\ndump\n"
                                         "png " +
                                             dir_ + "/offline.png\n";
  Result r = kelvo("--offline script " + dir_ + "/script.txt");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(has(r.out, "text=\"Pedaltrace Is Offline\"")) << r.out;
  EXPECT_FALSE(has(r.out, "MKMapView {0,0,320,339}")) << r.out;
  double x[4] = {}, w[4] = {}, h[4] = {};
  std::size_t at = 0;
  for (int i = 0; i < 4; ++i) {
    at = r.out.find("> dump", at) + 1;
    ASSERT_TRUE(shownDegrees(r.out, at, &x[i], &w[i], &h[i])) << i << "\n" << r.out;
  }
  EXPECT_NEAR(w[1], w[0] / 2, w[0] * 0.01);
  EXPECT_NEAR(h[1], h[0] / 2, h[0] * 0.01);
  EXPECT_EQ(w[2], w[1]);
  EXPECT_EQ(h[2], h[1]);
  // Dragged 50 points to the right: the map follows the finger.
  EXPECT_NEAR(x[3], x[2] - w[2] * 50 / 320, w[2] * 0.01);
  EXPECT_EQ(w[3], w[2]);
  // The grid's grey, away from its lines, where no platform map covers it.
  Png image = readPng(dir_ + "/offline.png", 5, 70);
  EXPECT_EQ(image.width, 320);
  EXPECT_EQ(int(image.r), 192);
  EXPECT_EQ(int(image.g), 192);
}

}  // namespace
