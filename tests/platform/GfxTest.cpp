/*
 * Checks the drawing layer from two sides: a recording context whose operations are compared as
 * text, and a Cairo context whose pixels are read back. Between them come tests of font choice,
 * text measurement, the shortening of very long texts, image loading and the stack of current
 * contexts. Text tests often build a Pango layout by hand through gfx::detail and hold the public
 * functions to it. The images directory, the context stack and the record of the longest text laid
 * out are shared state, so the fixture or the test itself resets them.
 */
#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "gfx/CairoContext.h"
#include "gfx/Font.h"
#include "gfx/Image.h"
#include "gfx/PangoText.h"
#include "gfx/RecordingContext.h"

namespace KELVO_FILE_NS {

// An ASSERT that fails returns at once and skips the rest of its test. Clearing the directory and
// emptying the context stack here keeps such a test from handing its state to the next one.
class GfxTest : public ::testing::Test {
 protected:
  void TearDown() override {
    gfx::Image::setImagesDirectory("");
    while (gfx::currentContext()) gfx::popContext();
  }
};

// The tolerance is per channel and strict: 0.02 is about 5 steps of an 8-bit channel, enough for
// rounding but not for a wrong colour.
bool near(const gfx::Color& c, float r, float g, float b, float a, float tol = 0.02f) {
  return std::fabs(c.r - r) < tol && std::fabs(c.g - g) < tol && std::fabs(c.b - b) < tol && std::fabs(c.a - a) < tol;
}

// `unit` repeated to about `bytes` bytes, in whole units.
std::string repeated(const std::string& unit, std::size_t bytes) {
  // Whole units mean a multi-byte character is never split and the result may fall short of
  // `bytes`: 26 letters into 1048576 bytes go 40329 times, giving 1048554. The unit must not be
  // empty, or the loop would not end.
  std::string text;
  text.reserve(bytes);
  while (text.size() + unit.size() <= bytes) text += unit;
  return text;
}

// Every pixel of what `draw` paints into a 240 x 60 picture.
std::vector<gfx::Color> pixelsOf(const std::function<void(gfx::Context&)>& draw) {
  // At scale 1 a point is a pixel, so the result holds 240 x 60 = 14400 colours, row by row. Two
  // pictures are then equal exactly when their vectors are.
  gfx::CairoContext context({240, 60}, 1);
  draw(context);
  std::vector<gfx::Color> pixels;
  for (int y = 0; y < context.pixelHeight(); ++y)
    for (int x = 0; x < context.pixelWidth(); ++x) pixels.push_back(context.pixelAt(x, y));
  return pixels;
}

TEST_F(GfxTest, RecordingWritesOneLinePerOperationWithPaintState) {
  gfx::RecordingContext rc;
  rc.saveGState();
  rc.translateCTM(5, 6);
  rc.beginPath();
  rc.moveToPoint(10, 20);
  rc.addQuadCurveToPoint(12, 22, 14, 20);
  rc.addLineToPoint(0.5f, 1.0f / 3);
  // Setting a colour, width, dash or cap writes no line of its own. The values in force show up on
  // the line of the stroke or fill that uses them, which is why the expected text has a single
  // stroke line for four setters.
  rc.setStrokeColorWithColor(gfx::Color::redColor());
  rc.setLineWidth(3);
  float dash[] = {3, 3};
  rc.setLineDash(0, dash, 2);
  rc.setLineCap(gfx::kLineCapRound);
  rc.strokePath();
  // A count of 0 ends the dashing. Like the other setters it leaves no trace in the text.
  rc.setLineDash(0, nullptr, 0);
  rc.setRGBFillColor(0, 0, 1, 0.5f);
  rc.fillRect(gfx::RectMake(1, 2, 3, 4));
  rc.restoreGState();
  rc.restoreGState();  // unbalanced: logged, recorded, state unchanged
  EXPECT_EQ(rc.text(),
            "save\ntranslate 5 6\nbeginPath\nmoveTo 10 20\nquadTo 12 22 14 20\nlineTo 0.5 0.333\n"
            "stroke rgba(1,0,0,1) w=3 dash=[3,3] cap=round\nfillRect 1 2 3 4 rgba(0,0,1,0.5)\nrestore\nrestore\n");
  // Width 3 and the translation were set after the save, so the first restore takes both back to
  // their defaults, and the second must not disturb them.
  EXPECT_EQ(rc.state().lineWidth, 1);
  EXPECT_TRUE(rc.state().ctm.isIdentity());
}

TEST_F(GfxTest, RecordingGradientImageTextAndShadow) {
  gfx::RecordingContext rc;
  gfx::Gradient g({gfx::Color::blackColor(), gfx::Color::whiteColor()});
  // Only the flag for the far end is passed, so the line ends in extendEnd alone. The gradient is
  // given no locations, and its two colours land at 0 and 1.
  rc.drawLinearGradient(g, {0, 0}, {0, 10}, gfx::kGradientDrawsAfterEndLocation);
  rc.setShadowWithColor({0, 1}, 2, gfx::Color::whiteColor());
  rc.drawTextAtPoint("Hi", {1, 2}, gfx::Font::boldSystemFontOfSize(12));
  EXPECT_EQ(rc.lines().at(0), "linearGradient 0 0 0 10 [0:rgba(0,0,0,1),1:rgba(1,1,1,1)] extendEnd");
  // Unlike the paint setters, a shadow is recorded as a line when it is set.
  EXPECT_EQ(rc.lines().at(1), "shadow 0 1 blur=2 rgba(1,1,1,1)");
  EXPECT_EQ(rc.lines().at(2), "text \"Hi\" at 1 2 DejaVu Sans Bold 12px rgba(0,0,0,1)");
}

// Bold and oblique are carried over from the requested name, while the family becomes DejaVu Sans,
// also for a name that matches no face. The size passes through unchanged, in pixels.
TEST_F(GfxTest, FontNamesMapOntoDejaVuFaces) {
  struct Case {
    gfx::Font font;
    const char* description;
  } cases[] = {
      {gfx::Font::systemFontOfSize(17), "DejaVu Sans 17px"},
      {gfx::Font::boldSystemFontOfSize(18), "DejaVu Sans Bold 18px"},
      {gfx::Font::italicSystemFontOfSize(10), "DejaVu Sans Oblique 10px"},
      {gfx::Font::fontWithName_size("Helvetica-Bold", 20), "DejaVu Sans Bold 20px"},
      {gfx::Font::fontWithName_size("HelveticaNeue-Bold", 20), "DejaVu Sans Bold 20px"},
      {gfx::Font::fontWithName_size("Helvetica-Oblique", 9), "DejaVu Sans Oblique 9px"},
      {gfx::Font::fontWithName_size("Helvetica-BoldOblique", 9), "DejaVu Sans Bold Oblique 9px"},
      {gfx::Font::fontWithName_size("Arial", 14), "DejaVu Sans 14px"},
      {gfx::Font::fontWithName_size("Nonexistent-Face", 14), "DejaVu Sans 14px"},
  };
  for (auto& c : cases) EXPECT_EQ(c.font.pangoDescription(), c.description) << c.font.fontName();
}

TEST_F(GfxTest, MeasurementGrowsWithTextAndWrapsWithinWidth) {
  auto font = gfx::Font::systemFontOfSize(17);
  gfx::Size one = gfx::sizeWithFont("Kelvo", font);
  gfx::Size two = gfx::sizeWithFont("Kelvo Kelvo", font);
  EXPECT_GT(one.width, 20);
  EXPECT_GT(two.width, one.width * 1.8f);
  // Heights come out as whole pixels, which lets the checks below multiply a line's height and
  // compare exactly.
  EXPECT_EQ(one.height, std::ceil(one.height));
  EXPECT_GE(one.height, 17);
  EXPECT_LE(one.height, 24);
  EXPECT_GT(gfx::sizeWithFont("Kelvo", gfx::Font::boldSystemFontOfSize(17)).width, one.width);

  std::string words = "one two three four five six seven eight nine ten";
  gfx::Size wrapped = gfx::sizeWithFont_constrainedToSize(words, font, {100, 1000});
  EXPECT_LE(wrapped.width, 100);
  EXPECT_GE(wrapped.height, 3 * one.height);
  // The height limit keeps whole lines only, and at least one.
  gfx::Size cut = gfx::sizeWithFont_constrainedToSize(words, font, {100, one.height * 2 + 1});
  // The limit is two lines plus one pixel, too little for a third line, so the odd pixel is
  // dropped from the answer.
  EXPECT_EQ(cut.height, 2 * one.height);
  // One pixel is less than any line, yet the first line is still counted in full.
  EXPECT_EQ(gfx::sizeWithFont_constrainedToSize(words, font, {100, 1}).height, one.height);

  // The ten words do not fit 150 at size 17, so the font is shrunk, but not below the minimum of
  // 8. The size settled on comes back through the pointer.
  float actual = 0;
  gfx::sizeWithFont_minFontSize_actualFontSize_forWidth_lineBreakMode(words, font, 8, &actual, 150,
                                                                      gfx::kLineBreakModeTailTruncation);
  EXPECT_LT(actual, 17);
  EXPECT_GE(actual, 8);
}

// A word too long for its line breaks where it must, with nothing added: the glyphs laid out are the text's own.
// Characters DejaVu lacks (emoji in a route's name) are drawn from the fallback face, at the text's size, in
// every face the screens use: none is left as a box of its hex code.
TEST_F(GfxTest, EmojiInANameComeFromTheFallbackFaceAtTheTextsSize) {
  // The second emoji is a sequence held together by U+200D and ended by U+FE0F. These marks must
  // not turn up as unknown glyphs either.
  const std::string name = "Loop \U0001F3D4 \U0001F6B4\u200D\u2640\uFE0F";
  PangoContext* context = pango_font_map_create_context(gfx::detail::fontMap());
  gfx::detail::configureContext(context);
  for (const gfx::Font& font :
       {gfx::Font::systemFontOfSize(17), gfx::Font::boldSystemFontOfSize(24), gfx::Font::italicSystemFontOfSize(12)}) {
    SCOPED_TRACE(font.pangoDescription());
    PangoLayout* layout =
        gfx::detail::makeLayout(context, name, font, 0, gfx::kLineBreakModeWordWrap, 0, gfx::kTextAlignmentLeft);
    EXPECT_EQ(pango_layout_get_unknown_glyphs_count(layout), 0);
    std::vector<std::string> families;
    // The runs belong to the layout and are only read. The description is a new object for each
    // run, so it is freed here, after its family name has been copied into the vector.
    for (GSList* run = pango_layout_get_line_readonly(layout, 0)->runs; run; run = run->next) {
      PangoFontDescription* d = pango_font_describe(static_cast<PangoGlyphItem*>(run->data)->item->analysis.font);
      families.push_back(pango_font_description_get_family(d));
      pango_font_description_free(d);
    }
    EXPECT_NE(std::find(families.begin(), families.end(), "Symbola"), families.end());
    PangoRectangle ink{}, logical{};
    pango_layout_get_pixel_extents(layout, &ink, &logical);
    // For size 17 the ink must stay under 34 pixels. A bitmap face that ignores the requested size
    // would stand out well above that.
    EXPECT_LT(ink.height, 2 * font.pointSize()) << "a face of bitmaps drawn at their own size";
    g_object_unref(layout);
  }
  g_object_unref(context);
}

// A name in Japanese, Chinese or Korean is drawn with its own glyphs in every face the screens use, from the
// fallback faces the setup installs: none is left as a box of its hex code.
TEST_F(GfxTest, ANameInJapaneseChineseOrKoreanIsDrawnWithItsGlyphs) {
  PangoContext* context = pango_font_map_create_context(gfx::detail::fontMap());
  gfx::detail::configureContext(context);
  // Each name is tried in all three faces, because a fallback found for the regular face need not
  // be found for the bold or oblique one. The trace names the pair that failed.
  for (const std::string name : {"\u6771\u4EAC\u6E7E\u5CB8\u30EB\u30FC\u30C8\u3072\u3089\u304C\u306A",
                                 "\u5317\u4EAC\u73AF\u7EBF \u81FA\u5317", "\uD55C\uAC15 \uC790\uC804\uAC70\uAE38"}) {
    for (const gfx::Font& font : {gfx::Font::systemFontOfSize(17), gfx::Font::boldSystemFontOfSize(24),
                                  gfx::Font::italicSystemFontOfSize(12)}) {
      SCOPED_TRACE(name + " " + font.pangoDescription());
      PangoLayout* layout =
          gfx::detail::makeLayout(context, name, font, 0, gfx::kLineBreakModeWordWrap, 0, gfx::kTextAlignmentLeft);
      // Pango counts a character here when no installed face has a glyph for it, so 0 means that
      // none was drawn as a hex box.
      EXPECT_EQ(pango_layout_get_unknown_glyphs_count(layout), 0);
      PangoRectangle ink{}, logical{};
      pango_layout_get_pixel_extents(layout, &ink, &logical);
      EXPECT_LT(ink.height, 2 * font.pointSize());
      g_object_unref(layout);
    }
  }
  g_object_unref(context);
}

TEST_F(GfxTest, AWordBrokenToFitGetsNoHyphen) {
  const std::string address = "no-reply@share.kelvo.invalid";
  PangoContext* context = pango_font_map_create_context(gfx::detail::fontMap());
  gfx::detail::configureContext(context);
  // Both modes have to break inside the word, since the address has no blank to wrap at.
  for (gfx::LineBreakMode mode : {gfx::kLineBreakModeWordWrap, gfx::kLineBreakModeCharacterWrap}) {
    PangoLayout* layout = gfx::detail::makeLayout(context, address, gfx::Font::systemFontOfSize(17), 70, mode, 0,
                                                  gfx::kTextAlignmentLeft);
    // Without real breaks the glyph count below would prove nothing, so the narrow width of 70
    // must give at least three lines.
    EXPECT_GT(pango_layout_get_line_count(layout), 2);
    int glyphs = 0;
    for (GSList* line = pango_layout_get_lines_readonly(layout); line; line = line->next)
      for (GSList* run = static_cast<PangoLayoutLine*>(line->data)->runs; run; run = run->next)
        glyphs += static_cast<PangoGlyphItem*>(run->data)->glyphs->num_glyphs;
    // The address is 28 ASCII characters, one byte and one glyph each. A hyphen put in at a break
    // would push the sum above 28.
    EXPECT_EQ(glyphs, static_cast<int>(address.size())) << "mode " << mode;
    g_object_unref(layout);
  }
  g_object_unref(context);
}

// Sizes are remembered: every answer, first or repeated, must be the one a
// fresh layout gives for that text, face, size and constraint.
TEST_F(GfxTest, RepeatedMeasurementsAnswerAsAFreshLayoutDoes) {
  const std::string words = "one two three four five six seven eight nine ten";
  struct Case {
    std::string text;
    gfx::Font font;
    float width, maxHeight;
  };
  // Neighbouring cases differ in one thing: face, size, a trailing blank, the width or the height
  // limit. An answer remembered under a key that left one of these out would be handed to the
  // wrong case.
  const Case cases[] = {
      {"Kelvo", gfx::Font::systemFontOfSize(17), 0, 0},
      {"Kelvo", gfx::Font::boldSystemFontOfSize(17), 0, 0},
      {"Kelvo", gfx::Font::italicSystemFontOfSize(17), 0, 0},
      {"Kelvo", gfx::Font::systemFontOfSize(30), 0, 0},
      {"Kelvo ", gfx::Font::systemFontOfSize(17), 0, 0},
      {words, gfx::Font::systemFontOfSize(17), 100, 1000},
      {words, gfx::Font::systemFontOfSize(17), 300, 1000},
      {words, gfx::Font::systemFontOfSize(17), 100, 45},
      {"", gfx::Font::systemFontOfSize(17), 0, 0},
  };
  // Builds the reference answer with a new context and layout on each call. A width of 0 stands
  // for the unconstrained measurement, which is one clipped line; otherwise the words wrap over as
  // many lines as needed.
  const auto fresh = [](const Case& c) {
    PangoContext* context = pango_font_map_create_context(gfx::detail::fontMap());
    gfx::detail::configureContext(context);
    PangoLayout* layout = gfx::detail::makeLayout(context, c.text, c.font, c.width,
                                                  c.width > 0 ? gfx::kLineBreakModeWordWrap : gfx::kLineBreakModeClip,
                                                  c.width > 0 ? 0 : 1, gfx::kTextAlignmentLeft);
    gfx::Size s = gfx::detail::measureLayout(layout, c.maxHeight);
    g_object_unref(layout);
    g_object_unref(context);
    // A constrained size is never wider than its box, rounded up to a whole pixel, so the same cap
    // is put on the reference before comparing.
    return c.width > 0 ? gfx::Size{std::min(s.width, std::ceil(c.width)), s.height} : s;
  };
  const auto measured = [](const Case& c) {
    return c.width > 0 ? gfx::sizeWithFont_constrainedToSize(c.text, c.font, {c.width, c.maxHeight})
                       : gfx::sizeWithFont(c.text, c.font);
  };
  // The second round asks for sizes that the first has already produced, after all the other cases
  // have been measured in between.
  for (int round = 0; round < 2; ++round) {
    for (const Case& c : cases) {
      const gfx::Size want = fresh(c), got = measured(c);
      EXPECT_EQ(got.width, want.width) << "round " << round << ": \"" << c.text << "\" " << c.font.pangoDescription()
                                       << " within " << c.width << " x " << c.maxHeight;
      EXPECT_EQ(got.height, want.height) << "round " << round << ": \"" << c.text << "\" " << c.font.pangoDescription()
                                         << " within " << c.width << " x " << c.maxHeight;
    }
  }
  // The cases differ from one another, so a mixed-up answer would show.
  EXPECT_NE(measured(cases[0]).width, measured(cases[1]).width);
  // The same words take more lines at width 100 than at 300, and at width 100 a limit of 45 cuts
  // off lines that 1000 lets through.
  EXPECT_NE(measured(cases[5]).height, measured(cases[6]).height);
  EXPECT_NE(measured(cases[5]).height, measured(cases[7]).height);
}

// A text far longer than its box is laid out only as far as the box shows it: the
// pixels and sizes are those of its start (its end too where head truncation keeps
// that), and pango is never handed the whole text.
TEST_F(GfxTest, LongTextsAreLaidOutOnlyAsFarAsTheyShow) {
  const gfx::Font font = gfx::Font::systemFontOfSize(16);
  // A megabyte is 256 times the bound of 4096 bytes, so laying out any large part of a text breaks
  // the bound.
  const std::size_t kMegabyte = 1 << 20, kBound = 4 * 1024;
  const std::string letters = repeated("abcdefghijklmnopqrstuvwxyz", kMegabyte);       // no blank to wrap at
  const std::string cyrillic = repeated("\u0416\u0438\u0437\u043d\u044c", kMegabyte);  // two bytes a character
  const std::string words = repeated("ride home ", kMegabyte);
  const std::string lines = repeated("one line\n", kMegabyte);
  struct Case {
    const char* what;
    // A reference, so that the megabyte is not copied for each case. The strings above must
    // outlive the array.
    const std::string& text;
    std::string same;  // what shows the same
    gfx::Rect rect;
    gfx::LineBreakMode mode;
    int maxLines;
  };
  // The 300 letters of the short version are far wider than a 200-pixel line, so what lies beyond
  // them cannot show. The Cyrillic one takes 600 bytes, that is 300 characters of two bytes. Head
  // truncation shows the end of the text, so its short version is the last 300 letters.
  const Case cases[] = {
      {"tail-truncated line",
       letters,
       letters.substr(0, 300),
       {{5, 5}, {200, 20}},
       gfx::kLineBreakModeTailTruncation,
       1},
      {"two bytes a character",
       cyrillic,
       cyrillic.substr(0, 600),
       {{5, 5}, {200, 20}},
       gfx::kLineBreakModeTailTruncation,
       1},
      {"head-truncated line",
       letters,
       letters.substr(letters.size() - 300),
       {{5, 5}, {200, 20}},
       gfx::kLineBreakModeHeadTruncation,
       1},
      {"words wrapped, truncated at the foot",
       words,
       words.substr(0, 300),
       {{5, 5}, {200, 40}},
       gfx::kLineBreakModeTailTruncation,
       0},
      {"a long word wrapped", letters, letters.substr(0, 300), {{5, 5}, {200, 40}}, gfx::kLineBreakModeWordWrap, 0},
      {"many lines", lines, lines.substr(0, 300), {{5, 5}, {200, 40}}, gfx::kLineBreakModeWordWrap, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto draw = [&c, &font](const std::string& text) {
      return pixelsOf([&](gfx::Context& context) {
        context.drawText(text, c.rect, font, c.mode, gfx::kTextAlignmentLeft, c.maxLines);
      });
    };
    // The record keeps the greatest length since the last reset. Resetting it for each case makes
    // the bound below cover this case's drawing and measuring and nothing earlier.
    gfx::detail::resetLongestLaidOutText();
    EXPECT_TRUE(draw(c.text) == draw(c.same));
    // Measuring wraps words whatever the mode, so the start is what shows there.
    const gfx::Size box = c.rect.size;
    // In the Cyrillic text 300 bytes are 30 units of ten bytes, so this cut also falls between two
    // characters.
    const std::string start = c.text.substr(0, 300);
    EXPECT_EQ(gfx::sizeWithFont_constrainedToSize_lineBreakMode(c.text, font, box, c.mode),
              gfx::sizeWithFont_constrainedToSize_lineBreakMode(start, font, box, c.mode));
    EXPECT_LE(gfx::detail::longestLaidOutText(), kBound);
  }
  // One line cut to a width: the start's width. Every paragraph counts, down to the longest extent.
  gfx::detail::resetLongestLaidOutText();
  EXPECT_EQ(
      gfx::sizeWithFont_forWidth_lineBreakMode(letters, font, 200, gfx::kLineBreakModeTailTruncation),
      gfx::sizeWithFont_forWidth_lineBreakMode(letters.substr(0, 300), font, 200, gfx::kLineBreakModeTailTruncation));
  // The text holds 116508 lines of nine bytes, so it is the extent, not the end of the text, that
  // stops the height.
  const gfx::Size allLines =
      gfx::sizeWithFont_forWidth_lineBreakMode(lines, font, 200, gfx::kLineBreakModeTailTruncation);
  const float lineHeight = gfx::sizeWithFont("one line", font).height;
  EXPECT_EQ(allLines.width, gfx::sizeWithFont("one line", font).width);
  EXPECT_LE(allLines.height, gfx::detail::kMaxTextExtent);
  // Only whole lines are counted, so the height stops short of the extent by less than one line.
  EXPECT_GT(allLines.height, gfx::detail::kMaxTextExtent - lineHeight);
  // Filling the full extent takes more text than a small box does, so the larger general limit
  // applies here instead of kBound.
  EXPECT_LE(gfx::detail::longestLaidOutText(), gfx::detail::kMaxShownTextBytes);

  // Middle truncation keeps both ends: not the tail's picture.
  gfx::detail::resetLongestLaidOutText();
  const auto truncated = [&](gfx::LineBreakMode mode) {
    return pixelsOf([&](gfx::Context& context) {
      context.drawText(letters, {{5, 5}, {200, 20}}, font, mode, gfx::kTextAlignmentLeft, 1);
    });
  };
  // Both pictures begin with the same letters. Only the middle mode also shows the last ones, so
  // equal pictures would mean that the end of the text had been lost.
  EXPECT_FALSE(truncated(gfx::kLineBreakModeMiddleTruncation) == truncated(gfx::kLineBreakModeTailTruncation));
  EXPECT_LE(gfx::detail::longestLaidOutText(), kBound);

  // An unbounded line stops at the longest extent measured.
  gfx::detail::resetLongestLaidOutText();
  // The width is exactly the extent, not merely close to it, and the height is that of a single
  // line.
  EXPECT_EQ(gfx::sizeWithFont(letters, font),
            (gfx::Size{gfx::detail::kMaxTextExtent, gfx::sizeWithFont(letters.substr(0, 300), font).height}));
  const auto atPoint = [&](const std::string& text) {
    return pixelsOf([&](gfx::Context& context) { context.drawTextAtPoint(text, {5, 5}, font); });
  };
  // The picture is 240 pixels wide and the text starts at 5, so 300 letters run past its right
  // edge and anything after them is out of sight.
  EXPECT_TRUE(atPoint(letters) == atPoint(letters.substr(0, 300)));
  EXPECT_LE(gfx::detail::longestLaidOutText(), kBound);

  // Characters without width never fill a box: what is laid out of them is still bounded.
  gfx::detail::resetLongestLaidOutText();
  // Each of these characters takes three bytes, which makes 349525 of them. Their width adds up to
  // nothing, so a search that stopped only once the box was full would go through them all.
  const std::string invisible = repeated("\u200b", kMegabyte);
  // The size itself is not checked; the call is made for the length it leaves in the record.
  gfx::sizeWithFont_forWidth_lineBreakMode(invisible, font, 200, gfx::kLineBreakModeTailTruncation);
  EXPECT_LE(gfx::detail::longestLaidOutText(), gfx::detail::kMaxShownTextBytes);
}

// Texts that are not long, or that their box shows whole, are laid out as they are.
TEST_F(GfxTest, TextsTheirBoxShowsWholeAreLaidOutWhole) {
  const gfx::Font font = gfx::Font::systemFontOfSize(16);
  // Exactly the greatest length that still counts as short: it is left whole even though it
  // overflows the box of 100 x 20.
  const std::string one = repeated("x", gfx::detail::kShortTextBytes);
  // The second argument is in bytes, not lines: 166 lines of nine bytes fit, 1494 bytes in all.
  const std::string lines = repeated("one line\n", 1500);
  // If this text counted as short, the next checks would get nullopt for that reason and say
  // nothing about the box.
  ASSERT_GT(lines.size(), gfx::detail::kShortTextBytes);
  EXPECT_EQ(gfx::detail::shownText(one, font, 100, 20, gfx::kLineBreakModeTailTruncation, 1, 1, 0), std::nullopt);
  // A height of 0 is no limit, so every line shows and there is nothing to cut, although the text
  // is long.
  EXPECT_EQ(gfx::detail::shownText(lines, font, 200, 0, gfx::kLineBreakModeWordWrap, 0, 0, 0), std::nullopt);
  // In a box of two lines they are cut, on a character boundary, after what shows.
  const auto cut = gfx::detail::shownText(lines, font, 200, 40, gfx::kLineBreakModeWordWrap, 0, 0, 0);
  ASSERT_TRUE(cut);
  // Searching backwards from position 0 can match only at the start, so this says that the cut
  // text is a prefix of the whole.
  EXPECT_EQ(lines.rfind(*cut, 0), 0u);
  // Two lines show, at nine bytes each, so fewer than 18 bytes would lose something visible.
  EXPECT_GE(cut->size(), 2 * std::string("one line\n").size());
}

TEST_F(GfxTest, CairoPaintsFillsStrokesAndClips) {
  gfx::CairoContext cc({20, 10}, 2);
  EXPECT_EQ(cc.pixelWidth(), 40);
  EXPECT_EQ(cc.pixelHeight(), 20);
  cc.setFillColorWithColor(gfx::Color::redColor());
  cc.fillRect(gfx::RectMake(0, 0, 10, 10));
  cc.saveGState();
  cc.clipToRect(gfx::RectMake(10, 0, 5, 10));
  cc.setFillColorWithColor(gfx::Color::blueColor());
  cc.fillRect(gfx::RectMake(10, 0, 10, 10));
  cc.restoreGState();
  // pixelAt counts pixels, two to a point here. Pixel 5 is at point 2.5, in the red square; 25 is
  // at 12.5, inside the clip from 10 to 15; 35 is at 17.5, which the blue fill covers but the clip
  // does not.
  EXPECT_TRUE(near(cc.pixelAt(5, 5), 1, 0, 0, 1));
  EXPECT_TRUE(near(cc.pixelAt(25, 5), 0, 0, 1, 1));
  EXPECT_TRUE(near(cc.pixelAt(35, 5), 0, 0, 0, 0));  // clipped away
  // A quadratic curve bulges towards its control point.
  gfx::CairoContext curve({20, 20}, 1);
  curve.setLineWidth(2);
  curve.moveToPoint(0, 10);
  curve.addQuadCurveToPoint(10, -10, 20, 10);
  curve.strokePath();
  // Halfway along, the curve's height is 10/4 - 10/2 + 10/4 = 0, so the stroke of width 2 covers
  // the top row. A straight line between the ends would have painted row 10 instead, which must
  // stay empty.
  EXPECT_GT(curve.pixelAt(10, 0).a, 0.3f);
  EXPECT_EQ(curve.pixelAt(10, 10).a, 0);
}

TEST_F(GfxTest, GradientExtendsOnlyWhereAsked) {
  gfx::Gradient g({gfx::Color::blackColor(), gfx::Color::whiteColor()});
  for (unsigned options :
       {0u, unsigned(gfx::kGradientDrawsBeforeStartLocation | gfx::kGradientDrawsAfterEndLocation)}) {
    gfx::CairoContext cc({30, 10}, 1);
    // The gradient runs from x = 10 to 20, so pixel 2 lies before it and pixel 27 after it. They
    // are painted only when both options are set.
    cc.drawLinearGradient(g, {10, 0}, {20, 0}, options);
    EXPECT_EQ(cc.pixelAt(2, 5).a, options ? 1.0f : 0.0f);
    EXPECT_EQ(cc.pixelAt(27, 5).a, options ? 1.0f : 0.0f);
    // The centre of pixel 15 is at 15.5, which is 0.55 of the way from black to white, hence the
    // wider tolerance of 0.1.
    EXPECT_TRUE(near(cc.pixelAt(15, 5), 0.5f, 0.5f, 0.5f, 1, 0.1f));
  }
}

TEST_F(GfxTest, ShadowPaintsBelowTheShape) {
  gfx::CairoContext cc({20, 20}, 1);
  // With no blur the shadow is the shape moved down by 5. The shape covers rows 0 to 9 and the
  // shadow 5 to 14, so row 2 is white, row 12 shows shadow alone and row 17 nothing.
  cc.setShadowWithColor({0, 5}, 0, gfx::Color::blackColor());
  cc.setFillColorWithColor(gfx::Color::whiteColor());
  cc.fillRect(gfx::RectMake(5, 0, 10, 10));
  EXPECT_TRUE(near(cc.pixelAt(10, 2), 1, 1, 1, 1));
  EXPECT_TRUE(near(cc.pixelAt(10, 12), 0, 0, 0, 1));
  EXPECT_EQ(cc.pixelAt(10, 17).a, 0);
}

TEST_F(GfxTest, ImagesLoadByNameCacheAndStretchWithCaps) {
  auto dir = std::filesystem::temp_directory_path() / "kelvo_gfx_images";
  std::filesystem::create_directories(dir);
  {
    // 5x3: red left column, green middle, blue right column.
    gfx::CairoContext src({5, 3}, 1);
    // The order matters: green fills everything, then red and blue cover two columns on each side,
    // leaving column 2 as the only green one.
    src.setFillColorWithColor(gfx::Color::greenColor());
    src.fillRect(gfx::RectMake(0, 0, 5, 3));
    src.setFillColorWithColor(gfx::Color::redColor());
    src.fillRect(gfx::RectMake(0, 0, 2, 3));
    src.setFillColorWithColor(gfx::Color::blueColor());
    src.fillRect(gfx::RectMake(3, 0, 2, 3));
    ASSERT_TRUE(src.writePNG((dir / "bar.png").string()));
    // The same 5 x 3 pixels under an @2x name: asked for as "hi", they count two to a point and
    // give a size of 2.5 x 1.5.
    ASSERT_TRUE(src.writePNG((dir / "hi@2x.png").string()));
  }
  gfx::Image::setImagesDirectory(dir.string());
  auto bar = gfx::Image::imageNamed("bar");
  ASSERT_TRUE(bar);
  EXPECT_EQ(gfx::Image::imageNamed("bar.png"), gfx::Image::imageNamed("bar.png"));
  EXPECT_EQ(bar->size(), (gfx::Size{5, 3}));
  auto hi = gfx::Image::imageNamed("hi");
  ASSERT_TRUE(hi);
  EXPECT_EQ(hi->size(), (gfx::Size{2.5f, 1.5f}));
  EXPECT_EQ(gfx::Image::imageNamed("missing"), nullptr);

  // A left cap of 2 keeps the two red columns as they are, stretches the one after them, and
  // leaves the two blue ones as the right cap. Drawn 40 wide, red takes 0 and 1, green 2 to 37 and
  // blue 38 and 39, so pixel 38 is the first blue one.
  auto stretched = bar->stretchableImageWithLeftCapWidth_topCapHeight(2, 0);
  gfx::CairoContext cc({40, 3}, 1);
  cc.drawImage(gfx::RectMake(0, 0, 40, 3), *stretched);
  EXPECT_TRUE(near(cc.pixelAt(1, 1), 1, 0, 0, 1));
  EXPECT_TRUE(near(cc.pixelAt(20, 1), 0, 1, 0, 1));
  EXPECT_TRUE(near(cc.pixelAt(38, 1), 0, 0, 1, 1));
  std::filesystem::remove_all(dir);
}

TEST_F(GfxTest, NamedImagesTakeTheirSizeFromTheHeaderAndDecodeWhenDrawn) {
  auto dir = std::filesystem::temp_directory_path() / "kelvo_gfx_lazy_images";
  // Files left by a run that stopped early would otherwise still be found by name.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  {
    gfx::CairoContext src({7, 4}, 1);
    src.setFillColorWithColor(gfx::Color::redColor());
    src.fillRect(gfx::RectMake(0, 0, 7, 4));
    ASSERT_TRUE(src.writePNG((dir / "red.png").string()));
  }
  const auto bytes = [&dir](const char* name) {
    std::ifstream in(dir / name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  // The stream is a temporary, closed at the end of the statement, so the file is complete before
  // any image is asked for. Binary mode keeps the bytes unchanged.
  const auto write = [&dir](const char* name, const std::string& data) {
    std::ofstream(dir / name, std::ios::binary) << data;
  };
  // A PNG starts with 8 bytes of signature and a 25-byte IHDR chunk. Cutting at 40 therefore keeps
  // the size, while cutting at 20 stops right after the width and loses the height.
  std::string png = bytes("red.png");
  write("cut.png", png.substr(0, 40));  // a whole header, no pixels
  // Long enough that a length check alone would let it through, so it has to be turned away for
  // its content.
  write("junk.png", "not a png at all, though long enough for a header");
  write("short.png", png.substr(0, 20));
  gfx::Image::setImagesDirectory(dir.string());

  auto red = gfx::Image::imageNamed("red");
  ASSERT_TRUE(red);
  EXPECT_EQ(red->size(), (gfx::Size{7, 4}));
  // The bytes were read when named: the file may go before the first draw.
  std::filesystem::remove(dir / "red.png");
  auto stretched = red->stretchableImageWithLeftCapWidth_topCapHeight(1, 1);
  EXPECT_EQ(stretched->size(), red->size());
  // This is the first request for pixels, made after the file was removed, so they have to come
  // from the bytes in memory.
  ASSERT_NE(stretched->surface(), nullptr);
  EXPECT_EQ(stretched->surface(), red->surface());  // one decode, shared pixels
  gfx::CairoContext cc({7, 4}, 1);
  cc.drawImage(gfx::RectMake(0, 0, 7, 4), *red);
  EXPECT_TRUE(near(cc.pixelAt(3, 2), 1, 0, 0, 1));
  EXPECT_EQ(gfx::Image::imageWithData(std::vector<std::uint8_t>(png.begin(), png.end()))->PNGRepresentation(),
            red->PNGRepresentation());

  // A good header over broken pixels: sized, but nothing to draw, and drawing it is harmless.
  auto cut = gfx::Image::imageNamed("cut");
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->size(), (gfx::Size{7, 4}));
  EXPECT_EQ(cut->surface(), nullptr);
  EXPECT_EQ(cut->PNGRepresentation(), "");
  cc.drawImage(gfx::RectMake(0, 0, 7, 4), *cut);
  // No PNG header at all: no image, as when the file is missing.
  EXPECT_EQ(gfx::Image::imageNamed("junk"), nullptr);
  EXPECT_EQ(gfx::Image::imageNamed("short"), nullptr);
  std::filesystem::remove_all(dir);
}

// The font set-up the screens use must pick the same faces, with the same
// rendering settings and fallbacks, as the system's whole configuration would,
// but for colour bitmap faces, which it leaves out.
TEST_F(GfxTest, OwnFontSetUpMatchesTheSystemsForTheFacesUsed) {
  FcConfig* own = gfx::detail::makeFontConfig();
  ASSERT_NE(own, nullptr);
  FcConfig* system = FcInitLoadConfigAndFonts();
  ASSERT_NE(system, nullptr);
  // Puts into one string all that is compared for a pattern: the file and rendering settings of
  // the best match, then the files of the fallback list in order. Any difference in choice,
  // setting or order makes the strings differ.
  const auto chosen = [](FcConfig* config, const std::string& name) {
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(name.c_str()));
    // The configuration's rules go in before the defaults, which only fill what is still unset.
    // Both steps must come before matching and sorting.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    std::string out;
    if (match) {
      FcChar8* s = FcPatternFormat(
          match,
          reinterpret_cast<const FcChar8*>("%{file}|%{index}|%{antialias}|%{hinting}|%{hintstyle}|%{lcdfilter}|"
                                           "%{rgba}|%{autohint}|%{embeddedbitmap}|%{embolden}|%{matrix}|%{pixelsize}"));
      out = reinterpret_cast<const char*>(s);
      FcStrFree(s);
      FcPatternDestroy(match);
    }
    // FcTrue trims the list, dropping fonts that add no characters to those before them. The list
    // may be null, which the loop and the clean-up both check.
    FcFontSet* sorted = FcFontSort(config, pattern, FcTrue, nullptr, &result);
    for (int i = 0; sorted && i < sorted->nfont; ++i) {
      FcBool color = FcFalse;
      // Colour faces are skipped in both configurations, as their absence from one of them is the
      // intended difference.
      if (FcPatternGetBool(sorted->fonts[i], FC_COLOR, 0, &color) == FcResultMatch && color) continue;
      FcChar8* file = nullptr;
      // The file name belongs to the pattern, so it is copied and not freed.
      if (FcPatternGetString(sorted->fonts[i], FC_FILE, 0, &file) == FcResultMatch)
        out += std::string(" ") + reinterpret_cast<const char*>(file);
    }
    if (sorted) FcFontSetDestroy(sorted);
    FcPatternDestroy(pattern);
    return out;
  };
  // Four styles at four sizes make 16 patterns, such as "DejaVu Sans:pixelsize=17:weight=200".
  for (const char* style : {"", ":weight=200", ":slant=110", ":weight=200:slant=110"}) {
    for (int pixels : {6, 12, 17, 30}) {
      std::string name = "DejaVu Sans:pixelsize=" + std::to_string(pixels) + style;
      std::string expected = chosen(system, name);
      // Two empty answers would compare equal, so the system's must first be shown to have found
      // something.
      EXPECT_NE(expected, "") << name;
      EXPECT_EQ(chosen(own, name), expected) << name;
    }
  }
  FcConfigDestroy(own);
  FcConfigDestroy(system);
}

TEST_F(GfxTest, ImageContextsStackOnTheCurrentContext) {
  gfx::RecordingContext outer;
  gfx::pushContext(outer);
  gfx::beginImageContext({4, 4}, 1);
  // If the new context were not on top, the fill below would go into the recording instead of the
  // image.
  ASSERT_NE(gfx::currentContext(), &outer);
  gfx::currentContext()->setFillColorWithColor(gfx::Color::redColor());
  gfx::currentContext()->fillRect(gfx::RectMake(0, 0, 4, 4));
  // The image has to be taken while its context is still current, before the end call uncovers
  // `outer` again.
  auto image = gfx::imageFromCurrentImageContext();
  gfx::endImageContext();
  EXPECT_EQ(gfx::currentContext(), &outer);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->size(), (gfx::Size{4, 4}));
  EXPECT_FALSE(image->PNGRepresentation().empty());
  // The stack refers to `outer`, a local object, so it is popped before the test ends.
  gfx::popContext();
  gfx::endImageContext();  // nothing to end: logged no-op
  EXPECT_EQ(gfx::currentContext(), nullptr);
}

}  // namespace KELVO_FILE_NS
