/*
 * Cuts the triangles of a reference mesh that a sphere reaches into a loose vertex list, then
 * weighs, orients, projects and trims that list so it can carry a texture. findIntersectGeom fills
 * three parallel arrays: vertices, indices and source triangle numbers. The area functions turn
 * them into weights for averageNormal, whose result feeds the choice of u and v axes and then
 * projectUVs. pruneUntexturedTris reads the coordinates projectUVs writes, so it has to run after
 * it. Both pruning steps keep three unshared vertices per triangle and shorten the source numbers
 * alongside. The border functions work separately, on texture pixels.
 */
#include "game/shipfx/battlescarutil.h"

#include <cmath>
#include <utility>

#include "game/players/gamerandom.h"
#include "model/hierarchy/decalrefmesh.h"

namespace BattleScarUtil {

namespace {

vector3 positionOf(const FatVertex& v) { return {v.position[0], v.position[1], v.position[2]}; }
vector3 normalOf(const FatVertex& v) { return {v.normal[0], v.normal[1], v.normal[2]}; }

// The triangle's three vertex normals summed (not normalised).
vector3 normalSum(const std::vector<FatVertex>& vertices, const std::vector<uint16_t>& triIndices, std::size_t t) {
  return normalOf(vertices[triIndices[3 * t]]) + normalOf(vertices[triIndices[3 * t + 1]]) +
         normalOf(vertices[triIndices[3 * t + 2]]);
}

// A draw of the stream scaled to [0, 1).
float draw(RandomStream& random) { return static_cast<float>(static_cast<double>(random.hashRandom()) / 4294967296.0); }

// Leftover indices that form no whole triangle are ignored: 7 indices give 2 triangles. The area,
// normal and scale loops share this count, so entry t of a weight list means the same triangle in
// each of them.
std::size_t triangleCount(const std::vector<FatVertex>& vertices, const std::vector<uint16_t>& triIndices) {
  std::size_t count = triIndices.size() / 3;
  // Indices past the vertices end the list rather than read outside it.
  for (std::size_t t = 0; t < count; ++t)
    for (int c = 0; c < 3; ++c)
      if (triIndices[3 * t + c] >= vertices.size()) return t;
  return count;
}

}  // namespace

// Appends without clearing, so the caller empties the list first. Positions and normals have
// separate index lists in the mesh; each corner is joined into a vertex of its own, which is why
// nothing is shared between triangles. Triangle 2 reads index entries 6 to 8. Texture coordinates
// are not set here.
void getTrianglesVertices(const std::vector<uint16_t>& refTris, const DecalRefMesh* mesh, std::vector<FatVertex>& vertices) {
  const std::vector<vector3>& positions = mesh->getVertices();
  const std::vector<vector3>& normals = mesh->getNormals();
  const std::vector<uint16_t>& vertIndices = mesh->getVertIndices();
  const std::vector<uint16_t>& normIndices = mesh->getNormIndices();
  for (uint16_t t : refTris) {
    const std::size_t first = static_cast<std::size_t>(t) * 3;
    if (first + 2 >= vertIndices.size()) continue;
    for (int c = 0; c < 3; ++c) {
      FatVertex v;
      const vector3& p = positions[vertIndices[first + c]];
      const vector3& n = normals[normIndices[first + c]];
      v.position[0] = p.x, v.position[1] = p.y, v.position[2] = p.z, v.position[3] = 1.0f;
      v.normal[0] = n.x, v.normal[1] = n.y, v.normal[2] = n.z, v.normal[3] = 1.0f;
      vertices.push_back(v);
    }
  }
}

// Every caller gets the same object, so a cut lasts only until the next one is written into it.
// Copy out what must outlive that.
TempMesh& sharedCut() {
  static TempMesh s_cut;
  return s_cut;
}

// Old contents of all three lists are dropped first. The indices simply count 0, 1, 2 and so on,
// the layout pruneNonIncidentFaces depends on. A return of 0 means the sphere met no triangle.
int findIntersectGeom(const vector3& centre, float radius, const DecalRefMesh* mesh, std::vector<FatVertex>& vertices,
                      std::vector<uint16_t>& triIndices, std::vector<uint16_t>& refTris) {
  vertices.clear();
  triIndices.clear();
  refTris.clear();
  mesh->intersect(centre, radius, refTris);
  getTrianglesVertices(refTris, mesh, vertices);
  for (std::size_t i = 0; i < vertices.size(); ++i) triIndices.push_back(static_cast<uint16_t>(i));
  return static_cast<int>(refTris.size());
}

// Estimates the covered area by splitting the triangle at its edge midpoints into four equal
// pieces, recursively. depth is a budget of pieces, divided by four per level: 64 goes to 16, 4
// and 1, giving three splits and 64 pieces.
float triAreaInSphereHelper(const vector3& p0, const vector3& p1, const vector3& p2, float area, const vector3& centre,
                            float radiusSqr, int depth, float smallestPiece, float* smallestArea) {
  // A piece is counted whole or not at all, by its centroid, so finer pieces give a closer
  // estimate. Small triangles stop early through smallestPiece even with budget left.
  if (area < smallestPiece || depth < 4) {
    if (smallestArea != nullptr) *smallestArea = area;
    const vector3 centroid = (p0 + p1 + p2) * (1.0f / 3.0f);
    return (centroid - centre).lengthSquared() < radiusSqr ? area : 0.0f;
  }
  const vector3 m01 = (p0 + p1) * 0.5f;
  const vector3 m12 = (p1 + p2) * 0.5f;
  const vector3 m20 = (p2 + p0) * 0.5f;
  const float quarter = area * 0.25f;
  const int next = depth / 4;
  return triAreaInSphereHelper(p0, m01, m20, quarter, centre, radiusSqr, next, smallestPiece, smallestArea) +
         triAreaInSphereHelper(m01, p1, m12, quarter, centre, radiusSqr, next, smallestPiece, smallestArea) +
         triAreaInSphereHelper(m20, m12, p2, quarter, centre, radiusSqr, next, smallestPiece, smallestArea) +
         triAreaInSphereHelper(m01, m12, m20, quarter, centre, radiusSqr, next, smallestPiece, smallestArea);
}

// Appends one covered area per triangle, so areas must come in empty for its entries to line up
// with the triangles. The returned sum is the total normalizeTriAreas expects.
float triListAreaInSphere(const std::vector<FatVertex>& vertices, const std::vector<uint16_t>& triIndices,
                          const vector3& centre, float radiusSqr, int depth, float smallestPiece, std::vector<float>& areas,
                          float* smallestArea) {
  float total = 0.0f;
  const std::size_t count = triangleCount(vertices, triIndices);
  for (std::size_t t = 0; t < count; ++t) {
    const vector3 p0 = positionOf(vertices[triIndices[3 * t]]);
    const vector3 p1 = positionOf(vertices[triIndices[3 * t + 1]]);
    const vector3 p2 = positionOf(vertices[triIndices[3 * t + 2]]);
    const float area = 0.5f * cross(p1 - p0, p2 - p0).length();
    const float inside = triAreaInSphereHelper(p0, p1, p2, area, centre, radiusSqr, depth, smallestPiece, smallestArea);
    areas.push_back(inside);
    total += inside;
  }
  return total;
}

// Areas 1 and 3 with total 4 become 0.25 and 0.75. When no piece's centroid fell inside the sphere
// the total is 0, and equal shares keep averageNormal from summing nothing but zeros.
void normalizeTriAreas(std::vector<float>& areas, float total) {
  if (areas.empty()) return;
  const float even = 1.0f / static_cast<float>(areas.size());
  for (float& area : areas) area = total > 0.0f ? area / total : even;
}

// Each triangle's normal is brought to unit length before weighting, so only the weight decides
// its influence, not how well its three vertex normals agree.
vector3 averageNormal(const std::vector<FatVertex>& vertices, const std::vector<uint16_t>& triIndices,
                      const std::vector<float>& weights) {
  vector3 sum = vector3::zero;
  const std::size_t count = triangleCount(vertices, triIndices);
  for (std::size_t t = 0; t < count && t < weights.size(); ++t) {
    vector3 n = normalSum(vertices, triIndices, t);
    n.Normalize();
    sum += n * weights[t];
  }
  sum.Normalize();
  return sum;
}

// Averages 1/|cos| of the angle between each triangle and the projection normal, that is, how far
// the texture stretches on it. One triangle facing the normal and one tilted 60 degrees give 1/2 +
// 2/2 = 1.5. normal must have unit length.
float averageTexScale(const vector3& normal, const std::vector<FatVertex>& vertices, const std::vector<uint16_t>& triIndices,
                      const std::vector<float>&) {
  const std::size_t count = triangleCount(vertices, triIndices);
  float scale = 0.0f;
  for (std::size_t t = 0; t < count; ++t) {
    vector3 n = normalSum(vertices, triIndices, t);
    n.Normalize();
    const float c = std::fabs(dot(n, normal));
    if (c > 0.0f) scale += (1.0f / c) / static_cast<float>(count);
  }
  return scale;
}

void randomOrient(const vector3& n, vector3& u, vector3& v, RandomStream& random) {
  vector3 t = vector3::zero;
  // A normal with no component of 0.3 or more gives no direction; the draws are bounded so
  // that such a normal (zero, or not a number) cannot hold the loop.
  for (int attempt = 0; attempt < 16 && t == vector3::zero; ++attempt) {
    const float a = draw(random);
    const float b = draw(random);
    // Two components are drawn and the third solved so that t is perpendicular to n: n = (0, 0.6,
    // 0.8) with both draws 0.5 gives (0.5, 0.5, -0.375). The 0.3 floor keeps the divisor away from
    // zero, and a unit normal has some component of at least 0.57. Another round is needed only
    // when t came out zero.
    if (std::fabs(n.z) >= 0.3f)
      t = vector3(a, b, -(n.x * a + n.y * b) / n.z);
    else if (std::fabs(n.x) >= 0.3f)
      t = vector3(-(n.y * a + n.z * b) / n.x, a, b);
    else if (std::fabs(n.y) >= 0.3f)
      t = vector3(a, -(n.x * a + n.z * b) / n.y, b);
    else
      break;
  }
  v = t;
  v.Normalize();
  u = cross(n, v);
}

// The first draw picks one of two axes for v, the second its sign. With n = (0, 0, 1) and draws
// 0.7 and 0.2, v is (-1, 0, 0) and u is (0, 1, 0).
void shipAlignUV(const vector3& n, vector3& u, vector3& v, RandomStream& random) {
  const float a = draw(random);
  const float b = draw(random);
  const float s = b > 0.5f ? 1.0f : -1.0f;
  const float g = a > 0.5f ? s : 0.0f;
  const float h = a > 0.5f ? 0.0f : s;
  if (std::fabs(n.z) >= 0.95f)
    v = vector3(g, h, 0.0f);
  else if (std::fabs(n.x) >= 0.95f)
    v = vector3(0.0f, g, h);
  else if (std::fabs(n.y) >= 0.95f)
    v = vector3(g, 0.0f, h);
  else
    v = vector3(g, h, 0.0f);
  // Removes the part of v along n, which needs a unit n. The 0.95 tests above ensure the chosen
  // axis is never nearly parallel to n, so something is left to normalise.
  v -= n * dot(v, n);
  v.Normalize();
  u = cross(v, n);
}

// The centre maps to (0.5, 0.5), and at scale 1 a point one radius along an axis lands on the
// texture's edge: radius 2 and offset 2 give 0.5 + 0.25 * 2 = 1. radius must not be zero.
void projectUVs(const vector3& centre, const vector3& normal, const vector3& u, const vector3& v, float uScale, float vScale,
                float radius, std::vector<FatVertex>& vertices, matrix3* frame, vector3* centreOut) {
  const float ku = uScale / (2.0f * radius);
  const float kv = vScale / (2.0f * radius);
  for (FatVertex& vertex : vertices) {
    const vector3 offset = positionOf(vertex) - centre;
    vertex.uv[0][0] = 0.5f + ku * dot(offset, u);
    vertex.uv[0][1] = 0.5f + kv * dot(offset, v);
  }
  if (frame != nullptr) *frame = matrix3(u.x, v.x, normal.x, u.y, v.y, normal.y, u.z, v.z, normal.z);
  if (centreOut != nullptr) *centreOut = centre;
}

// Rejects a triangle only when all three corners lie beyond the same edge. Corners at u = -1, -1
// and 2 pass, since the triangle may still cross the texture. An axis whose flag is false is not
// tested.
bool isTextured(const float (&uv)[3][2], bool testU, bool testV) {
  for (int axis = 0; axis < 2; ++axis) {
    if (!(axis == 0 ? testU : testV)) continue;
    if (uv[0][axis] <= 0.0f && uv[1][axis] <= 0.0f && uv[2][axis] <= 0.0f) return false;
    if (uv[0][axis] >= 1.0f && uv[1][axis] >= 1.0f && uv[2][axis] >= 1.0f) return false;
  }
  return true;
}

void pruneUntexturedTris(std::vector<FatVertex>& vertices, std::vector<uint16_t>& triIndices, std::vector<uint16_t>& refTris,
                         bool testU, bool testV) {
  const std::size_t count = triangleCount(vertices, triIndices);
  std::vector<FatVertex> kept;
  kept.reserve(count * 3);
  std::size_t keptTris = 0;
  for (std::size_t t = 0; t < count; ++t) {
    const FatVertex* corner[3] = {&vertices[triIndices[3 * t]], &vertices[triIndices[3 * t + 1]],
                                  &vertices[triIndices[3 * t + 2]]};
    const float uv[3][2] = {{corner[0]->uv[0][0], corner[0]->uv[0][1]},
                            {corner[1]->uv[0][0], corner[1]->uv[0][1]},
                            {corner[2]->uv[0][0], corner[2]->uv[0][1]}};
    if (!isTextured(uv, testU, testV)) continue;
    for (const FatVertex* c : corner) kept.push_back(*c);
    // Compacting in place is sound because keptTris never exceeds t, so no entry is overwritten
    // before it is read.
    if (t < refTris.size()) refTris[keptTris] = refTris[t];
    ++keptTris;
  }
  vertices = std::move(kept);
  triIndices.resize(vertices.size());
  for (std::size_t i = 0; i < triIndices.size(); ++i) triIndices[i] = static_cast<uint16_t>(i);
  if (refTris.size() > keptTris) refTris.resize(keptTris);
}

// Drops triangles whose summed vertex normals point along direction; those exactly side-on stay. A
// zero direction keeps everything.
int pruneNonIncidentFaces(const vector3& direction, std::vector<FatVertex>& vertices, std::vector<uint16_t>& triIndices,
                          std::vector<uint16_t>& refTris) {
  std::size_t count = std::min(vertices.size() / 3, triIndices.size() / 3);
  if (direction == vector3::zero) return static_cast<int>(count);
  // The cut's vertices are unshared, three per triangle in order: triangle t is vertices
  // 3t … 3t + 2.
  for (std::size_t t = 0; t < count;) {
    const vector3 sum = normalOf(vertices[3 * t]) + normalOf(vertices[3 * t + 1]) + normalOf(vertices[3 * t + 2]);
    if (dot(sum, direction) <= 0.0f) {
      ++t;
      continue;
    }
    // The failing triangle trades places with the last one and t stays put, because the newcomer
    // is still untested. Order is therefore not preserved. The indices need no swap: they just
    // count upward, so cutting off their tail is enough.
    --count;
    for (int c = 0; c < 3; ++c) std::swap(vertices[3 * t + c], vertices[3 * count + c]);
    if (count < refTris.size() && t < refTris.size()) std::swap(refTris[t], refTris[count]);
  }
  vertices.resize(count * 3);
  triIndices.resize(count * 3);
  if (refTris.size() > count) refTris.resize(count);
  return static_cast<int>(count);
}

namespace {

// Sets to 0 the alpha of the texels of the first and last rows (rows) and of the first and
// last texel of every row (columns), on 32-bit RGBA images only.
void clearAlpha(TextureFormat format, int width, int height, unsigned char* pixels, bool rows, bool columns) {
  if (format != rgba32 || pixels == nullptr || width <= 0 || height <= 0) return;
  // Four bytes per texel with alpha last: x = 3, y = 1 in an image 4 wide is byte 31.
  const auto clear = [&](int x, int y) { pixels[(static_cast<std::size_t>(y) * width + x) * 4 + 3] = 0; };
  for (int y = 0; y < height; ++y) {
    if (rows && (y == 0 || y == height - 1)) {
      for (int x = 0; x < width; ++x) clear(x, y);
    } else if (columns) {
      clear(0, y);
      clear(width - 1, y);
    }
  }
}

}  // namespace

// Clears all four edges, for textures that end in both directions; where lookups are clamped,
// coordinates past the edge then read zero alpha.
void clearBorderCB(TextureFormat format, int, int width, int height, unsigned char* pixels) {
  clearAlpha(format, width, height, pixels, true, true);
}

void clearLeftRightBorderCB(TextureFormat format, int, int width, int height, unsigned char* pixels) {
  clearAlpha(format, width, height, pixels, false, true);
}

void clearTopBotBorderCB(TextureFormat format, int, int width, int height, unsigned char* pixels) {
  clearAlpha(format, width, height, pixels, true, false);
}

}  // namespace BattleScarUtil
