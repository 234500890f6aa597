#pragma once
// CompiledText: the glyph quads of one laid-out string, grouped for drawing by typeface (in
// the order the string first used them), page and colour, so that drawing binds each page
// once and sets each colour once per page.

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "core/math/vector.h"
#include "render/rgltypes.h"

class Typeface;
struct rndTable;

/// Colours ordered by red, then green, blue and alpha.
struct ColourLess {
  bool operator()(const vector4& a, const vector4& b) const {
    if (a.x != b.x) return a.x < b.x;
    if (a.y != b.y) return a.y < b.y;
    if (a.z != b.z) return a.z < b.z;
    return a.w < b.w;
  }
};

class CompiledText {
 public:
  using ColourMap = std::map<vector4, std::vector<FatVertex>, ColourLess>;
  using PageMap = std::map<int32_t, ColourMap>;

  /// The vertex list of (typeface, page, colour), made empty when new.
  std::vector<FatVertex>& getVertices(Typeface* typeface, int32_t page, const vector4& colour);
  /// Draws every typeface's part.
  void print(rndTable* gl) const;
  void clear() { m_typefaces.clear(); }
  bool empty() const { return m_typefaces.empty(); }
  const std::vector<std::pair<Typeface*, PageMap>>& typefaces() const { return m_typefaces; }

 private:
  std::vector<std::pair<Typeface*, PageMap>> m_typefaces;
};
