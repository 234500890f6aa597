/*
 * Submits meshes to the batcher and checks the order and number of GL calls when the batch is
 * rendered. SubmitMesh records triangle groups, Render sorts them into buckets by shader and draws
 * them pass by pass, and StartBatch empties the records for the next frame. Groups carry numbered
 * display lists, so the recorded callList arguments name the groups drawn, while line widths name
 * the passes. The batcher is a single shared object: Startup and AttachGL come before any
 * submission, and Shutdown ends the test.
 */
#include "model/mesh/meshbatcher.h"

#include <gtest/gtest.h>

#include <cmath>

#include "model/loader_fixture.h"
#include "model/mesh/basicmesh.h"
#include "model/mesh/mesh.h"
#include "render/stateblockmanager.h"

namespace {

class Batcher : public ModelTest {
 protected:
  // Materials 0 "ship" (passes base and light), 1 "innateSSLight", 2 "other"; the meshes'
  // groups draw through display lists, so each recorded callList names the group drawn.
  void SetUp() override {
    ModelTest::SetUp();
    AddBlock("ship", {"base", "light"});
    AddBlock("innateSSLight");
    AddBlock("other");
    // The loader wants each state's two light alternatives.
    for (const char* name : {"ship", "innateSSLight", "other"}) {
      AddBlock(std::string(name) + "AdditiveLight");
      AddBlock(std::string(name) + "Light");
    }
    VodModel description;
    description.materials = {{"hull", "ship", true, {}}, {"shadow", "innateSSLight", true, {}}, {"o", "other", true, {}}};
    description.subMeshes.push_back({"Root", "", {BoxMesh(1.0f)}});
    model = LoadBytes(vodBytes(description));
    ASSERT_TRUE(model) << MeshLoader::lastError();
    instance.reset(MeshInstance::create());
    instance->attachMesh(model.get());
    ASSERT_TRUE(MeshBatcher::Startup());
    // A second Startup while the batcher exists reports false, and the one already made stays in
    // use.
    EXPECT_FALSE(MeshBatcher::Startup());
    batcher = MeshBatcher::Instance();
    batcher->AttachGL(&table);
    batcher->StartBatch();
    recorder.calls.clear();
  }
  void TearDown() override {
    // The batcher goes before the meshes whose groups were submitted to it. The meshes go before
    // the base fixture is torn down, because destroying a group deletes its display list through
    // the GL table.
    MeshBatcher::Shutdown();
    EXPECT_EQ(MeshBatcher::Instance(), nullptr);
    meshes.clear();
    ModelTest::TearDown();
  }

  // A mesh of one group per material, the groups' display lists numbered from list.
  BasicMesh* Mesh(std::vector<uint32_t> materials, int list) {
    auto mesh = std::make_unique<BasicMesh>();
    for (uint32_t material : materials) {
      BasicMesh::TriGroup group;
      group.material = material;
      mesh->addTriGroup(std::move(group));
    }
    // Numbered once in place: a moved-from group would delete its list.
    for (int i = 0; i < mesh->getNumTriGroups(); ++i) mesh->getTriGroup(i)->displayList = list++;
    meshes.push_back(std::move(mesh));
    return meshes.back().get();
  }

  // The display lists drawn, in order.
  std::vector<double> Drawn() const {
    std::vector<double> out;
    for (const RndCall& call : recorder.calls)
      if (call.slot == "callList") out.push_back(call.args[0]);
    return out;
  }

  void Render() { batcher->Render(camera()); }
  // An int stands where a Camera is expected, so the reference may be passed on but not read. A
  // batcher that starts using its camera needs a real one here and in the unit test below.
  static const Camera& camera() { return *reinterpret_cast<const Camera*>(&s_cameraStandIn); }

  ModelPtr model;
  std::unique_ptr<MeshInstance> instance;
  std::vector<std::unique_ptr<BasicMesh>> meshes;
  MeshBatcher* batcher = nullptr;
  static inline int s_cameraStandIn = 0;  // the batcher never looks at its camera
};

// A pass that keeps unit 0 for a texture bound before it (a light's depth image) and binds its
// skin on unit 1: drawn batched or directly, the skin goes to unit 1 and unit 0 keeps what it had.
class SkinOnItsUnit : public ModelTest {};

TEST_F(SkinOnItsUnit, ATextureVariableIsBoundOnTheUnitItsPassSelects) {
  // The pass touches unit 0, moves to unit 1 for the skin and goes back to unit 0. A bind that
  // ignored the unit selected at that point would land on unit 0 and replace what is bound there.
  AddBlock("skinned", {"base"}, "static Texture $diffuse",
           " activeTexture 0.0\n activeTexture 1.0\n texture $diffuse\n activeTexture 0.0\n");
  AddBlock("skinnedAdditiveLight");
  AddBlock("skinnedLight");
  VodModel description;
  // Parameter value 0 is the number of the embedded texture, which the loader turns into the
  // texture itself.
  description.materials = {{"hull", "skinned", true, {IntParameter("$diffuse", 0)}}};
  description.subMeshes.push_back({"Root", "", {BoxMesh(1.0f)}});
  VodTexture skin;
  skin.name = "skin.tga";
  skin.width = skin.height = 2;
  skin.rgba.assign(16, 200);
  description.textures = {skin};
  ModelPtr model = LoadBytes(vodBytes(description));
  ASSERT_TRUE(model) << MeshLoader::lastError();
  std::unique_ptr<MeshInstance> instance(MeshInstance::create());
  instance->attachMesh(model.get());
  ASSERT_TRUE(MeshBatcher::Startup());
  MeshBatcher* batcher = MeshBatcher::Instance();
  batcher->AttachGL(&table);
  static int cameraStandIn = 0;  // the batcher never looks at its camera
  // Both ways of drawing bind variables, so both have to meet the same expectation.
  for (const bool batched : {true, false}) {
    SCOPED_TRACE(batched ? "batched" : "direct");
    recorder.calls.clear();
    if (batched) {
      batcher->StartBatch();
      batcher->SubmitMesh(model->getSubMesh(0), instance.get(), matrix4(), 1.0f, false);
      batcher->Render(*reinterpret_cast<const Camera*>(&cameraStandIn));
    } else {
      model->getSubMesh(0)->render(instance.get(), Mesh::LockDefault, 0, 1.0f, vector4(1.0f, 1.0f, 1.0f, 1.0f));
    }
    // The unit active at each bind, and the unit left active.
    std::vector<double> units;
    double unit = 0;
    // Replays the calls, following the active unit, and notes it at each bind. One bind on unit 1
    // and a final unit of 0 is the whole result wanted.
    for (const RndCall& call : recorder.calls) {
      if (call.slot == "setTextureUnit") unit = call.args.at(0);
      if (call.slot == "bindTexture") units.push_back(unit);
    }
    EXPECT_EQ(units, (std::vector<double>{1}));
    EXPECT_EQ(unit, 0);
  }
  // The checks after Startup are EXPECTs, so a failure still reaches this line and no batcher is
  // left over for the next test.
  MeshBatcher::Shutdown();
}

// Two ship groups share one setup per pass instead of being set up again for each mesh. The group
// of material 1 has list 11, and that number must not show up among the lists drawn.
TEST_F(Batcher, EachPassIsSetUpOnceAndTheShadowLightStateNeverDrawn) {
  BasicMesh* a = Mesh({0, 1}, 10);
  BasicMesh* b = Mesh({0}, 20);
  batcher->SubmitMesh(a, instance.get(), matrix4(), 1.0f, false);
  batcher->SubmitMesh(b, instance.get(), matrix4(), 1.0f, false);
  Render();
  // Pass 1, both ship groups, its inverse; pass 2 likewise. List 11 ("innateSSLight") never.
  EXPECT_EQ(Widths(), (std::vector<double>{1, 1, 2, 1}));
  EXPECT_EQ(Drawn(), (std::vector<double>{10, 20, 10, 20}));
  const MeshBatcher::Stats& stats = batcher->GetStats();
  EXPECT_EQ(stats.shaders, 1u);
  EXPECT_EQ(stats.passes, 2u);
  // Counted once per pass: one material in two passes. The groups count the same way, two groups
  // in two passes giving 4, and every one of those draws has its own matrix push, multiply and
  // pop.
  EXPECT_EQ(stats.mats, 2u);
  EXPECT_EQ(stats.trigroups, 4u);
  EXPECT_EQ(Count("pushMatrix"), 4);
  EXPECT_EQ(Count("multMatrix"), 4);
  EXPECT_EQ(Count("popMatrix"), 4);

  // Rendering does not empty the batch; StartBatch does.
  recorder.calls.clear();
  Render();
  EXPECT_EQ(Drawn().size(), 4u);
  batcher->StartBatch();
  recorder.calls.clear();
  Render();
  EXPECT_TRUE(recorder.calls.empty());
}

// The same group recorded twice in a row needs its arrays bound once; the second draw just changes
// the matrix. That is why applies and appliesAvoided are 1 each, though multMatrix is called
// twice.
TEST_F(Batcher, ASecondSubmissionOfOneGroupReusesItsBinding) {
  BasicMesh* a = Mesh({0}, 10);
  batcher->SubmitMesh(a, instance.get(), matrix4(), 1.0f, false);
  batcher->SubmitMesh(a, instance.get(), matrix4(), 1.0f, false);
  // Switched off after both submissions, which shows that the instance's pass switches are read
  // while rendering and not when the mesh is recorded.
  ASSERT_TRUE(instance->activateBlock(0, "light", false));
  Render();
  EXPECT_EQ(batcher->GetStats().applies, 1u);
  EXPECT_EQ(batcher->GetStats().appliesAvoided, 1u);
  EXPECT_EQ(Count("multMatrix"), 2);
  // The switched-off pass is set up but draws no record.
  EXPECT_EQ(Widths(), (std::vector<double>{1, 1, 2, 1}));
  EXPECT_EQ(Drawn(), (std::vector<double>{10, 10}));
  batcher->ClearStats();
  EXPECT_EQ(batcher->GetStats().applies, 0u);
}

// The goblin is submitted first and still comes last within each pass. The split is made inside a
// pass, not over the whole batch, so the sequence 10, 20, 30 appears twice.
TEST_F(Batcher, GoblinsDrawAfterTheOrdinaryRecordsOfEveryPass) {
  batcher->SubmitMesh(Mesh({0}, 30), instance.get(), matrix4(), 1.0f, true);
  batcher->SubmitMesh(Mesh({0}, 10), instance.get(), matrix4(), 1.0f, false);
  batcher->SubmitMesh(Mesh({0}, 20), instance.get(), matrix4(), 1.0f, false);
  Render();
  EXPECT_EQ(Drawn(), (std::vector<double>{10, 20, 30, 10, 20, 30}));
}

// Full alpha makes no colour calls at all. At 0.5 the batcher must match the direct draw: 0.5 for
// "base" and 1 - 0.5^5.2, about 0.973, for "light", with white put back after each pass.
TEST_F(Batcher, FadeSetsTheVertexAlphaByPassName) {
  batcher->SubmitMesh(Mesh({0}, 10), instance.get(), matrix4(), 1.0f, false);
  Render();
  EXPECT_EQ(Count("setVertexColour"), 0);

  batcher->StartBatch();
  recorder.calls.clear();
  batcher->SubmitMesh(Mesh({0}, 10), instance.get(), matrix4(), 0.5f, false);
  Render();
  const std::vector<RndCall> colours = Calls("setVertexColour");
  ASSERT_EQ(colours.size(), 4u);  // set and put back in each pass
  EXPECT_EQ(colours[0].args, (std::vector<double>{1, 1, 1, 0.5}));
  EXPECT_EQ(colours[1].args, (std::vector<double>{1, 1, 1, 1}));
  EXPECT_NEAR(colours[2].args[3], 1.0 - std::pow(0.5, 5.2), 1e-6);
}

// With an override the materials no longer separate the groups. List 11 is drawn here too,
// although its own shader keeps it out of an ordinary batch.
TEST_F(Batcher, UnderAnOverrideEveryGroupSharesOneBucket) {
  StateBlockManager::i()->setOverrideBlock(AddBlock("depth", {"a"}));
  batcher->SubmitMesh(Mesh({0, 1, 2}, 10), instance.get(), matrix4(), 1.0f, false);
  Render();
  StateBlockManager::i()->clearOverrideBlock();
  EXPECT_EQ(batcher->GetStats().shaders, 1u);
  EXPECT_EQ(batcher->GetStats().mats, 1u);
  EXPECT_EQ(Drawn(), (std::vector<double>{10, 11, 12}));
}

// Comparing the complete call logs, not just the lists drawn, also catches state changes that
// depend on which mesh was submitted first.
TEST_F(Batcher, BucketsAreVisitedInOneOrderWhateverTheSubmissionOrder) {
  BasicMesh* ship = Mesh({0}, 10);
  BasicMesh* other = Mesh({2}, 20);
  batcher->SubmitMesh(ship, instance.get(), matrix4(), 1.0f, false);
  batcher->SubmitMesh(other, instance.get(), matrix4(), 1.0f, false);
  Render();
  const std::vector<RndCall> first = recorder.calls;

  batcher->StartBatch();
  recorder.calls.clear();
  batcher->SubmitMesh(other, instance.get(), matrix4(), 1.0f, false);
  batcher->SubmitMesh(ship, instance.get(), matrix4(), 1.0f, false);
  Render();
  EXPECT_EQ(recorder.calls, first);
}

// A block holds 1024 records, so the 1025th opens a second one. StartBatch drops the records but
// keeps both blocks and the peak.
TEST_F(Batcher, RecordsBeyondABlockTakeASecondOneThatStaysForReuse) {
  BasicMesh* a = Mesh({0}, 10);
  for (int i = 0; i < 1024; ++i) batcher->SubmitMesh(a, instance.get(), matrix4(), 1.0f, false);
  EXPECT_EQ(batcher->GetRecordBlocks(), 1u);
  batcher->SubmitMesh(a, instance.get(), matrix4(), 1.0f, false);
  EXPECT_EQ(batcher->GetRecordBlocks(), 2u);
  EXPECT_EQ(batcher->GetRecordPeak(), 1025u);
  batcher->StartBatch();
  for (int i = 0; i < 10; ++i) batcher->SubmitMesh(a, instance.get(), matrix4(), 1.0f, false);
  EXPECT_EQ(batcher->GetRecordBlocks(), 2u);
  EXPECT_EQ(batcher->GetRecordPeak(), 1025u);
  Render();
  // Ten new records in two passes give 20, so none of the 1025 earlier records was drawn again.
  EXPECT_EQ(batcher->GetStats().trigroups, 20u);
}

// Three ways to have nothing to draw: no mesh, a material number past the instance's list, and no
// instance to look the material up in. All three are ignored at submission or rendering and leave
// no bucket behind.
TEST_F(Batcher, NothingIsRecordedWithoutAMeshOrARenderState) {
  batcher->SubmitMesh(static_cast<BasicMesh*>(nullptr), instance.get(), matrix4(), 1.0f, false);
  batcher->SubmitMesh(Mesh({7}, 10), instance.get(), matrix4(), 1.0f, false);  // no such material
  batcher->SubmitMesh(Mesh({0}, 20), nullptr, matrix4(), 1.0f, false);
  Render();
  EXPECT_TRUE(recorder.calls.empty());
  EXPECT_EQ(batcher->GetStats().shaders, 0u);
}

}  // namespace
