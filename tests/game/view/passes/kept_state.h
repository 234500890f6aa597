#pragma once
// The part of the render state the ship passes and the drawing they call may touch, kept by
// the rendering table's setters and answered by its getters, so that a test can compare the
// state after a pass with the state before.

#include <array>
#include <map>

#include "core/math/vector.h"
#include "render/rndtable.h"

namespace passtest {

struct KeptState {
  std::map<unsigned, bool> caps;
  std::array<bool, 4> colourWrite{true, true, true, true};
  unsigned src = 0, dest = 0, unit = 0;
  float pointSize = 1.0f;
  std::array<unsigned, 3> stencil{keepOp, keepOp, keepOp};
  std::array<float, 2> polygonOffset{0.0f, 0.0f};
  std::array<int, 4> viewport{0, 0, 640, 480};
  vector4 vertexColour{1.0f, 1.0f, 1.0f, 1.0f};
  unsigned polyFill = solidFill;

  static KeptState& now() {
    static KeptState s_kept;
    return s_kept;
  }
  /// Lets table keep the state in now() (other slots keep what they did).
  static void keepIn(rndTable& table) {
    now() = KeptState{};
    table.setCap = [](unsigned cap, bool on) {
      const bool was = now().caps[cap];
      now().caps[cap] = on;
      return was;
    };
    table.getCap = [](BooleanCap cap) { return now().caps[cap]; };
    table.setColourWrite = [](bool r, bool g, bool b, bool a) { now().colourWrite = {r, g, b, a}; };
    table.getColourWrite = [](int i) { return now().colourWrite[static_cast<std::size_t>(i & 3)]; };
    table.setSrcBlend = [](unsigned f) { now().src = f; };
    table.getSrcBlend = [] { return now().src; };
    table.setDestBlend = [](unsigned f) { now().dest = f; };
    table.getDestBlend = [] { return now().dest; };
    table.setTextureUnit = [](unsigned u) { now().unit = u; };
    table.getTextureUnit = [] { return now().unit; };
    table.setPointSize = [](float size) { now().pointSize = size; };
    table.getPointSize = [] { return now().pointSize; };
    table.setStencilOp = [](StencilOp a, StencilOp b, StencilOp c) { now().stencil = {a, b, c}; };
    table.setPolygonOffset = [](float f, float u) { now().polygonOffset = {f, u}; };
    table.getPolygonOffset = [](float* f, float* u) { *f = now().polygonOffset[0], *u = now().polygonOffset[1]; };
    table.setViewport = [](int x, int y, int w, int h) { now().viewport = {x, y, w, h}; };
    table.getViewport = [](int* x, int* y, int* w, int* h) {
      *x = now().viewport[0], *y = now().viewport[1], *w = now().viewport[2], *h = now().viewport[3];
    };
    table.setVertexColour = [](const vector4& c) { now().vertexColour = c; };
    table.getVertexColour = [] { return now().vertexColour; };
    table.setPolyFill = [](unsigned fill) { now().polyFill = fill; };
    table.getPolyFill = [] { return now().polyFill; };
  }
  /// Notes every capability below 64 that is not noted yet as off: looked-up caps show up as
  /// off, so two pictures compare like for like.
  void noteAllCaps() {
    for (unsigned cap = 0; cap < 64; ++cap) caps.try_emplace(cap, false);
  }
};

}  // namespace passtest
