/*
 * Writes joint trees with the model writer, imports them through the chunk reader and asks the
 * result for names, model-space positions, errors, collision meshes and draw calls. A failure
 * shows in one of two places: imported is false when the chunk runs out, while importError
 * describes records that do not form a usable tree. The drawing tests load a mesh and import a
 * tree separately, and setParentMesh must join the two before anything is rendered.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "hierarchy_fixture.h"
#include "model/loader_fixture.h"
#include "model/mesh/parentmesh.h"
#include "support/temp_dir.h"

namespace {

TEST(HierarchyStatic, JointNamesAreExactAndTheFirstInPreOrderWins) {
  // File order puts the second "Dup" before the child that names "Dup": it still attaches to
  // the first one in pre-order.
  ImportedTree tree = ImportTree({Joint("Root", ""), Joint("Dup", "Root"), Joint("Dup", "Root"), Joint("Child", "Dup"),
                                  Joint("dup", "Root")});
  ASSERT_TRUE(tree.imported);
  EXPECT_EQ(tree.hierarchy->importError(), "");
  const auto& list = tree.hierarchy->getJointList();
  ASSERT_EQ(list.size(), 5u);
  // The joint list keeps file order: in pre-order Child would come third, right after the first
  // Dup, yet it stands at index 3. Matching is case-sensitive, so dup is a joint of its own and
  // DUP finds nothing; nor does an empty name.
  struct Case {
    const char* name;
    const HierarchyJoint* expected;
  } cases[] = {{"Root", list[0]}, {"Dup", list[1]}, {"Child", list[3]}, {"dup", list[4]}, {"DUP", nullptr}, {"", nullptr}};
  for (const Case& c : cases) EXPECT_EQ(tree.hierarchy->getJoint(c.name), c.expected) << c.name;
  EXPECT_EQ(list[3]->getParent(), list[1]);
  vector3 position;
  EXPECT_FALSE(tree.hierarchy->getJointPosition("nothing", position));
}

TEST(HierarchyStatic, ModelSpaceTransformsComposeAlongThePath) {
  ImportedTree tree = ImportTree({Joint("Root", "", {1, 0, 0}), Joint("A", "Root", {0, 2, 0}), Joint("A1", "A", {0, 0, 3}),
                                  Joint("Turned", "", {}), Joint("T", "Root", {5, 0, 0}, {0, 0, 1.5707964f}),
                                  Joint("T1", "T", {1, 0, 0})});
  vector3 p;
  ASSERT_TRUE(tree.hierarchy->getJointPosition("A1", p));
  EXPECT_EQ(p, vector3(1, 2, 3));
  // A turn of a quarter about z carries the child's local x offset onto the model's y axis.
  ASSERT_TRUE(tree.hierarchy->getJointPosition("T1", p));
  // T stands at 1 + 5 = 6 on x, and T1's offset of 1 goes wholly into y. The absolute value leaves
  // the sense of the turn open.
  EXPECT_NEAR(p.x, 6.0f, 1e-5f);
  EXPECT_NEAR(std::fabs(p.y), 1.0f, 1e-5f);
  matrix3 turn;
  ASSERT_TRUE(tree.hierarchy->getJointOrientation("T1", turn));
  EXPECT_NEAR(std::fabs(turn(0, 1)), 1.0f, 1e-5f);
  // The second root stays out of the tree, which the loader must refuse.
  EXPECT_NE(tree.hierarchy->importError().find("'Turned' is not in the joint tree"), std::string::npos);
}

TEST(HierarchyStatic, BrokenTreesAndCutChunksAreReported) {
  // Late names a parent that comes after it in the file, which is an error even though the name
  // exists.
  EXPECT_NE(ImportTree({Joint("Root", ""), Joint("Late", "Later"), Joint("Later", "Root")}).hierarchy->importError(), "");
  std::vector<VodJoint> chain{Joint("J0", "")};
  // The loop brings the chain to exactly HIERARCHY_MAX_DEPTH joints, each the child of the one
  // before, which is still accepted; the single joint added afterwards goes over the limit.
  for (int i = 1; i < HIERARCHY_MAX_DEPTH; ++i) chain.push_back(Joint("J" + std::to_string(i), "J" + std::to_string(i - 1)));
  EXPECT_EQ(ImportTree(chain).hierarchy->importError(), "");
  chain.push_back(Joint("Deep", chain.back().name));
  EXPECT_NE(ImportTree(chain).hierarchy->importError().find("deeper than 31"), std::string::npos);
  ImportedTree empty = ImportTree({});
  EXPECT_EQ(empty.hierarchy->getRoot(), nullptr);

  // A count above the records present: the chunk runs out and the import fails.
  VodModel model;
  model.joints = {Joint("Root", ""), Joint("A", "Root")};
  std::vector<uint8_t> bytes = vodBytes(model);
  const uint8_t hier[] = {'H', 'I', 'E', 'R'};
  auto at = std::search(bytes.begin(), bytes.end(), std::begin(hier), std::end(hier));
  ASSERT_NE(at, bytes.end());
  // The chunk id and size take four bytes each, so offset 8 is the first byte of the joint count.
  // The size is left as it was, so reading a third record runs past the end of the chunk.
  at[8] = 3;
  ImportedTree cut = ImportBytes(bytes);
  EXPECT_FALSE(cut.imported);
  // The two joints read before the failure stay in the list, so a filled list does not prove a
  // good import.
  EXPECT_EQ(cut.hierarchy->getJointList().size(), 2u);
}

TEST(HierarchyStatic, CollisionMeshesAreReplacedUnlessTheSame) {
  ImportedTree tree = ImportTree({Joint("Root", "")});
  HierarchyJoint* root = tree.hierarchy->getRoot();
  auto* mesh = new Collision::Mesh({vector3(0, 0, 0), vector3(1, 0, 0), vector3(0, 1, 0)}, {0, 1, 2}, Collision::OBB());
  root->SetCollisionMesh(mesh);
  // The joint owns the mesh it is given. Setting the same pointer again must not delete it: the
  // lines below still compare it and copy from it.
  root->SetCollisionMesh(mesh);
  EXPECT_EQ(root->getCollisionMesh(), mesh);
  root->SetCollisionMesh(new Collision::Mesh(*mesh));  // the first is deleted (the sanitizer build would see a leak)
  EXPECT_NE(root->getCollisionMesh(), nullptr);
}

TEST(HierarchyStatic, VodtoolDescriptionsWriteJointsBoundsAndCollisionData) {
  vr2test::TempDir dir;
  const std::string lua = (dir.path() / "tree.lua").string();
  // The temporary stream closes the file at the end of the statement, before vodBuildFromLua opens
  // it.
  std::ofstream(lua) << R"(
model = {
  version = 3,
  joints = { { name = "Root" }, { name = "Gun", parent = "Root", position = { 1, 2, 3 } } },
  bounds = { min = { -1, -2, -3 }, max = { 1, 2, 3 } },
  collision = { { joint = "Gun", box = { a = { 0, 0, 0 }, b = { 1, 1, 1 } }, sphere = { centre = { 0, 0, 0 }, radius = 2 },
                  vertices = { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 } }, triangles = { { 0, 1, 2 } } } },
}
)";
  VodModel model;
  std::string error;
  ASSERT_TRUE(vodBuildFromLua(lua.c_str(), model, error)) << error;
  EXPECT_TRUE(model.hasVersion);
  EXPECT_EQ(model.version, 3u);
  // The two points given become the eight corners of the box: corner 0 is min and corner 6,
  // opposite it, is max.
  ASSERT_EQ(model.bounds.size(), 8u);
  EXPECT_EQ(model.bounds[0], (std::array<float, 3>{-1, -2, -3}));
  EXPECT_EQ(model.bounds[6], (std::array<float, 3>{1, 2, 3}));
  ASSERT_EQ(model.collisions.size(), 1u);
  EXPECT_TRUE(model.collisions[0].hasBox && model.collisions[0].hasSphere);
  EXPECT_EQ(model.collisions[0].indices, (std::vector<uint16_t>{0, 1, 2}));
  ImportedTree tree = ImportBytes(vodBytes(model));
  ASSERT_TRUE(tree.imported);
  vector3 gun;
  ASSERT_TRUE(tree.hierarchy->getJointPosition("Gun", gun));
  EXPECT_EQ(gun, vector3(1, 2, 3));
  std::string listing;
  RamStream stream;
  std::vector<uint8_t> bytes = vodBytes(model);
  stream.Attach(bytes.data(), static_cast<unsigned long>(bytes.size()), false, SM_Read);
  ASSERT_TRUE(vodListChunks(stream, listing, error)) << error;
  for (const char* id : {"FORM VERS", "FORM DTRM", "DATA HIER", "DATA BNDV", "FORM COLD", "DATA BBOX", "DATA BSPH", "DATA TRIS"})
    EXPECT_NE(listing.find(id), std::string::npos) << id << "\n" << listing;

  // Indices are held as uint16_t, so 70000 must be refused; cut to 16 bits it would pass for 70000
  // - 65536 = 4464.
  std::ofstream(lua) << "model = { collision = { { joint = 'A', triangles = { { 0, 1, 70000 } } } } }";
  EXPECT_FALSE(vodBuildFromLua(lua.c_str(), model, error));
  EXPECT_NE(error.find("triangles: indices run from 0 to 65535"), std::string::npos) << error;
  std::ofstream(lua) << "model = { joints = { { position = { 0, 0, 0 } } } }";
  EXPECT_FALSE(vodBuildFromLua(lua.c_str(), model, error));
  EXPECT_NE(error.find("model.joints.1.name: missing"), std::string::npos) << error;
}

class HierarchyDraw : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    AddBlock("ship");
    AddBlock("shipAdditiveLight");
    AddBlock("shipLight");
    VodModel model;
    VodMaterial hull;
    hull.name = "hull";
    hull.shader = "ship";
    model.materials = {hull};
    // An empty joint name puts Hull and the goblin Plate on the root. Nowhere names no joint of
    // the tree, so it is not drawn.
    model.subMeshes.push_back({"Hull", "", {BoxMesh(1.0f)}});
    model.subMeshes.push_back({"Nowhere", "NoSuchJoint", {BoxMesh(1.0f)}});
    model.goblins.push_back({"Fin", "Arm", BoxMesh(0.5f)});
    model.goblins.push_back({"Plate", "", BoxMesh(0.5f)});
    mesh = LoadBytes(vodBytes(model));
    ASSERT_TRUE(mesh) << MeshLoader::lastError();
    tree = ImportTree({Joint("Root", ""), Joint("Arm", "Root", {0, 0, 4})});
    tree.hierarchy->setParentMesh(mesh.get());
    objectToggleGoblins(true);
  }

  ModelPtr mesh;
  ImportedTree tree;
  RecordingProxy proxy;
};

TEST_F(HierarchyDraw, FlagsChooseSubMeshesAndGoblins) {
  EXPECT_EQ(tree.hierarchy->getRoot()->getSubMeshIndices(), std::vector<unsigned>{0});
  EXPECT_EQ(tree.hierarchy->getJoint("Arm")->getGoblinIndices(), std::vector<unsigned>{0});
  // Bit 1 selects sub-meshes and bit 2 goblins. With 2 both goblins are drawn, Fin from Arm and
  // Plate from the root.
  struct Case {
    int flags;
    int subMeshes;
    int goblins;
  } cases[] = {{1, 1, 0}, {2, 0, 2}, {3, 1, 2}, {0, 0, 0}};
  const vector4 white(1, 1, 1, 1);
  for (const Case& c : cases) {
    proxy.calls.clear();
    tree.hierarchy->render(nullptr, matrix4::ident, proxy, nullptr, 0, 1.0f, 0.5f, white, c.flags);
    int subMeshes = 0, goblins = 0;
    for (const DrawCall& call : proxy.calls) (call.goblin ? goblins : subMeshes)++;
    EXPECT_EQ(subMeshes, c.subMeshes) << c.flags;
    EXPECT_EQ(goblins, c.goblins) << c.flags;
  }
  // A joint with goblins only draws nothing at goblin alpha 0, and nothing at all at alpha 0.
  proxy.calls.clear();
  tree.hierarchy->getJoint("Arm")->render(nullptr, matrix4::ident, matrix4::ident, proxy, nullptr, 0, 1.0f, 0.0f, white, 3);
  tree.hierarchy->getJoint("Arm")->render(nullptr, matrix4::ident, matrix4::ident, proxy, nullptr, 0, 0.0f, 1.0f, white, 3);
  EXPECT_TRUE(proxy.calls.empty());
  // The drawing matrix is the joint transform followed by the world's.
  matrix4 world;
  world.PutVector3InRow(3, vector3(0, 7, 0));
  matrix4 joint;
  joint.PutVector3InRow(3, vector3(0, 0, 4));
  // Flag 2 leaves just Fin, the one goblin on Arm. Rendering a single joint takes its transform
  // from the caller: (0, 0, 4) followed by the world's (0, 7, 0) gives (0, 7, 4).
  tree.hierarchy->getJoint("Arm")->render(nullptr, world, joint, proxy, nullptr, 0, 1.0f, 1.0f, white, 2);
  ASSERT_EQ(proxy.calls.size(), 1u);
  EXPECT_EQ(proxy.calls[0].transform.GetRow(3), vector3(0, 7, 4));
  EXPECT_EQ(proxy.calls[0].alpha, 1.0f);
}

}  // namespace
