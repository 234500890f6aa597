/*
 * Turns the seconds since a start time into hours, minutes, seconds and frames, and prints them
 * through the shared font system in the stored font, colour and position.
 */
#include "game/view/smpte.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "model/text/fontsystem.h"

SMPTE::SMPTE() {
  std::snprintf(m_font, sizeof m_font, "%s", "default");
}

void SMPTE::setFont(const char* name) { std::snprintf(m_font, sizeof m_font, "%s", name != nullptr ? name : "default"); }

std::string SMPTE::text(float time) const {
  // A time before the start would make every field negative: it reads as the start.
  const float t = std::max(0.0f, time - m_startTime);
  // Whole seconds feed the first three fields and the remainder gives the frames: at 30 frames a
  // second, t = 3725.5 reads 01:02:05:15.
  const long long s = static_cast<long long>(std::floor(t));
  // A rate of 0 or less makes the limit 0, which holds the frames field at 00.
  const long long limit = m_frameRate > 0.0f ? static_cast<long long>(m_frameRate) : 0;
  long long f = static_cast<long long>((t - static_cast<float>(s)) * m_frameRate);
  f = std::min(std::max(f, 0LL), limit);
  const long long h = s / 3600, m = s / 60 - 60 * h, sec = s % 60;
  char fields[96];
  std::snprintf(fields, sizeof fields, "%02lld:%02lld:%02lld:%02lld", h, m, sec, f);
  return fields;
}

void SMPTE::render(float time) const {
  FontSystem* fonts = FontSystem::instance();
  if (fonts == nullptr) return;
  const std::string line = text(time);
  fonts->setAll(true);
  fonts->setFont(m_font);
  fonts->setJustification(m_rightJustified ? 1 : 0);
  fonts->setColour(m_colour);
  fonts->print(m_x, m_y, line.c_str());
  // Justification goes back to 0 so that a right-justified timecode does not affect text printed
  // later.
  fonts->setJustification(0);
  fonts->setAll(false);
}
