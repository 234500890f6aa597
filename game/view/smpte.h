#pragma once
// A running hours:minutes:seconds:frames timecode drawn as 2-D text over a cinematic, so that a
// cinematic can be timed against a film edit. Drawing only; no failure cases.

#include <string>

#include "core/math/vector.h"

class SMPTE {
 public:
  SMPTE();
  ~SMPTE() = default;

  /// Copies at most 79 characters of name (null: "default") as the typeface.
  void setFont(const char* name);
  /// Where the text ends (right-justified) in the 2-D text coordinates.
  void setPosition(float x, float y) {
    m_x = x;
    m_y = y;
  }
  void setFrameRate(float rate) { m_frameRate = rate; }
  /// Seconds, on the clock that render's time uses, at which the timecode reads 00:00:00:00.
  void setStartTime(float time) { m_startTime = time; }

  /// The timecode at time: two digits a field, more where hours or frames need them; times
  /// before the start read as the start.
  std::string text(float time) const;
  /// Draws text(time) with the font system.
  void render(float time) const;

  const char* font() const { return m_font; }

 private:
  float m_startTime = 0.0f;
  float m_frameRate = 30.0f;
  float m_x = 0.0f;
  float m_y = 0.0f;
  vector4 m_colour{1.0f, 1.0f, 1.0f, 1.0f};
  char m_font[80];
  bool m_rightJustified = true;
};
