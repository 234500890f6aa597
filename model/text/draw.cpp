/*
 * Holds the one Draw object, made on first request, and the begin2D/end2D pair that swaps render
 * state for flat drawing. begin2D copies the projection into a member and pushes the modelview
 * matrix on the renderer's stack, so stack pushes made inside the bracket must be popped before
 * end2D. rectOutline works in whatever projection is current and puts the line width back
 * afterwards.
 */
#include "model/text/draw.h"

#include "model/mesh/mesh.h"
#include "render/rndtable.h"

namespace {

Draw* s_draw = nullptr;

}  // namespace

Draw::Draw() : m_material(Material::create()) {}

Draw::~Draw() {
  if (m_material != nullptr) m_material->release();
  // Cleared here as well as in release, so a plain delete also lets getInstance make a new object.
  if (s_draw == this) s_draw = nullptr;
}

Draw* Draw::getInstance() {
  if (s_draw == nullptr) s_draw = new Draw();
  return s_draw;
}

Draw* Draw::existing() { return s_draw; }

bool Draw::release() {
  if (s_draw == this) s_draw = nullptr;
  delete this;
  return true;
}

bool Draw_releaseInstance() {
  if (s_draw != nullptr) s_draw->release();
  return true;
}

bool Draw::begin2D(const vector4* rect) {
  rndTable* gl = Core::getTable();
  if (m_in2D || gl == nullptr) return false;
  m_in2D = true;
  const MatrixMode mode = gl->setMatrixMode(projectionMatrix);
  gl->getMatrix(m_savedProjection);
  gl->setIdentity();
  if (rect != nullptr)
    gl->multOrthographic2D(rect->x, rect->y, rect->z, rect->w);
  else
    gl->multOrthographic2D(0.0f, 1.0f, 0.0f, 1.0f);
  // The pointer is kept, not a copy: FontSystem::setProjection reads through it while the bracket
  // is open, and null there also means the unit square.
  m_rect = rect;
  gl->setMatrixMode(modelviewMatrix);
  gl->pushMatrix();
  gl->setIdentity();
  gl->setMatrixMode(mode);
  if (m_material != nullptr) m_material->apply();
  // setCap hands back the previous setting. These are read after the material is applied, so end2D
  // returns to the values in force at this point.
  m_savedDepth = gl->setCap(depthbufferCap, false);
  m_savedCull = gl->setCap(cullCap, false);
  m_savedLighting = gl->setCap(lightingCap, false);
  return true;
}

bool Draw::end2D() {
  rndTable* gl = Core::getTable();
  if (!m_in2D || gl == nullptr) return false;
  m_in2D = false;
  const MatrixMode mode = gl->setMatrixMode(projectionMatrix);
  gl->setMatrix(m_savedProjection);
  gl->setMatrixMode(modelviewMatrix);
  gl->popMatrix();
  gl->setMatrixMode(mode);
  gl->setCap(depthbufferCap, m_savedDepth);
  gl->setCap(cullCap, m_savedCull);
  gl->setCap(lightingCap, m_savedLighting);
  m_rect = nullptr;
  return true;
}

void Draw::rectOutline(const PrimRectangle& rect, const vector4& colour, float lineWidth) {
  rndTable* gl = Core::getTable();
  if (gl == nullptr) return;
  const float corners[4][2] = {{rect.x, rect.y},
                               {rect.x + rect.width, rect.y},
                               {rect.x + rect.width, rect.y + rect.height},
                               {rect.x, rect.y + rect.height}};
  FatVertex vertices[4];
  for (int i = 0; i < 4; ++i) {
    vertices[i].position[0] = corners[i][0];
    vertices[i].position[1] = corners[i][1];
    vertices[i].position[3] = 1.0f;
    vertices[i].colour[0] = colour.x;
    vertices[i].colour[1] = colour.y;
    vertices[i].colour[2] = colour.z;
    vertices[i].colour[3] = colour.w;
  }
  const float kept = gl->getLineWidth();
  gl->setLineWidth(lineWidth);
  // A line loop joins the last corner to the first, so four vertices close the outline.
  gl->renderPrimitive(lineLoop, 4, vertices, vcPosition2 | vcColour);
  gl->setLineWidth(kept);
}
