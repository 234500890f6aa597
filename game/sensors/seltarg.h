#pragma once
// Selection targets: the footprint of a space object on the screen for the frame drawn last,
// asked by the selector whether the mouse is over it (point test), how much of a band box
// covers it (rectangle test) and where its bounds are (brackets, overlays).
//
// The plain target is a circle. Objects with a joint hierarchy get a box target, tested
// against the root joint's box while nearer than the box limit; objects whose joints carry
// collision meshes get a precise target, tested against the mesh triangles while nearer than
// the precise limit. A group of objects seen from afar is a meta target: one circle for all
// its members. Each object owns its target (made through WorldUpCalls::makeSelTarg, filled by
// selTargFillUpCalls); the selector owns the meta targets.
//
// Screen space is normalised: x from 0 (left) to 1 (right), y from 0 (bottom) to 1 (top); a
// radius is in x units, radius × aspect in y. Main thread only, on the render clock, never
// part of the simulation. Nothing here fails: a target that cannot be projected (clip w of 0)
// is off screen.

#include <cstdint>

#include "core/math/matrix.h"
#include "core/math/rect.h"
#include "core/math/vector.h"
#include "game/world/sob/selection.h"
#include "game/world/sob/sob.h"

class Camera;
class HierarchyDynamic;
class Sob;
struct WorldUpCalls;

/// The smallest circle radius a point test uses, and the share of an object a band box must
/// cover; globals of the object-script state (selectorRegisterTweaks).
extern float selectorTwkMinSelectionCircleRadius;
extern float selectorTwkSelectionAreaNeeded;

/// The window's width over its height; 1 when it is not positive or there is no window.
float selTargAspect();
/// Test seam: the aspect in place of the window's (0: the window's again).
void selTargSetAspectForTests(float aspect);
/// Test seam: the frame counter in place of the game view's (-1: the view's again).
void selTargSetFrameForTests(int64_t frame);

/// The circle of a world sphere: screen centre, depth in front of the camera (negative
/// behind) and screen radius. A centre with a clip w of 0 gives x = y = -1 and radius 0.
void stScreenCircleCompute(const vector3& centre, float radius, float* x, float* y, float* depth,
                           float* screenRadius, const matrix4& view, const matrix4& projection);

class SelTarg {
 public:
  SelTarg() = default;
  SelTarg(const SelTarg&) = default;
  SelTarg& operator=(const SelTarg&) = default;
  virtual ~SelTarg() = default;

  /// Whether (x, y) is on the target.
  virtual bool intersectPoint(float x, float y) const;
  /// The share (0 to 1) of the target that rect covers; 0 for an empty rect.
  virtual float intersectRect(const PrimRectangle& rect, bool unused = false);
  /// The target's screen bounds (box and precise targets: nearer than maxDepth).
  virtual void getRectangle(PrimRectangle& out, bool unused, float maxDepth);
  /// As getRectangle, shrunk so that the target's centre is in its middle.
  virtual void getRectangleCentred(PrimRectangle& out, bool unused, float maxDepth);
  /// In front of the camera and touching the screen.
  virtual bool isOnScreen() const;
  /// The circle of the sphere at position with radius for camera's matrices and the current
  /// frame; box and precise targets keep the rest for their later tests.
  virtual void compute(const vector3& position, float radius, const matrix3& orientation, float scaleOffset,
                       const Camera* camera);
  /// Whether the owner passes its origin rather than its bounding-sphere centre.
  virtual bool centredOnOrigin() const { return false; }

  float x = -1.0f;
  float y = -1.0f;
  float radius = 0.0f;
  /// Distance in front of the camera along the view axis; negative behind it.
  float depth = -1.0f;
  /// The game view's frame of the last compute.
  uint32_t frame = 0;

 protected:
  // The circle's square, in screen units.
  PrimRectangle circleSquare() const;
  bool circleIntersectPoint(float px, float py) const;
  float circleIntersectRect(const PrimRectangle& rect) const;
};

/// A screen vertex with its outcode against a query rectangle.
struct ProjectedVertex {
  static constexpr uint32_t Left = 1;
  static constexpr uint32_t Below = 2;
  static constexpr uint32_t Right = 4;
  static constexpr uint32_t Above = 8;
  static constexpr uint32_t Far = 16;  ///< at or beyond the far plane

  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  uint32_t outcode = 0;
};

/// A walk over projected triangles: the query, the matrices and the sums.
struct IntersectWalkInfo {
  using TriTest = void (*)(IntersectWalkInfo& info, const ProjectedVertex& a, const ProjectedVertex& b,
                           const ProjectedVertex& c, float* hit, float* total);
  PrimRectangle rect;
  matrix4 world;
  matrix4 view;
  matrix4 projection;
  TriTest test = nullptr;
  float hitSum = 0.0f;
  float totalSum = 0.0f;
  PrimRectangle* bounds = nullptr;  ///< grown by the rectangle test; may be null
};

/// Projects the model-space point p through transform (model to eye) and projection, with its
/// outcode against rect.
ProjectedVertex projectVertex(const vector3& p, const matrix4& transform, const matrix4& projection,
                              const PrimRectangle& rect);
/// Whether the screen triangle faces the viewer (counter-clockwise).
bool triangleFacesViewer(const ProjectedVertex& a, const ProjectedVertex& b, const ProjectedVertex& c);
/// The screen area of the triangle (total) and the part of it inside info.rect (hit); both 0
/// when a vertex is beyond the far plane. Grows info.bounds by the vertices.
void intersectTriRect(IntersectWalkInfo& info, const ProjectedVertex& a, const ProjectedVertex& b,
                      const ProjectedVertex& c, float* hit, float* total);
/// hit 1 when info.rect's corner lies strictly inside the counter-clockwise triangle.
void intersectTriPoint(IntersectWalkInfo& info, const ProjectedVertex& a, const ProjectedVertex& b,
                       const ProjectedVertex& c, float* hit, float* total);
/// Clips the polygon in (count from 1 to kClipMaxInput vertices) to rect, bottom, right, top,
/// then left edge; points on an edge are outside. Writes to out (room for count + 4) and
/// returns its count, 0 when nothing is left or count is out of range.
int verticesClipToRect(ProjectedVertex* out, const ProjectedVertex* in, int count, const PrimRectangle& rect);
inline constexpr int kClipMaxInput = 8;

class OBBSelTarg : public SelTarg {
 public:
  /// The box of hierarchy's root joint (not owned) is tested while nearer than boxLimit.
  OBBSelTarg(const HierarchyDynamic* hierarchy, float boxLimit) : m_boxLimit(boxLimit), m_hierarchy(hierarchy) {}

  bool intersectPoint(float x, float y) const override;
  float intersectRect(const PrimRectangle& rect, bool unused = false) override;
  void getRectangle(PrimRectangle& out, bool unused, float maxDepth) override;
  void getRectangleCentred(PrimRectangle& out, bool unused, float maxDepth) override;
  void compute(const vector3& position, float radius, const matrix3& orientation, float scaleOffset,
               const Camera* camera) override;
  bool centredOnOrigin() const override { return true; }

  float getBoxLimit() const { return m_boxLimit; }
  /// The bounds of the last rectangle test, valid for boundsFrame().
  const PrimRectangle& cachedBounds() const { return m_bounds; }
  uint32_t boundsFrame() const { return m_boundsFrame; }

 protected:
  // Whether the box (or mesh) tests apply nearer than limit.
  bool nearerThan(float limit) const { return m_orientation != nullptr && depth > 0.0f && depth < limit; }
  // The orientation scaled by 1 + scale offset, with the position as translation.
  matrix4 worldMatrix() const;
  bool boxIntersectPoint(float px, float py) const;
  // The mouse segment from the camera through (px, py) to the far plane.
  bool mouseSegment(float px, float py, vector3& start, vector3& direction) const;
  void fillWalk(IntersectWalkInfo& info, const PrimRectangle& rect) const;
  // A rectangle walk resets the cached bounds, grows them and marks them valid for the frame;
  // the coverage.
  void beginRectWalk(IntersectWalkInfo& info, const PrimRectangle& rect);
  float endRectWalk(const IntersectWalkInfo& info);
  // The cached bounds (recomputed when stale) while nearer than limit; false otherwise.
  bool boundsNearerThan(float limit, PrimRectangle& out);

  float m_boxLimit;
  const HierarchyDynamic* m_hierarchy;
  PrimRectangle m_bounds;
  vector3 m_position;
  const matrix3* m_orientation = nullptr;
  const Camera* m_camera = nullptr;
  float m_scaleOffset = 0.0f;
  uint32_t m_boundsFrame = 0xFFFFFFFFu;
};

class PreciseSelTarg : public OBBSelTarg {
 public:
  PreciseSelTarg(const HierarchyDynamic* hierarchy, float preciseLimit, float boxLimit)
      : OBBSelTarg(hierarchy, boxLimit), m_preciseLimit(preciseLimit) {}

  bool intersectPoint(float x, float y) const override;
  float intersectRect(const PrimRectangle& rect, bool unused = false) override;
  void getRectangle(PrimRectangle& out, bool unused, float maxDepth) override;

  float getPreciseLimit() const { return m_preciseLimit; }
  /// Whether some joint of hierarchy carries a collision mesh.
  static bool suitableHierarchy(const HierarchyDynamic& hierarchy);

 private:
  // Walks every joint with a collision mesh through info's test, adding to its sums; stops at
  // the first hit when stopAtHit.
  void walkMeshes(IntersectWalkInfo& info, bool stopAtHit) const;

  float m_preciseLimit;
};

/// One circle standing for a group of objects (a squadron from afar, a ping, a blob). When it
/// goes, every member that points at it is told.
class MetaSelTarg : public SelTarg {
 public:
  MetaSelTarg() = default;
  MetaSelTarg(const MetaSelTarg&) = delete;
  MetaSelTarg& operator=(const MetaSelTarg&) = delete;
  ~MetaSelTarg() override;

  /// Copies the members.
  void setSelection(const Selection& members) { this->members = members; }

  /// Bits of who made it: 8 pings, 24 squadron groups, a blob's template kind.
  uint32_t kind = 0;
  float priority = 0.0f;
  Selection members;
};

/// The choice of an object's target by its model (precise, box or circle) and its limits
/// from the type: "preciseSelectionLimit" (box limit eight times it), else the first
/// "upLOD" distance, else 1000 (box limit 8000).
OwnedSelTarg selTargMake(Sob* sob);
/// Recomputes sob's target for the frame: the interpolated centre (or origin for box and
/// precise targets), bounding radius, orientation and level-of-detail enlargement.
void selTargCompute(Sob* sob, SelTarg* target, const Camera* camera);
/// Recomputes sob's target for the frame around the given sphere, with the interpolated
/// orientation and level-of-detail enlargement.
void selTargComputeSphere(Sob* sob, SelTarg* target, const vector3& centre, float radius, const Camera* camera);
/// Fills the world's target slots.
void selTargFillUpCalls(WorldUpCalls& world);
