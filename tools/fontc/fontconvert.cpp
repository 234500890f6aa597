/*
 * Turns font faces into bitmap typefaces with FreeType, one for each face and standard screen
 * width. fontConvert opens all the faces first, then has convertTypeface render the fixed
 * character set at the size scaled to each width. The rendered cells are packed into square pages
 * of coverage bytes, and each glyph record keeps its page and place. The first failure stops the
 * work with a message in error, and font may then hold only part of the result.
 */
#include "fontconvert.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstdio>
#include <memory>

#include "render/rectanglepacker.h"

namespace {

constexpr int kStandardWidths[] = {640, 800, 1024, 1280, 1600, 1920, 2048};
constexpr uint32_t kPageSize = 256;

struct LibraryCloser {
  void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
struct FaceCloser {
  void operator()(FT_Face face) const { FT_Done_Face(face); }
};
using Library = std::unique_ptr<std::remove_pointer_t<FT_Library>, LibraryCloser>;
using Face = std::unique_ptr<std::remove_pointer_t<FT_Face>, FaceCloser>;

std::string characterName(unsigned code) {
  char text[32];
  std::snprintf(text, sizeof text, "U+%04X", code);
  return text;
}

// One typeface of face at em pixels: its cells packed into pages.
bool convertTypeface(FT_Face face, const FontFaceSource& source, int em, FontTypefaceRecord& out, std::string& error) {
  // A width of 0 tells FreeType to use the height for both.
  if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(em)) != 0) {
    error = "face '" + source.path + "': cannot be set to " + std::to_string(em) + " pixels";
    return false;
  }
  // FreeType measures in 64ths of a pixel. The ascender is rounded up and the descender down, so
  // the cell covers both: 833 gives 14, -200 gives -4, and the height is 18.
  const long ascender = (face->size->metrics.ascender + 63) >> 6;
  const long descender = face->size->metrics.descender >> 6;  // negative below the baseline
  const uint32_t height = static_cast<uint32_t>(ascender - descender);
  // packers[i] manages the space of out.pages[i]; the two lists have to grow together.
  std::vector<RectanglePacker> packers;
  for (unsigned code : fontCharacterSet()) {
    const FT_UInt index = FT_Get_Char_Index(face, code);
    // Index 0 is the face's missing-glyph shape, so the conversion fails here instead of storing
    // that shape.
    if (index == 0) {
      error = "face '" + source.path + "' has no character " + characterName(code);
      return false;
    }
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0 || FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) {
      error = "face '" + source.path + "': character " + characterName(code) + " cannot be rendered";
      return false;
    }
    const FT_GlyphSlot slot = face->glyph;
    // The advance is rounded to the nearest pixel and kept at 1 or more, so no cell is empty.
    const uint32_t width = static_cast<uint32_t>(std::max<long>(1, (slot->advance.x + 32) >> 6));
    // Cells are packed one pixel wider and higher than the glyph, which keeps neighbours apart.
    // The larger size has to fit a page, or even a new page could not take it.
    if (width + 1 > kPageSize || height + 1 > kPageSize) {
      error = "face '" + source.path + "': character " + characterName(code) + " needs a cell larger than a page";
      return false;
    }
    FontGlyphRecord glyph;
    glyph.code = static_cast<uint16_t>(code);
    glyph.width = width;
    glyph.height = height;
    bool placed = false;
    // Earlier pages are tried first, so their remaining gaps are used before another page is
    // opened.
    for (std::size_t page = 0; page < packers.size() && !placed; ++page)
      if (packers[page].AddRectangle(width + 1, height + 1, glyph.x, glyph.y)) {
        glyph.page = static_cast<int32_t>(page);
        placed = true;
      }
    if (!placed) {
      packers.emplace_back(kPageSize, kPageSize);
      FontPageRecord page;
      page.width = page.height = kPageSize;
      page.pixels.assign(kPageSize * kPageSize, 0);
      out.pages.push_back(std::move(page));
      packers.back().AddRectangle(width + 1, height + 1, glyph.x, glyph.y);
      glyph.page = static_cast<int32_t>(packers.size() - 1);
    }
    // The coverage bitmap at the left bearing, its top row ascender - top below the cell's top.
    const FT_Bitmap& bitmap = slot->bitmap;
    // The space and the no-break space keep their cell and advance, but their pixels stay zero.
    if (code != 0x20 && code != 0xA0) {
      std::vector<uint8_t>& pixels = out.pages[static_cast<std::size_t>(glyph.page)].pixels;
      for (unsigned row = 0; row < bitmap.rows; ++row) {
        const long cy = ascender - slot->bitmap_top + static_cast<long>(row);
        if (cy < 0 || cy >= static_cast<long>(height)) continue;
        // Rows are pitch bytes apart, which can differ from the width, so the line is found by the
        // pitch in signed arithmetic.
        const uint8_t* line = bitmap.buffer + static_cast<long>(row) * bitmap.pitch;
        for (unsigned column = 0; column < bitmap.width; ++column) {
          const long cx = slot->bitmap_left + static_cast<long>(column);
          // Parts that reach left of the cell or past its advance are cut off; otherwise they
          // would be written into a neighbouring cell.
          if (cx < 0 || cx >= static_cast<long>(width)) continue;
          pixels[(glyph.y + static_cast<uint32_t>(cy)) * kPageSize + glyph.x + static_cast<uint32_t>(cx)] = line[column];
        }
      }
    }
    out.glyphs.push_back(glyph);
  }
  return true;
}

}  // namespace

std::vector<unsigned> fontCharacterSet() {
  std::vector<unsigned> set;
  for (unsigned c = 0x20; c <= 0x7E; ++c) set.push_back(c);
  // Leaves out 0x7F to 0x9F, which are control codes; the two ranges make 95 + 96 = 191
  // characters.
  for (unsigned c = 0xA0; c <= 0xFF; ++c) set.push_back(c);
  return set;
}

int fontEmSize(int sizeAt800, int width) {
  // Scales in proportion to the width: 12 at 800 becomes 15.36 at 1024, which rounds to 15.
  return static_cast<int>(std::lround(static_cast<double>(sizeAt800) * width / 800.0));
}

bool fontConvert(const FontConvertInput& input, FontFileRecord& font, std::string& error) {
  FT_Library raw = nullptr;
  if (FT_Init_FreeType(&raw) != 0) {
    error = "FreeType cannot be started";
    return false;
  }
  Library library(raw);
  font = FontFileRecord();
  font.name = input.name;
  font.bold = true;
  // Declared after library, so the faces are closed before the library they belong to.
  std::vector<Face> faces;
  for (const FontFaceSource& source : input.faces) {
    FT_Face face = nullptr;
    if (FT_New_Face(library.get(), source.path.c_str(), 0, &face) != 0) {
      error = "face '" + source.path + "' cannot be read";
      return false;
    }
    faces.emplace_back(face);
  }
  // Typefaces are stored face by face with the widths ascending, each named by its style and
  // width, such as a style followed by "_640".
  for (std::size_t i = 0; i < input.faces.size(); ++i)
    for (int width : kStandardWidths) {
      FontTypefaceRecord typeface;
      typeface.name = input.faces[i].style + "_" + std::to_string(width);
      if (!convertTypeface(faces[i].get(), input.faces[i], fontEmSize(input.sizeAt800, width), typeface, error))
        return false;
      font.typefaces.push_back(std::move(typeface));
    }
  return true;
}
