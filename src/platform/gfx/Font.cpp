#include "gfx/Font.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <set>
#include <unordered_map>

#include "gfx/PangoText.h"
#include "ns/Log.h"

namespace gfx {

namespace detail {

// What the screens need of the system's font set-up: its font folders and
// caches, and the rules that reach the DejaVu faces (each rule as the system
// states it). Reading the whole system configuration, a few dozen files of
// rules for fonts never used here, cost more than laying out the first screen.
// Characters DejaVu lacks (emoji, Japanese, Chinese or Korean in a route's
// name) come from the faces after it: WenQuanYi Micro Hei first, as the
// system's rules for it have it (it covers the Korean syllables Droid Sans
// Fallback lacks), then the others, Droid Sans Fallback and Symbola among them.
// Colour bitmap faces are left out: cairo 1.16 draws their glyphs at the
// bitmap's own size, many times the text's.
const char* const kFontConfig = R"(<?xml version="1.0"?>
<fontconfig>
  <dir>/usr/share/fonts</dir>
  <dir>/usr/X11R6/lib/X11/fonts</dir>
  <dir>/usr/local/share/fonts</dir>
  <dir prefix="xdg">fonts</dir>
  <dir>~/.fonts</dir>
  <cachedir>/var/cache/fontconfig</cachedir>
  <cachedir prefix="xdg">fontconfig</cachedir>
  <cachedir>~/.fontconfig</cachedir>
  <selectfont>
    <rejectfont><pattern><patelt name="color"><bool>true</bool></patelt></pattern></rejectfont>
  </selectfont>
  <match target="pattern">
    <edit name="hintstyle" mode="append"><const>hintslight</const></edit>
    <edit name="antialias" mode="append"><bool>true</bool></edit>
    <edit name="lcdfilter" mode="append"><const>lcddefault</const></edit>
  </match>
  <match target="font">
    <test name="family"><string>DejaVu Sans</string></test>
    <test compare="less" name="pixelsize"><double>7.5</double></test>
    <edit name="hinting"><bool>false</bool></edit>
  </match>
  <match target="pattern">
    <test name="family"><string>DejaVu Sans</string></test>
    <edit name="family" mode="append"><string>WenQuanYi Micro Hei</string></edit>
  </match>
  <match target="font">
    <test name="family"><string>WenQuanYi Micro Hei</string></test>
    <edit name="hinting" mode="assign"><bool>false</bool></edit>
  </match>
</fontconfig>
)";

FcConfig* makeFontConfig() {
  FcConfig* config = FcConfigCreate();
  if (!config) return nullptr;
  if (!FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(kFontConfig), FcTrue) ||
      !FcConfigBuildFonts(config)) {
    FcConfigDestroy(config);
    return nullptr;
  }
  return config;
}

PangoFontMap* fontMap() {
  static PangoFontMap* map = [] {
    // Before the font map exists: its set-up reads the current configuration,
    // or the system's whole one when there is none. A configuration the
    // environment names is the user's choice and stays.
    if (!std::getenv("FONTCONFIG_FILE") && !std::getenv("FONTCONFIG_PATH")) {
      if (FcConfig* config = makeFontConfig()) {
        FcConfigSetCurrent(config);
        FcConfigDestroy(config);  // the current configuration holds its own reference
      } else {
        ns::Log("Font: own font set-up failed, using the system's");
      }
    }
    PangoFontMap* m = pango_cairo_font_map_new();
    pango_cairo_font_map_set_resolution(PANGO_CAIRO_FONT_MAP(m), 72.0);
    return m;
  }();
  return map;
}

void configureContext(PangoContext* context) {
  static cairo_font_options_t* options = [] {
    cairo_font_options_t* o = cairo_font_options_create();
    cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_GRAY);
    return o;
  }();
  pango_cairo_context_set_font_options(context, options);
  pango_cairo_context_set_resolution(context, 72.0);
  pango_context_set_round_glyph_positions(context, FALSE);
}

static PangoContext* measureContext() {
  static PangoContext* context = [] {
    PangoContext* c = pango_font_map_create_context(fontMap());
    configureContext(c);
    return c;
  }();
  return context;
}

static std::atomic<std::size_t> gLongestLaidOut{0};

std::size_t longestLaidOutText() { return gLongestLaidOut.load(); }
void resetLongestLaidOutText() { gLongestLaidOut.store(0); }

PangoLayout* makeLayout(PangoContext* context, std::string_view text, const Font& font, float width, LineBreakMode mode,
                        int maxLines, TextAlignment alignment) {
  for (std::size_t longest = gLongestLaidOut.load(); text.size() > longest;)
    if (gLongestLaidOut.compare_exchange_weak(longest, text.size())) break;
  PangoLayout* layout = pango_layout_new(context);
  PangoFontDescription* desc = pango_font_description_from_string(font.familyName().c_str());
  pango_font_description_set_weight(desc, font.isBold() ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(desc, font.isOblique() ? PANGO_STYLE_OBLIQUE : PANGO_STYLE_NORMAL);
  pango_font_description_set_absolute_size(desc, font.pointSize() * PANGO_SCALE);
  pango_layout_set_font_description(layout, desc);
  pango_font_description_free(desc);
  pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
  // A word broken to fit is shown as it is written: an inserted hyphen would read as part of an address
  // or a name.
  PangoAttrList* attrs = pango_attr_list_new();
  pango_attr_list_insert(attrs, pango_attr_insert_hyphens_new(FALSE));
  pango_layout_set_attributes(layout, attrs);
  pango_attr_list_unref(attrs);
  if (width > 0) {
    pango_layout_set_width(layout, static_cast<int>(std::lround(width * PANGO_SCALE)));
    pango_layout_set_wrap(layout, mode == kLineBreakModeCharacterWrap ? PANGO_WRAP_CHAR : PANGO_WRAP_WORD_CHAR);
    PangoEllipsizeMode ellipsize = mode == kLineBreakModeHeadTruncation     ? PANGO_ELLIPSIZE_START
                                   : mode == kLineBreakModeTailTruncation   ? PANGO_ELLIPSIZE_END
                                   : mode == kLineBreakModeMiddleTruncation ? PANGO_ELLIPSIZE_MIDDLE
                                                                            : PANGO_ELLIPSIZE_NONE;
    if (ellipsize != PANGO_ELLIPSIZE_NONE && maxLines > 0) {
      pango_layout_set_ellipsize(layout, ellipsize);
      pango_layout_set_height(layout, -maxLines);
    }
    pango_layout_set_alignment(layout, alignment == kTextAlignmentCenter  ? PANGO_ALIGN_CENTER
                                       : alignment == kTextAlignmentRight ? PANGO_ALIGN_RIGHT
                                                                          : PANGO_ALIGN_LEFT);
  }
  return layout;
}

Size measureLayout(PangoLayout* layout, float maxHeight) {
  PangoLayoutIter* iter = pango_layout_get_iter(layout);
  float width = 0, bottom = 0;
  bool first = true;
  do {
    PangoRectangle logical;
    pango_layout_iter_get_line_extents(iter, nullptr, &logical);
    float lineBottom = static_cast<float>(logical.y + logical.height) / PANGO_SCALE;
    if (!first && maxHeight > 0 && lineBottom > maxHeight + 0.01f) break;
    first = false;
    bottom = lineBottom;
    // Alignment shifts lines inside the layout width; the text's own width is what counts.
    PangoRectangle lineLogical;
    pango_layout_line_get_extents(pango_layout_iter_get_line_readonly(iter), nullptr, &lineLogical);
    width = std::max(width, static_cast<float>(lineLogical.width) / PANGO_SCALE);
  } while (pango_layout_iter_next_line(iter));
  pango_layout_iter_free(iter);
  return {std::ceil(width - 0.001f), std::ceil(bottom - 0.001f)};
}

namespace {

bool continuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The character boundary at or before i.
std::size_t boundaryAtOrBefore(std::string_view t, std::size_t i) {
  if (i >= t.size()) return t.size();
  while (i > 0 && continuationByte(t[i])) --i;
  return i;
}

// The paragraph from `from`, looked for up to `limit`: where it ends and where the
// next one starts (both `limit` when it goes on past it, t.size() for the last).
// Line and paragraph separators end one as newlines do.
struct Paragraph {
  std::size_t end, next;
};
Paragraph paragraphFrom(std::string_view t, std::size_t from, std::size_t limit) {
  limit = std::min(limit, t.size());
  for (std::size_t i = from; i < limit; ++i) {
    const auto c = static_cast<unsigned char>(t[i]);
    if (c == '\n') return {i, i + 1};
    if (c == '\r') return {i, i + 1 < t.size() && t[i + 1] == '\n' ? i + 2 : i + 1};
    if (c == 0xE2 && i + 2 < t.size() && static_cast<unsigned char>(t[i + 1]) == 0x80 &&
        (static_cast<unsigned char>(t[i + 2]) == 0xA8 || static_cast<unsigned char>(t[i + 2]) == 0xA9))
      return {i, i + 3};
  }
  return {limit, limit};
}

// Bytes kept past the point where a prefix covers its box, so that shaping at the
// cut never reaches what shows.
constexpr std::size_t kCutMarginBytes = 64;

// How far a long paragraph is laid out.
struct ParagraphCut {
  std::size_t length;  // bytes of the paragraph kept
  float height;        // at most the height it takes in the real layout
  bool fillsBox;       // nothing after it shows
};

// Lays out ever longer prefixes of paragraph p, without ellipsis, until one covers
// what the box shows of it: lines down past `room` points or past `lines` lines (0:
// any) where wrapped (ellipsizedLines > 0: more than that many, all the paragraph
// then shows), or wider than lineWidth on an open line.
ParagraphCut cutParagraph(PangoContext* context, std::string_view p, const Font& font, float width, int ellipsizedLines,
                          float room, int lines, float lineWidth, std::size_t budget, LineBreakMode mode) {
  const LineBreakMode wrap = width <= 0                            ? kLineBreakModeClip
                             : mode == kLineBreakModeCharacterWrap ? mode
                                                                   : kLineBreakModeWordWrap;
  float height = 0;
  for (std::size_t want = kShortTextBytes;; want *= 2) {
    const bool lastTry = want >= budget;
    const std::size_t cut = boundaryAtOrBefore(p, std::min(want, budget));
    if (cut >= p.size()) return {p.size(), height, false};
    PangoLayout* layout = makeLayout(context, p.substr(0, cut), font, width, wrap, 0, kTextAlignmentLeft);
    const int count = pango_layout_get_line_count(layout);
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    float lastTop = 0, widest = 0, shownBottom = 0;
    int index = 0;
    do {
      PangoRectangle logical;
      pango_layout_iter_get_line_extents(iter, nullptr, &logical);
      lastTop = static_cast<float>(logical.y) / PANGO_SCALE;
      widest = std::max(widest, static_cast<float>(logical.width) / PANGO_SCALE);
      if (ellipsizedLines <= 0 || index < ellipsizedLines)
        shownBottom = static_cast<float>(logical.y + logical.height) / PANGO_SCALE;
      ++index;
    } while (pango_layout_iter_next_line(iter));
    pango_layout_iter_free(iter);
    g_object_unref(layout);
    height = shownBottom;
    bool covered, fills;
    if (width <= 0) {
      covered = widest > lineWidth + 2 * font.pointSize();
      fills = false;
    } else if (ellipsizedLines > 0 && count >= ellipsizedLines + 2) {
      covered = true;
      fills = false;
    } else {
      covered = lastTop >= room || (lines > 0 && count > lines);
      fills = covered;
    }
    if (covered) return {std::min(p.size(), boundaryAtOrBefore(p, cut + kCutMarginBytes)), height, fills};
    if (lastTry) return {cut, height, true};
  }
}

}  // namespace

std::optional<std::string> shownText(std::string_view text, const Font& font, float width, float maxHeight,
                                     LineBreakMode mode, int maxLines, int lineCap, float lineWidthCap) {
  if (text.size() <= kShortTextBytes) return std::nullopt;
  const bool truncating = mode == kLineBreakModeHeadTruncation || mode == kLineBreakModeTailTruncation ||
                          mode == kLineBreakModeMiddleTruncation;
  const int ellipsizedLines = truncating && width > 0 && maxLines > 0 ? maxLines : 0;
  const bool keepsEnd = ellipsizedLines > 0 && mode != kLineBreakModeTailTruncation;
  const float boxHeight = maxHeight > 0 ? std::min(maxHeight, kMaxTextExtent) : kMaxTextExtent;
  const float lineWidth = lineWidthCap > 0 ? std::min(lineWidthCap, kMaxTextExtent) : kMaxTextExtent;
  // A line is never lower than half the font's: paragraphs left whole count that much.
  const float leastLine = font.lineHeight() / 2;
  std::string shown;
  bool cut = false;
  float y = 0;
  int linesLeft = lineCap;
  const auto boxFull = [&] {
    return y >= boxHeight || (lineCap > 0 && linesLeft <= 0) || shown.size() >= kMaxShownTextBytes;
  };
  std::size_t from = 0;
  while (from < text.size()) {
    if (boxFull()) {
      cut = true;
      break;
    }
    // Where a paragraph goes on past what may be laid out of it, its end is looked for
    // only when more shows below it (head and middle truncation keep that end).
    const std::size_t budget = kMaxShownTextBytes - shown.size();
    Paragraph paragraph =
        paragraphFrom(text, from, keepsEnd ? text.size() : from + budget + kCutMarginBytes + kShortTextBytes);
    const bool open = paragraph.end == paragraph.next && paragraph.end < text.size();
    const std::string_view p = text.substr(from, paragraph.end - from);
    if (p.size() <= kShortTextBytes) {
      shown.append(text.substr(from, paragraph.next - from));
      y += leastLine;
      --linesLeft;
      from = paragraph.next;
      continue;
    }
    const ParagraphCut c = cutParagraph(measureContext(), p, font, width, ellipsizedLines, boxHeight - y,
                                        lineCap > 0 ? linesLeft : 0, lineWidth, budget, mode);
    std::size_t keep = c.length;
    if (keepsEnd && 2 * keep >= p.size()) keep = p.size();
    shown.append(p.substr(0, keep));
    if (keep < p.size() || open) {
      cut = true;
      if (keepsEnd && keep < p.size()) {
        // The end the truncation keeps, as long as the start kept.
        std::size_t start = p.size() - keep;
        while (start < p.size() && continuationByte(p[start])) ++start;
        shown.append(p.substr(start));
      }
    }
    y += std::max(c.height, leastLine);
    --linesLeft;
    if (c.fillsBox || boxFull()) {
      cut = cut || paragraph.next < text.size();
      break;
    }
    if (open) paragraph = paragraphFrom(text, paragraph.end, text.size());
    shown.append(text.substr(paragraph.end, paragraph.next - paragraph.end));
    from = paragraph.next;
  }
  if (!cut) return std::nullopt;
  return shown;
}

// Screens measure the same few labels again at every layout; laying text out
// costs far more than looking its size up. Bounded: emptied when full.
class MeasureCache {
 public:
  std::optional<Size> find(const std::string& key) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = sizes_.find(key);
    if (it == sizes_.end()) return std::nullopt;
    return it->second;
  }
  void put(std::string key, Size size) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (sizes_.size() >= kMaxEntries) sizes_.clear();
    sizes_.emplace(std::move(key), size);
  }

 private:
  static constexpr std::size_t kMaxEntries = 4096;
  std::mutex mutex_;
  std::unordered_map<std::string, Size> sizes_;
};

// lineWidthCap: on unbounded lines the caller needs widths only up to that (<= 0: any).
static Size measure(const std::string& text, const Font& font, float width, float maxHeight, LineBreakMode mode,
                    int maxLines, float lineWidthCap = 0) {
  // A long text is laid out as far as it shows; its answers are not kept.
  if (text.size() > kShortTextBytes) {
    const std::optional<std::string> shown =
        shownText(text, font, width, maxHeight, mode, maxLines, 0, width > 0 ? 0 : lineWidthCap);
    PangoLayout* layout =
        makeLayout(measureContext(), shown ? *shown : text, font, width, mode, maxLines, kTextAlignmentLeft);
    Size s = measureLayout(layout, !shown          ? maxHeight
                                   : maxHeight > 0 ? std::min(maxHeight, kMaxTextExtent)
                                                   : kMaxTextExtent);
    g_object_unref(layout);
    if (shown) s.width = std::min(s.width, kMaxTextExtent);
    return s;
  }
  static MeasureCache* cache = new MeasureCache();  // never destroyed: measuring may go on at exit
  // Everything the layout depends on, then the text.
  std::string key;
  key.reserve(32 + font.familyName().size() + text.size());
  const auto append = [&key](const auto& value) { key.append(reinterpret_cast<const char*>(&value), sizeof value); };
  append(font.pointSize());
  append(width);
  append(maxHeight);
  append(static_cast<int>(mode));
  append(maxLines);
  key += font.isBold() ? 'b' : '-';
  key += font.isOblique() ? 'o' : '-';
  key += font.familyName();
  key += '\0';
  key += text;
  if (std::optional<Size> known = cache->find(key)) return *known;
  PangoLayout* layout = makeLayout(measureContext(), text, font, width, mode, maxLines, kTextAlignmentLeft);
  Size s = measureLayout(layout, maxHeight);
  g_object_unref(layout);
  cache->put(std::move(key), s);
  return s;
}

}  // namespace detail

Font::Font(std::string name, float size) : name_(std::move(name)), size_(size), family_("DejaVu Sans") {
  if (name_ == "System" || name_ == "Arial") {
  } else if (name_ == "System-Bold" || name_ == "Helvetica-Bold" || name_ == "HelveticaNeue-Bold") {
    bold_ = true;
  } else if (name_ == "System-Italic" || name_ == "Helvetica-Oblique") {
    oblique_ = true;
  } else if (name_ == "Helvetica-BoldOblique") {
    bold_ = oblique_ = true;
  } else {
    static std::mutex mutex;
    static std::set<std::string> logged;
    std::lock_guard<std::mutex> lock(mutex);
    if (logged.insert(name_).second) ns::Log("Font: no face for \"%@\", using DejaVu Sans", name_);
  }
}

std::string Font::pangoDescription() const {
  std::string s = family_;
  if (bold_) s += " Bold";
  if (oblique_) s += " Oblique";
  return s + " " + std::to_string(static_cast<int>(std::lround(size_))) + "px";
}

static PangoFontMetrics* metricsFor(const Font& font) {
  PangoLayout* layout =
      detail::makeLayout(detail::measureContext(), "", font, 0, kLineBreakModeClip, 1, kTextAlignmentLeft);
  const PangoFontDescription* desc = pango_layout_get_font_description(layout);
  PangoFontMetrics* metrics = pango_context_get_metrics(detail::measureContext(), desc, nullptr);
  g_object_unref(layout);
  return metrics;
}

float Font::ascender() const {
  PangoFontMetrics* m = metricsFor(*this);
  float v = static_cast<float>(pango_font_metrics_get_ascent(m)) / PANGO_SCALE;
  pango_font_metrics_unref(m);
  return v;
}

float Font::descender() const {
  PangoFontMetrics* m = metricsFor(*this);
  float v = -static_cast<float>(pango_font_metrics_get_descent(m)) / PANGO_SCALE;
  pango_font_metrics_unref(m);
  return v;
}

float Font::lineHeight() const { return detail::measure("", *this, 0, 0, kLineBreakModeClip, 1).height; }

Size sizeWithFont(const std::string& text, const Font& font) {
  return detail::measure(text, font, 0, 0, kLineBreakModeClip, 1);
}

Size sizeWithFont_forWidth_lineBreakMode(const std::string& text, const Font& font, float width, LineBreakMode) {
  // One line: the text is never wrapped, only cut or truncated to the width.
  Size s = detail::measure(text, font, 0, 0, kLineBreakModeClip, 1, width);
  return {std::min(s.width, std::ceil(width)), s.height};
}

Size sizeWithFont_constrainedToSize(const std::string& text, const Font& font, const Size& size) {
  return sizeWithFont_constrainedToSize_lineBreakMode(text, font, size, kLineBreakModeWordWrap);
}

Size sizeWithFont_constrainedToSize_lineBreakMode(const std::string& text, const Font& font, const Size& size,
                                                  LineBreakMode mode) {
  LineBreakMode wrap = mode == kLineBreakModeCharacterWrap ? mode : kLineBreakModeWordWrap;
  Size s = detail::measure(text, font, size.width, size.height, wrap, 0);
  return {std::min(s.width, std::ceil(size.width)), s.height};
}

Size sizeWithFont_minFontSize_actualFontSize_forWidth_lineBreakMode(const std::string& text, const Font& font,
                                                                    float minFontSize, float* actualFontSize,
                                                                    float width, LineBreakMode mode) {
  // Whether the text fits needs its width only up to a little past the width.
  const auto measureAt = [&](float pointSize) {
    return detail::measure(text, font.fontWithSize(pointSize), 0, 0, kLineBreakModeClip, 1, width + 1);
  };
  float size = font.pointSize();
  Size s = measureAt(size);
  while (s.width > width && size - 1 >= minFontSize) {
    size -= 1;
    s = measureAt(size);
  }
  if (actualFontSize) *actualFontSize = size;
  if (s.width > width) s = sizeWithFont_forWidth_lineBreakMode(text, font.fontWithSize(size), width, mode);
  return s;
}

}  // namespace gfx
