/*
 * Draws a monitor's recorded channel history: first the text rows, then the axes and grid, then
 * the graphs. display is the entry; it sets up the font and render state that the other methods
 * rely on and puts vertex colour, lighting and point size back at the end. Text rows run downwards
 * from the monitor's bottom edge, with one row counter shared through the recursion over children,
 * while the graphs are scaled to the rectangle above it.
 */
#include "model/text/statmonitorrender.h"

#include <cstdio>
#include <string>

#include "model/text/fontsystem.h"
#include "render/rndtable.h"

namespace {

vector4 colourOf(const StatMonitorChannel& channel) {
  return vector4(channel.colour[0], channel.colour[1], channel.colour[2], channel.colour[3]);
}

// Where value lies between low and high as a fraction; 0 for an empty range.
float fraction(float value, float low, float high) { return high != low ? (value - low) / (high - low) : 0.0f; }

void line(rndTable& gl, float x0, float y0, float x1, float y1) {
  gl.rawSvertex(x0, y0);
  gl.rawSvertex(x1, y1);
}

}  // namespace

void StatMonitorRender::display(float xStep, float yOffset, const StatMonitor& monitor) {
  const vector4 colour = m_gl.getVertexColour();
  if (FontSystem* fonts = FontSystem::instance()) {
    fonts->setAll(true);
    fonts->setJustification(0);
    fonts->setFont("default");
    const uint32_t frame = monitor.frame();
    // The history is used as a ring, so the sample before index 0 is the last one. Without this
    // case the unsigned subtraction would wrap to a huge index, which displayChannelTimes rejects,
    // and frame 0 would show no text.
    displayChannelTimes(monitor, frame == 0 ? STATMONITOR_HISTORY - 1 : frame - 1);
    fonts->setAll(false);
  }

  const bool lighting = m_gl.setCap(lightingCap, false);
  const float pointSize = m_gl.getPointSize();
  m_gl.setPointSize(1.0f);
  const float left = monitor.x(), bottom = monitor.y(), width = monitor.width(), height = monitor.height();
  m_gl.setVertexColour(vector4(0.75f, 0.75f, 0.75f, 0.0f));
  m_gl.rawPrimitive(true, lineList);
  line(m_gl, left, bottom, left + width, bottom);
  line(m_gl, left, bottom, left, bottom + height);
  m_gl.rawPrimitive(false, lineList);
  m_gl.setVertexColour(vector4(0.25f, 0.25f, 0.25f, 0.0f));
  m_gl.rawPrimitive(true, lineList);
  for (int i = 1; i <= 10; ++i) {
    const float y = bottom + static_cast<float>(i) * height / 10.0f;
    line(m_gl, left + xStep, y, left + width, y);
  }
  m_gl.rawPrimitive(false, lineList);
  displayGraphs(monitor, xStep, yOffset);
  m_gl.setPointSize(pointSize);
  m_gl.setCap(lightingCap, lighting);
  m_gl.setVertexColour(colour);
}

void StatMonitorRender::displayChannelTimes(const StatMonitor& monitor, uint32_t sample) {
  FontSystem* fonts = FontSystem::instance();
  if (fonts == nullptr || sample >= STATMONITOR_HISTORY) return;
  const float h = fonts->getFontHeight();
  const float left = monitor.x(), bottom = monitor.y();
  int row = 0;
  char text[512];
  for (const auto& channel : monitor.channels()) {
    if (!channel->active || channel->hasParent) continue;
    std::snprintf(text, sizeof text, "%s [%0.2f -> %0.2f] (%0.3fms)", channel->name.c_str(), channel->min,
                  channel->max, channel->history[sample]);
    fonts->setColour(colourOf(*channel));
    fonts->print(left, bottom - static_cast<float>(row + 1) * h, text);
    // row comes back as the last row a descendant used, so the increment after the call leads to
    // the next free line.
    renderChildrenChannels(monitor, sample, 2, left, bottom, row, *channel, *fonts);
    ++row;
  }
}

// Works depth first: a child prints its row, then its own children follow two spaces further in.
// The indent is twice the depth, so with three channels the calls at 2, 4 and 6 run and one at 8
// returns.
void StatMonitorRender::renderChildrenChannels(const StatMonitor& monitor, uint32_t sample, int indent, float x,
                                               float y, int& row, const StatMonitorChannel& parent,
                                               FontSystem& fonts) {
  // A parent chain that loops is cut once it is deeper than the monitor has channels.
  if (indent > 2 * static_cast<int>(monitor.channels().size())) return;
  const float h = fonts.getFontHeight();
  const std::string spaces(static_cast<std::size_t>(indent), ' ');
  const float parentTime = parent.history[sample];
  char text[512];
  for (const auto& channel : monitor.channels()) {
    if (!channel->hasParent || channel->parent != &parent) continue;
    ++row;
    const float time = channel->history[sample];
    // A parent time of zero gives a share of 0 instead of a division by zero; 2 ms out of 8 ms
    // gives 25.
    const float share = parentTime != 0.0f ? time / parentTime * 100.0f : 0.0f;
    std::snprintf(text, sizeof text, "%sC: %s(%0.3fms) - %0.2f%% of \"%s\"", spaces.c_str(), channel->name.c_str(),
                  time, share, parent.name.c_str());
    fonts.setColour(colourOf(*channel));
    fonts.print(x, y - static_cast<float>(row + 1) * h, text);
    renderChildrenChannels(monitor, sample, indent + 2, x, y, row, *channel, fonts);
  }
}

void StatMonitorRender::displayGraphs(const StatMonitor& monitor, float xStep, float yOffset) {
  const float left = monitor.x(), bottom = monitor.y(), height = monitor.height();
  m_gl.rawPrimitive(true, pointList);
  for (const auto& channel : monitor.channels()) {
    if (!channel->active) continue;
    const StatMonitorChannel* parent = channel->hasParent ? channel->parent : nullptr;
    m_gl.setVertexColour(colourOf(*channel));
    for (uint32_t i = 0; i < STATMONITOR_HISTORY; ++i) {
      // A child is drawn against its parent: from the parent's minimum to the parent's time.
      const float low = parent != nullptr ? parent->min : channel->min;
      // For a child the upper bound changes with each sample, so its height shows its part of the
      // parent's time: with a parent minimum of 0, a child at 2 under a parent at 8 lies a quarter
      // of the way up.
      const float high = parent != nullptr ? parent->history[i] : channel->max;
      m_gl.rawSvertex(left + static_cast<float>(i) * xStep,
                      bottom + fraction(channel->history[i], low, high) * height);
    }
  }
  m_gl.rawPrimitive(false, pointList);
  m_gl.setVertexColour(vector4(0.25f, 0.25f, 0.25f, 0.0f));
  // Sample i is plotted i steps from the left, so this line stands one step to the right of the
  // current frame's point: frame 9 puts it ten steps from the left edge.
  const float x = left + xStep * static_cast<float>(monitor.frame() + 1);
  m_gl.rawPrimitive(true, lineList);
  line(m_gl, x, bottom + yOffset, x, bottom + height);
  m_gl.rawPrimitive(false, lineList);
}
