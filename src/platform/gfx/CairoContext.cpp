/*
 * Turns drawing calls into cairo operations, with state kept in two places: colours, alpha, line
 * style and shadow in the base class's state_, and matrix, clip and current path in cairo. Path
 * calls go straight to cairo, while fills, strokes, images and text hand a lambda to paint(),
 * which runs it an extra time for the shadow when one is set. Gradients and clearRect bypass
 * paint() and so cast no shadow. At the end, a stack of owned contexts serves the begin, image and
 * end calls, which have to nest with pushContext and popContext.
 */
#include "gfx/CairoContext.h"

#include <cairo.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <vector>

#include "gfx/Image.h"
#include "gfx/PangoText.h"
#include "ns/FileWriter.h"
#include "ns/Log.h"

namespace gfx {

namespace {

// Three passes of a box filter approximate a gaussian of the platform's blur.
void boxBlur(cairo_surface_t* surface, int radius) {
  if (radius <= 0) return;
  cairo_surface_flush(surface);
  int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
  // Cairo gives the stride in bytes; the passes step through 32-bit pixels.
  int stride = cairo_image_surface_get_stride(surface) / 4;
  auto* data = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(surface));
  // One buffer serves rows and columns, so it has the length of the longer side.
  std::vector<std::uint32_t> line(static_cast<std::size_t>(std::max(w, h)));
  auto pass = [&](int count, int length, auto at) {
    for (int i = 0; i < count; ++i) {
      // The line is copied first because the results overwrite the pixels that later sums still
      // have to subtract.
      for (int j = 0; j < length; ++j) line[static_cast<std::size_t>(j)] = *at(i, j);
      int sum[4] = {0, 0, 0, 0};
      auto channel = [](std::uint32_t p, int c) { return static_cast<int>((p >> (8 * c)) & 0xff); };
      // Sets up the sum for the window around pixel 0. Positions outside the line count as
      // transparent; the clamp just keeps the index valid.
      for (int k = -radius; k <= radius; ++k) {
        int idx = std::clamp(k, 0, length - 1);
        for (int c = 0; c < 4; ++c)
          sum[c] += k >= 0 && k < length ? channel(line[static_cast<std::size_t>(idx)], c) : 0;
      }
      // The divisor stays the full window even at the edges, so the blur fades out there. With
      // radius 1 a line of 0, 255, 0 becomes 85, 85, 85.
      int window = 2 * radius + 1;
      for (int j = 0; j < length; ++j) {
        std::uint32_t p = 0;
        for (int c = 0; c < 4; ++c) p |= static_cast<std::uint32_t>(sum[c] / window) << (8 * c);
        *at(i, j) = p;
        // Slides the window by one pixel: the leftmost value leaves and the next one on the right
        // enters, so the cost per pixel does not grow with the radius.
        int out = j - radius, in = j + radius + 1;
        for (int c = 0; c < 4; ++c) {
          if (out >= 0) sum[c] -= channel(line[static_cast<std::size_t>(out)], c);
          if (in < length) sum[c] += channel(line[static_cast<std::size_t>(in)], c);
        }
      }
    }
  };
  for (int n = 0; n < 3; ++n) {
    // Rows, then columns: a box blur splits into two one-dimensional passes. The lambdas differ in
    // which index is multiplied by the stride.
    pass(h, w, [&](int i, int j) { return data + i * stride + j; });
    pass(w, h, [&](int i, int j) { return data + j * stride + i; });
  }
  // The pixels were changed behind cairo's back, so it has to be told before it uses the surface
  // again.
  cairo_surface_mark_dirty(surface);
}

}  // namespace

CairoContext::CairoContext(const Size& sizeInPoints, float scale)
    : size_(sizeInPoints), scale_(scale == 2 ? 2.0f : 1.0f) {
  if (scale != 1 && scale != 2) ns::Log("CairoContext: scale %@ not supported, using 1", scale);
  // Rounded up so that a fractional size keeps its last partial pixel: 10.5 points at scale 2 give
  // 21 pixels. An empty size still gets one pixel.
  int w = std::max(1, static_cast<int>(std::ceil(size_.width * scale_)));
  int h = std::max(1, static_cast<int>(std::ceil(size_.height * scale_)));
  surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cr_ = cairo_create(surface_);
  // From here on callers draw in points. This factor lives in cairo's matrix and is not put into
  // state_.ctm.
  cairo_scale(cr_, scale_, scale_);
}

CairoContext::~CairoContext() {
  // cairo_create took its own reference to the surface, so both objects have to be released.
  cairo_destroy(cr_);
  cairo_surface_destroy(surface_);
}

bool CairoContext::writePNG(const std::string& path) const {
  cairo_surface_flush(surface_);
  int error = 0;
  {
    // The inner block ends this object's life before errno is set below, so that its destructor
    // cannot overwrite the reason.
    ns::ReplacementFile file(path);
    // Cleared so that a leftover value from an earlier call is not taken for the cause of a failed
    // write.
    errno = 0;
    cairo_status_t status = file.error() == 0 ? cairo_surface_write_to_png(surface_, file.temporaryPath().c_str())
                                              : CAIRO_STATUS_WRITE_ERROR;
    if (file.error() != 0) {
      error = file.error();
      ns::Log("CairoContext writePNG %@: %s", path, std::strerror(error));
    } else if (status != CAIRO_STATUS_SUCCESS) {
      // Cairo can fail without a system error, and then errno is still 0; EIO makes sure the
      // caller sees a failure.
      error = errno != 0 ? errno : EIO;
      ns::Log("CairoContext writePNG %@: %@", path, cairo_status_to_string(status));
    } else if (!file.commit(&error)) {
      if (error == 0) error = EIO;
    }
  }
  // The caller says why; the sibling's removal must not change the reason.
  errno = error;
  return error == 0;
}

int CairoContext::pixelWidth() const { return cairo_image_surface_get_width(surface_); }
int CairoContext::pixelHeight() const { return cairo_image_surface_get_height(surface_); }

// Cairo stores premultiplied ARGB in one native 32-bit word, so each colour channel is divided by
// alpha. A pixel 0x80400000 has alpha 128 and red 64, which gives a red of 0.5.
Color CairoContext::pixelAt(int x, int y) const {
  if (x < 0 || y < 0 || x >= pixelWidth() || y >= pixelHeight()) return Color::clearColor();
  cairo_surface_flush(surface_);
  const unsigned char* data = cairo_image_surface_get_data(surface_);
  std::uint32_t p;
  std::memcpy(&p, data + y * cairo_image_surface_get_stride(surface_) + x * 4, 4);
  float a = static_cast<float>(p >> 24) / 255.0f;
  // Avoids dividing by zero; a fully transparent pixel has no colour to recover.
  if (a == 0) return Color::clearColor();
  auto ch = [&](int shift) { return static_cast<float>((p >> shift) & 0xff) / 255.0f / a; };
  return {ch(16), ch(8), ch(0), a};
}

std::shared_ptr<Image> CairoContext::makeImage() const {
  cairo_surface_flush(surface_);
  cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixelWidth(), pixelHeight());
  cairo_t* cr = cairo_create(copy);
  cairo_set_source_surface(cr, surface_, 0, 0);
  // SOURCE copies the pixels, alpha included, instead of blending them.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_destroy(cr);
  // The copy is not destroyed here: its reference goes to the Image. Later drawing in this context
  // does not change it.
  return std::make_shared<Image>(copy, scale_, "");
}

// The global alpha is multiplied in here, at the time of drawing, so cairo never has to be told
// when state_.alpha changes.
void CairoContext::setSource(cairo_t* cr, const Color& c) const {
  cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a * state_.alpha);
}

// Copies the whole line style from state_ just before a stroke, which works equally for the
// scratch context and for cr_.
void CairoContext::applyStroke(cairo_t* cr) const {
  cairo_set_line_width(cr, state_.lineWidth);
  // Cairo wants doubles. An empty list gives a count of 0, which switches dashing off.
  std::vector<double> dash(state_.dash.begin(), state_.dash.end());
  cairo_set_dash(cr, dash.data(), static_cast<int>(dash.size()), state_.dashPhase);
  cairo_set_line_cap(cr, state_.cap == kLineCapRound    ? CAIRO_LINE_CAP_ROUND
                         : state_.cap == kLineCapSquare ? CAIRO_LINE_CAP_SQUARE
                                                        : CAIRO_LINE_CAP_BUTT);
  cairo_set_line_join(cr, state_.join == kLineJoinRound   ? CAIRO_LINE_JOIN_ROUND
                          : state_.join == kLineJoinBevel ? CAIRO_LINE_JOIN_BEVEL
                                                          : CAIRO_LINE_JOIN_MITER);
  setSource(cr, state_.stroke);
}

// Runs draw on the surface, first on a scratch surface as the blurred shadow
// when a shadow is set. draw gets the cairo context with the current path.
template <class Draw>
void CairoContext::paint(Draw draw) {
  // With neither blur nor offset the shadow would lie exactly under the shape, so it is skipped,
  // as it is for a fully transparent colour.
  bool shadow = state_.shadowColor.a > 0 &&
                (state_.shadowBlur > 0 || state_.shadowOffset.width != 0 || state_.shadowOffset.height != 0);
  if (shadow) {
    cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixelWidth(), pixelHeight());
    cairo_t* cr = cairo_create(scratch);
    cairo_matrix_t m;
    cairo_get_matrix(cr_, &m);
    // The matrix has to be set before the path is appended, because cairo_copy_path returns user
    // space coordinates.
    cairo_set_matrix(cr, &m);
    cairo_path_t* path = cairo_copy_path(cr_);
    cairo_append_path(cr, path);
    cairo_path_destroy(path);
    draw(cr);
    cairo_destroy(cr);
    // The radius is half the blur, in pixels: a blur of 4 points at scale 2 gives radius 4, a
    // window of 9 pixels.
    boxBlur(scratch, static_cast<int>(std::lround(state_.shadowBlur * scale_ / 2)));
    cairo_save(cr_);
    // The scratch surface matches the target pixel for pixel, so it is placed without any
    // transform. The offset is therefore scaled by hand and does not turn or grow with the current
    // matrix; the clip of cr_ still applies.
    cairo_identity_matrix(cr_);
    // The path is not part of what cairo_save keeps, so this drops it for good. Lambdas that need
    // a path must bring their own copy.
    cairo_new_path(cr_);
    setSource(cr_, state_.shadowColor);
    // The scratch serves as a mask: its alpha decides where the shadow colour goes, and its own
    // colours are ignored.
    cairo_mask_surface(cr_, scratch, state_.shadowOffset.width * scale_, state_.shadowOffset.height * scale_);
    cairo_restore(cr_);
    cairo_surface_destroy(scratch);
  }
  // The shape itself goes last, on top of its shadow.
  draw(cr_);
}

// Both stacks grow together: the base saves state_, cairo its matrix and clip. A cairo_save made
// elsewhere has to be balanced before the next restore.
void CairoContext::saveGState() {
  Context::saveGState();
  cairo_save(cr_);
}

void CairoContext::restoreGState() {
  // An unmatched cairo_restore would put the cairo context into a lasting error state, so an empty
  // stack must not reach it.
  if (saved_.empty()) {
    Context::restoreGState();  // logs
    return;
  }
  Context::restoreGState();
  cairo_restore(cr_);
}

// Both records are updated in the same order: t acts on the points first, then the matrix that was
// there before.
void CairoContext::concatCTM(const AffineTransform& t) {
  Context::concatCTM(t);
  cairo_matrix_t m;
  cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
  cairo_transform(cr_, &m);
}

void CairoContext::beginPath() { cairo_new_path(cr_); }
void CairoContext::moveToPoint(float x, float y) { cairo_move_to(cr_, x, y); }
void CairoContext::addLineToPoint(float x, float y) { cairo_line_to(cr_, x, y); }
// Cairo has only cubic curves, so the quadratic one is converted: each control point lies two
// thirds of the way from an end to the given one. From (0,0) over (3,3) to (6,0) they are (2,2)
// and (4,2).
void CairoContext::addQuadCurveToPoint(float cpx, float cpy, float x, float y) {
  // Without a current point the end point stands in for the start.
  double x0 = x, y0 = y;
  if (cairo_has_current_point(cr_)) cairo_get_current_point(cr_, &x0, &y0);
  cairo_curve_to(cr_, x0 + 2.0 / 3 * (cpx - x0), y0 + 2.0 / 3 * (cpy - y0), x + 2.0 / 3 * (cpx - x),
                 y + 2.0 / 3 * (cpy - y), x, y);
}
void CairoContext::addCurveToPoint(float cp1x, float cp1y, float cp2x, float cp2y, float x, float y) {
  cairo_curve_to(cr_, cp1x, cp1y, cp2x, cp2y, x, y);
}
void CairoContext::addRect(const Rect& r) { cairo_rectangle(cr_, r.origin.x, r.origin.y, r.size.width, r.size.height); }
void CairoContext::addEllipseInRect(const Rect& r) {
  // A scale of zero would make the matrix impossible to invert and put cairo into an error state.
  if (r.size.width == 0 || r.size.height == 0) return;
  cairo_save(cr_);
  cairo_translate(cr_, r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2);
  cairo_scale(cr_, r.size.width / 2, r.size.height / 2);
  // Keeps cairo from drawing a line from the current point to the start of the arc.
  cairo_new_sub_path(cr_);
  cairo_arc(cr_, 0, 0, 1, 0, 2 * M_PI);
  cairo_close_path(cr_);
  // The path stays as built while the matrix goes back, so a later stroke has an even width
  // instead of one stretched with the ellipse.
  cairo_restore(cr_);
}
void CairoContext::addArc(float x, float y, float radius, float startAngle, float endAngle, int clockwise) {
  // In y-down space the platform's "clockwise" is cairo's negative direction.
  if (clockwise)
    cairo_arc_negative(cr_, x, y, radius, startAngle, endAngle);
  else
    cairo_arc(cr_, x, y, radius, startAngle, endAngle);
}
void CairoContext::closePath() { cairo_close_path(cr_); }

void CairoContext::strokePath() {
  // The lambda may run twice, cairo_stroke uses up the path, and paint() can clear it; the copy
  // lets each run start from the same shape.
  cairo_path_t* path = cairo_copy_path(cr_);
  paint([&](cairo_t* cr) {
    cairo_new_path(cr);
    cairo_append_path(cr, path);
    applyStroke(cr);
    cairo_stroke(cr);
  });
  cairo_path_destroy(path);
}

void CairoContext::fillPath() {
  cairo_path_t* path = cairo_copy_path(cr_);
  paint([&](cairo_t* cr) {
    cairo_new_path(cr);
    cairo_append_path(cr, path);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    setSource(cr, state_.fill);
    cairo_fill(cr);
  });
  cairo_path_destroy(path);
}

void CairoContext::eoFillPath() {
  cairo_path_t* path = cairo_copy_path(cr_);
  paint([&](cairo_t* cr) {
    cairo_new_path(cr);
    cairo_append_path(cr, path);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    setSource(cr, state_.fill);
    cairo_fill(cr);
    // cr_ outlives this call and cairo_clip also obeys the fill rule, so the winding rule is put
    // back.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  });
  cairo_path_destroy(path);
}

// Fill and stroke share one lambda, so they are combined on the scratch surface and cast a single
// shadow.
void CairoContext::fillStrokePath(bool evenOdd) {
  cairo_path_t* path = cairo_copy_path(cr_);
  paint([&](cairo_t* cr) {
    cairo_new_path(cr);
    cairo_append_path(cr, path);
    cairo_set_fill_rule(cr, evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    setSource(cr, state_.fill);
    // Keeps the path for the stroke that follows.
    cairo_fill_preserve(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    applyStroke(cr);
    cairo_stroke(cr);
  });
  cairo_path_destroy(path);
}

// Intersects with the clip already there and uses up the path. The clip can grow again only
// through restoreGState().
void CairoContext::clip() { cairo_clip(cr_); }

// Shape operations leave the current path as it was.
#define KEEP_PATH(body)                        \
  do {                                         \
    cairo_path_t* kept = cairo_copy_path(cr_); \
    cairo_new_path(cr_);                       \
    body;                                      \
    cairo_new_path(cr_);                       \
    cairo_append_path(cr_, kept);              \
    cairo_path_destroy(kept);                  \
  } while (0)

void CairoContext::clipToRect(const Rect& r) {
  KEEP_PATH({
    cairo_rectangle(cr_, r.origin.x, r.origin.y, r.size.width, r.size.height);
    cairo_clip(cr_);
  });
}

void CairoContext::fillRect(const Rect& r) {
  KEEP_PATH({
    addRect(r);
    fillPath();
  });
}
void CairoContext::strokeRect(const Rect& r) {
  KEEP_PATH({
    addRect(r);
    strokePath();
  });
}
void CairoContext::fillEllipseInRect(const Rect& r) {
  KEEP_PATH({
    addEllipseInRect(r);
    fillPath();
  });
}
void CairoContext::strokeEllipseInRect(const Rect& r) {
  KEEP_PATH({
    addEllipseInRect(r);
    strokePath();
  });
}
void CairoContext::clearRect(const Rect& r) {
  // Sets the pixels inside the clip to transparent, whatever the fill colour or alpha. The inner
  // save and restore bring the old operator back.
  KEEP_PATH({
    cairo_save(cr_);
    cairo_set_operator(cr_, CAIRO_OPERATOR_CLEAR);
    addRect(r);
    cairo_fill(cr_);
    cairo_restore(cr_);
  });
}

void CairoContext::drawLinearGradient(const Gradient& gradient, const Point& start, const Point& end,
                                      unsigned options) {
  float dx = end.x - start.x, dy = end.y - start.y;
  float len = std::sqrt(dx * dx + dy * dy);
  // A zero length has no direction and would divide by zero below.
  if (len == 0 || gradient.stops().empty()) return;
  cairo_pattern_t* pattern = cairo_pattern_create_linear(start.x, start.y, end.x, end.y);
  for (auto& s : gradient.stops())
    cairo_pattern_add_color_stop_rgba(pattern, s.location, s.color.r, s.color.g, s.color.b, s.color.a * state_.alpha);
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
  // Without an extend flag nothing is painted beyond that end: clip to the band between the ends.
  const double far = 1e5;
  // t runs from 0 at the start to 1 at the end. From (0,0) to (100,0) the band covers x 0 to 100;
  // with the before flag t0 is -1000 and it begins at x -100000.
  double t0 = (options & kGradientDrawsBeforeStartLocation) ? -far / len : 0;
  double t1 = (options & kGradientDrawsAfterEndLocation) ? 1 + far / len : 1;
  // A vector at right angles to the gradient, long enough to make the band wide on both sides.
  double px = -dy / len * far, py = dx / len * far;
  KEEP_PATH({
    cairo_save(cr_);
    cairo_move_to(cr_, start.x + dx * t0 + px, start.y + dy * t0 + py);
    cairo_line_to(cr_, start.x + dx * t1 + px, start.y + dy * t1 + py);
    cairo_line_to(cr_, start.x + dx * t1 - px, start.y + dy * t1 - py);
    cairo_line_to(cr_, start.x + dx * t0 - px, start.y + dy * t0 - py);
    cairo_close_path(cr_);
    cairo_clip(cr_);
    cairo_set_source(cr_, pattern);
    cairo_paint(cr_);
    cairo_restore(cr_);
  });
  cairo_pattern_destroy(pattern);
}

void CairoContext::drawImage(const Rect& rect, const Image& image) {
  if (!image.surface() || rect.size.width == 0 || rect.size.height == 0) return;
  Size is = image.size();
  float s = image.scale();
  // Source and destination cuts in points: caps keep their size, the middle stretches.
  float l = static_cast<float>(image.leftCapWidth()), t = static_cast<float>(image.topCapHeight());
  // The far cap is what remains after the near cap and one stretchable point: width 21 with a left
  // cap of 10 leaves 10 on the right. A cap of 0 means the whole axis stretches.
  float r = l > 0 ? std::max(0.0f, is.width - l - 1) : 0, b = t > 0 ? std::max(0.0f, is.height - t - 1) : 0;
  // When the caps do not fit, that axis falls back to plain stretching; the other one keeps its
  // caps.
  if (l + r > rect.size.width) l = r = 0;
  if (t + b > rect.size.height) t = b = 0;
  float sx[4] = {0, l, is.width - r, is.width}, sy[4] = {0, t, is.height - b, is.height};
  float dx[4] = {rect.origin.x, rect.origin.x + l, rect.origin.x + rect.size.width - r,
                 rect.origin.x + rect.size.width};
  float dy[4] = {rect.origin.y, rect.origin.y + t, rect.origin.y + rect.size.height - b,
                 rect.origin.y + rect.size.height};
  // Draws up to nine slices. With the 21 point image above in a width of 100, the columns are 10,
  // 80 and 10 wide, and the middle one stretches a single point over 80.
  paint([&](cairo_t* cr) {
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) {
        float sw = sx[j + 1] - sx[j], sh = sy[i + 1] - sy[i];
        float dw = dx[j + 1] - dx[j], dh = dy[i + 1] - dy[i];
        // Leaves out empty slices, such as the outer ones without caps, which would also divide by
        // zero in the scale below.
        if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) continue;
        cairo_save(cr);
        cairo_new_path(cr);
        cairo_rectangle(cr, dx[j], dy[i], dw, dh);
        cairo_clip(cr);
        // Read from the last transform to the first: pixels become points, the slice's corner
        // moves to the origin, is stretched, and goes to its place in the target.
        cairo_translate(cr, dx[j], dy[i]);
        cairo_scale(cr, dw / sw, dh / sh);
        cairo_translate(cr, -sx[j], -sy[i]);
        cairo_scale(cr, 1 / s, 1 / s);
        cairo_set_source_surface(cr, image.surface(), 0, 0);
        // Repeats the border pixels, so that smoothing does not fade the image's outer edges into
        // transparency.
        cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
        cairo_paint_with_alpha(cr, state_.alpha);
        cairo_restore(cr);
      }
    }
  });
}

Size CairoContext::drawText(const std::string& text, const Rect& rect, const Font& font, LineBreakMode mode,
                            TextAlignment alignment, int maxLines) {
  PangoContext* pctx = pango_font_map_create_context(detail::fontMap());
  detail::configureContext(pctx);
  pango_cairo_update_context(cr_, pctx);
  float width = rect.size.width;
  const std::optional<std::string> shown =
      detail::shownText(text, font, width, rect.size.height, mode, maxLines, maxLines, 0);
  // A view into shown or text, both of which outlive the layouts made from it.
  const std::string_view laidOut = shown ? std::string_view(*shown) : std::string_view(text);
  PangoLayout* layout = detail::makeLayout(pctx, laidOut, font, width, mode, maxLines, alignment);
  // Only whole lines that fit the height are drawn; truncation marks the last one.
  int total = pango_layout_get_line_count(layout);
  int fit = total;
  // A height of 0 or less means no limit.
  if (rect.size.height > 0) {
    fit = 0;
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    do {
      PangoRectangle logical;
      pango_layout_iter_get_line_extents(iter, nullptr, &logical);
      if (fit > 0 && static_cast<float>(logical.y + logical.height) / PANGO_SCALE > rect.size.height + 0.01f) break;
      ++fit;
    } while (pango_layout_iter_next_line(iter));
    pango_layout_iter_free(iter);
  }
  if (maxLines > 0) fit = std::min(fit, maxLines);
  bool truncating = mode == kLineBreakModeHeadTruncation || mode == kLineBreakModeTailTruncation ||
                    mode == kLineBreakModeMiddleTruncation;
  // Lays the text out again with the number of lines that fit as its limit, so that the truncation
  // mark falls on a visible line.
  if (fit < total && truncating && width > 0) {
    g_object_unref(layout);
    layout = detail::makeLayout(pctx, laidOut, font, width, mode, fit, alignment);
  }
  Size drawn = detail::measureLayout(layout, 0);
  float clipHeight = 0;
  // The layout still holds more lines than may be shown, so drawing is cut at the bottom of the
  // last one that fits, and the returned height follows.
  if (fit < pango_layout_get_line_count(layout)) {
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    for (int i = 0; i < fit; ++i) {
      PangoRectangle logical;
      pango_layout_iter_get_line_extents(iter, nullptr, &logical);
      clipHeight = static_cast<float>(logical.y + logical.height) / PANGO_SCALE;
      pango_layout_iter_next_line(iter);
    }
    pango_layout_iter_free(iter);
    drawn.height = std::ceil(clipHeight);
  }
  paint([&](cairo_t* cr) {
    cairo_save(cr);
    cairo_new_path(cr);
    if (clipHeight > 0) {
      // Wide margins on both sides make this a cut in height only; glyphs that reach past the
      // rect's sides stay whole.
      cairo_rectangle(cr, rect.origin.x - 1000, rect.origin.y, rect.size.width + 2000, clipHeight);
      cairo_clip(cr);
    }
    setSource(cr, state_.fill);
    cairo_move_to(cr, rect.origin.x, rect.origin.y);
    pango_cairo_show_layout(cr, layout);
    cairo_restore(cr);
  });
  g_object_unref(layout);
  g_object_unref(pctx);
  if (width > 0) drawn.width = std::min(drawn.width, std::ceil(width));
  return drawn;
}

Size CairoContext::drawTextAtPoint(const std::string& text, const Point& point, const Font& font) {
  // The empty size switches off the width and height limits in drawText(), and 0 lines means no
  // line limit.
  return drawText(text, {point, {0, 0}}, font, kLineBreakModeClip, kTextAlignmentLeft, 0);
}

// Uses the glyph outlines of a single line as the clip, with point at the top left of the layout.
// Like other clips it lasts until the state is restored.
void CairoContext::clipToText(const std::string& text, const Font& font, const Point& point) {
  PangoContext* pctx = pango_font_map_create_context(detail::fontMap());
  detail::configureContext(pctx);
  pango_cairo_update_context(cr_, pctx);
  const std::optional<std::string> shown = detail::shownText(text, font, 0, 0, kLineBreakModeClip, 1, 0, 0);
  PangoLayout* layout =
      detail::makeLayout(pctx, shown ? *shown : text, font, 0, kLineBreakModeClip, 1, kTextAlignmentLeft);
  KEEP_PATH({
    cairo_move_to(cr_, point.x, point.y);
    pango_cairo_layout_path(cr_, layout);
    cairo_clip(cr_);
  });
  g_object_unref(layout);
  g_object_unref(pctx);
}

// Owns the contexts, while the current context stack holds plain pointers to them. The unique_ptr
// keeps their addresses stable when the vector grows.
static std::vector<std::unique_ptr<CairoContext>>& imageContexts() {
  static std::vector<std::unique_ptr<CairoContext>> contexts;
  return contexts;
}

void beginImageContext(const Size& size, float scale) {
  imageContexts().push_back(std::make_unique<CairoContext>(size, scale));
  pushContext(*imageContexts().back());
}

std::shared_ptr<Image> imageFromCurrentImageContext() {
  // The newest image context must also be the current one; if another context was pushed over it,
  // the call is refused.
  if (imageContexts().empty() || currentContext() != imageContexts().back().get()) {
    ns::Log("imageFromCurrentImageContext: no image context is current");
    return nullptr;
  }
  return imageContexts().back()->makeImage();
}

void endImageContext() {
  if (imageContexts().empty() || currentContext() != imageContexts().back().get()) {
    ns::Log("endImageContext: no image context is current");
    return;
  }
  // Popped before it is destroyed, so that the current context never points to a dead object.
  popContext();
  imageContexts().pop_back();
}

}  // namespace gfx
