#pragma once
// The viewer: once per drawn frame it decides which space objects the local player sees, and
// so draws, and keeps them in render lists, one of all and one per object kind, which the
// scene's passes, the visuals, picking and the interface work from. While deciding it computes
// each visible object's picking target, flags objects whose bounding sphere lies outside the
// view frustum, advances engine trails and measures weapon fire on screen. The camera distance
// task stores every object's distance to the camera.
//
// Both are tasks that the scene set-up calls directly each frame (the distance task first);
// neither is started in the scheduler. They live from the game's start-up (module row
// "Viewer") to its shut-down. What later layers own (the fog-of-war switch, the visuals' alpha,
// engine trails, weapon fire, subsystems' ships, way points, the local player and the camera
// command's camera) is reached through ViewUpCalls (game/view/upcalls.h); the camera is the
// camera command's, which a caller with another camera replaces with viewSetCamera.
//
// The render lists track their members, so an object deleted while listed leaves them by
// itself. A frame in which nothing enters or leaves the lists allocates nothing. Main thread
// only; drawing state only, never simulation state. Saving is non-deterministic: a
// deterministic save writes and reads no viewer data.

#include <cstdint>

#include "app/savegame/saveobject.h"
#include "app/task.h"
#include "game/world/sob/selection.h"
#include "game/world/sob/sobtype.h"

class Camera;
class Player;
class Sob;
class SobWithMesh;


class Viewer : public Task, public Saveable {
 public:
  /// No camera or player, counts 0.
  Viewer();

  /// Updates the lists from the world's objects, then the camera; 0. Without a world or a
  /// camera nothing happens.
  int32_t taskFunction(float dt) override;

  /// Nothing for a deterministic save; else the chunk "Viewer".
  bool save(SaveGameData* data, SaveType type) override;
  /// Nothing from a deterministic image; else reads the chunk "Viewer".
  bool restore(SaveGameData* data) override;
  bool isDeterministic() override { return false; }
  const char* saveToken() override { return "Viewer"; }

  Selection& getRenderList() { return m_renderList; }
  /// The objects that left the lists in the last update.
  Selection& getRemovedList() { return m_removedList; }
  Selection& getRenderListType(SobType type) { return m_renderListType[static_cast<int>(type)]; }
  /// The counts of the last update, through the pointers that are not null.
  void getUpdateStats(unsigned* added, unsigned* removed) const;
  /// Takes sob out of the render list and its kind's list at once and clears its flag.
  void removeFromRenderList(Sob* sob);

  void setCamera(Camera* camera) { m_camera = camera; }
  Camera* getCamera() const { return m_camera; }
  void setPlayer(Player* player) { m_player = player; }
  Player* getPlayer() const { return m_player; }

 private:
  enum class Variant { Generic, Mesh, ShipMissile, WeaponFire, Subsystem };
  void updateRenderListStatus(const Selection& group, Variant variant, float dt);
  bool isVisible(Sob* sob, Variant variant, int player) const;

  Camera* m_camera = nullptr;
  Player* m_player = nullptr;
  Selection m_renderList;
  Selection m_removedList;
  Selection m_renderListType[NUMBER_SobTypes];
  uint32_t m_numAdded = 0;
  uint32_t m_numRemoved = 0;

  static const SaveData kSaveRows[4];
};

class CameraDistanceTask : public Task {
 public:
  explicit CameraDistanceTask(Camera* camera) : m_camera(camera) {}
  /// Stores each awake object's, way point's, pebble's and cloud's distance to the camera; 0.
  int32_t taskFunction(float dt) override;
  void setCamera(Camera* camera) { m_camera = camera; }

 private:
  Camera* m_camera;
};

/// The running game's viewer and distance task, null outside a game.
extern Viewer* g_pViewer;
extern CameraDistanceTask* g_pCameraDistanceTask;

/// The game module row "Viewer": makes the viewer and the distance task with the camera
/// command's camera (none without one) and the local player; true.
bool viewStartup();
/// The same, the viewer filled from the image before its camera and player are set; false
/// when the image's viewer data cannot be read.
bool viewRestore(SaveGameData* data);
bool viewSave(SaveGameData* data, SaveType type);
/// Gives the viewer and the distance task another camera (nothing outside a game).
void viewSetCamera(Camera* camera);
/// Destroys both and clears the globals; true.
bool viewShutdown();
/// Installs the row's four named calls in the game's module table; false when one is
/// missing or of another signature.
bool viewerModulesInstall();
