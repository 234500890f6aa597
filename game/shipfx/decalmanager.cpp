/*
 * Keeps decals, whose triangles live in the manager's shared vertex pool, through drawing, saving
 * and loading. A decal holds two records side by side: pool vertex indices for drawing, and
 * reference triangle numbers with texture coordinates, from which GetMesh works out the vertices
 * again. SetMesh fills both; freeVertices gives up only the pool side. Restore brings back only
 * the second record and the mesh's name, so RestoreMesh has to follow before the decal can draw.
 * DecalNew and DecalDestroy recycle the elements through a free list.
 */
#include "game/shipfx/decalmanager.h"

#include <algorithm>

#include "app/savegame/savegamedata.h"
#include "app/savegame/savestream.h"
#include "game/shipfx/decalrefmeshregistry.h"
#include "model/hierarchy/decalrefmesh.h"
#include "render/rndtable.h"

namespace {

constexpr const char* kToken = "decalObj";
constexpr unsigned kVersion = 1000;

}  // namespace

// ---- the decal mesh ---------------------------------------------------------------------------

DecalManager::Object& DecalManager::Object::operator=(const Object& other) {
  if (this == &other) return *this;
  std::vector<FatVertex> vertices;
  std::vector<uint16_t> triIndices, refTris;
  // The cut is worked out from the reference mesh and the stored coordinates, not read from the
  // pool, so the copy ends up with blocks of its own.
  other.GetMesh(vertices, triIndices, refTris);
  m_owner = other.m_owner;
  SetMesh(other.m_refMesh, vertices, triIndices, refTris);
  m_textureIndex = other.m_textureIndex;
  return *this;
}

bool DecalManager::Object::SetMesh(const DecalRefMesh* mesh, const std::vector<FatVertex>& vertices,
                                   const std::vector<uint16_t>&, const std::vector<uint16_t>& refTris) {
  m_refMesh = mesh;
  // This also empties m_vertIndices, so the pushes below start from nothing and no old block stays
  // held beside the new ones.
  freeVertices();
  m_texCoords.clear();
  // Without an owner there is no pool to draw on: the loop is skipped and the answer is false,
  // though the mesh and the reference triangles are still recorded.
  bool whole = m_owner != nullptr;
  // Only full triples are stored: with 7 vertices the loop runs for first = 0 and 3, and stops at
  // 6 because 9 is above 7.
  for (std::size_t first = 0; whole && first + 3 <= vertices.size(); first += 3) {
    const uint32_t block = m_owner->Pool().NewBlock();
    if (block == VertexPool::InvalidHandle) {
      whole = false;
      break;
    }
    m_owner->Pool().WriteBlock(block, &vertices[first]);
    for (int c = 0; c < 3; ++c) {
      const FatVertex& v = vertices[first + c];
      m_texCoords.push_back({v.uv[0][0], v.uv[0][1], v.uv[1][0], v.uv[1][1]});
      // The block handle doubles as the index of the block's first vertex, so a block 30 gives the
      // indices 30, 31 and 32. The cast to 16 bits relies on the cap applied in Initialize.
      m_vertIndices.push_back(static_cast<uint16_t>(block + c));
    }
  }
  // The whole list is kept even when the pool ran out partway, so m_texCoords can hold fewer than
  // three entries per triangle; GetMesh and Save both check for that.
  m_refTris = refTris;
  return whole;
}

void DecalManager::Object::GetMesh(std::vector<FatVertex>& vertices, std::vector<uint16_t>& triIndices,
                                   std::vector<uint16_t>& refTris) const {
  vertices.clear();
  triIndices.clear();
  refTris = m_refTris;
  // Between Restore and RestoreMesh a decal is in this state: the caller gets its triangle numbers
  // but no vertices.
  if (m_refMesh == nullptr) return;
  const std::vector<vector3>& positions = m_refMesh->getVertices();
  const std::vector<vector3>& normals = m_refMesh->getNormals();
  const std::vector<uint16_t>& vertIndices = m_refMesh->getVertIndices();
  const std::vector<uint16_t>& normIndices = m_refMesh->getNormIndices();
  for (std::size_t i = 0; i < m_refTris.size(); ++i) {
    const std::size_t first = static_cast<std::size_t>(m_refTris[i]) * 3;
    // Triangle 5 has its corners at entries 15, 16 and 17 of the index lists. A number beyond the
    // mesh ends the rebuild there, leaving fewer vertices than refTris calls for.
    if (first + 2 >= vertIndices.size()) break;
    for (int c = 0; c < 3; ++c) {
      FatVertex v;
      const vector3& p = positions[vertIndices[first + c]];
      const vector3& n = normals[normIndices[first + c]];
      v.position[0] = p.x, v.position[1] = p.y, v.position[2] = p.z, v.position[3] = 1.0f;
      v.normal[0] = n.x, v.normal[1] = n.y, v.normal[2] = n.z, v.normal[3] = 1.0f;
      // Coordinates are stored in the order of the decal's own triangles, not the mesh's: corner 2
      // of the decal's second triangle is entry 5, whichever mesh triangle it names.
      const std::size_t k = 3 * i + c;
      if (k < m_texCoords.size()) {
        v.uv[0][0] = m_texCoords[k].u, v.uv[0][1] = m_texCoords[k].v;
        v.uv[1][0] = m_texCoords[k].u2, v.uv[1][1] = m_texCoords[k].v2;
      }
      triIndices.push_back(static_cast<uint16_t>(vertices.size()));
      vertices.push_back(v);
    }
  }
}

void DecalManager::Object::Render() const {
  if (m_vertIndices.empty()) return;
  // The draw call takes int indices, so the 16-bit ones are widened here. The buffer is static to
  // reuse its storage from one draw to the next, which relies on drawing from one thread.
  static std::vector<int> s_indices;
  s_indices.assign(m_vertIndices.begin(), m_vertIndices.end());
  gl.renderIndexedVertexArray(triangleList, static_cast<int>(s_indices.size()), s_indices.data());
}

void DecalManager::Object::freeVertices() {
  // Each block put three consecutive indices in the list, and the first of them is its handle,
  // hence the step of 3. An element never handed out has no owner and no blocks.
  if (m_owner != nullptr)
    for (std::size_t first = 0; first < m_vertIndices.size(); first += 3) m_owner->Pool().DelBlock(m_vertIndices[first]);
  m_vertIndices.clear();
}

bool DecalManager::Object::Save(SaveGameData* data) const {
  SaveStream& s = *data->stream();
  std::string name;
  // A decal restored but not yet matched to its mesh still has the name it was loaded with, so
  // saving it again does not lose the link.
  if (m_refMesh != nullptr)
    DecalRefMeshRegistry::GetRegistryName(m_refMesh, name);
  else
    name = m_registryName;
  s.writeToken(kToken);
  s.Write(kVersion);
  s.Write(name.c_str());
  s.Write(static_cast<unsigned>(m_textureIndex));
  s.Write(static_cast<unsigned>(m_refTris.size()));
  for (uint16_t t : m_refTris) {
    // The high byte goes first, whatever the machine's byte order: 300 is written as 1, 44.
    // Restore puts the bytes together the same way.
    const uint8_t bytes[2] = {static_cast<uint8_t>(t >> 8), static_cast<uint8_t>(t)};
    s.writeEntry(bytes, 2);
  }
  for (std::size_t k = 0; k < m_refTris.size() * 3; ++k) {
    // Missing coordinates are written as zeros, because Restore reads exactly three sets per
    // triangle and would otherwise run into the data that follows.
    const TextureCoords c = k < m_texCoords.size() ? m_texCoords[k] : TextureCoords{};
    s.Write(c.u);
    s.Write(c.v);
    s.Write(c.u2);
    s.Write(c.v2);
  }
  s.writeNewLine();
  return !data->failed();
}

bool DecalManager::Object::Restore(SaveGameData* data) {
  SaveStream& s = *data->stream();
  if (!data->seekToToken(kToken)) return data->fail("a decal's record (%s) is missing", kToken);
  unsigned version = 0, textureIndex = 0, count = 0;
  std::string name;
  if (!s.Read(version) || !s.Read(&name) || !s.Read(textureIndex) || !s.Read(count)) return false;
  if (version != kVersion) return data->fail("a decal's record has version %u, not %u", version, kVersion);
  // Each triangle takes its 2-byte number and three times four coordinates.
  if (!s.canHold(count, 2 + 12 * 4))
    return data->fail("a decal of %u triangles is longer than the save", count);
  // From here on the decal holds no blocks, and Render draws nothing until RestoreMesh succeeds.
  freeVertices();
  m_refMesh = nullptr;
  m_refTris.assign(count, 0);
  for (uint16_t& t : m_refTris) {
    uint8_t bytes[2];
    if (!s.readEntry(bytes, 2)) return false;
    t = static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
  }
  m_texCoords.assign(static_cast<std::size_t>(count) * 3, {});
  for (TextureCoords& c : m_texCoords)
    if (!s.Read(c.u) || !s.Read(c.v) || !s.Read(c.u2) || !s.Read(c.v2)) return false;
  m_textureIndex = static_cast<int>(textureIndex);
  m_registryName = name;
  return !data->failed();
}

bool DecalManager::Object::RestoreMesh() {
  const DecalRefMeshRegistry* registry = DecalRefMeshRegistry::Instance();
  const DecalRefMesh* mesh = registry != nullptr ? registry->Find(m_registryName) : nullptr;
  if (mesh == nullptr) return false;
  // GetMesh would quietly stop at a number the mesh does not hold, so all of them are checked
  // first. Up to here nothing has been changed: on a failure the decal keeps its name and can
  // still be saved.
  for (uint16_t t : m_refTris)
    if (t >= mesh->getNumTriangles()) return false;
  if (m_texCoords.size() != m_refTris.size() * 3) return false;
  m_registryName.clear();
  // GetMesh reads through m_refMesh, so it must be set before the call. From now on Save composes
  // the name from the mesh, and the kept one is no longer needed.
  m_refMesh = mesh;
  std::vector<FatVertex> vertices;
  std::vector<uint16_t> triIndices, refTris;
  // The coordinates travel through these temporary vertices because SetMesh clears m_texCoords
  // before it fills it again.
  GetMesh(vertices, triIndices, refTris);
  return SetMesh(mesh, vertices, triIndices, refTris);
}

// ---- the manager ------------------------------------------------------------------------------

DecalManager::DecalManager() = default;

// Members are destroyed in reverse order of declaration, so the chunks go before m_pool. That
// order matters: each Object still holding blocks returns them to the pool in its destructor.
DecalManager::~DecalManager() = default;

void DecalManager::Initialize(uint32_t maxTriangles) {
  m_pool.Initialize(3, std::min<uint32_t>(maxTriangles, VertexPool::kMaxVertices / 3), kFormatTwoUV);
}

DecalManager::Object* DecalManager::DecalNew() {
  if (m_free.empty()) {
    // Each chunk is a separate array that stays where it is when m_chunks grows, and it lives as
    // long as the manager, so pointers handed out earlier remain valid.
    m_chunks.push_back(std::make_unique<Object[]>(kGrowBy));
    Object* chunk = m_chunks.back().get();
    // Handed out from the chunk's first element upward.
    for (std::size_t i = kGrowBy; i-- > 0;) m_free.push_back(&chunk[i]);
  }
  Object* object = m_free.back();
  m_free.pop_back();
  object->m_vertIndices.clear();
  object->m_refTris.clear();
  object->m_texCoords.clear();
  // DecalDestroy leaves the old texture index in place, so a recycled element has to be reset
  // here.
  object->m_textureIndex = -1;
  object->m_refMesh = nullptr;
  object->m_owner = this;
  object->m_registryName.clear();
  ++m_liveCount;
  return object;
}

void DecalManager::DecalDestroy(Object* object) {
  if (object == nullptr) return;
  object->freeVertices();
  object->m_refTris = {};
  object->m_texCoords = {};
  object->m_registryName = {};
  object->m_refMesh = nullptr;
  // The element becomes the next one DecalNew hands out, so the caller must drop its pointer. A
  // decal may be destroyed only once per DecalNew, or it would enter the free list twice.
  m_free.push_back(object);
  --m_liveCount;
}
