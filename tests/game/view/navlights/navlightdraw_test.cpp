// Objects with navigation lights drawn through the manager over the recording table: near lights
// become two sprite quads each, far ones a dot each, and nothing is drawn without a texture, with
// the manager switched off, for an object not drawn this frame or for lights at power 0.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "game/view/dotmanager.h"
#include "game/view/gamerender.h"
#include "game/view/gamerender3d.h"
#include "game/world/physics/physicsengine.h"
#include "game/world/sob/sobid.h"
#include "game/world/universe.h"
#include "model/mesh/light.h"
#include "render/core.h"
#include "render/texregistry.h"
#include "tests/support/looking_camera.h"
#include "support/render/rndrecorder.h"
#include "support/temp_dir.h"
#include "tests/game/view/navlights/navlit_fixture.h"
#include "tests/game/world/static_creators.h"

namespace {

// Sets up a world whose objects carry the lights described by navLitLook(), a texture registry
// holding a blank glow texture, and a recorder over the global table. TearDown stops the world
// before the navigation lights, and clears the core's table only after the textures are flushed.
class NavLightDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FilePath::RemoveAllAliases();
    ASSERT_TRUE(FilePath::AddAlias("data", "hd", 10, FilePathHD::Create(dir.path().c_str(), SM_Read)));
    Core::setTable(&gl);
    // Registered under the name the configs use, so no image file is needed in the temporary
    // folder.
    TextureRegistry::instance()->createBlank("data:glow.tga", texture2DTarget, true, "def");
    DotManagerStartup();
    vr2test::StartNavLitWorld();
    // The window width is a global; TearDown puts this value back.
    m_width = g_windowWidth;
    g_windowWidth = 800;
    s_steady.name = "steady";
    s_steady.topEnd = s_steady.decayEnd = s_steady.cycleEnd = 1.0f;
    vr2test::navLitLook() = vr2test::NavLitLook{3, &s_steady, vector4(1.0f, 0.5f, 0.25f, 1.0f), 2.0f};
  }
  void TearDown() override {
    g_windowWidth = m_width;
    vr2test::StopNavLitWorld();
    navLightShutdown();
    DotManagerShutdown();
    TextureRegistry::instance()->flushTextures();
    Core::setTable(nullptr);
    FilePath::RemoveAllAliases();
  }

  // Static because the look holds its address.
  static inline NavLightStyle s_steady;
  RndRecorder recorder{gl};
  vr2test::TempDir dir;
  unsigned int m_width = 0;
};

TEST_F(NavLightDrawTest, NearLightsAreSpritesFarOnesDotsAndNothingIsDrawnWithoutWhatItNeeds) {
  struct Case {
    const char* name;
    const char* config;
    float distance;
    bool enabled, stamped;
    float power;
    // A near light is two quads of four vertices, so three lights give 3 * 8 = 24. A far light is
    // a single point.
    int quadVertices, points;  ///< drawn, over the three lights
  } const cases[] = {
      {"near", "lightTextureName = 'glow.tga'", 50, true, true, 1, 3 * 8, 0},
      {"far", "lightTextureName = 'glow.tga'", 30000, true, true, 1, 0, 3},
      {"no texture", "lightPointSize = 2", 50, true, true, 1, 0, 0},
      {"switched off", "lightTextureName = 'glow.tga'", 50, false, true, 1, 0, 0},
      {"not drawn this frame", "lightTextureName = 'glow.tga'", 50, true, false, 1, 0, 0},
      {"power 0", "lightTextureName = 'glow.tga'", 50, true, true, 0, 0, 0},
  };
  const vr2test::LookingCamera camera(vector3(0.0f, 0.0f, 0.0f), vector3(0.0f, 0.0f, -1.0f));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Ends the previous row's manager, so that the one made below starts with this row's script.
    navLightShutdown();
    dir.write("scripts/navlights.lua", c.config);
    NavLightManager* manager = NavLightManager::i();
    manager->enable(c.enabled);
    vr2test::NavLitObject object("Lit", vector3(0.0f, 0.0f, -c.distance));
    ASSERT_NE(object.lights(), nullptr);
    object.lights()->setPower(c.power);
    // An object counts as drawn this frame only when its stamp equals the frame counter; one more
    // is enough to make it differ.
    object.setLastRenderFrame(c.stamped ? gameRenderGetCounter() : gameRenderGetCounter() + 1);
    Selection drawn{KeepOrderMask};
    drawn.push_back(&object);
    recorder.calls.clear();
    manager->drawAll(&camera, 0.0f, drawn);
    int quadVertices = 0, points = 0;
    for (const RndCall& call : recorder.calls) {
      // The recorder notes other table calls too. Here the first argument is the kind of primitive
      // and the second the number of vertices.
      if (call.slot != "renderPrimitive") continue;
      if (call.args[0] == static_cast<double>(quadList)) quadVertices += static_cast<int>(call.args[1]);
      if (call.args[0] == static_cast<double>(pointList)) points += static_cast<int>(call.args[1]);
    }
    EXPECT_EQ(quadVertices, c.quadVertices);
    EXPECT_EQ(points, c.points);
    drawn.clear();
  }
}

// Lights that are point lights too: the manager keeps their object and runs its clock and its
// point lights every frame, even switched off; a light on a joint the model lacks is neither
// drawn nor moves its point light.
TEST_F(NavLightDrawTest, PointLightsRunWhileSwitchedOffAndALightWithoutItsJointStaysPut) {
  // Has to run before the object is made, because its lights bring point lights with them.
  ASSERT_TRUE(LightManager::startup());
  vr2test::NavLitLook& look = vr2test::navLitLook();
  look.lights = 2;
  look.attenuation = 0.5f;
  // One of the two lights gets a joint that the model lacks, so its joint stack is null, as
  // checked below.
  look.onMissingJoints = 1;
  dir.write("scripts/navlights.lua", "lightTextureName = 'glow.tga'");
  NavLightManager* manager = NavLightManager::i();
  const vr2test::LookingCamera camera(vector3(0.0f, 0.0f, 0.0f), vector3(0.0f, 0.0f, -1.0f));
  {
    // Scoped so that the object and its point lights are gone before the two shutdowns at the end.
    vr2test::NavLitObject object("Lacking", vector3(0.0f, 0.0f, -50.0f));
    NavLights* lights = object.lights();
    ASSERT_NE(lights, nullptr);
    ASSERT_EQ(manager->registered().size(), 1u);
    ASSERT_EQ(lights->pointLights().size(), 2u);
    EXPECT_EQ(lights->jointStacks()[1], nullptr);
    // Taken before the update, to show that the light without a joint keeps its place.
    const vector3 absentBefore = lights->pointLights()[1].getLightPtr()->position;

    manager->enable(false);
    const float clock = lights->clock();
    // The manager is switched off, yet the clock gains the full 0.25 and the first point light
    // moves to the object at z -50.
    manager->updateNavLights(0.25f);
    EXPECT_FLOAT_EQ(lights->clock(), clock + 0.25f);
    EXPECT_EQ(lights->pointLights()[0].getLightPtr()->position, vector3(0.0f, 0.0f, -50.0f));
    EXPECT_EQ(lights->pointLights()[1].getLightPtr()->position, absentBefore);
    // Stamped as drawn, so the switch is the only reason left for drawing nothing.
    object.setLastRenderFrame(gameRenderGetCounter());
    Selection drawn{KeepOrderMask};
    drawn.push_back(&object);
    recorder.calls.clear();
    manager->drawAll(&camera, 0.0f, drawn);
    EXPECT_TRUE(recorder.calls.empty());

    manager->enable(true);
    manager->drawAll(&camera, 0.0f, drawn);
    int quadVertices = 0;
    for (const RndCall& call : recorder.calls)
      if (call.slot == "renderPrimitive" && call.args[0] == static_cast<double>(quadList))
        quadVertices += static_cast<int>(call.args[1]);
    // Of the two lights only one has its joint, and one near light is 8 vertices.
    EXPECT_EQ(quadVertices, 8) << "the light on its joint only";
    drawn.clear();
  }
  navLightShutdown();
  LightManager::shutdown();
}

}  // namespace
