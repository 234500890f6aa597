/*
 * Checks that decal reference meshes enter a registry under a name built from model, joint, mesh
 * and checksum, and leave it when released or destroyed. The loading tests write a model, load it
 * through a SobStatic and look at both the joints and the registry. The fixture installs the hook
 * that performs the loading, and needs the registry started first. The last test works on bare
 * meshes, with no model behind them.
 */
#include "game/shipfx/decalrefmeshregistry.h"

#include <gtest/gtest.h>

#include <string>

#include "game/world/sob/sobstatic.h"
#include "game/world/sob/staticmodel_fixture.h"
#include "game/world/upcalls.h"
#include "model/hierarchy/decalrefmesh.h"
#include "model/hierarchy/hierarchy_fixture.h"
#include "model/hierarchy/hierarchystatic.h"
#include "support/report_capture.h"

namespace {

VodDecalRefMesh RefMesh(const std::string& name, const std::string& joint) {
  VodDecalRefMesh mesh;
  mesh.name = name;
  mesh.joint = joint;
  const float centre[3] = {0, 0, 0}, half[3] = {1, 1, 1};
  // EXPECT is used because a fatal ASSERT cannot appear in a function that returns a value.
  EXPECT_TRUE(vodDecalRefMeshFromGroups({vodBox(centre, half, 0)}, mesh));
  const uint32_t cells[3] = {2, 2, 2};
  // The mesh is finished after its triangles are in place, here with two cells along each axis.
  vodFinishDecalRefMesh(mesh, cells);
  return mesh;
}

class DecalRefMeshLoading : public StaticModelTest {
 protected:
  void SetUp() override {
    StaticModelTest::SetUp();
    ASSERT_TRUE(DecalRefMeshRegistry::Startup());
    // The current hooks are copied and one is replaced, so those the base fixture set stay in
    // force.
    WorldUpCalls hooks = worldUpCalls();
    hooks.loadDecalRefMesh = &loadDecalRefMesh;
    setWorldUpCalls(hooks);
  }
  void TearDown() override {
    // The base fixture goes first, the reverse of SetUp, so the registry outlasts whatever the
    // base still has to release.
    StaticModelTest::TearDown();
    DecalRefMeshRegistry::Shutdown();
  }
  static VodModel Ship(const std::vector<VodDecalRefMesh>& meshes) {
    VodModel model = Hull(7);
    model.joints = {Joint("Root", ""), Joint("Gun", "Root")};
    model.decalRefMeshes = meshes;
    return model;
  }
};

TEST_F(DecalRefMeshLoading, MeshesHangOnTheirJointsAndAreFoundByNameUntilReleased) {
  // The last two names differ only past their 300th character.
  const std::string longName(300, 'a');
  // Two meshes share the name "hull" but hang on different joints, so their registry names differ:
  // ship_Root_hull_crc0 and ship_Gun_hull_crc0.
  Write("Ship", "ship", Ship({RefMesh("hull", "Root"), RefMesh("hull", "Gun"), RefMesh(longName + "1", "Root"),
                              RefMesh(longName + "2", "Root")}));
  SobStatic ship("ship", SobType::Ship);
  ASSERT_TRUE(ship.LoadModel(""));
  const HierarchyJoint* root = ship.m_model->hierarchy->getJoint("Root");
  // Three of the four meshes belong to Root and keep their written order, so index 2 below is the
  // one ending in "2". A name cut at 300 characters would confuse it with index 1.
  ASSERT_EQ(root->getDecalRefMeshes().size(), 3u);
  const DecalRefMesh* mesh = root->getDecalRefMeshes()[0];
  EXPECT_TRUE(mesh->isRegistered());
  DecalRefMeshRegistry& registry = *DecalRefMeshRegistry::Instance();
  EXPECT_EQ(registry.Find("ship_Root_hull_crc0"), mesh);
  EXPECT_NE(registry.Find("ship_Gun_hull_crc0"), nullptr);
  EXPECT_EQ(registry.Find("SHIP_Root_hull_crc0"), nullptr) << "names are case-sensitive";
  EXPECT_EQ(registry.Find("ship_Root_" + longName + "2_crc0"), root->getDecalRefMeshes()[2]);
  EXPECT_EQ(registry.Size(), 4u);
  std::string name;
  DecalRefMeshRegistry::GetRegistryName(mesh, name);
  EXPECT_EQ(name, "ship_Root_hull_crc0");
  ship.m_model->hierarchy->releaseDecalRefMeshes();
  EXPECT_EQ(registry.Find("ship_Root_hull_crc0"), nullptr);
  EXPECT_EQ(registry.Find("ship_Gun_hull_crc0"), nullptr);
  EXPECT_EQ(registry.Size(), 0u);
}

TEST_F(DecalRefMeshLoading, DuplicateNamesUnknownJointsAndDamagedFormsFailTheModel) {
  VodDecalRefMesh damaged = RefMesh("hull", "Root");
  // The box has far fewer than 4000 vertices, so the first index of the first triangle is out of
  // range.
  damaged.indices[0] = 4000;
  const struct Case {
    const char* name;
    std::vector<VodDecalRefMesh> meshes;
    const char* message;
  } cases[] = {
      {"twice", {RefMesh("hull", "Root"), RefMesh("hull", "Root")},
       "Decal reference mesh (twice_Root_hull_crc0) already registered.  Please make sure this model does not have "
       "joints with the same name."},
      {"nojoint", {RefMesh("hull", "Wing")}, "Unable to find joint (Wing) in sob (nojoint) to attach battle scar ref mesh to"},
      {"damaged", {damaged}, "BSRM: decal reference mesh 'hull': the chunk TRIS: index 0 (4000) is past the"},
  };
  for (const Case& c : cases) {
    Write("Ship", c.name, Ship(c.meshes));
    // The capture starts before the load and lasts for one case, so a message from an earlier case
    // cannot satisfy this one.
    vr2test::ReportCapture reports;
    SobStatic ship(c.name, SobType::Ship);
    EXPECT_FALSE(ship.LoadModel("")) << c.name;
    EXPECT_TRUE(reports.contains(c.message)) << c.name;
    // In the first case one mesh is already registered when its twin is refused, so the failing
    // load has to take that one out again.
    EXPECT_EQ(DecalRefMeshRegistry::Instance()->Size(), 0u) << c.name << ": a failed model leaves no mesh registered";
  }
}

TEST(DecalRefMeshRegistry, StartsOnceAndKeepsOneMeshPerName) {
  // Shutdown without a running registry answers false, as does a second Startup.
  EXPECT_FALSE(DecalRefMeshRegistry::Shutdown());
  ASSERT_TRUE(DecalRefMeshRegistry::Startup());
  EXPECT_FALSE(DecalRefMeshRegistry::Startup());
  auto first = std::make_unique<DecalRefMesh>();
  auto second = std::make_unique<DecalRefMesh>();
  std::string name1, name2;
  DecalRefMeshRegistry::GetRegistryName(first.get(), name1);
  // Model, joint and mesh names are all empty here, which leaves the three separators and the
  // checksum part.
  EXPECT_EQ(name1, "___crc0");
  EXPECT_TRUE(DecalRefMeshRegistry::Instance()->Register(first.get(), nullptr));
  std::string why;
  EXPECT_FALSE(DecalRefMeshRegistry::Instance()->Register(second.get(), &why));
  EXPECT_NE(why.find("(___crc0) already registered"), std::string::npos) << why;
  EXPECT_FALSE(second->isRegistered());
  // Destroying a registered mesh removes its entry, so Find does not return a dangling pointer.
  first.reset();
  EXPECT_EQ(DecalRefMeshRegistry::Instance()->Find("___crc0"), nullptr);
  EXPECT_TRUE(DecalRefMeshRegistry::Shutdown());
}

}  // namespace
