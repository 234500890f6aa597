/*
 * Once per drawn frame the scene slot picks a player and hands the universe, camera and clock to
 * SimVis, which walks the viewer's two lists and then the new sleepers and updates the visuals
 * found there. The mesh-alpha slot reads the fades those updates advance. Two heap singletons hold
 * the state: the fog switch, which reads as on while absent, and SimVis, which has no data of its
 * own and without which the scene slot does nothing.
 */
#include "game/view/visuals/simvis.h"

#include "app/appsystems.h"
#include "game/players/player.h"
#include "game/ships/ship.h"
#include "game/ships/subsystem.h"
#include "game/ships/upcalls.h"
#include "game/squadrons/upcalls.h"
#include "game/view/upcalls.h"
#include "game/view/viewer.h"
#include "game/view/visuals/sobvisuals.h"
#include "game/world/sob/sob.h"
#include "game/world/sob/sobvis.h"
#include "game/world/sob/sobwithmesh.h"
#include "game/world/universe.h"

namespace {

bool* s_fogOfWarVis = nullptr;
SimVis* s_simVis = nullptr;

template <class List>
void updateAll(const List& list, const Camera& camera, float t, float dt, int player) {
  // Objects without a visual are skipped; the virtual update picks the ship, weapon-fire or plain
  // render-model behaviour.
  for (Sob* sob : list)
    if (SobVis* vis = sob->getSobVis()) vis->update(camera, t, dt, player);
}

template <class List>
void placeAll(const List& list, const Camera& camera) {
  for (Sob* sob : list) {
    SobVis* vis = sob->getSobVis();
    // The two visual classes declare placeEffects separately, not as an override, so the type is
    // tested here. A ship's visual passes the first cast, and a null visual fails both.
    if (auto* model = dynamic_cast<RenderModelVis*>(vis)) model->placeEffects(camera);
    else if (auto* fire = dynamic_cast<WeaponFireVis*>(vis)) fire->placeEffects(camera);
  }
}

}  // namespace

bool FogOfWarVis::Startup() {
  if (s_fogOfWarVis != nullptr) return false;
  s_fogOfWarVis = new bool(true);
  return true;
}

bool FogOfWarVis::Shutdown() {
  if (s_fogOfWarVis == nullptr) return false;
  delete s_fogOfWarVis;
  s_fogOfWarVis = nullptr;
  return true;
}

bool* FogOfWarVis::Instance() { return s_fogOfWarVis; }
bool FogOfWarVis::On() { return s_fogOfWarVis == nullptr || *s_fogOfWarVis; }

bool SimVis::startup() {
  // A repeated start keeps the instance and still succeeds, unlike FogOfWarVis::Startup.
  if (s_simVis == nullptr) s_simVis = new SimVis();
  return true;
}

bool SimVis::shutdown() {
  delete s_simVis;
  s_simVis = nullptr;
  return true;
}

SimVis* SimVis::i() { return s_simVis; }

void SimVis::update(const Universe& universe, const Player* player, const Camera& camera, float t, float dt) {
  // Without a player the visuals are updated for player index 0.
  const int index = player != nullptr ? player->getPlayerIndex() : 0;
  if (g_pViewer != nullptr) {
    updateAll(g_pViewer->getRenderList(), camera, t, dt, index);
    updateAll(g_pViewer->getRemovedList(), camera, t, dt, index);
  }
  updateAll(universe.getNewSleepers(), camera, t, dt, index);
}

void SimVis::placeEffects(const Universe& universe, const Camera& camera) {
  if (g_pViewer != nullptr) {
    placeAll(g_pViewer->getRenderList(), camera);
    placeAll(g_pViewer->getRemovedList(), camera);
  }
  placeAll(universe.getNewSleepers(), camera);
}

void visualsInstall() {
  AppSystemInstall<bool()>(CallName::FogOfWarVis_Startup, FogOfWarVis::Startup);
  AppSystemInstall<bool()>(CallName::FogOfWarVis_Shutdown, FogOfWarVis::Shutdown);
  AppSystemInstall<bool()>(CallName::SimVis_startup, SimVis::startup);
  AppSystemInstall<bool()>(CallName::SimVis_shutdown, SimVis::shutdown);
  // The current table is copied, filled and written back, so slots that the visuals do not set
  // keep what was installed earlier.
  SquadronsUpCalls squadrons = squadronsUpCalls();
  visualsFillUpCalls(squadrons);
  setSquadronsUpCalls(squadrons);
  ShipsUpCalls ships = shipsUpCalls();
  visualsFillShipSounds(ships);
  setShipsUpCalls(ships);
}

void visualsFillViewUpCalls(ViewUpCalls& view) {
  view.fogOfWarEnabled = [] { return FogOfWarVis::On(); };
  view.meshAlpha = [](SobWithMesh* mesh) { return visualsMeshAlpha(static_cast<Sob*>(mesh)); };
  // A subsystem is drawn, and focused, with the ship that carries it.
  view.subsystemShip = [](Sob* sob) -> Sob* {
    SubSystem* subsystem = sob != nullptr ? sob->getSubSystemPtr() : nullptr;
    return subsystem != nullptr ? subsystem->getShip() : nullptr;
  };
}

void visualsFillSceneUpCalls(SceneFrameUpCalls& scene) {
  scene.simVisUpdate = [](const Camera* camera, float t, float dt) {
    if (SimVis::i() == nullptr || universe == nullptr || camera == nullptr) return;
    // The viewer's own player takes precedence over the universe's current one; both may be null,
    // which update accepts.
    const Player* player = g_pViewer != nullptr ? g_pViewer->getPlayer() : nullptr;
    if (player == nullptr) player = universe->getCurrentPlayer();
    SimVis::i()->update(*universe, player, *camera, t, dt);
  };
}
