#pragma once
// The render statistics text: a column of developer statistics drawn over the game screen, a
// fixed table of named sections each switched on or off by name, printed one line under the
// other with the font system. Also the stopwatch of each frame's 3-D render time, which the
// scene frame starts and stops around its 3-D drawing.
//
// Counters kept above this folder (engine trails, the interface renderer, effects, curves)
// are read through RenderInfoUpCalls (game/view/upcalls.h); a section whose source is unfilled
// prints its title only. Lines are formatted on the stack, so drawing allocates nothing of its
// own. Main thread only; no failure cases.

#include <cstdint>

/// One section of the text: its name, whether it shows, and what prints its lines.
struct InfoSection {
  const char* name;
  bool enabled;
  void (*print)();
};
/// The fourteen sections in their order, then an entry without a name or function.
extern InfoSection g_infoFunctions[15];

/// The render stopwatch: with start, starts it unless it runs; without, stops a running one
/// and keeps its time. Returns the last measured render time in milliseconds.
float getRenderMS(bool start);
/// Draws the enabled sections and logs the scheduler's frame rate in channel 0 of the
/// application's render statistics monitor. The argument is unused.
void renderInfoOverlay(uint64_t unused);
/// Draws the enabled sections, each with its title in green below its lines.
void grdRenderInfo();
/// Prints one line of at most 511 characters below the previous one.
void grdInfoPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
/// Without a name, sets every section to on, then "extensions" and "help" off; with one, sets
/// the section of that name (any letter case) to on. False, nothing changed, for a name that
/// is not in the table.
bool grdInfoEnable(const char* name, bool on);

/// Where printed lines go instead of the font system (null: the font system), with their
/// position and colour; for tests and benchmarks.
using InfoLineSink = void (*)(float x, float y, const char* text, const float colour[4]);
void grdInfoSetLineSink(InfoLineSink sink);

void grdInfo_Render();
void grdInfo_Collision();
void grdInfo_Net();
void grdInfo_Particle();
void grdInfo_Trails();
void grdInfo_Physics();
void grdInfo_Viewer();
void grdInfo_Selection();
void grdInfo_UI();
void grdInfo_NURBS();
void grdInfo_FX();
void grdInfo_AutoLOD();
void grdInfo_Help();
void grdInfo_Extensions();
