// The game window on a real display and Mesa's software OpenGL (run under a virtual X
// server); without a display every test here is skipped.
#include <cstring>
#include <string>

#include "display_fixture.h"
#include "game/view/gamerender.h"
#include "base/cmdline.h"
#include "platform/entry.h"
#include "platform/gldisplay.h"
#include "platform/platinterface.h"
#include "render/gldispatch.h"
#include "render/rglcaps.h"
#include "render/rgldevice.h"
#include "render/rndtable.h"
#include "display_fixture.h"

namespace {

// The window checks come first and need only Open; everything asked of gl comes after the attach.
// Either ASSERT ends the test on failure, so no later line runs without its window or its
// attachment.
TEST_F(Display, WindowOpensAttachesAndClearsThroughTheTable) {
  ASSERT_TRUE(Open());
  // 800 and 600 are the sizes the fixture's SetUp put in g_windowWidth and g_windowHeight; change
  // them together.
  EXPECT_EQ(TKGLDisplay::GetCaps(TKGLCAPS_WINDOW_WIDTH), 800);
  EXPECT_EQ(TKGLDisplay::GetCaps(TKGLCAPS_WINDOW_HEIGHT), 600);
  EXPECT_EQ(TKGLDisplay::GetCaps(TKGLCAPS_FULLSCREEN), 0);
  EXPECT_EQ(TKGLDisplay::GetCaps(TKGLCAPS_VIDEO_MEMORY), 0);  // a window measures none
  EXPECT_EQ(TKGLDisplay::GetCaps(TKGLCAPS_SHADING_CLASS), 19);
  EXPECT_GE(TKGLDisplay::GetCaps(TKGLCAPS_MAX_TEXTURE_UNITS), 2);
  EXPECT_EQ(WindowInterface::i()->getWindowAspect(), 800.0f / 600.0f);

  ASSERT_TRUE(gameRendererAttachToWindow());
  PixelFormatDescriptor format;
  gl.getPixelFormat(&format);
  EXPECT_EQ(format.stencilBits, 8u);
  EXPECT_GE(format.depthBits, 16u);
  EXPECT_EQ(format.colourBits, 32u);
  // strstr gives null when the text is absent, so this ties the test to Mesa, and the capability
  // values below hold for that driver.
  EXPECT_NE(std::strstr(gl.getString(versionString), "Mesa"), nullptr);
  // Mesa's set: no register combiners or texture shaders, and vertex programs stay off.
  EXPECT_FALSE(rglCan[eCanRegisterCombiner]);
  EXPECT_FALSE(rglCan[eCanTextureShader]);
  EXPECT_FALSE(rglCan[eCanVertexProgram]);
  EXPECT_TRUE(rglCan[eCanMultiTexture]);
  EXPECT_TRUE(rglCan[eCanCubeMap]);
  EXPECT_TRUE(rglCan[eCanCombineTexture]);
  EXPECT_TRUE(rglCan[eCanFragmentProgram]);

  gl.setClearColour(vector4{0.25f, 0.5f, 0.75f, 1.0f});
  gl.clearBuffers(7);
  // Each channel is the clear colour times 255: 63.75, 127.5 and 191.25, with ExpectNear allowing
  // 2 either way. The pixels are read before displayFrame, since a buffer swap may leave the back
  // buffer undefined.
  ExpectNear(At(400, 300), {64, 128, 191});
  ExpectNear(At(0, 0), {64, 128, 191});
  gl.beginFrame();
  gl.endFrame();
  gl.displayFrame();
  std::string error;
  gl.getError(error);
  EXPECT_EQ(error, "");
}

// Light and texture are multiplied into one predictable colour per half of the window, so a fault
// in either shows in the two pixels read back.
TEST_F(Display, ALitTexturedQuadDrawsThroughTheTable) {
  ASSERT_TRUE(Open());
  ASSERT_TRUE(gameRendererAttachToWindow());
  std::string error;
  gl.getError(error);  // the glare buffers are not in this build
  gl.setClearColour(vector4{0, 0, 0, 1});
  gl.clearBuffers(7);

  // Two texels, red then blue. Uploading texels is not a slot of the table yet, so the test
  // hands them to OpenGL itself.
  unsigned long name = 0;
  gl.genTextures(1, &name);
  // glTexImage2D fills whichever texture is bound, so the bind has to precede the upload.
  gl.bindTexture(name);
  using TexImage2D = void (*)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*);
  auto texImage2D = reinterpret_cast<TexImage2D>(TKGLDisplay::GetProcAddress("glTexImage2D"));
  ASSERT_NE(texImage2D, nullptr);
  const unsigned char texels[8] = {255, 0, 0, 255, 0, 0, 255, 255};
  texImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
  // Only level 0 is uploaded. OpenGL's default minifying filter wants mipmaps and would treat the
  // texture as incomplete; nearest avoids that and keeps a hard edge between the two texels.
  gl.setTextureFilter(nearestFilter, nearestFilter);
  gl.setTextureWrap(clampWrap, clampWrap, clampWrap);
  gl.setTextureUnitMode(modulateMode);
  gl.setCap(texture0Cap, true);

  // One white directional light straight on, a half-grey material, no ambient light.
  gl.setCap(depthbufferCap, false);
  gl.setCap(cullCap, false);
  // With colour material on, the vertex colour would replace the material values set below.
  gl.setCap(colourMaterialCap, false);
  gl.setCap(lightingCap, true);
  gl.setSceneAmbient(vector4{0, 0, 0, 1});
  gl.setMatrixMode(projectionMatrix);
  // With both matrices at identity, corners of -1 and 1 span the whole window. OpenGL also
  // transforms a light's position by the modelview matrix current when it is set, so this comes
  // before setLightPosition.
  gl.setIdentity();
  gl.setMatrixMode(modelviewMatrix);
  gl.setIdentity();
  gl.setLight(0, true);
  // A fourth component of 0 makes this a direction, parallel to the quad's normal, so the diffuse
  // factor is 1 everywhere.
  gl.setLightPosition(0, vector4{0, 0, 1, 0});
  gl.setLightProperty(0, ambientProperty, vector4{0, 0, 0, 1});
  gl.setLightProperty(0, diffuseProperty, vector4{1, 1, 1, 1});
  gl.setLightProperty(0, specularProperty, vector4{0, 0, 0, 1});
  gl.setMaterialProperty(ambientProperty, vector4{0, 0, 0, 1});
  gl.setMaterialProperty(diffuseProperty, vector4{0.5f, 0.5f, 0.5f, 1});
  gl.setMaterialProperty(specularProperty, vector4{0, 0, 0, 1});
  gl.setMaterialProperty(emissionProperty, vector4{0, 0, 0, 1});

  FatVertex quad[4];
  const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  for (int k = 0; k < 4; ++k) {
    quad[k].position[0] = corners[k][0];
    quad[k].position[1] = corners[k][1];
    quad[k].normal[2] = 1;
    // Maps -1..1 to 0..1, so the texture spans the quad exactly once.
    quad[k].uv[0][0] = (corners[k][0] + 1) / 2;
    quad[k].uv[0][1] = (corners[k][1] + 1) / 2;
  }
  gl.renderPrimitive(quadList, 4, quad, vcPosition3 | vcNormal | vcUV0);

  // Column 200 of 800 has u near 0.25, in the red texel; column 600 has u near 0.75, in the blue
  // one. Light 1 times material 0.5 times texel 255 gives about 128.
  ExpectNear(At(200, 300), {128, 0, 0});
  ExpectNear(At(600, 300), {0, 0, 128});
  gl.getError(error);
  EXPECT_EQ(error, "");
  gl.delTextures(1, &name);
}

TEST_F(Display, AFragmentProgramLoadsAndBinds) {
  ASSERT_TRUE(Open());
  ASSERT_TRUE(gameRendererAttachToWindow());
  std::string error;
  gl.getError(error);
  unsigned int name = 0;
  gl.genPrograms(1, &name);
  ASSERT_NE(name, 0u);
  // The program string loads into the bound program, and a generated name counts as a program only
  // once bound, which isProgram checks below.
  gl.bindProgram(eFragmentProgram, name);
  const char* text = "!!ARBfp1.0\nMOV result.color, fragment.color;\nEND\n";
  EXPECT_TRUE(gl.programStringIsNative(eFragmentProgram, text));
  EXPECT_TRUE(gl.progamString(eFragmentProgram, text));
  EXPECT_TRUE(gl.isProgram(name));
  // NOTANOP is no instruction, so the load must report failure rather than pass silently.
  EXPECT_FALSE(gl.progamString(eFragmentProgram, "!!ARBfp1.0\nNOTANOP result.color;\nEND\n"));
  gl.deletePrograms(1, &name);
}

TEST_F(Display, FullScreenTakesExactlyTheDisplaysMode) {
  // SetUp shut the video subsystem down again, and the display mode cannot be queried without it.
  // SDL counts these starts, so this one keeps video up until the matching quit at the end.
  SDL_InitSubSystem(SDL_INIT_VIDEO);
  SDL_DisplayMode before{};
  ASSERT_EQ(SDL_GetCurrentDisplayMode(0, &before), 0);

  // A size the display cannot show: refused, and nothing left behind.
  EXPECT_EQ(TKGLDisplay::EasyInit(true, static_cast<float>(before.w / 2 + 1), static_cast<float>(before.h / 2 + 1),
                                  32, 8, 0, "test"),
            TKGL_NO_MODE);
  EXPECT_EQ(SDL_GL_GetCurrentContext(), nullptr);
  EXPECT_EQ(TKGLDisplay::GetWindow(), nullptr);
  EXPECT_FALSE(TKGLDisplay::IsInitialized());
  SDL_DisplayMode after{};
  ASSERT_EQ(SDL_GetCurrentDisplayMode(0, &after), 0);
  EXPECT_EQ(after.w, before.w);
  EXPECT_EQ(after.h, before.h);

  // The display's own size opens.
  ASSERT_EQ(TKGLDisplay::EasyInit(true, static_cast<float>(before.w), static_cast<float>(before.h), 32, 8, 0,
                                  "test"),
            TKGL_OK);
  EXPECT_EQ(TKGLDisplay::GetCaps(TKGLCAPS_FULLSCREEN), 1);
  EXPECT_EQ(TKGLDisplay::GetCaps(TKGLCAPS_WINDOW_WIDTH), before.w);
  EXPECT_EQ(TKGLDisplay::GetCaps(TKGLCAPS_WINDOW_HEIGHT), before.h);
  EXPECT_GE(TKGLDisplay::GetCaps(TKGLCAPS_VIDEO_MEMORY), 0);
  // Depth 32 (4 bytes, one sample) + 8 colour + 1 stencil per pixel.
  EXPECT_EQ(TKGLDisplay::GetCaps(TKGLCAPS_FRAME_BUFFER), before.w * before.h * 13);
  // Destroyed while this test still holds the video subsystem, so the context can be queried
  // afterwards.
  TKGLDisplay::Destroy();
  EXPECT_EQ(SDL_GL_GetCurrentContext(), nullptr);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

TEST_F(Display, MissingMultisamplingIsRefusedAndTornDown) {
  // No format has exactly three samples.
  EXPECT_EQ(TKGLDisplay::EasyInit(false, 320, 200, 24, 8, 3, "test"), TKGL_MISSING_BUFFERS);
  EXPECT_EQ(SDL_GL_GetCurrentContext(), nullptr);
  EXPECT_EQ(TKGLDisplay::GetWindow(), nullptr);
  EXPECT_FALSE(TKGLDisplay::IsInitialized());
}

}  // namespace
