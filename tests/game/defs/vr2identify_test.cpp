#include "game/defs/vr2identify.h"

#include <gtest/gtest.h>

#include "defs_fixture.h"
#include "support/report_capture.h"

namespace {

TEST(Vr2IdentifyHash, IsTheCaseBlindSignedByteHash) {
  const struct {
    const char* name;
    uint32_t id;
  } cases[] = {
      {"a", 65}, {"A", 65}, {"ab", 2081}, {"aB", 2081}, {"AB", 2081},
      {"x\xE9", 2705},   // the byte counts as -23 and is not upper-cased
      {"\x01\xE1", 1},   // 1 * 31 - 31 is 0, which no name may have
      {"", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(Vr2Identify::Hash(c.name), c.id) << c.name;
}

class Vr2IdentifyTest : public ::testing::Test {
 protected:
  void SetUp() override { Vr2Identify::Initialize(); }
  void TearDown() override { Vr2Identify::Shutdown(); }
};

TEST_F(Vr2IdentifyTest, NamesRegisterOnceUpperCasedAndEmptyNamesNever) {
  EXPECT_EQ(Vr2Identify::GetSobStaticId(""), 0u);
  EXPECT_EQ(Vr2Identify::GetResearchId(""), 0u);
  std::vector<uint32_t> ids;
  Vr2Identify::GetSobStaticIds(ids);
  EXPECT_TRUE(ids.empty());

  const uint32_t id = Vr2Identify::GetSobStaticId("Vr2_Interceptor");
  EXPECT_EQ(Vr2Identify::GetSobStaticId("VR2_INTERCEPTOR"), id);
  EXPECT_EQ(Vr2Identify::GetSobStaticName(id), "VR2_INTERCEPTOR");
  EXPECT_EQ(Vr2Identify::GetStatic(id), nullptr);  // known by name only

  // The tables are apart: the ship-type id is no research id until the name is one.
  EXPECT_EQ(Vr2Identify::FindResearchName(id), nullptr);
  EXPECT_EQ(Vr2Identify::GetResearchId("vr2_interceptor"), id);
  EXPECT_EQ(Vr2Identify::GetResearchName(id), "VR2_INTERCEPTOR");

  // Ids from outside that name nothing are answered without a fatal report.
  SobStatic* s = nullptr;
  EXPECT_FALSE(Vr2Identify::FindStatic(12345, &s));
  EXPECT_EQ(Vr2Identify::FindSobStaticName(12345), nullptr);

  // A look-up keeps the first name of an id; listing appends in ascending order.
  const uint32_t b = Vr2Identify::GetSobStaticId("B!");
  EXPECT_EQ(Vr2Identify::GetSobStaticId("A@"), b);
  EXPECT_EQ(Vr2Identify::GetSobStaticName(b), "B!");
  ids = {7, 3};
  Vr2Identify::GetSobStaticIds(ids);
  ASSERT_EQ(ids.size(), 4u);
  EXPECT_EQ(ids[0], 7u);
  EXPECT_EQ(ids[1], 3u);
  EXPECT_LT(ids[2], ids[3]);
}

class Vr2IdentifyLoadTest : public defstest::DefsTest {};

TEST_F(Vr2IdentifyLoadTest, TwoTypeNamesOfOneIdFailTheSecondTypesLoad) {
  // "B!" and "A@" both hash to 2079.
  DefineShip("B!", "s.buildCost = 4");
  DefineShip("A@", "s.buildCost = 5");
  ShipStaticBase* first = Ship("B!");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(Vr2Identify::GetStatic(first->m_sobStaticId), first);

  vr2test::ReportCapture capture;
  EXPECT_EQ(Ship("A@"), nullptr);
  EXPECT_TRUE(capture.contains("Vr2Identify: Error: Sob name (A@) collides with (B!)."));
  EXPECT_EQ(Vr2Identify::GetStatic(first->m_sobStaticId), first);

  // The world finds types by id through the table; an id it lacks names no type.
  EXPECT_EQ(staticGetId(SobType::Ship, first->m_sobStaticId), first);
  EXPECT_EQ(staticGetId(SobType::Ship, 12345), nullptr);

  // A reload keeps the id and the static; a type that fails to load leaves no static behind.
  EXPECT_EQ(staticGet(SobType::Ship, "B!", true), first);
  EXPECT_EQ(Vr2Identify::GetStatic(first->m_sobStaticId), first);
  DefineShip("Broken", "s.maxhealth = nothing.field");
  EXPECT_EQ(Ship("Broken"), nullptr);
  EXPECT_EQ(Vr2Identify::GetStatic(Vr2Identify::GetSobStaticId("Broken")), nullptr);
}

}  // namespace
