/*
 * Prints a column of statistics by walking a table of named sections and calling the print
 * function of the enabled ones. Sections format their lines through grdInfoPrint, and printLine
 * places each at the shared line position, sends it to the font system or the sink, and moves the
 * position down. grdRenderInfo resets that position and sets the line height first, so a section
 * called outside it continues below the last column. The render section also feeds the timing
 * windows, so its averages move on only when it is drawn.
 */
#include "game/view/debug/renderinfo.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "app/appobj.h"
#include "app/task.h"
#include "base/tktimer.h"
#include "core/framestats.h"
#include "game/view/autolod.h"
#include "game/view/passes/shippass.h"
#include "game/view/upcalls.h"
#include "game/view/viewer.h"
#include "game/world/physics/physicsengine.h"
#include "game/world/universe.h"
#include "model/mesh/meshbatcher.h"
#include "model/mesh/simplemesh.h"
#include "model/text/fontsystem.h"
#include "render/rendertexture.h"
#include "render/rndtable.h"

// Table order is screen order. Loops stop at the empty last entry, so a new section goes before it
// and the array size grows here and in the header.
InfoSection g_infoFunctions[15] = {
    {"render", false, grdInfo_Render},
    {"collision", false, grdInfo_Collision},
    {"net", false, grdInfo_Net},
    {"particle", false, grdInfo_Particle},
    {"trails", false, grdInfo_Trails},
    {"physics", false, grdInfo_Physics},
    {"viewer", false, grdInfo_Viewer},
    {"selection", false, grdInfo_Selection},
    {"ui", false, grdInfo_UI},
    {"nurbs", false, grdInfo_NURBS},
    {"fx", false, grdInfo_FX},
    {"autolod", false, grdInfo_AutoLOD},
    {"help", false, grdInfo_Help},
    {"extensions", false, grdInfo_Extensions},
    {nullptr, false, nullptr},
};

namespace {

constexpr int kLineBytes = 512;
constexpr int kLodBytes = 1024;
constexpr int kPhysicsBytes = 4096;
constexpr int kExtensionChars = 3119;

// Text layout.
float s_lineY = 0.0f;
float s_lineHeight = 0.0f;
float s_colour[4] = {1, 1, 1, 1};
InfoLineSink s_sink = nullptr;

// The render stopwatch.
Timer& renderWatch() {
  static Timer watch(Timer::eMicroseconds);
  return watch;
}
bool s_renderRunning = false;
float s_renderMS = 0.0f;

// The render section's one-second windows.
Timer& frameWatch() {
  static Timer watch(Timer::eMilliseconds);
  return watch;
}
bool s_frameWatchStarted = false;
float s_frameWindowMS = 0.0f;
int s_frameWindowCount = 0;
float s_overallFps = 0.0f;
float s_renderWindowMS = 0.0f;
int s_renderWindowCount = 0;
float s_averageRenderMS = 0.0f;

// The help text's lines; nothing fills them.
const char* const* s_helpLines = nullptr;

void setColour(float r, float g, float b, float a) {
  s_colour[0] = r;
  s_colour[1] = g;
  s_colour[2] = b;
  s_colour[3] = a;
  if (s_sink == nullptr)
    if (FontSystem* fonts = FontSystem::instance()) fonts->setColour(r, g, b, a);
}

void printLine(const char* text) {
  if (s_sink != nullptr) {
    s_sink(0.0f, s_lineY, text, s_colour);
  } else if (FontSystem* fonts = FontSystem::instance()) {
    fonts->setDropShadow(true);
    fonts->setDropShadowOffset(1.0f, 1.0f);
    fonts->setShadowColour(0.0f, 0.0f, 0.0f, 1.0f);
    fonts->print(0.0f, s_lineY, text);
  }
  // Advances once per call whatever the text holds, and even when neither a sink nor a font system
  // took the line.
  s_lineY += s_lineHeight;
}

// The frame window's and the render-time window's bookkeeping of one drawn frame.
void countFrame() {
  // The first call only starts the watch, so its elapsed time is near zero. Later calls measure
  // from the previous one, so a spell with the render section switched off enters the window as
  // one long frame.
  if (!s_frameWatchStarted) {
    frameWatch().start();
    s_frameWatchStarted = true;
  }
  s_frameWindowMS += frameWatch().getElapsedTimeReal();
  frameWatch().reset();
  frameWatch().start();
  if (s_frameWindowMS > 1000.0f) {
    // Divides by the window's real length, since it closes somewhat past a second: 40 counted
    // frames in 1250 ms give 1000 * 40 / 1250 = 32 fps.
    s_overallFps = 1000.0f * static_cast<float>(s_frameWindowCount) / s_frameWindowMS;
    s_frameWindowMS = 0.0f;
    s_frameWindowCount = 0;
  } else {
    ++s_frameWindowCount;
  }
  // Passing false also ends a measurement that is still running, so the text has to be drawn after
  // the timed 3-D work, or that frame's time is cut short.
  s_renderWindowMS += getRenderMS(false);
  ++s_renderWindowCount;
  // This window sums render time, not wall time: at 8 ms a frame it closes after 126 frames (1008
  // ms) and gives 1008 / 126 = 8 ms.
  if (s_renderWindowMS > 1000.0f) {
    s_averageRenderMS = s_renderWindowMS / static_cast<float>(s_renderWindowCount > 0 ? s_renderWindowCount : 1);
    s_renderWindowMS = 0.0f;
    s_renderWindowCount = 0;
  }
}

}  // namespace

void grdInfoSetLineSink(InfoLineSink sink) { s_sink = sink; }

float getRenderMS(bool start) {
  if (start && !s_renderRunning) {
    renderWatch().start();
    s_renderRunning = true;
    return s_renderMS;
  }
  if (s_renderRunning) {
    // Elapsed time is cut to whole microseconds, then scaled: 16667 becomes 16.667 ms. The result
    // stays in s_renderMS, so asking again while the watch is stopped returns the same time.
    const auto micros = static_cast<int64_t>(renderWatch().getElapsedTimeReal());
    s_renderMS = static_cast<float>(micros) / 1000.0f;
    renderWatch().reset();
    s_renderRunning = false;
  }
  return s_renderMS;
}

void grdInfoPrint(const char* format, ...) {
  char line[kLineBytes];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  printLine(line);
}

bool grdInfoEnable(const char* name, bool on) {
  if (name == nullptr) {
    for (InfoSection* s = g_infoFunctions; s->name != nullptr; ++s) {
      s->enabled = on;
      // Overrides the assignment above: switching everything on leaves 12 of the 14 sections
      // enabled, and either of these two goes off again even if it was enabled by name before.
      if (strcasecmp(s->name, "extensions") == 0 || strcasecmp(s->name, "help") == 0) s->enabled = false;
    }
    return true;
  }
  for (InfoSection* s = g_infoFunctions; s->name != nullptr; ++s) {
    if (strcasecmp(s->name, name) == 0) {
      s->enabled = on;
      return true;
    }
  }
  return false;
}

void grdRenderInfo() {
  gl.setTextureUnitMode(modulateMode);
  FontSystem* fonts = s_sink == nullptr ? FontSystem::instance() : nullptr;
  if (fonts != nullptr) {
    fonts->stateSaver(true);
    fonts->setAll(true);
    fonts->setFont("default");
    fonts->setJustification(0);
    fonts->setDropShadow(true);
    fonts->resetStatCount();
  }
  setColour(1, 1, 1, 1);
  s_lineY = 0.0f;
  // Lines sit closer than the full font height. Without a font the height counts as 0.03, giving
  // 0.0243 a line, so the third line lands at 0.0486.
  s_lineHeight = fonts != nullptr ? 0.81f * fonts->getFontHeight() : 0.81f * 0.03f;
  for (InfoSection* s = g_infoFunctions; s->name != nullptr && s->print != nullptr; ++s) {
    if (!s->enabled) continue;
    s->print();
    setColour(0, 1, 0, 1);
    grdInfoPrint("***%s***", s->name);
    setColour(1, 1, 1, 1);
  }
  // Undoes the setup in reverse order, through the pointer taken at the start, so saving and
  // restoring stay paired.
  if (fonts != nullptr) {
    fonts->setAll(false);
    fonts->stateSaver(false);
  }
}

void renderInfoOverlay(uint64_t) {
  grdRenderInfo();
  // Logged on every call, even with no section enabled, provided the application and its monitor
  // exist.
  if (AppObj* app = AppObj::Instance())
    if (StatMonitor* monitor = app->GetStatMonRender()) monitor->logValue(0, taskFrameRate());
}

void grdInfo_Render() {
  MeshBatcher::Stats batch;
  if (MeshBatcher* batcher = MeshBatcher::Instance()) batch = batcher->GetStats();
  grdInfoPrint("Batcher - shaders(%d), passes(%d), mats(%d), trigroups(%d), applies(%d), appliesAvoided(%d)",
               int(batch.shaders), int(batch.passes), int(batch.mats), int(batch.trigroups), int(batch.applies),
               int(batch.appliesAvoided));
  int vertices = 0, polygons = 0;
  Geometry::getStats(&vertices, &polygons);
  grdInfoPrint("texChanges=%d;verts=%d,polys=%d;VACalls=%d,VAIndices=%d;primCalls=%d, primVerts=%d", gl.getStat(0),
               vertices, polygons, gl.getStat(3), gl.getStat(4), gl.getStat(1), gl.getStat(2));
  int switches = 0;
  if (RenderTextureManager* textures = RenderTextureManager::i())
    switches = int(textures->getApplyCount() + textures->getUnapplyCount());
  grdInfoPrint("%i context switches. %i/%iships Batched. %i shadows", switches, g_numShipsProcessedBatch,
               g_numShipsProcessedBatch + g_numShipsProcessedDirect, g_numShipShadows);
  // Has to come before the print below, which shows the averages this call may just have renewed.
  countFrame();
  // The average is 0 until the first window closes; dividing by 1 instead shows 1000 fps and
  // avoids a division by zero.
  const float renderFps = 1000.0f / (s_averageRenderMS != 0.0f ? s_averageRenderMS : 1.0f);
  const float universeFps = universe != nullptr ? universe->getSimulationRate() : 0.0f;
  grdInfoPrint("Rendering = %3.2fms/%3.2ffps, Universe = %3.2ffps, Overall fps = %3.2f", s_averageRenderMS, renderFps,
               universeFps, s_overallFps);
  PixelFormatDescriptor format;
  gl.getPixelFormat(&format);
  grdInfoPrint("c%d d%d s%d a%d", int(format.colourBits), int(format.depthBits), int(format.stencilBits),
               int(format.accumBits));
  // The vertex arrays are always arranged.
  constexpr int kLockMode = 1;
  grdInfoPrint("%s", kLockMode == 0 ? "none" : kLockMode == 1 ? "arrange" : "compile");
  setColour(1, 1, 0, 1);
  const char* vendor = gl.getString(vendorString);
  const char* version = gl.getString(versionString);
  const char* renderer = gl.getString(rendererString);
  grdInfoPrint("%s %s %s", vendor != nullptr ? vendor : "", version != nullptr ? version : "",
               renderer != nullptr ? renderer : "");
  setColour(1, 1, 1, 1);
}

// Empty functions rather than null pointers, because grdRenderInfo stops at the first entry
// without a function: a null here would hide every section after this one.
void grdInfo_Collision() {}
void grdInfo_Net() {}
void grdInfo_Particle() {}
void grdInfo_Selection() {}

void grdInfo_Trails() {
  uint32_t used = 0, free = 0;
  if (renderInfoUpCalls().engineTrailPoolStats(used, free)) grdInfoPrint("(%d of %d)", int(used), int(free));
}

void grdInfo_Physics() {
  char text[kPhysicsBytes];
  // Keeps the buffer a valid, empty string if nothing is written to it. The text is then printed
  // through "%s", since a percent sign inside it would otherwise be read as a format.
  text[0] = '\0';
  PhysicsEngine::i().getStats(text, sizeof text);
  grdInfoPrint("%s", text);
}

void grdInfo_Viewer() {
  if (g_pViewer == nullptr) return;
  unsigned added = 0, removed = 0;
  g_pViewer->getUpdateStats(&added, &removed);
  grdInfoPrint("%d added, %d removed from RenderList\n", int(added), int(removed));
}

void grdInfo_UI() {
  const int records = renderInfoUpCalls().uiStatCount();
  if (records <= 0) return;
  float total = 0.0f;
  for (int i = 0; i < records; ++i) {
    const char* name = "";
    int count = 0;
    float ms = 0.0f;
    // A record that cannot be read is left out of both the list and the total.
    if (!renderInfoUpCalls().uiStat(i, name, count, ms)) continue;
    grdInfoPrint("  %s, count = %d, time = %.2fms", name != nullptr ? name : "", count, ms);
    total += ms;
  }
  grdInfoPrint("  total UI time = %.2fms", total);
}

void grdInfo_NURBS() {
  float stats[4] = {};
  if (renderInfoUpCalls().curveStats(stats))
    grdInfoPrint("  evals = %g, lens = %g, derivs = %g, arclenIterations = %g", stats[0], stats[1], stats[2], stats[3]);
}

void grdInfo_FX() {
  float cull[2] = {};
  int counts[4] = {};
  if (renderInfoUpCalls().effectStats(cull, counts))
    grdInfoPrint("  cullPass(%g), cullFail(%g), objectCount(%d), renderCount(%d), distCull(%d), shaderApply(%d)",
                 cull[0], cull[1], counts[0], counts[1], counts[2], counts[3]);
}

void grdInfo_AutoLOD() {
  AutoLOD* lod = AutoLOD::Instance();
  if (lod == nullptr) return;
  char text[kLodBytes];
  text[0] = '\0';
  lod->GetDebugString(text, sizeof text);
  grdInfoPrint("%s", text);
}

void grdInfo_Help() {
  for (const char* const* line = s_helpLines; line != nullptr && *line != nullptr; ++line) grdInfoPrint("%s", *line);
}

void grdInfo_Extensions() {
  const char* all = gl.getString(extensionsString);
  if (all == nullptr) return;
  // strtok_r writes terminators into the text it splits, and the driver's string must not be
  // changed, so a copy is split. A list longer than 3119 characters is cut, possibly inside its
  // last name.
  char text[kExtensionChars + 1];
  std::snprintf(text, sizeof text, "%s", all);
  char* save = nullptr;
  for (char* word = strtok_r(text, " ", &save); word != nullptr; word = strtok_r(nullptr, " ", &save))
    grdInfoPrint("%s", word);
}
