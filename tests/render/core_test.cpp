/*
 * Checks which defaults textures take, how the inventory deletes its elements, in what order the
 * renderer's modules start and stop, and how Constructor is remade. Destructors and up-call hooks
 * append to the shared order list, so a test using it clears it first. Hooks stay installed until
 * replaced, which is why the tests end by setting an empty set.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/core.h"
#include "render/texregistry.h"
#include "render/upcalls.h"
#include "texture_fixture.h"

namespace {

std::vector<std::string> order;

TEST_F(TextureTest, NewTexturesTakeTheDefaultsOfTheirTime) {
  // Makes a fresh texture and reads the calls its construction recorded. Clearing them keeps at(0)
  // in the next run from finding this texture's values.
  auto sampling = [&] {
    Texture texture(0, texture2DTarget);
    const std::vector<RndCall> filter = Calls("setTextureFilter"), aniso = Calls("setTextureAnisotropy");
    recorder.calls.clear();
    return std::vector<double>{filter.at(0).args.at(0), filter.at(0).args.at(1), aniso.at(0).args.at(0)};
  };
  EXPECT_EQ(sampling(), (std::vector<double>{nearestMipNearestFilter, nearestFilter, 0}));
  // The game renderer's start-up over the program's table, then back to the recorder.
  ASSERT_TRUE(renderCoreStartup());
  Core::setTable(&table);
  EXPECT_EQ(sampling(), (std::vector<double>{linearMipLinearFilter, linearFilter, 4}));
}

struct Noted : Core {
  explicit Noted(std::string name) : name(std::move(name)) {}
  // Writes the name on deletion, so order shows the sequence in which the inventory destroys its
  // elements.
  ~Noted() override { order.push_back(name); }
  std::string name;
};

TEST(CoreInventory, ReleasesEveryElementOnceNewestFirstSkippingNull) {
  order.clear();
  {
    CoreInventory inventory;
    inventory.add(new Noted("a"));
    inventory.add(nullptr);
    inventory.add(new Noted("b"));
    inventory.add(new Noted("c"));
  }
  EXPECT_EQ(order, (std::vector<std::string>{"c", "b", "a"}));
}

TEST(CoreStartup, StartsAndStopsTheModulesInOrder) {
  order.clear();
  RenderUpCalls hooks;
  // Answers false while fontShutdown answers true, so each result below can be traced to its own
  // hook.
  hooks.fontStartup = [] {
    order.push_back(TextureRegistry::existing() ? "font after registry" : "font before registry");
    return false;
  };
  hooks.fontShutdown = [] {
    order.push_back(TextureRegistry::existing() ? "font, registry up" : "font, registry down");
    return true;
  };
  hooks.releaseDraw = [] { order.push_back("draw"); };
  hooks.clearMaterialModifiers = [] { order.push_back("materials"); };
  hooks.clearGeometryModifiers = [] { order.push_back("geometry"); };
  setRenderUpCalls(hooks);
  EXPECT_FALSE(Core::startup());  // the font system's answer
  EXPECT_TRUE(Core::shutdown());
  setRenderUpCalls({});
  EXPECT_EQ(TextureRegistry::existing(), nullptr);
  EXPECT_EQ(order, (std::vector<std::string>{"font after registry", "draw", "materials", "geometry",
                                             "font, registry up"}));
}

TEST(Constructor, IsRemadeAfterReleaseAndMakesThroughTheModelLayer) {
  Constructor* first = Constructor::getInstance();
  EXPECT_EQ(Constructor::getInstance(), first);
  EXPECT_EQ(first->createMaterial(), nullptr);  // nothing registered
  EXPECT_TRUE(Constructor_releaseInstance());
  // Static, so the lambda can count without a capture.
  static int made = 0;
  RenderUpCalls makers;
  makers.makeMaterial = [] {
    ++made;
    // The cast gives the lambda the return type Material*; a bare nullptr would make it
    // std::nullptr_t.
    return static_cast<Material*>(nullptr);
  };
  setRenderUpCalls(makers);
  // Compared with null and not with first, since the new object may be given the released one's
  // address.
  ASSERT_NE(Constructor::getInstance(), nullptr);
  Constructor::getInstance()->createMaterial();
  EXPECT_EQ(made, 1);
  setRenderUpCalls({});
  Constructor_releaseInstance();
}

}  // namespace
