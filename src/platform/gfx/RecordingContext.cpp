/*
 * Turns each drawing call into one line of text instead of pixels. Path calls record only their
 * geometry, while painting calls add the fill and stroke styles read from the inherited state_ at
 * that moment. Calls that change the graphics state go to Context first and are then recorded. The
 * two text drawing calls also return a measured size, as a caller doing layout needs. drawnText
 * undoes what quoted writes, so the two must change together.
 */
#include "gfx/RecordingContext.h"

#include "gfx/Image.h"
#include "gfx/Number.h"

namespace gfx {

namespace {

std::string n(double v) { return formatNumber(v); }
std::string rect(const Rect& r) {
  return n(r.origin.x) + " " + n(r.origin.y) + " " + n(r.size.width) + " " + n(r.size.height);
}
// Writes a newline as a backslash and n, so text of several lines stays on one recorded line.
// Quotes and backslashes are escaped so that the closing quote can be found again.
std::string quoted(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    if (c == '\n')
      out += "\\n";
    else
      out += c;
  }
  return out + "\"";
}

}  // namespace

std::string RecordingContext::drawnText(const std::string& line) {
  // Searching back from position 0 tests the prefix only. Lines of clipToText do not match.
  if (line.rfind("text \"", 0) != 0) return "";
  std::string out;
  // Index 6 is just past the opening quote. The first unescaped quote ends the text, so the
  // position, font and colour after it are left out.
  for (std::size_t i = 6; i < line.size() && line[i] != '"'; ++i) {
    // A backslash takes the next character with it: n becomes a newline, a quote or backslash
    // stands for itself. A backslash at the very end of the line is kept.
    if (line[i] == '\\' && i + 1 < line.size()) {
      ++i;
      out += line[i] == 'n' ? '\n' : line[i];
    } else {
      out += line[i];
    }
  }
  return out;
}

std::string RecordingContext::text() const {
  std::string out;
  for (auto& l : lines_) out += l + "\n";
  return out;
}

// The colour and width are written for every stroke, the rest only where it applies. Dash lengths
// 3 and 3 with phase 1 add "dash=[3,3] phase=1"; a phase without a dash is left out.
std::string RecordingContext::strokeStyle() const {
  std::string s = state_.stroke.description() + " w=" + n(state_.lineWidth);
  if (!state_.dash.empty()) {
    s += " dash=[";
    for (std::size_t i = 0; i < state_.dash.size(); ++i) s += (i ? "," : "") + n(state_.dash[i]);
    s += "]";
    if (state_.dashPhase != 0) s += " phase=" + n(state_.dashPhase);
  }
  if (state_.cap == kLineCapRound) s += " cap=round";
  if (state_.cap == kLineCapSquare) s += " cap=square";
  if (state_.join == kLineJoinRound) s += " join=round";
  if (state_.join == kLineJoinBevel) s += " join=bevel";
  return s;
}

std::string RecordingContext::fillStyle() const { return state_.fill.description(); }

void RecordingContext::saveGState() {
  Context::saveGState();
  add("save");
}
void RecordingContext::restoreGState() {
  Context::restoreGState();
  add("restore");
}
void RecordingContext::concatCTM(const AffineTransform& t) {
  Context::concatCTM(t);
  // Exact comparisons, tried in this order: the identity becomes "translate 0 0", a scale by 2 and
  // 3 becomes "scale 2 3", and a scale combined with a move is written as all six numbers.
  if (t.a == 1 && t.b == 0 && t.c == 0 && t.d == 1)
    add("translate " + n(t.tx) + " " + n(t.ty));
  else if (t.b == 0 && t.c == 0 && t.tx == 0 && t.ty == 0)
    add("scale " + n(t.a) + " " + n(t.d));
  else
    add("concat " + n(t.a) + " " + n(t.b) + " " + n(t.c) + " " + n(t.d) + " " + n(t.tx) + " " + n(t.ty));
}
void RecordingContext::setAlpha(float alpha) {
  Context::setAlpha(alpha);
  add("alpha " + n(alpha));
}
void RecordingContext::setShadowWithColor(const Size& offset, float blur, const Color& color) {
  Context::setShadowWithColor(offset, blur, color);
  add("shadow " + n(offset.width) + " " + n(offset.height) + " blur=" + n(blur) + " " + color.description());
}

void RecordingContext::beginPath() { add("beginPath"); }
void RecordingContext::moveToPoint(float x, float y) { add("moveTo " + n(x) + " " + n(y)); }
void RecordingContext::addLineToPoint(float x, float y) { add("lineTo " + n(x) + " " + n(y)); }
void RecordingContext::addQuadCurveToPoint(float cpx, float cpy, float x, float y) {
  add("quadTo " + n(cpx) + " " + n(cpy) + " " + n(x) + " " + n(y));
}
void RecordingContext::addCurveToPoint(float cp1x, float cp1y, float cp2x, float cp2y, float x, float y) {
  add("curveTo " + n(cp1x) + " " + n(cp1y) + " " + n(cp2x) + " " + n(cp2y) + " " + n(x) + " " + n(y));
}
void RecordingContext::addRect(const Rect& r) { add("rect " + rect(r)); }
void RecordingContext::addEllipseInRect(const Rect& r) { add("ellipse " + rect(r)); }
void RecordingContext::addArc(float x, float y, float radius, float startAngle, float endAngle, int clockwise) {
  add("arc " + n(x) + " " + n(y) + " " + n(radius) + " " + n(startAngle) + " " + n(endAngle) +
      (clockwise ? " cw" : " ccw"));
}
void RecordingContext::closePath() { add("close"); }
void RecordingContext::strokePath() { add("stroke " + strokeStyle()); }
void RecordingContext::fillPath() { add("fill " + fillStyle()); }
void RecordingContext::eoFillPath() { add("eofill " + fillStyle()); }
// One line for both paints, fill style first; evenOdd changes only the leading word.
void RecordingContext::fillStrokePath(bool evenOdd) {
  add((evenOdd ? "eofillStroke " : "fillStroke ") + fillStyle() + " " + strokeStyle());
}
void RecordingContext::clip() { add("clip"); }
void RecordingContext::clipToRect(const Rect& r) { add("clipRect " + rect(r)); }
void RecordingContext::fillRect(const Rect& r) { add("fillRect " + rect(r) + " " + fillStyle()); }
void RecordingContext::strokeRect(const Rect& r) { add("strokeRect " + rect(r) + " " + strokeStyle()); }
void RecordingContext::fillEllipseInRect(const Rect& r) { add("fillEllipse " + rect(r) + " " + fillStyle()); }
void RecordingContext::strokeEllipseInRect(const Rect& r) { add("strokeEllipse " + rect(r) + " " + strokeStyle()); }
void RecordingContext::clearRect(const Rect& r) { add("clearRect " + rect(r)); }

void RecordingContext::drawLinearGradient(const Gradient& gradient, const Point& start, const Point& end,
                                          unsigned options) {
  std::string s = "linearGradient " + n(start.x) + " " + n(start.y) + " " + n(end.x) + " " + n(end.y) + " [";
  bool first = true;
  // Gradient has already sorted the stops, so a ramp with distinct locations records the same line
  // whatever order it was given in.
  for (auto& stop : gradient.stops()) {
    s += (first ? "" : ",") + n(stop.location) + ":" + stop.color.description();
    first = false;
  }
  s += "]";
  // The two options are separate bits, so a value of 3 writes both words.
  if (options & kGradientDrawsBeforeStartLocation) s += " extendStart";
  if (options & kGradientDrawsAfterEndLocation) s += " extendEnd";
  add(s);
}

// Uses only the image's name and caps and does not call surface(), so recording leaves a named
// image undecoded. An image without a name is written as "-".
void RecordingContext::drawImage(const Rect& r, const Image& image) {
  std::string s = "image " + (image.name().empty() ? std::string("-") : image.name()) + " " + rect(r);
  // Both caps are written when either is set: 5 and 0 give "caps=5,0".
  if (image.leftCapWidth() || image.topCapHeight())
    s += " caps=" + std::to_string(image.leftCapWidth()) + "," + std::to_string(image.topCapHeight());
  add(s);
}

// The line holds the rectangle as given, not the measured size. The break mode is not recorded and
// affects only the returned size.
Size RecordingContext::drawText(const std::string& text, const Rect& r, const Font& font, LineBreakMode mode,
                                TextAlignment alignment, int maxLines) {
  Size s = r.size.width > 0
               ? sizeWithFont_constrainedToSize_lineBreakMode(text, font, {r.size.width, r.size.height}, mode)
               : sizeWithFont(text, font);
  // One line in a box with a width is measured by that width alone, replacing the size above.
  if (maxLines == 1 && r.size.width > 0) s = sizeWithFont_forWidth_lineBreakMode(text, font, r.size.width, mode);
  std::string line = "text " + quoted(text) + " " + rect(r) + " " + font.pangoDescription() + " " + fillStyle();
  if (alignment == kTextAlignmentCenter) line += " center";
  if (alignment == kTextAlignmentRight) line += " right";
  if (maxLines > 0) line += " lines=" + std::to_string(maxLines);
  add(line);
  return s;
}

// Writes "at" and a point where drawText writes a rectangle; drawnText reads both forms.
Size RecordingContext::drawTextAtPoint(const std::string& text, const Point& p, const Font& font) {
  add("text " + quoted(text) + " at " + n(p.x) + " " + n(p.y) + " " + font.pangoDescription() + " " + fillStyle());
  return sizeWithFont(text, font);
}

// No fill style is added, since clipping paints nothing.
void RecordingContext::clipToText(const std::string& text, const Font& font, const Point& p) {
  add("clipToText " + quoted(text) + " at " + n(p.x) + " " + n(p.y) + " " + font.pangoDescription());
}

}  // namespace gfx
