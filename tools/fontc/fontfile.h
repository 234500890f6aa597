#pragma once
// The compiled font file as records, and its writer: FORM "FONT" with "NAME", "ATTR" and one
// FORM "TYPE" per typeface, each holding its FORM "IMAG" pages and "GLPH" glyph chunks. fontc
// writes the bundled fonts through it and the tests write their fixture fonts through it, so
// records may also describe the damaged files the reader must survive (short chunks, glyphs
// before their pages, a data size that disagrees with the pixels).

#include <cstdint>
#include <string>
#include <vector>

class ByteStream;

/// One glyph: its character and rectangle in pixels of a page of its typeface.
struct FontGlyphRecord {
  uint16_t code = 0;
  int32_t page = 0;
  uint32_t x = 0, y = 0, width = 0, height = 0;
  /// Bytes of the chunk: 47 is whole; fewer cut the chunk short.
  uint32_t chunkBytes = 47;
};

/// One page image: pixel type (0: four bytes per pixel, 1: one alpha byte), size and pixels,
/// top row first.
struct FontPageRecord {
  uint32_t type = 1;
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> pixels;
  /// The data size the "ATTR" chunk declares; -1: the size of pixels.
  int64_t declaredSize = -1;
};

/// One typeface: "Normal_800" and the like; its pages in order, its glyphs.
struct FontTypefaceRecord {
  std::string name;
  std::string attr;
  std::vector<FontPageRecord> pages;
  std::vector<FontGlyphRecord> glyphs;
  /// Normally each page is followed by the glyphs naming it (then the glyphs naming no page);
  /// true writes every glyph before the first page.
  bool glyphsFirst = false;
};

struct FontFileRecord {
  std::string name;
  bool bold = true, italic = false, underline = false;
  std::vector<FontTypefaceRecord> typefaces;
};

/// Writes the font to stream; false when a write failed.
bool fontWrite(const FontFileRecord& font, ByteStream& stream);
/// The file's bytes.
std::vector<uint8_t> fontWriteBytes(const FontFileRecord& font);
/// Writes the font to realPath through a temporary file renamed at the end, so a failure
/// leaves no file (and an old file whole); false with error set on failure.
bool fontWriteFile(const FontFileRecord& font, const char* realPath, std::string& error);
