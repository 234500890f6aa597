/*
 * Projects space objects onto the screen and answers whether a point hits them, how much of them a
 * rectangle covers and which rectangle they occupy. Screen coordinates run from 0 to 1, and radii
 * are fractions of the screen's width, so vertical sizes are scaled by the aspect. A target must
 * be computed for a camera before it is asked anything; the queries then refine by depth, from
 * circle to oriented box to collision mesh. Rectangle tests on boxes and meshes share one walk
 * that sums projected triangle areas and leaves bounds behind, cached by frame. The last function
 * hands the world its hooks for making and computing targets.
 */
#include "game/sensors/seltarg.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "core/math/collision.h"
#include "game/view/camera.h"
#include "game/ships/ship.h"
#include "game/squadrons/squadron.h"
#include "game/view/gamerender3d.h"
#include "game/world/sob/sob.h"
#include "game/world/sob/sobstatic.h"
#include "game/world/sob/sobwithmesh.h"
#include "game/world/upcalls.h"
#include "model/hierarchy/hierarchydynamic.h"
#include "model/hierarchy/hierarchystatic.h"
#include "platform/platinterface.h"

// A floor for point tests only, in units of screen width; circleSquare and the rectangle tests use
// the real radius.
float selectorTwkMinSelectionCircleRadius = 0.01f;
float selectorTwkSelectionAreaNeeded = 0.25f;

namespace {

// Zero means no override, so the window is asked for its aspect.
float s_aspectForTests = 0.0f;
// Negative means no override; the type is wider than the frame counter so that every 32-bit frame
// number can still be set.
int64_t s_frameForTests = -1;

// Cached bounds are valid while this number matches the one stored with them.
uint32_t currentFrame() {
  return s_frameForTests >= 0 ? static_cast<uint32_t>(s_frameForTests) : gameRenderGetCounter();
}

// The rectangle the cached bounds are recomputed with: the whole screen and a margin.
constexpr PrimRectangle kBoundsQuery{-1.0f, -1.0f, 2.0f, 2.0f};

// The comparisons are strict, so a vertex exactly on the rectangle's border has no side bit and
// counts as inside. A corner region sets two bits, such as Left and Above.
uint32_t outcodeOf(float x, float y, float z, const PrimRectangle& r) {
  uint32_t code = 0;
  if (x < r.x) code |= ProjectedVertex::Left;
  else if (x > r.x + r.width) code |= ProjectedVertex::Right;
  if (y < r.y) code |= ProjectedVertex::Below;
  else if (y > r.y + r.height) code |= ProjectedVertex::Above;
  if (z >= 1.0f) code |= ProjectedVertex::Far;
  return code;
}

float triangleArea(const ProjectedVertex& a, const ProjectedVertex& b, const ProjectedVertex& c) {
  // Half the cross product of two sides. The absolute value makes it independent of winding:
  // (0,0), (1,0), (0,1) gives 0.5 in either order.
  return 0.5f * std::fabs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x));
}

// Sutherland–Hodgman: one pass against the directed edge s→e, keeping points strictly left.
int clipPass(ProjectedVertex* out, const ProjectedVertex* in, int count, float sx, float sy, float ex, float ey) {
  const float dx = ex - sx;
  const float dy = ey - sy;
  auto inside = [&](const ProjectedVertex& p) { return dx * (p.y - sy) - dy * (p.x - sx) > 0.0f; };
  auto cross = [&](const ProjectedVertex& p, const ProjectedVertex& q) {
    // Line p–q against the edge's line.
    const float qx = q.x - p.x;
    const float qy = q.y - p.y;
    const float denom = qx * dy - qy * dx;
    ProjectedVertex v;
    // Solves for the point on p–q where the side test becomes zero. For the edge (0,0) to (1,0)
    // with p (0.2, 0.5) and q (0.6, -0.5), the denominator is 1 and t is 0.5, giving (0.4, 0).
    const float t = denom != 0.0f ? ((sx - p.x) * dy - (sy - p.y) * dx) / denom : 0.0f;
    v.x = p.x + t * qx;
    v.y = p.y + t * qy;
    v.z = 0.0f;
    return v;
  };
  int n = 0;
  // Starting from the last vertex makes the closing side of the polygon part of the loop.
  const ProjectedVertex* prev = &in[count - 1];
  bool prevIn = inside(*prev);
  for (int i = 0; i < count; ++i) {
    const ProjectedVertex& cur = in[i];
    const bool curIn = inside(cur);
    if (curIn) {
      // On entering, the crossing goes out before the vertex; this keeps the output in polygon
      // order, which the next pass and the area fan depend on.
      if (!prevIn) out[n++] = cross(*prev, cur);
      out[n++] = cur;
    } else if (prevIn) {
      out[n++] = cross(*prev, cur);
    }
    prev = &cur;
    prevIn = curIn;
  }
  return n;
}

// Projected vertices of the mesh being walked; grown to the largest mesh and reused.
std::vector<ProjectedVertex>& projectionScratch() {
  // Shared by every mesh, so entries past the current mesh's vertex count are leftovers from an
  // earlier one; index checks must use the mesh's count, not this size.
  static std::vector<ProjectedVertex> scratch;
  return scratch;
}

// One triangle of a walk: counted only when it faces the viewer; whether it was hit.
bool walkTriangle(IntersectWalkInfo& info, const ProjectedVertex& a, const ProjectedVertex& b,
                  const ProjectedVertex& c) {
  if (!triangleFacesViewer(a, b, c)) return false;
  float hit = 0.0f;
  float total = 0.0f;
  info.test(info, a, b, c, &hit, &total);
  // Added before the hit is judged, so triangles that miss still weigh in the total and the final
  // ratio is the covered share of the visible surface.
  info.totalSum += total;
  // Written as a negated comparison so that a NaN area also counts as a miss and does not poison
  // the sum.
  if (!(hit > 0.0f)) return false;
  info.hitSum += hit;
  return true;
}

void walkTriangles(IntersectWalkInfo& info, const ProjectedVertex* v, const int (*tri)[3], int count) {
  for (int t = 0; t < count; ++t) walkTriangle(info, v[tri[t][0]], v[tri[t][1]], v[tri[t][2]]);
}

// The indices follow the corner order of ComputeVertices, and the winding decides which faces
// walkTriangle keeps; changing either one alone would count the wrong faces.
constexpr int kBoxTriangles[12][3] = {{0, 2, 1}, {0, 3, 2}, {1, 2, 6}, {1, 6, 5}, {3, 0, 4}, {3, 4, 7},
                                      {0, 1, 5}, {0, 5, 4}, {2, 7, 6}, {2, 3, 7}, {5, 6, 7}, {5, 7, 4}};

// Shrinks the span [start, start + size) around c so that c is its middle.
void centreSpan(float& start, float& size, float c) {
  // Cuts the longer side to match the shorter. A span from 0 to 1 with c at 0.25 becomes 0 to 0.5;
  // with c at 0.75 it becomes 0.5 to 1.
  const float before = c - start;
  const float after = start + size - c;
  if (before < after) {
    size = 2.0f * before;
  } else {
    start += before - after;
    size -= before - after;
  }
}

void centreOnPoint(PrimRectangle& r, float cx, float cy) {
  // A centre outside the rectangle leaves it unchanged, since centreSpan would otherwise produce a
  // negative size.
  if (!(cx >= r.x && cy >= r.y && cx < r.x + r.width && cy < r.y + r.height)) return;
  centreSpan(r.x, r.width, cx);
  centreSpan(r.y, r.height, cy);
}

}  // namespace

// ---- the screen ---------------------------------------------------------------------------------

float selTargAspect() {
  float aspect = s_aspectForTests;
  if (aspect == 0.0f) {
    WindowInterface* window = WindowInterface::i();
    aspect = window != nullptr ? window->getWindowAspect() : 1.0f;
  }
  // A window without height (or a bad report) would scale every y test by 0 or infinity.
  return aspect > 0.0f && std::isfinite(aspect) ? aspect : 1.0f;
}

void selTargSetAspectForTests(float aspect) { s_aspectForTests = aspect; }
void selTargSetFrameForTests(int64_t frame) { s_frameForTests = frame; }

void stScreenCircleCompute(const vector3& centre, float radius, float* x, float* y, float* depth,
                           float* screenRadius, const matrix4& view, const matrix4& projection) {
  // The centre is taken to eye space first because both the depth and the radius offset are
  // measured there. Points ahead of the camera have negative z, hence the sign flip for depth.
  const vector4 v = vector4(centre.x, centre.y, centre.z, 1.0f) * view;
  const vector4 clip = v * projection;
  // A second point, one radius to the side in eye space, is projected as well; half its clip x
  // offset over w is the screen radius. An offset of 0.2 at w 2 gives 0.05.
  const vector4 edge = vector4(v.x + radius, v.y, v.z, v.w) * projection;
  *depth = -v.z;
  if (clip.w == 0.0f) {
    // On the camera's plane: no projection, so off screen.
    *x = -1.0f;
    *y = -1.0f;
    *screenRadius = 0.0f;
    return;
  }
  *x = 0.5f + 0.5f * clip.x / clip.w;
  *y = 0.5f + 0.5f * clip.y / clip.w;
  *screenRadius = 0.5f * (edge.x - clip.x) / clip.w;
}

// ---- circles ------------------------------------------------------------------------------------

void SelTarg::compute(const vector3& position, float r, const matrix3&, float, const Camera* camera) {
  // The camera is dereferenced unchecked; the selTargCompute functions return early on a null one.
  stScreenCircleCompute(position, r, &x, &y, &depth, &radius, camera->getViewMatrix(), camera->getProjectionMatrix());
  frame = currentFrame();
}

PrimRectangle SelTarg::circleSquare() const {
  const float aspect = selTargAspect();
  // With radius 0.1 and aspect 1.5 the result is 0.2 wide and 0.3 high, which looks square on the
  // screen.
  return {x - radius, y - radius * aspect, 2.0f * radius, 2.0f * radius * aspect};
}

bool SelTarg::circleIntersectPoint(float px, float py) const {
  // Tested before the minimum is applied, so a target without a projection (radius 0), or with a
  // negative radius from a negative clip w, is not enlarged into something that can be picked.
  if (!(radius > 0.0f)) return false;
  // Keeps distant objects pickable: at the default minimum a radius of 0.002 is tested as 0.01.
  const float r = std::max(radius, selectorTwkMinSelectionCircleRadius);
  const float dx = x - px;
  // Converts the vertical distance into units of screen width, so the test is a circle on the
  // screen and not an ellipse.
  const float dy = (y - py) / selTargAspect();
  return dx * dx + dy * dy <= r * r;
}

float SelTarg::circleIntersectRect(const PrimRectangle& rect) const {
  if (rect.isEmpty()) return 0.0f;
  const PrimRectangle square = circleSquare();
  const float area = square.area();
  if (!(area > 0.0f)) return 0.0f;
  PrimRectangle overlap;
  primRectIntersect(square, rect, overlap);
  // The share is that of the surrounding square, not of the disc, so a rectangle touching just a
  // corner of the square already gives more than 0.
  return overlap.area() / area;
}

bool SelTarg::intersectPoint(float px, float py) const { return circleIntersectPoint(px, py); }
float SelTarg::intersectRect(const PrimRectangle& rect, bool) { return circleIntersectRect(rect); }
void SelTarg::getRectangle(PrimRectangle& out, bool, float) { out = circleSquare(); }
void SelTarg::getRectangleCentred(PrimRectangle& out, bool unused, float maxDepth) {
  // The square is built around the centre, so nothing has to be trimmed here; OBBSelTarg overrides
  // this because its bounds can be lopsided.
  getRectangle(out, unused, maxDepth);
}

bool SelTarg::isOnScreen() const {
  return !(depth < 0.0f || x + radius < 0.0f || y + radius < 0.0f || x - radius > 1.0f || y - radius > 1.0f);
}

// ---- projected triangles ------------------------------------------------------------------------

ProjectedVertex projectVertex(const vector3& p, const matrix4& transform, const matrix4& projection,
                              const PrimRectangle& rect) {
  const vector4 c = (vector4(p.x, p.y, p.z, 1.0f) * transform) * projection;
  ProjectedVertex v;
  if (c.w == 0.0f) {
    // No projection: treat it as beyond the far plane, so its triangles count for nothing.
    v.outcode = ProjectedVertex::Far;
    return v;
  }
  v.x = 0.5f + 0.5f * c.x / c.w;
  v.y = 0.5f + 0.5f * c.y / c.w;
  v.z = c.z / c.w;
  // The outcode belongs to the query's rectangle, so projected vertices cannot be reused for a
  // query with another one.
  v.outcode = outcodeOf(v.x, v.y, v.z, rect);
  return v;
}

bool triangleFacesViewer(const ProjectedVertex& a, const ProjectedVertex& b, const ProjectedVertex& c) {
  // True for counterclockwise order with y pointing up. A triangle seen edge-on has zero area and
  // is refused.
  return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x) > 0.0f;
}

void intersectTriRect(IntersectWalkInfo& info, const ProjectedVertex& a, const ProjectedVertex& b,
                      const ProjectedVertex& c, float* hit, float* total) {
  *hit = 0.0f;
  *total = 0.0f;
  // One vertex beyond the far plane drops the whole triangle, from the total as well as the hit,
  // because a vertex without a projection has no usable position.
  if (((a.outcode | b.outcode | c.outcode) & ProjectedVertex::Far) != 0) return;
  // Bounds grow before any clipping, so they describe the whole projected shape and do not depend
  // on the rectangle asked about.
  if (info.bounds != nullptr) {
    info.bounds->include(a.x, a.y);
    info.bounds->include(b.x, b.y);
    info.bounds->include(c.x, c.y);
  }
  const float area = triangleArea(a, b, c);
  *total = area;
  if (a.outcode == 0 && b.outcode == 0 && c.outcode == 0) {
    *hit = area;
    return;
  }
  // A quick way out when the three vertices share one outer region. Triangles that lie outside
  // across several regions go on to the clipper, which finds them empty.
  if (a.outcode != 0 && a.outcode == b.outcode && a.outcode == c.outcode) return;
  const ProjectedVertex in[3] = {a, b, c};
  ProjectedVertex out[3 + 4];
  const int n = verticesClipToRect(out, in, 3, info.rect);
  if (n < 3) return;
  float sum = 0.0f;
  // Clipping a triangle by a rectangle leaves a convex polygon, so a fan from its first vertex
  // covers it exactly; five vertices give three triangles.
  for (int j = 1; j + 1 < n; ++j) sum += triangleArea(out[0], out[j], out[j + 1]);
  *hit = sum;
}

void intersectTriPoint(IntersectWalkInfo& info, const ProjectedVertex& a, const ProjectedVertex& b,
                       const ProjectedVertex& c, float* hit, float* total) {
  *hit = 0.0f;
  *total = 0.0f;
  if (((a.outcode | b.outcode | c.outcode) & ProjectedVertex::Far) != 0) return;
  // The query point travels as the corner of a rectangle without size. The total stays 0 because a
  // point test needs only a hit or a miss.
  const float px = info.rect.x;
  const float py = info.rect.y;
  auto left = [&](const ProjectedVertex& s, const ProjectedVertex& e) {
    return (e.x - s.x) * (py - s.y) - (e.y - s.y) * (px - s.x) > 0.0f;
  };
  // Being left of three sides means inside only for counterclockwise triangles, which walkTriangle
  // guarantees by testing the facing first. A point exactly on a side is not inside.
  if (left(a, b) && left(b, c) && left(c, a)) *hit = 1.0f;
}

int verticesClipToRect(ProjectedVertex* out, const ProjectedVertex* in, int count, const PrimRectangle& rect) {
  // Larger inputs would overrun the local buffers, so they are refused with 0. The caller's out
  // needs room for count + 4 vertices.
  if (count < 1 || count > kClipMaxInput) return 0;
  // Every pass against a convex edge adds at most one vertex.
  ProjectedVertex a[kClipMaxInput + 4];
  ProjectedVertex b[kClipMaxInput + 4];
  const float l = rect.x;
  const float r = rect.x + rect.width;
  const float bo = rect.y;
  const float t = rect.y + rect.height;
  // The edges run counterclockwise (bottom, right, top, left), so the rectangle's interior is on
  // the left of each. The two buffers alternate because a pass cannot write over its input, and an
  // empty result must stop here because the next pass reads the last vertex.
  int n = clipPass(a, in, count, l, bo, r, bo);
  if (n == 0) return 0;
  n = clipPass(b, a, n, r, bo, r, t);
  if (n == 0) return 0;
  n = clipPass(a, b, n, r, t, l, t);
  if (n == 0) return 0;
  return clipPass(out, a, n, l, t, l, bo);
}

// ---- boxes --------------------------------------------------------------------------------------

void OBBSelTarg::compute(const vector3& position, float r, const matrix3& orientation, float scaleOffset,
                         const Camera* camera) {
  SelTarg::compute(position, r, orientation, scaleOffset, camera);
  m_position = position;
  // The orientation and camera are kept by address, so both must outlive every query made before
  // the next compute.
  m_orientation = &orientation;
  m_camera = camera;
  m_scaleOffset = scaleOffset;
}

matrix4 OBBSelTarg::worldMatrix() const {
  const float s = 1.0f + m_scaleOffset;
  matrix4 w(*m_orientation, m_position);
  for (int r = 0; r < 3; ++r) {
    // Scales the 3 by 3 part and leaves the position alone, so the object grows in place. An
    // offset of 0.5 draws it at 1.5 times its size.
    for (int c = 0; c < 3; ++c) w.m[4 * r + c] *= s;
  }
  return w;
}

bool OBBSelTarg::mouseSegment(float px, float py, vector3& start, vector3& direction) const {
  if (m_camera == nullptr) return false;
  m_camera->getMouseRay(px, py, direction);
  // The direction becomes the segment's full extent, scaled by the camera's far clip.
  direction *= m_camera->getFarClip();
  start = m_camera->getPosition();
  return true;
}

bool OBBSelTarg::boxIntersectPoint(float px, float py) const {
  // True here means no objection: the callers have already passed the circle test, whose answer
  // stands when the box is too far away to matter.
  if (!nearerThan(m_boxLimit)) return true;
  const HierarchyJoint* root = m_hierarchy != nullptr && m_hierarchy->getStatic() != nullptr
                                   ? m_hierarchy->getStatic()->getRoot()
                                   : nullptr;
  vector3 start, direction;
  // Without a joint box or a camera there is nothing finer to test, so the circle's answer stands
  // here too.
  if (root == nullptr || !mouseSegment(px, py, start, direction)) return true;
  const Collision::OBB& local = root->getCollisionBox();
  Collision::OBB box;
  box.center = m_position + local.center * *m_orientation;
  for (int i = 0; i < 3; ++i) box.axis[i] = local.axis[i] * *m_orientation;
  box.extents = local.extents * (1.0f + m_scaleOffset);
  return Collision::Intersect(box, Collision::Segment(start, direction));
}

bool OBBSelTarg::intersectPoint(float px, float py) const {
  return circleIntersectPoint(px, py) && boxIntersectPoint(px, py);
}

// Requires a computed target with a camera; the callers check for the camera before coming here.
void OBBSelTarg::fillWalk(IntersectWalkInfo& info, const PrimRectangle& rect) const {
  info.rect = rect;
  info.world = worldMatrix();
  info.view = m_camera->getViewMatrix();
  info.projection = m_camera->getProjectionMatrix();
}

float OBBSelTarg::intersectRect(const PrimRectangle& rect, bool) {
  if (rect.isEmpty()) return 0.0f;
  const HierarchyJoint* root = m_hierarchy != nullptr && m_hierarchy->getStatic() != nullptr
                                   ? m_hierarchy->getStatic()->getRoot()
                                   : nullptr;
  // Beyond the box limit, or with no box or camera, the circle's share is used and the cached
  // bounds are left untouched.
  if (!nearerThan(m_boxLimit) || root == nullptr || m_camera == nullptr) return circleIntersectRect(rect);
  IntersectWalkInfo info;
  beginRectWalk(info, rect);
  Collision::OBB box = root->getCollisionBox();
  box.extents *= 1.0f + m_scaleOffset;
  vector3 corners[8];
  box.ComputeVertices(corners);
  // Box-local corners through W × view (the library's product applies its right operand first).
  const matrix4 toEye = info.view * info.world;
  ProjectedVertex v[8];
  for (int i = 0; i < 8; ++i) v[i] = projectVertex(corners[i], toEye, info.projection, rect);
  walkTriangles(info, v, kBoxTriangles, 12);
  return endRectWalk(info);
}

void OBBSelTarg::beginRectWalk(IntersectWalkInfo& info, const PrimRectangle& rect) {
  fillWalk(info, rect);
  info.test = &intersectTriRect;
  // Starts from an empty rectangle, so bounds from an earlier walk cannot leak into this one.
  m_bounds = PrimRectangle::emptyStart();
  info.bounds = &m_bounds;
}

float OBBSelTarg::endRectWalk(const IntersectWalkInfo& info) {
  m_boundsFrame = currentFrame();
  // A hit sum of 0.01 over a total of 0.04 gives 0.25. When no triangle faced the viewer the total
  // is 0, and the result is 0 instead of a division by zero.
  return info.totalSum > 0.0f ? info.hitSum / info.totalSum : 0.0f;
}

bool OBBSelTarg::boundsNearerThan(float limit, PrimRectangle& out) {
  if (!nearerThan(limit)) return false;
  // A rectangle test earlier in the same frame has already left its bounds, so the walk runs at
  // most once more. The call is virtual, so a mesh target can fill them from its meshes.
  if (m_boundsFrame != currentFrame()) intersectRect(kBoundsQuery);
  out = m_bounds;
  return true;
}

void OBBSelTarg::getRectangle(PrimRectangle& out, bool, float maxDepth) {
  // The caller's depth limit can only tighten the target's own; past the smaller of the two, the
  // circle's square is returned.
  if (!boundsNearerThan(std::min(m_boxLimit, maxDepth), out)) out = circleSquare();
}

void OBBSelTarg::getRectangleCentred(PrimRectangle& out, bool unused, float maxDepth) {
  getRectangle(out, unused, maxDepth);
  // Trims the bounds so that the projected centre is their middle, unless that centre lies outside
  // them.
  centreOnPoint(out, x, y);
}

// ---- meshes -------------------------------------------------------------------------------------

namespace {

struct MeshWalk {
  IntersectWalkInfo* info;
  bool stopAtHit;
};

void walkJointMesh(const JointAnimStack* stack, void* user) {
  MeshWalk& walk = *static_cast<MeshWalk*>(user);
  IntersectWalkInfo& info = *walk.info;
  // The callback has no way to end the hierarchy walk, so later joints return at once after a hit.
  if (walk.stopAtHit && info.hitSum > 0.0f) return;
  const Collision::Mesh* mesh = stack->joint != nullptr ? stack->joint->getCollisionMesh() : nullptr;
  if (mesh == nullptr || mesh->vertices.empty()) return;
  // (vertex, 1) × J × W × view, in the library's product order.
  const matrix4 toEye = info.view * (info.world * stack->transform);
  std::vector<ProjectedVertex>& v = projectionScratch();
  if (v.size() < mesh->vertices.size()) v.resize(mesh->vertices.size());
  for (size_t i = 0; i < mesh->vertices.size(); ++i) v[i] = projectVertex(mesh->vertices[i], toEye, info.projection, info.rect);
  const size_t vertexCount = mesh->vertices.size();
  // A trailing partial triangle is ignored, as is one naming a vertex the mesh lacks.
  const size_t whole = mesh->indices.size() / 3 * 3;
  for (size_t i = 0; i < whole; i += 3) {
    const uint16_t ia = mesh->indices[i], ib = mesh->indices[i + 1], ic = mesh->indices[i + 2];
    if (ia >= vertexCount || ib >= vertexCount || ic >= vertexCount) continue;
    if (walkTriangle(info, v[ia], v[ib], v[ic]) && walk.stopAtHit) return;
  }
}

void countMeshJoint(const JointAnimStack* stack, void* user) {
  // The user pointer is the caller's counter, raised once per joint that has a collision mesh.
  if (stack->joint != nullptr && stack->joint->getCollisionMesh() != nullptr) ++*static_cast<unsigned*>(user);
}

}  // namespace

bool PreciseSelTarg::suitableHierarchy(const HierarchyDynamic& hierarchy) {
  unsigned count = 0;
  hierarchy.walk(&countMeshJoint, &count);
  return count != 0;
}

void PreciseSelTarg::walkMeshes(IntersectWalkInfo& info, bool stopAtHit) const {
  // Without a hierarchy both sums stay 0, which reads as a miss in either kind of query.
  if (m_hierarchy == nullptr) return;
  MeshWalk walk{&info, stopAtHit};
  m_hierarchy->walk(&walkJointMesh, &walk);
}

bool PreciseSelTarg::intersectPoint(float px, float py) const {
  // The cheap tests come first and can reject; the mesh is reached only by points inside both the
  // circle and the box.
  if (!circleIntersectPoint(px, py) || !boxIntersectPoint(px, py)) return false;
  if (!nearerThan(m_preciseLimit) || m_hierarchy == nullptr) return true;
  vector3 start, direction;
  if (!mouseSegment(px, py, start, direction)) return true;
  Collision::Point point;
  // A hit by the ray settles it. On a miss the projected triangles get a second say, through the
  // same transforms as the rectangle test.
  if (m_hierarchy->DetectCollision(*m_orientation, m_position, Collision::Segment(start, direction), point)) return true;
  IntersectWalkInfo info;
  fillWalk(info, {px, py, 0.0f, 0.0f});
  info.test = &intersectTriPoint;
  walkMeshes(info, true);
  return info.hitSum > 0.0f;
}

float PreciseSelTarg::intersectRect(const PrimRectangle& rect, bool unused) {
  if (rect.isEmpty()) return 0.0f;
  // Meshes are walked only up to half the precise limit, because a rectangle test projects every
  // vertex. With limits 1000 and 8000 they serve below 500, the box below 8000 and the circle
  // beyond.
  if (!nearerThan(m_preciseLimit * 0.5f) || m_camera == nullptr) return OBBSelTarg::intersectRect(rect, unused);
  IntersectWalkInfo info;
  beginRectWalk(info, rect);
  walkMeshes(info, false);
  return endRectWalk(info);
}

void PreciseSelTarg::getRectangle(PrimRectangle& out, bool unused, float maxDepth) {
  // Between half the precise limit and the full one, the bounds come from the box, because the
  // refreshing call to intersectRect falls back to it there.
  if (!boundsNearerThan(std::min(m_preciseLimit, maxDepth), out)) OBBSelTarg::getRectangle(out, unused, maxDepth);
}

// ---- groups -------------------------------------------------------------------------------------

MetaSelTarg::~MetaSelTarg() {
  for (Sob* member : members) {
    SobWithMesh* mesh = member->getSobMeshPtr();
    // A member may have been given a newer group since, so its link is cleared only if it still
    // points here; otherwise it would be left pointing at a destroyed group.
    if (mesh != nullptr && mesh->getMetaSelTarg() == this) mesh->setMetaSelTarg(nullptr);
  }
}

// ---- the world's objects ------------------------------------------------------------------------

namespace {

// Travels with the pointer from selTargMake, so a target is deleted by the same module that
// allocated it.
void destroyTarget(SelTarg* target) { delete target; }

}  // namespace

OwnedSelTarg selTargMake(Sob* sob) {
  const SobStatic* s = sob->getStatic();
  float precise = 1000.0f;
  // A positive limit in the static data wins, then the first positive detail distance, then the
  // default. With neither set, precise is 1000 and box 8000.
  if (s != nullptr && s->m_preciseSelectionLimit > 0.0f) {
    precise = s->m_preciseSelectionLimit;
  } else if (s != nullptr && !s->m_upLOD.empty() && s->m_upLOD.front() > 0.0f) {
    precise = s->m_upLOD.front();
  }
  const float box = precise * 8.0f;
  SobWithMesh* mesh = sob->getSobMeshPtr();
  const HierarchyDynamic* hierarchy = mesh != nullptr ? mesh->getHierarchy() : nullptr;
  SelTarg* target;
  // Picks the finest kind the object can support: meshes if any joint has one, otherwise the box,
  // otherwise the bare circle.
  if (hierarchy != nullptr && PreciseSelTarg::suitableHierarchy(*hierarchy)) {
    target = new PreciseSelTarg(hierarchy, precise, box);
  } else if (hierarchy != nullptr && hierarchy->getStatic() != nullptr) {
    target = new OBBSelTarg(hierarchy, box);
  } else {
    target = new SelTarg;
  }
  return {target, &destroyTarget};
}

void selTargComputeSphere(Sob* sob, SelTarg* target, const vector3& centre, float radius, const Camera* camera) {
  // The target keeps its previous results when there is no camera.
  if (camera == nullptr) return;
  target->compute(centre, radius, sob->getInterpolData().getInterpolCoordSys(), sob->getCurrentNlips(), camera);
}

void selTargCompute(Sob* sob, SelTarg* target, const Camera* camera) {
  if (camera == nullptr) return;
  InterpolSobData& drawn = sob->getInterpolData();
  const vector3& centre =
      target->centredOnOrigin() ? drawn.getInterpolPosition() : drawn.getInterpolGeometricPosition();
  selTargComputeSphere(sob, target, centre, sob->GetBoundingSphere().radius, camera);
  SobWithMesh* mesh = sob->getSobMeshPtr();
  // Must follow the compute call, which is what sets the radius copied here.
  if (mesh != nullptr) mesh->setSelectionTargetRadius(target->radius);
  // A drawn ship grows its squadron's screen rectangle, in which the squadron's overlay draws.
  if (Ship* ship = sob->getShipPtr(); ship != nullptr && ship->getSquadron() != nullptr) {
    PrimRectangle rect;
    // FLT_MAX adds no limit of the caller's, so the target's own limits decide how fine the
    // rectangle is.
    target->getRectangle(rect, false, FLT_MAX);
    ship->getSquadron()->addShipToSelection(*ship, rect);
  }
}

// These hooks must be in place before the world makes or computes targets through them.
void selTargFillUpCalls(WorldUpCalls& world) {
  world.makeSelTarg = &selTargMake;
  world.computeSelTarg = &selTargCompute;
  world.computeSelTargSphere = &selTargComputeSphere;
}
