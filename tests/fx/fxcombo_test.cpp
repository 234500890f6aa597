/*
 * Checks the two grouping styles, the combo and the conditional, which draw nothing of interest
 * themselves but start the effects named in their properties as children. Effect files are written
 * to the temporary data folder, loaded by name through the manager, and built into a parent with
 * linked children. The tests then advance parent and children by hand, one handle at a time, so
 * the order in which they end is under the test's control. The shared log shows which children
 * were stopped or precached. A combo waits for its last child, whereas a conditional winds down
 * the remaining child as soon as either has ended.
 */
#include "fx/fxcombo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/report_capture.h"
#include "tests/fx/fx_fixture.h"

namespace {

using fxtest::FXTest;
using fxtest::Log;
using Handle = FXManager::Handle;

// Builds one string property as Lua text. The trailing comma lets entries be joined with +, and
// Lua accepts it after the last one. The effect name is pasted in unescaped, so a backslash must
// already be doubled for Lua.
std::string Entry(const char* property, const std::string& effect) {
  return std::string("{ name = \"") + property + "\", type = \"VARTYPE_STRING\", value = \"" + effect + "\" }, ";
}

class FXComboTest : public FXTest {
 protected:
  // Advances the effect of handle by dt as the frame pass does for an object whose turn it is:
  // a finished object without children is destroyed. Answers whether it finished.
  bool Step(Handle handle, float dt) {
    // A handle whose object is already gone counts as finished. After a true result the object has
    // been destroyed, so pointers to it must not be used again. Children are not advanced here;
    // each needs its own Step.
    FXManager::Object* object = m_fx->ObjectForTests(handle);
    if (object == nullptr) return true;
    const bool finished = object->Update(dt);
    if (finished) m_fx->ObjectDestroy(handle);
    return finished;
  }
};

TEST_F(FXComboTest, ACombosNamedChildrenStartWithItAndItsDurationIsTheLongest) {
  WriteTimed("short", 0.25f);
  WriteTimed("long", 2.0f);
  // The four backslashes become two in the file and one in the loaded value, so the second child
  // is named by a full path with alias, extension and mixed case.
  WriteEffect("pair", "STYLE_COMBO", Entry("Fx1", "short") + Entry("FX3", "Data:Art\\\\FX\\\\Long.lua"));
  WriteEffect("quick", "STYLE_COMBO", Entry("Fx2", "short"));
  FXManager::Type* type = m_fx->TypeGet("pair");
  ASSERT_NE(type, nullptr);
  EXPECT_EQ(type->GetStyle(), FXManager::STYLE_COMBO);
  EXPECT_FALSE(type->IsVisible());
  // The longer of 0.25 and 2 seconds wins; the lone 0.25 second child of "quick" is raised to the
  // minimum of 0.5.
  EXPECT_EQ(type->GetMaximumDuration(), 2.0f);
  EXPECT_EQ(m_fx->TypeGet("quick")->GetMaximumDuration(), 0.5f) << "at least half a second";
  std::vector<std::string> linked{"old"};
  type->LinkedFx(linked);
  // The old entry is gone because the list is replaced, not extended. The path is reduced to its
  // bare name but keeps its capital, while the type found by it below is called "long".
  EXPECT_EQ(linked, (std::vector<std::string>{"short", "Long"}));

  const Handle combo = m_fx->ObjectCreate("pair", nullptr, 0);
  const auto* object = static_cast<const FXCombo::Obj*>(m_fx->ObjectForTests(combo));
  ASSERT_NE(object, nullptr);
  ASSERT_EQ(object->ChildCount(), 2);
  // Children are packed in property order: FX3 becomes child 1 because the unused Fx2 takes no
  // place.
  EXPECT_EQ(m_fx->ObjectForTests(object->Child(0))->GetType()->GetName(), "short");
  EXPECT_EQ(m_fx->ObjectForTests(object->Child(1))->GetType()->GetName(), "long");
  EXPECT_EQ(m_fx->ObjectForTests(object->Child(1))->GetParent(), combo);
  FXManager::Stats stats;
  m_fx->StatsGet(stats);
  EXPECT_EQ(stats.objectCount, 3u);

  // The combo lives until its last child has ended.
  EXPECT_FALSE(Step(combo, 0.5f));
  // 0.5 seconds is past the short child's 0.25, so it ends and is destroyed, yet the combo goes on
  // for the sake of the long one.
  EXPECT_TRUE(Step(object->Child(0), 0.5f));
  EXPECT_FALSE(Step(combo, 0.5f));
  EXPECT_TRUE(Step(object->Child(1), 2.0f));
  EXPECT_TRUE(Step(combo, 0.1f));
}

TEST_F(FXComboTest, ACombosNamesThatGiveNoEffectLeaveItEmptyAndItEndsAtOnce) {
  WriteEffect("none", "STYLE_COMBO", "");
  WriteEffect("glows", "STYLE_COMBO", Entry("Fx1", "glow") + Entry("FX8", "glow"));
  WriteEffect("glow", "STYLE_LIGHT", "");
  // One combo names nothing and the other names two lights that are refused, and both end up
  // childless. Even a step of zero seconds then finishes them.
  for (const char* name : {"none", "glows"}) {
    const Handle combo = m_fx->ObjectCreate(name, nullptr, 0);
    const auto* object = static_cast<const FXCombo::Obj*>(m_fx->ObjectForTests(combo));
    ASSERT_NE(object, nullptr) << name;
    EXPECT_EQ(object->ChildCount(), 0) << name << ": lights are refused without a light priority";
    EXPECT_TRUE(Step(combo, 0.0f)) << name;
  }
}

TEST_F(FXComboTest, AStoppedComboEndsAndTheManagerStopsItsChildren) {
  WriteTimed("looping", 1.0f, true);
  WriteEffect("group", "STYLE_COMBO", Entry("Fx1", "looping") + Entry("Fx2", "looping"));
  const Handle combo = m_fx->ObjectCreate("group", nullptr, 0);
  const auto* object = static_cast<const FXCombo::Obj*>(m_fx->ObjectForTests(combo));
  ASSERT_EQ(object->ChildCount(), 2);
  // Clearing the log leaves only what the stop causes.
  Log().clear();
  m_fx->ObjectStop(combo);
  EXPECT_EQ(Log(), (std::vector<std::string>{"stop looping", "stop looping"}));
  // The combo finishes although its children have not yet been updated and still exist: once
  // stopped it does not wait for them. Update is called directly so that nothing is destroyed
  // here.
  EXPECT_TRUE(m_fx->ObjectForTests(combo)->Update(0.0f));
}

TEST_F(FXComboTest, MovingAComboMovesEveryChildAndHidingItHidesThemThroughTheManager) {
  WriteTimed("spark", 1.0f);
  WriteEffect("group", "STYLE_COMBO", Entry("Fx1", "spark") + Entry("FX4", "spark") + Entry("FX6", "spark"));
  const Handle combo = m_fx->ObjectCreate("group", nullptr, 0);
  const auto* object = static_cast<const FXCombo::Obj*>(m_fx->ObjectForTests(combo));
  ASSERT_EQ(object->ChildCount(), 3);
  matrix4 transform;
  transform.m[12] = 10.0f;
  transform.m[14] = -3.0f;
  m_fx->ObjectSetTransform(combo, transform);
  m_fx->ObjectSetScale(combo, 2.0f);
  m_fx->ObjectSetLength(combo, 3.0f);
  m_fx->ObjectSetVelocity(combo, vector3(0, 1, 0));
  // The values were set on the combo's handle alone, so finding them on each child shows that they
  // were passed down.
  for (int i = 0; i < object->ChildCount(); ++i) {
    const FXManager::Object* child = m_fx->ObjectForTests(object->Child(i));
    EXPECT_EQ(child->GetTransform(), transform) << i;
    EXPECT_EQ(child->GetScale(), 2.0f) << i;
    EXPECT_EQ(child->GetLength(), 3.0f) << i;
    EXPECT_EQ(child->GetVelocity(), vector3(0, 1, 0)) << i;
  }
  m_fx->ObjectSetVisible(combo, false);
  for (int i = 0; i < object->ChildCount(); ++i) EXPECT_FALSE(m_fx->ObjectForTests(object->Child(i))->IsVisible()) << i;
  // A child that ended is passed over.
  m_fx->ObjectDestroy(object->Child(1));
  transform.m[12] = 20.0f;
  m_fx->ObjectSetTransform(combo, transform);
  // Child 1 is dead but keeps its place, so index 2 still means the third child, and the dead
  // handle does not stop the transform from reaching it.
  EXPECT_EQ(m_fx->ObjectForTests(object->Child(2))->GetTransform(), transform);
}

TEST_F(FXComboTest, AConditionalEndsBothChildrenWhenEitherEnds) {
  WriteTimed("once", 1.0f);
  WriteTimed("looping", 1.0f, true);
  WriteEffect("either", "STYLE_CONDITIONAL", Entry("Fx1", "once") + Entry("Fx2", "looping"));
  FXManager::Type* type = m_fx->TypeGet("either");
  ASSERT_NE(type, nullptr);
  EXPECT_EQ(type->GetStyle(), FXManager::STYLE_CONDITIONAL);
  EXPECT_EQ(type->GetMaximumDuration(), 1.0f);
  const Handle conditional = m_fx->ObjectCreate("either", nullptr, 0);
  const auto* object = static_cast<const FXConditional::Obj*>(m_fx->ObjectForTests(conditional));
  ASSERT_EQ(object->ChildCount(), 2);
  // The handles are copied now because the conditional drops ended children from its list, which
  // shifts the indexes.
  const Handle once = object->Child(0);
  const Handle looping = object->Child(1);
  EXPECT_EQ(m_fx->ObjectForTests(once)->GetType()->GetName(), "once");

  EXPECT_FALSE(Step(conditional, 0.5f));
  EXPECT_FALSE(Step(once, 0.5f));
  EXPECT_FALSE(Step(looping, 0.5f));
  // The second half step brings its age to 1.0, which meets the duration, and it is destroyed.
  EXPECT_TRUE(Step(once, 0.5f)) << "Fx1 ends after its second";
  Log().clear();
  // The conditional notices the loss only in its own update: it stops the looping child there, but
  // stays alive until that child is gone. Without this stop the looping child would never end.
  EXPECT_FALSE(Step(conditional, 0.5f)) << "Fx2 is still winding down";
  EXPECT_EQ(Log(), std::vector<std::string>{"stop looping"}) << "in that update";
  EXPECT_EQ(object->ChildCount(), 1);
  // The list has closed up, so the former child 1 is now child 0.
  EXPECT_EQ(object->Child(0), looping);
  EXPECT_TRUE(Step(looping, 0.1f)) << "a stopped child ends";
  EXPECT_TRUE(Step(conditional, 0.1f));
}

TEST_F(FXComboTest, AConditionalPassesOnWhatItReceivesToTheChildItHas) {
  WriteTimed("looping", 1.0f, true);
  WriteEffect("alone", "STYLE_CONDITIONAL", Entry("Fx2", "looping"));
  WriteBadFX();
  const Handle conditional = m_fx->ObjectCreate("alone", nullptr, 0);
  const auto* object = static_cast<const FXConditional::Obj*>(m_fx->ObjectForTests(conditional));
  // Only Fx2 is named, so the single child sits at index 0.
  ASSERT_EQ(object->ChildCount(), 1) << "an empty Fx1 makes nothing";
  const Handle child = object->Child(0);
  matrix4 transform;
  transform.m[13] = 4.0f;
  m_fx->ObjectSetTransform(conditional, transform);
  m_fx->ObjectSetScale(conditional, 0.5f);
  m_fx->ObjectSetLength(conditional, 4.0f);
  m_fx->ObjectSetVelocity(conditional, vector3(1, 0, 0));
  const FXManager::Object* read = m_fx->ObjectForTests(child);
  EXPECT_EQ(read->GetTransform(), transform);
  EXPECT_EQ(read->GetScale(), 0.5f);
  EXPECT_EQ(read->GetLength(), 4.0f);
  // This differs from the combo, which hands its velocity to its children; transform, scale,
  // length and visibility do reach the child in both styles.
  EXPECT_EQ(read->GetVelocity(), vector3()) << "a conditional keeps its velocity to itself";
  m_fx->ObjectSetVisible(conditional, false);
  EXPECT_FALSE(read->IsVisible());
  Log().clear();
  // The child loops, so only the stop passed on to it lets the next step end it. Its object stays
  // readable through the pointer until that step destroys it.
  m_fx->ObjectStop(conditional);
  EXPECT_FALSE(Log().empty());
  EXPECT_TRUE(read->IsStopped());
  EXPECT_TRUE(Step(child, 0.1f));
  EXPECT_TRUE(Step(conditional, 0.1f));
  std::vector<std::string> linked;
  m_fx->TypeGet("alone")->LinkedFx(linked);
  EXPECT_EQ(linked, std::vector<std::string>{"looping"});
}

TEST_F(FXComboTest, DestroyingAConditionalDestroysItsChildren) {
  WriteTimed("a", 1.0f);
  WriteTimed("b", 1.0f);
  WriteEffect("either", "STYLE_CONDITIONAL", Entry("Fx1", "a") + Entry("Fx2", "b"));
  const Handle conditional = m_fx->ObjectCreate("either", nullptr, 0);
  const auto* object = static_cast<const FXConditional::Obj*>(m_fx->ObjectForTests(conditional));
  // The handles are saved first, because the conditional's own object can no longer be asked once
  // it is destroyed.
  const Handle a = object->Child(0);
  const Handle b = object->Child(1);
  m_fx->ObjectDestroy(conditional);
  EXPECT_TRUE(m_fx->ObjectIsDead(a));
  EXPECT_TRUE(m_fx->ObjectIsDead(b));
  FXManager::Stats stats;
  m_fx->StatsGet(stats);
  EXPECT_EQ(stats.objectCount, 0u);
}

TEST_F(FXComboTest, PrecachingReachesTheNamedTypes) {
  WriteTimed("a", 1.0f);
  WriteTimed("b", 1.0f);
  WriteEffect("group", "STYLE_COMBO", Entry("Fx2", "a") + Entry("FX5", "b"));
  WriteEffect("either", "STYLE_CONDITIONAL", Entry("Fx1", "b"));
  m_fx->TypePrecache("group");
  m_fx->TypePrecache("either");
  // The groups log nothing themselves. The entries follow property order, and "b" appears twice
  // because each group passes the request on without regard to the other.
  EXPECT_EQ(Log(), (std::vector<std::string>{"precache a", "precache b", "precache b"}));
}

// One effect names itself directly, the other two name each other in a circle through both styles.
// Without a limit, the duration query, precaching and creation would each recurse without end.
TEST_F(FXComboTest, AComboThatNamesItselfStopsAtTheNestingLimit) {
  WriteEffect("loop", "STYLE_COMBO", Entry("Fx1", "loop"));
  WriteEffect("ping", "STYLE_CONDITIONAL", Entry("Fx1", "pong"));
  WriteEffect("pong", "STYLE_COMBO", Entry("FX7", "ping"));
  vr2test::ReportCapture capture;
  // No timed effect exists anywhere in the circle, so the query comes back with the half second
  // minimum.
  EXPECT_EQ(m_fx->TypeGet("loop")->GetMaximumDuration(), 0.5f);
  m_fx->TypePrecache("ping");
  EXPECT_EQ(m_fx->TypeGet("ping")->GetMaximumDuration(), 0.5f);
  const Handle loop = m_fx->ObjectCreate("loop", nullptr, 0);
  EXPECT_FALSE(m_fx->ObjectIsDead(loop));
  // The outermost object survives; only the seventeenth, which would have 16 ancestors, is refused
  // and reported.
  EXPECT_TRUE(capture.contains("effect 'loop' is nested in 16 others; it is not created"));
  const Handle ping = m_fx->ObjectCreate("ping", nullptr, 0);
  EXPECT_FALSE(m_fx->ObjectIsDead(ping));
  FXManager::Stats stats;
  m_fx->StatsGet(stats);
  // Each chain is 16 objects deep with one child per level, so the two together make 32.
  EXPECT_EQ(stats.objectCount, 32u);
  // Destroying the outermost object takes its whole chain with it, so two calls bring the count
  // from 32 to 0.
  m_fx->ObjectDestroy(loop);
  m_fx->ObjectDestroy(ping);
  m_fx->StatsGet(stats);
  EXPECT_EQ(stats.objectCount, 0u);
}

}  // namespace
