// fontc: the bundled fonts and the converter against FreeType itself.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "fontconvert.h"
#include "model/text/text_fixture.h"
#include "support/run_paths.h"

namespace {

const std::string kFaces = "/usr/share/fonts/truetype/dejavu/";

// This has to match what the build gives the converter for default.qcf, since a test below
// compares the two outputs byte for byte.
FontConvertInput defaultInput() {
  return {"Voidreach Sans", 12, {{"Normal", kFaces + "DejaVuSans.ttf"}, {"Bold", kFaces + "DejaVuSans-Bold.ttf"}}};
}

std::string bundled(const char* file) { return std::string(vr2test::DataTreePath()) + "/" + file; }

// The default font converted once for the whole program: each conversion renders every glyph at
// every standard width, the costliest work of these tests (above all under the sanitizers).
struct Conversion {
  FontFileRecord font;
  std::string error;
  bool ok = false;
};
const Conversion& defaultConversion() {
  // Runs at the first call. A failure is kept with its error text, so each test that needs the
  // font reports it without converting again.
  static const Conversion conversion = [] {
    Conversion c;
    c.ok = fontConvert(defaultInput(), c.font, c.error);
    return c;
  }();
  return conversion;
}

std::vector<uint8_t> readBytes(const std::string& path) {
  // A file that cannot be opened gives an empty vector, which then fails the caller's comparison.
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// DejaVu Sans at the em size of the default font on a 1024-pixel screen, with 'A' loaded.
class SansA {
 public:
  explicit SansA(FT_Int32 flags) {
    // The chain stops at the first step that fails, and the handles of steps not reached stay
    // null, which the destructor checks for.
    ok = FT_Init_FreeType(&library) == 0 && FT_New_Face(library, (kFaces + "DejaVuSans.ttf").c_str(), 0, &face) == 0 &&
         FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(fontEmSize(12, 1024))) == 0 &&
         FT_Load_Char(face, 'A', flags) == 0;
  }
  ~SansA() {
    // The face goes first, because FT_Done_FreeType also destroys the faces still open in its
    // library and the handle would then be stale.
    if (face != nullptr) FT_Done_Face(face);
    if (library != nullptr) FT_Done_FreeType(library);
  }
  SansA(const SansA&) = delete;
  SansA& operator=(const SansA&) = delete;

  FT_Library library = nullptr;
  FT_Face face = nullptr;
  bool ok = false;
};

class FontcTest : public TextTest {};

TEST_F(FontcTest, TheBundledDefaultFontHasBothStylesAtEveryStandardWidth) {
  // The table of widths ends with a 0.
  for (int i = 0; g_standardResolution[i] != 0; ++i) {
    const int width = g_standardResolution[i];
    BitmapFont font;
    // The height follows from a 4:3 screen, so 1024 goes with 768.
    ASSERT_TRUE(font.load(bundled("UI/Font/default.qcf").c_str(), width, width * 3 / 4)) << width;
    EXPECT_EQ(font.getNormalTypeface()->getName(), "Normal_" + std::to_string(width));
    ASSERT_TRUE(font.hasBold()) << width;
    EXPECT_EQ(font.getBoldTypeface()->getName(), "Bold_" + std::to_string(width));
  }
}

TEST_F(FontcTest, EveryCharacterIsALineCellAsWideAsFreeTypesAdvance) {
  BitmapFont font;
  BitmapFont::setWindowSizeForTests(1024, 768);
  ASSERT_TRUE(font.load(bundled("UI/Font/default.qcf").c_str(), 1024, 768));
  Typeface* normal = font.getNormalTypeface();
  ASSERT_EQ(normal->getName(), "Normal_1024");
  for (unsigned c : fontCharacterSet()) {
    const Glyph* glyph = normal->getGlyph(static_cast<wchar_t>(c));
    ASSERT_NE(glyph, nullptr) << c;
    EXPECT_EQ(glyph->code, static_cast<wchar_t>(c));
    EXPECT_FLOAT_EQ(glyph->screenHeight, normal->getHeight()) << c;
  }
  const SansA sans(FT_LOAD_DEFAULT);
  ASSERT_TRUE(sans.ok);
  // FreeType gives the advance in 64ths of a pixel, and adding 32 before the shift rounds to the
  // nearest pixel: 550 becomes 582 >> 6 = 9.
  EXPECT_EQ(normal->getGlyph(L'A')->width, static_cast<uint32_t>((sans.face->glyph->advance.x + 32) >> 6));
}

// Rebuilds the cell of 'A' from FreeType's own rendering and compares it with the cell cut out of
// the converted page.
TEST(Fontc, GlyphPixelsAreFreeTypesBitmapAtThePlacedOffset) {
  const Conversion& conversion = defaultConversion();
  ASSERT_TRUE(conversion.ok) << conversion.error;
  const FontFileRecord& font = conversion.font;
  const FontTypefaceRecord* normal = nullptr;
  for (const FontTypefaceRecord& face : font.typefaces)
    if (face.name == "Normal_1024") normal = &face;
  ASSERT_NE(normal, nullptr);
  const FontGlyphRecord* a = nullptr;
  for (const FontGlyphRecord& glyph : normal->glyphs)
    if (glyph.code == 'A') a = &glyph;
  ASSERT_NE(a, nullptr);
  const FontPageRecord& page = normal->pages[static_cast<std::size_t>(a->page)];

  const SansA sans(FT_LOAD_RENDER);
  ASSERT_TRUE(sans.ok);
  const FT_Face face = sans.face;
  // Rounds up to whole pixels, so 950 becomes 1013 >> 6 = 15. This is the baseline's distance from
  // the top of the cell.
  const long ascender = (face->size->metrics.ascender + 63) >> 6;
  std::vector<uint8_t> expected(std::size_t(a->width) * a->height, 0);
  const FT_Bitmap& bitmap = face->glyph->bitmap;
  for (unsigned row = 0; row < bitmap.rows; ++row)
    for (unsigned column = 0; column < bitmap.width; ++column) {
      // bitmap_top is the height of the bitmap's first row above the baseline. With an ascender of
      // 15 and a top of 12 the glyph starts in row 3 of the cell.
      const long x = face->glyph->bitmap_left + long(column), y = ascender - face->glyph->bitmap_top + long(row);
      // Ink that falls outside the cell is dropped from the expectation. Source rows are pitch
      // bytes apart, which need not equal the bitmap's width.
      if (x >= 0 && y >= 0 && x < long(a->width) && y < long(a->height))
        expected[std::size_t(y) * a->width + std::size_t(x)] = bitmap.buffer[long(row) * bitmap.pitch + long(column)];
    }
  std::vector<uint8_t> actual;
  for (uint32_t y = 0; y < a->height; ++y)
    for (uint32_t x = 0; x < a->width; ++x) actual.push_back(page.pixels[(a->y + y) * page.width + a->x + x]);
  EXPECT_EQ(actual, expected);
  // Two blank cells would also compare equal, so the glyph must show some ink.
  int inked = 0;
  for (uint8_t p : actual) inked += p != 0;
  EXPECT_GT(inked, 10);
}

TEST(Fontc, RunsAreByteIdenticalAndTheBundledFileIsTheConvertersOutput) {
  // The bundled file is the build's own run of the converter, in another process: this run
  // writing the same bytes shows both that runs are identical and that the file is its output.
  const Conversion& conversion = defaultConversion();
  ASSERT_TRUE(conversion.ok) << conversion.error;
  const FontFileRecord& first = conversion.font;
  EXPECT_EQ(fontWriteBytes(first), readBytes(bundled("UI/Font/default.qcf")));
  // Cells never overlap: one free pixel lies between them.
  for (const FontTypefaceRecord& face : first.typefaces)
    for (std::size_t i = 1; i < face.glyphs.size(); ++i) {
      const FontGlyphRecord& a = face.glyphs[i - 1];
      const FontGlyphRecord& b = face.glyphs[i];
      // Coordinates are only comparable within one page.
      if (a.page != b.page) continue;
      // The strict comparison demands the free pixel: a cell at x 0 with width 8 needs its
      // neighbour at x 9 or beyond, since 8 < 9 holds and 8 < 8 does not.
      const bool apart = a.x + a.width < b.x || b.x + b.width < a.x || a.y + a.height < b.y || b.y + b.height < a.y;
      EXPECT_TRUE(apart) << face.name << " " << b.code;
    }
}

TEST(Fontc, AFaceThatCannotBeConvertedFailsNamingItAndWritesNothing) {
  const struct {
    std::vector<std::string> arguments;
    std::string message;
  } cases[] = {
      {{"12", "Normal=/nowhere/Missing.ttf"}, "face '/nowhere/Missing.ttf' cannot be read"},
      {{"12", "Normal=" + kFaces + "DejaVuSans.ttf", "Bold=/nowhere/Bold.ttf"}, "face '/nowhere/Bold.ttf' cannot be read"},
      // A face of the same package without the soft hyphen.
      {{"12", "Normal=" + kFaces + "DejaVuMathTeXGyre.ttf"},
       "face '" + kFaces + "DejaVuMathTeXGyre.ttf' has no character U+00AD"},
      {{"150", "Normal=" + kFaces + "DejaVuSans.ttf"}, "needs a cell larger than a page"},
  };
  // The converter runs as a program of its own, found beside the main one, because the test looks
  // at its exit status, its error output and the files it leaves.
  const std::filesystem::path program = std::filesystem::path(vr2test::ProgramPath()).parent_path() / "fontc";
  vr2test::TempDir temp;
  for (const auto& c : cases) {
    const std::filesystem::path out = temp.path() / "out.qcf";
    const std::filesystem::path log = temp.path() / "log.txt";
    // The shell splits this command at spaces, so the paths and arguments used here must contain
    // none.
    std::string command = program.string() + " " + out.string() + " Name";
    for (const std::string& argument : c.arguments) command += " " + argument;
    command += " 2>" + log.string();
    // The previous case leaves its "old" file here, which would make the check for a missing
    // output fail.
    std::filesystem::remove(out);
    EXPECT_NE(std::system(command.c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(out));
    std::ifstream in(log);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find(c.message), std::string::npos) << text;
    // The one entry is log.txt, so a failed run leaves no partial or temporary file beside it
    // either.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.path()), std::filesystem::directory_iterator()), 1);
    // A file already there stays whole.
    temp.write("out.qcf", "old");
    EXPECT_NE(std::system(command.c_str()), 0);
    EXPECT_EQ(temp.read("out.qcf"), "old");
  }
}

}  // namespace
