// The input interface: key reports and their callbacks, the mouse lock, the cursor delta and
// key names.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/input.h"
#include "platform/platimpl.h"
#include "platform/sysinput.h"
#include "support/report_capture.h"

namespace {

// Drives the input interface on a dummy-driver window and compares what it reports with exact
// expectations. Key reports enter through the key array's setDown, and the registered callbacks
// append to one global list, so a single comparison checks order, event, user value and receiver
// together. Cursor tests move the system cursor through SysInputImpl and read the result through
// the input object. The fixture must create the window and pass an event for it to the handler
// before it fetches the instance, and the key array exists only between initialize and
// denitialize.
struct Call {
  int key;
  KeyEvent event;
  int user;
  char who;
  bool operator==(const Call&) const = default;
};
std::vector<Call> g_inputCalls;

// Three separate functions with different letters, because generic callbacks are removed by
// function and the log has to show which one ran.
void own(int key, KeyEvent event, int user) { g_inputCalls.push_back({key, event, user, 'k'}); }
void genericA(int key, KeyEvent event, int user) { g_inputCalls.push_back({key, event, user, 'a'}); }
void genericB(int key, KeyEvent event, int user) { g_inputCalls.push_back({key, event, user, 'b'}); }

constexpr int W = 800, H = 600;

// A dummy-driver window at the screen origin, so that cursor positions are exact pixels.
class InputTest : public testing::Test {
 protected:
  // The driver variable must be set before the video subsystem starts, since SDL picks its driver
  // at that moment. ASSERT stops the setup at the first failure, so no later step works on a null
  // window or input object.
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    window = SDL_CreateWindow("input", 0, 0, W, H, 0);
    ASSERT_NE(window, nullptr);
    // Zero-initialized, so the event carries nothing but its type and the window's id.
    SDL_Event shown{};
    shown.type = SDL_WINDOWEVENT;
    shown.window.windowID = SDL_GetWindowID(window);
    InputEventHandlerProc(shown, nullptr);
    input = InputImpl::s_instance;
    ASSERT_NE(input, nullptr);
    ASSERT_TRUE(input->initialize());
    // The list is global and may still hold calls from an earlier test.
    g_inputCalls.clear();
  }
  // Locks nest, so one unlock might not be enough; the loop runs until the lock is really
  // released.
  void TearDown() override {
    while (input->isMouseLocked()) input->setMouseLocked(false);
    // Called twice because each call takes away one registration and a test may have added
    // genericA twice. Removing a callback that is not there does nothing, so the calls suit every
    // test.
    input->removeGenericKeyFunc(genericA);
    input->removeGenericKeyFunc(genericA);
    input->removeGenericKeyFunc(genericB);
    // Comes after the removals, since callbacks still registered at this point are reported as not
    // deleted.
    input->denitialize();
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  static void sysCursor(float& x, float& y) { SysInputImpl::i()->GetCursorPos(x, y); }
  static void setSysCursor(float x, float y) { SysInputImpl::i()->SetCursorPos(x, y); }

  SDL_Window* window = nullptr;
  InputImpl* input = nullptr;
};

TEST_F(InputTest, PressRepeatsAndReleaseInOrderWithTheLastRepeatsPosition) {
  input->setKeyFunc(65, own, 7);
  input->setGenericKeyFunc(genericA, 1);
  input->setGenericKeyFunc(genericB, 2);
  // The first report is the key-down and the next two are repeats, each made with the cursor at a
  // different x. The last repeat's 0.5 is the one expected back.
  const float xs[] = {0.0f, 0.25f, 0.5f};
  for (float x : xs) {
    setSysCursor(x, 1.0f);
    INPUT_Keys[65].setDown(true, true);
  }
  // Moved away before the release, to show that a key-up does not overwrite the stored position.
  setSysCursor(1.0f, 0.0f);
  INPUT_Keys[65].setDown(false, true);
  // For each report the key's own callback runs first, then the generic ones in the order they
  // were added.
  const std::vector<Call> expected = {
      {65, INKE_KeyDown, 7, 'k'},   {65, INKE_KeyDown, 1, 'a'},   {65, INKE_KeyDown, 2, 'b'},
      {65, INKE_KeyRepeat, 7, 'k'}, {65, INKE_KeyRepeat, 1, 'a'}, {65, INKE_KeyRepeat, 2, 'b'},
      {65, INKE_KeyRepeat, 7, 'k'}, {65, INKE_KeyRepeat, 1, 'a'}, {65, INKE_KeyRepeat, 2, 'b'},
      {65, INKE_KeyUp, 7, 'k'},     {65, INKE_KeyUp, 1, 'a'},     {65, INKE_KeyUp, 2, 'b'},
  };
  EXPECT_EQ(g_inputCalls, expected);
  float x = -1, y = -1;
  input->keyDownMousePos(65, x, y);
  // The position is stored as a whole pixel: 0.5 lands on pixel 400 of 800, and dividing by the
  // last pixel index, 799, gives about 0.5006 and not 0.5.
  EXPECT_FLOAT_EQ(x, 400.0f / (W - 1));
  EXPECT_FLOAT_EQ(y, 1.0f);
  EXPECT_FALSE(input->keyIsDown(65));
  EXPECT_EQ(INPUT_Keys[65].downCount, 0u);

  // Silent reports change the state only.
  g_inputCalls.clear();
  // The second argument decides whether callbacks run; false updates the state alone.
  INPUT_Keys[66].setDown(true, false);
  EXPECT_TRUE(input->keyIsDown(66));
  EXPECT_TRUE(g_inputCalls.empty());
  // Clearing lifts the key without a key-up report, as the still empty list shows.
  input->clearKeyHistory(66);
  EXPECT_FALSE(input->keyIsDown(66));
  EXPECT_TRUE(g_inputCalls.empty());
}

TEST_F(InputTest, GenericCallbacksAddedTwiceAreRemovedOneAtATime) {
  input->setGenericKeyFunc(genericA, 1);
  input->setGenericKeyFunc(genericB, 2);
  input->setGenericKeyFunc(genericA, 3);
  // Takes out the earliest match, the one with user 1. What remains is B with 2, then A with 3,
  // still in the order of adding.
  input->removeGenericKeyFunc(genericA);
  INPUT_Keys[9].setDown(true, true);
  EXPECT_EQ(g_inputCalls, (std::vector<Call>{{9, INKE_KeyDown, 2, 'b'}, {9, INKE_KeyDown, 3, 'a'}}));
  input->removeKeyFunc(9);
  // The function own was not added as a generic callback here, so the search finds no match.
  input->removeGenericKeyFunc(own);  // not there: nothing
}

TEST_F(InputTest, NestedMouseLockRestoresTheFirstSavedPosition) {
  setSysCursor(0.25f, 0.75f);
  // Read back rather than taken as 0.25 and 0.75, because the cursor is set to whole pixels.
  float savedX, savedY;
  sysCursor(savedX, savedY);
  input->setMouseLocked(true);
  // Moves the cursor while locked. If the second lock saved a position again, the final unlock
  // would return here instead of to the first one.
  setSysCursor(0.9f, 0.1f);
  input->setMouseLocked(true);
  input->setMouseLocked(false);
  // Two locks and one unlock leave one lock held, so the cursor is still at the centre and not at
  // its saved place.
  EXPECT_TRUE(input->isMouseLocked());
  float x, y;
  sysCursor(x, y);
  EXPECT_NEAR(x, 0.5f, 1.0f / W);
  EXPECT_NEAR(y, 0.5f, 1.0f / H);
  input->setMouseLocked(false);
  EXPECT_FALSE(input->isMouseLocked());
  sysCursor(x, y);
  // One pixel of tolerance, as positions are rounded to pixels on the way.
  EXPECT_NEAR(x, savedX, 1.0f / W);
  EXPECT_NEAR(y, savedY, 1.0f / H);
  input->setMouseLocked(false);  // not held: ignored
  EXPECT_FALSE(input->isMouseLocked());
}

TEST_F(InputTest, CursorDeltaDropsLessThanAPixel) {
  // The virtual cursor sits on whole pixels, so the centre itself reads half a pixel off.
  struct Case {
    int dx, dy;
    bool movedX, movedY;
  };
  // Offsets are in pixels: none, three to the right, and two up, so each axis is seen both moving
  // and still.
  for (Case c : {Case{0, 0, false, false}, {3, 0, true, false}, {0, -2, false, true}}) {
    setSysCursor(0.5f, 0.5f);
    const int baseX = SysInputImpl::i()->DenormX(0.5f);
    const int baseY = SysInputImpl::i()->DenormY(0.5f);
    // Goes to pixels, adds the offset and goes back to the 0 to 1 range, so the move is an exact
    // number of pixels whatever the rounding.
    SysInputImpl::i()->SetCursorPos(SysInputImpl::i()->NormX(baseX + c.dx), SysInputImpl::i()->NormY(baseY + c.dy));
    // Starts at 9 so that a zero must have been written by the call.
    float dx = 9, dy = 9;
    input->getCursorDelta(dx, dy);
    EXPECT_EQ(dx != 0.0f, c.movedX) << c.dx << " " << dx;
    EXPECT_EQ(dy != 0.0f, c.movedY) << c.dy << " " << dy;
  }
}

TEST_F(InputTest, KeyNamesAndBadKeyCodes) {
  struct Case {
    int key;
    const wchar_t* name;
    bool known;
  };
  // The keys here are the game's codes, where 17 is named Command and 91 Control. Codes outside 0
  // to 255 fail and leave the empty string in place.
  for (Case c : {Case{0, L"", false}, {65, L"A", true}, {13, L"Return", true}, {9, L"Tab", true},
                 {17, L"Command", true}, {91, L"Control", true}, {122, L"F11", true}, {256, L"", false},
                 {-3, L"", false}}) {
    wchar_t out[32] = L"";
    EXPECT_EQ(input->GetKeyLocalizedName(c.key, out, 32), c.known) << c.key;
    EXPECT_STREQ(out, c.name) << c.key;
  }
  // The capacity bounds the name, terminator included.
  wchar_t small[4] = {L'x', L'x', L'x', L'#'};
  // Room for three characters means two letters and the terminator. A shortened name still counts
  // as success, and the fourth element must stay untouched.
  EXPECT_TRUE(input->GetKeyLocalizedName(13, small, 3));
  EXPECT_STREQ(small, L"Re");
  EXPECT_EQ(small[3], L'#');
  wchar_t big[8] = L"x";
  // Key 65 has a name, so the refusal comes from the capacity given, and the buffer must keep its
  // old text.
  EXPECT_FALSE(input->GetKeyLocalizedName(65, big, 2048));
  EXPECT_STREQ(big, L"x");

  // Out-of-range codes are ignored everywhere.
  input->setKeyFunc(256, own, 1);
  input->setKeyFunc(-1, own, 1);
  input->clearKeyHistory(999);
  EXPECT_FALSE(input->keyIsDown(256));
  EXPECT_FALSE(input->keyIsDown(-1));
  float x = 5, y = 5;
  // A bad code leaves the outputs as they were, so the 5 survives.
  input->keyDownMousePos(300, x, y);
  EXPECT_EQ(x, 5.0f);
}

TEST_F(InputTest, LifecycleRestartsIdsWarnsOfGenericCallbacksAndGuardsTheArray) {
  input->setGenericKeyFunc(genericA, 0);
  input->setGenericKeyFunc(genericB, 0);
  {
    // The capture is confined to this block so that it covers just the shutdown with two callbacks
    // left registered.
    vr2test::ReportCapture capture;
    input->denitialize();
    EXPECT_TRUE(capture.contains("2 generic key callbacks not deleted"));
  }
  EXPECT_EQ(INPUT_Keys, nullptr);
  EXPECT_FALSE(input->getActive());
  // Without the array every key operation does nothing.
  input->clearKeyHistory();
  input->setKeyFunc(5, own, 0);
  EXPECT_FALSE(input->keyIsDown(5));
  // Passes if it returns without touching the missing key array.
  KeyPressHandler(BT_Key, SBS_Down, 5);

  ASSERT_TRUE(input->initialize());
  EXPECT_TRUE(input->getActive());
  // Initializing again must number the keys from 0, so that each id equals its index in the array.
  for (int k = 0; k < INPUT_KEY_COUNT; ++k) ASSERT_EQ(INPUT_Keys[k].id, k);
  // The return value is the state before the call: true when switching off, then false when
  // switching on again.
  EXPECT_TRUE(input->setActive(false));
  EXPECT_FALSE(input->setActive(true));

  input->setCursorPosition(0.25f, 0.75f);
  float x, y;
  input->getCursorPosition(x, y);
  EXPECT_EQ(x, 0.25f);
  EXPECT_EQ(y, 0.75f);
  // Moves the system cursor to the centre but not the stored position; the two agree again after
  // pollMouse.
  input->resetCursor();
  input->getCursorPosition(x, y);
  EXPECT_EQ(x, 0.25f);  // the stored position stays until polled
  input->pollMouse();
  input->getCursorPosition(x, y);
  EXPECT_NEAR(x, 0.5f, 1.0f / W);
}

}  // namespace
