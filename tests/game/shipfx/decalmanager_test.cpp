/*
 * Checks how decals borrow vertex blocks from the manager's pool, hand them back, and survive a
 * save and load. The fixture registers one box mesh by name. Cut() then makes the triangles and
 * texture coordinates that a test stores with SetMesh. Loading takes two steps: Restore reads the
 * record and keeps the mesh's name, then RestoreMesh looks that name up in the registry and takes
 * blocks again. The registry must therefore be running, with the mesh in it, before a restored
 * decal can be rebuilt.
 */
#include "game/shipfx/decalmanager.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/savegame/savegamedata.h"
#include "game/shipfx/battlescarutil.h"
#include "game/shipfx/decalrefmeshregistry.h"
#include "model/hierarchy/decalrefmesh_fixture.h"
#include "model/model_fixture.h"

namespace {

class DecalManagerTest : public ModelTest {
 protected:
  // The registry starts before the mesh is loaded, since Register needs an instance. The ASSERT on
  // loaded.ok also guards the meshes[0] read that follows it.
  void SetUp() override {
    ModelTest::SetUp();
    ASSERT_TRUE(DecalRefMeshRegistry::Startup());
    loaded = vr2test::LoadBox("hull", "Root");
    ASSERT_TRUE(loaded.ok) << loaded.why;
    mesh = loaded.meshes[0].get();
    ASSERT_TRUE(DecalRefMeshRegistry::Instance()->Register(loaded.meshes[0].get(), nullptr));
  }
  void TearDown() override {
    // The meshes go while the registry still exists, because a mesh takes itself out of the
    // registry when it is destroyed.
    loaded.meshes.clear();
    DecalRefMeshRegistry::Shutdown();
    ModelTest::TearDown();
  }

  // The cut of the box's triangles touching a sphere at the +z face, with coordinates.
  BattleScarUtil::TempMesh Cut() {
    BattleScarUtil::TempMesh cut;
    BattleScarUtil::findIntersectGeom({0.5f, 0.5f, 1.0f}, 0.2f, mesh, cut.vertices, cut.triIndices, cut.refTris);
    BattleScarUtil::projectUVs({0.5f, 0.5f, 1.0f}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, 1, 1, 0.2f, cut.vertices, nullptr, nullptr);
    // The second coordinate set gets one fixed pair, so a test can recognise 0.75 after the round
    // trip through the pool.
    for (FatVertex& v : cut.vertices) v.uv[1][0] = 0.25f, v.uv[1][1] = 0.75f;
    return cut;
  }

  vr2test::Loaded loaded;
  const DecalRefMesh* mesh = nullptr;
};

TEST_F(DecalManagerTest, DecalsTakeOneBlockPerTriangleAndGiveThemBack) {
  DecalManager manager;
  manager.Initialize(100000);
  // The pool caps a request it cannot index: 100000 blocks of three vertices would need 300000
  // vertices, more than 16-bit indices reach.
  EXPECT_EQ(manager.Pool().BlockCount(), VertexPool::kMaxVertices / 3) << "every block within 16-bit indices";
  DecalManager::Object* decal = manager.DecalNew();
  EXPECT_EQ(decal->getTextureIndex(), -1);
  EXPECT_EQ(decal->getOwner(), &manager);
  const BattleScarUtil::TempMesh cut = Cut();
  ASSERT_GT(cut.refTris.size(), 0u);
  // The baseline is taken after DecalNew but before SetMesh, so later differences count triangle
  // blocks alone.
  const uint32_t free = manager.Pool().FreeBlockCount();
  ASSERT_TRUE(decal->SetMesh(mesh, cut.vertices, cut.triIndices, cut.refTris));
  EXPECT_EQ(manager.Pool().FreeBlockCount(), free - cut.refTris.size());
  ASSERT_TRUE(decal->SetMesh(mesh, cut.vertices, cut.triIndices, cut.refTris));
  EXPECT_EQ(manager.Pool().FreeBlockCount(), free - cut.refTris.size()) << "re-storing returns the old blocks first";
  EXPECT_EQ(decal->GetTriIndices(), cut.refTris);

  std::vector<FatVertex> vertices;
  std::vector<uint16_t> indices, refTris;
  // Reading back must yield as many vertices as went in, although the pool stores three for each
  // triangle.
  decal->GetMesh(vertices, indices, refTris);
  ASSERT_EQ(vertices.size(), cut.vertices.size());
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    EXPECT_EQ(vertices[i].position[2], cut.vertices[i].position[2]);
    EXPECT_EQ(vertices[i].uv[0][0], cut.vertices[i].uv[0][0]);
    EXPECT_EQ(vertices[i].uv[1][1], 0.75f);
  }

  DecalManager::Object* copy = manager.DecalNew();
  *copy = *decal;
  EXPECT_EQ(copy->GetNumTriangles(), decal->GetNumTriangles());
  // Assignment copies the triangles into fresh blocks. Shared blocks would be given back twice
  // when both decals are destroyed below.
  EXPECT_NE(copy->getVertIndices(), decal->getVertIndices()) << "a copy takes blocks of its own";
  manager.DecalDestroy(copy);
  manager.DecalDestroy(decal);
  EXPECT_EQ(manager.Pool().FreeBlockCount(), free);
  EXPECT_EQ(manager.LiveCount(), 0u);
}

TEST_F(DecalManagerTest, AFullPoolKeepsTheTrianglesStoredSoFar) {
  DecalManager manager;
  // With one block the first triangle fits and takes three vertices. The second finds the pool
  // empty, so SetMesh returns false but leaves the first in place.
  manager.Initialize(1);
  DecalManager::Object* decal = manager.DecalNew();
  const BattleScarUtil::TempMesh cut = Cut();
  ASSERT_GE(cut.refTris.size(), 2u);
  EXPECT_FALSE(decal->SetMesh(mesh, cut.vertices, cut.triIndices, cut.refTris));
  EXPECT_EQ(decal->getVertIndices().size(), 3u);
  EXPECT_EQ(manager.Pool().FreeBlockCount(), 0u);
  manager.DecalDestroy(decal);
  EXPECT_EQ(manager.Pool().FreeBlockCount(), 1u);
}

TEST_F(DecalManagerTest, ASavedDecalRebuildsFromItsMeshByName) {
  DecalManager manager;
  manager.Initialize(64);
  DecalManager::Object* decal = manager.DecalNew();
  const BattleScarUtil::TempMesh cut = Cut();
  ASSERT_TRUE(decal->SetMesh(mesh, cut.vertices, cut.triIndices, cut.refTris));
  decal->setTextureIndex(2);
  // A second decal naming a triangle its mesh does not hold.
  DecalManager::Object* stray = manager.DecalNew();
  // SetMesh accepts triangle 200 without checking it against the mesh. The number is tested later,
  // when RestoreMesh has to look that triangle up.
  ASSERT_TRUE(stray->SetMesh(mesh, std::vector<FatVertex>(cut.vertices.begin(), cut.vertices.begin() + 3), {0, 1, 2}, {200}));

  SaveGameData out(nullptr, SM_Write, SST_Memory, SSWM_Binary);
  out.beginSaving(ST_Normal);
  ASSERT_TRUE(decal->Save(&out));
  ASSERT_TRUE(stray->Save(&out));
  out.endSaving();
  const std::vector<uint8_t> image = out.stream()->bytes();

  SaveGameData in(image, SSWM_Binary, "decal.sav");
  DecalManager::Object* restored = manager.DecalNew();
  DecalManager::Object* restoredStray = manager.DecalNew();
  // Records are read back in the order they were saved: decal first, then stray.
  ASSERT_TRUE(restored->Restore(&in)) << in.failure();
  ASSERT_TRUE(restoredStray->Restore(&in)) << in.failure();
  EXPECT_EQ(restored->getRegistryName(), "ship_Root_hull_crc0");
  EXPECT_EQ(restored->getTextureIndex(), 2);
  // Until RestoreMesh runs, a restored decal holds its mesh's name and no vertices. Once the mesh
  // is found, the name is cleared and the pointer takes over.
  EXPECT_TRUE(restored->getVertIndices().empty());
  ASSERT_TRUE(restored->RestoreMesh());
  EXPECT_EQ(restored->getRefMesh(), mesh);
  EXPECT_TRUE(restored->getRegistryName().empty());
  EXPECT_EQ(restored->GetTriIndices(), decal->GetTriIndices());
  EXPECT_EQ(restored->getVertIndices().size(), decal->getVertIndices().size());
  ASSERT_EQ(restored->getTexCoords().size(), decal->getTexCoords().size());
  for (std::size_t i = 0; i < decal->getTexCoords().size(); ++i) {
    EXPECT_EQ(restored->getTexCoords()[i].u, decal->getTexCoords()[i].u);
    EXPECT_EQ(restored->getTexCoords()[i].v2, decal->getTexCoords()[i].v2);
  }
  EXPECT_FALSE(restoredStray->RestoreMesh()) << "triangle 200 is past the mesh";

  // Once the mesh is gone, the same record cannot be rebuilt.
  loaded.meshes.clear();
  // The same bytes are read again, so the missing mesh is the one thing that differs from the load
  // that worked.
  SaveGameData again(image, SSWM_Binary, "decal.sav");
  DecalManager::Object* orphan = manager.DecalNew();
  ASSERT_TRUE(orphan->Restore(&again));
  EXPECT_FALSE(orphan->RestoreMesh());

  // A record cut short fails the load.
  std::vector<uint8_t> cutShort(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(image.size() / 2));
  SaveGameData broken(cutShort, SSWM_Binary, "decal.sav");
  DecalManager::Object* partial = manager.DecalNew();
  // The cut may fall in either record, so the test asks that at least one of the two reads fails.
  // The && stops after a first failure.
  EXPECT_FALSE(partial->Restore(&broken) && partial->Restore(&broken));
  EXPECT_TRUE(broken.failed());
}

}  // namespace
