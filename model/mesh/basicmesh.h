#pragma once
// BasicMesh: one fixed level of detail of a model, a list of triangle groups, each with one
// material (shader index), its own vertices and its primitive groups of 16-bit indices. After
// loading, each group's vertices move into a vertex array and, when the renderer cannot use
// vertex-buffer objects, into a display list. Drawing walks the groups and, for each, the
// passes of the block that the drawn object's instance binds to the group's material.
//
// Loading reads model-file bytes, which are outside input: counts, indices and primitive
// kinds are checked, and a bad chunk fails with a message (the caller names the file). Main
// thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/mesh/mesh.h"
#include "model/mesh/vertexarray.h"

class IFF;
class IFFChunk;

/// The vertex components a BMSH group may store, and their bytes per vertex.
inline constexpr uint32_t kBasicMeshFormatBits = vcPosition3 | vcNormal | vcColour | vcUV0 | vcAttribute6 | vcAttribute7;

class BasicMesh : public SubMesh {
 public:
  class TriGroup {
   public:
    struct PrimitiveGroup {
      uint32_t type = 0;
      std::vector<uint16_t> indices;
      /// The number of indices recorded into the group's display list (the list keeps them).
      uint32_t listedIndices = 0;
      uint32_t indexCount() const { return indices.empty() ? listedIndices : static_cast<uint32_t>(indices.size()); }
    };

    TriGroup() = default;
    ~TriGroup();
    // A moved-from group gives up its display list, so that only the new owner deletes it.
    TriGroup(TriGroup&& other) noexcept;
    TriGroup& operator=(TriGroup&& other) noexcept;

    /// Binds the vertex array over the whole group (nothing with a display list); whether bound.
    bool apply() const;
    void unapply() const;
    /// Draws the geometry with no state (the list, or each primitive group).
    void doRenderSimple() const;
    /// Draws the group with each pass of block enabled in mask.
    void render(CompoundStateBlock* block, uint32_t mask, float alpha, const vector4& colour,
                const StateVariableInstance* vars) const;
    /// Records the group into a display list; keeps the vertex array when that fails.
    void createDisplayList();

    uint32_t material = 0;
    uint32_t vertexCount = 0;
    std::unique_ptr<FatVertex[]> vertices;
    std::unique_ptr<VertexArray> vertexArray;
    int displayList = 0;
    std::vector<PrimitiveGroup> primitives;
  };

  /// A new empty basic mesh from the render core's factory.
  static BasicMesh* create();

  /// Reads a BMSH body (after its level index) of the chunk's version (1400 only); false with
  /// error set for another version or bad content.
  bool load(IFF* iff, IFFChunk* chunk, std::string& error);

  void setVertexCompMask(uint32_t mask);
  uint32_t getVertexCompMask() const { return m_mask; }
  TriGroup* getTriGroup(int index) { return index >= 0 && index < getNumTriGroups() ? &m_groups[static_cast<std::size_t>(index)] : nullptr; }
  int getNumTriGroups() const { return static_cast<int>(m_groups.size()); }
  /// Appends a group built in memory (background meshes, tests).
  void addTriGroup(TriGroup group) { m_groups.push_back(std::move(group)); }

  void adjustDetail(float, Mesh::LockType) override {}
  void render(const MeshInstance* instance, Mesh::LockType lock, uint32_t level, float alpha, const vector4& colour) override;
  /// Draws every group with one binding, whatever its material.
  void render(const ShaderBinding* binding, float alpha, const vector4& colour);
  /// Draws every group's geometry with no shader.
  void renderSimple();
  void setShaderList(StateBlock_Type type, const ShaderList* list) override;
  const ShaderList* getShaderList(StateBlock_Type type) const override;
  /// Computes the bounding sphere and moves each group's vertices into a vertex array.
  void optimize() override;
  void createDisplayLists() override;
  void getBoundingSphere(float* radius, vector3* centre) const override;
  int getNumPolys() const override { return 0; }
  void setMinLOD(float) override {}
  void setDetailLevel(float) override {}

 private:
  bool load1400(IFFChunk* chunk, std::string& error);
  void computeBoundingSphere();

  float m_radius = -1.0f;
  vector3 m_centre;
  uint32_t m_mask = vcPosition3 | vcNormal | vcUV0 | vcUV1;
  const ShaderList* m_lists[SBT_Count] = {};
  std::vector<TriGroup> m_groups;
};
