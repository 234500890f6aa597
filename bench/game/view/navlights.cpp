// The navigation lights of one frame: NavLightManager::drawAll over 300 drawn objects with 8 lights
// each, half of the objects near enough for their lights to be camera-facing sprites (two quads a
// light, batched 191 quads to a draw) and half so far that they are dots. The yardstick draws the
// same sprites and dots from the same positions and blink states, but each quad as a draw of its
// own: what the batching saves in draws against what it costs to fill the batch.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/support/bench_render_table.h"
#include "bench/support/bench_world.h"
#include "game/view/camera.h"
#include "game/view/dotmanager.h"
#include "game/view/gamerender3d.h"
#include "game/view/gamerender.h"
#include "render/texregistry.h"
#include "tests/support/looking_camera.h"
#include "tests/game/view/navlights/navlit_fixture.h"

namespace {

constexpr int kObjects = 300;
constexpr unsigned kLights = 8;
constexpr int kWidth = 800;

unsigned long s_draws = 0;
unsigned long s_navLightVertices = 0;

void countDraws(rndTable& table) {
  table.renderPrimitive = [](PrimitiveType, int vertices, const FatVertex*, unsigned int) {
    ++s_draws;
    s_navLightVertices += static_cast<unsigned long>(vertices);
  };
}

// Always lit, so every light is drawn.
NavLightStyle steadyStyle() {
  NavLightStyle style;
  style.name = "steady";
  style.topEnd = style.decayEnd = style.cycleEnd = 1.0f;
  return style;
}

// A world of lit objects in front of a camera at the origin looking along -z: the even ones 200
// to 1,000 away (sprites), the odd ones 20,000 to 30,000 away (dots, at a screen size below 2 of
// 800 pixels), all stamped as drawn in this frame.
class LitFrame {
 public:
  LitFrame()
      : m_table(&countDraws),
        m_world(worldParts()),
        m_camera(vector3(0.0f, 0.0f, 0.0f), vector3(0.0f, 0.0f, -1.0f)),
        m_savedWidth(g_windowWidth) {
    g_windowWidth = kWidth;
    vr2test::fillNavLightWorldCalls();
    uint32_t scatter = 7;
    for (int i = 0; i < kObjects; ++i) {
      const bool near = i % 2 == 0;
      const float distance = near ? 600.0f + 400.0f * vr2bench::Scatter(scatter) : 25000.0f + 5000.0f * vr2bench::Scatter(scatter);
      const vector3 place(0.3f * distance * vr2bench::Scatter(scatter), 0.2f * distance * vr2bench::Scatter(scatter), -distance);
      m_objects.push_back(std::make_unique<vr2test::NavLitObject>("Lit", place));
      m_objects.back()->setLastRenderFrame(gameRenderGetCounter());
      m_drawn.push_back(m_objects.back().get());
    }
  }
  ~LitFrame() {
    m_drawn.clear();
    m_objects.clear();
    g_windowWidth = m_savedWidth;
  }

  const Camera& camera() const { return m_camera; }
  const Selection& drawn() const { return m_drawn; }

 private:
  static vr2bench::WorldParts worldParts() {
    static NavLightStyle s_style = steadyStyle();
    vr2test::NavLitLook& look = vr2test::navLitLook();
    look = vr2test::NavLitLook{kLights, &s_style, vector4(1.0f, 0.2f, 0.2f, 1.0f), 10.0f};
    vr2bench::WorldParts parts;
    parts.files = {{"scripts/navlights.lua", "lightTextureName = 'glow.tga' lightPointSize = 2 lightNormalSnapSize = 2"}};
    parts.physics = true;
    parts.types = {{SobType::Ship, &vr2test::NavLitStatic}};
    parts.services = {{[] {
                         TextureRegistry::instance()->createBlank("data:glow.tga", texture2DTarget, true, "def");
                         DotManagerStartup();
                         navLightStartup();
                       },
                       [] {
                         navLightShutdown();
                         DotManagerShutdown();
                         TextureRegistry::instance()->flushTextures();
                       }}};
    return parts;
  }

  vr2bench::FakeRenderTable m_table;
  vr2bench::BenchWorld m_world;
  vr2test::LookingCamera m_camera;
  std::vector<std::unique_ptr<vr2test::NavLitObject>> m_objects;
  Selection m_drawn{KeepOrderMask};
  unsigned int m_savedWidth;
};

void report(benchmark::State& state) {
  const double frames = static_cast<double>(state.iterations());
  state.counters["draws"] = static_cast<double>(s_draws) / frames;
  state.counters["vertices"] = static_cast<double>(s_navLightVertices) / frames;
}

void BM_NavLightDrawAll(benchmark::State& state) {
  LitFrame frame;
  NavLightManager* manager = NavLightManager::i();
  s_draws = s_navLightVertices = 0;
  for (auto _ : state) manager->drawAll(&frame.camera(), 0.0f, frame.drawn());
  report(state);
}
BENCHMARK(BM_NavLightDrawAll);

// The same lights, each sprite a draw of its own.
void BM_NavLightQuadPerDraw(benchmark::State& state) {
  LitFrame frame;
  NavLightManager* manager = NavLightManager::i();
  DotManager* dots = DotManager::i();
  const Camera* camera = &frame.camera();
  const float snap = manager->normalSnapSize() / static_cast<float>(kWidth);
  s_draws = s_navLightVertices = 0;
  for (auto _ : state) {
    const Selection& drawn = frame.drawn();
    for (uint32_t i = 0; i < drawn.size(); ++i) {
      auto* object = static_cast<vr2test::NavLitObject*>(drawn[i]);
      const NavLights* lights = object->lights();
      const NavLightStatic* list = navLightStaticOf(*object);
      const matrix4 toEye = object->getRenderTransform() * camera->getViewMatrix();
      for (size_t k = 0; k < list->lights.size(); ++k) {
        const NavLightStatic::NavLight& light = list->lights[k];
        vector3 joint;
        if (!object->getInterpolatedJointPosition(lights->jointStacks()[k], joint)) continue;
        const float status = lights->getLightStatus(light.style, light.phase, light.frequency);
        const vector4 eye = vector4(joint.x, joint.y, joint.z, 1.0f) * toEye;
        const vector4 colour(light.colour.x, light.colour.y, light.colour.z, status);
        if (cameraScreenSpaceSizeFromCameraSpace(camera, eye, light.size) > snap) {
          manager->batchLight(eye, colour, light.size);
          manager->flush();
          manager->batchLight(eye, vector4(1.0f, 1.0f, 1.0f, status), light.size * 0.5f);
          manager->flush();
        } else {
          dots->batchPoint(eye, colour, manager->lightPointSize(), srcalphaBlend, oneBlend);
        }
      }
    }
    dots->flushPointBatch();
  }
  report(state);
}
BENCHMARK(BM_NavLightQuadPerDraw);

}  // namespace
