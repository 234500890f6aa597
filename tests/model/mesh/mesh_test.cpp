/*
 * Draws a small loaded model through a recording GL table and checks the calls that come out. The
 * fixture loads one sub-mesh with three levels, attaches an instance to it and empties the
 * recorder, so a test sees just its own draws. Line widths serve as the trace of the passes: pass
 * n sets width n and its inverse sets it back to 1. The other tests cover the instance's own
 * shader values, display lists and who deletes them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "model/loader_fixture.h"
#include "model/mesh/mesh.h"
#include "render/stateblockmanager.h"

namespace {

class Meshes : public ModelTest {
 protected:
  // A model of one sub-mesh with three levels (boxes of half size 1, 2, 3); level 0 has a
  // group of material 0 and one of material 1.
  void SetUp() override {
    ModelTest::SetUp();
    AddBlock("ship", {"base", "light", "shadowSM"});
    AddBlock("shipAdditiveLight");
    AddBlock("shipLight");
    VodModel description;
    description.materials = {{"hull", "ship", true, {}}, {"other", "missing", true, {}}};
    VodMesh level0 = BoxMesh(1.0f, 0);
    // The second group reuses the box geometry but points at material 1, whose shader "missing"
    // has no block. It is there to show that a group without a binding is skipped.
    level0.groups.push_back(BoxMesh(1.0f, 1).groups[0]);
    description.subMeshes.push_back({"Root", "", {level0, BoxMesh(2.0f), BoxMesh(3.0f)}});
    model = LoadBytes(vodBytes(description));
    ASSERT_TRUE(model) << MeshLoader::lastError();
    instance.reset(MeshInstance::create());
    instance->attachMesh(model.get());
    // Loading makes GL calls of its own; dropping them lets the tests count from zero.
    recorder.calls.clear();
  }

  void Draw(float alpha, uint32_t level = 0) {
    model->renderSubMesh(matrix4(), instance.get(), level, alpha, vector4(), 0);
  }

  ModelPtr model;
  // Declared after the model it is attached to, so it is destroyed before it.
  std::unique_ptr<MeshInstance> instance;
};

// A pass is switched off by name on the instance, not on the shared model. With "light" off, the
// widths lose their 2, 1 pair and become 1, 1, 3, 1. An unknown pass name or a material index past
// the list returns false and changes nothing.
TEST_F(Meshes, GroupsDrawEachSwitchedOnPassOfTheirBlock) {
  Draw(1.0f);
  // Each pass, then its inverse; the second group's shader was not found: it is skipped.
  EXPECT_EQ(Widths(), (std::vector<double>{1, 1, 2, 1, 3, 1}));
  EXPECT_EQ(Count("renderIndexedVertexArray"), 3);
  EXPECT_EQ(Count("setVertexColour"), 0);
  EXPECT_EQ(Calls("renderIndexedVertexArray")[0].args, (std::vector<double>{triangleList, -36}));

  recorder.calls.clear();
  EXPECT_TRUE(instance->activateBlock(0, "light", false));
  EXPECT_FALSE(instance->activateBlock(0, "glow", false));
  EXPECT_FALSE(instance->activateBlock(5, "light", false));  // past the end of the list
  EXPECT_FALSE(instance->isBlockActive(0, 1));
  Draw(1.0f);
  EXPECT_EQ(Widths(), (std::vector<double>{1, 1, 3, 1}));
}

// At 0.5 the first pass takes the alpha as it is, "light" gets 1 - 0.5^5.2, about 0.973, and
// "shadowSM" fades with black as its colour. Near zero, as at 0.002, the draw is dropped before
// any pass is set up.
TEST_F(Meshes, AlphaFadesPassesByTheirName) {
  Draw(0.002f);
  EXPECT_TRUE(Widths().empty());
  EXPECT_EQ(Count("renderIndexedVertexArray"), 0);

  Draw(0.5f);
  const std::vector<RndCall> colours = Calls("setVertexColour");
  ASSERT_EQ(colours.size(), 6u);  // set and restored per pass
  EXPECT_EQ(colours[0].args, (std::vector<double>{1, 1, 1, 0.5}));
  EXPECT_NEAR(colours[2].args[3], 1.0 - std::pow(0.5, 5.2), 1e-6);
  EXPECT_NEAR(colours[2].args[3], 0.973, 1e-3);
  EXPECT_EQ(colours[4].args, (std::vector<double>{0, 0, 0, 0.5}));
  EXPECT_EQ(colours[5].args, (std::vector<double>{1, 1, 1, 1}));
}

// Under an override the group's own binding is not needed, so two groups with two passes give four
// width pairs. The override lives in the shared manager and is lifted again before the test ends.
TEST_F(Meshes, TheOverrideBlockDrawsEveryGroup) {
  StateBlockManager::i()->setOverrideBlock(AddBlock("depth", {"a", "b"}));
  Draw(1.0f);
  // Both groups, the one without a shader too.
  EXPECT_EQ(Widths(), (std::vector<double>{1, 1, 2, 1, 1, 1, 2, 1}));
  StateBlockManager::i()->clearOverrideBlock();
}

// The sphere follows the working level: the half-size 1 box gives √3, about 1.73, and after
// drawing level 2 the half-size 3 box gives 3√3, about 5.20. A hidden mesh makes no GL calls.
TEST_F(Meshes, AMultiMeshReportsTheSphereOfTheLevelLastDrawn) {
  auto* multi = dynamic_cast<MultiMesh*>(model->getSubMesh(0));
  ASSERT_NE(multi, nullptr);
  float radius = 0;
  multi->getBoundingSphere(&radius, nullptr);
  EXPECT_NEAR(radius, std::sqrt(3.0f), 1e-5f);
  Draw(1.0f, 2);
  multi->getBoundingSphere(&radius, nullptr);
  EXPECT_NEAR(radius, 3.0f * std::sqrt(3.0f), 1e-5f);
  Draw(1.0f, 7);  // no such level: nothing drawn, the working level stays
  EXPECT_EQ(multi->getWorkingLOD(), 2u);
  multi->shown = false;
  recorder.calls.clear();
  Draw(1.0f, 1);
  EXPECT_TRUE(recorder.calls.empty());
}

// One cache slot has to reach the variable in several lists. "$fogColour" is in lists 0 and 2, in
// different spellings, but not in list 1, so the lookup must ignore case and step over a list
// without it.
TEST_F(Meshes, VariableCachesReachEveryListAndKeepTheCurrentOne) {
  AddBlock("matte", {"base"}, "", " setVertexColour $fogColour\n");
  AddBlock("matteAdditiveLight");
  AddBlock("matteLight", {"base"}, "", " setVertexColour $FOGcolour\n");
  VodModel description;
  description.materials = {{"hull", "matte", true, {}}};
  description.subMeshes.push_back({"Root", "", {BoxMesh(1.0f)}});
  ModelPtr fogged = LoadBytes(vodBytes(description));
  ASSERT_TRUE(fogged);
  MeshInstance copy;
  copy.attachMesh(fogged.get());
  // Set to something other than 0 so that the later check proves the search through the lists puts
  // the current one back.
  copy.currentList = 2;
  EXPECT_FALSE(copy.initCacheVariable(0, shaderVariableKey("$teamColour")));
  copy.updateCacheVariable(0, "anything", 8);  // nothing cached: nothing written
  // The variable exists, so it is the slot number 4 that makes this fail.
  EXPECT_FALSE(copy.initCacheVariable(4, shaderVariableKey("$fogColour")));
  EXPECT_TRUE(copy.initCacheVariable(1, shaderVariableKey("$fogcolour")));
  EXPECT_EQ(copy.currentList, 2u);
  const float fog[4] = {0.25f, 0.5f, 0.75f, 1.0f};
  copy.updateCacheVariable(1, fog, sizeof fog);
  for (uint32_t list : {0u, 2u}) {
    copy.currentList = list;
    EXPECT_EQ(std::memcmp(copy.getVariable(0)->getVar(0).value, fog, sizeof fog), 0) << list;
  }
  // The model's own values are untouched.
  EXPECT_NE(std::memcmp(fogged->getShaders(SBT_Normal)[0]->getVariables()->getVar(0).value, fog, sizeof fog), 0);
  copy.currentList = 1;
  EXPECT_EQ(copy.getBlock(0), s_blocks["matteAdditiveLight"].get());
  EXPECT_EQ(copy.getBlock(1), nullptr);
  EXPECT_EQ(copy.getVariable(1), nullptr);
}

TEST_F(Meshes, DisplayListsReplaceTheVertexArrays) {
  table.genLists = [](int) { return 40; };
  BasicMesh* level = model->getSubMesh(0, 1);
  level->createDisplayLists();
  BasicMesh::TriGroup* group = level->getTriGroup(0);
  EXPECT_EQ(group->displayList, 40);
  EXPECT_FALSE(group->vertexArray);
  EXPECT_TRUE(group->primitives[0].indices.empty());
  recorder.calls.clear();
  EXPECT_TRUE(group->apply());
  group->unapply();
  EXPECT_TRUE(recorder.calls.empty());
  Draw(1.0f, 1);
  // One group drawn in the three passes of "ship" calls its list three times.
  EXPECT_EQ(Count("callList"), 3);
}


// A group handed on (as a growing vector of groups moves them) passes its display list along:
// the list is deleted once, by its last owner.
TEST_F(Meshes, AMovedGroupHandsOnItsDisplayList) {
  recorder.calls.clear();
  {
    std::vector<BasicMesh::TriGroup> groups;
    BasicMesh::TriGroup first;
    first.displayList = 41;
    groups.push_back(std::move(first));
    for (int i = 0; i < 8; ++i) groups.emplace_back();  // reallocations move the first group
    BasicMesh::TriGroup other;
    other.displayList = 42;
    groups[1] = std::move(other);
    // Reading the moved-from groups is intended: their list number must be 0, or their destructors
    // would delete a list that now belongs to another group.
    EXPECT_EQ(first.displayList, 0);
    EXPECT_EQ(other.displayList, 0);
    EXPECT_EQ(Count("delLists"), 0);
    groups[0] = std::move(groups[1]);  // list 41 goes, 42 moves over
    EXPECT_EQ(Count("delLists"), 1);
    EXPECT_EQ(groups[0].displayList, 42);
  }
  // Lists 41 and 42 are deleted once each: 41 when it was overwritten, 42 when the vector went out
  // of scope.
  EXPECT_EQ(Count("delLists"), 2);
}

}  // namespace
