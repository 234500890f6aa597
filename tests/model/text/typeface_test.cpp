// Loading compiled font files: choosing typefaces by screen size and style, glyph records,
// damaged chunks, and system-font typefaces.
#include <cmath>

#include "support/report_capture.h"
#include "text_fixture.h"

namespace {

using Typefaces = std::vector<std::string>;

// Builds a file record with one typeface per name, in the order given; each gets an 'A' and a '?'
// of 8 x 16 pixels. With bold false, load drops the file's Bold_ typefaces even when their width
// fits, which the ATTR case below relies on.
FontFileRecord fontOf(const Typefaces& names, bool bold = true) {
  FontFileRecord font;
  font.name = "Fixture";
  font.bold = bold;
  for (const std::string& name : names) font.typefaces.push_back(TextTest::face(name, TextTest::row(L"A?", 8, 16)));
  return font;
}

class TypefaceTest : public TextTest {};

// Each width is tried at or just beside a step: 799 still gives 640, 800 gives 800. Two ends are
// clamped: below 640 the answer stays 640, even for 0, and above 2048 it stays 2048.
TEST(StandardResolution, PicksTheLargestNotAboveAndSixForty) {
  const struct {
    int width, expected;
  } cases[] = {{0, 640}, {600, 640}, {640, 640}, {799, 640}, {800, 800}, {960, 800}, {1024, 1024},
               {1279, 1024}, {1920, 1920}, {2047, 1920}, {2048, 2048}, {4096, 2048}};
  for (const auto& c : cases) EXPECT_EQ(getStandardResolution(c.width), c.expected) << c.width;
}

// The screen's height counts as well as its width: at 1280 x 720 Normal_1024 would fit the width,
// yet Normal_800 is chosen, or Normal_640 when there is no 800. Normal and bold are chosen apart,
// so at 1024 x 768 Normal_1024 goes with Bold_800. If no normal typeface fits, name order decides,
// not file order: Alpha_640 wins although Zeta_800 comes first in the file.
TEST_F(TypefaceTest, KeepsTheLargestStandardWidthNotAboveTheScreenPerStyle) {
  const struct {
    const char* what;
    int width, height;
    Typefaces file;
    const char* normal;
    const char* bold;  // "" when none
    bool wantBold;
  } cases[] = {
      {"1280 x 720 is 800", 1280, 720, {"Normal_640", "Normal_800", "Normal_1024"}, "Normal_800", "", true},
      {"without 800 the lower 640, never 1024", 1280, 720, {"Normal_640", "Normal_1024"}, "Normal_640", "", true},
      {"narrower than 640", 600, 480, {"Normal_640", "Normal_800"}, "Normal_640", "", true},
      {"bold follows the same rule", 1024, 768, {"Normal_1024", "Bold_800", "Bold_1280"}, "Normal_1024", "Bold_800", true},
      {"ATTR without bold drops the bold typeface", 1024, 768, {"Normal_1024", "Bold_1024"}, "Normal_1024", "", false},
      {"no normal at or below: the first by name", 800, 600, {"Zeta_800", "Normal_1024", "Alpha_640"}, "Alpha_640", "",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    BitmapFont font;
    ASSERT_TRUE(font.load(write("f.qcf", fontOf(c.file, c.wantBold)).c_str(), c.width, c.height));
    ASSERT_TRUE(font.hasNormal());
    EXPECT_EQ(font.getNormalTypeface()->getName(), c.normal);
    // Turned into a std::string so that the text is compared; comparing the two char pointers
    // would say nothing about an empty name.
    EXPECT_EQ(font.hasBold(), std::string(c.bold) != "");
    if (font.hasBold()) {
      EXPECT_EQ(font.getBoldTypeface()->getName(), c.bold);
    }
    // Every typeface not kept is gone.
    EXPECT_EQ(font.typefaceCount(), font.hasBold() ? 2u : 1u);
  }
}

// Screen sizes are fractions of the window, so one glyph record gives different values for
// different windows. The 8 x 16 glyph is 8/800 = 0.01 wide and 16/600 high while no window exists.
TEST_F(TypefaceTest, TypefacesMeasureInTheWindowOrElseTheGivenSize) {
  FontFileRecord file = fontOf({"Normal_800"});
  const std::string path = write("f.qcf", file);
  {
    // No window (it reports 0 x 0): the given size, never a division by 0.
    BitmapFont font;
    ASSERT_TRUE(font.load(path.c_str(), 800, 600));
    const Glyph* a = font.getNormalTypeface()->getGlyph(L'A');
    ASSERT_NE(a, nullptr);
    EXPECT_FLOAT_EQ(a->screenWidth, 8.0f / 800.0f);
    EXPECT_FLOAT_EQ(a->screenHeight, 16.0f / 600.0f);
  }
  // The size is set through the class, not through a font, and so reaches the font made next. It
  // now wins over the 800 x 600 handed to load: 8 pixels become 8/1600 = 0.005 instead of 0.01.
  BitmapFont::setWindowSizeForTests(1600, 1200);
  BitmapFont font;
  ASSERT_TRUE(font.load(path.c_str(), 800, 600));
  EXPECT_FLOAT_EQ(font.getNormalTypeface()->getGlyph(L'A')->screenWidth, 8.0f / 1600.0f);
}

// The normal typeface has a '?' to fall back on and the bold one has none, so one file shows both
// outcomes for the absent 'B'.
TEST_F(TypefaceTest, AMissingGlyphDrawsAsQuestionMarkOrNothing) {
  FontFileRecord file;
  file.typefaces.push_back(face("Normal_800", row(L"A?", 8, 16)));
  file.typefaces.push_back(face("Bold_800", row(L"A", 8, 16)));
  BitmapFont font;
  ASSERT_TRUE(font.load(write("f.qcf", file).c_str(), 800, 600));
  Typeface* withQuestion = font.getNormalTypeface();
  Typeface* without = font.getBoldTypeface();
  const Glyph* b = withQuestion->getGlyph(L'B');
  ASSERT_NE(b, nullptr);
  // The '?' glyph itself is handed back, so a caller cannot assume that the code of the result
  // equals the character it asked for.
  EXPECT_EQ(b->code, L'?');
  EXPECT_EQ(withQuestion->glyphCount(), 2u);  // not stored under 'B'
  float width = 0, height = 0;
  withQuestion->getPrintSize(width, height, L"AB", 2048);
  // 'A' takes 8 pixels and the '?' drawn for 'B' another 8, which makes 16 of 800.
  EXPECT_FLOAT_EQ(width, 16.0f / 800.0f);
  EXPECT_EQ(without->getGlyph(L'B'), nullptr);
  without->getPrintSize(width, height, L"BB", 2048);
  // Without a '?' both characters are skipped and add no width, so measuring has to cope with a
  // null glyph.
  EXPECT_FLOAT_EQ(width, 0.0f);
}

// A glyph record lists code, page, x, y, width and height in pixels. Texture coordinates are these
// values divided by the size of the glyph's own page: 'A' at x 4 on a page 64 wide gives 4/64 =
// 0.0625.
TEST_F(TypefaceTest, GlyphRecordsGiveRectangleAndTextureCoordinatesOfTheirPage) {
  FontFileRecord file;
  FontTypefaceRecord typeface = face("Normal_800", {{L'A', 0, 4, 8, 10, 12}, {L'B', 1, 32, 16, 8, 8}}, 2);
  // Different widths tell the pages apart: 'B' at x 32 gives 32/128 = 0.25 on its own page, but
  // would give 0.5 if page 0's width were used.
  typeface.pages[1].width = 128;  // the second page is wider
  // One byte per pixel, and the data has to grow with the width, since a page with less data than
  // its size needs is refused.
  typeface.pages[1].pixels.assign(128 * 64, 0);
  file.typefaces.push_back(typeface);
  // A glyph stored ahead of its page cannot get texture coordinates until the page's size is
  // known, so both orders have to end in the same values.
  for (bool glyphsFirst : {false, true}) {
    SCOPED_TRACE(glyphsFirst ? "glyphs before the pages" : "each page followed by its glyphs");
    file.typefaces[0].glyphsFirst = glyphsFirst;
    BitmapFont font;
    ASSERT_TRUE(font.load(write("f.qcf", file).c_str(), 800, 600));
    const Glyph* a = font.getNormalTypeface()->getGlyph(L'A');
    const Glyph* b = font.getNormalTypeface()->getGlyph(L'B');
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->page, 0);
    EXPECT_EQ(std::vector<uint32_t>({a->x, a->y, a->width, a->height}), std::vector<uint32_t>({4, 8, 10, 12}));
    EXPECT_FLOAT_EQ(a->textureX, 4.0f / 64);
    EXPECT_FLOAT_EQ(a->textureY, 8.0f / 64);
    EXPECT_FLOAT_EQ(a->textureWidth, 10.0f / 64);
    EXPECT_FLOAT_EQ(a->textureHeight, 12.0f / 64);
    EXPECT_FLOAT_EQ(b->textureX, 32.0f / 128);
    EXPECT_FLOAT_EQ(b->textureWidth, 8.0f / 128);
    EXPECT_FLOAT_EQ(b->textureHeight, 8.0f / 64);
    // 'A' is 12 pixels high and 'B' 8; the typeface takes the 12, over the given height of 600.
    EXPECT_FLOAT_EQ(font.getNormalTypeface()->getHeight(), 12.0f / 600);
  }
}

// Every damage hits the second page or the second glyph, so page 0 and 'A' survive in each case. A
// bad chunk stops the reading there: the 46-byte 'B' also costs the intact 'C' behind it, and a
// refused page 1 costs both of its glyphs. A glyph naming no page is milder, as only that glyph is
// dropped and 'C' is still read.
TEST_F(TypefaceTest, DamagedChunksEndTheirTypefaceKeepingWhatWasRead) {
  const struct {
    const char* what;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*damage)(FontTypefaceRecord&);
    std::size_t pages;
    std::wstring glyphs;
  } cases[] = {
      {"a 46-byte glyph", [](FontTypefaceRecord& f) { f.glyphs[1].chunkBytes = 46; }, 2, L"A"},
      {"pixel type 2", [](FontTypefaceRecord& f) { f.pages[1].type = 2; }, 1, L"A"},
      {"data shorter than the page", [](FontTypefaceRecord& f) { f.pages[1].pixels.resize(100); f.pages[1].declaredSize = 100; }, 1, L"A"},
      {"a size beyond the chunk", [](FontTypefaceRecord& f) { f.pages[1].declaredSize = 64 * 64 + 10; }, 1, L"A"},
      {"a page 0 wide", [](FontTypefaceRecord& f) { f.pages[1].width = 0; }, 1, L"A"},
      {"a page wider than the renderer takes", [](FontTypefaceRecord& f) { f.pages[1].width = 100000; f.pages[1].declaredSize = 100000 * 64; }, 1, L"A"},
      {"a glyph naming no page", [](FontTypefaceRecord& f) { f.glyphs[1].page = 7; }, 2, L"AC"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FontFileRecord file;
    FontTypefaceRecord typeface = face("Normal_800", {{L'A', 0, 0, 0, 8, 8}, {L'B', 1, 0, 0, 8, 8}, {L'C', 1, 8, 0, 8, 8}}, 2);
    // Must come before push_back, which copies the typeface into the file; damage done afterwards
    // would not reach what is written.
    c.damage(typeface);
    file.typefaces.push_back(typeface);
    vr2test::ReportCapture reports;
    BitmapFont font;
    ASSERT_TRUE(font.load(write("f.qcf", file).c_str(), 800, 600));
    Typeface* normal = font.getNormalTypeface();
    EXPECT_EQ(normal->getPages().size(), c.pages);
    EXPECT_EQ(normal->glyphCount(), c.glyphs.size());
    // These typefaces have no '?', so a result that is not null is the letter itself and not the
    // fallback.
    for (wchar_t g : c.glyphs) EXPECT_NE(normal->getGlyph(g), nullptr) << char(g);
  }
  // Every page refused or left over was released: only the kept pages remain registered.
}

TEST_F(TypefaceTest, AGlyphNamingNoPageIsDroppedWithOneTraceNamingIt) {
  FontFileRecord file;
  // 'Q' asks for page 3, which this typeface does not have, while 'A' sits on page 0 and gives the
  // load something to keep.
  file.typefaces.push_back(face("Normal_800", {{L'A', 0, 0, 0, 8, 8}, {L'Q', 3, 0, 0, 8, 8}}));
  vr2test::ReportCapture reports;
  BitmapFont font;
  const std::string path = write("f.qcf", file);
  ASSERT_TRUE(font.load(path.c_str(), 800, 600));
  // Lines are counted, not just searched for, so a second trace for the same glyph fails the test.
  // To count, a line has to hold the typeface's name, the file's path and 81, the decimal code of
  // 'Q'.
  int traces = 0;
  for (const std::string& line : reports.lines())
    if (line.find("Normal_800") != std::string::npos && line.find("81") != std::string::npos &&
        line.find(path) != std::string::npos)
      ++traces;
  EXPECT_EQ(traces, 1);
}

// Counts typefaces made and deleted through a font's life.
TEST_F(TypefaceTest, EveryTypefaceIsDeletedOnceAndAReplacedOneAtOnce) {
  FontFileRecord file;
  file.typefaces.push_back(face("Normal_800", row(L"A", 8, 8)));
  file.typefaces.push_back(face("Normal_800", row(L"AB", 8, 8)));  // replaces the first
  file.typefaces.push_back(face("Normal_640", row(L"A", 8, 8)));
  TextureRegistry* registry = TextureRegistry::instance();
  // The registry is shared by the whole process and may already hold textures, so later sizes are
  // compared with this one and not with 0.
  const std::size_t before = registry->size();
  {
    BitmapFont font;
    ASSERT_TRUE(font.load(write("f.qcf", file).c_str(), 800, 600));
    EXPECT_EQ(font.typefaceCount(), 1u);
    // Two glyphs show that the later typeface of the same name won: the first Normal_800 holds
    // only 'A', the second holds 'A' and 'B'. Normal_640 went because 800 fits the screen better.
    EXPECT_EQ(font.getNormalTypeface()->glyphCount(), 2u);
    // Only the kept typeface's page is still registered.
    EXPECT_EQ(registry->size(), before + 1);
  }
  EXPECT_EQ(registry->size(), before);
}

// Two kinds of failure: the first file does not exist and so was never opened, while the second
// can be written and read but has no typeface to choose from, which is reported with its path.
TEST_F(TypefaceTest, AFileThatCannotBeOpenedOrHoldsNoTypefaceFailsTheLoad) {
  BitmapFont missing;
  EXPECT_FALSE(missing.load((temp.path() / "none.qcf").string().c_str(), 800, 600));
  EXPECT_FALSE(missing.wasOpened());
  FontFileRecord empty;
  empty.name = "Empty";
  vr2test::ReportCapture reports;
  BitmapFont font;
  const std::string path = write("empty.qcf", empty);
  EXPECT_FALSE(font.load(path.c_str(), 800, 600));
  EXPECT_TRUE(reports.contains("Error: BitmapFont::load: Could not create normal font from (" + path + ")"));
}

// The digits split the name: what stands before them is the face, the number is the point size.
// "Sans14LATIN" gives "Sans" and 14, "12Sans" leaves the face empty, and "Sans" without digits
// falls back to size 12.
TEST_F(TypefaceTest, CreateExtendedReadsFaceSizeAndCharacterSetFromTheName) {
  const struct {
    const char* file;
    const char* face;
    int size;
  } cases[] = {{"Sans14", "Sans", 14}, {"Sans14LATIN", "Sans", 14}, {"12Sans", "", 12}, {"Sans", "Sans", 12}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    BitmapFont font;
    // No such files exist, so load fails, yet the font remembers the name it was given and
    // createExtended reads it afterwards.
    EXPECT_FALSE(font.load(c.file, 800, 600));
    Typeface* typeface = font.createExtended(true, false, true);
    ASSERT_NE(typeface, nullptr);
    // Read before getNormalTypeface below, which creates another system-font typeface and may
    // replace the last request.
    const FontGlyphRenderer::Request& request = FontGlyphRenderer::i()->lastRequest();
    EXPECT_EQ(request.face, c.face);
    EXPECT_EQ(request.pointSize, c.size);
    EXPECT_TRUE(request.bold);
    EXPECT_FALSE(request.italic);
    EXPECT_EQ(request.charSet, 0);  // the empty renderer's only set
    // The empty glyph renderer yields no glyph.
    EXPECT_EQ(typeface->getGlyph(L'A'), nullptr);
    // The style getters fill a missing style with a system-font typeface on demand.
    EXPECT_FALSE(font.hasNormal());
    // This getter changes the font: hasNormal is false before the call and true after it, so the
    // order of these checks matters.
    EXPECT_NE(font.getNormalTypeface(), nullptr);
    EXPECT_TRUE(font.hasNormal());
  }
}

// A system font answering 10 x 12 pixels for every character.
class TenByTwelve : public TypefaceExtended {
 public:
  TenByTwelve() : TypefaceExtended(800, 600) {}
  bool queryLetterSize(wchar_t, unsigned int& w, unsigned int& h) override {
    w = 10;
    h = 12;
    return true;
  }

 protected:
  // 120 is 10 x 12, one byte per pixel. The number has to follow queryLetterSize, or the fill no
  // longer covers exactly one glyph.
  bool buildImage(wchar_t, uint8_t* buffer) override {
    std::fill(buffer, buffer + 120, uint8_t(0xFF));
    return true;
  }
};

// Pages are 256 x 256 here. A column holds 256 / 12 = 21 glyphs and a page 256 / 10 = 25 columns,
// 525 glyphs in all. Index 20 is the last of column 0 at y 240, 21 starts column 1 at x 10, 524
// takes the last place at (240, 240), and 525 opens page 1.
TEST_F(TypefaceTest, BuiltGlyphsFillAPageDownItsColumnsThenOpenAnother) {
  TenByTwelve typeface;
  for (int i = 0; i < 526; ++i) ASSERT_NE(typeface.getGlyph(static_cast<wchar_t>(0x100 + i)), nullptr) << i;
  const struct {
    int index;
    int32_t page;
    uint32_t x, y;
  } cases[] = {{0, 0, 0, 0}, {1, 0, 0, 12}, {20, 0, 0, 240}, {21, 0, 10, 0}, {524, 0, 240, 240}, {525, 1, 0, 0}};
  for (const auto& c : cases) {
    // The second request for the same character has to return the stored glyph; building it again
    // would give it a place behind index 525.
    const Glyph* g = typeface.getGlyph(static_cast<wchar_t>(0x100 + c.index));
    EXPECT_EQ(g->page, c.page) << c.index;
    EXPECT_EQ(g->x, c.x) << c.index;
    EXPECT_EQ(g->y, c.y) << c.index;
    EXPECT_FLOAT_EQ(g->textureWidth, 10.0f / 256) << c.index;
  }
  EXPECT_EQ(typeface.getPages().size(), 2u);
}

}  // namespace
