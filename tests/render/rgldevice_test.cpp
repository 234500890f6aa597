/*
 * Attaches the renderer to a window with display hooks and the OpenGL recorder in place of a real
 * driver, then checks what the attachment derived. Tests change the driver strings or the command
 * line first and then call Attach, which works out the version and the feature flags from them.
 * Flags that a test sets by hand have to be set after attaching, or they are overwritten. Frame
 * presentation, pixel reading, the script library for driver settings and the shared matrix
 * multiplier are tested here as well.
 */
#include <gtest/gtest.h>

#include <string>

#include "lua/luaconfig.h"
#include "lua/lualibrary.h"
#include "base/cmdline.h"
#include "render/rgldevice.h"
#include "render/vr2box.h"
#include "render_fixture.h"

namespace {

// Counted by a hook that captures nothing, hence at file scope, and set to zero for each test.
int swaps = 0;

class RenderDevice : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    swaps = 0;
    // The pixel format hook reports an accelerated format with 8 stencil bits, the number the
    // attachment test reads back.
    DisplayForTests hooks{};
    hooks.pixelFormat = [](DisplayPixelFormat& f) {
      f.accelerated = true;
      f.pixelSize = 32;
      f.depthSize = 24;
      f.stencilSize = 8;
    };
    hooks.swapBuffers = [] { ++swaps; };
    rglSetDisplayForTests(&hooks);
    rec.values[GL_MAX_TEXTURE_UNITS_ARB] = {4};
    rec.values[GL_VIEWPORT] = {0, 0, 800, 600};
    Driver("Mesa", "llvmpipe", "2.1 Mesa 22.3.6", "GL_ARB_shadow_ambient GL_EXT_texture3D");
    // Resets the command line, so options set by one test do not carry over into the next.
    static const char* const argv[] = {"vr2"};
    CmdLine::Setup(1, argv);
  }
  // Removes the hooks, which would otherwise stay in place for tests that follow in the same
  // process.
  void TearDown() override { rglSetDisplayForTests(nullptr); }

  void Driver(const char* vendor, const char* renderer, const char* version, const char* extensions) {
    rec.strings[GL_VENDOR] = vendor;
    rec.strings[GL_RENDERER] = renderer;
    rec.strings[GL_VERSION] = version;
    rec.strings[GL_EXTENSIONS] = extensions;
  }
  // May be called several times in one test. Each call reads the driver strings as they are at
  // that moment.
  bool Attach() {
    const unsigned int window = 0;
    return rglAttachToWindow(window, nullptr, 0);
  }
};

TEST_F(RenderDevice, VersionStrings) {
  struct Case {
    const char* text;
    float version;
  };
  // The number is read up to the second point or the first space: "1.21 x" gives 1.21 and "1.4.2"
  // gives 1.4. The release part stays 0 even when the text has one.
  const Case cases[] = {{"2.0 Mesa 7.0", 2.0f}, {"1.1.0", 1.1f}, {"1.21 x", 1.21f}, {"1.4.2", 1.4f}};
  for (const Case& c : cases) {
    rec.strings[GL_VERSION] = c.text;
    ASSERT_TRUE(Attach()) << c.text;
    unsigned int major, minor, release;
    EXPECT_FLOAT_EQ(rglGetVersion(major, minor, release), c.version) << c.text;
    EXPECT_EQ(release, 0u);
  }
}

TEST_F(RenderDevice, VersionGatesCapabilitiesAndExtensionsFillIn) {
  rec.strings[GL_VERSION] = "2.0 Mesa";
  ASSERT_TRUE(Attach());
  // Version 2.0 brings these three without their extensions. Register combiners and vertex
  // programs do not come with the version, and the fixture's extension list does not name them.
  EXPECT_TRUE(rglCan[eCanCubeMap]);
  EXPECT_TRUE(rglCan[eCanMipmapAutoGen]);
  EXPECT_TRUE(rglCan[eCanDestAlpha]);
  EXPECT_FALSE(rglCan[eCanRegisterCombiner]);
  EXPECT_FALSE(rglCan[eCanVertexProgram]);
  rec.strings[GL_VERSION] = "1.1.0";
  ASSERT_TRUE(Attach());
  // Attaching again works the flags out afresh, so those granted by 2.0 are gone under 1.1.
  EXPECT_FALSE(rglCan[eCanCubeMap]);
  EXPECT_FALSE(rglCan[eCanMipmapAutoGen]);
  EXPECT_TRUE(rglCan[eCanTexture3D]);  // from its extension
  // Names must match as a whole: GL_ARB_shadow is the beginning of GL_ARB_shadow_ambient but is
  // not listed itself.
  EXPECT_FALSE(haveExtension("GL_ARB_shadow"));
  EXPECT_TRUE(haveExtension("GL_ARB_shadow_ambient"));
  rec.strings[GL_VERSION] = "1.0";
  // 1.1 was accepted above, while 1.0 is refused.
  EXPECT_FALSE(Attach());
}

TEST_F(RenderDevice, AttachmentSetsTheDefaultStateAndClears) {
  ASSERT_TRUE(Attach());
  EXPECT_EQ(rglGetDepthFunc(), lessEqualFunc);
  // The clear comes last in the attachment, after the default state is set, and covers the four
  // buffers at once.
  EXPECT_EQ(rec.calls.back(), Call("glClear", {double(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT |
                                                      GL_STENCIL_BUFFER_BIT | GL_ACCUM_BUFFER_BIT)}));
  PixelFormatDescriptor format;
  rglGetPixelFormat(&format);
  EXPECT_EQ(format.stencilBits, 8u);
  // A null pointer is accepted here; the call just has to return.
  rglGetPixelFormat(nullptr);
}

TEST_F(RenderDevice, CommandLineOptionsClearTheirFeatures) {
  static const char* const argv[] = {"vr2", "-noS3TC", "-noDisplayLists", "-nopbuffer"};
  CmdLine::Setup(4, argv);
  // The driver offers the compression extension, so a cleared flag shows that the option wins over
  // it.
  rec.strings[GL_EXTENSIONS] = "GL_EXT_texture_compression_s3tc";
  ASSERT_TRUE(Attach());
  EXPECT_FALSE(rglCan[eCanDxtcTexture]);
  EXPECT_FALSE(rglCan[eCanDisplayList]);
  EXPECT_FALSE(rglCan[eCanPbuffer]);
  // With display lists switched off, no list is handed out and the result is 0.
  EXPECT_EQ(rglGenLists(1), 0);
}

TEST_F(RenderDevice, MinimumSpec) {
  ASSERT_TRUE(Attach());
  // Set after attaching, which fills the same fields. With three units and no register combiners,
  // the combine3 flag alone separates the failing check from the passing one.
  rglState.numTextureUnits = 3;
  rglCan[eCanCombineTexture] = true;
  rglCan[eCanCombine3Texture] = false;
  rglCan[eCanRegisterCombiner] = false;
  EXPECT_FALSE(rglMeetsMinSpec(eMinSpec(0)));
  rglCan[eCanCombine3Texture] = true;
  EXPECT_TRUE(rglMeetsMinSpec(eMinSpec(0)));
  // The value 7 gets the same answer as 0 under these settings.
  EXPECT_TRUE(rglMeetsMinSpec(eMinSpec(7)));
}

TEST_F(RenderDevice, DriverWorkaroundsAndTheirMessage) {
  rec.strings[GL_RENDERER] = "NVIDIA GeForce FX 5200";
  // The driver lists the extension, yet the flag ends up false because of the renderer name. That
  // shows the workaround runs after the extensions are read.
  rec.strings[GL_EXTENSIONS] = "GL_ARB_fragment_program";
  ASSERT_TRUE(Attach());
  EXPECT_FALSE(rglCan[eCanFragmentProgram]);
  EXPECT_TRUE(rglWorkedAroundBadDrivers());
  // Afterwards the query answers false, although the feature was cleared for this driver.
  GL_suppressDriverError();
  EXPECT_FALSE(rglWorkedAroundBadDrivers());
}

TEST_F(RenderDevice, UnknownStringsAndDevices) {
  ASSERT_TRUE(Attach());
  // Clears text left by the attachment, so the next check sees the error of rglGetString alone.
  TakeError();
  EXPECT_STREQ(rglGetString(IdentifierString(9)), "[unknown string]");
  EXPECT_EQ(TakeError(), "rglGetString : unknown string");
  EXPECT_STREQ(rglGetString(rendererString), "llvmpipe");
  EXPECT_TRUE(rglEnumerateDevices().empty());
  EXPECT_EQ(TakeError(), "enumerateDevices : couldn't enumerate devices");
  EXPECT_FALSE(rglSelectDevice(1));
  EXPECT_FALSE(rglFreeDevice());
}

using RenderDeviceDeathTest = RenderDevice;

TEST_F(RenderDeviceDeathTest, MissingIdentificationStringsEndTheProgram) {
  rec.strings.erase(GL_RENDERER);
  // The statement runs in a child process, so ending the program there does not end the test run.
  // The text is matched against what the child writes to its error output.
  EXPECT_DEATH(Attach(), "Unable to start OpenGL");
}

TEST_F(RenderDevice, FramesArePresentedOnce) {
  rglBeginFrame();
  rglEndFrame();
  rglBeginFrame();
  // Ending one frame and beginning the next gives one swap in total; the very first begin adds
  // none.
  EXPECT_EQ(swaps, 1);
  rglEndFrame();
  rglDisplayFrame();
  rglBeginFrame();
  // An explicit display between end and begin does not cause an extra swap: the second frame adds
  // one, giving 2.
  EXPECT_EQ(swaps, 2);
  // Displaying a frame discards a pending error text and finishes by asking OpenGL for its own
  // error.
  rglSetError("x", "y");
  rglDisplayFrame();
  EXPECT_EQ(TakeError(), "");
  EXPECT_EQ(rec.calls.back(), Call("glGetError"));
}

TEST_F(RenderDevice, ReadBackAndAttributeGroups) {
  struct Case {
    PixelFormat format;
    int bits;
    GLenum glFormat, type;
  };
  // 16 bits select unsigned shorts, while 8 and 32 both give unsigned bytes. A format that is not
  // recognised is passed on as 0.
  const Case cases[] = {{rgbPixels, 8, GL_RGB, GL_UNSIGNED_BYTE},
                        {rgbPixels, 16, GL_RGB, GL_UNSIGNED_SHORT},
                        {rgbPixels, 32, GL_RGB, GL_UNSIGNED_BYTE},
                        {depthComponentPixels, 8, GL_DEPTH_COMPONENT, GL_UNSIGNED_BYTE},
                        {PixelFormat(0xD00), 8, 0, GL_UNSIGNED_BYTE}};
  for (const Case& c : cases) {
    rec.calls.clear();
    rglGetPixels(1, 2, 3, 4, c.format, c.bits, nullptr);
    EXPECT_EQ(rec.calls, (std::vector<GLCall>{Call("glReadPixels", {1, 2, 3, 4, double(c.glFormat),
                                                                     double(c.type)})}));
  }
  rec.calls.clear();
  // Bits are translated one by one: the two lowest stand for the accumulation and colour groups. A
  // mask with every bit set becomes OpenGL's own value for everything, and the unknown client bit
  // 0x4 becomes 0.
  rglPushAttrib(0x3);
  rglPushAttrib(0xFFFFFFFFu);
  rglPushClientAttrib(0x4);
  EXPECT_EQ(rec.calls, (std::vector<GLCall>{
                           Call("glPushAttrib", {double(GL_ACCUM_BUFFER_BIT | GL_COLOR_BUFFER_BIT)}),
                           Call("glPushAttrib", {double(GL_ALL_ATTRIB_BITS)}),
                           Call("glPushClientAttrib", {0})}));
  // Starts at a value different from the answer, so a query that writes nothing would be noticed.
  int combiners = 7;
  rec.values[GL_MAX_GENERAL_COMBINERS_NV] = {2};
  rglGetInteger(maxGeneralCombiners, combiners);
  EXPECT_EQ(combiners, 2);
}

TEST_F(RenderDevice, TheDriverConfigurationLibrary) {
  rec.strings[GL_VERSION] = "1.21 Vendor";
  rec.strings[GL_RENDERER] = "Test Renderer PCI";
  ASSERT_TRUE(Attach());
  EXPECT_TRUE(rglReadConfig());
  LuaConfig config("driver");
  ASSERT_TRUE(LuaLibMan::RegisterLibrary(config, "lualibinterface"));
  int index = 0;
  ASSERT_TRUE(config.GetInt("eCanTextureRectangle", index));
  // Scripts can use the names of the flags, which hold their index in the feature array.
  EXPECT_EQ(index, 46);
  // Both setters return the earlier value and then store the new one. Index 35 is the flag behind
  // pbufferCap and 24 the one behind registerCombinerCap, as the checks below show. The renderer
  // text is compared in lower case but the pattern is taken as written, so 'Renderer' does not
  // match.
  ASSERT_TRUE(config.RunString(
      "was = GL_setCan(35, 0) emulated = GL_setEmulated(24, 1) version = GL_getOpenGLVersion() "
      "low = GL_isRenderer('renderer') high = GL_isRenderer('Renderer')",
      false));
  // Each starts as the opposite of what is expected, so a value that was not written would fail
  // its check.
  bool was = false, emulated = true, low = false, high = true;
  double version = 0;
  ASSERT_TRUE(config.GetBool("was", was));
  EXPECT_TRUE(was);
  EXPECT_FALSE(rglCanUse(pbufferCap, false));
  ASSERT_TRUE(config.GetBool("emulated", emulated));
  EXPECT_FALSE(emulated);
  EXPECT_TRUE(rglIsEmulated(registerCombinerCap));
  ASSERT_TRUE(config.GetDouble("version", version));
  EXPECT_NEAR(version, 1.21, 1e-6);
  ASSERT_TRUE(config.GetBool("low", low));
  EXPECT_TRUE(low);
  ASSERT_TRUE(config.GetBool("high", high));
  EXPECT_FALSE(high);
  // An index outside the 48 flags is a script error and writes nothing.
  rglCan[eCanClearStencil] = true;
  EXPECT_FALSE(config.RunString("GL_setCan(48, 0)", false));
  EXPECT_FALSE(config.RunString("GL_setEmulated(-1, 1)", false));
  EXPECT_TRUE(rglCan[eCanClearStencil]);
  EXPECT_TRUE(LuaLibMan::DeRegisterLibrary(config, "lualibinterface"));
}

TEST(VR2Box, MultipliesAndCountsItsUsers) {
  // A second argument of 1 is refused and leaves no instance, while 2 is accepted.
  EXPECT_FALSE(VR2Box::Initialize(false, 1));
  EXPECT_EQ(VR2Box::s_pVR2Box, nullptr);
  ASSERT_TRUE(VR2Box::Initialize(false, 2));
  ASSERT_TRUE(VR2Box::Initialize(true, 2));
  // Two successful starts need two shutdowns. The instance survives the first and is gone after
  // the second.
  VR2Box::Shutdown();
  ASSERT_NE(VR2Box::s_pVR2Box, nullptr);
  matrix4 a = matrix4::ident, b = matrix4::ident, r;
  a.m[12] = 1, a.m[13] = 2, a.m[14] = 3;
  b.m[0] = b.m[5] = b.m[10] = 2;
  VR2Box::s_pVR2Box->Matrix4FastMultiply(r, a, matrix4::ident);
  EXPECT_EQ(r, a);
  VR2Box::s_pVR2Box->Matrix4FastMultiply(r, matrix4::ident, a);
  EXPECT_EQ(r, a);
  // The scale in b acts before the translation in a, so the translation stays 1, 2, 3. The
  // opposite order would give 2, 4, 6.
  VR2Box::s_pVR2Box->Matrix4FastMultiply(r, a, b);
  EXPECT_EQ(r.m[0], 2.0f);
  EXPECT_EQ(r.m[12], 1.0f);
  EXPECT_EQ(r.m[13], 2.0f);
  EXPECT_EQ(r.m[14], 3.0f);
  VR2Box::Shutdown();
  EXPECT_EQ(VR2Box::s_pVR2Box, nullptr);
}

TEST_F(RenderDevice, LongDriverLibraryNamesAreCut) {
  const std::string longName(5000, 'x');
  GL_setAssumedDriverDLL(longName.c_str());
  // The name is cut to its first 259 characters.
  EXPECT_EQ(std::string(GL_getAssumedDriverDLL()), longName.substr(0, 259));
  // Null stands for no name and also removes the long one, which would otherwise stay set for
  // later tests.
  GL_setAssumedDriverDLL(nullptr);
  EXPECT_STREQ(GL_getAssumedDriverDLL(), "");
}

}  // namespace
