// The in-world overlays of one frame: 300 squadrons of five ships, each ship drawing the four
// items of a squadron template (health bar, name, command icon, tactical icon) in its own
// rectangle through recording graphics, against computing the same rectangles and emitting the
// same quads directly. And registering an order's ships while 200 recent entries are live.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/support/bench_squadrons.h"
#include "game/defs/vr2identify.h"
#include "game/players/gamerandom.h"
#include "game/players/player.h"
#include "game/players/playersmodules.h"
#include "game/players/upcalls.h"
#include "game/sensors/overlay/atigraphics.h"
#include "game/sensors/overlay/atisobs.h"
#include "game/sensors/overlay/orderfeedback.h"
#include "game/sensors/overlay/tacticaloverlay.h"
#include "game/sensors/pieplate.h"
#include "game/ships/shipstatic.h"
#include "game/ships/upcalls.h"
#include "game/squadrons/squadron.h"
#include "game/squadrons/upcalls.h"
#include "game/view/gamerender.h"
#include "game/view/uigraphic/uigraphic.h"
#include "game/world/universe.h"
#include "game/world/upcalls.h"
#include "lua/luaconfig.h"
#include "support/looking_camera.h"

namespace {

// Two benchmarks time the same overlay frame and a third times order feedback, each on a fresh
// OverlayWorld. The world's constructor swaps in graphic makers that produce recording graphics,
// then reads the squadron template from Lua and adds the squadrons. In the template run, quads
// reach s_quads through RecordingGraphic::render; the direct run pushes them there itself. Both
// runs share that list, so each iteration starts by clearing it. The makers and visibility flags
// are global state too, and the world's destructor takes them back out.
constexpr int kSquadrons = 300;
constexpr int kOverlayShipsEach = 5;

// A graphic that records the quads it is asked to draw.
struct Quad {
  PrimRectangle rect;
  vector4 colour;
  // Fill fraction of the item; the direct version stores the ship's health here for the bar and 1
  // for the other three quads.
  float value;
};
std::vector<Quad> s_quads;

class RecordingGraphic : public UIGraphic2D {
 public:
  // Read as pixels of the 1600 x 1200 window, 16 x 16 is 0.01 by about 0.013 of the screen, the
  // size the direct version gives its command icon.
  void getScale(vector2& scale) const override { scale = {16.0f, 16.0f}; }
  // Copies the rectangle, because the pointer belongs to the caller. Colour and fill come from the
  // base class's fields, so they must be set before this call.
  void render(const PrimRectangle* rect, float, float) override { s_quads.push_back({*rect, m_colour, fillFraction}); }
};
// The raw pointer hands ownership to the caller. One maker fills three slots of kMakers, so every
// graphic made through them records into the same list.
UIGraphic2D* MakeRecording(LuaConfig&) { return new RecordingGraphic; }
const ATIGraphicMakers kMakers{MakeRecording, MakeRecording, MakeRecording, nullptr};

SobStatic* MakeOverlayShipType(const std::string& name, SobStatic* reuse) {
  if (reuse != nullptr) return reuse;
  ShipStatic* s = vr2bench::NewShipType(name, 120.0f);
  s->m_preciseATILimit = 0.05f;
  return s;
}

// All four items name AVF_MainGameView, the flag BM_SquadronOverlays passes to display(). The
// sizes here are repeated as literals in BM_SquadronQuadsDirect (bar height 0.004, icon factor
// 0.5), so a change here needs the same change there.
const char* kTemplate =
    "t = {"
    " bar = { floatParam = 2, colourParam = 1, placement2D = { factorY = 1, factorWidth = 1, plusHeight = 0.004,"
    "         visibility = { 'AVF_MainGameView' } }, mesh = {} },"
    " name = { stringParam = 7, placement2D = { factorY = -1, visibility = { 'AVF_MainGameView' } }, text = {} },"
    " command = { graphicParam = 4, placement2D = { factorX = 1, placementFlags = { 'scaleToGraphic' },"
    "             visibility = { 'AVF_MainGameView' } }, texture = {} },"
    " icon = { placement2D = { factorWidth = 0.5, factorHeight = 0.5, placementFlags = { 'orthogonal' },"
    "          visibility = { 'AVF_MainGameView' } }, mesh = {} },"
    " healthColourOK = { 0, 1, 0, 1 } }";

struct OverlayWorld : vr2bench::BenchWorld {
  OverlayWorld()
      : BenchWorld({.dataFolder = vr2bench::BundledData(),
                    .services = {{&Vr2Identify::Initialize, &Vr2Identify::Shutdown},
                                 vr2bench::Formations(),
                                 {&initAllRandomStreams, &shutdownAllRandomStreams},
                                 vr2bench::SquadronUpCalls()},
                    .types = {{SobType::Ship, &MakeOverlayShipType}}}),
        camera({0.0f, 0.0f, -60000.0f}, {0.0f, 0.0f, 1.0f}) {
    universe->allocateAndAddPlayers(std::vector<Universe::SlotInfo>(2));
    // The direct benchmark has this 1600 to 1200 ratio written into its rectangle height; the two
    // must agree.
    g_windowWidth = 1600;
    g_windowHeight = 1200;
    // The makers go in before the template is built: they take the LuaConfig, which is a local of
    // this constructor and is gone when it returns.
    atiSetGraphicMakersForTests(&kMakers);
    ATIPossibleVisFlagsAdd(ATIVisibilityFlags);
    LuaConfig config("bench");
    config.RunString(kTemplate, false);
    overlay = std::make_unique<ATITemplateSobs>(config, "t");
    // A fixed seed starts the scatter from the same state in every world, so both overlay
    // benchmarks see the same layout.
    uint32_t state = 85;
    for (int i = 0; i < kSquadrons; ++i) {
      const vector3 base = vr2bench::ScatterIn(state, {20000.0f, 20000.0f, 20000.0f});
      squadrons.push_back(vr2bench::AddSquadron("Fighter", base, kOverlayShipsEach));
    }
  }
  ~OverlayWorld() {
    for (Squadron* squadron : squadrons) delete squadron;
    // Members are destroyed after this body, so the template is released by hand while the test
    // makers and visibility flags are still in place.
    overlay.reset();
    TacticalOverlay::destroy();
    ATIPossibleVisFlagsRemove(ATIVisibilityFlags);
    atiSetGraphicMakersForTests(nullptr);
  }
  // Owning pointers, deleted in the destructor body while the base class's world still exists.
  std::vector<Squadron*> squadrons;
  vr2test::LookingCamera camera;
  std::unique_ptr<ATITemplateSobs> overlay;
};

void BM_SquadronOverlays(benchmark::State& state) {
  OverlayWorld world;
  for (auto _ : state) {
    s_quads.clear();
    for (Squadron* squadron : world.squadrons) world.overlay->display(*squadron, &world.camera, AVF_MainGameView, 0.0f);
    benchmark::DoNotOptimize(s_quads.data());
  }
  // The list was cleared at the start of the last iteration, so this is the count of one frame,
  // not a total. With all four items drawn for each ship it is 300 x 5 x 4 = 6,000.
  state.counters["quads"] = static_cast<double>(s_quads.size());
}
BENCHMARK(BM_SquadronOverlays)->Unit(benchmark::kMicrosecond);

// The same quads without templates: each ship's rectangle, its health colour and four fixed
// placements, emitted straight into the list.
void BM_SquadronQuadsDirect(benchmark::State& state) {
  OverlayWorld world;
  for (auto _ : state) {
    s_quads.clear();
    for (Squadron* squadron : world.squadrons) {
      for (Sob* sob : squadron->getShips()) {
        float x = 0.0f, y = 0.0f;
        // A ship that does not project is skipped whole, so it adds no quads.
        if (!pieProject(sob->getInterpolatedGeometricCenter(), world.camera.getViewMatrix(),
                        world.camera.getProjectionMatrix(), x, y))
          continue;
        // The height is scaled by the window's ratio to make the rectangle square in pixels: 0.05
        // x 1600 and 0.0667 x 1200 are both 80.
        const float w = 0.05f, h = w * 1600.0f / 1200.0f;
        // Maps -1..1 to 0..1 and centres the rectangle there: x = 0 becomes 0.5, so the left edge
        // is 0.475.
        const PrimRectangle r{(x + 1.0f) * 0.5f - w * 0.5f, (y + 1.0f) * 0.5f - h * 0.5f, w, h};
        const float health = sob->getCurrentHealth() / sob->getMaxHealth();
        const vector4 colour = health > 0.5f ? vector4{0, 1, 0, 1} : vector4{1, 0, 0, 1};
        s_quads.push_back({{r.x, r.y + r.height - 0.002f, r.width, 0.004f}, colour, health});
        // The name is stood for by a quad of no size at its anchor point.
        s_quads.push_back({{r.x + r.width * 0.5f, r.y, 0.0f, 0.0f}, colour, 1.0f});
        s_quads.push_back({{r.x + r.width - 0.005f, r.y + r.height * 0.5f, 0.01f, 0.013f}, colour, 1.0f});
        // Half the rectangle, centred. The height is taken from the width: 0.05 x 0.66 = 0.033,
        // about half of 0.0667.
        s_quads.push_back({{r.x + r.width * 0.25f, r.y + r.height * 0.25f, r.width * 0.5f, r.width * 0.66f}, colour, 1.0f});
      }
    }
    benchmark::DoNotOptimize(s_quads.data());
  }
  state.counters["quads"] = static_cast<double>(s_quads.size());
}
BENCHMARK(BM_SquadronQuadsDirect)->Unit(benchmark::kMicrosecond);

// One order of one squadron registered while 200 older entries of one squadron each are live.
void BM_RegisterWith200Entries(benchmark::State& state) {
  OverlayWorld world;
  // Declared after the world, so it is destroyed first, before the squadrons its entries were
  // registered from are deleted.
  OrderFeedbackManager manager("data:UI\\OrderFeedback.lua");
  for (int k = 0; k < 200; ++k) manager.registerRecentlyOrderedShips(world.squadrons[static_cast<size_t>(k)]->getShips(), 0.0f);
  // Squadron 250 is outside the 0 to 199 registered above, so the first timed call orders a
  // squadron that has no entry yet.
  const Selection& ordered = world.squadrons[250]->getShips();
  float now = 1.0f;
  for (auto _ : state) {
    manager.registerRecentlyOrderedShips(ordered, now);
    now += 0.001f;
    state.PauseTiming();
    // Keep 200 live entries: the empty entries the repeats leave are dropped.
    auto& entries = const_cast<std::list<OrderFeedbackManager::Entry>&>(manager.entries());
    // Runs with the timer paused, so the clean-up is not measured; without it the list would grow
    // with the iteration count and slow the later calls.
    entries.remove_if([](const OrderFeedbackManager::Entry& e) { return e.squadrons.empty(); });
    state.ResumeTiming();
  }
  state.counters["entries"] = static_cast<double>(manager.entries().size());
}
BENCHMARK(BM_RegisterWith200Entries)->Unit(benchmark::kMicrosecond);

}  // namespace
