#pragma once
// DecalManager: keeps every scar triangle in one shared vertex pool of one-triangle blocks and
// hands out decal meshes (DecalManager::Object), each recording which pool blocks, which
// triangles of its battle-scar reference mesh and which texture coordinates make up one decal.
// A decal is saved by its reference mesh's registry name, its reference triangles and its
// coordinates, and rebuilt from the mesh after a load. Main thread only.
//
// Every block of the pool is addressable by the decals' 16-bit vertex indices: the pool keeps
// at most what they address (VertexPool::kMaxVertices), whatever Initialize asks.
//
// Failures: a pool with no free block fails SetMesh (the decal keeps the triangles stored so
// far); a saved decal whose record is damaged fails the load; one whose reference mesh is not
// registered, or no longer holds a triangle the decal names, cannot be rebuilt (RestoreMesh
// answers false and its owner drops it).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/shipfx/vertexpool.h"
#include "render/rgltypes.h"

class DecalRefMesh;
class SaveGameData;

class DecalManager {
 public:
  /// Vertex formats the pool draws with: positions, normals and the first texture coordinates;
  /// the same with the second texture coordinates.
  static constexpr unsigned kFormatOneUV = 11;
  static constexpr unsigned kFormatTwoUV = 27;

  class Object {
   public:
    /// One vertex's two coordinate pairs.
    struct TextureCoords {
      float u = 0.0f;
      float v = 0.0f;
      float u2 = 0.0f;
      float v2 = 0.0f;
    };

    Object() = default;
    ~Object() { freeVertices(); }
    Object(const Object&) = delete;
    /// Rebuilds other's cut into new blocks of this object's pool; copies its texture index and
    /// owner.
    Object& operator=(const Object& other);

    /// Stores the cut: returns the blocks held, then takes one block per triangle (three
    /// vertices of vertices each, in order; triIndices is not consulted) and records its
    /// coordinates; false at the first block the pool cannot give, the triangles so far kept.
    /// The reference triangles are copied.
    bool SetMesh(const DecalRefMesh* mesh, const std::vector<FatVertex>& vertices, const std::vector<uint16_t>& triIndices,
                 const std::vector<uint16_t>& refTris);
    /// Rebuilds the cut from the reference mesh: three vertices per reference triangle with the
    /// mesh's positions and normals (w = 1) and the stored coordinates; indices 0, 1, 2, ….
    void GetMesh(std::vector<FatVertex>& vertices, std::vector<uint16_t>& triIndices, std::vector<uint16_t>& refTris) const;
    int GetNumTriangles() const { return static_cast<int>(m_refTris.size()); }
    const std::vector<uint16_t>& GetTriIndices() const { return m_refTris; }
    /// Draws the triangles held as an indexed triangle list (between the manager's RenderBegin
    /// and RenderEnd).
    void Render() const;
    /// Returns every block held.
    void freeVertices();

    /// Writes the record "decalObj": version 1000, the registry name, the texture index, the
    /// triangle count, the reference triangles and the coordinates. False when the save failed.
    bool Save(SaveGameData* data) const;
    /// Reads such a record, keeping the registry name until RestoreMesh; false (the load
    /// failed) when it is damaged.
    bool Restore(SaveGameData* data);
    /// Finds the reference mesh by the kept name and rebuilds the blocks; false when the mesh
    /// is not registered, does not hold the triangles named, or the pool runs out.
    bool RestoreMesh();

    int getTextureIndex() const { return m_textureIndex; }
    void setTextureIndex(int index) { m_textureIndex = index; }
    const DecalRefMesh* getRefMesh() const { return m_refMesh; }
    DecalManager* getOwner() const { return m_owner; }
    const std::string& getRegistryName() const { return m_registryName; }
    const std::vector<uint16_t>& getVertIndices() const { return m_vertIndices; }
    const std::vector<TextureCoords>& getTexCoords() const { return m_texCoords; }

   private:
    friend class DecalManager;

    std::vector<uint16_t> m_vertIndices;
    std::vector<uint16_t> m_refTris;
    std::vector<TextureCoords> m_texCoords;
    int m_textureIndex = -1;
    const DecalRefMesh* m_refMesh = nullptr;
    DecalManager* m_owner = nullptr;
    std::string m_registryName;
  };

  DecalManager();
  ~DecalManager();
  DecalManager(const DecalManager&) = delete;
  DecalManager& operator=(const DecalManager&) = delete;

  /// Makes the pool: maxTriangles blocks of 3 vertices in format kFormatTwoUV (as many as the
  /// decals' indices address).
  void Initialize(uint32_t maxTriangles);
  /// A fresh decal: no triangles, texture index −1, no reference mesh, owned by this manager.
  Object* DecalNew();
  /// Returns the decal's blocks and its element; null does nothing.
  void DecalDestroy(Object* object);
  bool RenderBegin(unsigned format) { return m_pool.Apply(format); }
  bool RenderEnd() { return m_pool.Unapply(); }

  VertexPool& Pool() { return m_pool; }
  const VertexPool& Pool() const { return m_pool; }
  /// Decals handed out and not destroyed.
  std::size_t LiveCount() const { return m_liveCount; }

 private:
  /// Elements are made 32 at a time and given back to a free list.
  static constexpr std::size_t kGrowBy = 32;

  VertexPool m_pool;
  std::vector<std::unique_ptr<Object[]>> m_chunks;
  std::vector<Object*> m_free;
  std::size_t m_liveCount = 0;
};
