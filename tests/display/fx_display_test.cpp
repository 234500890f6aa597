// One frame of effects drawn for real: an effect type whose run applies an additive shader and
// whose objects draw a red square, displayed by the manager through the camera, with the
// pixel read back and the render state the manager changed found as it was; and a ring of the
// program's own style drawn the same way; and the bundled explosion, beam, trail and hyperspace
// window, loaded from the data tree with their generated textures.
#include <memory>
#include <string>
#include <vector>

#include "display_fixture.h"
#include "fx/fxgl.h"
#include "fx/fxmanager.h"
#include "fx/fxring.h"
#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "support/run_paths.h"
#include "game/view/camera.h"
#include "game/view/frustum.h"
#include "support/fx_shaded_type.h"

namespace {

class SquareObject final : public FXManager::Object {
 public:
  using FXManager::Object::Object;
  bool Update(float) override { return false; }
  // A square 2 units wide around the object's place, red scaled by the fade.
  void Display(float fade) override {
    const matrix4& t = GetTransform();
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    FatVertex quad[4];
    for (int i = 0; i < 4; ++i) {
      quad[i].position[0] = t.m[12] + corners[i][0];
      quad[i].position[1] = t.m[13] + corners[i][1];
      quad[i].position[2] = t.m[14];
      quad[i].position[3] = 1.0f;
      quad[i].colour[0] = fade;
      quad[i].colour[3] = 1.0f;
    }
    FXGL::m_gl->renderPrimitive(quadList, 4, quad, 0x1 | 0x4);
  }
};

// Draws the manager's effects into one frame seen from a camera at the origin looking along
// −z, on the clear colour, without depth test: prepare sets the state before the effects are
// drawn, and check looks at the frame before it ends.
template <class Prepare, class Check>
void DrawFrame(FXManager& fx, const vector4& clear, Prepare prepare, Check check) {
  gl.setClearColour(clear);
  startRenderFrame();
  Camera camera;
  camera.setAspectRatio(800.0f / 600.0f);
  camera.update();
  Frustum frustum;
  camera.createFrustum(frustum);
  gameRendererStart3D(&camera);
  gl.setMatrixMode(modelviewMatrix);
  gl.setIdentity();
  gl.setCap(depthbufferCap, false);
  prepare();
  fx.Display(0, frustum, &camera);
  check();
  gameRendererEnd3D();
  endRenderFrame();
}

}  // namespace

TEST_F(Display, EffectsDrawThroughTheCameraWithTheirBlendAndLeaveTheStateAsTheyFoundIt) {
  ASSERT_TRUE(Open());
  ASSERT_TRUE(gameRendererAttachToWindow());
  ASSERT_TRUE(gameRendererStartup());
  ASSERT_TRUE(FXManager::Initialize());
  FXManager* fx = FXManager::Instance();
  fx->TypeAdd(std::make_unique<fxtest::ShadedType<SquareObject>>("square", FXManager::STYLE_SPRAY,
                                                                 FXManager::Type::BLEND_ADDITIVE, false));
  // 10 in front of a camera at the origin looking along −z: the centre is covered, the
  // corners are not.
  const FXManager::Handle handle = fx->ObjectCreate("square", nullptr, 0);
  matrix4 place;
  place.PutVector3InRow(3, vector3(0.0f, 0.0f, -10.0f));
  fx->ObjectSetTransform(handle, place);
  fx->ObjectForTests(handle)->SetCullingRadius(1.5f);
  fx->Update(0, 0.05f);
  const auto prepare = [] {
    gl.setCap(lightingCap, true);
    gl.setCap(blendCap, false);
    gl.setCap(texture0Cap, false);
    gl.setCap(gouraudCap, false);
    gl.setVertexColour(vector4{0.25f, 0.5f, 0.75f, 1.0f});
  };
  DrawFrame(*fx, vector4{0.0f, 0.0f, 1.0f, 1.0f}, prepare, [&] {
    // Additive: the red square adds to the blue behind it.
    ExpectNear(At(400, 300), {255, 0, 255});
    ExpectNear(At(10, 10), {0, 0, 255});
    FXManager::Stats stats;
    fx->StatsGet(stats);
    EXPECT_EQ(stats.renderCount, 1u);
    EXPECT_EQ(stats.shaderApply, 1u);
    EXPECT_TRUE(gl.getCap(lightingCap));
    EXPECT_FALSE(gl.getCap(blendCap));
    EXPECT_FALSE(gl.getCap(gouraudCap));
    EXPECT_EQ(gl.getVertexColour(), (vector4{0.25f, 0.5f, 0.75f, 1.0f}));
  });
  FXManager::Shutdown();
  gameRendererShutdown();
}

TEST_F(Display, ARingSquareFacesTheCameraAndBlendsByItsType) {
  ASSERT_TRUE(Open());
  ASSERT_TRUE(gameRendererAttachToWindow());
  ASSERT_TRUE(gameRendererStartup());
  ASSERT_TRUE(FXManager::Initialize());
  FXManager* fx = FXManager::Instance();
  // Untextured, additive, a constant red of radius 2 that faces the camera.
  auto made = std::make_unique<FXRing::Type>("flash");
  made->m_texture.clear();
  made->m_billboard = true;
  made->m_blending = FXManager::Type::BLEND_ADDITIVE;
  made->m_radius = {{0.0f, 2.0f}, {1.0f, 2.0f}};
  made->m_colour = {{0.0f, vector4(1.0f, 0.0f, 0.0f, 1.0f)}, {1.0f, vector4(1.0f, 0.0f, 0.0f, 1.0f)}};
  fx->TypeAdd(std::move(made));
  const FXManager::Handle handle = fx->ObjectCreate("flash", nullptr, 0);
  matrix4 place;
  place.PutVector3InRow(3, vector3(0.0f, 0.0f, -10.0f));
  fx->ObjectSetTransform(handle, place);
  fx->Update(0, 0.05f);
  DrawFrame(*fx, vector4{0.0f, 0.0f, 1.0f, 1.0f}, [] { gl.setCap(cullCap, true); }, [] {
    ExpectNear(At(400, 300), {255, 0, 255});
    ExpectNear(At(10, 10), {0, 0, 255});
    // Squares are drawn without culling, which is put back.
    EXPECT_TRUE(gl.getCap(cullCap));
  });
  FXManager::Shutdown();
  gameRendererShutdown();
}

TEST_F(Display, TheBundledExplosionLoadsFromTheDataTreeAndLightsTheFrame) {
  ASSERT_TRUE(Open());
  ASSERT_TRUE(gameRendererAttachToWindow());
  ASSERT_TRUE(gameRendererStartup());
  FilePath::RemoveAllAliases();
  ASSERT_TRUE(FilePath::AddAlias("data", "hd", 10, FilePathHD::Create(vr2test::DataTreePath(), SM_Read)));
  ASSERT_TRUE(FXManager::Initialize());
  FXManager* fx = FXManager::Instance();
  const FXManager::Handle handle = fx->ObjectCreate("explosion", nullptr, 0);
  ASSERT_NE(handle, FXManager::InvalidHandle);
  EXPECT_EQ(fx->TypeGet("explosion")->GetStyle(), FXManager::STYLE_COMBO);
  EXPECT_EQ(fx->TypeGet("explosion_flash")->GetStyle(), FXManager::STYLE_RING);
  EXPECT_EQ(fx->TypeGet("explosion_sparks")->GetStyle(), FXManager::STYLE_SPRAY);
  matrix4 place;
  place.PutVector3InRow(3, vector3(0.0f, 0.0f, -60.0f));
  fx->ObjectSetTransform(handle, place);
  fx->Update(0, 0.1f);
  DrawFrame(*fx, vector4{0.0f, 0.0f, 0.25f, 1.0f}, [] {}, [] {
    // The flash burns at the centre; the corners keep the background.
    const Pixel centre = At(400, 300);
    EXPECT_GT(centre.r, 200);
    EXPECT_GT(centre.g, 100);
    ExpectNear(At(5, 5), {0, 0, 64});
  });
  FXManager::Stats stats;
  fx->StatsGet(stats);
  EXPECT_GT(stats.renderCount, 1u);
  FXManager::Shutdown();
  FilePath::RemoveAllAliases();
  gameRendererShutdown();
}

namespace {

// The background of the bundled-style frames.
constexpr vector4 kNight{0.0f, 0.0f, 0.1f, 1.0f};

class BundledStyles : public Display {
 protected:
  bool Start() {
    if (!Open() || !gameRendererAttachToWindow() || !gameRendererStartup()) return false;
    FilePath::RemoveAllAliases();
    return FilePath::AddAlias("data", "hd", 10, FilePathHD::Create(vr2test::DataTreePath(), SM_Read)) &&
           FXManager::Initialize();
  }
  void Stop() {
    FXManager::Shutdown();
    FilePath::RemoveAllAliases();
    gameRendererShutdown();
  }
  // A frame whose z axis is z, at position.
  static matrix4 Frame(const vector3& z, const vector3& position) {
    matrix4 m;
    const vector3 y(0.0f, 1.0f, 0.0f);
    m.PutVector3InRow(0, cross(y, z));
    m.PutVector3InRow(1, y);
    m.PutVector3InRow(2, z);
    m.PutVector3InRow(3, position);
    return m;
  }
};

TEST_F(BundledStyles, TheVelicBeamBurnsOrangeAcrossTheFrame) {
  ASSERT_TRUE(Start());
  FXManager* fx = FXManager::Instance();
  const FXManager::Handle beam = fx->ObjectCreate("velic_beam", nullptr, 0);
  ASSERT_NE(beam, FXManager::InvalidHandle);
  EXPECT_EQ(fx->TypeGet("velic_beam")->GetStyle(), FXManager::STYLE_BEAM);
  fx->ObjectSetTransform(beam, Frame(vector3(1.0f, 0.0f, 0.0f), vector3(-30.0f, 0.0f, -60.0f)));
  fx->Update(0, 0.05f);
  DrawFrame(*fx, kNight, [] {}, [] {
    const Pixel middle = At(400, 300);
    EXPECT_GT(middle.r, 150);
    EXPECT_GT(middle.r, middle.b);
    ExpectNear(At(400, 100), {0, 0, 26});
  });
  Stop();
}

TEST_F(BundledStyles, TheTarnShellsWakeStreaksBehindItsPath) {
  ASSERT_TRUE(Start());
  FXManager* fx = FXManager::Instance();
  const FXManager::Handle trail = fx->ObjectCreate("tarn_shell_trail", nullptr, 0);
  ASSERT_NE(trail, FXManager::InvalidHandle);
  EXPECT_EQ(fx->TypeGet("tarn_shell_trail")->GetStyle(), FXManager::STYLE_TRAIL);
  fx->ObjectSetScale(trail, 4.0f);
  for (int k = 0; k <= 6; ++k) {
    fx->ObjectSetTransform(trail, Frame(vector3(1.0f, 0.0f, 0.0f), vector3(-12.0f + 4.0f * static_cast<float>(k), 0.0f, -60.0f)));
    fx->Update(0, 0.05f);
  }
  DrawFrame(*fx, kNight, [] {}, [] {
    const Pixel middle = At(400, 300);
    EXPECT_GT(middle.b, 60);
    EXPECT_GE(middle.b, middle.r);
    ExpectNear(At(400, 100), {0, 0, 26});
  });
  Stop();
}

TEST_F(BundledStyles, TheHyperspaceGateStandsBlueInItsOutline) {
  ASSERT_TRUE(Start());
  FXManager* fx = FXManager::Instance();
  const FXManager::Handle gate = fx->ObjectCreate("hyperspace_gate", nullptr, 0);
  ASSERT_NE(gate, FXManager::InvalidHandle);
  EXPECT_EQ(fx->TypeGet("hyperspace_gate")->GetStyle(), FXManager::STYLE_HYPERSPACE);
  fx->ObjectSetTransform(gate, Frame(vector3(0.0f, 0.0f, 1.0f), vector3(0.0f, 0.0f, -60.0f)));
  fx->ObjectSetScale(gate, 12.0f);
  fx->ObjectSetHeight(gate, 8.0f);
  fx->ObjectSetLength(gate, 0.0f);
  for (int k = 0; k < 30; ++k) fx->Update(0, 0.1f);
  DrawFrame(*fx, kNight, [] {}, [] {
    const Pixel middle = At(400, 300);
    EXPECT_GT(middle.b, 50);
    EXPECT_GT(middle.b, middle.r);
    ExpectNear(At(5, 5), {0, 0, 26});
  });
  Stop();
}

// The windows the races' ships open to jump: each loads as a hyperspace window and shows in
// the middle of its sheet, the Tarn's redder and the Velic's greener than the other's.
TEST_F(BundledStyles, EachRacesJumpWindowShowsItsColour) {
  ASSERT_TRUE(Start());
  std::vector<Pixel> middles;
  for (const char* name : {"hyper_tarn_in", "hyper_velic_in"}) {
    SCOPED_TRACE(name);
    FXManager* fx = FXManager::Instance();
    const FXManager::Handle window = fx->ObjectCreate(name, nullptr, 0);
    ASSERT_NE(window, FXManager::InvalidHandle);
    EXPECT_EQ(fx->TypeGet(name)->GetStyle(), FXManager::STYLE_HYPERSPACE);
    fx->ObjectSetTransform(window, Frame(vector3(0.0f, 0.0f, 1.0f), vector3(0.0f, 0.0f, -60.0f)));
    fx->ObjectSetScale(window, 12.0f);
    fx->ObjectSetHeight(window, 8.0f);
    fx->ObjectSetLength(window, 0.0f);
    // Half way through the window's life, its sheet fully open.
    for (int k = 0; k < 30; ++k) fx->Update(0, 0.1f);
    DrawFrame(*fx, kNight, [] {}, [&middles] {
      const Pixel middle = At(400, 300);
      EXPECT_GT(middle.r + middle.g, 30);  // the night alone is (0, 0, 26)
      middles.push_back(middle);
      ExpectNear(At(5, 5), {0, 0, 26});
    });
    fx->ObjectDestroy(window);
  }
  ASSERT_EQ(middles.size(), 2u);
  EXPECT_GT(middles[0].r, middles[1].r);
  EXPECT_GT(middles[1].g, middles[0].g);
  Stop();
}

}  // namespace
