#pragma once
// The abstract model (`Mesh`), the abstract sub-mesh (`SubMesh`), mesh instances and materials.
//
// A model carries, per triangle group, an index into its three shader lists (StateBlock_Type:
// 0 the shaders of the model file, 1 their additive-light alternatives, 2 their light
// alternatives). A `MeshInstance` binds one shared model to one drawn object: it owns a copy of
// every shader binding, so each object has its own variable values and switched-on passes
// while the geometry stays shared. Every mesh drawer asks the instance, by shader index, for
// the block, pass mask and variables to use; an index past the end of the current list, or an
// entry whose shader was not found (a null entry), gives no binding (null block, mask 0, null
// variables).
//
// `Material` is the fixed-function material value the game renderer fills; applying it has no
// effect on drawing. Main thread only; nothing here fails loudly.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "model/mesh/shaderbinding.h"
#include "render/core.h"

class Texture;
class MeshInstance;
class SubMesh;

/// The three shader lists of a model and an instance.
enum StateBlock_Type : uint32_t { SBT_Normal = 0, SBT_AdditiveLight = 1, SBT_Light = 2, SBT_Count = 3 };

using ShaderList = std::vector<ShaderBinding*>;

/// Something drawn with a transform, an instance, a level of detail, alpha, colour and a
/// sub-mesh index (-1: none in particular).
class Renderable {
 public:
  virtual ~Renderable() = default;
  virtual void render(const matrix4& transform, const MeshInstance* instance, uint32_t level, float alpha,
                      const vector4& colour, int32_t subMesh) = 0;
};

class Mesh : public Core, public Renderable {
 public:
  /// Lock mode handed to sub-meshes when they are drawn.
  enum LockType : int32_t { LockNone = 0, LockRead = 1, LockDefault = 2 };
  static LockType getLocking() { return m_lockMode; }

  virtual const ShaderList& getShaders(StateBlock_Type type) const = 0;
  virtual void clear() = 0;
  virtual void setDirty() = 0;
  virtual void addSubMesh(SubMesh* subMesh) = 0;
  virtual int numSubMesh() const = 0;
  virtual SubMesh* getSubMesh(int index) const = 0;
  virtual void addShader(StateBlock_Type type, ShaderBinding* binding) = 0;
  virtual void addTexture(const std::string& name, Texture* texture) = 0;
  virtual Texture* findTexture(int index) const = 0;
  virtual int findTexture(const std::string& name) const = 0;
  /// Radius 1 at (0, 0, 0), each written where the pointer is not null.
  virtual void getBoundingSphere(float* radius, vector3* centre);
  virtual int getNumPolys() const = 0;
  virtual void setMinLOD(float value) = 0;
  virtual void setDetailLevel(float value) = 0;
  virtual void setHasAlphaShader(bool flag) = 0;
  virtual bool hasAlphaShader() const = 0;

 private:
  static LockType m_lockMode;
};

/// The base of every sub-mesh of a model.
class SubMesh : public Core {
 public:
  virtual void adjustDetail(float detail, Mesh::LockType lock) = 0;
  /// Draws nothing by default.
  virtual void render(const MeshInstance* instance, Mesh::LockType lock, uint32_t level, float alpha,
                      const vector4& colour);
  virtual void setShaderList(StateBlock_Type type, const ShaderList* list) = 0;
  virtual const ShaderList* getShaderList(StateBlock_Type type) const = 0;
  virtual void optimize() = 0;
  virtual void createDisplayLists() = 0;
  /// Radius 1 at (0, 0, 0) by default.
  virtual void getBoundingSphere(float* radius, vector3* centre) const;
  virtual int getNumPolys() const = 0;
  virtual void setMinLOD(float value) = 0;
  virtual void setDetailLevel(float value) = 0;

  std::string name;
  std::string jointName;
  bool shown = true;
};

class MeshInstance : public Core {
 public:
  struct VariableCacheIndex {
    StateVariableInstance* store = nullptr;
    int32_t index = -1;
  };
  struct VariableCache {
    uint32_t key = 0;
    std::vector<VariableCacheIndex> indices;
  };

  /// A new, empty instance from the render core's factory.
  static MeshInstance* create();

  MeshInstance() = default;
  ~MeshInstance() override;
  MeshInstance(const MeshInstance&) = delete;
  MeshInstance& operator=(const MeshInstance&) = delete;

  /// Attaches the model (not owned) and copies its three shader lists; the current list is 0.
  void attachMesh(const Mesh* mesh);
  const Mesh* getMesh() const { return m_mesh; }

  /// Entry i of the current list: its block, variables and pass mask (none past the end).
  CompoundStateBlock* getBlock(uint32_t index) const;
  StateVariableInstance* getVariable(uint32_t index) const;
  uint32_t getBlockMask(uint32_t index) const;
  /// Whether pass position of entry i is on; false past the end or for a position of 32 or more.
  bool isBlockActive(uint32_t index, uint32_t pass) const;
  /// Switches the first pass of that name of entry i; true when one was found.
  bool activateBlock(uint32_t index, const std::string& passName, bool on);
  /// Builds cache slot (0 to 3) for a variable key over all three lists; whether any was found.
  bool initCacheVariable(uint32_t slot, uint32_t key);
  /// Writes value (size bytes; the variable's type takes what it holds) into every occurrence
  /// cached in slot.
  void updateCacheVariable(uint32_t slot, const void* value, std::size_t size);
  /// The attached mesh's own drawing with sub-mesh index -1.
  void render(const matrix4& transform, uint32_t level, float alpha, const vector4& colour) const;

  const ShaderList& getList(StateBlock_Type type) const { return m_lists[type]; }

  /// Which list the lookups read; drawing code switches it and puts it back.
  uint32_t currentList = 0;

 private:
  ShaderBinding* entry(uint32_t index) const;
  void clearLists();

  const Mesh* m_mesh = nullptr;
  ShaderList m_lists[SBT_Count];
  VariableCache m_caches[4];
};

class Material : public Core {
 public:
  /// A new material from the render core's factory, cleared.
  static Material* create();
  Material() { clear(); }

  void clear();
  void setAmbient(const vector4& c) { ambient = c; }
  void setDiffuse(const vector4& c) { diffuse = c; }
  void setSpecular(const vector4& c) { specular = c; }
  void setGouraud(bool on) { gouraud = on; }
  /// No effect on drawing; true.
  bool apply() { return true; }

  static bool addModifier(void* modifier);
  /// False when the modifier is not in the list.
  static bool remModifier(void* modifier);
  static bool clearModifiers();
  static void setStats(int32_t switches) { s_switches = switches; }
  static int32_t getStats() { return s_switches; }

  bool gouraud = true;
  uint32_t word1 = 0x0A01;
  vector4 ambient, diffuse, specular;
  float scalar = 0.0f;
  vector4 fourth;
  uint32_t word2 = 0x030A;
  uint32_t word3 = 0x030A;

 private:
  static std::vector<void*> s_modifiers;
  static int32_t s_switches;
};
