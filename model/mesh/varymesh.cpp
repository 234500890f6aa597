/*
 * Draws a progressive mesh whose detail changes by applying or undoing a recorded series of
 * collapses on its faces. Call alloc, fill in the wedges, faces and collapses, set the shader
 * lists, then optimize, which sorts faces by shader and builds the vertex array. adjustDetail
 * moves the faces to the wanted detail and finds or builds a cached command list of indices per
 * shader. render walks that list, or gathers the faces directly when there is none.
 */
#include "model/mesh/varymesh.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "core/debug.h"
#include "model/mesh/simplemesh.h"
#include "model/mesh/vertexarray.h"
#include "render/rndtable.h"
#include "render/stateblock.h"

// Shared by all meshes of this class and raised at each real adjustment, so a larger stamp means
// later use.
uint32_t VaryMesh::s_stamp = 0;

namespace {
constexpr float kDeadBand = 0.001f;
constexpr int32_t kTriangleList = 0x202;
}  // namespace

VaryMesh* VaryMesh::create() { return Constructor::getInstance()->createVaryMesh(); }

VaryMesh::VaryMesh() = default;
VaryMesh::~VaryMesh() = default;

// Negative counts are taken as 0. The mesh starts whole: no collapse applied and all faces active.
// Pointers from getWedge, getFace and getCollapse are invalid after this call.
void VaryMesh::alloc(int32_t wedges, int32_t faces, int32_t collapses) {
  m_wedges.assign(static_cast<std::size_t>(std::max(wedges, 0)), Wedge{});
  m_faces.assign(static_cast<std::size_t>(std::max(faces, 0)), Face{});
  m_collapses.assign(static_cast<std::size_t>(std::max(collapses, 0)), Collapse{});
  m_applied = 0;
  m_detailPosition = numCollapses();
  m_activeFaces = numFaces();
}

VaryMesh::Wedge* VaryMesh::getWedge(int32_t index) {
  return index >= 0 && index < numWedges() ? &m_wedges[static_cast<std::size_t>(index)] : nullptr;
}
VaryMesh::Face* VaryMesh::getFace(int32_t index) {
  return index >= 0 && index < numFaces() ? &m_faces[static_cast<std::size_t>(index)] : nullptr;
}
VaryMesh::Collapse* VaryMesh::getCollapse(int32_t index) {
  return index >= 0 && index < numCollapses() ? &m_collapses[static_cast<std::size_t>(index)] : nullptr;
}

void VaryMesh::setShaderList(StateBlock_Type type, const ShaderList* list) {
  // Keeps the pointer, not a copy, so the list must outlive its use here.
  if (type < SBT_Count) m_lists[type] = list;
}

const ShaderList* VaryMesh::getShaderList(StateBlock_Type type) const { return type < SBT_Count ? m_lists[type] : nullptr; }

void VaryMesh::optimize() {
  // The normal list fixes the number of shaders, so it has to be set before this runs.
  const int32_t shaders = m_lists[SBT_Normal] != nullptr ? static_cast<int32_t>(m_lists[SBT_Normal]->size()) : 0;
  m_activeFaces = numFaces();
  m_facesByShader.assign(static_cast<std::size_t>(shaders), {});
  for (int32_t f = 0; f < numFaces(); ++f) {
    const int32_t s = m_faces[static_cast<std::size_t>(f)].shader;
    // Faces are added in rising order, which buildCommands relies on to stop early. A face with a
    // shader outside the list enters no bucket.
    if (s >= 0 && s < shaders) m_facesByShader[static_cast<std::size_t>(s)].push_back(f);
  }
  // The faces as they stand now are taken as full detail.
  m_applied = 0;
  m_detailPosition = numCollapses();
  for (Face& face : m_faces) face.hidden = 0;

  const int32_t sets = std::clamp(m_textureSets, 0, kMaxTextureSets);
  auto vertices = std::make_unique<FatVertex[]>(m_wedges.size());
  for (std::size_t w = 0; w < m_wedges.size(); ++w) {
    const Wedge& in = m_wedges[w];
    FatVertex& v = vertices[w];
    for (int i = 0; i < 3; ++i) v.position[i] = in.position[i], v.normal[i] = in.normal[i];
    v.position[3] = 1.0f;
    // Each texture set in use gets a copy of the wedge's first coordinates.
    for (int s = 0; s <= sets; ++s) v.uv[s][0] = in.uv[0][0], v.uv[s][1] = in.uv[0][1];
    // Unpacks the colour from the top byte down: 0xFF804020 gives 1.0 for component 0 and 32/255
    // for component 3.
    for (int c = 0; c < 4; ++c) v.colour[c] = static_cast<float>((in.colour >> (24 - 8 * c)) & 0xFFu) / 255.0f;
  }
  unsigned int mask = vcPosition3 | vcNormal | vcColour;
  // Adds one bit per set, moving up from vcUV0; with sets = 1 that is vcUV0 and the bit above it.
  for (int s = 0; s <= sets; ++s) mask |= static_cast<unsigned int>(vcUV0) << s;
  m_vertexArray.reset(VertexArray::create());
  if (m_vertexArray) {
    m_vertexArray->own(numWedges(), std::move(vertices), mask);
    m_vertexArray->optimize(true);
  }

  m_shaderOrder.resize(static_cast<std::size_t>(shaders));
  for (int32_t s = 0; s < shaders; ++s) m_shaderOrder[static_cast<std::size_t>(s)] = s;
  // Cached lists index the old faces, so they are dropped together with the pointer into them, and
  // the next adjustDetail is forced to run.
  m_cache.clear();
  m_current = nullptr;
  m_adjusted = false;
  m_rangeStart = 0;
  m_rangeCount = numWedges();
  computeBoundingSphere(&m_radius, &m_centre);
}

// Each fixup carries both values, so the same record can apply a collapse or undo it. The target
// packs the corner in the top 4 bits and the face below: 0x20000005 is corner 2 of face 5.
void VaryMesh::applyFixup(const Fixup& fixup, bool adding) {
  Face* face = getFace(static_cast<int32_t>(fixup.target & 0x0FFFFFFFu));
  const uint32_t corner = fixup.target >> 28;
  // The loader refuses targets past the faces or corners; a mesh filled by hand is held to the same.
  if (face == nullptr || corner > 2) return;
  const int32_t value = adding ? fixup.addValue : fixup.removeValue;
  switch (fixup.type) {
    case 0:
      // The hidden flag and the count of active faces change together; drawing uses the count.
      face->hidden = adding ? 0 : 1;
      m_activeFaces += adding ? 1 : -1;
      break;
    case 1:
      face->wedge[corner] = value;
      break;
    case 2:
      face->further[corner] = value;
      break;
    default:
      break;
  }
}

// m_applied counts collapses already applied and is also the index of the next one. It moves
// opposite to m_detailPosition, so the two keep adding up to numCollapses.
void VaryMesh::removeDetail(int32_t n) {
  n = std::clamp(n, 0, numCollapses() - m_applied);
  for (int32_t i = 0; i < n; ++i) {
    for (const Fixup& fixup : m_collapses[static_cast<std::size_t>(m_applied)]) applyFixup(fixup, false);
    ++m_applied;
  }
  m_detailPosition -= n;
}

void VaryMesh::addDetail(int32_t n) {
  n = std::clamp(n, 0, m_applied);
  for (int32_t i = 0; i < n; ++i) {
    // Decrementing first selects the collapse applied last, so collapses are undone in reverse
    // order. With 3 applied, adding 2 undoes index 2 and then 1.
    --m_applied;
    for (const Fixup& fixup : m_collapses[static_cast<std::size_t>(m_applied)]) applyFixup(fixup, true);
  }
  m_detailPosition += n;
}

// Writes, for each shader, a header of shader, index count and primitive type followed by the
// indices, with -1 at the end. Two triangles of shader 0 give 0, 6, kTriangleList and six indices.
// Also reports the range of wedges used, so that the draw can limit the vertex array to it.
void VaryMesh::buildCommands(std::vector<int32_t>& out, int32_t& start, int32_t& count) const {
  out.clear();
  out.reserve(3 * (m_shaderOrder.size() + static_cast<std::size_t>(std::max(m_activeFaces, 0))) + 1);
  int32_t low = INT32_MAX, high = INT32_MIN;
  for (int32_t shader : m_shaderOrder) {
    const std::size_t header = out.size();
    out.insert(out.end(), {shader, 0, kTriangleList});
    for (int32_t f : m_facesByShader[static_cast<std::size_t>(shader)]) {
      // Active faces are the first m_activeFaces of the mesh, and the bucket is in rising order,
      // so no later face can qualify.
      if (f >= m_activeFaces) break;
      for (int32_t w : m_faces[static_cast<std::size_t>(f)].wedge) {
        out.push_back(w);
        low = std::min(low, w);
        high = std::max(high, w);
      }
    }
    // Filled in afterwards, once the indices are known: 9 entries from header 0 give 9 - 0 - 3 =
    // 6.
    out[header + 1] = static_cast<int32_t>(out.size() - header - 3);
  }
  out.push_back(-1);
  // No index was written, so low and high still hold their start values; a range of one vertex
  // stands in.
  if (low > high) {
    start = 0, count = 1;
  } else {
    start = low, count = high - low + 1;
  }
}

void VaryMesh::adjustDetail(float detail, Mesh::LockType lock) {
  // Compares with the last detail acted on, not the last one asked for, so a slow drift still
  // triggers once it adds up.
  if (m_adjusted && std::fabs(detail - m_lastDetail) < kDeadBand) return;
  m_adjusted = true;
  m_lastDetail = detail;
  ++s_stamp;
  rndTable* gl = Core::getTable();
  if (gl != nullptr && gl->getTwoSidedLighting()) lock = Mesh::LockDefault;

  const int32_t key = static_cast<int32_t>(detail * kDetailSteps);
  // Computed from the rounded key, not from detail, so that all details sharing a key reach the
  // same collapse count as the list cached under it.
  const float q = std::clamp(static_cast<float>(key) / kDetailSteps, 0.0f, 1.0f);

  // Cleared before the lookup, as the entry it points into may be erased just below.
  m_current = nullptr;
  auto found = m_cache.find(key);
  if (found != m_cache.end()) {
    if (found->second.lock == lock) {
      found->second.stamp = s_stamp;
      m_current = &found->second.commands;
      m_rangeStart = found->second.rangeStart;
      m_rangeCount = found->second.rangeCount;
    } else {
      // A list built for another lock type is discarded and built anew further down.
      m_cache.erase(found);
    }
  }

  // Detail 0 keeps one collapse undone; a mesh without collapses is always whole.
  const int32_t target = numCollapses() > 0 ? static_cast<int32_t>(q * static_cast<float>(numCollapses() - 1)) + 1 : 0;
  // With 5 collapses, q = 0.5 gives 0.5 * 4 + 1 = 3 as target. The faces are moved even on a cache
  // hit, because drawing without a list and the next adjustment both read their current state.
  if (target > m_detailPosition) addDetail(target - m_detailPosition);
  else if (target < m_detailPosition) removeDetail(m_detailPosition - target);

  // Without locking no list is kept: render gathers the faces itself and the range covers all
  // wedges.
  if (lock == Mesh::LockNone) {
    m_current = nullptr;
    m_rangeStart = 0;
    m_rangeCount = numWedges();
    return;
  }
  if (m_current != nullptr) return;
  if (lock != Mesh::LockRead && lock != Mesh::LockDefault) dbFatalf("VaryMesh: unknown LockType '%d'", static_cast<int>(lock));

  CommandStruct entry;
  buildCommands(entry.commands, entry.rangeStart, entry.rangeCount);
  entry.stamp = s_stamp;
  entry.lock = lock;
  m_rangeStart = entry.rangeStart;
  m_rangeCount = entry.rangeCount;
  CommandStruct& stored = m_cache[key] = std::move(entry);
  m_current = &stored.commands;
  while (m_cache.size() > kCacheLimit) {
    // Drops the entry with the smallest stamp, the one unused for longest, until the cache is
    // within its limit.
    auto oldest = m_cache.end();
    for (auto it = m_cache.begin(); it != m_cache.end(); ++it)
      if (oldest == m_cache.end() || it->second.stamp < oldest->second.stamp) oldest = it;
    if (&oldest->second.commands == m_current) break;  // never the list just built (it has the newest stamp)
    m_cache.erase(oldest);
  }
}

// The caller must have checked the render table and applied the vertex array; neither is tested
// here. Draws the indices once per pass of the shader's block, running the inverse commands after
// each pass when there are any.
void VaryMesh::drawIndices(const MeshInstance* instance, int32_t shader, const int32_t* indices, int32_t n,
                           uint32_t type) const {
  if (instance == nullptr || n <= 0) return;
  CompoundStateBlock* block = instance->getBlock(static_cast<uint32_t>(shader));
  if (block == nullptr) return;
  // Variables go in before the passes run, since the commands depend on them.
  if (const StateVariableInstance* vars = instance->getVariable(static_cast<uint32_t>(shader))) block->setVariables(*vars);
  rndTable* gl = Core::getTable();
  for (uint32_t pass = 0; pass < block->getNumBlocks(); ++pass) {
    if (const std::shared_ptr<StateCommandBlock> commands = block->getBlock(pass)) commands->execute();
    gl->renderIndexedVertexArray(static_cast<PrimitiveType>(type), n, indices);
    if (const std::shared_ptr<StateCommandBlock> inverse = block->getInvBlock(pass)) inverse->execute();
  }
}

void VaryMesh::render(const MeshInstance* instance, Mesh::LockType lock, uint32_t, float, const vector4&) {
  if (shown) render(instance, lock, 0u, 0.0f, 0.0f);
}

void VaryMesh::render(const MeshInstance* instance, Mesh::LockType lock, uint32_t, float, float) {
  // Always asks for full detail. It has to come before setRange, because it sets the range and the
  // current list.
  adjustDetail(1.0f, lock);
  rndTable* gl = Core::getTable();
  if (gl == nullptr || !m_vertexArray) return;
  int vertices = 0, polygons = 0;
  Geometry::getStats(&vertices, &polygons);
  m_vertexArray->setRange(m_rangeStart, m_rangeCount);
  if (!m_vertexArray->apply(0)) return;
  vertices += m_rangeCount;
  // The cached lists serve one-sided lighting; under two-sided lighting the faces are gathered
  // here as without a list, so the mesh is still drawn.
  if (m_current != nullptr && !gl->getTwoSidedLighting()) {
    const int32_t* at = m_current->data();
    while (at[0] != -1) {
      const int32_t shader = at[0], n = at[1], type = at[2];
      if (n > 0) {
        polygons += type == kTriangleList ? n / 3 : 1;
        drawIndices(instance, shader, at + 3, n, static_cast<uint32_t>(type));
      }
      // Steps over the three header entries and the n indices to the next header, or to the
      // closing -1.
      at += 3 + n;
    }
  } else {
    std::vector<int32_t> indices;
    indices.reserve(3 * static_cast<std::size_t>(std::max(m_activeFaces, 0)));
    for (int32_t shader : m_shaderOrder) {
      indices.clear();
      // Scans all active faces once per shader, which costs more than a cached list but needs no
      // preparation.
      for (int32_t f = 0; f < m_activeFaces && f < numFaces(); ++f) {
        const Face& face = m_faces[static_cast<std::size_t>(f)];
        if (face.shader != shader) continue;
        indices.insert(indices.end(), face.wedge, face.wedge + 3);
        ++polygons;
      }
      drawIndices(instance, shader, indices.data(), static_cast<int32_t>(indices.size()), kTriangleList);
    }
  }
  m_vertexArray->unapply();
  // Written back only after drawing, so a draw that returned early leaves the totals alone.
  Geometry::setStats(vertices, polygons);
}

// Centres the sphere on the middle of the bounding box and compares squared distances, taking one
// root at the end. Wedges at x = 0 and x = 10 give centre 5, largest 25 and radius 5. The start
// value of 1 keeps the radius from falling below 1.
void VaryMesh::computeBoundingSphere(float* radius, vector3* centre) const {
  vector3 low, high;
  for (std::size_t w = 0; w < m_wedges.size(); ++w) {
    const float* p = m_wedges[w].position;
    if (w == 0) {
      low = high = vector3(p[0], p[1], p[2]);
      continue;
    }
    low = vector3(std::min(low.x, p[0]), std::min(low.y, p[1]), std::min(low.z, p[2]));
    high = vector3(std::max(high.x, p[0]), std::max(high.y, p[1]), std::max(high.z, p[2]));
  }
  const vector3 middle((low.x + high.x) * 0.5f, (low.y + high.y) * 0.5f, (low.z + high.z) * 0.5f);
  float largest = 1.0f;
  for (const Wedge& wedge : m_wedges) {
    const float dx = wedge.position[0] - middle.x, dy = wedge.position[1] - middle.y, dz = wedge.position[2] - middle.z;
    largest = std::max(largest, dx * dx + dy * dy + dz * dz);
  }
  if (radius != nullptr) *radius = std::sqrt(largest);
  if (centre != nullptr) *centre = middle;
}

void VaryMesh::getBoundingSphere(float* radius, vector3* centre) const {
  // Answers the sphere stored by optimize; wedges changed since then are not reflected.
  if (radius != nullptr) *radius = m_radius;
  if (centre != nullptr) *centre = m_centre;
}
