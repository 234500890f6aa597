/*
 * Checks the store that holds one object's shader variables: its typed setters, the checksum over
 * its textures, the pool it is allocated from and its limit of 24 variables. Names are turned into
 * keys that ignore case, and a variable's index follows the order of adding.
 * CompoundStateBlockInstance fills such a store from the variables of a compound block, which is
 * where the limit takes effect.
 */
#include "render/statevarinstance.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "render/texture.h"
#include "stateblock_fixture.h"
#include "support/report_capture.h"

namespace {

class InstanceTest : public StateBlockTest {
 protected:
  void SetUp() override {
    StateBlockTest::SetUp();
    // Distinct texture names, as a context hands them out.
    table.genTextures = [](int n, unsigned long* names) {
      // Static, so the count goes on from test to test and no texture name is handed out twice.
      static unsigned long next = 0;
      for (int i = 0; i < n; ++i) names[i] = ++next;
    };
  }
  uint32_t Key(const char* name) { return StateBlockManager::i()->getVariableKey(name); }
};

}  // namespace

TEST_F(InstanceTest, TypedSettersKeepToTheirTypes) {
  StateVariableInstance store;
  store.addVariable("$Tint", eStateVarColour);
  store.addVariable("$skin", eStateVarTexture);
  // The first type wins: $tint remains a colour, as the vector4 accepted further down shows.
  store.addVariable("$TINT", eStateVarFloat);  // the same key: nothing added
  EXPECT_EQ(store.getCount(), 2u);
  EXPECT_EQ(store.findVariable("$tint"), 0);
  EXPECT_EQ(store.findVariable(Key("$SKIN")), 1);
  EXPECT_EQ(store.findVariable("$none"), -1);

  Texture a(0, texture2DTarget);
  EXPECT_TRUE(store.setVariable(Key("$skin"), &a));
  // Kept to show that neither setting a colour nor a refused texture changes the checksum.
  const uint32_t crc = store.getTextureCRC();
  EXPECT_NE(crc, 0u);
  EXPECT_TRUE(store.setVariable(Key("$tint"), vector4{1, 0.5f, 0, 1}));
  EXPECT_FALSE(store.setVariable(Key("$tint"), &a));
  EXPECT_EQ(store.getTextureCRC(), crc);
  EXPECT_FALSE(store.setVariable(Key("$skin"), vector4{}));
  EXPECT_FALSE(store.setVariable(Key("$none"), vector4{}));
  const Texture* got = nullptr;
  EXPECT_TRUE(store.getVariable(Key("$skin"), got));
  EXPECT_EQ(got, &a);
  // A read of the wrong type fails and leaves the output as it was, so got still points to a.
  EXPECT_FALSE(store.getVariable(Key("$tint"), got));
  EXPECT_EQ(got, &a);

  const float tint[4] = {0.25f, 0.5f, 0.75f, 1.0f};
  // Two variables have indexes 0 and 1, so 2 is just past the end and is refused.
  EXPECT_FALSE(store.setVariableData(2, tint));
  EXPECT_TRUE(store.setVariableData(0, tint));
  StateVariableInstance copy(store);
  EXPECT_EQ(copy.getCount(), 2u);
  EXPECT_EQ(copy.getTextureCRC(), crc);
  EXPECT_EQ(std::memcmp(copy.getVar(0).value, store.getVar(0).value, 16), 0);
}

TEST_F(InstanceTest, TheChecksumFollowsTexturesAndTheirOrder) {
  Texture a(0, texture2DTarget), b(0, texture2DTarget);
  // Puts a float between the two textures and sets them in both ways: by key with the texture
  // pointer itself, and by name with the address of the pointer.
  auto make = [&](const Texture* first, const Texture* second) {
    auto store = std::make_unique<StateVariableInstance>();
    store->addVariable("$one", eStateVarTexture);
    store->addVariable("$fade", eStateVarFloat);
    store->addVariable("$two", eStateVarTexture);
    store->setVariable(Key("$one"), first);
    store->setVariable("$two", &second);
    return store;
  };
  // ab and ab2 are separate stores with equal contents, so equal checksums show that the store's
  // own address plays no part. ba swaps the textures and must differ.
  auto ab = make(&a, &b), ab2 = make(&a, &b), ba = make(&b, &a);
  EXPECT_EQ(ab->getTextureCRC(), ab2->getTextureCRC());
  EXPECT_NE(ab->getTextureCRC(), ba->getTextureCRC());
  StateVariableInstance none;
  none.addVariable("$fade", eStateVarFloat);
  // With no texture variables the checksum is 0, even after an explicit update.
  none.updateTextureCRC();
  EXPECT_EQ(none.getTextureCRC(), 0u);
}

TEST_F(InstanceTest, ThePoolAddsABlockWhenAThousandAreInUse) {
  std::vector<StateVariableInstance*> stores;
  // The counts cover the whole process, so this needs every store from earlier tests to be
  // deleted. A block holds 1000 stores, and the 1001st brings in a second one.
  for (int i = 0; i < 1000; ++i) stores.push_back(new StateVariableInstance());
  EXPECT_EQ(StateVariableInstance::poolLiveCount(), 1000);
  EXPECT_EQ(StateVariableInstance::poolBlockCount(), 1u);
  stores.push_back(new StateVariableInstance());
  ASSERT_NE(stores.back(), nullptr);
  EXPECT_EQ(StateVariableInstance::poolBlockCount(), 2u);
  for (StateVariableInstance* s : stores) delete s;
  EXPECT_EQ(StateVariableInstance::poolLiveCount(), 0);
}

TEST_F(InstanceTest, ATwentyFifthVariableIsRefusedAndItsBlockCannotBeBound) {
  std::string text = "simple p() {\n";
  // Twenty-five different names, $v0 to $v24. The compound block holds them all; the store refuses
  // the last.
  for (int i = 0; i < 25; ++i) text += " alphaRef $v" + std::to_string(i) + "\n";
  text += "}\ncompound c() { addPass p }\n";
  auto c = Compound(text, "c");
  ASSERT_EQ(c->getVariables().size(), 25u);
  vr2test::ReportCapture reports;
  CompoundStateBlockInstance instance(c.get());
  // A constructor cannot return failure, so callers see it as null variables. The partly filled
  // store has gone back to the pool, as the live count of 0 confirms.
  EXPECT_EQ(instance.getVariables(), nullptr);
  EXPECT_TRUE(reports.contains("'$v24' is refused, an object holds at most 24 variables"));
  EXPECT_TRUE(reports.contains("State block 'c' has more variables than an object can hold"));
  EXPECT_EQ(StateVariableInstance::poolLiveCount(), 0);
}
