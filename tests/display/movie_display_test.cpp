// A 64 x 48 clip played by a movie element on the real display: the drawn picture is the
// decoded frame, upright, in its colours, scaled into the element's rectangle.

#include <memory>

#include "display_fixture.h"
#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "lua/luaconfig.h"
#include "platform/movie/bink.h"
#include "platform/movie/video.h"
#include "render/core.h"
#include "support/movie_clip.h"
#include "support/temp_dir.h"
#include "ui/render/renderuiprim.h"
#include "ui/render/uidirectrenderer.h"
#include "ui/widgets/movie.h"

namespace {

TEST_F(Display, AMoviePlaysItsClipInItsRectangle) {
  vr2test::TempDir dir;
  MovieClip clip;
  clip.width = 64, clip.height = 48, clip.frames = 30, clip.rateNum = 10;
  ASSERT_TRUE(writeMovieClip((dir.path() / "clip.avi").string(), clip));
  FilePath::RemoveAllAliases();
  ASSERT_TRUE(FilePath::AddAlias("data", "hd", 10, FilePathHD::Create(dir.path().c_str(), SM_Read)));
  ASSERT_TRUE(BinkCFM_Init());
  ASSERT_TRUE(Open());
  ASSERT_TRUE(gameRendererAttachToWindow());
  Core::startup();
  Core::setTable(&gl);
  gl.setClearColour(vector4{0, 0, 0, 1});
  gl.clearBuffers(7);
  UIDirectRenderer::SetUpScreen();
  {
    LuaConfig state("");
    ASSERT_TRUE(state.RunString(
        "Root = { position = {100, 100}, size = {256, 192}, filenameV = 'data:clip.avi', fixedAspectRatio = 0 }",
        false));
    state.PushTable("Root");
    UI::Movie movie(state);
    state.PopTable();
    movie.Play(UI::Movie::kNoNIS);
    ASSERT_NE(movie.m_texture, nullptr);
    // The decoder runs on its own thread: update until it has decoded a frame past the first.
    for (int i = 0; i < 50000000 && movie.m_lastFrame < 3; ++i) movie.OnUpdate(0);
    ASSERT_GE(movie.m_lastFrame, 3u);
    const int shown = static_cast<int>(movie.m_lastFrame);

    UIDirectRenderer renderer;
    RenderUIPrim::SetRenderProxy(&renderer);
    renderer.RenderBegin();
    movie.Draw2(movie.GetPosition(), Rect_i{0, 0, 800, 600});
    renderer.RenderEnd();
    RenderUIPrim::SetRenderProxy(nullptr);
    movie.Stop();

    // Texels whose neighbours do not wrap round the pattern, so that filtering stays near them.
    // The frame copied holds the picture of frame shown or of the one before it (the decoder
    // counts on once it has decoded a picture).
    for (const auto& texel : {std::pair{3, 2}, std::pair{60, 45}, std::pair{20, 24}}) {
      const int x = texel.first, y = texel.second;
      const Pixel got = At(100 + x * 4 + 2, 600 - (100 + y * 4 + 2));
      bool matched = false;
      for (int frame : {shown - 2, shown - 1}) {
        const auto want = clipPixel(frame, x, y);
        matched = matched || (std::abs(got.r - want[2]) <= 3 && std::abs(got.g - want[1]) <= 3 &&
                              std::abs(got.b - want[0]) <= 3);
      }
      EXPECT_TRUE(matched) << x << "," << y << " got " << got.r << " " << got.g << " " << got.b << " frame " << shown;
    }
    ExpectNear(At(50, 50), {0, 0, 0});
  }
  VideoInterface::ExitInterface();
  BinkCFM_DeInit();
  Core::setTable(nullptr);
  Core::shutdown();
  FilePath::RemoveAllAliases();
}

}  // namespace
