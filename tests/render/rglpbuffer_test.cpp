/*
 * Checks pixel buffers without a real display: hooks stand in for the window system and log what
 * is asked of them, while rec keeps the OpenGL calls. A buffer is created, applied to draw into
 * it, unapplied to copy its picture into textures and return to the caller's context, then bound
 * or destroyed. The two logs are separate, so a test shows the order within each but not between
 * them. The last test runs the render texture manager on the same hooks.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/cmdline.h"
#include "render/rendertexture.h"
#include "render/rgldevice.h"
#include "render_fixture.h"

namespace {

// The display's side, faked: surfaces are numbered windows and contexts; what the pixel
// buffers ask of the display is kept as text.
struct FakeDisplay {
  std::vector<std::string> events;
  // Only the addresses of these elements matter, as handles. Index 0 is the caller's own surface
  // and made counts up from there without going back on destruction, so one test can create at
  // most three surfaces.
  int windows[4] = {};
  int contexts[4] = {};
  int made = 0;
  bool failCreate = false;
  bool failMakeCurrent = false;
  PBufferSurface current;
  unsigned int depthBits = 0, stencilBits = 0;
  bool colour8 = false;

  // Surfaces are told apart by context alone; a null context reads as none.
  std::string name(const PBufferSurface& s) const {
    for (int i = 0; i < 4; ++i)
      if (s.context == &contexts[i]) return "surface" + std::to_string(i);
    return s.context == nullptr ? "none" : "?";
  }
};
// The hooks are lambdas that capture nothing, so they reach the running test's display through
// this pointer.
FakeDisplay* fake = nullptr;

DisplayForTests fakeHooks() {
  DisplayForTests h{};
  h.createSurface = [](int w, int height, unsigned int depth, unsigned int stencil, bool colour8,
                       PBufferSurface& out) {
    // Logged before the failure check, so refused attempts show up in events too.
    fake->events.push_back("create " + std::to_string(w) + "x" + std::to_string(height));
    fake->depthBits = depth;
    fake->stencilBits = stencil;
    fake->colour8 = colour8;
    if (fake->failCreate) return false;
    // Counted only on success, and raised before use, so the first buffer is surface1.
    const int n = ++fake->made;
    out.window = &fake->windows[n];
    out.context = &fake->contexts[n];
    return true;
  };
  h.currentSurface = [] { return fake->current; };
  h.makeCurrent = [](const PBufferSurface& s) {
    fake->events.push_back("current " + fake->name(s));
    // A refused switch leaves current untouched, which lets a test see that the old context is
    // kept.
    if (fake->failMakeCurrent) return false;
    fake->current = s;
    return true;
  };
  h.swapSurface = [](const PBufferSurface& s) { fake->events.push_back("swap " + fake->name(s)); };
  h.destroySurface = [](const PBufferSurface& s) {
    fake->events.push_back("destroy " + fake->name(s));
    // Destroying leaves nothing current, whichever surface it was, so the caller's context comes
    // back only if the tested code asks for it.
    fake->current = PBufferSurface{};
  };
  return h;
}

class PbufferTest : public RenderUnitsTest {
 protected:
  void SetUp() override {
    RenderUnitsTest::SetUp();
    CmdLine::Setup(0, nullptr);
    // With both off, a buffer's picture reaches its textures by copying, the path most tests here
    // follow.
    rglCan[eCanRenderToTexture] = rglCan[eCanRenderToDepthTexture] = false;
    rglSetDefaultCaps();
    fake = &display;
    display.current.window = &display.windows[0];
    display.current.context = &display.contexts[0];
    const DisplayForTests fakes = fakeHooks();
    rglSetDisplayForTests(&fakes);
    rec.calls.clear();
  }
  void TearDown() override {
    // The hooks go before fake is cleared, since they dereference it.
    rglSetDisplayForTests(nullptr);
    fake = nullptr;
    CmdLine::Setup(0, nullptr);
  }

  FakeDisplay display;
};

TEST_F(PbufferTest, WideBuffersAreCutTo512Square) {
  struct Case {
    unsigned int w, h;
    // The width alone decides. 1024x256 becomes 512x512, so its height even grows, while 256x1024
    // keeps its height and a width of exactly 512 passes unchanged.
    int wantW, wantH;
  } cases[] = {{1024, 256, 512, 512}, {256, 1024, 256, 1024}, {512, 64, 512, 64}};
  for (const Case& c : cases) {
    PBuffer* b = rglCreatePbuffer(c.w, c.h, ePBufferColour, 0, 0);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->width, c.wantW) << c.w << "x" << c.h;
    EXPECT_EQ(b->height, c.wantH) << c.w << "x" << c.h;
    EXPECT_EQ(display.events.back(), "create " + std::to_string(c.wantW) + "x" + std::to_string(c.wantH));
    rglDestroyPbuffer(b);
  }
}

TEST_F(PbufferTest, OnlyAColourOnlyBufferAsksForEightBitChannels) {
  PBuffer* colour = rglCreatePbuffer(64, 64, ePBufferColour, 0, 1);
  ASSERT_NE(colour, nullptr);
  EXPECT_TRUE(display.colour8);
  EXPECT_EQ(display.stencilBits, 1u);
  EXPECT_NE(colour->colourTexture, 0u);
  EXPECT_EQ(colour->depthTexture, 0u);
  PBuffer* both = rglCreatePbuffer(64, 64, PBufferTexture(ePBufferColour | ePBufferDepth), 16, 0);
  ASSERT_NE(both, nullptr);
  // Each creation overwrites these fields, so they now describe the second buffer, which has depth
  // as well as colour.
  EXPECT_FALSE(display.colour8);
  EXPECT_EQ(display.depthBits, 16u);
  EXPECT_NE(both->colourTexture, 0u);
  EXPECT_NE(both->depthTexture, 0u);
  // The depth texture compares against the r coordinate and holds 16 bits.
  const auto params = rec.Calls("glTexParameteri");
  EXPECT_NE(std::find(params.begin(), params.end(),
                      Call("glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_R_TO_TEXTURE})),
            params.end());
  EXPECT_EQ(rec.Calls("glTexImage2D").back().args[2], GL_DEPTH_COMPONENT16);
  rglDestroyPbuffer(colour);
  rglDestroyPbuffer(both);
}

TEST_F(PbufferTest, WithoutTheCapabilityEveryOperationRefuses) {
  // Made while the capability is still on, so that the refusals below are tested with a real
  // buffer.
  PBuffer* b = rglCreatePbuffer(64, 64, ePBufferColour, 0, 0);
  ASSERT_NE(b, nullptr);
  rglCan[eCanPbuffer] = false;
  rec.calls.clear();
  display.events.clear();
  EXPECT_EQ(rglCreatePbuffer(64, 64, ePBufferColour, 0, 0), nullptr);
  EXPECT_FALSE(rglApplyContext(&b));
  EXPECT_FALSE(rglUnapplyContext(b));
  EXPECT_FALSE(rglBindAsTexture(*b, ePBufferColour, false));
  EXPECT_TRUE(rec.calls.empty());
  EXPECT_TRUE(display.events.empty());
  rglDestroyPbuffer(b);
}

TEST_F(PbufferTest, ApplyAndUnapplySwitchContextsCopyAndResendTheRecord) {
  PBuffer* b = rglCreatePbuffer(128, 64, PBufferTexture(ePBufferColour | ePBufferDepth), 16, 0);
  ASSERT_NE(b, nullptr);
  rec.calls.clear();
  display.events.clear();
  ASSERT_TRUE(rglApplyContext(&b));
  EXPECT_EQ(display.events, (std::vector<std::string>{"current surface1"}));
  EXPECT_EQ(rec.calls.front(), Call("glFlush"));
  // glClearColor serves as the sign that the record was sent: one call means it went out once. The
  // new context doesn't share the caller's state, so each switch needs it.
  EXPECT_EQ(rec.Count("glClearColor"), 1);  // the record was re-sent
  EXPECT_EQ(rec.Calls("glViewport").back(), Call("glViewport", {0, 0, 128, 64}));
  EXPECT_EQ(rec.Calls("glDrawBuffer"), (std::vector<GLCall>{Call("glDrawBuffer", {GL_BACK})}));

  rec.calls.clear();
  display.events.clear();
  ASSERT_TRUE(rglUnapplyContext(b));
  // The buffer is swapped while its own context is current, and only then does the caller's
  // return. The colour copy comes before the depth copy, both at the full 128x64.
  EXPECT_EQ(display.events,
            (std::vector<std::string>{"swap surface1", "current surface0"}));
  EXPECT_EQ(rec.Calls("glCopyTexImage2D"),
            (std::vector<GLCall>{Call("glCopyTexImage2D", {GL_TEXTURE_2D, 0, GL_RGBA8, 0, 0, 128, 64, 0}),
                                 Call("glCopyTexImage2D", {GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, 0, 0, 128, 64, 0})}));
  EXPECT_EQ(rec.Count("glClearColor"), 1);
  rglDestroyPbuffer(b);
}

TEST_F(PbufferTest, WithNoStateReapplyTheyOnlySwitchContexts) {
  // The first entry is the program name. TearDown sets up an empty command line again, so the
  // option doesn't reach the next test.
  static const char* const argv[] = {"vr2", "-noStateReapply"};
  CmdLine::Setup(2, argv);
  PBuffer* b = rglCreatePbuffer(64, 64, ePBufferColour, 0, 0);
  ASSERT_NE(b, nullptr);
  rec.calls.clear();
  display.events.clear();
  ASSERT_TRUE(rglApplyContext(&b));
  ASSERT_TRUE(rglUnapplyContext(b));
  // The option drops more than the record: there is no swap and no texture copy either.
  EXPECT_EQ(display.events, (std::vector<std::string>{"current surface1", "current surface0"}));
  EXPECT_EQ(rec.Count("glClearColor"), 0);
  EXPECT_EQ(rec.Count("glViewport"), 0);
  EXPECT_EQ(rec.Count("glCopyTexImage2D"), 0);
  rglDestroyPbuffer(b);
}

TEST_F(PbufferTest, AFailedSwitchAnswersFalseAndKeepsTheContext) {
  PBuffer* b = rglCreatePbuffer(64, 64, ePBufferColour, 0, 0);
  ASSERT_NE(b, nullptr);
  display.failMakeCurrent = true;
  EXPECT_FALSE(rglApplyContext(&b));
  EXPECT_EQ(display.name(display.current), "surface0");
  // Switched back on so that only the creation fails in the next step.
  display.failMakeCurrent = false;
  display.failCreate = true;
  const unsigned long texturesBefore = rec.lastTextureName;
  EXPECT_EQ(rglCreatePbuffer(64, 64, ePBufferColour, 0, 0), nullptr);
  // No texture name was used up, so the surface is tried before any texture is made.
  EXPECT_EQ(rec.lastTextureName, texturesBefore);
  EXPECT_EQ(display.name(display.current), "surface0");
  rglDestroyPbuffer(b);
}

TEST_F(PbufferTest, BindingTheColourTextureSaysTheCopyIsWhatBinds) {
  PBuffer* b = rglCreatePbuffer(64, 64, PBufferTexture(ePBufferColour | ePBufferDepth), 16, 0);
  ASSERT_NE(b, nullptr);
  rec.calls.clear();
  // False means that an ordinary texture holding the copy was bound. The last argument picks the
  // depth comparison: true turns it off, so the shader stage reads plain depth, and false compares
  // against r.
  EXPECT_FALSE(rglBindAsTexture(*b, ePBufferColour, false));
  EXPECT_EQ(rec.Calls("glBindTexture"),
            (std::vector<GLCall>{Call("glBindTexture", {GL_TEXTURE_2D, 0}),
                                 Call("glBindTexture", {GL_TEXTURE_2D, double(b->colourTexture)})}));
  rec.calls.clear();
  EXPECT_FALSE(rglBindAsTexture(*b, ePBufferDepth, true));
  EXPECT_EQ(rec.Calls("glTexParameteri"),
            (std::vector<GLCall>{Call("glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_NONE})}));
  rglCan[eCanRenderToDepthTexture] = true;
  EXPECT_TRUE(rglBindAsTexture(*b, ePBufferDepth, false));
  EXPECT_EQ(rec.Calls("glTexParameteri").back(),
            Call("glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_R_TO_TEXTURE}));
  // The death test runs its statement in a child process, so b is still there to destroy
  // afterwards.
  EXPECT_DEATH(rglBindAsTexture(*b, PBufferTexture(3), false), "unknown pbuffer buffer");
  rglDestroyPbuffer(b);
}

TEST_F(PbufferTest, DestroyingDeletesTexturesAndPutsTheCallersContextBack) {
  PBuffer* b = rglCreatePbuffer(64, 64, PBufferTexture(ePBufferColour | ePBufferDepth), 16, 0);
  ASSERT_NE(b, nullptr);
  // Read before the buffer is destroyed, since b can't be used after that. The cast avoids a
  // narrowing conversion inside the braces of Call.
  const double colour = double(b->colourTexture), depth = double(b->depthTexture);
  rec.calls.clear();
  display.events.clear();
  rglDestroyPbuffer(b);
  EXPECT_EQ(rec.Calls("glDeleteTextures"),
            (std::vector<GLCall>{Call("glDeleteTextures", {colour}), Call("glDeleteTextures", {depth})}));
  // The fake leaves nothing current after a destroy, so the second event is the code's own return
  // to the caller's surface.
  EXPECT_EQ(display.events, (std::vector<std::string>{"destroy surface1", "current surface0"}));
  rglDestroyPbuffer(nullptr);
}

TEST_F(PbufferTest, RenderTexturesAreMadeOfRealPixelBuffers) {
  rndTable table{};
  ASSERT_TRUE(setupFunctionTable(&table));
  ASSERT_TRUE(RenderTextureManager::startup());
  ASSERT_TRUE(RenderTextureManager::initialize(&table));
  RenderTextureManager* m = RenderTextureManager::i();
  ASSERT_NE(m->get(RenderTextureManager::eShadow), nullptr);
  // The size follows the buffer: both creations logged below are 512x512.
  EXPECT_EQ(m->getShadowSize(), 512u);
  EXPECT_NE(m->get(RenderTextureManager::eShadow)->getBuffer()->depthTexture, 0u);
  EXPECT_EQ(display.events, (std::vector<std::string>{"create 512x512", "create 512x512"}));
  RenderTextureManager::shutdown();

  // A display that cannot make the first buffer switches pixel buffers off for the run.
  display.failCreate = true;
  display.events.clear();
  ASSERT_TRUE(RenderTextureManager::startup());
  // Initialising still succeeds when a buffer can't be made; the missing texture shows only as a
  // null from get.
  ASSERT_TRUE(RenderTextureManager::initialize(&table));
  EXPECT_EQ(RenderTextureManager::i()->get(RenderTextureManager::eHyperspace), nullptr);
  EXPECT_FALSE(rglCan[eCanPbuffer]);
  // One attempt instead of two: once the first creation fails, eCanPbuffer is off and the display
  // isn't asked again.
  EXPECT_EQ(display.events, (std::vector<std::string>{"create 512x512"}));
  RenderTextureManager::shutdown();
}

}  // namespace
