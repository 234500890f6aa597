/*
 * Scales the normalised rectangle to the current viewport's pixels and brackets drawing with the
 * scissor switch.
 */
#include "ui/render/uiclip.h"

#include "render/rndtable.h"

void UIClipRect::ClipBegin() {
  int x = 0, y = 0, width = 0, height = 0;
  if (gl.getViewport != nullptr) gl.getViewport(&x, &y, &width, &height);
  float w = static_cast<float>(width), h = static_cast<float>(height);
  // Adding 0.5 rounds to the nearest pixel: left 0.25 in an 800 wide viewport at x 0 gives 200.
  if (gl.scissor != nullptr)
    gl.scissor(static_cast<int>(static_cast<float>(x) + m_left * w + 0.5f),
               static_cast<int>(static_cast<float>(y) + m_bottom * h + 0.5f),
               static_cast<unsigned int>(w * (m_right - m_left) + 0.5f),
               static_cast<unsigned int>(h * (m_top - m_bottom) + 0.5f));
  m_previous = gl.setCap != nullptr && gl.setCap(scissorCap, true);
}

void UIClipRect::ClipEnd() {
  if (gl.setCap != nullptr) gl.setCap(scissorCap, m_previous);
}
