#pragma once
// UI::ProgressBar: the element ("ProgressBar" in descriptions) that shows a value between a
// minimum and a maximum as a rectangle filled from its left edge. Code sets the value, or a
// ratio of the range; the handlers of m_progressSignal hear every set.
//
// Main thread only. Nothing here fails: a range without span fills nothing.

#include <memory>

#include "ui/elements/element.h"

namespace UI {

class ProgressBar : public InterfaceElement {
 public:
  /// No parent, the defaults, then Load.
  explicit ProgressBar(LuaConfig& state);
  /// The element part and every field; the graphic is shared, the handlers copied.
  ProgressBar(const ProgressBar& other) = default;

  InterfaceElement* clone() const override;
  /// The element's keys with children, "min", "max", "progress" (as SetProgress), "stepSize",
  /// "progressColor" and "ProgressGraphic".
  void Load(LuaConfig& state);
  /// Stores value clamped to the range and calls the handlers, also when nothing changed.
  void SetProgress(int value);
  /// The minimum plus ratio of the span, truncated, then as SetProgress.
  void SetProgressAsRatio(float ratio);
  void Draw2(const Vector_2i& position, const Rect_i& clip) override;

  int32_t m_min = 0;
  int32_t m_max = 100;
  int32_t m_stepSize = 1;  ///< kept and copied; the bar does not use it
  int32_t m_progress = 0;
  std::shared_ptr<Graphic> m_progressGraphic;
  Rect_i m_fillRect;  ///< the filled part of the last draw, in screen coordinates
  Color_4b m_progressColor{255, 255, 255, 255};
  UIIntSignal m_progressSignal;  ///< called with the bar and the stored value after every set
};

}  // namespace UI
