/*
 * Runs the render texture manager against a function table whose buffer calls are replaced by
 * small lambdas, and compares the recorded calls. Each test sets the capabilities, the unit count
 * or the failing creation first, then calls initialize, which decides which of the two slots get a
 * buffer. The manager is started in the set-up and shut down afterwards. Later tests go on to draw
 * into a slot and to project a shadow map from one.
 */
#include "render/rendertexture.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "support/render/rndrecorder.h"

namespace {

// The lambdas in the table capture nothing, so the values they read and the counts they keep live
// at file scope. They outlast a test, which is why the set-up assigns them again.
std::set<unsigned int> g_caps;
unsigned int g_units = 4;
int g_failCreate = -1;  // the creation that fails (0 first), -1 none
int g_creates = 0;
// One buffer for each slot, indexed by the number of the creation. A third creation in one test
// would run past the end.
PBuffer g_buffers[2];

class RenderTextureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_caps = {pbufferCap, shadowBufferCap};
    g_units = 4;
    g_failCreate = -1;
    g_creates = 0;
    table.canUse = [](BooleanCap cap, bool) { return g_caps.count(cap) != 0; };
    table.setCanUse = [](BooleanCap cap, bool on) {
      // Requests to switch a capability on are ignored; a test grants them by filling the set
      // itself.
      if (!on) g_caps.erase(cap);
    };
    table.getNumTextureUnits = [] { return g_units; };
    table.createPbuffer = [](unsigned int w, unsigned int h, PBufferTexture kind, unsigned int depth,
                             unsigned int stencil) -> PBuffer* {
      // Recorded before the failure check, so a creation that fails still shows up in the calls.
      RndRecorder::current->calls.push_back({"createPbuffer", {double(w), double(h), double(kind), double(depth),
                                                               double(stencil)}});
      // Counted on failure too, so that g_failCreate refers to attempts and not to buffers made.
      const int n = g_creates++;
      if (n == g_failCreate) return nullptr;
      // The buffer layer limits wide buffers to 512.
      g_buffers[n] = PBuffer{int(w > 512 ? 512 : w), int(w > 512 ? 512 : h)};
      return &g_buffers[n];
    };
    ASSERT_TRUE(RenderTextureManager::startup());
  }
  void TearDown() override { RenderTextureManager::shutdown(); }

  // Must be declared before the recorder, which is constructed from it.
  rndTable table{};
  RndRecorder rec{table};
};

}  // namespace

TEST_F(RenderTextureTest, BothSlotsAreMadeWhenTheCardAllows) {
  ASSERT_TRUE(RenderTextureManager::initialize(&table));
  RenderTextureManager* m = RenderTextureManager::i();
  ASSERT_NE(m->get(RenderTextureManager::eHyperspace), nullptr);
  ASSERT_NE(m->get(RenderTextureManager::eShadow), nullptr);
  // The order matters as well as the sizes: the hyperspace buffer is made first, and the shadow
  // buffer depends on its success.
  EXPECT_EQ(rec.calls, (std::vector<RndCall>{{"createPbuffer", {512, 512, 1, 0, 1}},
                                             {"createPbuffer", {2048, 2048, 2, 16, 0}}}));
  EXPECT_EQ(m->getHyperspaceSize(), 512u);
  EXPECT_EQ(m->getShadowSize(), 512u);  // the size the buffer was given
  rec.calls.clear();
  RenderTexture* t = m->get(RenderTextureManager::eHyperspace);
  t->Apply();
  t->Bind(ePBufferColour);
  t->Unapply();
  EXPECT_EQ(m->getApplyCount(), 1u);
  EXPECT_EQ(m->getUnapplyCount(), 1u);
  EXPECT_EQ(rec.calls, (std::vector<RndCall>{{"applyContext", {}}, {"bindAsTexture", {1, 1}}, {"unapplyContext", {}}}));
}

TEST_F(RenderTextureTest, MissingBuffersLeaveTheSlotsEmpty) {
  // The shadow capability alone is not enough. Without pbufferCap no creation is even attempted,
  // which the empty call list shows.
  g_caps = {shadowBufferCap};
  RenderTextureManager::initialize(&table);
  EXPECT_EQ(RenderTextureManager::i()->get(RenderTextureManager::eHyperspace), nullptr);
  EXPECT_EQ(RenderTextureManager::i()->get(RenderTextureManager::eShadow), nullptr);
  EXPECT_TRUE(rec.calls.empty());
}

TEST_F(RenderTextureTest, AFailedFirstBufferSwitchesBuffersOffAndSkipsTheShadow) {
  g_failCreate = 0;
  RenderTextureManager::initialize(&table);
  // The failure is remembered by clearing the capability through the table, so later queries see
  // buffers as unavailable. The count of 1 shows that no second creation was tried.
  EXPECT_EQ(g_caps.count(pbufferCap), 0u);
  EXPECT_EQ(g_creates, 1);
  EXPECT_EQ(RenderTextureManager::i()->get(RenderTextureManager::eShadow), nullptr);
}

TEST_F(RenderTextureTest, TwoUnitsMakeNoShadowMap) {
  // Two units are too few for the shadow map, though the hyperspace buffer is still made. The
  // set-up's four are enough.
  g_units = 2;
  RenderTextureManager::initialize(&table);
  EXPECT_NE(RenderTextureManager::i()->get(RenderTextureManager::eHyperspace), nullptr);
  EXPECT_EQ(RenderTextureManager::i()->get(RenderTextureManager::eShadow), nullptr);
}

TEST_F(RenderTextureTest, AShadowProjectsOnItsUnitAndEndsWhereItStarted) {
  RenderTextureManager::initialize(&table);
  RenderTexture* shadow = RenderTextureManager::i()->get(RenderTextureManager::eShadow);
  ASSERT_NE(shadow, nullptr);
  rec.calls.clear();
  shadow->StartShadow(matrix4{}, 45, 1.5f, 1, 100, 2);
  // The planes are the identity, so the generated coordinates are eye positions, which the texture
  // matrix then takes into the light's view. The last matrix multiplied acts first on a
  // coordinate. Scaling by 0.5 and moving by 0.5 therefore come after the perspective and turn its
  // range of -1 to 1 into 0 to 1. Modelview mode is selected again before the bind, so later
  // matrix calls do not land on the texture matrix.
  const std::vector<RndCall> start = {{"setTextureUnit", {2}},
                                      {"setTexgenMode", {0, eyeLinearGen}},
                                      {"setTexgenMode", {1, eyeLinearGen}},
                                      {"setTexgenMode", {2, eyeLinearGen}},
                                      {"setTexgenMode", {3, eyeLinearGen}},
                                      {"setTexgenPlane", {0, 1, 1, 0, 0, 0}},
                                      {"setTexgenPlane", {1, 1, 0, 1, 0, 0}},
                                      {"setTexgenPlane", {2, 1, 0, 0, 1, 0}},
                                      {"setTexgenPlane", {3, 1, 0, 0, 0, 1}},
                                      {"setMatrixMode", {textureMatrix}},
                                      {"multTranslate", {0.5, 0.5, 0.5}},
                                      {"multScale", {0.5, 0.5, 0.5}},
                                      {"multPerspective", {45, 1.5, 1, 100}},
                                      {"multMatrix", {}},
                                      {"setMatrixMode", {modelviewMatrix}},
                                      {"bindAsTexture", {2, 0}}};
  EXPECT_EQ(rec.calls, start);
  rec.calls.clear();
  shadow->EndShadow();
  // The current unit is asked for first, so that it can be selected again at the end. The switches
  // and the texture matrix belong to a unit, so they are reset while unit 2 is selected. Adding 0
  // to 3 relies on the four texgen switches having consecutive values.
  EXPECT_EQ(rec.calls, (std::vector<RndCall>{{"getTextureUnit", {}},
                                             {"setTextureUnit", {2}},
                                             {"setCap", {texgenSCap + 0, 0}},
                                             {"setCap", {texgenSCap + 1, 0}},
                                             {"setCap", {texgenSCap + 2, 0}},
                                             {"setCap", {texgenSCap + 3, 0}},
                                             {"unbindAsTexture", {2}},
                                             {"setMatrixMode", {textureMatrix}},
                                             {"setIdentity", {}},
                                             {"setMatrixMode", {modelviewMatrix}},
                                             {"setTextureUnit", {0}}}));
}
