#pragma once
// StatMonitorRender: draws a statistics monitor (core/framestats.h) as an overlay in its
// rectangle: each active top-level channel's name, range and time for the frame before the
// current one, its children indented below it with their share of the parent's time, a frame
// with ten grid lines, one dotted graph per active channel and a vertical line at the current
// frame. Text goes through the font system in the font "default"; lines and points through
// the table's immediate primitives. The vertex colour, lighting and point size are left as
// they were. Main thread only.

#include "core/framestats.h"

class FontSystem;
struct rndTable;

class StatMonitorRender {
 public:
  explicit StatMonitorRender(rndTable& gl) : m_gl(gl) {}

  /// The whole overlay: graphs xStep apart, the current-frame line starting yOffset above the
  /// bottom.
  void display(float xStep, float yOffset, const StatMonitor& monitor);

  /// The text block for sample.
  void displayChannelTimes(const StatMonitor& monitor, uint32_t sample);
  /// The lines of parent's children at indent spaces below row (which counts the lines), and
  /// theirs below them; x, y are the monitor's left and bottom.
  void renderChildrenChannels(const StatMonitor& monitor, uint32_t sample, int indent, float x, float y, int& row,
                              const StatMonitorChannel& parent, FontSystem& fonts);
  /// The points of every active channel and the current-frame line.
  void displayGraphs(const StatMonitor& monitor, float xStep, float yOffset);

 private:
  rndTable& m_gl;
};
