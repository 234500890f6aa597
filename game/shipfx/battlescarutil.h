#pragma once
// BattleScarUtil: the geometry under the battle scars. It cuts a battle-scar reference mesh
// around a hit, weighs the cut's triangles by their area inside the hit's sphere, picks the
// decal's orientation, projects texture coordinates, prunes triangles the decal's texture does
// not cover or that face away, and prepares clamped scar textures as they load. Everything
// works in the joint space of the reference mesh. Cut meshes keep three unshared vertices per
// triangle. Main thread only.
//
// The random choices (randomOrient, shipAlignUV) draw from the stream the caller hands in: the
// scar manager's, the game's last random stream, which takes part in no synchronisation check.

#include <cstdint>
#include <vector>

#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "render/rgltypes.h"

class DecalRefMesh;
class RandomStream;

namespace BattleScarUtil {

/// A scratch cut: three vertices per triangle, indices 0, 1, 2, … and one reference triangle
/// number per triangle.
struct TempMesh {
  std::vector<FatVertex> vertices;
  std::vector<uint16_t> triIndices;
  std::vector<uint16_t> refTris;
};

/// The one scratch cut every scar type cuts into (main thread only).
TempMesh& sharedCut();

/// Replaces the outputs with the reference mesh's triangles touching the sphere: per triangle
/// three vertices with its corners' positions and normals (w = 1, the rest 0), the indices
/// 0, 1, 2, … and its triangle number. The triangle count.
int findIntersectGeom(const vector3& centre, float radius, const DecalRefMesh* mesh, std::vector<FatVertex>& vertices,
                      std::vector<uint16_t>& triIndices, std::vector<uint16_t>& refTris);
/// Appends three such vertices per listed triangle of the mesh (triangles it does not hold
/// are skipped).
void getTrianglesVertices(const std::vector<uint16_t>& refTris, const DecalRefMesh* mesh, std::vector<FatVertex>& vertices);

/// The area of each triangle inside the sphere (centre, radiusSqr), appended to areas in
/// triangle order; their sum. Each triangle is split at its edge midpoints while its pieces
/// are at least smallestPiece in area and the depth (divided by 4 per split) at least 4;
/// a leaf counts whole when its centroid lies inside. smallestArea, when given, receives the
/// area of the last leaf.
float triListAreaInSphere(const std::vector<FatVertex>& vertices, const std::vector<uint16_t>& triIndices,
                          const vector3& centre, float radiusSqr, int depth, float smallestPiece, std::vector<float>& areas,
                          float* smallestArea);
float triAreaInSphereHelper(const vector3& p0, const vector3& p1, const vector3& p2, float area, const vector3& centre,
                            float radiusSqr, int depth, float smallestPiece, float* smallestArea);
/// Divides each area by total when total is above 0; otherwise each becomes 1 / count.
void normalizeTriAreas(std::vector<float>& areas, float total);

/// The weighted sum of the triangles' normalised vertex-normal sums, normalised ((0, 0, 1)
/// when a sum or the result is zero).
vector3 averageNormal(const std::vector<FatVertex>& vertices, const std::vector<uint16_t>& triIndices,
                      const std::vector<float>& weights);
/// The mean over the triangles of 1 / |t·normal| (t the triangle's normalised vertex-normal
/// sum), a triangle seen edge-on adding nothing. The weights are not used.
float averageTexScale(const vector3& normal, const std::vector<FatVertex>& vertices, const std::vector<uint16_t>& triIndices,
                      const std::vector<float>& weights);
/// v: a random direction in the plane across normal; u = normal × v. A normal with no
/// component of size 0.3 or more gives v = (0, 0, 1).
void randomOrient(const vector3& normal, vector3& u, vector3& v, RandomStream& random);
/// v: one of four directions along the ship's own axes (chosen at random) with its part along
/// normal removed; u = v × normal.
void shipAlignUV(const vector3& normal, vector3& u, vector3& v, RandomStream& random);
/// The first texture coordinates of each vertex: 0.5 + scale / (2 radius) × the offset from
/// centre along u and along v. frame (columns u, v, normal) and centreOut are written when
/// given.
void projectUVs(const vector3& centre, const vector3& normal, const vector3& u, const vector3& v, float uScale, float vScale,
                float radius, std::vector<FatVertex>& vertices, matrix3* frame, vector3* centreOut);
/// False when testU and the three u are all ≤ 0 or all ≥ 1, or testV and likewise the v;
/// true otherwise.
bool isTextured(const float (&uv)[3][2], bool testU, bool testV);
/// Keeps, in order, the triangles whose first coordinates pass isTextured, renumbering the
/// indices 0, 1, 2, … and filtering the reference triangles in step.
void pruneUntexturedTris(std::vector<FatVertex>& vertices, std::vector<uint16_t>& triIndices, std::vector<uint16_t>& refTris,
                         bool testU, bool testV);
/// Removes (swapping with the last) each triangle whose vertex-normal sum points along
/// direction; nothing for a zero direction. The triangles left.
int pruneNonIncidentFaces(const vector3& direction, std::vector<FatVertex>& vertices, std::vector<uint16_t>& triIndices,
                          std::vector<uint16_t>& refTris);

/// Texture load hooks (TextureRegistry::MipLevelCallback): on 32-bit RGBA images only, the
/// alpha of the border texels becomes 0: every border (clearBorderCB), the first and last
/// column (clearLeftRightBorderCB), the first and last row (clearTopBotBorderCB).
void clearBorderCB(TextureFormat format, int level, int width, int height, unsigned char* pixels);
void clearLeftRightBorderCB(TextureFormat format, int level, int width, int height, unsigned char* pixels);
void clearTopBotBorderCB(TextureFormat format, int level, int width, int height, unsigned char* pixels);

}  // namespace BattleScarUtil
