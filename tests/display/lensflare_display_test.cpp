// One frame of the bundled sun flare drawn for real: its file and generated spot textures load
// from the data tree, and the 2-D phase shows the glow on the source, the mirrored spot across
// the centre and a faint washout over the rest of the view.
#include "display_fixture.h"
#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "fx/lensflare.h"
#include "support/run_paths.h"

TEST_F(Display, TheBundledSunFlareShinesOnItsSourceAndAcrossTheCentre) {
  ASSERT_TRUE(Open());
  ASSERT_TRUE(gameRendererAttachToWindow());
  ASSERT_TRUE(gameRendererStartup());
  FilePath::RemoveAllAliases();
  ASSERT_TRUE(FilePath::AddAlias("data", "hd", 10, FilePathHD::Create(vr2test::DataTreePath(), SM_Read)));
  ASSERT_TRUE(LensFlareManager::Startup());
  LensFlareManager* flares = LensFlareManager::Instance();
  flares->SetGL(&gl);
  // The identity view and projection put (0.6, 0, -1) at (0.8, 0.5) of the view.
  ASSERT_NE(flares->ObjectCreate("sun", vector3(0.6f, 0.0f, -1.0f), false), 0u);
  ASSERT_NE(flares->Definition("sun"), nullptr);
  EXPECT_EQ(flares->Definition("sun")->spots().size(), 6u) << "every spot found its texture";

  gl.setClearColour(vector4{0.0f, 0.0f, 0.0f, 1.0f});
  startRenderFrame();
  gl.setMatrixMode(projectionMatrix);
  gl.setIdentity();
  gl.multOrthographic2D(0.0f, 1.0f, 0.0f, 1.0f);
  gl.setMatrixMode(modelviewMatrix);
  gl.setIdentity();
  gl.setCap(depthbufferCap, false);
  flares->Render(nullptr, matrix4::ident, matrix4::ident, 1.0f);
  const Pixel source = At(640, 300);
  const Pixel mirrored = At(160, 300);
  const Pixel corner = At(5, 5);
  endRenderFrame();

  EXPECT_GT(source.r, 200);
  EXPECT_GT(source.g, 150);
  EXPECT_GT(mirrored.r + mirrored.g + mirrored.b, corner.r + corner.g + corner.b + 30);
  EXPECT_GT(corner.r, 0) << "the washout tints the whole view";
  EXPECT_LT(corner.r, 60);
  LensFlareManager::Shutdown();
  FilePath::RemoveAllAliases();
  gameRendererShutdown();
}
