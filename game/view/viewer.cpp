/*
 * Chooses which of the world's objects are drawn, keeps the render lists to match, and stores how
 * far objects lie from the camera. Viewer::taskFunction feeds its groups through
 * updateRenderListStatus, which asks isVisible and compares the answer with the object's own
 * in-render-list flag, so flag and lists have to change together. The camera is updated after the
 * lists, which therefore use its earlier frustum. The functions at the end create, restore, save
 * and destroy the two global tasks.
 */
#include "game/view/viewer.h"

#include <cstddef>

#include "app/appsystems.h"
#include "app/savegame/savegamedata.h"
#include "game/players/player.h"
#include "game/view/camera.h"
#include "game/view/camera/cameracommand.h"
#include "game/view/upcalls.h"
#include "game/world/interpolator.h"
#include "game/world/sob/sob.h"
#include "game/world/sob/sobwithmesh.h"
#include "game/world/universe.h"

Viewer* g_pViewer = nullptr;
CameraDistanceTask* g_pCameraDistanceTask = nullptr;

namespace {

float meshAlphaOf(SobWithMesh* mesh) { return viewUpCalls().meshAlpha(mesh); }

}  // namespace

// The camera, player and removed list have no row: createViewer sets the first two again, and the
// next update empties the last. The row count 4 is repeated in the header, save and restore, so a
// new row changes them together.
const SaveData Viewer::kSaveRows[4] = {
    {"numAddedToRenderList", 1, 4, VR2_SAVE_OFFSET(Viewer, m_numAdded), SK_Records, 0},
    {"numRemovedFromRenderList", 1, 4, VR2_SAVE_OFFSET(Viewer, m_numRemoved), SK_Records, 0},
    {"renderlist", 1, sizeof(Selection), VR2_SAVE_OFFSET(Viewer, m_renderList), SK_Saveables, 0},
    {"renderListType", NUMBER_SobTypes, sizeof(Selection), VR2_SAVE_OFFSET(Viewer, m_renderListType), SK_Saveables, 0},
};

// The lists track their members (no flags), so an object deleted while listed leaves them.
Viewer::Viewer() = default;

// The rows' offsets are from the viewer's start, not from its Saveable part.
bool Viewer::save(SaveGameData* data, SaveType type) {
  if (type == ST_Deterministic) return true;
  return data->saveChunks("Viewer", static_cast<void*>(this), kSaveRows, 4, type);
}

bool Viewer::restore(SaveGameData* data) {
  // Has to skip the same case that save skips, since a deterministic save wrote no chunk to read.
  if (SaveGameData::isDeterministic(data)) return true;
  return data->readChunks("Viewer", static_cast<void*>(this), kSaveRows, 4);
}

void Viewer::getUpdateStats(unsigned* added, unsigned* removed) const {
  if (added != nullptr) *added = m_numAdded;
  if (removed != nullptr) *removed = m_numRemoved;
}

// Clears the flag together with both lists: left set, it would make the next update take the
// object for listed and not add it again. The removed list and count stay as they are.
void Viewer::removeFromRenderList(Sob* sob) {
  m_renderList.remove(sob);
  getRenderListType(sob->getSobType()).remove(sob);
  sob->setInRenderList(false);
}

int32_t Viewer::taskFunction(float dt) {
  // Reset before the null checks, so an update without a world or a camera reports 0 and an empty
  // removed list instead of the previous results.
  m_numAdded = 0;
  m_numRemoved = 0;
  m_removedList.clear();
  if (universe == nullptr || m_camera == nullptr) return 0;
  Universe& u = *universe;
  // Ships come before subsystems because isVisible lets a subsystem follow its ship's
  // in-render-list flag, which has to be this frame's by then.
  updateRenderListStatus(u.getAwakeSobsOfType(SobType::Ship), Variant::ShipMissile, dt);
  updateRenderListStatus(u.getAwakeSobsOfType(SobType::Missile), Variant::ShipMissile, dt);
  updateRenderListStatus(u.getAwakeSobsOfType(SobType::WeaponFire), Variant::WeaponFire, dt);
  updateRenderListStatus(u.getAwakeSobsOfType(SobType::Asteroid), Variant::Mesh, dt);
  updateRenderListStatus(u.getAwakeSobsOfType(SobType::Salvage), Variant::Mesh, dt);
  updateRenderListStatus(u.getAwakeSobsOfType(SobType::DustCloud), Variant::Mesh, dt);
  updateRenderListStatus(u.getAwakeSobsOfType(SobType::SubSystem), Variant::Subsystem, dt);
  updateRenderListStatus(u.getAwakeSobsOfType(SobType::Nebula), Variant::Mesh, dt);
  updateRenderListStatus(u.getZombieList(), Variant::Generic, dt);
  if (const Selection* waypoints = viewUpCalls().waypoints()) updateRenderListStatus(*waypoints, Variant::Generic, dt);
  updateRenderListStatus(u.getAwakeSobsOfType(SobType::Pebble), Variant::Generic, dt);
  updateRenderListStatus(u.getAwakeSobsOfType(SobType::Cloud), Variant::Generic, dt);
  m_camera->update();
  return 0;
}

bool Viewer::isVisible(Sob* sob, Variant variant, int player) const {
  bool visible = sob->isAlwaysInRenderList() || !viewUpCalls().fogOfWarEnabled();
  if (!visible) {
    const Visibility* record = sob->getVisibility();
    // Without a record, or with an index outside it, the object counts as unseen here, though a
    // subsystem's ship or a mesh alpha above 0 can still make it visible below.
    if (record != nullptr && player >= 0 && static_cast<unsigned>(player) < record->getPlayerCount()) {
      const VisibilityLevel level = record->getLevel(static_cast<unsigned>(player));
      // Level 2 is enough by itself, level 1 needs the up-call's consent and level 0 fails.
      visible = level == 2 || (level == 1 && viewUpCalls().visibleAtLevel1(sob));
    }
  }
  SobWithMesh* mesh = sob->getSobMeshPtr();
  // A fading mesh stays drawn until its alpha reaches 0.
  if (!visible && variant == Variant::Subsystem) {
    const Sob* ship = viewUpCalls().subsystemShip(sob);
    visible = ship != nullptr && ship->isInRenderList();
  }
  if (!visible && mesh != nullptr) visible = meshAlphaOf(mesh) > 0.0f;
  return visible;
}

void Viewer::updateRenderListStatus(const Selection& group, Variant variant, float dt) {
  const int player = m_player != nullptr ? m_player->getPlayerIndex() : 0;
  const Frustum& frustum = m_camera->getFrustum();
  const float trailTime = Interpolator::m_oldTime + Interpolator::m_renderTime;
  for (Sob* sob : group) {
    const bool visible = isVisible(sob, variant, player);
    const bool hasMesh = sob->getSobMeshPtr() != nullptr;
    const bool trails = variant == Variant::ShipMissile || (variant == Variant::Generic && hasMesh);
    if (trails && (sob->getDeterministicFlags() & 0x8u) == 0)
      viewUpCalls().updateEngineTrails(sob, trailTime, dt);
    if (visible) {
      if (variant != Variant::WeaponFire) sob->computeSelTarg(m_camera);
      const bool fire = variant == Variant::WeaponFire ||
                        (variant == Variant::Generic && !hasMesh && sob->getSobType() == SobType::WeaponFire);
      if (fire) viewUpCalls().computeNlips(sob, *m_camera);
      if (variant != Variant::WeaponFire) {
        // The sphere grows with the object's size factor: radius 10 with a factor of 0.5 is tested
        // as 15. An object flagged as outside the view stays on the lists, and the flag keeps its
        // old value while the object is not visible.
        const float radius = sob->GetBoundingSphere().radius * (1.0f + sob->getCurrentNlips());
        sob->setLocalFlag(Sob::LocalOutsideView, !frustum.isSphereInside(sob->getPosition(), radius));
      }
    }
    // Read before setInRenderList overwrites it. An object met in two groups of one update counts
    // as listed the second time, which keeps push_back_no_find, which does no search, from
    // entering it twice.
    const bool listed = sob->isInRenderList();
    if (listed && !visible) {
      m_renderList.remove(sob);
      getRenderListType(sob->getSobType()).remove(sob);
      // Objects with this flag are left out of the removed list but still counted, so m_numRemoved
      // can exceed that list's length.
      if ((sob->getDeterministicFlags() & 0x10u) == 0) m_removedList.push_back_no_find(sob);
      ++m_numRemoved;
    } else if (!listed && visible) {
      m_renderList.push_back_no_find(sob);
      getRenderListType(sob->getSobType()).push_back_no_find(sob);
      ++m_numAdded;
    }
    sob->setInRenderList(visible);
  }
}

int32_t CameraDistanceTask::taskFunction(float) {
  if (universe == nullptr || m_camera == nullptr) return 0;
  auto measure = [this](const Selection& group) {
    const vector3 eye = m_camera->getPosition();
    for (Sob* sob : group) {
      const float d = (sob->getPosition() - eye).length();
      sob->setDistanceToCamera(d);
      // The mesh layer keeps a copy of its own for its level of detail.
      if (SobWithMesh* mesh = sob->getSobMeshPtr()) mesh->setDistanceToCamera(d);
    }
  };
  measure(universe->getAwakeSobs());
  if (const Selection* waypoints = viewUpCalls().waypoints()) measure(*waypoints);
  measure(universe->getAwakeSobsOfType(SobType::Pebble));
  measure(universe->getAwakeSobsOfType(SobType::Cloud));
  return 0;
}

namespace {

// Makes both, the viewer filled from data first when there is an image.
bool createViewer(SaveGameData* data) {
  g_pViewer = new Viewer();
  // A failed read destroys the viewer before the distance task is made, so a false result leaves
  // no half-built pair behind.
  if (data != nullptr && !g_pViewer->restore(data)) {
    delete g_pViewer;
    g_pViewer = nullptr;
    return false;
  }
  // Without a camera command both tasks get a null camera and return early until viewSetCamera
  // supplies one.
  Camera* camera = g_pCameraCommand != nullptr ? &g_pCameraCommand->getCamera() : nullptr;
  g_pViewer->setCamera(camera);
  g_pViewer->setPlayer(viewUpCalls().localPlayer());
  g_pCameraDistanceTask = new CameraDistanceTask(camera);
  return true;
}

}  // namespace

bool viewStartup() { return createViewer(nullptr); }

bool viewRestore(SaveGameData* data) { return createViewer(data); }

void viewSetCamera(Camera* camera) {
  // Both tasks hold their own camera pointer; given different ones, they would work out lists and
  // distances from different views.
  if (g_pViewer != nullptr) g_pViewer->setCamera(camera);
  if (g_pCameraDistanceTask != nullptr) g_pCameraDistanceTask->setCamera(camera);
}

bool viewSave(SaveGameData* data, SaveType type) { return g_pViewer == nullptr || g_pViewer->save(data, type); }

bool viewShutdown() {
  delete g_pViewer;
  g_pViewer = nullptr;
  delete g_pCameraDistanceTask;
  g_pCameraDistanceTask = nullptr;
  return true;
}

bool viewerModulesInstall() {
  // The chain stops at the first call that fails to install; those after it are not tried.
  return AppSystemInstall<bool()>(CallName::viewStartup, viewStartup) &&
         AppSystemInstall<bool()>(CallName::viewShutdown, viewShutdown) &&
         AppSystemInstall<bool(SaveGameData*, SaveType)>(CallName::viewSave, viewSave) &&
         AppSystemInstall<bool(SaveGameData*)>(CallName::viewRestore, viewRestore);
}
