// The map tab end to end: a recorded ride rendered by `kelvo render map`, and
// the offline map moved by a script's double tap, pinch and drag; the graphs
// tab during a ride.
#include <cairo.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "E2ESupport.h"
#include "TestPaths.h"

namespace KELVO_FILE_NS {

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

  EXPECT_EQ(kelvo("render map --run 9 --out " + png).status, 1);
  EXPECT_EQ(kelvo("render map --run 1").status, 2);
}

TEST_F(MapCommandTest, RendersAStoredRidesMapAndGraphsOfSpeed) {
  // The graphs of the same ride: speed in mph over miles, with their axis labels.
  const std::string graphs = dir_ + "/graphs.png";
  Result r = kelvo("render graphs --run 1 --dump --out " + graphs);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(has(r.out, "GraphsView {0,44,320,367}")) << r.out;
  EXPECT_TRUE(has(r.out, "text=\"mph\"")) << r.out;
  EXPECT_TRUE(has(r.out, "text=\"4.0\"")) << r.out;
  const Png image = readPng(graphs, 0, 0);
  EXPECT_EQ(image.height, 480);
  EXPECT_GT(image.bluePixels, 100);
}

TEST_F(MapCommandTest, RendersAStoredRidesMapAndGraphsOfPace) {
  const std::string graphs = dir_ + "/graphs.png";
  // A pace activity's graphs read in minutes a mile.
  ASSERT_EQ(kelvo("--now 2011-05-02T08:00:00Z ride --gpx " KELVO_SOURCE_DIR
                  "/resources/demo/demo-ride.gpx --every 0 --activity 1")
                .status,
            0);
  const Result r = kelvo("render graphs --run 2 --dump --out " + graphs);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(has(r.out, "text=\"min/mi\"")) << r.out;
  EXPECT_TRUE(has(r.out, "text=\"9:00\"")) << r.out;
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

// The Y axis labels of the last graphs dump, by value, with their centre's y:
// the rate chart's above the view's middle, the altitude chart's below it.
struct YLabels {
  std::map<double, double> rate, altitude;
};

YLabels graphsYLabels(const std::string& out) {
  YLabels labels;
  std::size_t at = out.rfind("GraphsView {0,44,320,367}");
  if (at == std::string::npos) return labels;
  std::istringstream lines(out.substr(at));
  std::string line;
  std::getline(lines, line);
  while (std::getline(lines, line)) {
    if (line.find("UILabel") == std::string::npos) break;
    double x = 0, y = 0, w = 0, h = 0, value = 0;
    std::size_t brace = line.find('{');
    if (std::sscanf(line.c_str() + brace, "{%lf,%lf,%lf,%lf} text=\"%lf\"", &x, &y, &w, &h, &value) != 5 || x != 2)
      continue;
    double centre = y + h / 2;
    (centre < 367 / 2.0 ? labels.rate : labels.altitude)[value] = centre;
  }
  return labels;
}

// Whether each higher value sits higher up (a smaller y).
bool risesUpwards(const std::map<double, double>& labels) {
  double lastY = 1e9;
  for (const auto& [value, y] : labels) {
    if (!(y < lastY)) return false;
    lastY = y;
  }
  return labels.size() >= 2;
}

// A live ride whose average has dropped below half its speed (it stood a
// minute at the start), so with the graphs limit on its whole speed line is
// pegged: the chart keeps its orientation and draws the pegged stretch in red
// along the limit.
TEST(GraphsLiveTest, TheGraphsTabDuringARideRisesUpwardsAndPegsInRed) {
  ScratchDir scratch("kelvo-graphs");
  const std::string dir = scratch.path();
  const std::string png = dir + "/graphs.png";
  std::ofstream(dir + "/script.txt") << "launch\ntab 0\ntap \"Start\"\n"
                                        "fix 40.0 -105.0 1600\nwait 60s\nfix 40.0 -105.0 1600\nwait 10s\n"
                                        "fix 40.0010 -105.0 1605\nwait 10s\n"
                                        "fix 40.0020 -105.0 1612\nwait 10s\nfix 40.0030 -105.0 1620\nwait 10s\n"
                                        "fix 40.0040 -105.0 1625\nwait 10s\n"
                                        "tab 4\nrow 0 1\nwait 6s\ndump\npng "
                                     << png << "\n";
  Result r = runKelvo("--home " + dir + "/home --now 2011-05-01T08:00:00Z script " + dir + "/script.txt", Stderr::Drop);
  ASSERT_EQ(r.status, 0) << r.out;
  ASSERT_TRUE(has(r.out, "text=\"Graphs\"")) << r.out;
  YLabels labels = graphsYLabels(r.out);
  EXPECT_TRUE(risesUpwards(labels.rate)) << r.out;
  EXPECT_TRUE(risesUpwards(labels.altitude)) << r.out;

  // The red pixels of the rate chart lie on one line across it.
  cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
  ASSERT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
  const unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  int red = 0, top = 480, bottom = -1;
  for (int j = 44; j < 44 + 367 / 2; ++j) {
    for (int i = 0; i < cairo_image_surface_get_width(s); ++i) {
      const unsigned char* p = data + j * stride + i * 4;  // B G R A
      if (p[2] > 200 && p[1] < 60 && p[0] < 60) ++red, top = std::min(top, j), bottom = std::max(bottom, j);
    }
  }
  cairo_surface_destroy(s);
  EXPECT_GT(red, 50);
  EXPECT_LE(bottom - top, 3);
}
}  // namespace KELVO_FILE_NS
