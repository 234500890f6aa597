#pragma once
// Ships drawn by the shadow and hyperspace passes over the recording rendering table: the card
// makes both render textures (fake pixel buffers of the sizes asked), the scene's lights note
// the light masks asked for, the effects system keeps each ship's hyperspace window as a
// transform and an offset a test sets, and the clip planes set are noted with their equations.

#include <array>
#include <map>
#include <string>
#include <vector>

#include "base/cmdline.h"
#include "game/view/passes/hyperspaceclip.h"
#include "game/view/passes/shadowpass.h"
#include "game/view/passes/shippass.h"
#include "game/view/upcalls.h"
#include "game/view/visuals/sobvisuals.h"
#include "game/world/upcalls.h"
#include "model/hierarchy/meshrenderproxy.h"
#include "render/rendertexture.h"
#include "tests/game/view/test_camera.h"
#include "tests/game/view/visuals/ship_drawing_fixture.h"

namespace passtest {

/// A hyperspace window as the effects system keeps it.
struct Window {
  matrix4 transform;
  vector3 offset{0.0f, 0.0f, 1.0f};
  bool dead = false;
};

struct PassNotes {
  std::vector<std::array<float, 4>> planes;
  std::vector<uint32_t> lightMasks;
  std::map<EffectHandle, Window> windows;
  EffectHandle next = 1;
  PBuffer buffers[2];
  int created = 0;
  bool makeTextures = true;
  bool fragmentPrograms = true;
};

class PassTest : public viewtest::ShipDrawingTest {
 protected:
  void SetUp() override {
    ShipDrawingTest::SetUp();
    n = PassNotes{};
    DefineShip("Hull", "");
    gl.canUse = [](BooleanCap cap, bool) {
      return cap == pbufferCap || cap == shadowBufferCap || (cap == fragmentProgramCap && n.fragmentPrograms);
    };
    gl.getNumTextureUnits = [] { return 4u; };
    gl.createPbuffer = [](unsigned w, unsigned h, PBufferTexture, unsigned, unsigned) -> PBuffer* {
      if (!n.makeTextures) return nullptr;
      n.buffers[n.created] = PBuffer{int(w), int(h)};
      return &n.buffers[n.created++];
    };
    gl.clipPlane = [](ClipPlane, float* e) {
      n.planes.push_back({e[0], e[1], e[2], e[3]});
      RndRecorder::current->calls.push_back({"clipPlane", {e[0], e[1], e[2], e[3]}});
    };
    SceneFrameUpCalls scene;
    scene.batchProxy = [] { return static_cast<MeshRenderProxy*>(&s_proxy); };
    scene.directProxy = [] { return static_cast<MeshRenderProxy*>(&s_proxy); };
    scene.executeLights = [](uint32_t mask, unsigned, unsigned, const vector3&) {
      n.lightMasks.push_back(mask);
      return 3u;
    };
    setSceneFrameUpCalls(scene);
    EffectsUpCalls fx;
    fx.objectCreate = [](const char*, int) { return n.windows[n.next].dead = false, n.next++; };
    fx.objectIsDead = [](EffectHandle e) { return n.windows.count(e) == 0 || n.windows[e].dead; };
    fx.objectGetTransform = [](EffectHandle e, matrix4& out) { return out = n.windows[e].transform, true; };
    fx.objectSetTransform = [](EffectHandle e, const matrix4& m) { n.windows[e].transform = m; };
    fx.objectGetOffset = [](EffectHandle e, vector3& out) { return out = n.windows[e].offset, true; };
    setEffectsUpCalls(fx);
    WorldUpCalls world = worldUpCalls();
    world.createSobVis = [](Sob* sob, SaveGameData*) -> SobVis* { return new ShipVis(sob); };
    // A selection target stands for the ship's picking shape; only whether there is one counts.
    world.makeSelTarg = [](Sob*) { return OwnedSelTarg{reinterpret_cast<SelTarg*>(&s_target), [](SelTarg*) {}}; };
    setWorldUpCalls(world);
  }
  void TearDown() override {
    RenderTextureManager::shutdown();
    setSceneFrameUpCalls({});
    setEffectsUpCalls({});
    WorldUpCalls world = worldUpCalls();
    world.createSobVis = nullptr;
    world.makeSelTarg = nullptr;
    setWorldUpCalls(world);
    ShipDrawingTest::TearDown();
  }
  /// Makes the render textures: the shadow texture of side shadow, the hyperspace one of 512.
  void Textures(unsigned shadow = 2048) {
    const std::string side = std::to_string(shadow);
    const char* argv[] = {"test", "-shadowResolution", side.c_str()};
    CmdLine::Setup(3, argv);
    ASSERT_TRUE(RenderTextureManager::startup());
    ASSERT_TRUE(RenderTextureManager::initialize(&gl));
    CmdLine::Setup(0, nullptr);
    recorder.calls.clear();
  }
  /// A ship at distance with a selection target of screen radius (negative: none).
  Ship& Shadowed(float distance, float radius = -1.0f) {
    Ship& ship = NewShip("Hull");
    ship.setDistanceToCamera(distance);
    if (radius >= 0.0f) {
      ship.computeSelTarg(&camera);
      ship.setSelectionTargetRadius(radius);
    }
    return ship;
  }
  /// Opens the ship's window with transform and offset.
  static void OpenWindow(Ship& ship, const matrix4& transform, const vector3& offset) {
    auto* vis = dynamic_cast<ShipVis*>(ship.getSobVis());
    ASSERT_NE(vis, nullptr);
    ASSERT_TRUE(vis->startHyperspaceFX(vector3(0, 0, 0), matrix3(), 1.0f, 1.0f, 1.0f, nullptr, nullptr));
    n.windows[n.next - 1].transform = transform;
    n.windows[n.next - 1].offset = offset;
  }
  int Count(const std::string& slot) const {
    int count = 0;
    for (const RndCall& call : recorder.calls) count += call.slot == slot;
    return count;
  }

  class NoProxy : public MeshRenderProxy {
   public:
    void Render(SubMesh*, const matrix4&, const MeshInstance*, unsigned int, float, const vector4&, bool) override {}
  };
  static inline NoProxy s_proxy;
  static inline char s_target;
  static inline PassNotes n;
  vr2test::TestCamera camera;
};

}  // namespace passtest
