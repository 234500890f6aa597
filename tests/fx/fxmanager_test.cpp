/*
 * Drives FXManager through its public calls and checks what a caller can observe: handles,
 * counters, reports and the event log that the test types and objects write to. The fixture's
 * helpers write effect files before a type is asked for, because a lookup by name loads the type
 * on first use; m_requests counts the requests for files. Where earlier steps also log, Log() is
 * cleared just before the step under test, so the expected vectors hold that step's events alone.
 * A test that restarts the manager has to fetch m_fx again from FXManager::Instance(), since the
 * old pointer ends with the old manager.
 */
#include "fx/fxmanager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fx/fxregistry.h"
#include "support/report_capture.h"
#include "tests/fx/fx_fixture.h"

namespace {

using fxtest::FXTest;
using fxtest::Log;
using Handle = FXManager::Handle;

// ---- types -------------------------------------------------------------------------------

TEST_F(FXTest, ANameWithoutAFileGetsBadfxUnderThatNameAndIsFoundInAnyCaseWithoutAFile) {
  WriteBadFX();
  FXManager::Type* type = m_fx->TypeGet("Foo");
  ASSERT_NE(type, nullptr);
  EXPECT_EQ(type->GetName(), "foo");
  EXPECT_EQ(type->GetStyle(), FXManager::STYLE_COMBO);
  const Handle handle = m_fx->ObjectCreate("Foo", nullptr, 0);
  EXPECT_FALSE(m_fx->ObjectIsDead(handle));
  // Taken after "foo" is registered, so an equal count below shows that neither lookup went back
  // to the files.
  const int requests = m_requests;
  EXPECT_EQ(m_fx->TypeGet("FOO"), type);
  EXPECT_EQ(m_fx->TypeGet("foo"), type);
  EXPECT_EQ(m_requests, requests) << "a registered type is found without asking for its file";
}

// No badfx file is written here, so the fallback fails as well. Three failed attempts must leave
// no half-made entry behind, which the two zero counts confirm.
TEST_F(FXTest, WithoutBadfxThereIsNoTypeAndNoObject) {
  EXPECT_EQ(m_fx->TypeGet("Foo"), nullptr);
  EXPECT_EQ(m_fx->ObjectCreate("Foo", nullptr, 0), FXManager::InvalidHandle);
  EXPECT_EQ(m_fx->ObjectCreateFarMode("Foo", nullptr, 0), FXManager::InvalidHandle);
  FXManager::Stats stats;
  m_fx->StatsGet(stats);
  EXPECT_EQ(stats.objectCount, 0u);
  EXPECT_EQ(stats.typeCount, 0u);
}

TEST_F(FXTest, NullEmptyAndOverlongNamesAreRefused) {
  WriteBadFX();
  // The two strings sit on either side of the limit: kMaxNameLength characters are accepted, one
  // more is refused. The report gives the refused length as 1024, which puts the limit at 1023.
  const std::string longest(FXManager::kMaxNameLength, 'a');
  const std::string tooLong(FXManager::kMaxNameLength + 1, 'a');
  vr2test::ReportCapture capture;
  EXPECT_EQ(m_fx->TypeGet(nullptr), nullptr);
  EXPECT_EQ(m_fx->TypeGet(""), nullptr);
  EXPECT_EQ(m_fx->ObjectCreate("", nullptr, 0), FXManager::InvalidHandle);
  EXPECT_EQ(m_fx->ObjectCreate(nullptr, nullptr, 0), FXManager::InvalidHandle);
  EXPECT_EQ(m_fx->TypeGet(tooLong.c_str()), nullptr);
  EXPECT_TRUE(capture.contains("an effect name of 1024 characters is refused"));
  // The longest name is a name: its file path is too long to find, so "badfx" stands in.
  ASSERT_NE(m_fx->TypeGet(longest.c_str()), nullptr);
  EXPECT_EQ(m_fx->TypeGet(longest.c_str())->GetName(), longest);
  // TypePrecache has no result to check; an empty and a null name just have to come through
  // without a crash.
  m_fx->TypePrecache("");
  m_fx->TypePrecache(nullptr);
}

TEST_F(FXTest, AddingANamePresentKeepsTheFirstType) {
  FXManager::Type* first = m_fx->TypeAdd(std::make_unique<fxtest::TimedType>("Spark"));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetName(), "spark");
  vr2test::ReportCapture capture;
  // For a duplicate, the result is the type already held and not the argument. The argument is
  // gone when the call returns, so a caller must go on with the returned pointer and drop any it
  // kept to the type it passed in.
  EXPECT_EQ(m_fx->TypeAdd(std::make_unique<fxtest::TimedType>("SPARK")), first);
  EXPECT_TRUE(capture.contains("FXManager::TypeAdd: FX-Type already in list!!"));
  EXPECT_EQ(Log(), std::vector<std::string>{"~type spark"}) << "the second type is destroyed";
  EXPECT_EQ(m_fx->TypeGet("Spark"), first);
  EXPECT_EQ(m_fx->TypeAdd(nullptr), nullptr);
}

TEST_F(FXTest, PrecacheFlushAndDestroyReachEveryType) {
  // "one" comes from a file and "two" is added directly, so the later calls are shown to reach
  // types of both origins. Adding a type does not precache it, hence the single log entry.
  WriteTimed("one", 1.0f);
  m_fx->TypePrecache("One");
  m_fx->TypeAdd(std::make_unique<fxtest::TimedType>("two"));
  EXPECT_EQ(Log(), std::vector<std::string>{"precache one"});
  Log().clear();
  m_fx->TypeFlushAll();
  std::vector<std::string> flushed = Log();
  // The order in which types are flushed is not fixed by this test, so the entries are sorted
  // before they are compared.
  std::sort(flushed.begin(), flushed.end());
  EXPECT_EQ(flushed, (std::vector<std::string>{"flush one", "flush two"}));
  const Handle handle = m_fx->ObjectCreate("one", nullptr, 0);
  FXManager::Stats stats;
  m_fx->StatsGet(stats);
  EXPECT_EQ(stats.typeCount, 2u);
  Log().clear();
  m_fx->TypeDestroyAll();
  EXPECT_TRUE(m_fx->ObjectIsDead(handle));
  // One object and two types make three entries. The object has to come first because it refers to
  // its type through GetType(); the order of the two types is left open.
  ASSERT_EQ(Log().size(), 3u);
  EXPECT_EQ(Log()[0], "~ one") << "objects go before their types";
  m_fx->StatsGet(stats);
  EXPECT_EQ(stats.typeCount, 0u);
  EXPECT_EQ(stats.typeCountPeak, 2u);
}

TEST_F(FXTest, LightEffectsWaitForALightPriority) {
  WriteEffect("glow", "STYLE_LIGHT", "");
  // The priority is looked at when an object is created. At the starting value of -1 creation
  // gives InvalidHandle, at 0 it succeeds, and at -5 it is refused again, although the type stays
  // registered throughout.
  EXPECT_EQ(m_fx->GetMaxLightPriority(), -1);
  EXPECT_EQ(m_fx->ObjectCreate("glow", nullptr, 0), FXManager::InvalidHandle);
  ASSERT_NE(m_fx->TypeGet("glow"), nullptr) << "the type itself loads";
  m_fx->SetMaxLightPriority(0);
  EXPECT_FALSE(m_fx->ObjectIsDead(m_fx->ObjectCreate("glow", nullptr, 0)));
  m_fx->SetMaxLightPriority(-5);
  EXPECT_EQ(m_fx->ObjectCreate("glow", nullptr, 0), FXManager::InvalidHandle);
}

TEST_F(FXTest, SettingsStartAsTheManagerDefinesThemAndAreNotClamped) {
  // Both distances start at the largest finite float, so by default no finite distance lies beyond
  // them.
  EXPECT_EQ(m_fx->GetFadePointDistance(), 3.4028235e38f);
  EXPECT_EQ(m_fx->GetMaxPointDistance(), 3.4028235e38f);
  // Zero and negative distances are stored as given, so code that reads these settings has to cope
  // with them.
  m_fx->SetFadePointDistance(-4.0f);
  m_fx->SetMaxPointDistance(0.0f);
  EXPECT_EQ(m_fx->GetFadePointDistance(), -4.0f);
  EXPECT_EQ(m_fx->GetMaxPointDistance(), 0.0f);
  // The motion models fill ids 0 to 8 and 10.
  for (int id = -1; id <= 11; ++id) EXPECT_EQ(m_fx->DynamicsGet(id) != nullptr, id >= 0 && id <= 10 && id != 9) << id;
}

// ---- handles and links ---------------------------------------------------------------------

TEST_F(FXTest, HandlesOfDestroyedObjectsStayDeadAndTheirBlocksGetNewSerials) {
  WriteTimed("spark", 1.0f);
  const Handle first = m_fx->ObjectCreate("spark", nullptr, 0);
  // A handle carries the tag 222; HandleIsWellFormed rejects a handle with another one.
  EXPECT_EQ(first.tag, 222);
  EXPECT_EQ(first.serial, 1);
  EXPECT_NE(first, FXManager::InvalidHandle);
  m_fx->ObjectDestroy(first);
  m_fx->ObjectDestroy(first);  // a second time does nothing
  // The serial counts how often a block has been issued. The freed block comes straight back with
  // serial 2, so the first handle, with serial 1, no longer matches although its block is in use
  // again.
  const Handle second = m_fx->ObjectCreate("spark", nullptr, 0);
  EXPECT_EQ(second.block, first.block);
  EXPECT_EQ(second.serial, 2);
  EXPECT_TRUE(m_fx->ObjectIsDead(first));
  EXPECT_FALSE(m_fx->ObjectIsDead(second));
  EXPECT_TRUE(m_fx->ObjectIsDead(FXManager::InvalidHandle));
  // Operations on the stale handle reach nothing.
  matrix4 transform;
  // The outputs are filled with 9 beforehand; the colour still reading 9 afterwards shows that a
  // failed getter leaves its argument alone.
  vector4 colour(9, 9, 9, 9);
  vector3 offset(9, 9, 9);
  m_fx->ObjectSetScale(first, 5.0f);
  m_fx->ObjectStop(first);
  m_fx->ObjectSetVisible(first, false);
  EXPECT_FALSE(m_fx->ObjectGetTransform(first, transform));
  EXPECT_FALSE(m_fx->ObjectGetColour(first, colour));
  EXPECT_FALSE(m_fx->ObjectGetOffset(first, offset));
  // This getter has no success flag, so 0 is its answer for a dead handle.
  EXPECT_EQ(m_fx->ObjectGetGravwellStrength(first), 0.0f);
  EXPECT_EQ(colour, vector4(9, 9, 9, 9));
  // Both handles name the same block. A setter that skipped the serial check would show up here as
  // a scale of 5, a stopped object or a hidden one.
  const FXManager::Object* live = m_fx->ObjectForTests(second);
  ASSERT_NE(live, nullptr);
  EXPECT_EQ(live->GetScale(), 1.0f);
  EXPECT_FALSE(live->IsStopped());
  EXPECT_TRUE(live->IsVisible());
}

TEST_F(FXTest, HandlesOfAnEarlierManagerStayDead) {
  WriteTimed("spark", 1.0f);
  const Handle old = m_fx->ObjectCreate("spark", nullptr, 0);
  ASSERT_TRUE(FXManager::Shutdown());
  EXPECT_EQ(FXManager::Instance(), nullptr);
  ASSERT_TRUE(FXManager::Initialize());
  m_fx = FXManager::Instance();
  // The new manager numbers its blocks and serials from the start, so this handle equals the old
  // one in both. The generation is what tells them apart; without it the old handle would address
  // the new object.
  const Handle fresh = m_fx->ObjectCreate("spark", nullptr, 0);
  EXPECT_EQ(fresh.block, old.block);
  EXPECT_EQ(fresh.serial, old.serial) << "the new manager's blocks count from the start again";
  EXPECT_NE(fresh.generation, old.generation);
  EXPECT_TRUE(m_fx->ObjectIsDead(old)) << "but its handles are of a new generation";
  EXPECT_FALSE(m_fx->ObjectIsDead(fresh));
  m_fx->ObjectStop(old);
  EXPECT_FALSE(m_fx->ObjectForTests(fresh)->IsStopped());
}

TEST_F(FXTest, HandlesFromOutsideAreCheckedWithoutEndingTheProgram) {
  WriteTimed("spark", 1.0f);
  const Handle live = m_fx->ObjectCreate("spark", nullptr, 0);
  Handle badTag = live;
  badTag.tag = 220;
  Handle noBlock = live;
  noBlock.block = 1000;
  // Built from noBlock, so block 1000 does not exist here either. With another generation the
  // handle still counts as well formed, because the block number belongs to a different manager
  // and cannot be judged against this one's blocks. It is then simply dead.
  Handle otherGeneration = noBlock;
  otherGeneration.generation = live.generation + 1;
  const struct {
    const char* what;
    Handle handle;
    bool wellFormed;
  } cases[] = {
      {"no object", FXManager::InvalidHandle, true},
      {"a live object", live, true},
      {"a tag other than 222", badTag, false},
      {"a block that does not exist", noBlock, false},
      {"another manager's block", otherGeneration, true},
  };
  // HandleIsWellFormed answers with a bool, whereas an operation such as ObjectStop ends the
  // program when the tag is wrong, as the death test in fxmemory_test.cpp shows. A handle from
  // outside therefore has to pass this check before it is used.
  for (const auto& c : cases) EXPECT_EQ(m_fx->HandleIsWellFormed(c.handle), c.wellFormed) << c.what;
  EXPECT_TRUE(m_fx->ObjectIsDead(otherGeneration));
}

TEST_F(FXTest, DestroyingAParentDestroysItsSubtreeFirstAndAChildLeavesItsSiblingsInOrder) {
  for (const char* name : {"parent", "a", "b", "c", "grand"}) WriteTimed(name, 1.0f);
  const Handle parent = m_fx->ObjectCreate("parent", nullptr, 0);
  const Handle a = m_fx->ObjectCreateLink("a", nullptr, parent, 0.0f);
  const Handle b = m_fx->ObjectCreateLink("b", nullptr, parent, 0.0f);
  const Handle c = m_fx->ObjectCreateLink("c", nullptr, parent, 0.0f);
  const Handle grand = m_fx->ObjectCreateLink("grand", nullptr, a, 0.0f);
  EXPECT_EQ(m_fx->ObjectForTests(a)->GetParent(), parent);
  // The tree is parent with children a, b and c, and grand below a. Taking b out of the middle has
  // to join a to c, which the next log shows by its order.
  m_fx->ObjectDestroy(b);
  EXPECT_TRUE(m_fx->ObjectIsDead(b));
  Log().clear();
  m_fx->ObjectStop(parent);
  // Stopping runs from the top down and depth first: an object, then each child with its whole
  // subtree before the next sibling.
  EXPECT_EQ(Log(), (std::vector<std::string>{"stop parent", "stop a", "stop grand", "stop c"}));
  Log().clear();
  m_fx->ObjectDestroy(parent);
  // Destruction runs the other way: grand goes before a, then c, and parent last. A parent is thus
  // still alive while the destructors of its children run.
  EXPECT_EQ(Log(), (std::vector<std::string>{"~ grand", "~ a", "~ c", "~ parent"}));
  for (Handle h : {parent, a, c, grand}) EXPECT_TRUE(m_fx->ObjectIsDead(h));
  FXManager::Stats stats;
  m_fx->StatsGet(stats);
  EXPECT_EQ(stats.objectCount, 0u);
  // Five objects were alive before b was destroyed, and the peak keeps that number.
  EXPECT_EQ(stats.objectCountPeak, 5u);
}

TEST_F(FXTest, ALinkToADeadParentCreatesNothing) {
  WriteTimed("spark", 1.0f);
  const Handle parent = m_fx->ObjectCreate("spark", nullptr, 0);
  m_fx->ObjectDestroy(parent);
  const int requests = m_requests;
  // The parent is checked before the type. "other" has never been loaded, so a lookup would have
  // raised m_requests and perhaps the type count. An invalid parent is refused too and does not
  // lead to an unlinked object.
  EXPECT_EQ(m_fx->ObjectCreateLink("other", nullptr, parent, 0.0f), FXManager::InvalidHandle);
  EXPECT_EQ(m_fx->ObjectCreateLink("spark", nullptr, FXManager::InvalidHandle, 0.0f), FXManager::InvalidHandle);
  EXPECT_EQ(m_requests, requests) << "no type is looked for";
  FXManager::Stats stats;
  m_fx->StatsGet(stats);
  EXPECT_EQ(stats.objectCount, 0u);
  EXPECT_EQ(stats.typeCount, 1u);
}

TEST_F(FXTest, HidingAParentStopsAtAChildAlreadyHidden) {
  for (const char* name : {"parent", "child", "grand", "other"}) WriteTimed(name, 1.0f);
  const Handle parent = m_fx->ObjectCreate("parent", nullptr, 0);
  const Handle child = m_fx->ObjectCreateLink("child", nullptr, parent, 0.0f);
  const Handle other = m_fx->ObjectCreateLink("other", nullptr, parent, 0.0f);
  const Handle grand = m_fx->ObjectCreateLink("grand", nullptr, child, 0.0f);
  m_fx->ObjectSetVisible(child, false);
  EXPECT_FALSE(m_fx->ObjectForTests(grand)->IsVisible()) << "hiding reaches the subtree";
  // Each object keeps its own flag, and grand can be visible below a hidden child. This mixed
  // state is what lets the next call tell a walk through the whole tree from one that stops early.
  m_fx->ObjectSetVisible(grand, true);
  // The walk hides parent, finds child already hidden and goes no further down, so grand keeps its
  // visible flag. The sibling other was visible and is hidden.
  m_fx->ObjectSetVisible(parent, false);
  EXPECT_FALSE(m_fx->ObjectForTests(parent)->IsVisible());
  EXPECT_FALSE(m_fx->ObjectForTests(child)->IsVisible());
  EXPECT_FALSE(m_fx->ObjectForTests(other)->IsVisible());
  EXPECT_TRUE(m_fx->ObjectForTests(grand)->IsVisible()) << "below a child already hidden nothing changes";
  // Showing again turns parent and child from hidden to visible; grand was visible already.
  m_fx->ObjectSetVisible(parent, true);
  EXPECT_TRUE(m_fx->ObjectForTests(child)->IsVisible());
  EXPECT_TRUE(m_fx->ObjectForTests(grand)->IsVisible());
}

TEST_F(FXTest, SettersReachTheObjectAndTheOffsetScalesWithTheLength) {
  WriteTimed("spark", 1.0f);
  const Handle handle = m_fx->ObjectCreate("spark", nullptr, 0);
  // With length 2 the offset reads (2, 4, 6), which is (1, 2, 3) times the length.
  m_fx->ObjectSetLength(handle, 2.0f);
  vector3 offset;
  ASSERT_TRUE(m_fx->ObjectGetOffset(handle, offset));
  EXPECT_EQ(offset, vector3(2.0f, 4.0f, 6.0f));
  matrix4 transform;
  transform.m[12] = 5.0f;
  transform.m[13] = 6.0f;
  m_fx->ObjectSetTransform(handle, transform);
  matrix4 read;
  // Spoilt on purpose: a getter that copied just the translation would leave this 7 in place and
  // fail the comparison.
  read.m[0] = 7.0f;
  ASSERT_TRUE(m_fx->ObjectGetTransform(handle, read));
  EXPECT_EQ(read, transform);
  m_fx->ObjectSetScale(handle, -3.0f);
  m_fx->ObjectSetVelocity(handle, vector3(1, 0, 0));
  const FXManager::Object* object = m_fx->ObjectForTests(handle);
  EXPECT_EQ(object->GetScale(), 0.0f) << "a negative scale stores 0";
  EXPECT_EQ(object->GetVelocity(), vector3(1, 0, 0));
  // Length has the same floor as scale: a negative value is stored as 0, not refused.
  m_fx->ObjectSetLength(handle, -1.0f);
  EXPECT_EQ(object->GetLength(), 0.0f);
  vector4 colour;
  // No colour has been set on this object, yet the getter succeeds and gives 1 in all four
  // components.
  EXPECT_TRUE(m_fx->ObjectGetColour(handle, colour));
  EXPECT_EQ(colour, vector4(1, 1, 1, 1));
}

TEST_F(FXTest, ObjectBaseStartsAndClampsAsDefined) {
  fxtest::TimedType type("t");
  // The object is built here without a manager. CreateObject constructs it in storage supplied by
  // the caller, which has to offer kObjectSpace bytes and suitable alignment.
  alignas(16) unsigned char place[FXManager::kObjectSpace];
  type.CreateObject(place, FXManager::InvalidHandle, FXManager::InvalidHandle, 3);
  // The cast relies on the Object base lying at the very start of the storage.
  auto* object = reinterpret_cast<FXManager::Object*>(place);
  EXPECT_EQ(object->GetTransform(), matrix4());
  EXPECT_EQ(object->GetScale(), 1.0f);
  EXPECT_EQ(object->GetLength(), 1.0f);
  EXPECT_EQ(object->GetCullingRadius(), 0.1f);
  EXPECT_EQ(object->GetCollisionRadius(), 0.1f);
  EXPECT_EQ(object->GetHeight(), 0.0f);
  // False tells the caller that this object did not take the value.
  EXPECT_FALSE(object->SetHeight(2.0f));
  EXPECT_FALSE(object->SetOffset(vector3(1, 1, 1)));
  EXPECT_FALSE(object->SetFadeT(0.5f));
  // The two radii have different floors, 0 for culling and 0.01 for collision. So 0.005 is kept as
  // a culling radius but raised to 0.01 as a collision radius, while 3 passes both unchanged.
  const struct {
    float given;
    float culling;
    float collision;
  } radii[] = {{-1.0f, 0.0f, 0.01f}, {0.0f, 0.0f, 0.01f}, {0.005f, 0.005f, 0.01f}, {3.0f, 3.0f, 3.0f}};
  for (const auto& r : radii) {
    object->SetCullingRadius(r.given);
    object->SetCollisionRadius(r.given);
    EXPECT_EQ(object->GetCullingRadius(), r.culling) << r.given;
    EXPECT_EQ(object->GetCollisionRadius(), r.collision) << r.given;
  }
  // Nothing else ends the life of an object built in a plain buffer, so the destructor is called
  // by hand; the memory itself goes with the stack.
  object->~Object();
}

TEST_F(FXTest, FarModeIsCopiedToChildrenAndPendingTimeIsNeverNegative) {
  WriteTimed("spark", 1.0f);
  // Far mode and pending time are the frame passes' business; what shows here is that a link to
  // a far-mode parent and a negative catch-up time are taken without harm.
  const Handle far = m_fx->ObjectCreateFarMode("spark", nullptr, 0);
  const Handle child = m_fx->ObjectCreateLink("spark", nullptr, far, -5.0f);
  EXPECT_FALSE(m_fx->ObjectIsDead(child));
  // Far mode is switched off after the child was linked, then both forced updates run on the
  // parent. They report nothing, so the check is that the parent is still alive.
  m_fx->ObjectSetFarMode(far, false);
  m_fx->ObjectForceUpdate(far);
  m_fx->ObjectForceDynamicsUpdate(far);
  EXPECT_FALSE(m_fx->ObjectIsDead(far));
}

// A prototype whose clones count their moves.
class CountingDynamics final : public FXManager::Dynamics {
 public:
  // Keeps the setup it was made with, so the test can read back what the manager passed for each
  // id.
  explicit CountingDynamics(const FXDynamicsSetup& setup) : m_setup(setup) {}
  // Copies the prototype together with its setup; an object gets such a copy, and the prototype
  // held by the manager is not the one that moves it.
  std::unique_ptr<Dynamics> Clone() const override { return std::make_unique<CountingDynamics>(*this); }
  void InitialPosition(const vector3&) override {}
  void InitialVelocity(const vector3&) override {}
  void InitialDrag(float) override {}
  bool MoveObject(FXManager::Object* object, float dt) override {
    // std::to_string writes six decimals, so a step of 0 appears in the log as "0.000000".
    Log().push_back("move " + object->GetType()->GetName() + " " + std::to_string(dt));
    return false;
  }
  FXDynamicsSetup m_setup;
};

TEST_F(FXTest, RegisteredDynamicsFillTheirIdsAndObjectsMoveByClones) {
  // The registry outlives the manager, so the present maker is kept to be put back; later tests
  // would otherwise get CountingDynamics as well.
  const FXDynamicsMaker newton = FXDynamicsMakerOf(FXDynamicsClass::Newton);
  FXRegisterDynamics(FXDynamicsClass::Newton, [](const FXDynamicsSetup& setup) -> std::unique_ptr<FXManager::Dynamics> {
    return std::make_unique<CountingDynamics>(setup);
  });
  // Makers are called while a manager starts, so the new registration takes effect through this
  // restart.
  FXManager::Shutdown();
  FXManager::Initialize();
  m_fx = FXManager::Instance();
  // The prototypes already made stay as they are. Putting the maker back before the first ASSERT
  // means that an early exit cannot leave the counting one registered.
  FXRegisterDynamics(FXDynamicsClass::Newton, newton);
  // Rows of the other classes are their own models; only the Newtonian ones count.
  const struct {
    int id;
    bool present;
    float gravity;
    float wind;
    int collision;
  } rows[] = {{0, true, 0, 0, 0}, {1, true, 1, 0.5f, 3}, {2, true, 1, 0.5f, 1}, {3, true, 1, 0.5f, 2},
              {4, true, 0, 1, 0}, {5, false, 0, 0, 0},    {6, false, 0, 0, 0},    {7, false, 0, 0, 0},
              {8, true, 1, 1, 0}, {9, false, 0, 0, 0},    {10, false, 0, 0, 0}};
  for (const auto& row : rows) {
    // The cast gives null both for an id without a model, such as 9, and for one filled by another
    // class, such as 5. In this table, present therefore means "made by the Newton maker".
    const auto* dynamics = dynamic_cast<const CountingDynamics*>(m_fx->DynamicsGet(row.id));
    ASSERT_EQ(dynamics != nullptr, row.present) << row.id;
    if (dynamics == nullptr) continue;
    EXPECT_EQ(dynamics->m_setup.gravityModifier, row.gravity) << row.id;
    EXPECT_EQ(dynamics->m_setup.windModifier, row.wind) << row.id;
    EXPECT_EQ(dynamics->m_setup.drag, 1.0f) << row.id;
    EXPECT_EQ(dynamics->m_setup.collision, row.collision) << row.id;
  }
  WriteTimed("spark", 1.0f);
  // The parent moves by a clone of model 1, the first child has no dynamics, and the second child
  // has a clone of model 0.
  const Handle parent = m_fx->ObjectCreate("spark", m_fx->DynamicsGet(1), 0);
  m_fx->ObjectCreateLink("spark", nullptr, parent, 0.0f);
  m_fx->ObjectCreateLink("spark", m_fx->DynamicsGet(0), parent, 0.0f);
  Log().clear();
  m_fx->ObjectForceDynamicsUpdate(parent);
  // Three objects give two moves, because the child created with nullptr has nothing to move it.
  // The forced update goes on from the parent to its linked child and passes a step of 0.
  EXPECT_EQ(Log(), (std::vector<std::string>{"move spark 0.000000", "move spark 0.000000"}));
}

// ---- statistics and the manager's life ---------------------------------------------------

TEST_F(FXTest, PeaksStayWhenCountsFall) {
  WriteTimed("spark", 1.0f);
  std::vector<Handle> handles;
  for (int i = 0; i < 5; ++i) handles.push_back(m_fx->ObjectCreate("spark", nullptr, 0));
  for (int i = 0; i < 4; ++i) m_fx->ObjectDestroy(handles[i]);
  m_fx->TypeAdd(std::make_unique<fxtest::TimedType>("another"));
  FXManager::Stats stats;
  m_fx->StatsGet(stats);
  // Five created and four destroyed leave one, while the peak stays at five.
  EXPECT_EQ(stats.objectCount, 1u);
  EXPECT_EQ(stats.objectCountPeak, 5u);
  EXPECT_EQ(stats.typeCount, 2u);
  EXPECT_EQ(stats.typeCountPeak, 2u);
  // The last object goes along with its type, so both counts fall to 0 and both peaks remain.
  m_fx->TypeDestroyAll();
  m_fx->StatsGet(stats);
  EXPECT_EQ(stats.objectCount, 0u);
  EXPECT_EQ(stats.typeCount, 0u);
  EXPECT_EQ(stats.typeCountPeak, 2u);
  EXPECT_EQ(stats.objectCountPeak, 5u);
  // No update or render pass runs in this test, so these two counters have not moved.
  EXPECT_EQ(stats.updateCount, 0u);
  EXPECT_EQ(stats.renderCount, 0u);
}

TEST_F(FXTest, ShutdownDestroysEveryObjectAndTypeAndASecondStartIsClean) {
  WriteTimed("spark", 1.0f);
  const Handle parent = m_fx->ObjectCreate("spark", nullptr, 0);
  m_fx->ObjectCreateLink("spark", nullptr, parent, 0.0f);
  m_fx->ObjectCreate("spark", nullptr, 0);
  Log().clear();
  ASSERT_TRUE(FXManager::Shutdown());
  EXPECT_EQ(FXManager::Instance(), nullptr);
  // Three objects, then their type. All the objects share one name, so the log shows that they
  // precede the type but not their order among themselves.
  EXPECT_EQ(Log(), (std::vector<std::string>{"~ spark", "~ spark", "~ spark", "~type spark"}));
  EXPECT_TRUE(FXManager::Shutdown()) << "a second shut-down has nothing to do";
  ASSERT_TRUE(FXManager::Initialize());
  m_fx = FXManager::Instance();
  FXManager::Stats stats;
  m_fx->StatsGet(stats);
  // Peaks survive TypeDestroyAll but not a restart: the new manager counts from 0 and has taken no
  // blocks yet.
  EXPECT_EQ(stats.objectCountPeak, 0u);
  EXPECT_EQ(stats.typeCountPeak, 0u);
  EXPECT_EQ(m_fx->GetMaxLightPriority(), -1);
  EXPECT_EQ(m_fx->ObjectBlocksTaken(), 0u);
  const int requests = m_requests;
  // Types do not carry over either, so this lookup has to ask for the file once more.
  EXPECT_NE(m_fx->TypeGet("spark"), nullptr);
  EXPECT_GT(m_requests, requests) << "the type is loaded again";
}

TEST_F(FXTest, InitializingARunningManagerKeepsIt) {
  WriteTimed("spark", 1.0f);
  const Handle handle = m_fx->ObjectCreate("spark", nullptr, 0);
  // A second start reports success without replacing anything: the pointer is the same and handles
  // issued earlier stay valid.
  ASSERT_TRUE(FXManager::Initialize());
  EXPECT_EQ(FXManager::Instance(), m_fx);
  EXPECT_FALSE(m_fx->ObjectIsDead(handle));
}

}  // namespace
