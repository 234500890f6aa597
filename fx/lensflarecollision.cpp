/*
 * Answers the flare manager's question whether a ship covers a point of the view. It runs from
 * cheap to costly: the screen circle rules out most of the work, and only ships that pass it have
 * their hierarchy tested against the camera's segment. The first hit settles the answer.
 */
#include "fx/lensflarecollision.h"

#include "core/math/collision.h"
#include "game/view/camera.h"
#include "game/view/upcalls.h"
#include "game/view/viewer.h"
#include "game/world/sob/sob.h"
#include "game/world/sob/sobwithmesh.h"
#include "model/hierarchy/hierarchydynamic.h"

bool LensFlareCollision::CheckOcclusion(const Camera* camera, const vector2& point) const {
  if (camera == nullptr || g_pViewer == nullptr) return false;
  Selection& ships = g_pViewer->getRenderListType(SobType::Ship);
  if (ships.size() == 0) return false;
  vector3 ray;
  camera->getMouseRay(point.x, point.y, ray);
  const Collision::Segment segment(camera->getPosition(), ray * camera->getFarClip());
  for (Sob* sob : ships) {
    SobWithMesh* meshed = sob != nullptr ? sob->getSobMeshPtr() : nullptr;
    if (meshed == nullptr || meshed->getHierarchy() == nullptr) continue;
    // Only a ship in front of the camera whose screen circle strictly holds the point is
    // tested against its joints.
    vector4 circle;
    if (!viewUpCalls().selectionCircle(sob, circle) || circle.w < 0.0f) continue;
    const float dx = point.x - circle.x, dy = point.y - circle.y;
    // The comparison is strict, so a point exactly on the rim, or a circle of radius 0, never
    // reaches the joint test.
    if (!(dx * dx + dy * dy < circle.z * circle.z)) continue;
    Collision::Point hit;
    if (meshed->getHierarchy()->DetectCollision(meshed->getCoordSys(), meshed->getPosition(), segment, hit)) return true;
  }
  return false;
}
