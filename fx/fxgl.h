#pragma once
// The effect styles' drawing toolkit: FXGL, the drawing context of the frame being drawn (the
// rendering table and the camera's matrices); FXShader, a texture or texture animation with a
// blend, wrap and filter setting, applied once per batch of effect geometry; the blend modes
// of effect types (SetShaderBlend); and the loaders that turn the texture, animation and mesh
// names of effect properties into loaded resources.
//
// Main thread only. Nothing here keeps state between frames but the shader statistics.
// Failures: a texture or animation that cannot be found still yields a shader that draws
// untextured; a model or mesh list that cannot be read yields no mesh or list (false).

#include <memory>
#include <string>
#include <vector>

#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "fx/fxmanager.h"
#include "render/rgltypes.h"

class Camera;
class Mesh;
class Texture;
class TextureAnim;
struct rndTable;

/// The drawing context of the current display. The manager fills everything but m_gl at the
/// start of each display; the projections are the identity before the first one.
struct FXGL {
  /// The rendering table every effect draw call goes through; set when the manager starts.
  static rndTable* m_gl;
  static matrix4 m_view;
  static vector3 m_position;
  static vector3 m_forward;
  /// The projection in use when the effects are drawn.
  static matrix4 m_projectionMatrix;
  /// The same camera's projection with the manager's alternate vertical field of view, for
  /// effects drawn on the background.
  static matrix4 m_alternateProjectionMatrix;
};

/// A texture (or an animation, which takes precedence) with its blend, wrap and filter.
class FXShader {
 public:
  FXShader() = default;

  void setTexture(Texture* texture) { m_texture = texture; }
  void setTextureAnim(TextureAnim* animation) { m_textureAnim = animation; }
  void setBlend(BlendFunc source, BlendFunc destination) {
    m_srcBlend = source;
    m_destBlend = destination;
  }
  void setWrapMode(TextureWrap wrap) { m_wrapMode = wrap; }
  void setFilterMode(TextureFilter filter) { m_filterMode = filter; }

  /// Makes the renderer draw with this shader and texture (null: untextured) through FXGL::m_gl.
  void apply(Texture* texture) const;
  /// The same with the texture shown at time t.
  void apply(float t) const;

  /// The animation's frame by index or time (the last frame for an index at or past the
  /// count), otherwise the still texture.
  Texture* getTexture(int index) const;
  Texture* getTexture(float t) const;
  /// The frame's texture coordinates (the last frame for an index past the count); the full
  /// quad (0, 1), (1, 1), (1, 0), (0, 0) for a still texture; false with neither.
  bool getUV(int index, vector2 uv[4]) const;
  bool getUV(float t, vector2 uv[4]) const;
  /// The animation's frame count, 1 without an animation.
  int getNumTextures() const;

  Texture* texture() const { return m_texture; }
  TextureAnim* textureAnim() const { return m_textureAnim; }
  BlendFunc srcBlend() const { return m_srcBlend; }
  BlendFunc destBlend() const { return m_destBlend; }
  TextureWrap wrapMode() const { return m_wrapMode; }
  TextureFilter filterMode() const { return m_filterMode; }

  static void resetStats() { s_numApplies = 0; }
  static int getNumApplies() { return s_numApplies; }

 private:
  static int s_numApplies;

  Texture* m_texture = nullptr;
  TextureAnim* m_textureAnim = nullptr;
  BlendFunc m_srcBlend = oneBlend;
  BlendFunc m_destBlend = zeroBlend;
  TextureWrap m_wrapMode = repeatWrap;
  TextureFilter m_filterMode = linearFilter;
};

/// Sets the shader's blend factors for the blend type.
void SetShaderBlend(FXShader& shader, FXManager::Type::BlendType blend);

/// The registry's texture of name (group "def") and a new shader with it (null when it was not
/// found), repeating when wrap and clamped to the edge otherwise, linear without mipmaps, with
/// the blend. The shader is made in both cases and belongs to the caller; true when found.
bool FXLoadTexture(const char* name, FXManager::Type::BlendType blend, bool wrap, Texture*& texture, std::unique_ptr<FXShader>& shader);
/// The same with a texture animation, which the caller owns.
bool FXLoadTextureAnim(const char* name, FXManager::Type::BlendType blend, bool wrap, std::unique_ptr<TextureAnim>& animation,
                       std::unique_ptr<FXShader>& shader);

/// The shader of a style's texture name: an animation (with FXLoadTextureAnim) when the name's
/// extension is ".anim" in any case, otherwise a still texture (with FXLoadTexture). An empty
/// name makes an untextured shader with the blend. True when what the name asks for loaded,
/// and for an empty name.
bool FXLoadShader(const std::string& name, FXManager::Type::BlendType blend, bool wrap, Texture*& texture,
                  std::unique_ptr<TextureAnim>& animation, std::unique_ptr<FXShader>& shader);

/// The mesh of the named model file, drawn without its root transform; false and null when the
/// file cannot be opened or read. The mesh belongs to the caller (release it).
bool FXLoadGeometry(const char* name, Mesh*& mesh);

/// The meshes of one list file, in order; owns them.
class FXMeshList {
 public:
  /// Runs the file as Lua and loads each name of its global list "mesh", skipping those that
  /// fail; null when the file cannot be run.
  static std::unique_ptr<FXMeshList> loadMeshes(const char* name);
  ~FXMeshList();
  FXMeshList(const FXMeshList&) = delete;
  FXMeshList& operator=(const FXMeshList&) = delete;

  int getNumMeshes() const { return static_cast<int>(m_meshes.size()); }
  /// Null for an index out of range.
  Mesh* getMesh(int index) const;
  /// The largest bounding radius of the meshes; 0 for an empty list.
  float getMaxRadius() const;

 private:
  FXMeshList() = default;
  std::vector<Mesh*> m_meshes;
};

/// FXMeshList::loadMeshes into list; true when a list was made.
bool FXLoadGeometryList(const char* name, std::unique_ptr<FXMeshList>& list);

/// Fills FXGL's camera state for a display: view, position, forward, the renderer's current
/// projection, and the camera's projection with alternateFOV degrees.
void FXDisplayInit(const Camera& camera, float alternateFOV);
