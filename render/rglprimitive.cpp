/*
 * Drawing takes two routes here: vertices sent one by one between Begin and End, or arrays already
 * set up in OpenGL and drawn by count or by index. Both turn the primitive type into an OpenGL
 * mode through one table, and an unsupported type is reported and draws nothing. Display lists are
 * built here too, and the inList flag they raise tells state setters elsewhere to issue their
 * calls without trusting the record. rglStartupPrimitive has to run before rglRenderPrimitive
 * meets a general vertex mask.
 */
#include "render/rglprimitive.h"

#include <cstdint>

#include "render/gldispatch.h"
#include "render/rglcaps.h"
#include "render/rglerror.h"
#include "render/rglstate.h"
#include "render/rndtable.h"

namespace {

constexpr int kIndexPool = 2048;
int g_indexPool[kIndexPool];

// The OpenGL mode of a primitive, or false for a value outside the ten.
bool mapPrimitive(PrimitiveType type, GLenum& mode) {
  // Indexed by distance from pointList, so the entries must stay in the order of the PrimitiveType
  // values.
  static const GLenum modes[] = {GL_POINTS,         GL_LINES,      GL_TRIANGLES,
                                 GL_LINE_LOOP,      GL_LINE_STRIP, GL_TRIANGLE_FAN,
                                 GL_TRIANGLE_STRIP, GL_QUADS,      GL_QUAD_STRIP,
                                 GL_POLYGON};
  if (type < pointList || type > polygonPrim) {
    rglSetError("mapPrimitive", "unsupported primitive");
    return false;
  }
  mode = modes[type - pointList];
  return true;
}

// Colours sent per vertex leave the last one current in OpenGL. This puts the recorded colour back
// so that later uncoloured drawing does not pick it up.
void restoreVertexColour() { ogl::Color4fv(&rglState.vertexColour.x); }

// Without multitexturing the set number is ignored and the coordinates go to the only unit.
void sendUV(unsigned int set, const float* uv) {
  if (rglCan[eCanMultiTexture])
    ogl::MultiTexCoord2fv(GL_TEXTURE0 + set, uv);
  else
    ogl::TexCoord2fv(uv);
}

}  // namespace

// Fills the pool with 0, 1, 2 and so on, which lets unindexed vertices use the indexed path.
// Before this runs every entry is 0, and that path would repeat the first vertex.
void rglStartupPrimitive() {
  for (int i = 0; i < kIndexPool; ++i) g_indexPool[i] = i;
}

void rglRenderIndexedPrimitive(PrimitiveType type, int count, const FatVertex* vertices,
                               const int* indices, unsigned int mask) {
  GLenum mode;
  // The type is mapped last, so an unsupported one is reported only when there is something to
  // draw.
  if (count <= 0 || vertices == nullptr || indices == nullptr || !mapPrimitive(type, mode)) return;
  // Has to come before Begin, since OpenGL refuses state changes of this kind between Begin and
  // End.
  rglSetTextureUnit(0);
  ogl::Begin(mode);
  // An exact match on this mask skips the per-vertex mask tests of the general loop. In both loops
  // the position goes last, because it emits the vertex with the normal, colour and coordinates
  // current at that moment.
  if (mask == (vcPosition3 | vcNormal | vcUV0)) {
    for (int i = 0; i < count; ++i) {
      const FatVertex& v = vertices[indices[i]];
      ogl::Normal3fv(v.normal);
      sendUV(0, v.uv[0]);
      ogl::Vertex3fv(v.position);
    }
  } else {
    const bool multi = rglCan[eCanMultiTexture];
    for (int i = 0; i < count; ++i) {
      const FatVertex& v = vertices[indices[i]];
      if (mask & vcNormal) ogl::Normal3fv(v.normal);
      if (mask & vcColour) ogl::Color4fv(v.colour);
      if (multi) {
        // Each set has its own bit above vcUV0: set 2 is sent when vcUV0 << 2 is in the mask.
        for (unsigned int set = 0; set < 4; ++set)
          if (mask & (vcUV0 << set)) ogl::MultiTexCoord2fv(GL_TEXTURE0 + set, v.uv[set]);
      } else if (mask & vcUV0) {
        ogl::TexCoord2fv(v.uv[0]);
      }
      // One position is sent per vertex; if several position bits are set, three components win
      // over four, and four over two.
      if (mask & vcPosition3)
        ogl::Vertex3fv(v.position);
      else if (mask & vcPosition4)
        ogl::Vertex4fv(v.position);
      else if (mask & vcPosition2)
        ogl::Vertex2fv(v.position);
    }
  }
  ogl::End();
  if (mask & vcColour) restoreVertexColour();
}

// Two common masks have loops of their own with no limit on count. Others borrow the index pool,
// which serves up to 2047 vertices; a larger count draws nothing.
void rglRenderPrimitive(PrimitiveType type, int count, const FatVertex* vertices,
                        unsigned int mask) {
  if (count <= 0 || vertices == nullptr) return;
  GLenum mode;
  if (mask == vcPosition3) {
    if (!mapPrimitive(type, mode)) return;
    ogl::Begin(mode);
    for (int i = 0; i < count; ++i) ogl::Vertex3fv(vertices[i].position);
    ogl::End();
  } else if (mask == (vcColour | vcPosition2)) {
    if (!mapPrimitive(type, mode)) return;
    ogl::ShadeModel(GL_SMOOTH);
    ogl::Begin(mode);
    for (int i = 0; i < count; ++i) {
      ogl::Color4fv(vertices[i].colour);
      ogl::Vertex2fv(vertices[i].position);
    }
    ogl::End();
    restoreVertexColour();
  } else if (count < kIndexPool) {
    rglRenderIndexedPrimitive(type, count, vertices, g_indexPool, mask);
  }
}

// Returns false when nothing was drawn: two vertices of a triangle strip fall short of its three,
// for instance. An unknown type gets a least of 1 so that it reaches mapPrimitive and is reported.
bool rglRenderVertexArray(PrimitiveType type, int count) {
  int least;
  switch (type) {
    case pointList:
    case polygonPrim: least = 1; break;
    case lineList:
    case lineLoop:
    case lineStrip: least = 2; break;
    case triangleList:
    case triangleFan:
    case triangleStrip: least = 3; break;
    case quadList:
    case quadStrip: least = 4; break;
    default: least = 1; break;
  }
  GLenum mode;
  if (count < least || !mapPrimitive(type, mode)) return false;
  ogl::DrawArrays(mode, 0, count);
  return true;
}

// A count of -36 draws 36 indices of 16 bits. INT32_MIN is left out because its negation does not
// fit an int. The result is true on every path, even for an unsupported type.
bool rglRenderIndexedVertexArray(PrimitiveType type, int count, const int* indices) {
  GLenum mode;
  if (!mapPrimitive(type, mode)) return true;
  // A negative count means that many 16-bit indices at the same address.
  if (count >= 0)
    ogl::DrawElements(mode, count, GL_UNSIGNED_INT, indices);
  else if (count != INT32_MIN)
    ogl::DrawElements(mode, -count, GL_UNSIGNED_SHORT, indices);
  return true;
}

// The type matters only when beginning; ending ignores it.
void rglRawPrimitive(bool begin, PrimitiveType type) {
  if (!begin) {
    ogl::End();
    return;
  }
  GLenum mode;
  if (mapPrimitive(type, mode)) ogl::Begin(mode);
}

void rglRawSvertex(float x, float y) { ogl::Vertex2f(x, y); }
// Passes the address of x, so the components must lie next to each other in memory, as for the
// other vector forms here.
void rglRawVertexv(const vector3& v) { ogl::Vertex3fv(&v.x); }
void rglRawNormalv(const vector3& n) { ogl::Normal3fv(&n.x); }
void rglRawUVv(const vector2& uv) { sendUV(0, &uv.x); }

void rglRawMultiUVv(int unit, const vector2& uv) {
  if (rglCan[eCanMultiTexture])
    ogl::MultiTexCoord2fv(GL_TEXTURE0 + unit, &uv.x);
  else
    ogl::TexCoord2fv(&uv.x);
}

void rglRawElement(int index) { ogl::ArrayElement(index); }

// Returns the first of count consecutive names, or 0 when there are none to use; OpenGL also
// returns 0 on failure.
int rglGenLists(int count) {
  if (!rglCan[eCanDisplayList]) return 0;
  return static_cast<int>(ogl::GenLists(count));
}

// Bit 2 of op also runs the commands while they are compiled. Lists do not nest, so rglEndList
// must come before the next begin.
void rglBeginList(int list, DisplayListOp op) {
  ogl::NewList(static_cast<GLuint>(list), (op & 2) ? GL_COMPILE_AND_EXECUTE : GL_COMPILE);
  rglState.inList = true;
}

void rglEndList() {
  ogl::EndList();
  rglState.inList = false;
}

void rglDelLists(int first, int count) {
  if (rglCan[eCanDisplayList]) ogl::DeleteLists(static_cast<GLuint>(first), count);
}

// The base is added to each name in rglCallLists: with base 1000, the byte 65 calls list 1065.
void rglSetListBase(int base) { ogl::ListBase(static_cast<GLuint>(base)); }
void rglCallList(int list) { ogl::CallList(static_cast<GLuint>(list)); }
void rglCallLists(int count, const unsigned char* names) {
  ogl::CallLists(count, GL_UNSIGNED_BYTE, names);
}

// Not for use while a list is being built, since it leaves inList false.
void rglResetState() {
  // Every call below must reach OpenGL, whatever the record holds.
  rglState.inList = true;
  const unsigned int units = rglState.numTextureUnits < 4 ? rglState.numTextureUnits : 4;
  // Counts down so that unit 0 comes last, matching the active unit recorded afterwards. The test
  // precedes the decrement, so zero units run no pass and the unsigned counter never wraps inside
  // the loop.
  for (unsigned int u = units; u-- > 0;) {
    rglSetCap(texture0Cap + u, false);
    rglSetTextureUnitMode(replaceMode);
    rglState.cap.texture[u] = false;
    rglState.unit[u].textureMode = replaceMode;
    rglState.unit[u].boundTexture = 0;
  }
  rglState.activeTextureUnit = 0;
  rglState.cap.blend = false;
  rglSetCap(blendCap, false);
  rglState.cap.gouraud = false;
  rglSetCap(gouraudCap, false);
  rglState.inList = false;
  const vector4 white{1, 1, 1, 1};
  // Only the record changes here, for both front and back; emission and shininess keep their
  // recorded values.
  for (int side = 0; side < 2; ++side) {
    rglState.matAmbient[side] = white;
    rglState.matDiffuse[side] = white;
    rglState.matSpecular[side] = white;
  }
}
