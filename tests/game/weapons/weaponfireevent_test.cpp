// The scripts' weapon-fire watches: found by firing object, object shot at and the exact
// weapon name, letter case included; one watch per three.

#include "game/weapons/weaponfireevent.h"

#include <gtest/gtest.h>

#include "game/world/sob/sobid.h"
#include "tests/game/world/test_sob.h"

namespace {

using WeaponFireEventsTest = vr2test::SobIDGame;

TEST_F(WeaponFireEventsTest, AWatchIsFoundOnlyByItsFiringShotAndExactWeaponName) {
  WeaponFireEvents events;
  EXPECT_TRUE(events.empty());
  vr2test::TestSob sa, sb, sc;
  const SobID a = sa.getSobID(), b = sb.getSobID(), c = sc.getSobID();
  WeaponFireEvent* watch = events.add(a, b, "Gun");
  ASSERT_NE(watch, nullptr);
  EXPECT_FALSE(watch->m_eventTriggered);
  EXPECT_EQ(events.add(a, b, "Gun"), watch);  // the same three: the same watch
  struct Case {
    SobID firing, shot;
    const char* name;
    bool found;
  };
  for (const Case& k : {Case{a, b, "Gun", true}, Case{a, c, "Gun", false}, Case{b, a, "Gun", false},
                        Case{a, b, "gun", false}, Case{a, b, "GUN", false}, Case{a, b, "Gun ", false}}) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(events.find(k.firing, k.shot, k.name) != nullptr, k.found);
  }
}

}  // namespace
