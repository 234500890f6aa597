#pragma once
// A scissor rectangle in normalised screen space (left, top, right, bottom; top above bottom)
// for the interface's quads: ClipBegin switches the scissor test on over the rectangle within
// the current viewport, ClipEnd puts the previous scissor setting back.

class UIClipRect {
 public:
  void Set(float left, float top, float right, float bottom) {
    m_left = left;
    m_top = top;
    m_right = right;
    m_bottom = bottom;
  }
  void ClipBegin();
  void ClipEnd();

 private:
  float m_left = 0.0f, m_top = 1.0f, m_right = 1.0f, m_bottom = 0.0f;
  bool m_previous = false;
};
