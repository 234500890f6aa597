/*
 * Draws a bar whose filled share follows an integer held between a minimum and a maximum. Loaded
 * values, direct sets and ratios all end in SetProgress, which clamps, stores and tells the
 * handlers. Draw2 works out the pixel width afresh on each draw, so nothing has to be refreshed
 * after a set.
 */
#include "ui/widgets/progressbar.h"

#include <cmath>

#include "lua/luaconfig.h"
#include "ui/render/graphic.h"
#include "ui/render/sharedgraphic.h"

namespace UI {

ProgressBar::ProgressBar(LuaConfig& state) { Load(state); }

InterfaceElement* ProgressBar::clone() const { return new ProgressBar(*this); }

void ProgressBar::Load(LuaConfig& state) {
  InterfaceElement::Load(state);
  int value = 0;
  if (state.GetInt("min", value)) m_min = value;
  if (state.GetInt("max", value)) m_max = value;
  // Read after min and max, so that the value is clamped against the range just loaded.
  if (state.GetInt("progress", value)) SetProgress(value);
  if (state.GetInt("stepSize", value)) m_stepSize = value;
  LoadColor(state, "progressColor", m_progressColor);
  if (state.GetType("ProgressGraphic") == LuaConfig::LT_TABLE) {
    state.PushTable("ProgressGraphic");
    m_progressGraphic = SharedGraphicFactory::Instance()->Create(state);
    state.PopTable();
  }
}

void ProgressBar::SetProgress(int value) {
  if (value < m_min)
    m_progress = m_min;
  else if (value > m_max)
    m_progress = m_max;
  else
    m_progress = value;
  // A copy: a handler may connect or disconnect others.
  const UIIntSignal handlers = m_progressSignal;
  for (auto handler : handlers) handler(this, m_progress);
}

void ProgressBar::SetProgressAsRatio(float ratio) {
  // The ratio measures the span from the minimum, in single precision as the fill does.
  const float part = std::trunc(ratio * static_cast<float>(m_max - m_min));
  // With a range of 10 to 60 and a ratio of 0.55, the part is 27.5 cut to 27, which gives 37. A
  // NaN fails the first test below and so sets the minimum.
  const float value = static_cast<float>(m_min) + part;
  // Ratios far outside 0 to 1 clamp before they meet the integer range.
  if (!(value >= static_cast<float>(m_min)))
    SetProgress(m_min);
  else if (value > static_cast<float>(m_max))
    SetProgress(m_max);
  else
    SetProgress(static_cast<int>(value));
}

void ProgressBar::Draw2(const Vector_2i& position, const Rect_i& clip) {
  if (!m_visible) return;
  const Rect_i r(position.x, position.y, m_size.width, m_size.height);
  if (!r.Collides(clip)) return;
  const Rect_i visible = r.Intersection(clip);
  DrawBackground(r, clip);
  // Taken in 64 bits because the limits may lie further apart than an int holds. At 33 of 0 to 100
  // and a width of 150, the fill is 49.5 cut to 49 pixels.
  const int64_t span = int64_t{m_max} - m_min;
  int32_t fill = 0;
  if (span > 0) {
    const float share = static_cast<float>(int64_t{m_progress} - m_min) / static_cast<float>(span);
    fill = static_cast<int32_t>(std::trunc(share * static_cast<float>(m_size.width)));
  }
  m_fillRect = Rect_i(position.x, position.y, fill, m_size.height);
  if (m_progressGraphic)
    m_progressGraphic->Draw(position, clip);
  else if (fill > 0)
    FillRect(m_progressColor, m_fillRect, clip);
  DrawChildren(position, visible);
  DrawLines(position, visible);
}

}  // namespace UI
