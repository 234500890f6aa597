/*
 * Checks ability lookup both ways: text to value, where unmatched text gives AB_None, and value to
 * enumerator spelling, where a value outside the table gives null.
 */
#include "game/world/sob/abilitytype.h"

#include <gtest/gtest.h>

TEST(AbilityType, NamesMatchWholeIgnoringCase) {
  struct Case {
    // May be null, which must give AB_None just as the empty string does.
    const char* text;
    AbilityType want;
  } cases[] = {
      {"cloak", AB_Cloak},  {"CLOAK", AB_Cloak},   {"Cloak", AB_Cloak},
      {"", AB_None},        {"Moves", AB_None},    {"Mov", AB_None},
      {nullptr, AB_None},   {"lights", AB_Lights}, {"usespecialweaponsinnormalattack", AB_UseSpecialWeaponsInNormalAttack},
  };
  for (const Case& c : cases) EXPECT_EQ(getAbilityTypeFromString(c.text), c.want) << (c.text ? c.text : "null");
}

TEST(AbilityType, EnumeratorNamesCoverTheTable) {
  EXPECT_STREQ(abilityTypeEnumeratorName(AB_None), "AB_None");
  EXPECT_STREQ(abilityTypeEnumeratorName(AB_Lights), "AB_Lights");
  EXPECT_STREQ(abilityTypeEnumeratorName(AB_Sensors), "AB_Sensors");
  // Out-of-range values at both ends give a null pointer, not an empty string.
  EXPECT_EQ(abilityTypeEnumeratorName(NUMBER_AbilityTypes), nullptr);
  EXPECT_EQ(abilityTypeEnumeratorName(-1), nullptr);
}
