#pragma once
// VaryMesh: a sub-mesh whose detail varies continuously. It is stored at full detail together
// with an ordered list of edge collapses, each a short list of edits (fixups) to its faces;
// applying collapses in order hides faces and re-points face corners, undoing them in reverse
// order restores detail. Faces are kept in removal order, so at every detail the faces still
// present are exactly faces 0 to activeFaceCount() - 1.
//
// The model loader fills a mesh through alloc, getWedge, getFace and getCollapse; the model
// sets its shader lists and calls optimize. Index lists built for a quantised detail (64
// steps) and lock type are cached, at most ten per mesh, the least recently used leaving
// first. The model draws a progressive sub-mesh whole, through render. Main thread only.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "model/mesh/mesh.h"

class VertexArray;

class VaryMesh : public SubMesh {
 public:
  struct Wedge {
    float position[3] = {};
    float normal[3] = {};
    float uv[4][2] = {};
    uint32_t colour = 0xFFFFFFFFu;  ///< red in bits 24-31, alpha in bits 0-7
  };
  struct Face {
    int32_t shader = 0;
    int32_t wedge[3] = {};
    int32_t further[3] = {};  ///< per-corner values the collapses keep up to date; not drawn
    uint8_t hidden = 0;
  };
  /// One edit of a collapse. Type 0 hides (removing) or shows (adding) the face; type 1 sets a
  /// corner's wedge index, type 2 a corner's further value; other types do nothing.
  struct Fixup {
    int32_t type = 0;
    uint32_t target = 0;  ///< face index in bits 0-27, corner (0-2) in bits 28-31
    int32_t addValue = 0;
    int32_t removeValue = 0;
  };
  using Collapse = std::vector<Fixup>;
  /// A cached index list: records of (shader, n, 0x202) and n wedge indices, ended by -1.
  struct CommandStruct {
    uint32_t stamp = 0;
    uint32_t unused = 0;
    std::vector<int32_t> commands;
    int32_t rangeStart = 0;
    int32_t rangeCount = 0;
    Mesh::LockType lock = Mesh::LockNone;
  };

  static constexpr float kDetailSteps = 64.0f;
  static constexpr uint32_t kCacheLimit = 10;
  static constexpr int32_t kMaxTextureSets = 3;

  /// A new empty progressive mesh from the render core's factory.
  static VaryMesh* create();
  VaryMesh();
  ~VaryMesh() override;
  VaryMesh(const VaryMesh&) = delete;
  VaryMesh& operator=(const VaryMesh&) = delete;

  /// Empties and resizes the wedges, faces and collapses.
  void alloc(int32_t wedges, int32_t faces, int32_t collapses);
  Wedge* getWedge(int32_t index);
  Face* getFace(int32_t index);
  Collapse* getCollapse(int32_t index);
  /// The texture sets per wedge read from the file (0 to 3).
  void setTextureSets(int32_t count) { m_textureSets = count; }
  int32_t getTextureSets() const { return m_textureSets; }

  /// Moves to detail (0 to 1) and selects the index list for the lock type; a lock type other
  /// than 0, 1 and 2 is a broken invariant of the caller.
  void adjustDetail(float detail, Mesh::LockType lock) override;
  /// Draws the whole mesh through the render below (nothing while it is not shown).
  void render(const MeshInstance* instance, Mesh::LockType lock, uint32_t level, float alpha,
              const vector4& colour) override;
  /// Draws the mesh at full detail with each pass of the instance's block per shader; the flags
  /// and floats are not used.
  void render(const MeshInstance* instance, Mesh::LockType lock, uint32_t flags, float, float);
  void setShaderList(StateBlock_Type type, const ShaderList* list) override;
  const ShaderList* getShaderList(StateBlock_Type type) const override;
  /// Lists the faces per shader, shows every face, builds the vertex array (texture sets 0 to
  /// U, each the wedge's first pair), empties the cache and computes the bounding sphere.
  void optimize() override;
  void createDisplayLists() override {}
  void getBoundingSphere(float* radius, vector3* centre) const override;
  int getNumPolys() const override { return static_cast<int>(m_faces.size()); }
  void setMinLOD(float value) override { m_minLOD = value; }
  void setDetailLevel(float value) override { m_detailLevel = value; }

  /// Undoes n collapses, the last applied first (limited to those applied).
  void addDetail(int32_t n);
  /// Applies n collapses in order (limited to those left).
  void removeDetail(int32_t n);
  /// The centre of the wedges' box and the largest distance from it, at least 1.
  void computeBoundingSphere(float* radius, vector3* centre) const;

  int32_t numWedges() const { return static_cast<int32_t>(m_wedges.size()); }
  int32_t numFaces() const { return static_cast<int32_t>(m_faces.size()); }
  int32_t numCollapses() const { return static_cast<int32_t>(m_collapses.size()); }
  int32_t appliedCollapses() const { return m_applied; }
  int32_t detailPosition() const { return m_detailPosition; }
  int32_t activeFaceCount() const { return m_activeFaces; }
  int32_t rangeStart() const { return m_rangeStart; }
  int32_t rangeCount() const { return m_rangeCount; }
  /// The index list the last adjustment selected (null for lock type 0).
  const std::vector<int32_t>* currentCommands() const { return m_current; }
  const std::unordered_map<int32_t, CommandStruct>& commandCache() const { return m_cache; }
  const VertexArray* vertexArray() const { return m_vertexArray.get(); }
  /// The adjustments of all progressive meshes so far.
  static uint32_t stamp() { return s_stamp; }

 private:
  void applyFixup(const Fixup& fixup, bool adding);
  void buildCommands(std::vector<int32_t>& out, int32_t& start, int32_t& count) const;
  void drawIndices(const MeshInstance* instance, int32_t shader, const int32_t* indices, int32_t n, uint32_t type) const;

  std::vector<Wedge> m_wedges;
  std::vector<Face> m_faces;
  std::vector<Collapse> m_collapses;
  const ShaderList* m_lists[SBT_Count] = {};
  std::unordered_map<int32_t, CommandStruct> m_cache;
  int32_t m_rangeStart = 0;
  int32_t m_rangeCount = 0;
  float m_radius = 1.0f;
  vector3 m_centre;
  int32_t m_applied = 0;
  int32_t m_detailPosition = 0;
  int32_t m_activeFaces = 0;
  int32_t m_textureSets = 0;
  bool m_adjusted = false;
  float m_lastDetail = 0.0f;
  float m_minLOD = 0.0f;
  float m_detailLevel = 0.0f;
  std::vector<int32_t> m_shaderOrder;
  std::vector<std::vector<int32_t>> m_facesByShader;  ///< ascending face indices; empty: none
  std::unique_ptr<VertexArray> m_vertexArray;
  const std::vector<int32_t>* m_current = nullptr;

  static uint32_t s_stamp;
};
