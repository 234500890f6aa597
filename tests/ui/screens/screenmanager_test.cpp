/*
 * Checks the screen manager: the stack of active screens, saved states, screen maps, the routing
 * of mouse and key events, and dialogs. Tests add screens, request changes, and read the order
 * back through Stack, bottom first. Some requests are only queued, and Flush carries them out, so
 * the tests call it where the outcome depends on that. Events enter through HandleEvent or
 * UpdateFunction and are counted by small elements placed on the screens. Callbacks handed to the
 * interface are captureless, so what they touch is kept in static variables.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/world/upcalls.h"
#include "screens_fixture.h"
#include "ui/screens/dialog.h"
#include "ui/screens/upcalls.h"

namespace screenstest {
namespace {

using UI::eMouseEnter;
using UI::ePopup;
using UI::eTransition;

TEST_F(ScreensTest, ActivationOrderAndFocusHooks) {
  RecordingScreen* a = Add("A");
  RecordingScreen* b = Add("B");
  RecordingScreen* c = Add("C");
  manager->ActivateScreen(a, ePopup);
  manager->ActivateScreen(b, ePopup);
  EXPECT_EQ(Stack(), (std::vector<std::string>{"A", "B"}));
  // Already active: nothing, whatever the transition.
  manager->ActivateScreen(a, eTransition);
  EXPECT_EQ(Stack(), (std::vector<std::string>{"A", "B"}));
  manager->ActivateScreen(c, ePopup);
  // Finishes the activations and clears their hook entries, so that the log below holds nothing
  // but the two deactivations.
  manager->Flush();
  hookLog().clear();
  // Both requests wait for the flush. C goes first and leaves B on top, which gets the focus; then
  // A goes from below, and B is given the focus a second time although it never lost its place.
  manager->DeactivateScreen(a);
  manager->DeactivateScreen(c);
  manager->Flush();
  // The later request first; the top gets the focus after each.
  EXPECT_EQ(hookLog(), (std::vector<std::string>{"C focus 0", "C post 0", "B focus 1", "A focus 0", "A post 0",
                                                 "B focus 1"}));
  EXPECT_EQ(Stack(), (std::vector<std::string>{"B"}));
}

TEST_F(ScreensTest, TransitionsReplaceTheTop) {
  RecordingScreen* a = Add("A");
  RecordingScreen* b = Add("B");
  // On an empty stack a transition is a popup.
  manager->ActivateScreen(a, eTransition);
  EXPECT_EQ(Stack(), (std::vector<std::string>{"A"}));
  // The screen on top is replaced and not covered: A leaves the stack and becomes inactive.
  manager->ActivateScreen(b, eTransition);
  EXPECT_EQ(Stack(), (std::vector<std::string>{"B"}));
  EXPECT_FALSE(a->m_active);
  // An unknown value acts as a popup.
  manager->ActivateScreen(a, static_cast<UI::ScreenTransitionType>(7));
  EXPECT_EQ(Stack(), (std::vector<std::string>{"B", "A"}));
}

TEST_F(ScreensTest, UnloadedWhileActiveVanishesWithoutHiding) {
  RecordingScreen* a = Add("A");
  // Unloading takes the screen away without running its hide script. The -1 read at the end shows
  // that the variable was never set.
  a->m_onHide = "hidden = 1";
  manager->ActivateScreen(a, ePopup);
  manager->Flush();
  manager->UnloadScreen(a);
  manager->Flush();
  EXPECT_TRUE(Stack().empty());
  EXPECT_EQ(manager->FindScreen("A", false), nullptr);
  EXPECT_EQ(Number("hidden"), -1.0);
}

TEST_F(ScreensTest, DisabledRootIsQueuedAndDropped) {
  RecordingScreen* a = Add("A");
  // A screen whose root is disabled cannot become active, and the request is not kept for later.
  a->m_rootElement->SetEnabled(false);
  manager->ActivateScreen(a, ePopup);
  EXPECT_TRUE(Stack().empty());
  EXPECT_FALSE(a->m_active);
}

TEST_F(ScreensTest, SavedStatesComeBackAboveLaterScreens) {
  RecordingScreen* a = Add("A");
  RecordingScreen* b = Add("B");
  RecordingScreen* c = Add("C");
  manager->ActivateScreen(a, ePopup);
  manager->ActivateScreen(b, ePopup);
  // Takes the whole active list away and leaves an empty stack, on which C can then be opened
  // alone.
  manager->PushState();
  EXPECT_TRUE(Stack().empty());
  manager->ActivateScreen(c, ePopup);
  // The saved screens go on top of what is there now and keep their own order, so A and B follow
  // C.
  manager->PopState();
  EXPECT_EQ(Stack(), (std::vector<std::string>{"C", "A", "B"}));
  EXPECT_EQ(manager->GetSavedStateCount(), 0u);
}

TEST_F(ScreensTest, ScreenMapsLoadedTwiceFindTheLaterScreens) {
  dir.write("ui/s.lua", "A = { size = {0, 0, 800, 600} }\nB = {}\n");
  LuaConfig state("");
  // The backslash is escaped twice, once for C++ and once for Lua, and reaches the map as a single
  // one. Without a filename the middle entry has nothing to load from.
  ASSERT_TRUE(state.RunString("Map = { {filename = \"data:ui\\\\s.lua\", name = \"A\", activated = 1},"
                              " {name = \"B\"}, {filename = \"data:ui\\\\s.lua\", name = \"B\"} }",
                              false));
  // The section is looked up in the table on top of the Lua stack, so the globals have to be there
  // during the call and are popped afterwards.
  state.PushGlobalTable();
  ScreenMap map;
  ASSERT_TRUE(LoadScreenMapFromSection(state, map, "Map"));
  state.PopTable();
  ASSERT_EQ(map.size(), 2u);  // the entry without a file is skipped
  const UI::UIScreenInfoList list = ScreenInfoListFromMap(map);
  manager->LoadScreenMap(list);
  UI::NewUIScreen* first = manager->FindScreen("A", false);
  // Loading the same list again adds two more screens instead of replacing the first two, which
  // makes four. A search by name then returns the newer one.
  manager->LoadScreenMap(list);
  UI::NewUIScreen* second = manager->FindScreen("A", false);
  EXPECT_NE(first, second);
  EXPECT_EQ(manager->GetLoadedScreens().size(), 4u);
  // Only A carries the activated mark, so B stays loaded but closed.
  manager->ActivateScreenMap(list);
  EXPECT_EQ(Stack(), (std::vector<std::string>{"A"}));
  EXPECT_EQ(manager->GetActiveScreenList().front(), second);
}

TEST_F(ScreensTest, TheWorldsSaveUnloadsTheScreensAndBringsThemBack) {
  dir.write("ui/s.lua", "A = {}\nB = {}\n");
  manager->LoadScreenMap({{"data:ui\\s.lua", true, "UIScreen", "A"}, {"data:ui\\s.lua", false, "UIScreen", "B"}});
  manager->ActivateScreen("A", ePopup);
  WorldUpCalls world;
  screensFillWorldUpCalls(world);
  // Unloading has to remember which screens were loaded and which were active, because the reload
  // gets no arguments. A was opened and B was not, and that is also how they come back.
  world.unloadScreens();
  EXPECT_TRUE(manager->GetLoadedScreens().empty());
  world.reloadScreens();
  EXPECT_EQ(manager->GetLoadedScreens().size(), 2u);
  EXPECT_EQ(Stack(), (std::vector<std::string>{"A"}));
}

// An element that counts what reaches it.
class Counter : public UI::NewFrame {
 public:
  Counter(UI::InterfaceElement* parent, const char* name) : NewFrame(parent, name) {}
  void OnMouseWheelUp() override { ++wheel; }
  void OnMouseMoved(const Vector_2i&, const UI::MouseButton&) override { ++moved; }
  void OnMouseClicked(const Vector_2i&, const UI::MouseButton&) override { ++clicked; }
  void OnKeyPressed(unsigned char key, const UI::KeyModifier&) override { keys.push_back(key); }
  int wheel = 0, moved = 0, clicked = 0;
  std::vector<int> keys;
};

// The element is created without a parent and attached by AddElement. It measures 100 x 100, so
// one at (10, 10) contains the point (50, 50) used by the tests. No test deletes the pointer it
// gets back.
Counter* AddCounter(UI::NewUIScreen* screen, int x, int y) {
  auto* counter = new Counter(nullptr, "Counter");
  counter->Move(x, y);
  counter->Resize(100, 100);
  screen->AddElement(counter);
  return counter;
}

TEST_F(ScreensTest, FocusTakesKeysAndEachWheelNotchOnce) {
  RecordingScreen* a = Add("A");
  manager->ActivateScreen(a, ePopup);
  Counter* counter = AddCounter(a, 10, 10);
  manager->SetFocus(counter);
  // The cursor is far from the counter, so the keys can reach it only through the focus.
  Cursor(500, 500);
  UI::EventInfo info;
  info.m_key = 65;
  EXPECT_TRUE(manager->HandleEvent(UI::eKeyPressed, info));
  // Key code 3 stands for one wheel notch upwards. It has to arrive as a single wheel call and
  // must not appear among the keys as well.
  info.m_key = 3;
  EXPECT_TRUE(manager->HandleEvent(UI::eKeyPressed, info));
  EXPECT_EQ(counter->keys, (std::vector<int>{65}));
  EXPECT_EQ(counter->wheel, 1);
}

TEST_F(ScreensTest, MouseMovedOnlyWhenTheMouseMovedAndHoverEveryFrame) {
  RecordingScreen* a = Add("A");
  manager->ActivateScreen(a, ePopup);
  Counter* counter = AddCounter(a, 10, 10);
  Cursor(50, 50);
  manager->UpdateFunction(0.1f);
  // The cursor has not moved since the last frame, so no second move is reported, but the element
  // still counts as hovered.
  manager->UpdateFunction(0.1f);
  EXPECT_EQ(counter->moved, 1);
  EXPECT_TRUE(counter->m_mouseOver);
  Cursor(300, 300);
  manager->UpdateFunction(0.1f);
  EXPECT_EQ(counter->moved, 1);  // moved, but no longer over the counter
  EXPECT_FALSE(counter->m_mouseOver);
}

TEST_F(ScreensTest, PressAndReleaseMakeAClickAndTheLockTakesEverything) {
  RecordingScreen* a = Add("A");
  manager->ActivateScreen(a, ePopup);
  Counter* counter = AddCounter(a, 10, 10);
  UI::EventInfo info;
  info.m_position = {50, 50};
  // The press alone is no click. The release over the same element completes it, and both events
  // are reported as handled.
  EXPECT_TRUE(manager->HandleEvent(UI::eMousePressed, info));
  EXPECT_TRUE(manager->HandleEvent(UI::eMouseReleased, info));
  EXPECT_EQ(counter->clicked, 1);
  // Locked: an event far away still reaches the holder, until a release.
  manager->LockMouseInput(counter);
  info.m_position = {700, 500};
  manager->HandleEvent(UI::eMouseMoved, info);
  EXPECT_EQ(counter->moved, 1);
  // The release frees the lock. The next move at the same far point therefore finds no holder and
  // the count stays at 1.
  manager->HandleEvent(UI::eMouseReleased, info);
  EXPECT_EQ(UI::NewUIScreenManager::GetMouseInputLock(), nullptr);
  manager->HandleEvent(UI::eMouseMoved, info);
  EXPECT_EQ(counter->moved, 1);
}

TEST_F(ScreensTest, TopLevelElementClosesOnAReleaseOutside) {
  RecordingScreen* a = Add("A");
  manager->ActivateScreen(a, ePopup);
  Counter* below = AddCounter(a, 300, 300);
  Counter* list = AddCounter(a, 10, 10);
  // While an element is at the top level it comes before the others, and a click elsewhere closes
  // it instead of acting on what lies there.
  manager->SetTopLevelElement(list);
  static UI::InterfaceElement* s_closed;
  s_closed = nullptr;
  ScreensUpCalls calls;
  calls.closeDropDownList = [](UI::InterfaceElement* element) {
    s_closed = element;
    return true;
  };
  setScreensUpCalls(calls);
  UI::EventInfo info;
  info.m_position = {350, 350};
  // The point (350, 350) is inside below and outside list. The press is reported as unhandled, but
  // the release is consumed by closing the list, so below gets no click.
  EXPECT_FALSE(manager->HandleEvent(UI::eMousePressed, info));
  EXPECT_TRUE(manager->HandleEvent(UI::eMouseReleased, info));
  EXPECT_EQ(below->clicked, 0);
  EXPECT_EQ(s_closed, list);
  EXPECT_EQ(UI::NewUIScreenManager::GetTopLevelElement(), nullptr);
  // Puts empty hooks back, so that later tests do not call into this one.
  setScreensUpCalls(ScreensUpCalls{});
}

TEST_F(ScreensTest, ReloadFromADispatchWaitsForTheNextFlush) {
  dir.write("ui/s.lua", "A = { size = {0, 0, 800, 600}, Regions = {{0, 0, -1, -1}}, [1] = { type = \"Frame\", name = \"Button\", width = 100, height = 100 } }\n");
  manager->LoadScreen("data:ui\\s.lua", "A", "UIScreen", true);
  manager->Flush();
  manager->ActivateScreen("A", ePopup);
  UI::NewUIScreen* old = manager->FindScreen("A", false);
  UI::InterfaceElement* button = old->FindNamedElement("Button");
  ASSERT_NE(button, nullptr);
  static UI::NewUIScreenManager* s_manager;
  s_manager = manager;
  // The screen is reloaded from inside a click on its own button. Replacing it at once would
  // destroy the element whose callback is still running, which is why the work has to wait for the
  // flush.
  button->m_mouseClickedSignal.push_back([](UI::InterfaceElement*, int, int, unsigned long) { s_manager->ReloadScreen("A"); });
  UI::EventInfo info;
  info.m_position = {50, 50};
  manager->HandleEvent(UI::eMousePressed, info);
  manager->HandleEvent(UI::eMouseReleased, info);
  // From here on old and button may point to freed memory, so the screen is looked up again by
  // name.
  manager->Flush();
  UI::NewUIScreen* fresh = manager->FindScreen("A", false);
  ASSERT_NE(fresh, nullptr);
  // A new tree (the old one may have left its memory to it): the callback is not on it.
  ASSERT_NE(fresh->FindNamedElement("Button"), nullptr);
  EXPECT_TRUE(fresh->FindNamedElement("Button")->m_mouseClickedSignal.empty());
  EXPECT_EQ(manager->GetLoadedScreens().size(), 1u);
  EXPECT_EQ(Stack(), (std::vector<std::string>{"A"}));
}

TEST_F(ScreensTest, ClickThroughNeverBlocksTheScreensBelow) {
  RecordingScreen* a = Add("A");
  RecordingScreen* over = Add("Over");
  over->m_clickThrough = true;
  manager->ActivateScreen(a, ePopup);
  manager->ActivateScreen(over, ePopup);
  Counter* below = AddCounter(a, 10, 10);
  // Lies exactly over the other counter and on the upper screen. Without click-through it would be
  // first in line for the press.
  AddCounter(over, 10, 10);
  UI::EventInfo info;
  info.m_position = {50, 50};
  manager->HandleEvent(UI::eMousePressed, info);
  manager->HandleEvent(UI::eMouseReleased, info);
  EXPECT_EQ(below->clicked, 1);
  EXPECT_EQ(over->GetRegion(0), nullptr);
}

TEST_F(ScreensTest, DialogAcceptedTwiceRunsEverythingTwiceAndHidesOnce) {
  auto* dialog = new UI::UIDialog("D");
  // The script and the hide script count their runs separately, so the test can tell an accept
  // that repeats from a hide that must not.
  dialog->m_onAccept = "accepted = (accepted or 0) + 1";
  dialog->m_onHide = "hides = (hides or 0) + 1";
  manager->AddScreen(dialog);
  manager->ActivateScreen(dialog, ePopup);
  static int s_calls;
  s_calls = 0;
  dialog->m_acceptSignal.push_back([](UI::InterfaceElement*) { ++s_calls; });
  dialog->Accept();
  // The dialog is closed by now, yet the signal and the accept script run again. Only hiding is
  // skipped, because the screen is no longer active.
  dialog->Accept();
  EXPECT_EQ(s_calls, 2);
  EXPECT_EQ(Number("accepted"), 2.0);
  EXPECT_EQ(Number("hides"), 1.0);
  EXPECT_TRUE(Stack().empty());
  // Still connected on the next use, until disconnected.
  dialog->Cancel();
  dialog->Accept();
  EXPECT_EQ(s_calls, 3);
  // Connections outlive both closing and cancelling, so this call is what ends them. The accept
  // after it leaves the count at 3.
  dialog->DisconnectSlots();
  dialog->Accept();
  EXPECT_EQ(s_calls, 3);
}

}  // namespace
}  // namespace screenstest
