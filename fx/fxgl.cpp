/*
 * Turns the names held by effect properties into shaders and meshes, and sets the render state
 * that effect geometry is drawn with. A loader builds a shader with blend, wrap and filter, then
 * attaches a still texture or an animation; apply later picks the texture and sends all of these
 * settings to the table in FXGL. FXGL is shared static state: the table must be set before an
 * apply or FXDisplayInit, and the camera values are refreshed by FXDisplayInit. Shaders hold plain
 * pointers, so their textures and animations have to outlive them.
 */
#include "fx/fxgl.h"

#include <algorithm>
#include <string>

#include "core/debug.h"
#include "core/filepath.h"
#include "core/filepath_stream.h"
#include "core/strings.h"
#include "game/view/camera.h"
#include "lua/luaconfig.h"
#include "model/mesh/meshloader.h"
#include "model/mesh/parentmesh.h"
#include "render/rndtable.h"
#include "render/texregistry.h"
#include "render/texture.h"
#include "render/textureproxy.h"

rndTable* FXGL::m_gl = nullptr;
matrix4 FXGL::m_view;
vector3 FXGL::m_position;
vector3 FXGL::m_forward;
matrix4 FXGL::m_projectionMatrix;
matrix4 FXGL::m_alternateProjectionMatrix;

// Counts applies of every shader together and grows until resetStats.
int FXShader::s_numApplies = 0;

namespace {

// An animation's frame index, the last frame for one at or past the count.
int ClampedFrame(const TextureAnim& animation, int index) {
  // With 4 frames, index 7 gives 3. Only the upper end is bounded; a negative index passes through
  // unchanged.
  return std::min(index, animation.getNumTextures() - 1);
}

// The full quad of a still texture.
void FullQuad(vector2 uv[4]) {
  uv[0] = vector2(0.0f, 1.0f);
  uv[1] = vector2(1.0f, 1.0f);
  uv[2] = vector2(1.0f, 0.0f);
  uv[3] = vector2(0.0f, 0.0f);
}

// A new shader of blend with the loader's wrap and filter.
std::unique_ptr<FXShader> LoaderShader(FXManager::Type::BlendType blend, bool wrap) {
  auto shader = std::make_unique<FXShader>();
  // Clamping stops the linear filter from mixing in texels of the opposite edge at the border of a
  // texture that should not tile.
  shader->setWrapMode(wrap ? repeatWrap : clampToEdgeWrap);
  shader->setFilterMode(linearFilter);
  SetShaderBlend(*shader, blend);
  return shader;
}

}  // namespace

// ---- the shader ------------------------------------------------------------------------------

void FXShader::apply(Texture* texture) const {
  // Every setting is sent on each call, so nothing carries over from the shader applied before.
  rndTable* gl = FXGL::m_gl;
  ++s_numApplies;
  if (texture != nullptr) {
    gl->setCap(texture0Cap, true);
    texture->bind();
  } else {
    gl->setCap(texture0Cap, false);
  }
  // Blending stays on for opaque shaders as well; their one and zero factors simply replace what
  // is on the target.
  gl->setCap(blendCap, true);
  gl->setSrcBlend(m_srcBlend);
  gl->setDestBlend(m_destBlend);
  gl->setTextureUnitMode(modulateMode);
  gl->setTextureWrap(m_wrapMode, m_wrapMode, m_wrapMode);
  gl->setTextureFilter(m_filterMode, m_filterMode);
  gl->setTextureAnisotropy(0);
}

void FXShader::apply(float t) const { apply(getTexture(t)); }

// The argument type picks the overload: getTexture(1) is the second frame, getTexture(1.0f) the
// frame shown at time 1.
Texture* FXShader::getTexture(int index) const {
  if (m_textureAnim != nullptr) return m_textureAnim->getTexture(ClampedFrame(*m_textureAnim, index));
  return m_texture;
}

Texture* FXShader::getTexture(float t) const {
  if (m_textureAnim != nullptr) return m_textureAnim->getTexture(t);
  return m_texture;
}

// Without an animation or texture the coordinates are left unwritten, so the result has to be
// checked before they are used.
bool FXShader::getUV(int index, vector2 uv[4]) const {
  if (m_textureAnim != nullptr) return m_textureAnim->getUV(ClampedFrame(*m_textureAnim, index), uv);
  if (m_texture == nullptr) return false;
  FullQuad(uv);
  return true;
}

bool FXShader::getUV(float t, vector2 uv[4]) const {
  if (m_textureAnim != nullptr) return m_textureAnim->getUV(t, uv);
  if (m_texture == nullptr) return false;
  FullQuad(uv);
  return true;
}

int FXShader::getNumTextures() const { return m_textureAnim != nullptr ? m_textureAnim->getNumTextures() : 1; }

// The target becomes source times the first factor plus target times the second. For a source of
// 0.5 with alpha 0.5 over a target of 0.4, alpha gives 0.45, additive 0.9, multiply 0.2, additive
// alpha 0.65, and the default 0.5.
void SetShaderBlend(FXShader& shader, FXManager::Type::BlendType blend) {
  switch (blend) {
    case FXManager::Type::BLEND_ALPHA: shader.setBlend(srcalphaBlend, invsrcalphaBlend); break;
    case FXManager::Type::BLEND_ADDITIVE: shader.setBlend(oneBlend, oneBlend); break;
    case FXManager::Type::BLEND_MULTIPLY: shader.setBlend(destcolourBlend, zeroBlend); break;
    case FXManager::Type::BLEND_ADDITIVE_ALPHA: shader.setBlend(srcalphaBlend, oneBlend); break;
    default: shader.setBlend(oneBlend, zeroBlend); break;
  }
}

// ---- loaders ---------------------------------------------------------------------------------

bool FXLoadTexture(const char* name, FXManager::Type::BlendType blend, bool wrap, Texture*& texture,
                   std::unique_ptr<FXShader>& shader) {
  // An empty or null name skips the registry and counts as not found.
  texture = name != nullptr && name[0] != '\0' ? TextureRegistry::instance()->find(name, true, true, false, "def")
                                               : nullptr;
  shader = LoaderShader(blend, wrap);
  shader->setTexture(texture);
  return texture != nullptr;
}

bool FXLoadTextureAnim(const char* name, FXManager::Type::BlendType blend, bool wrap,
                       std::unique_ptr<TextureAnim>& animation, std::unique_ptr<FXShader>& shader) {
  animation = name != nullptr && name[0] != '\0' ? TextureAnim::loadAnimation(name) : nullptr;
  shader = LoaderShader(blend, wrap);
  // The shader only borrows the animation, so the caller must keep both together and drop the
  // shader no later than the animation.
  shader->setTextureAnim(animation.get());
  return animation != nullptr;
}

bool FXLoadShader(const std::string& name, FXManager::Type::BlendType blend, bool wrap, Texture*& texture,
                  std::unique_ptr<TextureAnim>& animation, std::unique_ptr<FXShader>& shader) {
  // Both results are cleared first, so a reload that changes from an animation to a still texture,
  // or to no name, leaves nothing of the earlier one behind.
  texture = nullptr;
  animation.reset();
  if (name.empty()) {
    shader = LoaderShader(blend, wrap);
    return true;
  }
  char extension[FILEPATH_SIZE] = {};
  // A name that cannot be split is treated as a still texture, as is one with any other extension.
  if (FilePath::SplitPath(name.c_str(), nullptr, nullptr, nullptr, extension) && strimatch(extension, ".anim"))
    return FXLoadTextureAnim(name.c_str(), blend, wrap, animation, shader);
  return FXLoadTexture(name.c_str(), blend, wrap, texture, shader);
}

bool FXLoadGeometry(const char* name, Mesh*& mesh) {
  // Cleared before the first check, so each failing return leaves null and not the caller's old
  // pointer.
  mesh = nullptr;
  if (name == nullptr || name[0] == '\0') return false;
  FileStream stream;
  if (!stream.Open(name, SM_Read)) return false;
  ParentMesh* loaded = MeshLoader::loadModel(&stream);
  if (loaded == nullptr) return false;
  loaded->setIdentityTransform(true);
  mesh = loaded;
  return true;
}

// Null means an empty name or a file that did not run. A file whose "mesh" is absent or not a
// table still yields a list, with no meshes in it.
std::unique_ptr<FXMeshList> FXMeshList::loadMeshes(const char* name) {
  if (name == nullptr || name[0] == '\0') return nullptr;
  LuaConfig lua("FXMeshList");
  if (!lua.LoadFile(name)) return nullptr;
  std::vector<std::string> names;
  if (lua.GetType("mesh") == LuaConfig::LT_TABLE) lua.GetStringArray("mesh", names);
  std::unique_ptr<FXMeshList> list(new FXMeshList());
  for (const std::string& meshName : names) {
    Mesh* mesh = nullptr;
    // A failed mesh leaves no gap, so indices may differ from those in the file: if the second of
    // three names fails, index 1 is the third name's mesh.
    if (FXLoadGeometry(meshName.c_str(), mesh)) list->m_meshes.push_back(mesh);
  }
  return list;
}

FXMeshList::~FXMeshList() {
  // The list holds one reference per entry, taken over from FXLoadGeometry, and gives each back
  // here.
  for (Mesh* mesh : m_meshes) mesh->release();
}

Mesh* FXMeshList::getMesh(int index) const {
  // The range test comes before the cast, which would turn a negative index into a huge one.
  return index >= 0 && index < getNumMeshes() ? m_meshes[static_cast<std::size_t>(index)] : nullptr;
}

float FXMeshList::getMaxRadius() const {
  float largest = 0.0f;
  for (Mesh* mesh : m_meshes) {
    float radius = 0.0f;
    mesh->getBoundingSphere(&radius, nullptr);
    largest = std::max(largest, radius);
  }
  return largest;
}

bool FXLoadGeometryList(const char* name, std::unique_ptr<FXMeshList>& list) {
  // The previous list is destroyed even when loading fails, which leaves list null.
  list = FXMeshList::loadMeshes(name);
  return list != nullptr;
}

// ---- the display's frame state ---------------------------------------------------------------

void FXDisplayInit(const Camera& camera, float alternateFOV) {
  FXGL::m_view = camera.getViewMatrix();
  FXGL::m_position = camera.getPosition();
  camera.getNormalVector(FXGL::m_forward);
  rndTable* gl = FXGL::m_gl;
  // The projection is read from the renderer, not the camera, so it must already be set for this
  // display. The matrix mode is modelview afterwards, whatever it was on entry.
  gl->setMatrixMode(projectionMatrix);
  gl->getMatrix(FXGL::m_projectionMatrix);
  gl->setMatrixMode(modelviewMatrix);
  // Works on a copy, so the caller's camera keeps its own field of view. The update has to come
  // between setting the angle and reading the projection.
  Camera alternate = camera;
  alternate.setVerticalFOV(alternateFOV);
  alternate.update();
  FXGL::m_alternateProjectionMatrix = alternate.getProjectionMatrix();
}
