#pragma once
// ParentMesh: a loaded model, shared by every object of a type. It owns the model's sub-meshes
// (MultiMesh levels of detail, later progressive meshes), its goblin meshes (extra detail meshes
// the renderer can switch off as a whole), its three shader lists, its embedded textures and
// its bounding sphere. The model loader fills it and finishes it with convertObject.
//
// The level of detail to draw is chosen by the caller and passed to every draw; nothing here
// picks one by distance. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/mesh/basicmesh.h"
#include "model/mesh/mesh.h"

class IFF;
class IFFChunk;

/// A sub-mesh with several fixed levels of detail, each a BasicMesh; it draws the level named.
class MultiMesh : public SubMesh {
 public:
  static MultiMesh* create();
  ~MultiMesh() override;

  /// Replaces the levels by n new empty basic meshes.
  void createLOD(uint32_t n);
  /// Sets the level the forwarding operations use; the previous one.
  uint32_t setWorkingLOD(uint32_t level);
  uint32_t getWorkingLOD() const { return m_working; }
  uint32_t getNumLOD() const { return static_cast<uint32_t>(m_levels.size()); }
  /// The level, or null out of range.
  BasicMesh* getLOD(uint32_t level) const { return level < m_levels.size() ? m_levels[level] : nullptr; }

  void adjustDetail(float detail, Mesh::LockType lock) override;
  /// Draws the given level (nothing while hidden or for a level out of range); it becomes the
  /// working level.
  void render(const MeshInstance* instance, Mesh::LockType lock, uint32_t level, float alpha, const vector4& colour) override;
  void setShaderList(StateBlock_Type type, const ShaderList* list) override;
  const ShaderList* getShaderList(StateBlock_Type type) const override;
  void optimize() override;
  void createDisplayLists() override;
  /// The working level's sphere.
  void getBoundingSphere(float* radius, vector3* centre) const override;
  int getNumPolys() const override;
  void setMinLOD(float value) override;
  void setDetailLevel(float value) override;

 private:
  uint32_t m_working = 0;
  std::vector<BasicMesh*> m_levels;
};

/// Process-wide detail settings kept for scripts.
extern bool g_renderGoblins;
extern float g_twkMinLOD;
extern float g_twkDetailLevel;
extern float g_goblinTol;
/// Switches goblin drawing; the previous value.
bool objectToggleGoblins(bool on);
void objectMinLOD(float value);
void objectDetailLevel(float value);
void objectGoblinTol(float value);

class ParentMesh : public Mesh {
 public:
  static ParentMesh* create();
  ~ParentMesh() override;

  const ShaderList& getShaders(StateBlock_Type type) const override { return m_shaders[type]; }
  const ShaderList& getShaderList(StateBlock_Type type) const { return m_shaders[type]; }
  void clear() override;
  void setDirty() override { m_dirty = true; }
  void addSubMesh(SubMesh* subMesh) override;
  int numSubMesh() const override { return static_cast<int>(m_subMeshes.size()); }
  SubMesh* getSubMesh(int index) const override;
  /// The basic mesh of a level of a MultiMesh sub-mesh; null out of range or for another kind.
  BasicMesh* getSubMesh(int index, uint32_t level) const;
  /// What draws sub-mesh index at a level: a MultiMesh's level, or any other sub-mesh itself
  /// (a progressive mesh is drawn whole); null out of range.
  SubMesh* getDrawnSubMesh(int index, uint32_t level) const;
  void addShader(StateBlock_Type type, ShaderBinding* binding) override;
  void addTexture(const std::string& name, Texture* texture) override;
  Texture* findTexture(int index) const override;
  int findTexture(const std::string& name) const override;
  /// Computes the sphere on first use (see computeBoundingSphere), then the cached values.
  void getBoundingSphere(float* radius, vector3* centre) override;
  /// Computes the sphere; false with error set when a sub-mesh whose name does not begin with
  /// "META" is larger than 20 km.
  bool computeBoundingSphere(std::string* error);
  int getNumPolys() const override;
  void setMinLOD(float value) override;
  void setDetailLevel(float value) override;
  void setHasAlphaShader(bool flag) override { m_hasAlphaShader = flag; }
  bool hasAlphaShader() const override { return m_hasAlphaShader; }
  bool setIdentityTransform(bool flag);

  void addGoblin(BasicMesh* goblin);
  int numGoblins() const { return static_cast<int>(m_goblins.size()); }
  BasicMesh* getGoblin(int index) const;
  int numTextures() const { return static_cast<int>(m_textures.size()); }
  /// The name the model lists texture index under ("" out of range).
  const std::string& textureName(int index) const;

  /// Draws one sub-mesh (the caller has set the transform).
  void renderSubMesh(const matrix4& transform, const MeshInstance* instance, uint32_t level, float alpha,
                     const vector4& colour, int index);
  /// Draws one goblin mesh while goblins are shown.
  void renderGoblinMesh(const matrix4& transform, const MeshInstance* instance, uint32_t level, float alpha,
                        const vector4& colour, int index);
  /// The obsolete whole-model path: a broken invariant of the caller, fatal.
  void render(const matrix4& transform, const MeshInstance* instance, uint32_t level, float alpha,
              const vector4& colour, int32_t subMesh) override;
  static bool areGoblinsVisible() { return g_renderGoblins; }

  /// Resolves texture parameters, hands the shader lists to every sub-mesh and goblin, builds
  /// their vertex arrays and, without vertex-buffer objects, their display lists.
  void convertObject();
  /// Replaces the texture numbers that the file put in texture variables by the textures.
  void convertShaders();
  /// Reads the children of a VRMD form being handled (no old goblin chunks, no NRML STAT)
  /// into this model, then resolves textures, hands the shader lists to the sub-meshes and
  /// builds their vertex arrays (not the goblins'); 0, or IFF_PARSE_ERROR for a bad form
  /// (MeshLoader::lastError says why).
  int import(IFF* iff, IFFChunk* chunk);

 private:
  ShaderList m_shaders[SBT_Count];
  bool m_hasAlphaShader = false;
  std::vector<SubMesh*> m_subMeshes;
  std::vector<BasicMesh*> m_goblins;
  std::vector<Texture*> m_textures;
  std::vector<std::string> m_textureNames;
  bool m_dirty = true;
  bool m_identity = false;
  float m_radius = -1.0f;
  vector3 m_centre;
};
