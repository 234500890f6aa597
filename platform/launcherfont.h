#pragma once
// The launcher's bitmap font: printable ASCII in glyphs of 5 x 7 dots on a cell of 6 x 8.
// Other characters draw as a blank cell.

#include <cstdint>

/// Cell size of one character in dots, at scale 1.
inline constexpr int LAUNCHER_FONT_CELL_W = 6;
inline constexpr int LAUNCHER_FONT_CELL_H = 8;
inline constexpr int LAUNCHER_FONT_GLYPH_W = 5;
inline constexpr int LAUNCHER_FONT_GLYPH_H = 7;

/// The 7 rows of the character's glyph, top first; bit 4 of a row is its leftmost dot. Null
/// for characters outside 32 to 126.
const uint8_t* launcherFontGlyph(char c);
