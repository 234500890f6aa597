#pragma once
// The font converter: renders TrueType faces with FreeType into the records of a compiled font
// file (fontfile.h), one typeface per face and standard screen width.
//
// Each glyph is a full line cell (the hinted advance wide, the face's line height high) with
// the coverage bitmap placed at its left bearing and below the ascender, so that quads drawn
// without a baseline offset line up; the space and the no-break space are blank cells. Cells
// are packed in code order into 256 x 256 alpha pages with one free pixel between cells.
// The result depends only on the inputs: no time, no address, a fixed order.

#include <string>
#include <vector>

#include "fontfile.h"

/// One face of the font: the style word of its typefaces ("Normal", "Bold") and its file.
struct FontFaceSource {
  std::string style;
  std::string path;
};

struct FontConvertInput {
  /// The font's own name written into the file.
  std::string name;
  /// The em size in pixels at the 800-pixel screen; other widths scale it by width / 800.
  int sizeAt800 = 12;
  std::vector<FontFaceSource> faces;
};

/// The characters every typeface holds: 0x20 to 0x7E and 0xA0 to 0xFF.
std::vector<unsigned> fontCharacterSet();
/// The em size in pixels for a screen width: sizeAt800 * width / 800, rounded.
int fontEmSize(int sizeAt800, int width);
/// Converts every face at every standard width into font; false with error naming the face
/// (and the character) when a face cannot be read, lacks a character of the set, or has a
/// cell larger than a page.
bool fontConvert(const FontConvertInput& input, FontFileRecord& font, std::string& error);
