/*
 * Loads small model files through the space-object statics and checks what comes out: the joint
 * tree, boxes, collision meshes, animations and the reports of a failed load. Most tests start
 * from Ship(), a sound model used as it is or spoiled in one place, write it under a type folder
 * and call LoadModel on a static of that type. The file has to be written before the load, because
 * the static finds it through the "data" alias the fixture sets up. The statics share models
 * through StaticModelRegistry, so a test that needs a fresh read uses a file name of its own. The
 * last test drives the registry without any files.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "game/world/sob/sobwithmeshstatic.h"
#include "game/world/sob/staticmodel_fixture.h"
#include "game/world/upcalls.h"
#include "model/anim/madheader.h"
#include "model/anim/madwriter.h"
#include "model/hierarchy/hierarchy_fixture.h"
#include "model/hierarchy/hierarchystatic.h"
#include "support/report_capture.h"

namespace {

// Three vertices as nine floats in a row, so valid indices are 0 to 2. Box and sphere stay unset;
// a caller that wants them fills them in afterwards.
VodCollision Triangles(const std::string& joint, std::vector<uint16_t> indices) {
  VodCollision c;
  c.joint = joint;
  c.vertices = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  c.indices = std::move(indices);
  return c;
}

class StaticModel : public StaticModelTest {
 protected:
  // A ship model: a hull on the root, joints Root and Gun, its box and collision data.
  static VodModel Ship() {
    // Hull supplies the versioned one-box mesh; the lines below add what a ship needs beyond it.
    VodModel model = Hull(7);
    model.joints = {Joint("Root", ""), Joint("Gun", "Root")};
    // Corners at plus and minus 1, 2 and 3 about the origin, so the local box must come out with
    // centre (0,0,0) and extents (1,2,3). Eight points also satisfy the loader's minimum of seven.
    const float corners[8][3] = {{-1, -2, -3}, {1, -2, -3}, {1, 2, -3}, {-1, 2, -3},
                                 {-1, -2, 3},  {1, -2, 3},  {1, 2, 3},  {-1, 2, 3}};
    for (const auto& c : corners) model.bounds.push_back({c[0], c[1], c[2]});
    // The joint gets both a triangle and a box. The box runs from (4,0,0) to (6,2,2), which puts
    // its centre at (5,1,1).
    VodCollision gun = Triangles("Gun", {0, 1, 2});
    gun.hasBox = true;
    gun.boxA[0] = 4, gun.boxB[0] = 6, gun.boxB[1] = 2, gun.boxB[2] = 2;
    model.collisions = {gun};
    return model;
  }
};

// Follows one good file through the whole load and checks the result in the static itself, in the
// shared model and in its joints.
TEST_F(StaticModel, AShipModelLoadsItsTreeBoxAndCollisionData) {
  Write("Ship", "KUS", Ship());
  SobStatic ship("KUS", SobType::Ship);
  ASSERT_TRUE(ship.LoadModel(""));
  ASSERT_TRUE(ship.m_model);
  // The loading environment lives only as long as the load; the failing cases further down expect
  // the same null.
  EXPECT_EQ(ship.getLoadingEnv(), nullptr);
  const Collision::OBB& box = ship.m_model->GetLocalOBB();
  EXPECT_EQ(box.center, vector3(0, 0, 0));
  EXPECT_EQ(box.extents, vector3(1, 2, 3));
  // The static keeps a copy of the box in m_localBox, which must agree with the model's own.
  EXPECT_EQ(ship.m_localBox.extents, vector3(1, 2, 3));
  const HierarchyJoint* gun = ship.m_model->hierarchy->getJoint("Gun");
  ASSERT_NE(gun, nullptr);
  EXPECT_EQ(gun->getCollisionBox().center, vector3(5, 1, 1));
  ASSERT_NE(gun->getCollisionMesh(), nullptr);
  // Three indices make one triangle.
  EXPECT_EQ(gun->getCollisionMesh()->triangles.size(), 1u);
  EXPECT_EQ(ship.m_model->hierarchy->getRoot()->getSubMeshIndices(), std::vector<unsigned>{0});
  EXPECT_GT(ship.m_bounds.radius, 0.0f);
  EXPECT_EQ(ship.m_model->hierarchy->getParentMesh(), ship.m_model->mesh);
}

// The registry key is the type folder plus the model name. The second static is called OTHER but
// asks for "kus", so it must reach the entry registered as "Ship\KUS" whatever the case of the
// letters.
TEST_F(StaticModel, OneKeyLoadsItsFileOnce) {
  Write("Ship", "KUS", Ship());
  SobStatic first("KUS", SobType::Ship), second("OTHER", SobType::Ship);
  ASSERT_TRUE(first.LoadModel(""));
  EXPECT_TRUE(StaticModelRegistry::Instance()->IsRegistered("Ship\\KUS"));
  // The file is gone: the second static can only have the model from the registry.
  std::filesystem::remove_all(dir.path() / "Ship");
  ASSERT_TRUE(second.LoadModel("kus"));
  EXPECT_EQ(second.m_model, first.m_model);
  // A failed load must not leave its key behind, or the name would pass for a loaded model.
  SobStatic missing("NONE", SobType::Ship);
  EXPECT_FALSE(missing.LoadModel(""));
  EXPECT_FALSE(StaticModelRegistry::Instance()->IsRegistered("Ship\\NONE"));
}

// The family index has to be on the static before LoadModel, since the load decides whether
// collision meshes are built. The same file gives Gun a mesh in the first test.
TEST_F(StaticModel, TheSmallCollisionFamilyGetsNoCollisionMeshes) {
  Write("Ship", "KUS", Ship());
  WorldUpCalls hooks = worldUpCalls();
  // Only the name "Small" resolves, to 3, the index the static carries below; other names give -1
  // and so cannot match it.
  hooks.familyIndex = [](const char* name) { return std::string(name) == "Small" ? 3 : -1; };
  setWorldUpCalls(hooks);
  SobStatic small("KUS", SobType::Ship);
  small.m_collisionFamily = 3;
  ASSERT_TRUE(small.LoadModel(""));
  EXPECT_EQ(small.m_model->hierarchy->getJoint("Gun")->getCollisionMesh(), nullptr);
}

TEST_F(StaticModel, BadModelsFailTheirLoadWithTheirMessage) {
  // Each row damages one thing in a sound ship and names the report it must cause. In TRIS, for
  // example, the indices 0, 1, 3 meet three vertices, so 3 is one past the last valid index; in
  // FEW, six of the eight bound points are left, one short of seven.
  struct Case {
    const char* name;
    void (*spoil)(VodModel&);
    const char* message;
  } cases[] = {
      {"NOVERS", [](VodModel& m) { m.hasVersion = false; }, "Found 0 < 1 'VERS' chunks in '"},
      {"NOHIER", [](VodModel& m) { m.joints.clear(); }, "Found 0 < 1 'HIER' chunks in '"},
      {"FEW", [](VodModel& m) { m.bounds.resize(6); }, "BNDV: 6 points, fewer than the box's seven"},
      {"TRIS", [](VodModel& m) { m.collisions[0].indices = {0, 1, 3}; }, "TRIS: index 3 past the 3 vertices"},
      {"STRAY", [](VodModel& m) { m.joints.push_back(Joint("Stray", "Missing")); }, "joint 'Stray' is not in the joint tree"},
      {"EMPTY", [](VodModel& m) { m.subMeshes.clear(); }, "There were 0 sub meshes."},
      // Numbers that place or size things must be finite.
      {"JOINTNAN", [](VodModel& m) { m.joints[1].axis[2] = NAN; }, "joint 'Gun': its position or rotation is not a finite number"},
      {"BOUNDINF", [](VodModel& m) { m.bounds[6][1] = INFINITY; }, "BNDV: point 6 is not a finite number"},
      {"BOXNAN", [](VodModel& m) { m.collisions[0].boxB[0] = NAN; }, "BBOX: a corner is not a finite number"},
      {"SPHERE", [](VodModel& m) { m.collisions[0].hasSphere = true, m.collisions[0].radius = -INFINITY; },
       "BSPH: the centre or radius is not a finite number"},
      {"TRISNAN", [](VodModel& m) { m.collisions[0].vertices[4] = NAN; }, "TRIS: a vertex is not a finite number"},
      {"VERTEX", [](VodModel& m) { m.subMeshes[0].levels[0].groups[0].vertices[3].position[1] = NAN; },
       "group 0 vertex 3: position is not a finite number"},
  };
  // Every round starts from a new Ship() under its own file name, so neither earlier damage nor a
  // registered model can leak in. The capture is also made anew, which keeps an earlier round's
  // message from satisfying this one.
  for (const Case& c : cases) {
    VodModel model = Ship();
    c.spoil(model);
    Write("Ship", c.name, model);
    vr2test::ReportCapture reports;
    SobStatic ship(c.name, SobType::Ship);
    EXPECT_FALSE(ship.LoadModel("")) << c.name;
    EXPECT_TRUE(reports.contains(c.message)) << c.name;
    // Failure leaves the static without a model, without a loading environment and without a
    // registered key.
    EXPECT_FALSE(ship.m_model) << c.name;
    EXPECT_EQ(ship.getLoadingEnv(), nullptr);
    EXPECT_FALSE(StaticModelRegistry::Instance()->IsRegistered((std::string("Ship\\") + c.name).c_str()));
  }
}

// Unlike the spoiled models above, a wrong joint name here costs only the collision data. The
// entry holds a box and triangles, and each part reports the joint separately.
TEST_F(StaticModel, CollisionDataOfAnUnknownJointIsTracedAndSkipped) {
  VodModel model = Ship();
  model.collisions[0].joint = "Nowhere";
  Write("Ship", "KUS", model);
  vr2test::ReportCapture reports;
  SobStatic ship("KUS", SobType::Ship);
  ASSERT_TRUE(ship.LoadModel(""));
  EXPECT_TRUE(reports.contains("BBOX: no joint 'Nowhere'"));
  EXPECT_TRUE(reports.contains("TRIS: no joint 'Nowhere'"));
}

// The file has a version but no joints or sub meshes, which would fail a ship. A volume still gets
// a model with a hierarchy object, only one that has no root.
TEST_F(StaticModel, TypesWithoutMeshesReadOnlyTheVersion) {
  VodModel model;
  model.hasVersion = true;
  Write("Volume", "ZONE", model);
  SobStatic volume("ZONE", SobType::Volume);
  ASSERT_TRUE(volume.LoadModel(""));
  EXPECT_EQ(volume.m_model->mesh, nullptr);
  EXPECT_EQ(volume.m_model->hierarchy->getRoot(), nullptr);
}

// Ships, missiles and subsystems load the animation file beside the model against its joints;
// a damaged one fails the type's load, a missing one leaves the type without animations.
TEST_F(StaticModel, MeshTypesLoadTheirAnimationFileBesideTheModel) {
  MadFile file;
  MadCurveDesc turn;
  turn.name = "Gun_rotateY";
  turn.keys = {{0.0, 0.0}, {1.0, 1.0}};
  file.curves = {turn};
  MadAnimationDesc open;
  open.name = "Open";
  open.end = open.loopEnd = 1.0f;
  // The joint refers to its curve by position in file.curves, so 0 means the curve built above.
  open.joints = {{"Gun", {0}}};
  file.animations = {open};
  std::string error;
  // Three identical models that differ only in the animation file: a good one, a shortened one and
  // none.
  for (const char* name : {"KUS", "BAD", "PLAIN"}) Write("Ship", name, Ship());
  const std::vector<uint8_t> bytes = madBytes(file);
  dir.write("Ship/KUS/KUS.mad", std::string(bytes.begin(), bytes.end()));
  std::vector<uint8_t> damaged = bytes;
  // Dropping the last four bytes leaves the start of the file valid, so the reader has to notice
  // that the data ends too early.
  damaged.resize(damaged.size() - 4);
  dir.write("Ship/BAD/BAD.mad", std::string(damaged.begin(), damaged.end()));

  SobWithMeshStatic ship("KUS", SobType::Ship);
  ASSERT_TRUE(ship.LoadModel(""));
  ASSERT_NE(ship.m_meshModel, nullptr);
  ASSERT_NE(ship.m_meshModel->animation, nullptr);
  const MadAnimation* animation = ship.m_meshModel->animation->findAnimationByName("Open");
  ASSERT_NE(animation, nullptr);
  // Pointer equality shows the animation is bound to this model's own joint and not merely to one
  // of the same name.
  EXPECT_EQ(animation->joints[0].joint, ship.m_model->hierarchy->getJoint("Gun"));

  vr2test::ReportCapture reports;
  SobWithMeshStatic bad("BAD", SobType::Ship);
  EXPECT_FALSE(bad.LoadModel(""));
  EXPECT_TRUE(reports.contains("BAD.mad"));

  SobWithMeshStatic plain("PLAIN", SobType::Ship);
  ASSERT_TRUE(plain.LoadModel(""));
  EXPECT_EQ(plain.m_meshModel->animation, nullptr);
}

// Runs without the fixture, so it starts and shuts down the registry itself.
TEST(StaticModelRegistryTest, FindAddsNothingAndRegisterReplaces) {
  ASSERT_TRUE(StaticModelRegistry::Startup());
  StaticModelRegistry& registry = *StaticModelRegistry::Instance();
  // Asked twice, because a lookup that inserted an empty entry would show up only on the second
  // call.
  EXPECT_FALSE(registry.SobStatic_Find("Ship\\X"));
  EXPECT_FALSE(registry.SobStatic_Find("Ship\\X"));
  // The registry takes the raw pointer and hands back shared ownership, so the test must not
  // delete it.
  std::shared_ptr<SobStatic::Model> first = registry.SobStatic_Register("Ship\\X", new SobStatic::Model);
  std::shared_ptr<SobStatic::Model> second = registry.SobStatic_Register("Ship\\X", new SobStatic::Model);
  EXPECT_NE(first, second);
  EXPECT_EQ(first.use_count(), 1);  // the holder keeps the replaced model alive
  EXPECT_EQ(registry.SobStatic_Find("Ship\\X"), second);
  EXPECT_FALSE(registry.IsRegistered("Ship\\X"));  // keys register only with a successful load
  // The reference taken above is dead after this call. The count of 1 below shows that the
  // registry let go of its share while the test's pointer keeps the model alive.
  ASSERT_TRUE(StaticModelRegistry::Shutdown());
  EXPECT_EQ(StaticModelRegistry::Instance(), nullptr);
  EXPECT_EQ(second.use_count(), 1);
}

}  // namespace
