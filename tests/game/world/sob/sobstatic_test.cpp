/*
 * Checks the table of type statics and the values a single static computes. Most table tests go
 * through staticGet, which calls the fake ship creator on a first request or a reload and answers
 * from the table otherwise. The fake writes its running call count into m_maxHealth, so a test can
 * tell which call last filled a static. The table, creator and level-of-detail switches are shared
 * by the whole process, and the fixture resets them after each test.
 */
#include "game/world/sob/sobstatic.h"

#include <gtest/gtest.h>

#include <string>

#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "support/report_capture.h"
#include "support/temp_dir.h"
#include "game/world/upcalls.h"
#include "tests/game/world/static_creators.h"

namespace {

// A ship creator that refills or makes a static, failing for names listed in s_failing.
std::string s_failing;
int s_creates = 0;
// A null reuse means a first load, otherwise the given static is refilled. A failing name returns
// before reuse is touched, so the old values survive, though the call is still counted. Names
// arrive here upper-cased, which is why s_failing is set in capitals.
SobStatic* FakeShipCreate(const std::string& name, SobStatic* reuse) {
  ++s_creates;
  if (name == s_failing) return nullptr;
  SobStatic* s = reuse ? reuse : new SobStatic(name, SobType::Ship);
  s->m_maxHealth = static_cast<float>(s_creates);
  return s;
}

class SobStaticTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vr2test::setStaticCreate(SobType::Ship, &FakeShipCreate);
    s_failing.clear();
    s_creates = 0;
  }
  // Closes the table while the creator is still installed, then puts the two static switches back
  // for the next test.
  void TearDown() override {
    staticClose();
    vr2test::setStaticCreate(SobType::Ship, nullptr);
    SobStatic::setGoblinAlphaInterp(true);
    SobStatic::setForceLOD(false);
  }
};

TEST_F(SobStaticTest, ShipNamesAreUpperCasedAndFoundByKey) {
  SobStatic* lower = staticGet(SobType::Ship, "abc");
  ASSERT_NE(lower, nullptr);
  EXPECT_EQ(staticGet(SobType::Ship, "ABC"), lower);
  EXPECT_EQ(lower->getName(), "ABC");
  EXPECT_EQ(s_creates, 1);
  // The second argument is a mask with one bit per type, at the position of the enum value. A zero
  // mask, or one with every bit but the ship's, finds nothing.
  EXPECT_EQ(staticFind("ABC", 1u << static_cast<int>(SobType::Ship)), lower);
  EXPECT_EQ(staticFind("abc", 1u << static_cast<int>(SobType::Ship)), nullptr);  // no upper-casing
  EXPECT_EQ(staticFind("ABC", 0), nullptr);
  EXPECT_EQ(staticFind("ABC", ~0u & ~(1u << static_cast<int>(SobType::Ship))), nullptr);

  // Plain kinds need no creator; a way point is 400 across.
  SobStatic* waypoint = staticGet(SobType::Waypoint, "wp");
  ASSERT_NE(waypoint, nullptr);
  EXPECT_EQ(waypoint->m_bounds.radius, 400.0f);
  EXPECT_EQ(staticFind("wp", ~0u), waypoint);

  // The walk is in key order ("Ship\..." before "Waypoint\...") and stops at the end.
  EXPECT_EQ(staticFindFirst(), lower);
  EXPECT_EQ(staticFindNext(), waypoint);
  EXPECT_EQ(staticFindNext(), nullptr);
  // Asking again past the end stays null; the walk does not start over.
  EXPECT_EQ(staticFindNext(), nullptr);
}

TEST_F(SobStaticTest, ReloadRefillsInPlaceAndAFailedReloadKeepsThePrevious) {
  SobStatic* first = staticGet(SobType::Ship, "Frig");
  EXPECT_EQ(staticGet(SobType::Ship, "Frig", true), first);
  // The first get was creator call 1 and the reload call 2, so 2 shows that the same object was
  // filled again.
  EXPECT_EQ(first->m_maxHealth, 2.0f);

  vr2test::ReportCapture capture;
  s_failing = "FRIG";
  // Creator call 3 fails, yet the caller gets the old static, still holding the 2 from the
  // previous fill.
  EXPECT_EQ(staticGet(SobType::Ship, "Frig", true), first);
  EXPECT_EQ(first->m_maxHealth, 2.0f);
  EXPECT_TRUE(capture.contains("FRIG"));

  s_failing = "MISSING";
  EXPECT_EQ(staticGet(SobType::Ship, "Missing"), nullptr);
  // A first load that fails leaves no entry behind.
  EXPECT_EQ(staticFind("MISSING", ~0u), nullptr);
  EXPECT_EQ(staticGet(SobType::Asteroid, "rock"), nullptr);  // no creator installed
  EXPECT_TRUE(capture.contains("rock"));
  EXPECT_EQ(staticFind("rock", ~0u), nullptr);
}

TEST_F(SobStaticTest, LevelOfDetailHasHysteresis) {
  SobStatic s("x", SobType::Ship);
  EXPECT_EQ(s.computeLOD(5000, 3), 0u);  // no distances
  s.addUpLOD(3000);
  s.addUpLOD(1000);
  s.addDownLOD(2500);
  s.addDownLOD(800);
  struct Case {
    float distance;
    unsigned current, expected;
  };
  // Going up uses 1000 and 3000, coming down 800 and 2500. At 2600 level 2 holds, though 3000 was
  // needed to reach it; at 2400 it drops to 1. Likewise 999 keeps level 1 and 700 gives it up. The
  // last case shows that a distance equal to the limit already counts as reached.
  const Case cases[] = {{3500, 0, 2}, {2600, 2, 2}, {2400, 2, 1}, {999, 1, 1}, {700, 1, 0}, {1000, 0, 1}};
  for (const Case& c : cases) EXPECT_EQ(s.computeLOD(c.distance, c.current), c.expected) << c.distance;
  SobStatic::setForceLOD(true);
  SobStatic::setForcedLODLevel(2);
  // Forcing overrides the distance: at 0 the level would be 0, but a forced level of 2 answers 1,
  // and the goblins vanish even this close.
  EXPECT_EQ(s.computeLOD(0, 0), 1u);
  EXPECT_EQ(s.computeGoblinAlpha(0), 0.0f);
}

TEST_F(SobStaticTest, GoblinAlphaFadesBetweenStartAndOff) {
  SobStatic s("x", SobType::Ship);
  EXPECT_EQ(s.computeGoblinAlpha(1e9f), 1.0f);
  s.m_goblinsStartFade = 100;
  s.m_goblinsOff = 300;
  // Halfway through the fade: (300 - 200) / (300 - 100) = 0.5.
  EXPECT_FLOAT_EQ(s.computeGoblinAlpha(200), 0.5f);
  EXPECT_EQ(s.computeGoblinAlpha(50), 1.0f);
  EXPECT_EQ(s.computeGoblinAlpha(301), 0.0f);
  // Without interpolation there is no fade: at 200, still inside the off distance, the goblins
  // keep full alpha.
  SobStatic::setGoblinAlphaInterp(false);
  EXPECT_EQ(s.computeGoblinAlpha(200), 1.0f);
}

TEST_F(SobStaticTest, RepresentationNames) {
  std::string error;
  EXPECT_EQ(SobStatic::convertStringToSMRepresentation("HardDot", &error), 3);
  EXPECT_EQ(SobStatic::convertStringToSMRepresentation("mesh", &error), -1);
  EXPECT_EQ(error, "Invalid SMRepresentation 'mesh'");
}

TEST_F(SobStaticTest, ShipsKnownByIdAreTheirNamesStatics) {
  WorldUpCalls world = worldUpCalls();
  world.typeNameOfId = [](SobType, unsigned long id) -> const char* { return id == 7 ? "Scout" : nullptr; };
  setWorldUpCalls(world);
  SobStatic* scout = staticGetId(SobType::Ship, 7);
  ASSERT_NE(scout, nullptr);
  EXPECT_EQ(scout, staticGet(SobType::Ship, "SCOUT"));
  EXPECT_EQ(staticGetId(SobType::Ship, 7, true), scout) << "a reload refills in place";
  // One call for the first get by id and one for the reload; the lookup by name in between was
  // answered from the table.
  EXPECT_EQ(s_creates, 2);
  vr2test::ReportCapture capture;
  EXPECT_EQ(staticGetId(SobType::Ship, 8), nullptr);
  EXPECT_TRUE(capture.contains("No Ship type has the id 8"));
  setWorldUpCalls({});
}

TEST_F(SobStaticTest, BuildIconIsFoundOnlyWhenItExists) {
  vr2test::TempDir dir;
  FilePath::RemoveAllAliases();
  ASSERT_TRUE(FilePath::AddAlias("data", "hd", 10, FilePathHD::Create(dir.path().c_str(), SM_Read)));
  // The icon's size follows the window's width.
  for (const char* size : {"800", "1024"}) dir.write(std::string("Ship/SCOUT/buildIcon_") + size + ".tga", "x");
  // Starts non-empty to show that a failed search clears the caller's string.
  std::string path = "stale";
  EXPECT_FALSE(staticGetBuildIconFilename(SobType::Ship, "OTHER", path));
  EXPECT_EQ(path, "");
  EXPECT_TRUE(staticGetBuildIconFilename(SobType::Ship, "SCOUT", path));
  EXPECT_TRUE(path == "data:Ship\\SCOUT\\buildIcon_800.tga" || path == "data:Ship\\SCOUT\\buildIcon_1024.tga") << path;
  FilePath::RemoveAllAliases();
}

TEST_F(SobStaticTest, FamiliesComeFromTheFamilyLists) {
  SobStatic s("SCOUT", SobType::Ship);
  vr2test::ReportCapture capture;
  EXPECT_EQ(s.GetAttackFamilyIndex(), -1);
  EXPECT_TRUE(capture.contains("Could not find an attack family for ship name SCOUT!"));
  EXPECT_EQ(s.GetAttackFamily(), nullptr);
  // Only the address matters: it stands for a Family and is never read through. Being static, it
  // can be named in the lambda without a capture.
  static int s_family = 0;
  WorldUpCalls world;
  world.familyAt = [](int32_t list, int32_t index) {
    return list == SobStatic::DisplayFamilies && index == 2 ? reinterpret_cast<const Family*>(&s_family) : nullptr;
  };
  setWorldUpCalls(world);
  // The hook knows a single entry, index 2 of the display list, so the collision family must come
  // back null.
  s.m_displayFamily = 2;
  EXPECT_EQ(s.GetDisplayFamily(), reinterpret_cast<const Family*>(&s_family));
  EXPECT_EQ(s.GetCollisionFamily(), nullptr);
  setWorldUpCalls({});
}

}  // namespace
