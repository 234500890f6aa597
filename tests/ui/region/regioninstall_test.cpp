// The region tree behind the application's named calls, and its calls into the screens.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/appcalls.h"
#include "app/appsystems.h"
#include "app/keybinding.h"
#include "support/upcall_slots.h"
#include "tests/ui/region/region_fixture.h"
#include "ui/region/regioninstall.h"
#include "ui/region/upcalls.h"

namespace {

using regiontest::RegionTest;

// The entries of the start-up row "Region" and of the game renderer's predraw and postdraw
// functions, as the start-up list and the renderer declare them.
AppSystem<bool()> s_startup{CallName::regStartup, true};
AppSystem<bool()> s_shutdown{CallName::regShutdown, true};
AppSystem<void(void (*)())> s_setPredraw{CallName::regSetPredrawFunction};
AppSystem<void(void (*)())> s_setPostdraw{CallName::regSetPostdrawFunction};

template <class Sig>
AppSystem<Sig>& entry(const char* name) {
  AppSystemBase* found = AppSystemFind(name);
  EXPECT_NE(found, nullptr) << name;
  EXPECT_EQ(found->signature(), typeid(Sig)) << name;
  return *static_cast<AppSystem<Sig>*>(found);
}

int s_installFrameCalls = 0;

TEST_F(RegionTest, TheInstallPutsTheTreeBehindEveryCallTheLowerLayersMake) {
  regionInstall();
  for (const char* name : {"regStartup", "regShutdown", "regUpdate", "regDraw", "regSetPredrawFunction",
                           "regSetPostdrawFunction", "regRemoveAllAccelaratorSequences", "regAddAccSeqArray",
                           "Region::MouseEvent"}) {
    SCOPED_TRACE(name);
    const AppSystemBase* found = AppSystemFind(name);
    ASSERT_NE(found, nullptr);
    EXPECT_TRUE(found->installed());
  }

  // The key bindings reach a region's accelerators.
  region* reg = child(nullptr, 1, 0.0f, 0.0f, 1.0f, 1.0f, RPE_AllKeys);
  const int keys[] = {17, 'S'};
  const int lone[] = {'P'};
  KeyBindingList bindings;
  bindings.bind(5, INKE_KeyDown, 9, L"save", 2, keys, 1);
  bindings.bind(L"pause", "pause()", INKE_KeyUp, 1, lone, 2);
  bindings.executeBindings(reg);
  ASSERT_EQ(reg->accelerators.size(), 2u);
  EXPECT_EQ(reg->accelerators[0].count, 2);
  EXPECT_EQ(reg->accelerators[0].keys[1], 'S');
  EXPECT_EQ(reg->accelerators[0].data1, 5);
  EXPECT_EQ(reg->accelerators[0].data2, 9);
  EXPECT_EQ(reg->accelerators[1].event, INKE_KeyUp);
  EXPECT_EQ(reg->accelerators[1].luaCommand, "pause()");
  EXPECT_EQ(input.keyFuncs.size(), 3u);
  // Executing them again replaces the sequences.
  bindings.executeBindings(reg);
  EXPECT_EQ(reg->accelerators.size(), 2u);
  AppCall::RegRemoveAllAccelaratorSequences(reg);
  EXPECT_TRUE(reg->accelerators.empty());
  EXPECT_TRUE(input.keyFuncs.empty());

  // A mouse report walks the tree.
  regFunctionSet(reg, regiontest::recordEvent);
  reg->filter |= RPE_PressLeft;
  input.cursorX = input.cursorY = 0.5f;
  input.down[1] = true;
  AppCall::RegionMouseEvent(1);
  EXPECT_EQ(regiontest::eventLines(), std::vector<std::string>{"1:press-left"});

  // The frame work and the drawing functions the game renderer sets.
  s_setPredraw([] { ++s_installFrameCalls; });
  s_setPostdraw([] { ++s_installFrameCalls; });
  entry<void(float)>("regUpdate")(0.0f);
  entry<void(float)>("regDraw")(0.0f);
  EXPECT_EQ(s_installFrameCalls, 2);

  // The start-up row starts and stops the tree.
  EXPECT_TRUE(entry<bool()>("regShutdown")());
  EXPECT_EQ(regRoot()->firstChild, nullptr);
  EXPECT_TRUE(input.genericFuncs.empty());
  EXPECT_TRUE(entry<bool()>("regStartup")());
  EXPECT_EQ(input.genericFuncs.size(), 1u);
  AppSystemUninstallAll();
}

TEST(RegionUpCalls, UnfilledSlotsAnswerNothingAndTraceOnce) {
  using Slot = vr2test::UpCallSlot<RegionUpCalls>;
  const Slot slots[] = {
      {"screenManagerUpdate", vr2test::UpCallDone<RegionUpCalls>([](const RegionUpCalls& c) { c.screenManagerUpdate(0.1f); }),
       "done"},
      {"screenManagerDraw", vr2test::UpCallDone<RegionUpCalls>([](const RegionUpCalls& c) { c.screenManagerDraw(); }), "done"},
  };
  vr2test::ExpectUnfilledSlotsAnswerNeutralAndTraceOnce("RegionUpCalls", slots);
}

}  // namespace
