// A blinking navigation light drawn for real with the bundled look (its configuration, its light
// texture and its "flash" style): at the top of its blink the light's place on the screen is lit
// in its colour, at the bottom of the blink it is dark.
#include <memory>

#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "display_fixture.h"
#include "game/view/camera.h"
#include "game/view/gamerender3d.h"
#include "game/world/physics/physicsengine.h"
#include "game/world/sob/sobid.h"
#include "game/world/universe.h"
#include "support/run_paths.h"
#include "tests/game/view/navlights/navlit_fixture.h"
#include "tests/game/world/static_creators.h"

TEST_F(Display, ABlinkingNavigationLightIsLitAtTheTopOfItsBlinkAndDarkAtTheBottom) {
  ASSERT_TRUE(Open());
  ASSERT_TRUE(gameRendererAttachToWindow());
  ASSERT_TRUE(gameRendererStartup());
  FilePath::RemoveAllAliases();
  ASSERT_TRUE(FilePath::AddAlias("data", "hd", 10, FilePathHD::Create(vr2test::DataTreePath(), SM_Read)));
  ASSERT_TRUE(navLightStartup());
  NavLightManager* manager = NavLightManager::i();
  ASSERT_NE(manager->texture(), nullptr) << "the bundled light texture loads";
  // "flash": up over the first 0.02 of its cycle, full until 0.1, down until 0.15, then dark.
  NavLightStyle* flash = manager->getStyleManager()->findStyle("flash");
  ASSERT_NE(flash, nullptr);
  vr2test::navLitLook() = vr2test::NavLitLook{1, flash, vector4(1.0f, 0.1f, 0.1f, 1.0f), 2.0f};

  vr2test::StartNavLitWorld();
  struct Seen {
    Pixel centre, ring, corner;  // ring: 12 pixels out, under the red sprite but not its core
  };
  std::vector<Seen> seen;
  {
    // 20 in front of a camera at the origin looking along -z: the light, 2 across, covers about
    // 40 pixels round the centre of the view.
    vr2test::NavLitObject beacon("Beacon", vector3(0.0f, 0.0f, -20.0f));
    ASSERT_NE(beacon.lights(), nullptr);
    Camera camera;
    camera.setAspectRatio(800.0f / 600.0f);
    camera.update();
    Selection drawn{KeepOrderMask};
    drawn.push_back(&beacon);
    gl.setClearColour(vector4{0.0f, 0.0f, 0.0f, 1.0f});
    for (const float clock : {0.05f, 0.5f, 1.05f}) {
      beacon.lights()->setClock(clock);
      startRenderFrame();
      gameRendererStart3D(&camera);
      beacon.setLastRenderFrame(gameRenderGetCounter());
      manager->drawAll(&camera, 0.0f, drawn);
      gameRendererEnd3D();
      seen.push_back({At(400, 300), At(412, 300), At(10, 10)});
      endRenderFrame();
    }
    drawn.clear();
  }
  vr2test::StopNavLitWorld();
  navLightShutdown();
  FilePath::RemoveAllAliases();
  gameRendererShutdown();

  ASSERT_EQ(seen.size(), 3u);
  // Lit: the red sprite under its white core, added onto the black.
  EXPECT_GT(seen[0].centre.r, 200);
  EXPECT_GT(seen[0].ring.r, 2 * seen[0].ring.b + 10) << seen[0].ring.r << " " << seen[0].ring.g << " " << seen[0].ring.b;
  ExpectNear(seen[0].corner, {0, 0, 0});
  ExpectNear(seen[1].centre, {0, 0, 0});  // the bottom of the blink
  EXPECT_GT(seen[2].centre.r, 200);       // the top of the next cycle
}
