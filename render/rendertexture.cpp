/*
 * Owns the off-screen buffers for the hyperspace and shadow textures and sets up the projection of
 * the shadow depth onto the scene. The manager's startup makes the single instance, initialize
 * creates the buffers the driver allows, and shutdown destroys them. A buffer that cannot be made
 * leaves its slot unfilled and its capability switched off. StartShadow and EndShadow work as a
 * pair around the drawing that reads the shadow.
 */
#include "render/rendertexture.h"

#include "base/cmdline.h"
#include "render/rndtable.h"

RenderTextureManager* RenderTextureManager::s_instance = nullptr;

bool RenderTexture::Apply() {
  if (RenderTextureManager* m = RenderTextureManager::i()) ++m->m_applyCount;
  return m_table->applyContext(&m_buffer);
}

bool RenderTexture::Unapply() {
  if (RenderTextureManager* m = RenderTextureManager::i()) ++m->m_unapplyCount;
  return m_table->unapplyContext(m_buffer);
}

bool RenderTexture::Bind(PBufferTexture kind) { return m_buffer != nullptr && m_table->bindAsTexture(*m_buffer, kind, true); }

void RenderTexture::Unbind(PBufferTexture kind) {
  if (m_buffer != nullptr) m_table->unbindAsTexture(*m_buffer, kind);
}

void RenderTexture::StartShadow(const matrix4& lightView, float fovy, float aspect, float nearPlane, float farPlane,
                                int unit) {
  rndTable* gl = m_table;
  m_shadowUnit = unit;
  gl->setTextureUnit(static_cast<unsigned int>(unit));
  for (unsigned int coord = 0; coord < 4; ++coord) gl->setTexgenMode(coord, eyeLinearGen);
  // Identity planes pass the position on unchanged as the four texture coordinates. OpenGL
  // transforms eye planes by the inverse of the modelview matrix current at this moment, so that
  // matrix decides which space lightView must start from.
  const vector4 planes[4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  for (unsigned int coord = 0; coord < 4; ++coord) gl->setTexgenPlane(coord, true, planes[coord]);
  gl->setMatrixMode(textureMatrix);
  // The factors act on a coordinate in reverse order: lightView, perspective, then scale and
  // translate, which turn -1 to 1 into 0 to 1 (-1 gives -0.5 + 0.5 = 0). They multiply what the
  // texture matrix already holds, so it must be identity here, as EndShadow leaves it.
  gl->multTranslate(0.5f, 0.5f, 0.5f);
  gl->multScale(0.5f, 0.5f, 0.5f);
  gl->multPerspective(fovy, aspect, nearPlane, farPlane);
  gl->multMatrix(lightView);
  gl->setMatrixMode(modelviewMatrix);
  if (m_buffer != nullptr) gl->bindAsTexture(*m_buffer, ePBufferDepth, false);
}

// Must follow StartShadow, which sets m_shadowUnit; the unit active on entry is selected again at
// the end.
void RenderTexture::EndShadow() {
  rndTable* gl = m_table;
  const unsigned int active = gl->getTextureUnit();
  gl->setTextureUnit(static_cast<unsigned int>(m_shadowUnit));
  // The lit passes switch generation on for the unit; it is switched off here, or every later
  // drawing on the unit would read its texture at the shadow's projected coordinates.
  for (unsigned int coord = 0; coord < 4; ++coord) gl->setCap(texgenSCap + coord, false);
  if (m_buffer != nullptr) gl->unbindAsTexture(*m_buffer, ePBufferDepth);
  gl->setMatrixMode(textureMatrix);
  gl->setIdentity();
  gl->setMatrixMode(modelviewMatrix);
  m_shadowUnit = -1;
  gl->setTextureUnit(active);
}

bool RenderTextureManager::startup() {
  if (s_instance != nullptr) return false;
  s_instance = new RenderTextureManager();
  return true;
}

bool RenderTextureManager::initialize(rndTable* table) {
  RenderTextureManager* m = s_instance;
  if (m == nullptr || table == nullptr) return false;
  m->m_table = table;
  int side = 0;
  // A missing or non-positive size keeps the default.
  if (CmdLine::Get("hyperspaceResolution", side) && side > 0) m->m_hyperspaceSize = static_cast<unsigned int>(side);
  if (CmdLine::Get("shadowResolution", side) && side > 0) m->m_shadowSize = static_cast<unsigned int>(side);
  if (table->canUse(pbufferCap, false)) {
    PBuffer* buffer = table->createPbuffer(m->m_hyperspaceSize, m->m_hyperspaceSize, ePBufferColour, 0, 1);
    if (buffer != nullptr) {
      m->m_slots[eHyperspace] = new RenderTexture(table, buffer);
      m->m_hyperspaceSize = static_cast<unsigned int>(buffer->width);
    } else {
      // Switching this capability off also skips the shadow buffer below, which tests it again.
      table->setCanUse(pbufferCap, false);
    }
  }
  if (table->canUse(pbufferCap, false) && table->canUse(shadowBufferCap, false) && table->getNumTextureUnits() > 2) {
    PBuffer* buffer = table->createPbuffer(m->m_shadowSize, m->m_shadowSize, ePBufferDepth, 16, 0);
    if (buffer != nullptr) {
      m->m_slots[eShadow] = new RenderTexture(table, buffer);
      m->m_shadowSize = static_cast<unsigned int>(buffer->width);
    } else {
      table->setCanUse(shadowBufferCap, false);
    }
  }
  return true;
}

bool RenderTextureManager::shutdown() {
  RenderTextureManager* m = s_instance;
  if (m == nullptr) return false;
  for (RenderTexture*& slot : m->m_slots) {
    if (slot == nullptr) continue;
    // A slot is filled only after m_table is set, so the table needs no test here.
    m->m_table->destroyPbuffer(slot->getBuffer());
    delete slot;
    slot = nullptr;
  }
  delete m;
  s_instance = nullptr;
  return true;
}
