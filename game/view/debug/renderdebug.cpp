/*
 * Draws debugging shapes through the global gl interface: axes, lines, spheres, boxes, the level's
 * volumes and the axes of a selected ship's subsystem. The plain shape functions emit geometry
 * only, while the "Nice" ones wrap them in guard objects that change render state and put it back,
 * and draw each shape twice, filled and then in lines. renderLevelVolumes() picks a shape for each
 * awake volume. A view level variable is also registered as a script global.
 */
#include "game/view/debug/renderdebug.h"

#include <algorithm>
#include <cmath>

#include "game/ships/ship.h"
#include "game/ships/subsystem.h"
#include "game/view/scenesetup.h"
#include "game/view/upcalls.h"
#include "game/world/sob/volume.h"
#include "game/world/universe.h"
#include "lua/sct.h"
#include "lua/sctglobals.h"
#include "render/fatvertex.h"
#include "render/rndtable.h"

namespace {

constexpr float kDebugPi = 3.14159265358979f;
// Sizes the tables in glSphere(), which hold one entry more than this; raising it only costs stack
// space.
constexpr int kMaxSlices = 31;
constexpr int kLineSpherePoints = 32;
const vector4 kVolumeColour{0.0f, 0.1f, 0.9f, 0.23f};

unsigned int s_obbViewLevel = static_cast<unsigned int>(-2);

vector4 withAlpha(const vector4& colour, float alpha) { return vector4(colour.x, colour.y, colour.z, alpha); }

// Blending on with source alpha over one minus source alpha, put back as found on destruction.
class AlphaBlend {
 public:
  // The initialisers read the old state before the body changes it, so the destructor has the
  // caller's values to put back.
  AlphaBlend() : m_on(gl.getCap(blendCap)), m_src(gl.getSrcBlend()), m_dst(gl.getDestBlend()) {
    gl.setCap(blendCap, true);
    gl.setSrcBlend(srcalphaBlend);
    gl.setDestBlend(invsrcalphaBlend);
  }
  ~AlphaBlend() {
    gl.setCap(blendCap, m_on);
    gl.setSrcBlend(m_src);
    gl.setDestBlend(m_dst);
  }
  AlphaBlend(const AlphaBlend&) = delete;
  AlphaBlend& operator=(const AlphaBlend&) = delete;

 private:
  bool m_on;
  unsigned int m_src, m_dst;
};

// Texturing of unit 0 and lighting off, culling on and depth testing off, put back in that
// order on destruction.
class PlainOverlay {
 public:
  PlainOverlay()
      : m_texture(gl.setCap(texture0Cap, false)),
        m_lighting(gl.setCap(lightingCap, false)),
        m_cull(gl.setCap(cullCap, true)),
        m_depth(gl.setCap(depthbufferCap, false)) {}
  ~PlainOverlay() {
    gl.setCap(texture0Cap, m_texture);
    gl.setCap(lightingCap, m_lighting);
    gl.setCap(cullCap, m_cull);
    gl.setCap(depthbufferCap, m_depth);
  }
  PlainOverlay(const PlainOverlay&) = delete;
  PlainOverlay& operator=(const PlainOverlay&) = delete;

 private:
  bool m_texture, m_lighting, m_cull, m_depth;
};

// Draws the shape filled, then again in lines, restoring the fill mode.
template <class Draw>
void fillThenOutline(const vector4& colour, float fillAlpha, Draw draw) {
  // The colour's own alpha is ignored: the fill uses fillAlpha and the outline 0.7. The shape
  // passed in must not set vertex colours itself, or these would have no effect; renderBox() and
  // glSphere() send positions only.
  gl.setVertexColour(withAlpha(colour, fillAlpha));
  draw();
  const unsigned int fill = gl.getPolyFill();
  gl.setPolyFill(lineFill);
  gl.setVertexColour(withAlpha(colour, 0.7f));
  draw();
  gl.setPolyFill(fill);
}

}  // namespace

void renderAxis(vector3 position, float length) {
  FatVertex v[6];
  const vector3 ends[3] = {{position.x + length, position.y, position.z},
                           {position.x, position.y + length, position.z},
                           {position.x, position.y, position.z + length}};
  const vector4 colours[3] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
  for (int axis = 0; axis < 3; ++axis) {
    // Vertices 2n and 2n + 1 form one separate line, from the shared origin to the end on axis n:
    // x in red, y in green, z in blue.
    v[2 * axis] = fatVertex(position, colours[axis]);
    v[2 * axis + 1] = fatVertex(ends[axis], colours[axis]);
  }
  gl.renderPrimitive(lineList, 6, v, vcPosition3 | vcColour);
}

void renderLine(const vector3& a, const vector3& b, const vector4& colour) {
  FatVertex v[2];
  v[0] = fatVertex(a, colour);
  v[1] = fatVertex(b, colour);
  gl.renderPrimitive(lineList, 2, v, vcPosition3 | vcColour);
}

void renderLineSphere(const vector3& c, float radius, const vector4& colour) {
  FatVertex v[kLineSpherePoints];
  // Draws three circles about the centre, one in each coordinate plane.
  for (int plane = 0; plane < 3; ++plane) {
    for (int k = 0; k < kLineSpherePoints; ++k) {
      // The step is pi / 16, or 11.25 degrees, so 32 points make one full turn. The last lies at
      // 348.75 degrees and the line loop closes the gap. A change to kLineSpherePoints needs this
      // divisor set to half of it.
      const float a = static_cast<float>(k) * kDebugPi / 16.0f;
      const float first = radius * std::cos(a), second = radius * std::sin(a);
      vector3 p = c;
      if (plane == 0) {  // x-z
        p.x += first;
        p.z += second;
      } else if (plane == 1) {  // y-z
        p.y += first;
        p.z += second;
      } else {  // x-y
        p.x += first;
        p.y += second;
      }
      v[k] = fatVertex(p, colour);
    }
    gl.renderPrimitive(lineLoop, kLineSpherePoints, v, vcPosition3 | vcColour);
  }
}

void glSphere(float radius, int slices, int stacks, vector3 centre) {
  // The tables have 32 entries and are indexed up to and including slices and stacks, so neither
  // may exceed 31.
  slices = std::min(slices, kMaxSlices);
  stacks = std::min(stacks, kMaxSlices);
  // Two slices and one stack are the least accepted; this also keeps the divisions below away from
  // 0.
  if (slices < 2 || stacks < 1 || radius < 0.0f) return;
  float sinI[kMaxSlices + 1], cosI[kMaxSlices + 1], rJ[kMaxSlices + 1], zJ[kMaxSlices + 1];
  for (int i = 0; i < slices; ++i) {
    const float a = 2.0f * kDebugPi * static_cast<float>(i) / static_cast<float>(slices);
    sinI[i] = std::sin(a);
    cosI[i] = std::cos(a);
  }
  // Copies the first entry instead of computing the sine and cosine of a full turn, whose rounding
  // could leave a visible seam.
  sinI[slices] = sinI[0];
  cosI[slices] = cosI[0];
  for (int j = 0; j <= stacks; ++j) {
    const float a = kDebugPi * static_cast<float>(j) / static_cast<float>(stacks);
    // Forces the rings at both poles to radius 0, as sin(pi) in floats is not exactly 0.
    rJ[j] = (j == 0 || j == stacks) ? 0.0f : radius * std::sin(a);
    zJ[j] = radius * std::cos(a);
  }
  // Ring j runs from the +z pole (0) to the -z pole (stacks), and slice i turns from +y towards
  // +x.
  auto point = [&](int i, int j) {
    return vector3(centre.x + rJ[j] * sinI[i], centre.y + rJ[j] * cosI[i], centre.z + zJ[j]);
  };
  gl.rawPrimitive(true, triangleFan);
  gl.rawVertexv(vector3(centre.x, centre.y, centre.z + radius));
  // Runs backwards while the fan at the other pole runs forwards, so that both are
  // counter-clockwise seen from outside. renderNiceSphere() turns culling on, so the winding
  // decides which faces show.
  for (int i = slices; i >= 0; --i) gl.rawVertexv(point(i, 1));
  gl.rawPrimitive(false, triangleFan);
  gl.rawPrimitive(true, triangleFan);
  gl.rawVertexv(vector3(centre.x, centre.y, centre.z - radius));
  for (int i = 0; i <= slices; ++i) gl.rawVertexv(point(i, stacks - 1));
  gl.rawPrimitive(false, triangleFan);
  // Fills the bands between the two fans. With 8 stacks j goes from 1 to 6, giving six strips and
  // two fans; with 2 stacks there are no strips and the fans meet at the equator.
  for (int j = 1; j <= stacks - 2; ++j) {
    gl.rawPrimitive(true, quadStrip);
    for (int i = 0; i <= slices; ++i) {
      // Sending the ring nearer -z first gives the strips the same outward winding as the fans.
      gl.rawVertexv(point(i, j + 1));
      gl.rawVertexv(point(i, j));
    }
    gl.rawPrimitive(false, quadStrip);
  }
}

void renderBox(const vector3& a, const vector3& b) {
  // Four corners for each of six faces. When a is the low corner and b the high one, every face is
  // counter-clockwise seen from inside the box; exchanging a and b turns them all round. This
  // matters to a caller that draws with culling on.
  const vector3 corners[24] = {
      // z of the first corner
      {a.x, a.y, a.z}, {b.x, a.y, a.z}, {b.x, b.y, a.z}, {a.x, b.y, a.z},
      // z of the second
      {a.x, a.y, b.z}, {a.x, b.y, b.z}, {b.x, b.y, b.z}, {b.x, a.y, b.z},
      // x of the first
      {a.x, a.y, a.z}, {a.x, b.y, a.z}, {a.x, b.y, b.z}, {a.x, a.y, b.z},
      // x of the second
      {b.x, a.y, a.z}, {b.x, a.y, b.z}, {b.x, b.y, b.z}, {b.x, b.y, a.z},
      // y of the second
      {a.x, b.y, a.z}, {b.x, b.y, a.z}, {b.x, b.y, b.z}, {a.x, b.y, b.z},
      // y of the first
      {a.x, a.y, a.z}, {a.x, a.y, b.z}, {b.x, a.y, b.z}, {b.x, a.y, a.z},
  };
  FatVertex v[24];
  for (int k = 0; k < 24; ++k) {
    v[k].position[0] = corners[k].x;
    v[k].position[1] = corners[k].y;
    v[k].position[2] = corners[k].z;
    v[k].position[3] = 1.0f;
  }
  // No colour is sent, so the box takes the current vertex colour, which fillThenOutline() sets
  // before each pass.
  gl.renderPrimitive(quadList, 24, v, vcPosition3);
}

void renderNiceAABB(const vector3& a, const vector3& b, const vector4& colour) {
  // Only blending is changed here; depth testing, culling, texturing and lighting stay as the
  // caller has them, unlike in renderNiceSphere().
  AlphaBlend blend;
  fillThenOutline(colour, 0.1f, [&] { renderBox(a, b); });
}

void renderNiceSphere(const vector3& centre, float radius, const vector4& colour) {
  // The guards are undone in reverse order: blending first, then the capabilities.
  PlainOverlay plain;
  AlphaBlend blend;
  fillThenOutline(colour, 0.23f, [&] { glSphere(radius, 14, 8, centre); });
}

void renderLevelVolumes() {
  if (universe == nullptr) return;
  for (Sob* sob : universe->getAwakeSobsOfType(SobType::Volume)) {
    // The cast is unchecked and relies on the query above returning volumes only.
    const auto* volume = static_cast<const Volume*>(sob);
    switch (volume->getVolumeType()) {
      case Volume::TypePoint:
        renderAxis(volume->getPosition(), 1500.0f);
        break;
      case Volume::TypeSphere:
        renderNiceSphere(volume->getPosition(), volume->sphereRadius(), kVolumeColour);
        break;
      case Volume::TypeAxisAlignBox: {
        vector3 low, high;
        // Fills both corners, which renderBox() takes as its two opposite corners.
        volume->boxCorners(low, high);
        renderNiceAABB(low, high, kVolumeColour);
        break;
      }
    }
  }
}

void renderSubSystemDebug(const SubSystem& subsystem) {
  // The switch is tested first, so with ship debugging off no ship is looked up and no selection
  // is queried.
  if (!g_bShowShipDebug) return;
  const Ship* ship = subsystem.getShip();
  if (ship == nullptr || !sceneFrameUpCalls().shipSelected(ship)) return;
  PlainOverlay plain;
  // Drawn at the origin of the transform in force, so the caller must have set the subsystem's
  // transform for the axes to appear there.
  renderAxis(vector3(0.0f, 0.0f, 0.0f), 100.0f);
}

// Hands out the very variable registered as a script global, so a write through either is seen by
// the other.
unsigned int& obbViewLevel() { return s_obbViewLevel; }

bool gameRenderDebugRegisterTweaks() {
  // Without a script state the tag falls back to 0 and registration still goes ahead.
  const int udword = gpSctState != nullptr ? gpSctState->Tag(ST_UDWORD) : 0;
  // The variable's address is passed on, which is why it has static storage and not a local's
  // lifetime.
  sctRegisterGlobal("obbViewLevel", &s_obbViewLevel, udword, 0, "udword", "Currently not used");
  return true;
}
