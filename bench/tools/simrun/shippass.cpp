// The ships of a drawn frame in a real match (the bundled data, set up as simrun sets it up,
// drawing through a rendering table that draws nothing): 500 fighters in front of the camera,
// their models taken as matte-alpha models so that the pass can batch them, 200 of them with a
// mesh alpha below 1 (transparent). Rows:
// - the frame's visuals update and the ship pass, counting the ships batched and drawn
//   directly, against the plain loop that draws every listed ship through the batch;
// - the per-frame shader variables of the 500 ships in a steady frame, against a frame in
//   which every team colour changed once, so that every ship writes its team colours again.

#include <benchmark/benchmark.h>

#include <set>
#include <vector>

#include "game/players/player.h"
#include "game/players/teamcolour.h"
#include "game/players/teamcolourregistry.h"
#include "game/ships/ship.h"
#include "game/view/camera.h"
#include "game/view/meshproxy.h"
#include "game/view/passes/shippass.h"
#include "game/view/upcalls.h"
#include "game/view/viewer.h"
#include "game/view/visuals/shipdrawing.h"
#include "game/view/visuals/simvis.h"
#include "game/world/universe.h"
#include "model/mesh/mesh.h"
#include "model/mesh/meshbatcher.h"
#include "render/rndheadless.h"
#include "render/rndtable.h"
#include "scenario.h"
#include "simmatch.h"
#include "support/run_paths.h"

namespace {

constexpr int kShips = 500;
constexpr int kTransparent = 200;

// 100 squadrons of five on a 10 × 10 grid, 1,500 in front of the camera (down −z): meshes all.
Scenario Fighters() {
  Scenario scenario;
  scenario.steps = 1 << 30;
  scenario.races = {1, 2};
  scenario.resources = {-1, -1};
  for (int i = 0; i < kShips / 5; ++i) {
    ScenarioFleet fleet;
    fleet.player = 0;
    fleet.type = "Tarn_Fighter";
    fleet.count = 5;
    fleet.position[0] = static_cast<float>((i % 10) * 150 - 700);
    fleet.position[1] = static_cast<float>((i / 10) * 120 - 550);
    fleet.position[2] = -1500.0f;
    scenario.fleets.push_back(fleet);
  }
  return scenario;
}

// At the origin looking down −z; its frustum follows its updates, as the viewer needs.
class FrontCamera : public Camera {
 public:
  FrontCamera() { update(); }
  void update() override {
    Camera::update();
    createFrustum(m_frustum);
  }
};

DirectMeshRender s_direct;
BatchMeshRender s_batch;

struct Frame {
  FrontCamera camera;
  std::unique_ptr<SimMatch> match;
  std::vector<Ship*> ships;

  bool start() {
    static const bool installed = SimMatch::startHeadless() && viewerModulesInstall() && MeshBatcher::Startup();
    if (!installed) return false;
    setupHeadlessTable(gl);
    MeshBatcher::Instance()->AttachGL(&gl);
    match = std::make_unique<SimMatch>(Fighters(), vr2test::RunDataPath());
    if (!match->started()) return false;
    for (int i = 0; i < 3; ++i)
      if (!match->step()) return false;
    if (g_pViewer == nullptr) return false;
    viewSetCamera(&camera);
    SceneFrameUpCalls scene = sceneFrameUpCalls();
    scene.batchProxy = [] { return static_cast<MeshRenderProxy*>(&s_batch); };
    scene.directProxy = [] { return static_cast<MeshRenderProxy*>(&s_direct); };
    // The three standard lights around every ship: nothing forces a ship off the batch.
    scene.executeLights = [](uint32_t, unsigned, unsigned, const vector3&) { return 3u; };
    setSceneFrameUpCalls(scene);
    ViewUpCalls view = viewUpCalls();
    view.meshAlpha = [](SobWithMesh* mesh) { return mesh->getSobID().getID() % 5 < 2 ? 0.5f : 1.0f; };
    setViewUpCalls(view);
    g_pCameraDistanceTask->taskFunction(0.1f);
    g_pViewer->taskFunction(0.1f);
    for (Sob* sob : g_pViewer->getRenderListType(SobType::Ship)) {
      Ship* ship = sob->getShipPtr();
      MeshInstance* instance = ship->getMeshInstance();
      if (instance == nullptr || instance->getMesh() == nullptr) return false;
      const_cast<Mesh*>(instance->getMesh())->setHasAlphaShader(true);
      ships.push_back(ship);
    }
    return ships.size() == static_cast<size_t>(kShips);
  }
  ~Frame() {
    setViewUpCalls({});
    setSceneFrameUpCalls({});
    match.reset();
  }
};

void BM_ShipPassFrame(benchmark::State& state) {
  Frame frame;
  if (!frame.start()) {
    state.SkipWithError("the match with its 500 listed ships did not start");
    return;
  }
  const Player* player = universe->getCurrentPlayer();
  float t = 0.0f;
  for (auto _ : state) {
    SimVis::i()->update(*universe, player, frame.camera, t, 0.05f);
    renderShips(&frame.camera);
    t += 0.05f;
  }
  state.counters["batched"] = g_numShipsProcessedBatch;
  state.counters["direct"] = g_numShipsProcessedDirect;
  state.counters["transparent"] = kTransparent;
}
BENCHMARK(BM_ShipPassFrame)->Unit(benchmark::kMicrosecond);

void BM_PlainMeshLoop(benchmark::State& state) {
  Frame frame;
  if (!frame.start()) {
    state.SkipWithError("the match with its 500 listed ships did not start");
    return;
  }
  MeshBatcher* batcher = MeshBatcher::Instance();
  for (auto _ : state) {
    batcher->StartBatch();
    for (Ship* ship : frame.ships) ship->render(&frame.camera, s_batch);
    batcher->Render(frame.camera);
  }
  state.counters["batched"] = kShips;
}
BENCHMARK(BM_PlainMeshLoop)->Unit(benchmark::kMicrosecond);

void ShaderVars(benchmark::State& state, bool recolour) {
  Frame frame;
  if (!frame.start()) {
    state.SkipWithError("the match with its 500 listed ships did not start");
    return;
  }
  TeamColourRegistry* registry = TeamColourRegistry::Instance();
  if (registry == nullptr) {
    state.SkipWithError("no team colours in the match");
    return;
  }
  // simrun's players choose no colours: the owner gets one as a profile would give it.
  Player* owner = frame.ships.front()->getPlayerOwner();
  if (!registry->IsValidHandle(owner->getTeamColourHandle())) owner->setTeamColourHandle(registry->AddTeamColour(TeamColour(0, false)));
  std::set<uint32_t> handles;
  for (Ship* ship : frame.ships)
    if (registry != nullptr && registry->IsValidHandle(ship->getTeamColourHandle())) handles.insert(ship->getTeamColourHandle());
  const vector4 fog(0.1f, 0.1f, 0.2f, 1.0f);
  for (Ship* ship : frame.ships) shipResetShaderVars(*ship, fog);
  int flip = 0;
  for (auto _ : state) {
    if (recolour) {
      ++flip;
      for (uint32_t handle : handles) {
        TeamColour colour(registry->GetTeamColour(handle));
        colour.setTeamColours(vector4(0.1f * static_cast<float>(flip & 1), 0.5f, 0.5f, 1.0f), vector4(1, 1, 1, 1));
        registry->ModifyTeamColour(handle, colour);
      }
    }
    for (Ship* ship : frame.ships) shipResetShaderVars(*ship, fog);
  }
  state.counters["teamColours"] = static_cast<double>(handles.size());
}
void BM_ShipShaderVarsSteady(benchmark::State& state) { ShaderVars(state, false); }
void BM_ShipShaderVarsEveryTeamColourChanged(benchmark::State& state) { ShaderVars(state, true); }
BENCHMARK(BM_ShipShaderVarsSteady)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShipShaderVarsEveryTeamColourChanged)->Unit(benchmark::kMicrosecond);

}  // namespace
