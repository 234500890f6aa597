/*
 * Sends weapon hits through the battle scar manager onto small reference meshes and checks the
 * result, the handle lists, the decals and the statistics. The caller owns the handle lists and
 * statistics, while the scar objects live in the manager singleton; a test that restarts the
 * singleton therefore starts with new or cleared lists too. Scar types are short Lua files written
 * to a temporary folder before their name is first asked for. Saving and restoring goes in two
 * steps, first the records and then, in postRestore, the decal meshes. The last tests go through
 * RenderModelScars, which sorts hits into one list per joint.
 */
#include "game/shipfx/battlescarmanager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/savegame/savegamedata.h"
#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "game/players/gamerandom.h"
#include "game/shipfx/battlescarstats.h"
#include "game/shipfx/battlescartypes.h"
#include "game/shipfx/decalrefmeshregistry.h"
#include "game/shipfx/rendermodelscars.h"
#include "game/view/camera.h"
#include "game/world/physics/physicsengine.h"
#include "game/world/sob/sobwithmesh.h"
#include "game/world/sob/sobwithmeshstatic.h"
#include "game/world/sob/staticmodel.h"
#include "model/hierarchy/hierarchy_fixture.h"
#include "model/hierarchy/hierarchydynamic.h"
#include "model/hierarchy/hierarchystatic.h"
#include "model/hierarchy/decalrefmesh_fixture.h"
#include "model/model_fixture.h"
#include "render/texregistry.h"
#include "support/report_capture.h"
#include "support/temp_dir.h"
#include "tests/game/world/static_creators.h"
#include "tests/game/world/test_sob.h"

namespace {

using Handle = BattleScarManager::Handle;
using HandleList = BattleScarManager::HandleList;
using Result = BattleScarManager::DamageResult;
using BattleScarInternal::handleToObjPtr;

// An uncompressed 32-bit Targa of width × height.
std::string Targa(int width, int height) {
  // The header has 18 bytes and stores each size low byte first, so a width of 64 becomes the
  // bytes 64 and 0. Four bytes per pixel follow: a 4 × 4 image takes 18 + 64 = 82 bytes.
  std::string tga(18, '\0');
  tga[2] = 2;
  tga[12] = static_cast<char>(width & 0xFF);
  tga[13] = static_cast<char>(width >> 8);
  tga[14] = static_cast<char>(height & 0xFF);
  tga[15] = static_cast<char>(height >> 8);
  tga[16] = 32;
  tga += std::string(static_cast<std::size_t>(width) * height * 4, '\x7F');
  return tga;
}

const char* const kPoint =
    "type = 'point'\nradius = 0.3\nshallowAngleDeg = 80\nminScarDist = 0.1\ntextureOrient = 0\n"
    "textures = { 'scorch.tga' }\n";
// The extend distances decide how a trail grows: a step of 0.5 lies between 0.2 and 2 and extends
// it, a step of 0.1 is too short. The kind is in capitals here and in small letters in other
// tests, and both must load.
const char* const kTrail =
    "type = 'TRAIL'\nradius = 0.3\nshallowAngleDeg = 80\nminScarDist = 0.1\nminExtendDist = 0.2\n"
    "maxExtendDist = 2\nbatchRender = 1\ndashOverDot = 0\ndotTextures = { 'scorch.tga' }\n"
    "dashTextures = { 'wide.tga' }\n";

// Fixture with a running scar manager and one box, "hull", registered as the reference mesh that
// hits land on. The files, the GL table and the registry are in place before the manager starts.
class BattleScars : public ModelTest {
 public:
  void SetUp() override {
    ModelTest::SetUp();
    // The GL table is global. It is swapped for the fixture's own so that tests can read the
    // recorded draw calls, and TearDown puts the saved one back.
    m_savedGl = gl;
    gl = table;
    ASSERT_TRUE(DecalRefMeshRegistry::Startup());
    FilePath::RemoveAllAliases();
    ASSERT_TRUE(FilePath::AddAlias("data", "hd", 10, FilePathHD::Create(m_dir.path().c_str(), SM_ReadWrite)));
    Write("scorch.tga", Targa(4, 4));
    Write("wide.tga", Targa(64, 32));
    Write("square.tga", Targa(64, 64));
    Write("dashMask.tga", Targa(4, 4));
    Write("dent.lua", kPoint);
    Write("streak.lua", kTrail);
    BattleScarManager::startup();
    BattleScarManager::setCaps(true, true);
    m_loaded = vr2test::LoadBox("hull", "Root");
    ASSERT_TRUE(m_loaded.ok) << m_loaded.why;
    mesh = m_loaded.meshes[0].get();
    ASSERT_TRUE(DecalRefMeshRegistry::Instance()->Register(mesh, nullptr));
  }
  void TearDown() override {
    // The manager goes first, while the meshes its scars were cut from and the registry that lists
    // them still exist. The meshes are freed after that, and the registry closes last of the
    // three.
    BattleScarManager::shutdown();
    // The caps are set through a static call and a test may have switched one off, so both are
    // switched on again for whatever runs next.
    BattleScarManager::setCaps(true, true);
    m_loaded.meshes.clear();
    m_extra.clear();
    DecalRefMeshRegistry::Shutdown();
    texregShutdown();
    FilePath::RemoveAllAliases();
    gl = m_savedGl;
    ModelTest::TearDown();
  }

  // Type files and textures share one folder. A file has to be written before its type is first
  // asked for, because a type that failed to load is not read again.
  void Write(const std::string& name, const std::string& text) { m_dir.write("Art/BattleScar/" + name, text); }
  static BattleScarManager& Manager() { return *BattleScarManager::instance(); }

  // A hit on the box's +z face at (x, y, 1), straight in.
  static BattleScarManager::DamageInfo At(float x, float y, float damage) {
    // The fields are position, direction, normal and damage. The direction is the normal turned
    // round, and z = 1 is the plane of the box's upper face.
    return {vector3(x, y, 1.0f), vector3(0, 0, -1), vector3(0, 0, 1), damage};
  }

  // One hit on targets over the box, one per list given (several targets may share a list).
  Result Hit(const char* type, const BattleScarManager::DamageInfo& hit, BattleScarStats& stats,
             std::vector<HandleList*> lists, float maxHealth = 100.0f, float health = 0.0f, float time = 10.0f,
             int cap = 1000) {
    // With the default values all 100 points of health are lost and the cap is 1000 triangles, so
    // neither cap interferes unless a test passes other numbers. Each list becomes one target with
    // the identity transform.
    std::vector<BattleScarManager::DamageTarget> targets;
    for (HandleList* list : lists) targets.push_back({mesh, list, matrix4::ident});
    // The result is preset because a hit of an unknown type leaves it as it was.
    Result result = BattleScarManager::Nothing;
    Manager().onWeaponHit(type, hit, time, 7, cap, maxHealth, health, stats, targets, result);
    return result;
  }

  // The defaults equal those of Hit. A test that changes the maximum health or the cap for its
  // hits passes the same value here, unless the difference is what it tests.
  BattleScarStats Stats(float maxHealth = 100.0f, int cap = 1000) {
    BattleScarStats stats;
    stats.setup(maxHealth, cap);
    return stats;
  }

  // A registered reference mesh of the given triangle groups.
  DecalRefMesh* AddMesh(const std::string& name, const std::vector<VodGroup>& groups) {
    // The mesh takes the same way as one from a model file: the groups are packed into a reference
    // mesh, written to bytes and loaded back.
    VodDecalRefMesh ref;
    ref.name = name;
    ref.joint = "Root";
    EXPECT_TRUE(vodDecalRefMeshFromGroups(groups, ref));
    vodFinishDecalRefMesh(ref, nullptr);
    // m_extra owns the loaded mesh until TearDown. The vector may move its records when it grows,
    // but the returned pointer is to the mesh they own and stays good.
    m_extra.push_back(vr2test::Load(vr2test::ModelBytes({ref}), name.c_str()));
    EXPECT_TRUE(m_extra.back().ok) << m_extra.back().why;
    DecalRefMesh* added = m_extra.back().meshes[0].get();
    EXPECT_TRUE(DecalRefMeshRegistry::Instance()->Register(added, nullptr));
    return added;
  }

  DecalRefMesh* mesh = nullptr;
  vr2test::TempDir m_dir;

 private:
  rndTable m_savedGl;
  vr2test::Loaded m_loaded;
  std::vector<vr2test::Loaded> m_extra;
};

// ---- hits ----------------------------------------------------------------------------------------

TEST_F(BattleScars, TheAdmissionTestRefusesInItsOrder) {
  Write("never.lua", std::string(kPoint) + "scarProbability = 0\n");
  // Each case runs on a fresh manager, list and statistics. Its function may send several hits and
  // returns the result of the last; objects is the number of scars that must be left, both in the
  // manager and in the list.
  struct Case {
    const char* name;
    std::function<Result(BattleScars&, BattleScarStats&, HandleList&)> hit;
    Result expected;
    std::size_t objects;
  };
  const Case cases[] = {
      {"an unknown type keeps the preset", [](BattleScars& t, BattleScarStats& s, HandleList& l) {
         return t.Hit("nosuchtype", At(0, 0, 1), s, {&l});
       }, BattleScarManager::Nothing, 0},
      {"a scar is made", [](BattleScars& t, BattleScarStats& s, HandleList& l) {
         return t.Hit("dent", At(0, 0, 1), s, {&l});
       }, BattleScarManager::Scarred, 1},
      {"a probability of 0 drops every hit", [](BattleScars& t, BattleScarStats& s, HandleList& l) {
         return t.Hit("never", At(0, 0, 1), s, {&l});
       }, BattleScarManager::DroppedByChance, 0},
      {"no health lost", [](BattleScars& t, BattleScarStats& s, HandleList& l) {
         // Health 100 of 100 means nothing is lost, so even a hit of 1 is more than the scars may
         // stand for.
         return t.Hit("dent", At(0, 0, 1), s, {&l}, 100.0f, 100.0f);
       }, BattleScarManager::HealthCap, 0},
      {"held damage and the hit above the health lost", [](BattleScars& t, BattleScarStats& s, HandleList& l) {
         // At health 50 of 100 the loss is 50. The first hit of 30 fits; the second would bring
         // the held damage to 60 and is refused.
         EXPECT_EQ(t.Hit("dent", At(0, 0, 30), s, {&l}, 100.0f, 50.0f), BattleScarManager::Scarred);
         return t.Hit("dent", At(0.5f, 0.5f, 30), s, {&l}, 100.0f, 50.0f);
       }, BattleScarManager::HealthCap, 1},
      {"the triangles reach the cap", [](BattleScars& t, BattleScarStats& s, HandleList& l) {
         EXPECT_EQ(t.Hit("dent", At(0, 0, 1), s, {&l}), BattleScarManager::Scarred);
         // The cap passed is exactly the count the first scar left, so a cap that is merely
         // reached already refuses the hit.
         return t.Hit("dent", At(0.5f, 0.5f, 1), s, {&l}, 100.0f, 0.0f, 10.0f, s.getTriCount());
       }, BattleScarManager::TriangleCap, 1},
      {"without the triangle cap the same hit is admitted", [](BattleScars& t, BattleScarStats& s, HandleList& l) {
         EXPECT_EQ(t.Hit("dent", At(0, 0, 1), s, {&l}), BattleScarManager::Scarred);
         // The first flag is the health cap, the second the triangle cap. Only the latter is off,
         // and the same hit as in the case before now gets through.
         BattleScarManager::setCaps(true, false);
         return t.Hit("dent", At(0.5f, 0.5f, 1), s, {&l}, 100.0f, 0.0f, 10.0f, s.getTriCount());
       }, BattleScarManager::Scarred, 2},
      {"a hit near a scar of the joint", [](BattleScars& t, BattleScarStats& s, HandleList& l) {
         EXPECT_EQ(t.Hit("dent", At(0, 0, 1), s, {&l}), BattleScarManager::Scarred);
         return t.Hit("dent", At(0.05f, 0, 1), s, {&l});
       }, BattleScarManager::Nothing, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starting again gives an empty manager, so the object count of one case does not carry into
    // the next. The caps are set again because a case above switches one off.
    BattleScarManager::startup();
    BattleScarManager::setCaps(true, true);
    BattleScarStats stats = Stats();
    HandleList list;
    EXPECT_EQ(c.hit(*this, stats, list), c.expected);
    EXPECT_EQ(Manager().objects().size(), c.objects);
    EXPECT_EQ(list.size(), c.objects);
  }
}

// The loss is 50 throughout. The second hit would bring the held damage to 60, but it comes 0.5 s
// after the first and is not tested. The third comes 1.5 s after the second, is tested and
// refused. A refused hit leaves the last scar time at 10.5.
TEST_F(BattleScars, TrailsTestTheHealthCapOnlyASecondAfterTheirLastScar) {
  BattleScarStats stats = Stats();
  HandleList list;
  EXPECT_EQ(Hit("streak", At(0, 0, 30), stats, {&list}, 100.0f, 50.0f, 10.0f), BattleScarManager::Scarred);
  EXPECT_EQ(Hit("streak", At(0.5f, 0.5f, 30), stats, {&list}, 100.0f, 50.0f, 10.5f), BattleScarManager::Scarred)
      << "a quick second hit is not held back";
  EXPECT_EQ(Hit("streak", At(-0.5f, -0.5f, 30), stats, {&list}, 100.0f, 50.0f, 12.0f), BattleScarManager::HealthCap);
  EXPECT_EQ(stats.getLastScarTime(Manager().typeGet("STREAK")), 10.5f);
}

// Counts what the admission test asks of a type.
class CountingType final : public BattleScarManager::Type {
 public:
  CountingType() : Type("counting") {}
  bool load(LuaConfig&, std::string*) override { return true; }
  void renderBegin() const override {}
  void renderEnd() const override {}
  BattleScarManager::Object* createObject(void* storage, const Handle& self) override {
    // The object is built in the storage that is handed in, so objectSize must give the size of
    // this same class.
    return new (storage) BattleScarPoint::Obj(this, self);
  }
  int objectSize() const override { return sizeof(BattleScarPoint::Obj); }
  void reloadTextures() override {}
  // This answer and randIgnore's let each hit past the earlier checks, so that ignoreDamage is
  // reached and counted.
  bool healthLimitDamage(float, const BattleScarStats&) const override { return false; }
  bool randIgnore() const override { return false; }
  bool ignoreDamage(const BattleScarManager::DamageInfo&, float, const HandleList*, const matrix4&) const override {
    ++asked;
    return false;
  }
  void damageBegin(const BattleScarManager::DamageInfo&, float, int, uint64_t, BattleScarStats&) override {}
  void damageEnd() override {}
  bool onDamage(BattleScarManager::DamageTarget&) override {
    ++targets;
    return false;
  }
  // Mutable because ignoreDamage, which counts here, is const.
  mutable int asked = 0;
  int targets = 0;
};

TEST_F(BattleScars, TargetsOfOneJointAreAskedOnce) {
  CountingType type;
  HandleList a, b;
  // The lists run a, a, b, a. ignoreDamage is asked again only where the list differs from that of
  // the target before, which gives three questions, while onDamage still runs for all four
  // targets. An answer is not kept beyond a change of list, so targets of one joint should stand
  // together.
  std::vector<BattleScarManager::DamageTarget> targets{{mesh, &a, {}}, {mesh, &a, {}}, {mesh, &b, {}}, {mesh, &a, {}}};
  BattleScarStats stats = Stats();
  Result result = BattleScarManager::Nothing;
  type.onWeaponHit(At(0, 0, 1), 1.0f, 0, 100, 100.0f, 0.0f, stats, targets, result);
  // Scarred tells that the hit was admitted; here onDamage answered false for each target and no
  // object was made.
  EXPECT_EQ(result, BattleScarManager::Scarred);
  EXPECT_EQ(type.asked, 3) << "a, b, then a again after b";
  EXPECT_EQ(type.targets, 4);
}

// ---- records -------------------------------------------------------------------------------------

TEST_F(BattleScars, RecordsAreRecycledAndTheLastObjectFillsAGap) {
  BattleScarManager::Type* type = Manager().typeGet("dent");
  ASSERT_NE(type, nullptr);
  // A handle holds a record and a serial. The record is used again after a destroy but the serial
  // changes, and that is how an old handle is told from the new one and resolves to null.
  const Handle only = Manager().objectCreate(type);
  Manager().objectDestroy(only);
  EXPECT_TRUE(Manager().objects().empty());
  const Handle again = Manager().objectCreate(type);
  EXPECT_EQ(again.record, only.record) << "the freed record is taken again";
  EXPECT_NE(again.serial, only.serial);
  EXPECT_EQ(handleToObjPtr(only), nullptr);
  EXPECT_NE(handleToObjPtr(again), nullptr);
  Manager().objectDestroy(only);  // stale: nothing
  EXPECT_EQ(Manager().objects().size(), 1u);

  // The objects stand as 0, 1, 2. Destroying the first moves the last into its place, giving 2, 1.
  // The record's index follows the move, so handles to the moved object keep working.
  HandleList list{again, Manager().objectCreate(type), Manager().objectCreate(type)};
  Manager().objectDestroy(list[0]);
  ASSERT_EQ(Manager().objects().size(), 2u);
  EXPECT_EQ(Manager().objects()[0], list[2]) << "the last took the first's place";
  EXPECT_EQ(list[2].record->index, 0);
  // validate drops the dead handle and keeps the order of the others. The list is now its old
  // second and third entries, which stand in the manager at places 1 and 0.
  Manager().validate(list);
  EXPECT_EQ(list, (HandleList{Manager().objects()[1], Manager().objects()[0]}));
}

TEST_F(BattleScars, RepairsSpareYoungScarsAndStopAtTheFirstTooLarge) {
  BattleScarStats stats = Stats(100.0f, 100);
  HandleList list;
  ASSERT_EQ(Hit("dent", At(-0.5f, -0.5f, 1), stats, {&list}, 100.0f, 0.0f, 10.0f), BattleScarManager::Scarred);
  ASSERT_EQ(Hit("dent", At(0.5f, 0.5f, 1), stats, {&list}, 100.0f, 0.0f, 20.0f), BattleScarManager::Scarred);
  // A repair weighs a scar by the damage its triangles stand for, so the threshold for the next
  // step comes from the smaller of the two.
  const float smallest = std::min(stats.getTriEquivDamage(Manager().objectGetNumTriangles(list[0])),
                                  stats.getTriEquivDamage(Manager().objectGetNumTriangles(list[1])));
  std::vector<HandleList> lists{list};
  // Healing by less than the smallest scar's equivalent removes nothing.
  const float lost = stats.getTriEquivDamage() - smallest * 0.5f;
  // The second argument is the time. At 100 s the scars are 90 and 80 s old, so their age does not
  // protect them. What spares them is size: the excess is half of the smallest scar, and removing
  // either one would overshoot.
  Manager().onRepair(lost, 100.0f, stats, lists);
  EXPECT_EQ(lists[0].size(), 2u);
  // A full repair at 22 s takes the 10 s scar and spares the 20 s one.
  Manager().onRepair(0.0f, 22.0f, stats, lists);
  ASSERT_EQ(lists[0].size(), 1u);
  // At 22 s the older scar has an age of 12 s and goes, while the other has an age of 2 s and
  // stays even though no health is lost any more.
  EXPECT_EQ(Manager().objectGetBirthTime(lists[0][0]), 20.0f);
  EXPECT_EQ(stats.getScarCount(), 1);
  // With the loss equal to what the remaining scars stand for there is no excess, and so nothing
  // to repair.
  EXPECT_FALSE(Manager().needRepair(stats.getTriEquivDamage(), stats));
}

TEST_F(BattleScars, OnlyQueuedObjectsDrawAndTheOthersHideTheirEffects) {
  BattleScarStats stats = Stats();
  HandleList drawn, hidden;
  ASSERT_EQ(Hit("dent", At(-0.5f, 0, 1), stats, {&drawn}), BattleScarManager::Scarred);
  ASSERT_EQ(Hit("dent", At(0.5f, 0, 1), stats, {&hidden}), BattleScarManager::Scarred);
  BattleScarManager::Object* shown = handleToObjPtr(drawn[0]);
  BattleScarManager::Object* other = handleToObjPtr(hidden[0]);
  Camera camera;
  Manager().render(&camera);  // both were queued at birth
  // The render before this used up the marks from birth. Only this list is queued again, so the
  // other object must be left out of the next render.
  Manager().addToRender(drawn, 0.5f);
  recorder.calls.clear();
  Manager().render(&camera);
  int transforms = 0;
  // Drawing a decal multiplies in one matrix, so counting those calls counts the decals drawn. The
  // recorder was cleared first to leave the earlier render out.
  for (const RndCall& call : recorder.calls) transforms += call.slot == "multMatrix";
  EXPECT_EQ(transforms, 1) << "one decal drawn";
  EXPECT_TRUE(shown->m_effectsVisible);
  EXPECT_FALSE(other->m_effectsVisible);
  // Rendering clears the mark, so a scar has to be queued again for each render in which it should
  // appear.
  EXPECT_FALSE(shown->m_queued);
}

// ---- types ---------------------------------------------------------------------------------------

TEST_F(BattleScars, TypeFilesReadTheirEffectsByVersion) {
  // Version 1 lists textures and effects by plain name, version 2 gives each texture a size, and
  // version 3 adds a size and a class to each effect as well as the heavy damage textures. The
  // empty name in the first file is dropped, which leaves one effect in all three.
  Write("v1.lua", std::string(kPoint) + "version = 1\nfxs = { 'spark', '' }\n");
  Write("v2.lua", std::string(kPoint) + "version = 2\ntextures = { { 'scorch.tga', 2 } }\nfxs = { 'spark' }\n");
  Write("v3.lua", std::string(kPoint) +
                      "version = 3\ntextures = { { 'scorch.tga', 2 } }\nheavyDamageTextures = { { 'scorch.tga', 5 } }\n"
                      "fxs = { { 'spark', 1.5, 1 } }\n");
  for (const char* name : {"v1", "v2", "v3"}) {
    SCOPED_TRACE(name);
    auto* type = dynamic_cast<BattleScarPoint::Type*>(Manager().typeGet(name));
    ASSERT_NE(type, nullptr);
    ASSERT_EQ(type->m_fxs.size(), 1u);
    EXPECT_EQ(type->m_fxs[0].name, "spark");
    // Only the third file gives its effect a size and a texture class; for the others both stay at
    // 0.
    const bool longForm = std::string(name) == "v3";
    EXPECT_EQ(type->m_fxs[0].size, longForm ? 1.5f : 0.0f);
    EXPECT_EQ(type->m_fxs[0].textureClass, longForm ? 1 : 0);
    EXPECT_EQ(type->m_heavyCount, longForm ? 1 : 0);
  }
  EXPECT_EQ(dynamic_cast<BattleScarPoint::Type*>(Manager().typeGet("v2"))->m_textureSizes[0], 2.0f);
}

TEST_F(BattleScars, TypeFilesWithoutWhatTheirKindNeedsFail) {
  // Everything a trail needs except its two texture lists. The rows below add one list each, so
  // exactly the other one is missing.
  const std::string trailKeys =
      "type = 'trail'\nshallowAngleDeg = 80\nminScarDist = 0.1\nminExtendDist = 0.2\nmaxExtendDist = 2\n"
      "batchRender = 1\ndashOverDot = 0\n";
  // An empty text means that no file is written at all. The row "bare" does name a texture, but
  // one that does not exist, so the type ends up with none and fails like a type that names none.
  const struct Case {
    const char* name;
    std::string text;
    const char* message;
  } cases[] = {
      {"bare", "type = 'point'\nshallowAngleDeg = 80\nminScarDist = 0.1\ntextureOrient = 0\ntextures = { 'gone.tga' }\n",
       "Invalid battle scar type (bare).  Cannot have scar type with no texture."},
      {"nodots", trailKeys + "dashTextures = { 'wide.tga' }\n",
       "Invalid battle scar type (nodots).  Cannot have scar type with no dot texture."},
      {"nodashes", trailKeys + "dotTextures = { 'scorch.tga' }\n",
       "Invalid battle scar type (nodashes).  Cannot have scar type with no dash texture."},
      {"noangle", "type = 'point'\nminScarDist = 0.1\ntextureOrient = 0\ntextures = { 'scorch.tga' }\n",
       "\"shallowAngleDeg\" is missing"},
      {"orient", "type = 'point'\nshallowAngleDeg = 80\nminScarDist = 0.1\ntextureOrient = 2\ntextures = { 'scorch.tga' }\n",
       "Unknown orientation"},
      {"kindless", "radius = 1\n", "has no \"type\""},
      {"odd", "type = 'spiral'\n", "unknown kind \"spiral\""},
      {"missing", "", "is missing or does not run"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.text.empty()) Write(std::string(c.name) + ".lua", c.text);
    vr2test::ReportCapture capture;
    EXPECT_EQ(Manager().typeGet(c.name), nullptr);
    EXPECT_TRUE(capture.contains(c.message));
    capture.clear();
    // The failed name is remembered: the second request returns null without reading the file or
    // reporting again.
    EXPECT_EQ(Manager().typeLoad(c.name), nullptr);
    EXPECT_TRUE(capture.lines().empty()) << "an unavailable type is not read again";
  }
}

TEST_F(BattleScars, TypesAreFoundWithoutRegardToCaseAndLoadOnce) {
  BattleScarManager::Type* type = Manager().typeGet("dent");
  ASSERT_NE(type, nullptr);
  // The statistics are asked by type pointer, so a second spelling that loaded a second type would
  // split the last scar times of one kind of scar.
  EXPECT_EQ(Manager().typeGet("DENT"), type);
  EXPECT_EQ(Manager().typeLoad("Dent"), type);
  EXPECT_NE(dynamic_cast<BattleScarTrail::Type*>(Manager().typeGet("streak")), nullptr);
  EXPECT_EQ(Manager().typeGet("../dent"), nullptr) << "a name stays inside the scar folder";
}

TEST_F(BattleScars, UnevenDashesWarnOnceNamingTheDash) {
  // The widths to heights are 2, 1 and 2. The second dash differs from the first and is named,
  // counting from 1. The third differs from its neighbour but agrees with the first, and gets no
  // warning.
  Write("uneven.lua", std::string(kTrail) + "dashTextures = { 'wide.tga', 'square.tga', 'wide.tga' }\n");
  vr2test::ReportCapture capture;
  ASSERT_NE(Manager().typeGet("uneven"), nullptr);
  int warnings = 0;
  for (const std::string& line : capture.lines())
    warnings += line.find("Inconsistent dash texture aspect ratios for trail scar (uneven) and texture (2)") !=
                std::string::npos;
  EXPECT_EQ(warnings, 1);
  EXPECT_FALSE(capture.contains("and texture (3)"));
}

TEST_F(BattleScars, StatisticsKeepTheirMinimumAndForgetScarTimes) {
  // Only the statistics are set up with a cap of 0. The hit below passes its own cap of 1000 and
  // is admitted, so there are triangles to count but no damage equivalent for them.
  BattleScarStats stats = Stats(100.0f, 0);
  HandleList list;
  EXPECT_EQ(Hit("dent", At(0, 0, 4), stats, {&list}), BattleScarManager::Scarred);
  EXPECT_GT(stats.getTriCount(), 0);
  EXPECT_EQ(stats.getTriEquivDamage(), 0.0f) << "a cap of 0 gives no equivalents";
  float minimum = 0.0f;
  ASSERT_TRUE(stats.getMinDamage(minimum));
  EXPECT_EQ(minimum, 4.0f);
  EXPECT_NE(stats.getLastScarTime(Manager().typeGet("dent")), 0.0f);

  SaveGameData out(nullptr, SM_Write, SST_Memory, SSWM_Binary);
  out.beginSaving(ST_Normal);
  // The token marks where the statistics begin; reading seeks to it before restoring.
  out.stream()->writeToken("stats");
  ASSERT_TRUE(stats.save(&out));
  out.endSaving();
  SaveGameData in(out.stream()->bytes(), SSWM_Binary, "stats.sav");
  BattleScarStats restored;
  ASSERT_TRUE(in.seekToToken("stats"));
  ASSERT_TRUE(restored.restore(&in)) << in.failure();
  // Scar times are not carried by the save, so the restored statistics answer 0 for the type,
  // while the triangle count and the minimum damage come back.
  EXPECT_EQ(restored.getLastScarTime(Manager().typeGet("dent")), 0.0f);
  EXPECT_EQ(restored.getTriCount(), stats.getTriCount());
  ASSERT_TRUE(restored.getMinDamage(minimum));
  EXPECT_EQ(minimum, 4.0f);

  // This was the only scar, and its damage of 4 was the minimum. Taking it out leaves no minimum,
  // so getMinDamage answers false, and the triangles and damage return to 0.
  stats.rmvScar(list[0]);
  EXPECT_FALSE(stats.getMinDamage(minimum)) << "the minimum's scar went";
  EXPECT_EQ(stats.getTriCount(), 0);
  EXPECT_EQ(stats.getDamage(), 0.0f);
}

// ---- objects -------------------------------------------------------------------------------------

TEST_F(BattleScars, DecalsMeasureFromTheirSpheresAndOutliveTheirEffects) {
  // An object outside the manager, with no type and an empty handle. Deleting a decal when there
  // is none must do nothing.
  BattleScarPoint::Obj object(nullptr, Handle{});
  object.deleteLastDecal();
  EXPECT_TRUE(object.getDecalList().empty());
  BattleScarManager::Object::Decal* dash = object.createDecal();
  dash->kind = BattleScarManager::Object::Dash;
  // The distance goes to the nearest centre, and the radius plays no part. From x = 8 the centres
  // are 8 and 2 away, which gives 2² = 4; measured to the surface it would be 1.
  dash->spheres = {Collision::Sphere({0, 0, 0}, 1.0f), Collision::Sphere({10, 0, 0}, 1.0f)};
  EXPECT_EQ(dash->distanceSqr({8, 0, 0}), 4.0f);
  // An effect that ended by itself: its record goes at the next move, the decal stays.
  dash->effects.push_back({"spark", FXManager::InvalidHandle, 1.0f, matrix4::ident});
  object.setTransform(matrix4::ident);
  EXPECT_TRUE(dash->effects.empty());
  EXPECT_EQ(object.getDecalList().size(), 1u);
  object.deleteLastDecal();
  EXPECT_TRUE(object.getDecalList().empty());
}

// ---- saves ---------------------------------------------------------------------------------------

struct ScarredShip {
  // Two lists stand for two joints of one ship.
  std::vector<HandleList> lists = std::vector<HandleList>(2);
  BattleScarStats stats;
};

// The manager's objects are written first and the handle lists after them, ship by ship. A restore
// has to read in the same order, because the lists refer to objects that must already be back.
std::vector<uint8_t> SaveGame(std::vector<ScarredShip>& ships, SaveType type) {
  SaveGameData out(nullptr, SM_Write, SST_Memory, SSWM_Binary);
  out.beginSaving(type);
  EXPECT_TRUE(BattleScarManager::saveSingleton(&out, type));
  for (ScarredShip& ship : ships)
    for (HandleList& list : ship.lists) EXPECT_TRUE(BattleScarManager::instance()->save(&out, list));
  out.endSaving();
  return out.stream()->bytes();
}

TEST_F(BattleScars, AnOrdinarySaveBringsBackEveryShipsScarsInOrder) {
  std::vector<ScarredShip> ships(3);
  int n = 0;
  for (ScarredShip& ship : ships) {
    ship.stats.setup(100.0f, 1000);
    for (HandleList& list : ship.lists) {
      // x runs through -0.6, -0.2, 0.2, 0.6 and then starts over. The repeated places do no harm,
      // as each hit goes into a list of its own. n has already gone up when the type is chosen, so
      // the first hit is a dent, the next a streak, and so on in turn.
      const float x = -0.6f + 0.4f * static_cast<float>(n++ % 4);
      ASSERT_EQ(Hit(n % 2 ? "dent" : "streak", At(x, x, 1), ship.stats, {&list}), BattleScarManager::Scarred);
    }
  }
  // Three decals on one object, with kinds, spheres and their triangles.
  BattleScarManager::Object* first = handleToObjPtr(ships[0].lists[0][0]);
  // The second decal differs from the first by its kind and the third by an extra sphere, so the
  // restore shows that both belong to each decal and that their order is kept.
  first->duplicateDecal(*first->getDecalList()[0])->kind = BattleScarManager::Object::EndDot;
  first->duplicateDecal(*first->getDecalList()[0])->spheres.emplace_back(vector3(1, 2, 3), 4.0f);
  // The decals were added directly and not by a hit, so the object's triangle count has to be
  // taken again before it is saved.
  first->countDecalTriangles();
  const int triangles = first->m_triangleCount;
  std::vector<int> indices;
  for (ScarredShip& ship : ships)
    for (HandleList& list : ship.lists) indices.push_back(list[0].record->index);

  const std::vector<uint8_t> image = SaveGame(ships, ST_Normal);
  // The old manager and its objects go before the restore, so whatever is found afterwards came
  // out of the image.
  BattleScarManager::shutdown();
  SaveGameData in(image, SSWM_Binary, "scars.sav");
  ASSERT_TRUE(BattleScarManager::restoreSingleton(&in)) << in.failure();
  ASSERT_EQ(Manager().objects().size(), 6u);
  std::vector<ScarredShip> restored(3);
  std::size_t k = 0;
  for (ScarredShip& ship : restored)
    for (HandleList& list : ship.lists) {
      ASSERT_TRUE(Manager().restore(&in, list)) << in.failure();
      ASSERT_EQ(list.size(), 1u);
      EXPECT_EQ(list[0].record->index, indices[k++]);
    }
  BattleScarManager::Object* back = handleToObjPtr(restored[0].lists[0][0]);
  ASSERT_EQ(back->getDecalList().size(), 3u);
  EXPECT_EQ(back->m_triangleCount, triangles);
  EXPECT_EQ(back->getDecalList()[1]->kind, BattleScarManager::Object::EndDot);
  EXPECT_EQ(back->getDecalList()[2]->spheres.size(), 2u);
  EXPECT_EQ(back->getDecalList()[0]->mesh->getVertIndices().size(), 0u) << "no triangles before the meshes are rebuilt";
  for (ScarredShip& ship : restored)
    for (HandleList& list : ship.lists) Manager().postRestore(list);
  // The three decals are copies and share the count evenly, so one of them has triangles / 3
  // triangles with three indices each. With 6 in all, that is 2 triangles and 6 indices.
  EXPECT_EQ(back->getDecalList()[0]->mesh->getVertIndices().size(), static_cast<std::size_t>(triangles / 3 * 3));
  EXPECT_GT(back->getDecalList()[0]->mesh->GetNumTriangles(), 0);
}

TEST_F(BattleScars, ADeterministicSaveHasNoScars) {
  std::vector<ScarredShip> ships(1);
  ships[0].stats.setup(100.0f, 1000);
  ASSERT_EQ(Hit("dent", At(0, 0, 1), ships[0].stats, {&ships[0].lists[0]}), BattleScarManager::Scarred);
  SaveGameData out(nullptr, SM_Write, SST_Memory, SSWM_Binary);
  out.beginSaving(ST_Deterministic);
  ASSERT_TRUE(BattleScarManager::saveSingleton(&out, ST_Deterministic));
  out.endSaving();
  const std::vector<uint8_t> image = out.stream()->bytes();
  // The section is left out altogether, so not even its name is in the bytes.
  EXPECT_EQ(std::string(image.begin(), image.end()).find("BattleScarManager"), std::string::npos);
  BattleScarManager::shutdown();
  SaveGameData in(image, SSWM_Binary, "det.sav");
  // Restoring from an image without the section succeeds and leaves a started but empty manager.
  ASSERT_TRUE(BattleScarManager::restoreSingleton(&in)) << in.failure();
  EXPECT_TRUE(Manager().objects().empty());
}

TEST_F(BattleScars, StaleHandlesBadIndicesAndLostMeshesAreDropped) {
  std::vector<ScarredShip> ships(1);
  ships[0].stats.setup(100.0f, 1000);
  HandleList& list = ships[0].lists[0];
  ASSERT_EQ(Hit("dent", At(-0.5f, 0, 1), ships[0].stats, {&list}), BattleScarManager::Scarred);
  ASSERT_EQ(Hit("dent", At(0.5f, 0, 1), ships[0].stats, {&list}), BattleScarManager::Scarred);
  // Made and destroyed at once, which leaves a handle to nothing; the list then holds two live
  // scars and one stale entry.
  const Handle gone = Manager().objectCreate(Manager().typeGet("dent"));
  Manager().objectDestroy(gone);
  list.push_back(gone);
  vr2test::ReportCapture capture;
  const std::vector<uint8_t> image = SaveGame(ships, ST_Normal);
  EXPECT_TRUE(capture.contains("stale")) << "the save goes on without the stale handle";

  BattleScarManager::shutdown();
  SaveGameData in(image, SSWM_Binary, "stale.sav");
  ASSERT_TRUE(BattleScarManager::restoreSingleton(&in)) << in.failure();
  HandleList back;
  ASSERT_TRUE(Manager().restore(&in, back)) << in.failure();
  // Only the two live scars were written, so the list comes back shorter than it was when saved.
  EXPECT_EQ(back.size(), 2u);
  // The reference mesh is gone: every decal goes, and the objects with them.
  DecalRefMeshRegistry::Instance()->Unregister(mesh);
  // The decal meshes are rebuilt from the registered reference mesh in this step. That is why the
  // mesh is taken out between restore and postRestore: the records are back, but there is nothing
  // left to cut from.
  Manager().postRestore(back);
  EXPECT_TRUE(back.empty());
  EXPECT_TRUE(Manager().objects().empty());
}

}  // namespace

namespace {

TEST_F(BattleScars, AnObjectWithoutJointsTakesNoScarsAndAFillFailsItsCall) {
  RenderModelScars scars(nullptr, false);
  // Preset to Scarred, so that the Nothing below must have been written by the call. A hit of an
  // unknown type, in contrast, leaves the preset alone.
  Result result = BattleScarManager::Scarred;
  scars.onWeaponHit("dent", At(0, 0, 1), 1.0f, 0, result);
  EXPECT_EQ(result, BattleScarManager::Nothing);
  EXPECT_EQ(scars.triangleCap(), 0);
  std::string why;
  EXPECT_FALSE(scars.fillScar("dent", 3, &why)) << "the caller's script call fails, the program goes on";
  // The parentheses are empty because there is no object to take a name from.
  EXPECT_EQ(why, "Unable to generate battle scars for () as there is no collision mesh!");
  EXPECT_TRUE(Manager().objects().empty());
}

}  // namespace

// ---- point scars ---------------------------------------------------------------------------------

namespace {

// The square z = 1, |x|, |y| ≤ 1, split along its diagonal; the two triangles' vertex normals
// lean tiltDeg to either side of +z about the y axis, so a mark at the centre averages to +z
// and sees each triangle 1 / cos(tilt) stretched.
VodGroup LeaningSquare(float tiltDeg) {
  const float a = tiltDeg * 3.14159265f / 180.0f;
  const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  const int tris[2][3] = {{0, 1, 2}, {0, 2, 3}};
  VodGroup group;
  VodPrimitive prim;
  for (int t = 0; t < 2; ++t)
    for (int c : tris[t]) {
      // Each triangle gets three vertices of its own, six in all. The two share an edge, and with
      // shared vertices they could not have different normals there.
      VodVertex v;
      v.position[0] = corners[c][0];
      v.position[1] = corners[c][1];
      v.position[2] = 1.0f;
      // At 60 degrees the normals are (0.866, 0, 0.5) and (-0.866, 0, 0.5). Their x parts cancel,
      // so the average points along +z.
      v.normal[0] = (t == 0 ? 1.0f : -1.0f) * std::sin(a);
      v.normal[2] = std::cos(a);
      prim.indices.push_back(static_cast<uint16_t>(group.vertices.size()));
      group.vertices.push_back(v);
    }
  group.primitives.push_back(prim);
  return group;
}

}  // namespace

TEST_F(BattleScars, PointHitsDrawTheirChoicesInOrderAndBudgetTheirTriangles) {
  Write("sized.lua",
        "version = 2\ntype = 'POINT'\nradius = 2\nshallowAngleDeg = 80\nminScarDist = 0.1\ntextureOrient = 1\n"
        "textures = { {'scorch.tga', 5}, {'wide.tga', 5}, {'square.tga', 5} }\n");
  auto* type = static_cast<BattleScarPoint::Type*>(Manager().typeLoad("sized"));
  ASSERT_NE(type, nullptr);
  // The budget is a tenth of the cap but at least 10: 400 gives 40 and 1000 gives 100, while 50
  // and 99 would give less than 10 and are raised to it.
  const struct {
    int cap;
    int budget;
    uint32_t seed;
  } cases[] = {{50, 10, 1}, {99, 10, 2}, {400, 40, 3}, {1000, 100, 4}};
  for (const auto& c : cases) {
    Manager().random().seedSet(c.seed);
    // A copy of the seeded stream foretells the manager's draws without using them up. It is taken
    // before the hit and must be advanced in exactly the order in which the hit draws, so one more
    // or one fewer draw shifts all that follow.
    RandomStream expected = Manager().random();
    BattleScarStats stats = Stats(100.0f, c.cap);
    HandleList list;
    Hit("sized", At(0, 0, 1), stats, {&list}, 100.0f, 0.0f, 10.0f, c.cap);
    EXPECT_EQ(type->triangleBudget(), c.budget) << c.cap;
    expected.hashRandom();  // the chance of the hit
    expected.hashRandom();  // the effect chance, drawn without effects too
    const double texture = expected.hashRandom() / 4294967296.0;
    const double radius = expected.hashRandom() / 4294967296.0;
    EXPECT_EQ(type->textureIndex(), static_cast<int>(3 * texture)) << c.seed;
    // The base is the texture's own size of 5, and the file's radius of 2 is the width of the
    // random part. A draw of 0.25 gives 5.5; the range is 5 to 7.
    EXPECT_FLOAT_EQ(type->scarRadius(), static_cast<float>(5.0 + radius * 2.0)) << c.seed;
    EXPECT_GE(type->scarRadius(), 5.0f);
    EXPECT_LE(type->scarRadius(), 7.0f);
  }
}

TEST_F(BattleScars, PointMarksOverTheBudgetUndoTheWholeHit) {
  HandleList probe;
  BattleScarStats probeStats = Stats();
  ASSERT_EQ(Hit("dent", At(0, 0, 1), probeStats, {&probe}), Result::Scarred);
  ASSERT_EQ(probe.size(), 1u);
  const int perMark = handleToObjPtr(probe[0])->m_triangleCount;
  ASSERT_GT(perMark, 0);
  // The most marks that stay within 10 triangles. If a mark had 2, then 5 marks would use all 10
  // and a sixth would make 12, which must undo all six and not only the last.
  const std::size_t fits = static_cast<std::size_t>(10 / perMark);  // cap 50: the least budget, 10
  for (const std::size_t marks : {fits, fits + 1}) {
    std::vector<HandleList> lists(marks);
    std::vector<HandleList*> targets;
    for (HandleList& list : lists) targets.push_back(&list);
    BattleScarStats stats = Stats(100.0f, 50);
    // The probe's scar is still in the manager, so the count is compared with what was there
    // before the hit.
    const std::size_t before = Manager().objects().size();
    Hit("dent", At(0, 0, 1), stats, targets, 100.0f, 0.0f, 10.0f, 50);
    const bool kept = marks * static_cast<std::size_t>(perMark) <= 10;
    for (HandleList& list : lists) EXPECT_EQ(list.size(), kept ? 1u : 0u) << marks;
    EXPECT_EQ(Manager().objects().size(), before + (kept ? marks : 0)) << marks;
    EXPECT_EQ(stats.getTriCount(), kept ? static_cast<int>(marks) * perMark : 0) << marks;
  }
}

TEST_F(BattleScars, APointHitsFirstMarkChoosesTheTextureScaleForTheRest) {
  DecalRefMesh* steep = AddMesh("steep", {LeaningSquare(76.0f)});  // 1 / cos 76° ≈ 4.1
  DecalRefMesh* gentle = AddMesh("gentle", {LeaningSquare(60.0f)});  // 1 / cos 60° = 2
  auto* type = static_cast<BattleScarPoint::Type*>(Manager().typeGet("dent"));
  ASSERT_NE(type, nullptr);
  // The type keeps the texture scale of its latest hit, and the first target sets it for those
  // after it. The order of the targets therefore matters: the steep mesh is refused when it comes
  // first but takes a mark when it comes second.
  const struct {
    DecalRefMesh* first;
    DecalRefMesh* second;
    bool scarred;
    float scale;
  } cases[] = {
      {steep, mesh, false, 0.0f},  // the first cut stretches too far: neither joint keeps a mark
      {mesh, steep, true, 1.0f},   // the box's flat cut sets the scale; the steep cut shares it
      {gentle, mesh, true, 2.0f},
  };
  for (const auto& c : cases) {
    HandleList first, second;
    // Each target has a list of its own, since a mark refused on the first must leave the second
    // without one as well.
    std::vector<BattleScarManager::DamageTarget> targets = {{c.first, &first, matrix4::ident},
                                                            {c.second, &second, matrix4::ident}};
    BattleScarStats stats = Stats();
    Result result = Result::Nothing;
    Manager().onWeaponHit("dent", At(0, 0, 1), 10.0f, 7, 1000, 100.0f, 0.0f, stats, targets, result);
    EXPECT_EQ(first.size(), c.scarred ? 1u : 0u);
    EXPECT_EQ(second.size(), c.scarred ? 1u : 0u);
    if (c.scarred) {
      EXPECT_NEAR(type->textureScale(), c.scale, 0.01f);
    }
    for (const HandleList* list : {&first, &second})
      for (const Handle& h : *list) {
        const BattleScarManager::Object* object = handleToObjPtr(h);
        EXPECT_EQ(object->m_damage, 0.5f) << "the hit's damage is shared";
        EXPECT_EQ(object->m_sourceId, 7u);
        ASSERT_EQ(object->getDecalList().size(), 1u);
        EXPECT_EQ(object->m_bound.radius, 0.3f);
      }
  }
}

TEST_F(BattleScars, PointHitsAreRefusedNearAScarOfEitherKind) {
  // Both types ask for 0.1 between scars, so 0.05 is refused and 0.5 admitted. The check goes by
  // what is in the joint's list, whichever kind of type made it.
  for (const char* existing : {"dent", "streak"}) {
    HandleList list;
    BattleScarStats stats = Stats();
    ASSERT_EQ(Hit(existing, At(0, 0, 1), stats, {&list}), Result::Scarred) << existing;
    EXPECT_EQ(Hit("dent", At(0.05f, 0, 1), stats, {&list}), Result::Nothing) << existing;
    EXPECT_EQ(Hit("dent", At(0.5f, 0, 1), stats, {&list}), Result::Scarred) << existing;
  }
}

TEST_F(BattleScars, AFullDecalPoolUndoesThePointHitAndRecordsNothing) {
  HandleList probe;
  BattleScarStats probeStats = Stats();
  ASSERT_EQ(Hit("dent", At(0, 0, 1), probeStats, {&probe}), Result::Scarred);
  const int perMark = handleToObjPtr(probe[0])->m_triangleCount;
  // The probe was needed only for its triangle count and is removed before the pool is set up
  // anew.
  Manager().objectDestroy(probe[0]);
  probe.clear();
  // Room for one mark but not two.
  Manager().getDecalManager()->Initialize(static_cast<uint32_t>(2 * perMark - 1));
  // With 2 triangles to a mark the pool would have 3 blocks: the first target's mark takes 2 and
  // the second finds only 1. The failure on the second must take back the first.
  HandleList first, second;
  BattleScarStats stats = Stats();
  const std::size_t before = Manager().objects().size();
  Hit("dent", At(0, 0, 1), stats, {&first, &second});
  EXPECT_TRUE(first.empty());
  EXPECT_TRUE(second.empty());
  EXPECT_EQ(Manager().objects().size(), before);
  EXPECT_EQ(stats.getTriCount(), 0);
  EXPECT_EQ(stats.getDamage(), 0.0f);
  // The time stays 0 as well. Had the undone hit been recorded, later hits would be judged by a
  // scar that does not exist.
  EXPECT_EQ(stats.getLastScarTime(Manager().typeGet("dent")), 0.0f);
  // The undone mark gave its room back.
  EXPECT_EQ(Hit("dent", At(0, 0, 1), stats, {&first}), Result::Scarred);
  EXPECT_EQ(first.size(), 1u);
}

// ---- trail scars ---------------------------------------------------------------------------------

namespace {

using Decal = BattleScarManager::Object::Decal;
constexpr int S = BattleScarManager::Object::StartDot;
constexpr int E = BattleScarManager::Object::EndDot;
constexpr int D = BattleScarManager::Object::Dash;

// A trail hit: where on the box (face normal n), when and from which source.
struct TrailStep {
  // The tables give the fields in order: place, normal, time, source, damage. In {{0, 0, 1}, {0,
  // 0, 1}, 10.5f} the first triple is thus the middle of the upper face and the second its normal.
  vector3 at;
  vector3 n = vector3(0, 0, 1);
  float time = 10.0f;
  uint64_t source = 7;
  float damage = 1.0f;
};

// The shot goes straight into the face, against its normal.
BattleScarManager::DamageInfo Shot(const TrailStep& step) { return {step.at, -step.n, step.n, step.damage}; }

// The decals stand in the order in which the trail grew, so the kinds read as its history: a start
// dot, then a dash and an end dot for each extension.
std::vector<int> Kinds(const Handle& h) {
  std::vector<int> kinds;
  for (const Decal* decal : handleToObjPtr(h)->getDecalList()) kinds.push_back(decal->kind);
  return kinds;
}

}  // namespace

// The list and the statistics last from one step to the next, which is what lets a trail grow. A
// test that restarts the manager has to clear the list too, since its handles belong to the old
// one.
class TrailScars : public BattleScars {
 public:
  Result Step(const TrailStep& step, const char* type = "streak") {
    std::vector<BattleScarManager::DamageTarget> targets{{mesh, &list, matrix4::ident}};
    Result result = BattleScarManager::Nothing;
    Manager().onWeaponHit(type, Shot(step), step.time, step.source, 1000, 100.0f, 0.0f, stats, targets, result);
    return result;
  }
  // The mesh of a decal as cut, with its coordinates.
  static std::vector<FatVertex> Vertices(const Decal& decal) {
    BattleScarUtil::TempMesh cut;
    decal.mesh->GetMesh(cut.vertices, cut.triIndices, cut.refTris);
    return cut.vertices;
  }

  HandleList list;
  BattleScarStats stats = Stats();
};

// A hit extends a trail if it has the same source, comes within a second and lies 0.2 to 2 from
// the trail's end. If not, it starts a trail of its own, or makes none when it falls too near an
// existing one.
TEST_F(TrailScars, HitsGrowStretchRestartOrRefuseTrails) {
  const vector3 side(1, 0, 0);
  // The line is judged by direction: from (0, 0) to (0.5, 0.02) the turn is about 2 degrees and
  // the dash is stretched, while to (0.5, 0.3) it is about 31 degrees and a new dash and dot are
  // added. The normal of the +x face serves the two cases that go round the box's edge, which
  // differ only in whether the trail already has a dash.
  const struct Case {
    const char* name;
    std::vector<TrailStep> steps;
    Result last;
    std::vector<std::vector<int>> trails;
  } cases[] = {
      {"two hits half a second apart", {{{-0.5f, 0, 1}}, {{0, 0, 1}, {0, 0, 1}, 10.5f}}, Result::Scarred, {{S, D, E}}},
      {"a third on the line stretches the dash",
       {{{-0.5f, 0, 1}}, {{0, 0, 1}, {0, 0, 1}, 10.5f}, {{0.5f, 0.02f, 1}, {0, 0, 1}, 11.0f}}, Result::Scarred, {{S, D, E}}},
      {"a third off the line adds a dash and dot",
       {{{-0.5f, 0, 1}}, {{0, 0, 1}, {0, 0, 1}, 10.5f}, {{0.5f, 0.3f, 1}, {0, 0, 1}, 11.0f}}, Result::Scarred,
       {{S, D, E, D, E}}},
      {"hits of no damage", {{{-0.5f, 0, 1}, {0, 0, 1}, 10.0f, 7, 0.0f}, {{0, 0, 1}, {0, 0, 1}, 10.5f, 7, 0.0f}},
       Result::Scarred, {{S, D, E}}},
      {"too near a young trail's end", {{{-0.5f, 0, 1}}, {{-0.4f, 0, 1}, {0, 0, 1}, 10.5f}}, Result::Nothing, {{S}}},
      {"more than a second later", {{{-0.5f, 0, 1}}, {{0, 0, 1}, {0, 0, 1}, 11.2f}}, Result::Scarred, {{S}, {S}}},
      {"another source", {{{-0.5f, 0, 1}}, {{0, 0, 1}, {0, 0, 1}, 10.5f, 8}}, Result::Scarred, {{S}, {S}}},
      {"near an older trail", {{{-0.5f, 0, 1}}, {{-0.45f, 0, 1}, {0, 0, 1}, 11.5f}}, Result::Nothing, {{S}}},
      {"a turn of 90 degrees restarts",
       {{{0.5f, 0, 1}}, {{0.8f, 0, 1}, {0, 0, 1}, 10.5f}, {{1, 0, 0.5f}, side, 11.0f}}, Result::Scarred, {{S, D, E}, {S}}},
      {"a lone start dot always extends", {{{0.7f, 0, 1}}, {{1, 0, 0.5f}, side, 10.5f}}, Result::Scarred, {{S, D, E}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BattleScarManager::startup();
    list.clear();
    stats = Stats();
    Result result = Result::Nothing;
    // Only the last step's result is compared; the earlier steps show in the expected trails.
    for (const TrailStep& step : c.steps) result = Step(step);
    EXPECT_EQ(result, c.last);
    ASSERT_EQ(list.size(), c.trails.size());
    int triangles = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
      EXPECT_EQ(Kinds(list[i]), c.trails[i]) << i;
      const BattleScarManager::Object* trail = handleToObjPtr(list[i]);
      // The type notes on the trail what a hit is about to do. No note may be left once the hit is
      // over.
      EXPECT_EQ(static_cast<const BattleScarTrail::Obj*>(trail)->m_pending, BattleScarTrail::NoCommand);
      triangles += trail->m_triangleCount;
    }
    // Each trail is counted once however often it grew, with all its triangles.
    EXPECT_EQ(stats.getScarCount(), static_cast<int>(list.size()));
    EXPECT_EQ(stats.getTriCount(), triangles);
  }
}

TEST_F(TrailScars, TheMaskRunsFromTheNewEndToThePreviousOne) {
  // Along x: a dash from E to P has mask u = 0.25 + (P.x - x) * 0.5 / |P.x - E.x| (u points back
  // from P towards E), so 0.25 at P and 0.75 at E.
  const struct {
    const char* name;
    std::vector<TrailStep> steps;
    float newEnd, previousEnd;
    std::size_t dashSpheres;
  } cases[] = {
      {"a new dash", {{{-0.5f, 0, 1}}, {{0, 0, 1}, {0, 0, 1}, 10.5f}}, 0.0f, -0.5f, 1},
      {"a stretched dash", {{{-0.5f, 0, 1}}, {{0, 0, 1}, {0, 0, 1}, 10.5f}, {{0.5f, 0.02f, 1}, {0, 0, 1}, 11.0f}}, 0.5f,
       -0.5f, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BattleScarManager::startup();
    list.clear();
    for (const TrailStep& step : c.steps) ASSERT_EQ(Step(step), Result::Scarred);
    ASSERT_EQ(list.size(), 1u);
    // The trail is start dot, dash, end dot, so the dash stands at index 1 in both cases.
    const Decal& dash = *handleToObjPtr(list[0])->getDecalList()[1];
    ASSERT_EQ(dash.kind, D);
    // Stretching keeps the dash and adds a sphere for the new end, so the second case has two.
    EXPECT_EQ(dash.spheres.size(), c.dashSpheres);
    EXPECT_NEAR(dash.spheres.back().center.x, c.newEnd, 1e-6f) << "the end moved onto the line";
    EXPECT_NEAR(dash.spheres.back().center.y, 0.0f, 1e-6f);
    const std::vector<FatVertex> vertices = Vertices(dash);
    ASSERT_FALSE(vertices.empty());
    // The stretched dash reaches from -0.5 to 0.5, so its length is 1 and the mask is laid anew
    // over the whole of it. Vertices beyond the ends follow the same formula and fall outside 0.25
    // to 0.75.
    const float length = c.newEnd - c.previousEnd;
    for (const FatVertex& v : vertices)
      EXPECT_NEAR(v.uv[1][0], 0.25f + (c.newEnd - v.position[0]) * 0.5f / length, 1e-5f);
  }
}

TEST_F(TrailScars, ADashAlongTheNormalGetsDefinedAxesAndAMaskOfOneHalf) {
  // From the +x face straight through to the -x face: the dash runs along the start's normal.
  Write("through.lua", std::string(kTrail) + "maxExtendDist = 3\n");
  // The two faces are 2 apart, and the type allows 3 so that the second hit extends the trail.
  ASSERT_EQ(Step({{1, 0, 0.5f}, {1, 0, 0}}, "through"), Result::Scarred);
  ASSERT_EQ(Step({{-1, 0, 0.5f}, {-1, 0, 0}, 10.5f}, "through"), Result::Scarred);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(Kinds(list[0]), (std::vector<int>{S, D, E}));
  const auto* trail = static_cast<const BattleScarTrail::Obj*>(handleToObjPtr(list[0]));
  const BattleScarTrail::TextureTransform& t = trail->m_texTransform;
  // Normally u is the dash's direction laid into the surface. Here the dash is parallel to the
  // normal and that projection has no length, so dividing by it would give no usable axis. Both
  // axes must still have length 1 and stand at right angles to the normal.
  EXPECT_NEAR(t.u.length(), 1.0f, 1e-5f);
  EXPECT_NEAR(t.v.length(), 1.0f, 1e-5f);
  EXPECT_NEAR(dot(t.u, t.normal), 0.0f, 1e-5f);
  EXPECT_NEAR(dot(t.v, t.normal), 0.0f, 1e-5f);
  for (const Decal* decal : trail->getDecalList())
    for (const FatVertex& v : Vertices(*decal))
      for (const float coordinate : {v.uv[0][0], v.uv[0][1], v.uv[1][0], v.uv[1][1]}) EXPECT_TRUE(std::isfinite(coordinate));
  for (const FatVertex& v : Vertices(*trail->getDecalList()[1])) EXPECT_EQ(v.uv[1][0], 0.5f);
}

TEST_F(TrailScars, AnUndoneStretchRestoresTheDashAndDotThatLaterHitsExtend) {
  ASSERT_EQ(Step({{-0.5f, 0, 1}}), Result::Scarred);
  ASSERT_EQ(Step({{0, 0, 1}, {0, 0, 1}, 10.5f}), Result::Scarred);
  BattleScarManager::Object* trail = handleToObjPtr(list[0]);
  // The decal pointers are kept, so the comparison below shows that the very same decals are back
  // and not copies of them.
  const std::vector<Decal*> before = trail->getDecalList();
  const int triangles = stats.getTriCount();
  const float damage = stats.getDamage();
  // Room for the dash's copy but not for the new end dot: the stretch fails half way.
  VertexPool& pool = Manager().getDecalManager()->Pool();
  const uint32_t free = pool.FreeBlockCount();
  // The taken blocks are remembered so that they can be handed back one by one. After that the
  // free count has to equal the first one, or the undone stretch kept some.
  std::vector<uint32_t> held;
  while (pool.FreeBlockCount() > static_cast<uint32_t>(before[1]->mesh->GetNumTriangles())) held.push_back(pool.NewBlock());
  Step({{0.5f, 0.02f, 1}, {0, 0, 1}, 11.0f});
  EXPECT_EQ(trail->getDecalList(), before) << "the same dash and end dot, in their places";
  EXPECT_EQ(before[1]->spheres.size(), 1u);
  EXPECT_EQ(stats.getTriCount(), triangles);
  EXPECT_EQ(stats.getDamage(), damage);
  EXPECT_EQ(static_cast<BattleScarTrail::Obj*>(trail)->m_pending, BattleScarTrail::NoCommand);
  for (uint32_t block : held) pool.DelBlock(block);
  EXPECT_EQ(pool.FreeBlockCount(), free) << "the undone stretch gave its blocks back";

  // 11.2 is 0.7 s after the last hit that succeeded, so the trail can still grow, and it must do
  // so from its old end.
  ASSERT_EQ(Step({{0.5f, 0.02f, 1}, {0, 0, 1}, 11.2f}), Result::Scarred);
  EXPECT_EQ(Kinds(list[0]), (std::vector<int>{S, D, E}));
  EXPECT_EQ(trail->getDecalList()[1]->spheres.size(), 2u) << "stretched";
  EXPECT_EQ(stats.getScarCount(), 1);
  // Three hits of 1 took effect. The undone one in between adds nothing.
  EXPECT_EQ(stats.getDamage(), 3.0f);
  EXPECT_EQ(stats.getTriCount(), trail->m_triangleCount);
}

TEST_F(TrailScars, AFullPoolUndoesTheNewTrailsOfEveryTarget) {
  HandleList other;
  std::vector<uint32_t> held;
  // The first target's dot fits, the second's does not.
  ASSERT_EQ(Step({{-0.5f, 0, 1}}), Result::Scarred);
  // Learned from a first manager, which is then replaced. The list is cleared with it, and the
  // pool is fetched only after the restart because it belongs to the new manager.
  const uint32_t perDot = static_cast<uint32_t>(handleToObjPtr(list[0])->m_triangleCount);
  BattleScarManager::startup();
  list.clear();
  stats = Stats();
  VertexPool& fresh = Manager().getDecalManager()->Pool();
  while (fresh.FreeBlockCount() > perDot) held.push_back(fresh.NewBlock());
  std::vector<BattleScarManager::DamageTarget> targets{{mesh, &list, matrix4::ident}, {mesh, &other, matrix4::ident}};
  Result result = Result::Nothing;
  Manager().onWeaponHit("streak", At(0, 0, 1), 10.0f, 7, 1000, 100.0f, 0.0f, stats, targets, result);
  EXPECT_TRUE(list.empty());
  EXPECT_TRUE(other.empty());
  EXPECT_TRUE(Manager().objects().empty());
  EXPECT_EQ(stats.getScarCount(), 0);
  EXPECT_EQ(stats.getLastScarTime(Manager().typeGet("streak")), 0.0f);
  // The pool was drained to exactly one dot's worth, so the count is back at that only if the
  // first target's dot was undone in full.
  EXPECT_EQ(fresh.FreeBlockCount(), perDot) << "the first target's dot gave its blocks back";
}

TEST_F(TrailScars, ARestoredTrailProjectsAlongItsLastDashAndGrowsOn) {
  std::vector<ScarredShip> ships(1);
  ships[0].stats.setup(100.0f, 1000);
  stats = ships[0].stats;
  ASSERT_EQ(Step({{-0.5f, 0, 1}}), Result::Scarred);
  ASSERT_EQ(Step({{0, 0, 1}, {0, 0, 1}, 10.5f}), Result::Scarred);
  // This copies handles and not scars; both lists name the same trail.
  ships[0].lists[0] = list;
  const std::vector<uint8_t> image = SaveGame(ships, ST_Normal);
  BattleScarManager::shutdown();
  SaveGameData in(image, SSWM_Binary, "trail.sav");
  ASSERT_TRUE(BattleScarManager::restoreSingleton(&in)) << in.failure();
  list.clear();
  ASSERT_TRUE(Manager().restore(&in, list)) << in.failure();
  Manager().postRestore(list);
  ASSERT_EQ(list.size(), 1u);
  const auto* trail = static_cast<const BattleScarTrail::Obj*>(handleToObjPtr(list[0]));
  const BattleScarTrail::TextureTransform& t = trail->m_texTransform;
  EXPECT_NEAR((t.origin - vector3(0, 0, 1)).length(), 0.0f, 1e-6f);
  EXPECT_NEAR((t.normal - vector3(0, 0, 1)).length(), 0.0f, 1e-5f);
  // The trail ran from x = -0.5 to 0, so back along the dash is -x.
  EXPECT_NEAR((t.u - vector3(-1, 0, 0)).length(), 0.0f, 1e-5f) << "back along the dash";
  // The statistics are not in this image and start afresh. The trail's own time, source and end do
  // come from it, otherwise the hit at 11.0 would start a new trail.
  stats.setup(100.0f, 1000);
  ASSERT_EQ(Step({{0.5f, 0.02f, 1}, {0, 0, 1}, 11.0f}), Result::Scarred);
  EXPECT_EQ(Kinds(list[0]), (std::vector<int>{S, D, E})) << "stretched on its restored line";

  // A decal whose kind is none of the kinds fails the load (its kind word follows its token).
  const std::string token = "decalRest:";
  const auto rest = std::search(image.begin(), image.end(), token.begin(), token.end());
  ASSERT_NE(rest, image.end());
  const size_t kindAt = static_cast<size_t>(rest - image.begin()) + token.size();
  // The kind is a word of four bytes with its low byte last, so the value is in the fourth. This
  // check stops the test if the layout changes, before some other byte is altered.
  ASSERT_EQ(image[kindAt + 3], static_cast<uint8_t>(S));
  std::vector<uint8_t> forged = image;
  forged[kindAt + 3] = 3;
  BattleScarManager::shutdown();
  SaveGameData bad(forged, SSWM_Binary, "trail.sav");
  EXPECT_FALSE(BattleScarManager::restoreSingleton(&bad));
  EXPECT_NE(bad.failure().find("a scar decal's kind 3 is not one"), std::string::npos) << bad.failure();
}

TEST_F(TrailScars, DashesDrawThroughTheMaskAfterTheDotsWhenAsked) {
  // Both flags are the opposite of those in the base text, so the two types take different ways to
  // the same order.
  Write("atonce.lua", std::string(kTrail) + "batchRender = 0\ndashOverDot = 1\n");
  for (const char* type : {"streak", "atonce"}) {
    SCOPED_TRACE(type);
    BattleScarManager::startup();
    list.clear();
    ASSERT_EQ(Step({{-0.5f, 0, 1}}, type), Result::Scarred);
    ASSERT_EQ(Step({{0, 0, 1}, {0, 0, 1}, 10.5f}, type), Result::Scarred);
    Camera camera;
    recorder.calls.clear();
    Manager().render(&camera);
    // What the decals' drawing did in order: d a dot drawn, D a dash drawn (inside the mask's
    // modulate and replace), m and r the mask's modes.
    std::string order;
    // The trail's decals stand as dot, dash, dot, and drawing them in list order would give
    // "dmDrd". Expected are both dots, then the mask's modulate, the dash, and the mask's replace.
    bool masked = false;
    for (const RndCall& call : recorder.calls) {
      if (call.slot == "setTextureUnitMode") {
        masked = call.args[0] == static_cast<double>(modulateMode);
        order += masked ? 'm' : 'r';
      }
      if (call.slot == "multMatrix") order += masked ? 'D' : 'd';
    }
    // Batched: the dot texture (index 0) before the dash texture (index 1); at once with
    // dashes over dots: every dot first.
    EXPECT_EQ(order, "ddmDr");
  }
}

TEST_F(TrailScars, AHitDrawsItsDotAndThenItsDashTexture) {
  // Dots and dashes share one row of texture indices: the dots have 0 and 1, the dashes 2 to 4.
  Write("many.lua", std::string(kTrail) + "dotTextures = { 'scorch.tga', 'scorch.tga' }\n"
                                          "dashTextures = { 'wide.tga', 'wide.tga', 'wide.tga' }\n");
  auto* type = static_cast<BattleScarTrail::Type*>(Manager().typeGet("many"));
  ASSERT_NE(type, nullptr);
  for (const uint32_t seed : {1u, 2u, 3u, 4u}) {
    Manager().random().seedSet(seed);
    RandomStream expected = Manager().random();
    // The same place is hit for each seed, so the list is emptied; a scar still in it would refuse
    // the next hit.
    list.clear();
    ASSERT_EQ(Step({{-0.5f, 0, 1}}, "many"), Result::Scarred);
    // A trail hit draws its dot first and its dash second, even when it only makes a start dot. A
    // dash draw of 0.5 gives 2 + 1 = 3.
    const double dot = expected.hashRandom() / 4294967296.0;
    const double dash = expected.hashRandom() / 4294967296.0;
    EXPECT_EQ(type->dotTextureIndex(), static_cast<int>(2 * dot)) << seed;
    EXPECT_EQ(type->dashTextureIndex(), 2 + static_cast<int>(3 * dash)) << seed;
    EXPECT_EQ(handleToObjPtr(list[0])->getDecalList()[0]->mesh->getTextureIndex(), type->dotTextureIndex());
  }
}

// ---- scars of a jointed object -------------------------------------------------------------------

namespace {

// An existing static is handed back as it is, so a second one is made only when there is none yet.
SobStatic* JointedStatic(const std::string& name, SobStatic* reuse) {
  return reuse != nullptr ? reuse : new SobWithMeshStatic(name, SobType::Ship);
}

class Jointed final : public SobWithMesh {
 public:
  explicit Jointed(const char* name) : SobWithMesh(SobType::Ship, name, nullptr) {}
  // With the 10 points the fixture leaves it, the object has lost 90, far more than the hits of 1
  // add up to.
  float getMaxHealth() const override { return 100.0f; }
};

// An object of two joints as a ship model has them: the root carries the collision mesh (the
// square z = 1 of half side 1), the turret, 5 along z, carries the reference box of side 2 the
// scars land on.
class JointedScars : public BattleScars {
 protected:
  void SetUp() override {
    BattleScars::SetUp();
    SobID::Initialize();
    vr2test::InstallPlainStatics();
    PhysicsEngine::startup();
    // The creator has to be in place before staticGet asks for a type of this kind.
    vr2test::setStaticCreate(SobType::Ship, &JointedStatic);
    type = staticGet(SobType::Ship, "JOINTED");
    ASSERT_NE(type, nullptr);
    type->m_battleScarMaxTriBase = 1000;
    auto model = std::make_shared<SobStatic::Model>();
    model->hierarchy = std::move(ImportTree({Joint("Root", ""), Joint("Turret", "Root", {0, 0, 5})}).hierarchy);
    const std::vector<vector3> square = {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}};
    model->hierarchy->getJoint("Root")->SetCollisionMesh(
        new Collision::Mesh(square, {0, 1, 2, 0, 2, 3}, Collision::OBB(vector3(-1, -1, 1), vector3(1, 1, 1))));
    vr2test::Loaded loaded = vr2test::LoadBox("turret", "Turret", "turret");
    ASSERT_TRUE(loaded.ok) << loaded.why;
    turretMesh = loaded.meshes[0].release();  // the joint owns it from here on
    ASSERT_TRUE(DecalRefMeshRegistry::Instance()->Register(turretMesh, nullptr));
    model->hierarchy->getJoint("Turret")->addDecalRefMesh(turretMesh);
    // The model is set before the object is made, because the object's hierarchy comes from it.
    type->m_model = model;
    object = std::make_unique<Jointed>("JOINTED");
    ASSERT_NE(object->getHierarchy(), nullptr);
    ASSERT_EQ(object->getHierarchy()->getStacks().size(), 2u);
    object->setCurrentHealth(10.0f);  // badly damaged: the health cap lets scars come
  }
  // The object goes before its type's model. The turret's mesh is taken out of the registry first,
  // since resetting the model frees the joint that owns it and the registry would be left with a
  // dead pointer. The null checks are needed because TearDown also runs when an assertion ended
  // SetUp early.
  void TearDown() override {
    object.reset();
    if (turretMesh != nullptr) DecalRefMeshRegistry::Instance()->Unregister(turretMesh);
    if (type != nullptr) type->m_model.reset();
    vr2test::setStaticCreate(SobType::Ship, nullptr);
    staticClose();
    PhysicsEngine::shutdown();
    vr2test::RemovePlainStatics();
    SobID::Shutdown();
    BattleScars::TearDown();
  }
  // The stack number of the named joint in the object's hierarchy.
  std::size_t Stack(const char* joint) const {
    // Searched by name, so the tests do not depend on the order of the joints. An unknown name
    // fails the test but returns 0, which keeps the caller's index in range.
    const std::vector<JointAnimStack>& stacks = object->getHierarchy()->getStacks();
    for (std::size_t k = 0; k < stacks.size(); ++k)
      if (stacks[k].joint != nullptr && stacks[k].joint->getName() == joint) return k;
    ADD_FAILURE() << joint;
    return 0;
  }

  SobStatic* type = nullptr;
  DecalRefMesh* turretMesh = nullptr;
  std::unique_ptr<Jointed> object;
};

// Hits on the turret's box, 5 along the object's z, land in the turret joint's list and in no
// other.
TEST_F(JointedScars, AHitLandsInTheListOfTheJointWhoseMeshItStrikes) {
  RenderModelScars scars(object.get(), false);
  Result result = BattleScarManager::Nothing;
  // The turret is 5 along z and its box reaches 1 further, so z = 6 is the box's upper face and
  // the hit lies at (0.2, 0.3, 1) in the joint's own space.
  scars.onWeaponHit("dent", {vector3(0.2f, 0.3f, 6.0f), vector3(0, 0, -1), vector3(0, 0, 1), 1.0f}, 1.0f, 0, result);
  EXPECT_EQ(result, BattleScarManager::Scarred);
  ASSERT_EQ(scars.lists().size(), 2u) << "one list per joint";
  EXPECT_EQ(scars.lists()[Stack("Turret")].size(), 1u);
  EXPECT_TRUE(scars.lists()[Stack("Root")].empty());
  // About 1.2 away from the first scar, well over the 0.1 the type asks for, so it becomes a
  // second scar in the same list.
  scars.onWeaponHit("dent", {vector3(-0.6f, -0.6f, 6.0f), vector3(0, 0, -1), vector3(0, 0, 1), 1.0f}, 2.0f, 0, result);
  EXPECT_EQ(result, BattleScarManager::Scarred);
  EXPECT_EQ(scars.lists()[Stack("Turret")].size(), 2u);
  EXPECT_TRUE(scars.lists()[Stack("Root")].empty());
}

// Random hits come from the root's collision mesh: on the square z = 1, pointing out of it.
TEST_F(JointedScars, RandomHitsLieOnTheRootsCollisionMesh) {
  RenderModelScars scars(object.get(), false);
  for (int i = 0; i < 20; ++i) {
    BattleScarManager::DamageInfo hit;
    ASSERT_TRUE(scars.genDamageEvent(hit));
    EXPECT_NEAR(hit.position.z, 1.0f, 1e-5f);
    EXPECT_LE(std::fabs(hit.position.x), 1.0f + 1e-5f);
    EXPECT_LE(std::fabs(hit.position.y), 1.0f + 1e-5f);
    EXPECT_NEAR(hit.normal.z, 1.0f, 1e-5f);
    EXPECT_NEAR(hit.direction.z, -1.0f, 1e-5f);
    // The event carries a place and a direction but no damage; that is left to the caller.
    EXPECT_EQ(hit.damage, 0.0f);
  }
}

// The scars follow their joint: each queued list is carried by the object's transform and its
// joint's, so the turret's scars sit 5 along z.
TEST_F(JointedScars, ScarsMoveWithTheirJoint) {
  RenderModelScars scars(object.get(), false);
  Result result = BattleScarManager::Nothing;
  scars.onWeaponHit("dent", {vector3(0.0f, 0.0f, 6.0f), vector3(0, 0, -1), vector3(0, 0, 1), 1.0f}, 1.0f, 0, result);
  ASSERT_EQ(result, BattleScarManager::Scarred);
  scars.updateTransformAndVis();
  const HandleList& turret = scars.lists()[Stack("Turret")];
  ASSERT_EQ(turret.size(), 1u);
  const BattleScarManager::Object* scar = handleToObjPtr(turret[0]);
  ASSERT_NE(scar, nullptr);
  // Row 3 holds the translation. The object itself has not been moved, so the 5 is the joint's
  // share alone.
  EXPECT_NEAR(scar->m_transform.GetRow(3).z, 5.0f, 1e-5f);
}

}  // namespace
