#pragma once
// DecalRefMesh: a low-polygon battle-scar reference mesh that follows the hull of one joint
// closely; scar decals are cut out of it. It is read from a FORM "BSRM" of a model file, hung
// on the joint it names (which owns and deletes it) and registered by name by the ship effects
// so that a saved decal finds it again. A mesh may carry a uniform grid of triangle lists for
// fast cutting.
//
// The form's chunks (NRML, little-endian; strings as a 32-bit length and that many bytes,
// ending at the first zero byte):
//   "DESC" name, parent joint name, a 32-bit description value (kept, not used)
//   "BSPH" centre x, y, z, radius              "BBOX" minimum x, y, z, maximum x, y, z
//   "TRIS" n, n × (x, y, z), m, m × 16-bit vertex index
//   "VNRM" n, n × (x, y, z), m, m × 16-bit normal index (parallel to the vertex indices)
//   "SSUB" cells nx, ny, nz, then per cell (z, then y, then x) a count k and k × 16-bit
//          triangle number; only after BBOX, whose box the grid covers
//
// Model files are outside input: a chunk cut short, counts past the chunk's end, index
// counts that are not whole triangles or exceed 65,535 entries, indices past the vertices or
// normals, normal indices that do not match the vertex indices in number, and grid entries
// past the triangles, a grid before the box or a grid listing 65,536 triangle numbers or more
// in all fail load with a message. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/math/aabbgrid.h"
#include "core/math/vector.h"

class IFF;
class IFFChunk;

class DecalRefMesh {
 public:
  /// The most index entries (and so 21,845 triangles): triangle numbers are 16-bit.
  static constexpr uint32_t kMaxIndices = 65535;

  DecalRefMesh();
  /// Tells the registry, when the mesh is registered, that it is gone.
  ~DecalRefMesh();
  DecalRefMesh(const DecalRefMesh&) = delete;
  DecalRefMesh& operator=(const DecalRefMesh&) = delete;

  /// Reads the contents of the FORM "BSRM" being handled by iff (its handler's chunk) with
  /// modelName as the model name; false with why set when the form is damaged.
  bool load(IFF* iff, IFFChunk* chunk, const char* modelName, std::string* why);

  /// The triangles touching the sphere (centre, radius), in candidate order (the grid's, or
  /// ascending without one), replacing out; their count. A sphere missing the bounding
  /// sphere answers 0 and leaves out untouched.
  int intersect(const vector3& centre, float radius, std::vector<uint16_t>& out) const;
  /// Keeps, in order, the listed triangles that touch the sphere: within radius of their plane
  /// (a zero-area triangle counts as 1e10 squared units away) and meeting the sphere.
  void pruneOutsideTris(const vector3& centre, float radius, std::vector<uint16_t>& triangles) const;

  const std::vector<vector3>& getVertices() const { return m_vertices; }
  const std::vector<uint16_t>& getVertIndices() const { return m_vertIndices; }
  const std::vector<vector3>& getNormals() const { return m_normals; }
  const std::vector<uint16_t>& getNormIndices() const { return m_normIndices; }
  const char* getName() const { return m_name.c_str(); }
  const char* getParentName() const { return m_parentName.c_str(); }
  const char* getModelName() const { return m_modelName.c_str(); }
  int getCRC() const { return m_crc; }
  uint32_t getDescription() const { return m_description; }
  int getNumTriangles() const { return static_cast<int>(m_vertIndices.size() / 3); }
  const vector3& getSphereCentre() const { return m_sphereCentre; }
  float getSphereRadius() const { return m_sphereRadius; }
  bool hasGrid() const { return m_grid != nullptr; }

  /// The registry marks a mesh it holds; unregister is called with the mesh when it is
  /// destroyed (null: not registered).
  void setRegistered(void (*unregister)(const DecalRefMesh*)) { m_unregister = unregister; }
  bool isRegistered() const { return m_unregister != nullptr; }

 private:
  struct Loading;
  static int handleDESC(IFF* iff, IFFChunk* chunk, void* loading, void*);
  static int handleBSPH(IFF* iff, IFFChunk* chunk, void* loading, void*);
  static int handleBBOX(IFF* iff, IFFChunk* chunk, void* loading, void*);
  static int handleTRIS(IFF* iff, IFFChunk* chunk, void* loading, void*);
  static int handleVNRM(IFF* iff, IFFChunk* chunk, void* loading, void*);
  static int handleSSUB(IFF* iff, IFFChunk* chunk, void* loading, void*);
  /// Why the grid's or the normals' lists do not fit the triangles ("" when they do).
  std::string checkGrid(uint32_t largestGridEntry) const;
  std::string checkNormals() const;

  std::string m_modelName;
  std::string m_name;
  std::string m_parentName;
  uint32_t m_description = 0;
  int m_crc = 0;
  vector3 m_sphereCentre = vector3::zero;
  float m_sphereRadius = 0.0f;
  vector3 m_boxMin = vector3::zero;
  vector3 m_boxMax = vector3::zero;
  bool m_hasBox = false;
  std::vector<vector3> m_vertices;
  std::vector<uint16_t> m_vertIndices;
  std::vector<vector3> m_normals;
  std::vector<uint16_t> m_normIndices;
  std::unique_ptr<AABBGrid<uint16_t>> m_grid;
  void (*m_unregister)(const DecalRefMesh*) = nullptr;
};
