#pragma once
// UI::Line: a straight line an element draws over its children, its points relative to the
// element's content box; described among an element's children as a table of type "Line".

#include "core/math/color.h"
#include "ui/render/uitypes.h"

class LuaConfig;

namespace UI {

struct Line {
  Line() = default;
  /// Reads "p1", "p2" (pairs), "lineWidth", "color" and "above" from the table on top of state;
  /// absent keys keep the defaults.
  explicit Line(LuaConfig& state);
  void Get(Vector_2i& p1, Vector_2i& p2, Color_4b& color, long& width, bool& above) const;

  Vector_2i m_p1;
  Vector_2i m_p2;
  long m_width = 0;  ///< 0 draws nothing
  Color_4b m_color;  ///< alpha 0 draws nothing
  bool m_above = true;  ///< on which side of a horizontal or vertical line its width lies
};

}  // namespace UI
