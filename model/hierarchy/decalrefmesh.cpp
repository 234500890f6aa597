/*
 * Loads a decal reference mesh from the chunks of a form and finds which of its triangles a sphere
 * touches. load registers one handler per chunk and parses; the handlers fill the mesh and share a
 * Loading record for the first error and the largest triangle number in the grid. Checks that
 * compare one chunk with another run after the parse, except that the grid needs the bounding box
 * to have been read before it. intersect then narrows the candidates in steps: the bounding
 * sphere, the grid if there is one, and an exact test of each triangle left.
 */
#include "model/hierarchy/decalrefmesh.h"

#include <algorithm>
#include <cmath>

#include "core/iff.h"
#include "core/math/collision.h"

namespace {

constexpr uint32_t kDESC = IFFId("DESC");
constexpr uint32_t kBSPH = IFFId("BSPH");
constexpr uint32_t kBBOX = IFFId("BBOX");
constexpr uint32_t kTRIS = IFFId("TRIS");
constexpr uint32_t kVNRM = IFFId("VNRM");
constexpr uint32_t kSSUB = IFFId("SSUB");

// False when cut short or a number is not finite.
bool readVectors(IFFChunk* chunk, vector3* out, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    // Three 4-byte floats make 12 bytes a vector, the record size readPointsAndIndices gives to
    // fits.
    float v[3];
    if (!chunk->read(v, 3, 4) || !std::isfinite(v[0]) || !std::isfinite(v[1]) || !std::isfinite(v[2])) return false;
    out[i] = vector3(v[0], v[1], v[2]);
  }
  return true;
}

// Whether count records of size bytes still fit in the chunk being read.
bool fits(IFF* iff, uint64_t count, uint64_t size) {
  // The product is taken in 64 bits because a 32-bit one could wrap: 357,913,942 points of 12
  // bytes would come out as 8 and seem to fit. A negative remainder counts as no room.
  const int remain = iff->chunkRemain();
  return remain >= 0 && count * size <= static_cast<uint64_t>(remain);
}

}  // namespace

// What the handlers share during one parse. hasGridEntries tells a grid that lists nothing from
// one whose largest entry is triangle 0.
struct DecalRefMesh::Loading {
  DecalRefMesh* mesh;
  std::string error;
  uint32_t largestGridEntry = 0;
  bool hasGridEntries = false;

  // Keeps the first reason and returns the parse error, so a handler can report and stop in one
  // statement.
  int fail(const char* chunk, const std::string& why) {
    if (error.empty()) error = std::string("the chunk ") + chunk + ": " + why;
    return IFF_PARSE_ERROR;
  }
};

DecalRefMesh::DecalRefMesh() = default;

// The callback runs before the members are destroyed, so it still gets a whole object. With none
// set there is nothing to call.
DecalRefMesh::~DecalRefMesh() {
  if (m_unregister != nullptr) m_unregister(this);
}

// load quotes the name read here in its error message.
int DecalRefMesh::handleDESC(IFF*, IFFChunk* chunk, void* loading, void*) {
  Loading& l = *static_cast<Loading*>(loading);
  DecalRefMesh& m = *l.mesh;
  if (!chunk->read(m.m_name) || !chunk->read(m.m_parentName) || !chunk->read(&m.m_description, 1, 4))
    return l.fail("DESC", "the names or the description value are cut short");
  m.m_crc = 0;
  return 0;
}

// The radius must be finite because intersect adds it to the query's radius; with a NaN or
// infinite sum, its quick rejection would never apply.
int DecalRefMesh::handleBSPH(IFF*, IFFChunk* chunk, void* loading, void*) {
  Loading& l = *static_cast<Loading*>(loading);
  DecalRefMesh& m = *l.mesh;
  if (!readVectors(chunk, &m.m_sphereCentre, 1) || !chunk->read(&m.m_sphereRadius, 1, 4) ||
      !std::isfinite(m.m_sphereRadius))
    return l.fail("BSPH", "the bounding sphere is cut short or not finite");
  return 0;
}

// The flag is set only once both corners are in, and handleSSUB relies on it before it lays the
// grid over the box.
int DecalRefMesh::handleBBOX(IFF*, IFFChunk* chunk, void* loading, void*) {
  Loading& l = *static_cast<Loading*>(loading);
  DecalRefMesh& m = *l.mesh;
  if (!readVectors(chunk, &m.m_boxMin, 1) || !readVectors(chunk, &m.m_boxMax, 1))
    return l.fail("BBOX", "the bounding box is cut short or not finite");
  m.m_hasBox = true;
  return 0;
}

namespace {

// n points, m 16-bit indices: the common form of TRIS and VNRM.
std::string readPointsAndIndices(IFF* iff, IFFChunk* chunk, std::vector<vector3>& points, std::vector<uint16_t>& indices) {
  // The layout is a point count, the points, an index count and the indices: 4 points and 6
  // indices take 4 + 48 + 4 + 12 = 68 bytes. Each count is checked against the rest of the chunk
  // before the vector is resized, so a damaged count cannot ask for a huge allocation. An empty
  // string means success.
  uint32_t count = 0;
  if (!chunk->read(&count, 1, 4)) return "the point count is cut short";
  if (!fits(iff, count, 12)) return "its " + std::to_string(count) + " points run past the chunk's end";
  points.resize(count);
  if (!readVectors(chunk, points.data(), count)) return "the points are cut short or not finite";
  if (!chunk->read(&count, 1, 4)) return "the index count is cut short";
  if (count > DecalRefMesh::kMaxIndices)
    return "its " + std::to_string(count) + " indices exceed " + std::to_string(DecalRefMesh::kMaxIndices);
  // Later code divides the index count by three to get the number of triangles, so no remainder
  // may be left.
  if (count % 3 != 0) return "its " + std::to_string(count) + " indices are not whole triangles";
  if (!fits(iff, count, 2)) return "its " + std::to_string(count) + " indices run past the chunk's end";
  indices.resize(count);
  if (count > 0 && !chunk->read(indices.data(), count, 2)) return "the indices are cut short";
  // pruneOutsideTris looks up vertices by these indices without testing them again. With 4 points
  // the highest index accepted is 3.
  for (uint32_t i = 0; i < count; ++i)
    if (indices[i] >= points.size())
      return "index " + std::to_string(i) + " (" + std::to_string(indices[i]) + ") is past the " +
             std::to_string(points.size()) + " points";
  return "";
}

}  // namespace

int DecalRefMesh::handleTRIS(IFF* iff, IFFChunk* chunk, void* loading, void*) {
  Loading& l = *static_cast<Loading*>(loading);
  const std::string why = readPointsAndIndices(iff, chunk, l.mesh->m_vertices, l.mesh->m_vertIndices);
  return why.empty() ? 0 : l.fail("TRIS", why);
}

// Normals have an index list of their own, checked here against the normals alone; checkNormals
// compares its length with that of TRIS after the parse.
int DecalRefMesh::handleVNRM(IFF* iff, IFFChunk* chunk, void* loading, void*) {
  Loading& l = *static_cast<Loading*>(loading);
  const std::string why = readPointsAndIndices(iff, chunk, l.mesh->m_normals, l.mesh->m_normIndices);
  return why.empty() ? 0 : l.fail("VNRM", why);
}

int DecalRefMesh::handleSSUB(IFF* iff, IFFChunk* chunk, void* loading, void*) {
  Loading& l = *static_cast<Loading*>(loading);
  DecalRefMesh& m = *l.mesh;
  if (!m.m_hasBox) return l.fail("SSUB", "the grid comes before the bounding box (BBOX)");
  uint32_t counts[3];
  if (!chunk->read(counts, 3, 4)) return l.fail("SSUB", "the cell counts are cut short");
  // Every cell takes at least its 4-byte count, so the product is checked axis by axis (it cannot
  // overflow while it fits the chunk); an axis of no cells would leave the others' loops spinning
  // over nothing.
  uint64_t cells = 1;
  for (const uint32_t count : counts) {
    if (count == 0) return l.fail("SSUB", "the grid has no cells along an axis");
    cells *= count;
    if (!fits(iff, cells, 4)) return l.fail("SSUB", "its " + std::to_string(cells) + " cells run past the chunk's end");
  }
  auto grid = std::make_unique<AABBGrid<uint16_t>>();
  grid->setAABB(m.m_boxMin, m.m_boxMax);
  grid->setGrid(counts[0], counts[1], counts[2]);
  std::vector<uint16_t> items;
  // Cells are stored with x running fastest, then y, then z. In a grid of 2 by 3 by 4, cell (1, 2,
  // 3) is number 1 + 2 * 2 + 3 * 6 = 23, the last of 24.
  for (uint32_t z = 0; z < counts[2]; ++z)
    for (uint32_t y = 0; y < counts[1]; ++y)
      for (uint32_t x = 0; x < counts[0]; ++x) {
        uint32_t count = 0;
        if (!chunk->read(&count, 1, 4)) return l.fail("SSUB", "a cell's count is cut short");
        if (!fits(iff, count, 2))
          return l.fail("SSUB", "a cell's " + std::to_string(count) + " triangles run past the chunk's end");
        items.resize(count);
        if (count > 0 && !chunk->read(items.data(), count, 2)) return l.fail("SSUB", "a cell's triangles are cut short");
        for (uint16_t item : items) {
          // The triangle numbers cannot be judged yet, as TRIS may still be to come. Keeping the
          // largest is enough for checkGrid to test them all at once.
          l.largestGridEntry = std::max<uint32_t>(l.largestGridEntry, item);
          l.hasGridEntries = true;
        }
        grid->set(x, y, z, items);
      }
  if (!grid->optimize())
    return l.fail("SSUB", "its cells list 65,536 triangle numbers or more in all, past what the grid can hold");
  // The mesh takes the grid only when it is complete; on the earlier returns the local pointer
  // frees it.
  m.m_grid = std::move(grid);
  return 0;
}

// Twelve vertex indices make 4 triangles, numbered 0 to 3, so a largest entry of 3 passes and 4
// fails.
std::string DecalRefMesh::checkGrid(uint32_t largestGridEntry) const {
  if (largestGridEntry < m_vertIndices.size() / 3) return "";
  return "the grid (SSUB) lists triangle " + std::to_string(largestGridEntry) + " of " +
         std::to_string(m_vertIndices.size() / 3);
}

// A form with triangles but no VNRM fails here, while one with neither passes with 0 on both
// sides.
std::string DecalRefMesh::checkNormals() const {
  if (m_normIndices.size() == m_vertIndices.size()) return "";
  return "the " + std::to_string(m_normIndices.size()) + " normal indices (VNRM) do not match the " +
         std::to_string(m_vertIndices.size()) + " vertex indices (TRIS)";
}

// The handlers get a pointer to the local loading record, so it has to live until parse returns.
// After a false return the mesh keeps whatever was read up to then.
bool DecalRefMesh::load(IFF* iff, IFFChunk*, const char* modelName, std::string* why) {
  m_modelName = modelName != nullptr ? modelName : "";
  Loading loading{this, "", 0, false};
  iff->addHandler(kDESC, IFF_NRML, &DecalRefMesh::handleDESC, &loading, nullptr, 0);
  iff->addHandler(kBSPH, IFF_NRML, &DecalRefMesh::handleBSPH, &loading, nullptr, 0);
  iff->addHandler(kBBOX, IFF_NRML, &DecalRefMesh::handleBBOX, &loading, nullptr, 0);
  iff->addHandler(kTRIS, IFF_NRML, &DecalRefMesh::handleTRIS, &loading, nullptr, 0);
  iff->addHandler(kVNRM, IFF_NRML, &DecalRefMesh::handleVNRM, &loading, nullptr, 0);
  iff->addHandler(kSSUB, IFF_NRML, &DecalRefMesh::handleSSUB, &loading, nullptr, 0);
  const int result = iff->parse();
  std::string error = loading.error;
  // A handler's own reason is more exact, so the general message is used only when the parse
  // failed without one.
  if (error.empty() && result != 0) error = "the form is damaged";
  // A grid without entries skips this check; its largest entry would still be 0, which checkGrid
  // refuses for a mesh of no triangles.
  if (error.empty() && loading.hasGridEntries) error = checkGrid(loading.largestGridEntry);
  if (error.empty()) error = checkNormals();
  if (!error.empty()) {
    if (why != nullptr) *why = "decal reference mesh '" + m_name + "': " + error;
    return false;
  }
  return true;
}

// Returns the number of triangles touched. When the bounding spheres are apart it returns 0 before
// out is cleared, so the count, not the vector, tells whether there was a hit.
int DecalRefMesh::intersect(const vector3& centre, float radius, std::vector<uint16_t>& out) const {
  const float reach = radius + m_sphereRadius;
  // Squares are compared to spare a square root. Radii of 2 and 3 reach 5, so a squared distance
  // of 26 is rejected and 25 goes on.
  if ((centre - m_sphereCentre).lengthSquared() > reach * reach) return 0;
  out.clear();
  if (m_grid) {
    m_grid->intersect(centre, radius, out);
  } else {
    // With no grid every triangle is a candidate, and the pruning below does all the work.
    const std::size_t count = m_vertIndices.size() / 3;
    out.reserve(count);
    for (std::size_t t = 0; t < count; ++t) out.push_back(static_cast<uint16_t>(t));
  }
  pruneOutsideTris(centre, radius, out);
  return static_cast<int>(out.size());
}

// Filters the list in place and keeps its order. kept never runs ahead of the element being read,
// so no unread entry is overwritten.
void DecalRefMesh::pruneOutsideTris(const vector3& centre, float radius, std::vector<uint16_t>& triangles) const {
  const Collision::Sphere sphere(centre, radius);
  const float radiusSqr = radius * radius;
  std::size_t kept = 0;
  for (uint16_t t : triangles) {
    const std::size_t first = static_cast<std::size_t>(t) * 3;
    if (first + 2 >= m_vertIndices.size()) continue;
    const vector3& p0 = m_vertices[m_vertIndices[first]];
    const vector3& p1 = m_vertices[m_vertIndices[first + 1]];
    const vector3& p2 = m_vertices[m_vertIndices[first + 2]];
    const vector3 e0 = p1 - p0;
    const vector3 e1 = p2 - p0;
    const vector3 n = cross(e0, e1);
    const float nn = n.lengthSquared();
    // A triangle without area has no normal to divide by, so it keeps this large value and is
    // dropped unless the radius is at least 100,000.
    float planeSqr = 1e10f;
    if (nn != 0.0f) {
      // The normal is not of unit length, so the squared distance to the plane is d * d / nn.
      // Edges (2, 0, 0) and (0, 2, 0) give the normal (0, 0, 4) and nn = 16; a centre 3 above the
      // plane has d = 12, and 144 / 16 = 9.
      const float d = dot(n, centre - p0);
      planeSqr = d * d / nn;
    }
    // The plane test is cheap and goes first, so the full triangle test runs only for planes the
    // sphere reaches.
    if (planeSqr <= radiusSqr && Collision::Intersect(Collision::Triangle(p0, e0, e1), sphere)) triangles[kept++] = t;
  }
  triangles.resize(kept);
}
