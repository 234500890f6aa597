// The region tree over a fake input service: mouse ownership and masks, accelerator keys,
// modal regions, removal while processing, and the drawing order.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/cmdline.h"
#include "support/report_capture.h"
#include "tests/ui/region/region_fixture.h"
#include "ui/region/regiondraw.h"
#include "ui/region/upcalls.h"

namespace {

using regiontest::eventLines;
using regiontest::log;
using regiontest::RegionTest;

// Builds small region trees, feeds them cursor positions, buttons and key reports through the fake
// input, and compares what the regions recorded with what is expected. child() attaches the
// recording functions, frame() and frameAt() run an update and then a draw, and the results
// collect in the shared log(), which tests clear before the part they compare. Regions are kept in
// sibling lists whose first child is the front one, so the order in which a test creates them
// decides who gets a press and who is drawn last. Hooks without captures reach a test's local data
// through static pointers.
constexpr unsigned int kLeftClick = RPE_PressLeft | RPE_ReleaseLeft;
constexpr unsigned int kLeftAll = RPE_PressLeft | RPE_HoldLeft | RPE_ReleaseLeft;
constexpr unsigned int kEnterExit = RPE_Enter | RPE_Exit;
constexpr int kLeft = 1;
// A double click has its own entry in the input's key array and is not two presses of key 1, so a
// step sets this one alone.
constexpr int kLeftDouble = 6;

// The cursor at (x, y) with the buttons held, for one frame.
struct MouseStep {
  float x;
  float y;
  // A button that was held in the step before and is left out here counts as released.
  std::vector<int> down;
};

// The region that takes a press owns the button until it is released, wherever the cursor goes
// meanwhile. Ownership does not depend on whether the region's filter asks for the press.
TEST_F(RegionTest, MouseEventsGoToTheFrontRegionAndItsOwnerUntilRelease) {
  // Two overlapping siblings: front (1) from 0 to 0.5, back (2) from 0.25 to 0.75, both ways.
  struct Case {
    const char* name;
    unsigned int frontFilter;
    unsigned int backFilter;
    std::vector<MouseStep> steps;
    std::vector<std::string> expected;
  };
  // In the second case the front region takes the press at 0.3 without an event. At 0.7 only the
  // back region is under the cursor and it wants presses, but the button is already owned, so it
  // gets none. Enter and exit ignore ownership: region 1 is left at 0.7 and region 2 at 0.9. In
  // the third case the hold at 0.6 still goes to region 1, and only a new press after the release
  // reaches region 2.
  const Case cases[] = {
      {"a press over both goes to the front one only", kLeftClick, kLeftClick,
       {{0.3f, 0.3f, {kLeft}}, {0.3f, 0.3f, {}}},
       {"1:press-left", "1:release-left"}},
      {"the front one owns a press it does not want: nobody gets mouse events until release", kEnterExit,
       kEnterExit | kLeftAll,
       {{0.3f, 0.3f, {}}, {0.3f, 0.3f, {kLeft}}, {0.7f, 0.7f, {kLeft}}, {0.9f, 0.9f, {kLeft}}, {0.9f, 0.9f, {}}},
       {"1:enter", "2:enter", "1:exit", "2:exit"}},
      {"held events repeat every update while owned; release frees the button", kLeftAll, kLeftAll,
       {{0.1f, 0.1f, {kLeft}}, {0.1f, 0.1f, {kLeft}}, {0.6f, 0.6f, {kLeft}}, {0.6f, 0.6f, {}}, {0.6f, 0.6f, {kLeft}}},
       {"1:press-left", "1:hold-left", "1:hold-left", "1:release-left", "2:press-left"}},
      {"enter and exit are sent once each", kEnterExit, 0,
       {{0.1f, 0.1f, {}}, {0.2f, 0.2f, {}}, {0.9f, 0.9f, {}}, {0.95f, 0.95f, {}}},
       {"1:enter", "1:exit"}},
      {"a press outside both goes to neither", kLeftClick, kLeftClick, {{0.9f, 0.9f, {kLeft}}, {0.9f, 0.9f, {}}}, {}},
      {"a double click is the plain button to a region that does not want it", kLeftClick, 0,
       {{0.1f, 0.1f, {kLeftDouble}}, {0.1f, 0.1f, {}}},
       {"1:press-left", "1:release-left"}},
      {"a double click reaches a region that wants it as itself", RPE_DoublePressLeft | RPE_DoubleReleaseLeft | kLeftClick,
       0,
       {{0.1f, 0.1f, {kLeftDouble}}, {0.1f, 0.1f, {}}},
       {"1:double-press-left", "1:double-release-left"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Made anew for each case, because the filter is given at creation and an owned button or an
    // entered state must not carry over.
    region* front = child(nullptr, 1, 0.0f, 0.0f, 0.5f, 0.5f, c.frontFilter);
    region* back = child(nullptr, 2, 0.25f, 0.25f, 0.5f, 0.5f, c.backFilter);
    log().events.clear();
    for (const MouseStep& step : c.steps) {
      input.cursorX = step.x;
      input.cursorY = step.y;
      // These entries are cleared first, so that a button the step does not list reads as up.
      for (int key : {1, 2, 4, 6, 7, 248}) input.down[key] = false;
      for (int key : step.down) input.down[key] = true;
      frame();
    }
    EXPECT_EQ(eventLines(), c.expected);
    regRegionDelete(front);
    regRegionDelete(back);
  }
}

// A region contains its left and lower edges but not its right and upper ones. Taking 0.0001 off
// the height turns a cursor at 0.5 into 0.4999, so a region ending at 0.5 still contains it and
// one starting at 0.5 does not.
TEST_F(RegionTest, TheCursorIsTakenALittleLowerSoASharedEdgeBelongsToTheLowerRegion) {
  // The point the tree tests is (x, y - 0.0001); the cases put an edge exactly on it.
  const float cx = 0.5f;
  const float cy = 0.5f;
  // Calculated in float like the tested point, so that the cases can put an edge on that exact
  // value and not on a rounded decimal.
  const float testedY = cy - 0.0001f;
  struct Case {
    const char* name;
    float x, y, width, height;
    bool inside;
  };
  const Case cases[] = {
      {"the lower edge on the point", 0.25f, testedY, 0.5f, 0.25f, true},
      {"the upper edge on the point", 0.25f, 0.25f, 0.5f, testedY - 0.25f, false},
      {"the left edge on the point", cx, 0.25f, 0.25f, 0.5f, true},
      {"the right edge on the point", 0.25f, 0.25f, cx - 0.25f, 0.5f, false},
      {"the cursor's own height on the upper edge", 0.25f, 0.25f, 0.5f, cy - 0.25f, true},
  };
  // The upper and right edges land exactly on the point.
  ASSERT_EQ(0.25f + (testedY - 0.25f), testedY);
  // Float addition can round, so adding the size back to the position need not return the value it
  // was taken from. The edge would then lie beside the point and the case would prove nothing.
  ASSERT_EQ(0.25f + (cx - 0.25f), cx);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    region* reg = child(nullptr, 7, c.x, c.y, c.width, c.height, kEnterExit);
    log().events.clear();
    frameAt(cx, cy);
    // The region is new in each case, so a cursor inside it must give an enter, and an empty list
    // means the point was outside.
    EXPECT_EQ(eventLines(), c.inside ? std::vector<std::string>{"7:enter"} : std::vector<std::string>{});
    regRegionDelete(reg);
  }
}

// A key sequence of a table case.
struct Sequence {
  // In the cases below, 0 binds the sequence to the key going down and 1 to the key going up.
  int event;
  std::vector<int> keys;
  // Comes back as the first data word of the key event; the 0 given when the sequence is added
  // comes back as the second.
  int data1;
  // Null for a sequence that sends a key event. Otherwise the command goes to the region's Lua
  // function and no key event is sent.
  const char* lua;
};

// Each case reports a single key to a single region and lists everything that comes out. For
// example, with B held and A pressed, both {A} and {B, A} match, and the longer one wins, so the
// event carries 2 and not 1.
TEST_F(RegionTest, KeyEventsMatchTheRegionsSequences) {
  constexpr int kShift = 16;
  constexpr int kA = 'A';
  constexpr int kB = 'B';
  struct Case {
    const char* name;
    std::vector<Sequence> sequences;
    // Set as down in the fake input without being reported, so they count for matching but cause
    // no events of their own.
    std::vector<int> held;
    int key;
    KeyEvent event;
    bool focus;
    unsigned int status;  // set before the frame
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"shift held with a key bound alone fires nothing", {{0, {kA}, 1, nullptr}}, {kShift}, kA, INKE_KeyDown, false, 0, {}},
      {"shift held with a digit bound alone fires", {{0, {'5'}, 1, nullptr}}, {kShift}, '5', INKE_KeyDown, false, 0,
       {"key-down 1 0"}},
      {"shift is no modifier of itself", {{0, {kShift}, 4, nullptr}}, {}, kShift, INKE_KeyDown, false, 0, {"key-down 4 0"}},
      {"a sequence whose keys are held fires", {{0, {kB, kA}, 2, nullptr}}, {kB}, kA, INKE_KeyDown, false, 0,
       {"key-down 2 0"}},
      {"a sequence whose other key is up does not", {{0, {kB, kA}, 2, nullptr}}, {}, kA, INKE_KeyDown, false, 0, {}},
      {"of two matching sequences the longer wins", {{0, {kA}, 1, nullptr}, {0, {kB, kA}, 2, nullptr}}, {kB}, kA,
       INKE_KeyDown, false, 0, {"key-down 2 0"}},
      {"of two equally long the earlier wins", {{0, {kA}, 1, nullptr}, {0, {kA}, 3, nullptr}}, {}, kA, INKE_KeyDown,
       false, 0, {"key-down 1 0"}},
      {"a release matches a one-key release sequence", {{1, {kB, kA}, 7, nullptr}, {0, {kA}, 8, nullptr}, {1, {kA}, 9, nullptr}},
       {kB}, kA, INKE_KeyUp, false, 0, {"key-up 9 0"}},
      {"a release matches no longer sequence", {{1, {kB, kA}, 7, nullptr}}, {kB}, kA, INKE_KeyUp, false, 0, {}},
      {"a key repeat matches no sequence", {{0, {kA}, 1, nullptr}}, {}, kA, INKE_KeyRepeat, false, 0, {}},
      {"the key-focus region gets an unmatched key as both data words", {}, {}, 'F', INKE_KeyDown, true, 0,
       {"key-down 70 70"}},
      {"the key-focus region gets a key repeat as the repeat event", {}, {}, 'F', INKE_KeyRepeat, true, 0,
       {"key-repeat 70 70"}},
      {"a Lua command goes to the Lua function", {{0, {kA}, 1, "fire()"}}, {}, kA, INKE_KeyDown, false, 0, {"lua fire()"}},
      {"a Lua command runs for a disabled region with the focus", {{0, {kA}, 1, "fire()"}}, {}, kA, INKE_KeyDown, true,
       RSF_Disabled, {"lua fire()"}},
      {"a disabled region with the focus gets no key event", {{0, {kA}, 1, nullptr}}, {}, kA, INKE_KeyDown, true,
       RSF_Disabled, {}},
      {"a Lua command is refused while the region waits to be deleted", {{0, {kA}, 1, "fire()"}}, {}, kA, INKE_KeyDown,
       false, RSF_DeletePending, {}},
      {"a Lua command is refused while the region waits to be excised", {{0, {kA}, 1, "fire()"}}, {}, kA, INKE_KeyDown,
       false, RSF_ExcisePending, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    region* reg = child(nullptr, 5, 0.0f, 0.0f, 1.0f, 1.0f, RPE_AllKeys);
    for (const Sequence& s : c.sequences)
      ASSERT_GE(regAddAccSeqArray(reg, s.event, s.data1, 0, static_cast<int>(s.keys.size()), s.keys.data(), s.lua), 0);
    if (c.focus) regKeyFocusRegionSet(reg);
    if ((c.status & RSF_Disabled) != 0) regSetDisabled(reg, true);
    // The pending bits are set by hand to give the region the state it has between a removal
    // request and the removal itself. The disabled bit is masked out because regSetDisabled() has
    // dealt with it.
    reg->status |= c.status & ~RSF_Disabled;
    // Keys held in the case before could otherwise complete or block a sequence in this one.
    input.down.fill(false);
    for (int key : c.held) input.down[key] = true;
    log().events.clear();
    log().lua.clear();
    // The input layer reports the key; the next walk of the tree delivers it.
    input.report(c.key, c.event);
    frame();
    // Events and Lua commands are logged in separate lists, so the text has all events first,
    // whatever order they arrived in.
    std::vector<std::string> got;
    for (const regiontest::Received& r : log().events)
      got.push_back(regiontest::eventName(r.event) + " " + std::to_string(r.data1) + " " + std::to_string(r.data2));
    for (const std::string& command : log().lua) got.push_back("lua " + command);
    EXPECT_EQ(got, c.expected);
    regKeyFocusRegionSet(nullptr);
    // A region marked pending is gone after the walk.
    if ((c.status & (RSF_DeletePending | RSF_ExcisePending)) == 0) regRegionDelete(reg);
  }
}

// The input callback has no captures and reaches the test's local vector through this pointer,
// which is set only while the test needs it.
std::vector<std::pair<int, int>>* s_inputCalls = nullptr;

TEST_F(RegionTest, AKeyGoesToTheFocusRegionOnlyWhileOneHasTheFocus) {
  region* bound = child(nullptr, 1, 0.0f, 0.0f, 1.0f, 1.0f, RPE_AllKeys);
  region* typing = child(nullptr, 2, 0.0f, 0.0f, 1.0f, 1.0f, RPE_AllKeys);
  const int key = 'A';
  ASSERT_EQ(regAddAccSeqArray(bound, 0, 11, 0, 1, &key, nullptr), 0);
  std::vector<std::pair<int, int>> callbacks;
  s_inputCalls = &callbacks;
  regSetInputCB([](int k, int event) { s_inputCalls->push_back({k, event}); });
  regKeyFocusRegionSet(typing);
  input.report(key, INKE_KeyDown);
  frame();
  EXPECT_EQ(eventLines(), std::vector<std::string>{"2:key-down"});
  // The callback hears the key as well; it does not take the key away from the focus region.
  EXPECT_EQ(callbacks, (std::vector<std::pair<int, int>>{{key, INKE_KeyDown}}));
  regKeyFocusRegionSet(nullptr);
  log().events.clear();
  // The key goes up before it goes down again. The release matches nothing, because the sequence
  // is bound to the key going down, so one event is expected from the two reports.
  input.report(key, INKE_KeyUp);
  input.report(key, INKE_KeyDown);
  frame();
  EXPECT_EQ(eventLines(), std::vector<std::string>{"1:key-down"});
  // Giving the focus to nobody must also clear the flag on the region that had it.
  EXPECT_EQ((typing->status & RSF_KeyFocus), 0u);
  // Taken out before the pointer it writes through is cleared.
  regSetInputCB(nullptr);
  s_inputCalls = nullptr;
}

TEST_F(RegionTest, AModalRegionSilencesWhatFollowsItAndItsAncestorsKeys) {
  // parent (10) takes keys and presses; its children: the modal one (11) and a sibling (12)
  // processed after it, under the cursor.
  region* parent = child(nullptr, 10, 0.0f, 0.0f, 1.0f, 1.0f, RPE_AllKeys | kLeftClick);
  const int key = 'K';
  ASSERT_EQ(regAddAccSeqArray(parent, 0, 1, 0, 1, &key, nullptr), 0);
  region* modal = child(parent, 11, 0.0f, 0.0f, 0.1f, 0.1f, RPE_Modal | kLeftClick);
  region* sibling = child(parent, 12, 0.5f, 0.5f, 0.5f, 0.5f, kLeftClick);
  // Creating the modal child switches its ancestors' keys off at once, up to the root and before
  // any frame runs.
  EXPECT_FALSE(parent->keysEnabled);
  EXPECT_FALSE(regRoot()->keysEnabled);

  input.report(key, INKE_KeyDown);
  frameAt(0.7f, 0.7f, {kLeft});
  frameAt(0.7f, 0.7f);
  input.report(key, INKE_KeyUp);
  // The cursor at 0.7 is inside the sibling and the parent but outside the modal region, so the
  // silence comes from the modal state and not from the positions.
  EXPECT_EQ(eventLines(), std::vector<std::string>{});

  regSetDisabled(modal, true);
  EXPECT_TRUE(parent->keysEnabled);
  EXPECT_TRUE(regRoot()->keysEnabled);
  input.report(key, INKE_KeyDown);
  frameAt(0.7f, 0.7f, {kLeft});
  frameAt(0.7f, 0.7f);
  // The children are processed before their parent takes its keys.
  EXPECT_EQ(eventLines(), (std::vector<std::string>{"12:press-left", "10:key-down", "12:release-left"}));
  EXPECT_EQ(sibling->status & RSF_OwnLeft, 0u);
}

TEST_F(RegionTest, DisablingAModalRegionGivesTheKeysBackUpToTheFirstEnabledModalAncestor) {
  region* outer = child(nullptr, 1, 0.0f, 0.0f, 1.0f, 1.0f, RPE_Modal);
  region* middle = child(outer, 2, 0.0f, 0.0f, 1.0f, 1.0f, 0);
  region* inner = child(middle, 3, 0.0f, 0.0f, 1.0f, 1.0f, RPE_Modal);
  // Switching keys off stops at the nearest modal ancestor: inner silences middle but not outer,
  // while the root is silenced by outer.
  EXPECT_FALSE(regRoot()->keysEnabled);
  EXPECT_TRUE(outer->keysEnabled);
  EXPECT_FALSE(middle->keysEnabled);
  // Giving the keys back stops at the same place. Middle gets them again, but the root must wait,
  // since outer is still modal and enabled.
  regSetDisabled(inner, true);
  EXPECT_TRUE(middle->keysEnabled);
  EXPECT_TRUE(outer->keysEnabled);
  EXPECT_FALSE(regRoot()->keysEnabled);
  // Deleting the outer one disables it first, which gives the root its keys back.
  regRegionDelete(outer);
  EXPECT_TRUE(regRoot()->keysEnabled);
}

// A delete requested while the region's own event is being delivered is only marked, and the
// region stays valid until the walk has moved past it. Otherwise the walk would go on with a
// region that no longer exists.
TEST_F(RegionTest, ARegionDeletedFromItsOwnProcessFunctionGoesWhenItsParentGoesOn) {
  region* doomed = child(nullptr, 1, 0.0f, 0.0f, 1.0f, 1.0f, RPE_Enter);
  region* next = child(nullptr, 2, 0.0f, 0.0f, 1.0f, 1.0f, RPE_Enter);
  // Kept in a local because the region must not be read after it is gone.
  const int handle = doomed->handle;
  log().onEvent = [](region* reg, unsigned int) {
    if (reg->userID != 1) return;
    regRegionDelete(reg);
    // Still there while its events are delivered.
    EXPECT_NE(reg->status & RSF_DeletePending, 0u);
    EXPECT_EQ(regFromHandle(reg->handle), reg);
  };
  frameAt(0.5f, 0.5f);
  EXPECT_EQ(eventLines(), (std::vector<std::string>{"1:enter", "2:enter"}));
  EXPECT_EQ(regFromHandle(handle), nullptr);
  EXPECT_EQ(regRoot()->firstChild, next);
  // The region that moves up to first place must lose its link to the removed one.
  EXPECT_EQ(next->previous, nullptr);
}

// With cut holding first and second, the root's list before, cut, after has to become before,
// first, second, after. The second case asks for this in the middle of the walk, where the change
// has to wait.
TEST_F(RegionTest, ExcisingARegionKeepsItsChildrenInItsPlace) {
  struct Case {
    const char* name;
    bool fromItsOwnProcessFunction;
  };
  for (const Case c : {Case{"at once", false}, Case{"from its own process function", true}}) {
    SCOPED_TRACE(c.name);
    region* before = child(nullptr, 1, 0.0f, 0.0f, 0.0f, 0.0f, 0);
    region* cut = child(nullptr, 2, 0.0f, 0.0f, 1.0f, 1.0f, RPE_Enter);
    region* first = child(cut, 3, 0.0f, 0.0f, 0.0f, 0.0f, 0);
    region* second = child(cut, 4, 0.0f, 0.0f, 0.0f, 0.0f, 0);
    region* after = child(nullptr, 5, 0.0f, 0.0f, 0.0f, 0.0f, 0);
    if (c.fromItsOwnProcessFunction) {
      log().onEvent = [](region* reg, unsigned int) {
        if (reg->userID == 2) regRegionExcise(reg);
      };
      frameAt(0.5f, 0.5f);
      log().onEvent = nullptr;
    } else {
      regRegionExcise(cut);
    }
    std::vector<region*> order;
    // Follows the list forwards and checks each parent and back link on the way, since an excise
    // has to rewrite both for the children that move up.
    for (region* r = regRoot()->firstChild; r != nullptr; r = r->next) {
      order.push_back(r);
      EXPECT_EQ(r->parent, regRoot());
      if (r->next != nullptr) {
        EXPECT_EQ(r->next->previous, r);
      }
    }
    EXPECT_EQ(order, (std::vector<region*>{before, first, second, after}));
    // The excise has already removed cut, so only the four regions now in the root are deleted.
    for (region* r : order) regRegionDelete(r);
    frameAt(0.0f, 0.0f);
  }
}

// The input layer is given the region's handle as context and not a pointer, so a report that
// arrives after the deletion can be recognised as stale.
TEST_F(RegionTest, ADeletedRegionsKeysLeaveTheInputLayerAndItsStaleHandleIsIgnored) {
  region* reg = child(nullptr, 1, 0.0f, 0.0f, 1.0f, 1.0f, RPE_AllKeys);
  const int keys[] = {'B', 'A'};
  ASSERT_EQ(regAddAccSeqArray(reg, 0, 1, 0, 2, keys, nullptr), 0);
  ASSERT_EQ(input.keyFuncs.count('A'), 1u);
  ASSERT_EQ(input.keyFuncs.count('B'), 1u);
  // Copied out of the map, because the deletion removes the entry and the test still wants to call
  // the function afterwards, like a late key report.
  const auto [function, context] = input.keyFuncs['A'];
  EXPECT_EQ(context, reg->handle);
  regRegionDelete(reg);
  EXPECT_TRUE(input.keyFuncs.empty());
  // A new region may take the freed slot; the old handle still names nothing.
  region* other = child(nullptr, 2, 0.0f, 0.0f, 1.0f, 1.0f, RPE_AllKeys);
  EXPECT_NE(other->handle, context);
  EXPECT_EQ(regFromHandle(context), nullptr);
  function('A', INKE_KeyDown, context);
  EXPECT_TRUE(other->keyEvents.empty());
  // The last value is the live handle plus 0x10000, so a lookup comparing only the low 16 bits
  // would find the new region by mistake.
  for (int forged : {0, -1, 0x7FFFFFFF, other->handle + 0x10000}) {
    SCOPED_TRACE(forged);
    function('A', INKE_KeyDown, forged);
    EXPECT_TRUE(other->keyEvents.empty());
  }
}

TEST_F(RegionTest, AnAcceleratorSequenceFromDataWithABadCountOrKeyIsRefused) {
  struct Case {
    const char* name;
    // Passed on as it stands and not taken from the size of keys, so that 0 and -3 can be tried
    // with a real key in the array.
    int count;
    std::vector<int> keys;
    const char* trace;
  };
  const Case cases[] = {
      {"no keys", 0, {65}, "accelerator sequence of 0 keys refused"},
      {"a negative count", -3, {65}, "accelerator sequence of -3 keys refused"},
      {"eight keys", 8, {1, 2, 3, 4, 5, 6, 7, 8}, "accelerator sequence of 8 keys refused"},
      {"a key above 255", 2, {65, 256}, "key 256 is no key code"},
      {"a negative key", 1, {-1}, "key -1 is no key code"},
  };
  region* reg = child(nullptr, 1, 0.0f, 0.0f, 1.0f, 1.0f, RPE_AllKeys);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vr2test::ReportCapture reports;
    EXPECT_EQ(regAddAccSeqArray(reg, 0, 1, 0, c.count, c.keys.data(), nullptr), -1);
    EXPECT_TRUE(reports.contains(c.trace)) << (reports.lines().empty() ? "" : reports.lines()[0]);
    // A refusal must leave nothing behind. In the case {65, 256} the first key is valid, yet it
    // may not stay registered when the second is refused.
    EXPECT_TRUE(reg->accelerators.empty());
    EXPECT_TRUE(input.keyFuncs.empty());
  }
  // Both limits together, seven keys and the code 255, are still accepted.
  const int seven[] = {1, 2, 3, 4, 5, 6, 255};
  EXPECT_EQ(regAddAccSeqArray(reg, 0, 1, 0, 7, seven, nullptr), 0);
}

// Overflowing the draw list ends the program, so the allocation used for data returns null and
// reports the file's name as soon as one more region might not fit.
TEST_F(RegionTest, RegionsFromDataAreRefusedBeforeTheDrawListCouldOverflow) {
  // The root takes one entry; every other region may join once a frame.
  std::vector<region*> made;
  // Counting from 1 makes REG_DrawEntries - 1 regions, and the root fills the last place.
  for (int k = 1; k < REG_DrawEntries; ++k) {
    region* reg = regChildAllocFromData("screen.lua", nullptr, k, 0.0f, 0.0f, 1.0f, 1.0f, 0, 0, false);
    ASSERT_NE(reg, nullptr) << k;
    made.push_back(reg);
  }
  vr2test::ReportCapture reports;
  EXPECT_EQ(regChildAllocFromData("screen.lua", nullptr, 999, 0.0f, 0.0f, 1.0f, 1.0f, 0, 0, false), nullptr);
  EXPECT_TRUE(reports.contains("screen.lua: region refused")) << (reports.lines().empty() ? "" : reports.lines()[0]);
  frame();
  frame();
  // Drawing empties the list, so nothing is left after a whole frame.
  EXPECT_EQ(regDrawListCount(), 0);
  // A region deleted in the frame leaves no entry behind for the next one made.
  regRegionDelete(made.back());
  EXPECT_NE(regChildAllocFromData("screen.lua", nullptr, 998, 0.0f, 0.0f, 1.0f, 1.0f, 0, 0, false), nullptr);
  // An update without a draw leaves the list filled, so that its entries can be counted. One
  // region was deleted and one made, so the list is exactly full again.
  regUpdate(0.0f);
  EXPECT_EQ(regDrawListCount(), REG_DrawEntries);
  // A region that has already joined the list is taken out at once when deleted, which makes room
  // for the region made next.
  regRegionDelete(made.front());
  EXPECT_EQ(regDrawListCount(), REG_DrawEntries - 1);
  EXPECT_NE(regChildAllocFromData("screen.lua", nullptr, 997, 0.0f, 0.0f, 1.0f, 1.0f, 0, 0, false), nullptr);
  // The list has not been drawn since the last update, so this one may add the new region only;
  // adding the others again would be fatal.
  regUpdate(0.0f);
  regDraw(0.0f);
}

// Siblings are drawn from last to first, and a parent comes before its own children, so the first
// child ends up on top. Here that gives 2 with its child 22, then 1 with 12 and 11; 21 is hidden
// and left out.
TEST_F(RegionTest, ParentsDrawBeforeTheirChildrenAndTheFrontChildLast) {
  region* front = child(nullptr, 1, 0.0f, 0.0f, 1.0f, 1.0f, 0);
  child(front, 11, 0.0f, 0.0f, 1.0f, 1.0f, 0);
  child(front, 12, 0.0f, 0.0f, 1.0f, 1.0f, 0);
  region* back = child(nullptr, 2, 0.0f, 0.0f, 1.0f, 1.0f, 0);
  region* hidden = child(back, 21, 0.0f, 0.0f, 1.0f, 1.0f, 0);
  region* disabled = child(back, 22, 0.0f, 0.0f, 1.0f, 1.0f, 0);
  regSetVisibility(hidden, false);
  frame();
  EXPECT_EQ(log().drawn, (std::vector<int>{2, 22, 1, 12, 11}));
  // Disabling takes a region out of the frame it joined.
  log().drawn.clear();
  regUpdate(0.0f);
  regSetDisabled(disabled, true);
  regDraw(0.0f);
  EXPECT_EQ(log().drawn, (std::vector<int>{2, 1, 12, 11}));
  // Moving to the front changes the order; a region that stays in front keeps its place.
  log().drawn.clear();
  front->status |= RSF_StayInFront;
  regSiblingMoveToFront(back);
  EXPECT_EQ(regRoot()->firstChild, front);
  front->status &= ~RSF_StayInFront;
  regSiblingMoveToFront(back);
  EXPECT_EQ(regRoot()->firstChild, back);
  regSetDisabled(disabled, false);
  frame();
  // Now back is the first child and is drawn last, with 22 enabled again and 21 still hidden.
  EXPECT_EQ(log().drawn, (std::vector<int>{1, 12, 11, 2, 22}));
}

// The walk has already passed the child while it was hidden. Showing it must still bring it into
// this frame's list, and behind its parent's entry, or it would be drawn underneath.
TEST_F(RegionTest, ARegionShownDuringTheWalkIsDrawnInThatFrame) {
  // The parent, processed after its hidden child, shows it when the mouse enters.
  region* parent = child(nullptr, 1, 0.0f, 0.0f, 1.0f, 1.0f, RPE_Enter);
  region* hidden = child(parent, 2, 0.0f, 0.0f, 1.0f, 1.0f, 0);
  regSetVisibility(hidden, false);
  static region* s_hidden = nullptr;
  s_hidden = hidden;
  log().onEvent = [](region*, unsigned int event) {
    if (event == RPE_Enter) regSetVisibility(s_hidden, true);
  };
  frameAt(0.5f, 0.5f);
  EXPECT_EQ(log().drawn, (std::vector<int>{1, 2}));
  log().onEvent = nullptr;
}

// Lets the hooks of the next test, which have no captures, write into its local vector.
std::vector<std::string>* s_frameCalls = nullptr;

TEST_F(RegionTest, WithDrawingOffOnlyThePredrawAndPostdrawFunctionsRun) {
  std::vector<std::string> calls;
  s_frameCalls = &calls;
  regSetPredrawFunction([] { s_frameCalls->push_back("predraw"); });
  regSetPostdrawFunction([] { s_frameCalls->push_back("postdraw"); });
  RegionUpCalls screens;
  screens.screenManagerUpdate = [](float) { s_frameCalls->push_back("screens update"); };
  screens.screenManagerDraw = [] { s_frameCalls->push_back("screens draw"); };
  setRegionUpCalls(screens);
  region* reg = child(nullptr, 1, 0.0f, 0.0f, 1.0f, 1.0f, 0);
  regDrawFunctionSet(reg, [](region*) { s_frameCalls->push_back("region"); });
  struct Case {
    const char* name;
    void (*switchOff)();
  };
  const Case cases[] = {
      {"switched off at run time", [] { regSetRenderingEnabled(false); }},
      {"the command-line option noRender", [] {
         const char* argv[] = {"vr2", "-noRender"};
         CmdLine::Setup(2, argv);
         regShutdown();
         regStartup();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (regRoot()->firstChild == nullptr) {
      reg = child(nullptr, 1, 0.0f, 0.0f, 1.0f, 1.0f, 0);
      regDrawFunctionSet(reg, [](region*) { s_frameCalls->push_back("region"); });
    }
    frame();
    calls.clear();
    frame();
    EXPECT_EQ(calls, (std::vector<std::string>{"screens update", "predraw", "region", "screens draw", "postdraw"}));
    c.switchOff();
    calls.clear();
    // Two frames show that the screens' update keeps running with drawing off, while the region
    // and the screens' draw stay away in both.
    frame();
    frame();
    EXPECT_EQ(calls, (std::vector<std::string>{"screens update", "predraw", "postdraw", "screens update", "predraw",
                                               "postdraw"}));
    // The switch and the command line are global and would outlast the case, so both are put back.
    regSetRenderingEnabled(true);
    const char* argv[] = {"vr2"};
    CmdLine::Setup(1, argv);
  }
  // The screen hooks write through s_frameCalls, so they are removed before it is cleared.
  setRegionUpCalls(RegionUpCalls{});
  s_frameCalls = nullptr;
}

TEST_F(RegionTest, TheUpdatePollsTheMouseOnceAndAMouseReportWalksTheTreeAgain) {
  region* reg = child(nullptr, 1, 0.0f, 0.0f, 0.5f, 0.5f, kLeftClick);
  const int polls = input.polls;
  input.cursorX = input.cursorY = 0.25f;
  input.down[kLeft] = true;
  // A mouse report polls the device and walks the tree by itself, so the press arrives without an
  // update.
  Region::MouseEvent(kLeft);
  EXPECT_EQ(input.polls, polls + 1);
  EXPECT_EQ(eventLines(), std::vector<std::string>{"1:press-left"});
  regUpdate(0.0f);
  EXPECT_EQ(input.polls, polls + 2);
  EXPECT_NE(reg->status & RSF_OwnLeft, 0u);
  // Another region claims the press, and with it the release.
  region* claimer = child(nullptr, 2, 0.5f, 0.5f, 0.5f, 0.5f, kLeftClick);
  // The claim moves the ownership, so the claimer gets the release although the cursor at 0.25 is
  // outside its rectangle, which starts at 0.5.
  regClaimMousePress(claimer);
  EXPECT_EQ(reg->status & RSF_OwnLeft, 0u);
  input.down[kLeft] = false;
  Region::MouseEvent(kLeft);
  EXPECT_EQ(eventLines(), (std::vector<std::string>{"1:press-left", "2:release-left"}));
  // Two walks in one frame add each region to the draw list once.
  regDraw(0.0f);
  regUpdate(0.0f);
  const int count = regDrawListCount();
  // The regions joined the list in the update just before. This second walk has to notice that,
  // because adding a region twice in a frame is fatal.
  Region::MouseEvent(kLeft);
  EXPECT_EQ(regDrawListCount(), count);
}

// With the last argument true, the new region becomes the parent's only child and the former
// children, here a and b, move below it.
TEST_F(RegionTest, AdoptingTakesOverTheParentsChildren) {
  region* a = child(nullptr, 1, 0.0f, 0.0f, 0.0f, 0.0f, 0);
  region* b = child(nullptr, 2, 0.0f, 0.0f, 0.0f, 0.0f, 0);
  region* adopter = regChildAlloc(nullptr, 3, 0.0f, 0.0f, 1.0f, 1.0f, 0, 0, true);
  EXPECT_EQ(regRoot()->firstChild, adopter);
  EXPECT_EQ(adopter->next, nullptr);
  EXPECT_EQ(adopter->firstChild, a);
  EXPECT_EQ(a->parent, adopter);
  EXPECT_EQ(b->parent, adopter);
  EXPECT_EQ(adopter->status, RSF_Visible | RSF_Dirty);
  EXPECT_EQ(adopter->processFunction, regNULLProcessFunction);
  EXPECT_EQ(adopter->drawFunction, regNULLRenderFunction);
  // Null does not end up in the region: regNULLRenderFunction stays in place, so there is always a
  // function to call.
  EXPECT_EQ(regDrawFunctionSet(adopter, nullptr), regNULLRenderFunction);
  EXPECT_EQ(adopter->drawFunction, regNULLRenderFunction);
}

using RegionDeathTest = RegionTest;

// EXPECT_DEATH runs each action in a child process, so the regions made there do not reach this
// process's tree and both cases start from the same state.
TEST_F(RegionDeathTest, TheDrawListsBrokenInvariantsAreFatal) {
  struct Case {
    const char* name;
    void (*act)();
    // A regular expression matched against the dying process's error output, since the addresses
    // in it change from run to run.
    const char* message;
  };
  // The second case makes REG_DrawEntries regions besides the root, one too many. regChildAlloc()
  // does not refuse them as regChildAllocFromData() does, so the limit is hit in the update.
  const Case cases[] = {
      {"a region added twice in a frame",
       [] {
         region* reg = regChildAlloc(nullptr, 1, 0.0f, 0.0f, 1.0f, 1.0f, 0, 0, false);
         regDrawListAdd(reg);
         regDrawListAdd(reg);
       },
       "Tried to add a second time a region drawing callback 0x[0-9a-f]+ for region 0x[0-9a-f]+\\."},
      {"more regions than the draw list holds",
       [] {
         for (int k = 0; k < REG_DrawEntries; ++k) regChildAlloc(nullptr, k, 0.0f, 0.0f, 1.0f, 1.0f, 0, 0, false);
         regUpdate(0.0f);
       },
       "Tried to add render function 0x[0-9a-f]+ for region 0x[0-9a-f]+\\.  All 512 in use"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_DEATH(c.act(), c.message);
  }
}

}  // namespace
