// Elements built in code: their defaults, the tree, layout, events, drawing and help tips.
#include "ui/elements/element.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/ui/elements/elements_fixture.h"
#include "ui/elements/frame.h"

namespace {

using elementstest::ElementsTest;
using elementstest::FakeScreen;
using UI::EventInfo;
using UI::InterfaceElement;

/// Records where it is drawn and what its enable hook sees.
class Probe : public InterfaceElement {
 public:
  Probe(InterfaceElement* parent, const char* name) : InterfaceElement(parent, name) {}
  // Counted in a static because the element is gone by the time a test asks.
  ~Probe() override { ++s_deleted; }
  // Notes the place and m_enabled before the base class draws, so a state that the parent sets
  // only for the drawing is caught as well.
  void Draw2(const Vector_2i& position, const Rect_i& clip) override {
    drawnAt.push_back(position);
    enabledWhenDrawn.push_back(m_enabled);
    InterfaceElement::Draw2(position, clip);
  }
  void OnEnable(bool enabled) override { enables.push_back(enabled); }
  void OnMousePressed(const Vector_2i&, const UI::MouseButton&) override { ++presses; }

  std::vector<Vector_2i> drawnAt;
  std::vector<bool> enabledWhenDrawn;
  std::vector<bool> enables;
  int presses = 0;
  // Shared by all probes and kept from test to test, so a test that reads it sets it to 0 first.
  static inline int s_deleted = 0;
};

TEST_F(ElementsTest, AFreshElementHasTheDefaultsAndTheNextId) {
  // ms_count holds the id the next element will get, so it has to be read before the element is
  // made.
  const uint32_t before = InterfaceElement::ms_count;
  InterfaceElement element(nullptr, nullptr);
  EXPECT_EQ(element.m_name, "unnamed");
  EXPECT_TRUE(element.m_visible);
  EXPECT_TRUE(element.m_enabled);
  EXPECT_EQ(element.GetWidth(), 0);
  EXPECT_EQ(element.GetHeight(), 0);
  EXPECT_EQ(element.m_id, before);
  InterfaceElement named(&element, "Named");
  EXPECT_EQ(named.m_id, before + 1);
  EXPECT_EQ(named.m_name, "Named");
  EXPECT_EQ(named.m_parent, &element);
  element.RemoveChildR(&named);  // the stack owns it
}

// Sizes are forced above twice the margins and into the limits.
TEST_F(ElementsTest, ResizeKeepsMarginsAndLimits) {
  struct Case {
    int marginW, marginH;
    bool min, max;
    UI::Size minSize, maxSize, asked, expected;
  };
  // The least size is twice the margin plus one: margins 5 and 3 turn 0 x 0 into 11 x 7, and
  // without margins -4 becomes 1. With limits 20 x 20 and 50 x 30, asking for 15 x 40 raises the
  // width to 20 and lowers the height to 30. The third case has only a minimum, so 25 stays and 5
  // becomes 20.
  const Case cases[] = {
      {5, 3, false, false, {}, {}, {0, 0}, {11, 7}},
      {0, 0, true, true, {20, 20}, {50, 30}, {15, 40}, {20, 30}},
      {0, 0, true, false, {20, 20}, {}, {25, 5}, {25, 20}},
      {0, 0, false, false, {}, {}, {-4, 0}, {1, 1}},
  };
  for (const Case& c : cases) {
    InterfaceElement element(nullptr, nullptr);
    // These are plain fields: setting them resizes nothing, and they take effect in the Resize
    // below.
    element.m_marginWidth = c.marginW;
    element.m_marginHeight = c.marginH;
    element.m_hasMinSize = c.min;
    element.m_hasMaxSize = c.max;
    element.m_minSize = c.minSize;
    element.m_maxSize = c.maxSize;
    element.Resize(c.asked.width, c.asked.height);
    EXPECT_EQ(element.GetWidth(), c.expected.width) << c.asked.width;
    EXPECT_EQ(element.GetHeight(), c.expected.height) << c.asked.height;
  }
}

TEST_F(ElementsTest, AutoSizeCoversTheChildrenWithTheSpace) {
  InterfaceElement parent(nullptr, nullptr);
  parent.m_autoArrangeSpace = 2;
  parent.SetAutoSize(true);
  EXPECT_EQ(parent.m_size, (UI::Size{1, 1}));  // no children: one unit
  auto* a = new InterfaceElement(&parent, "a");
  a->Resize(10, 10);
  auto* b = new InterfaceElement(&parent, "b");
  b->Move(20, 5);
  b->Resize(5, 5);
  // The size reaches the farthest child edges plus the space: b ends at 20 + 5 = 25 across, which
  // gives 27, and both children end at 10 down, which gives 12.
  EXPECT_EQ(parent.m_size, (UI::Size{27, 12}));
  parent.Resize(100, 100);  // ignored while auto-sizing
  EXPECT_EQ(parent.m_size, (UI::Size{27, 12}));
  // The new margins show only when the size is next worked out, here by the removal of the
  // children.
  parent.m_marginWidth = 3;
  parent.m_marginHeight = 4;
  parent.DestroyAllChildren();
  // With no children left the size falls back to twice the margins plus one: 2 x 3 + 1 = 7 and 2 x
  // 4 + 1 = 9.
  EXPECT_EQ(parent.m_size, (UI::Size{7, 9}));
}

TEST_F(ElementsTest, ChildrenStretchToTheParentAndAutoSizedRootsResizeTheirScreen) {
  InterfaceElement parent(nullptr, nullptr);
  parent.Resize(100, 80);
  auto* child = new InterfaceElement(nullptr, nullptr);
  child->Move(10, 20);
  child->m_resizeToParent = true;
  parent.AddChildR(child);
  // The child keeps its place and takes what is left to the right and below: 100 - 10 by 80 - 20.
  // Joining the parent is enough to stretch it; no Resize of the parent is needed.
  EXPECT_EQ(child->m_size, (UI::Size{90, 60}));
  parent.Resize(50, 50);
  EXPECT_EQ(child->m_size, (UI::Size{40, 30}));

  FakeScreen screen;
  screen.size = {800, 600};
  InterfaceElement root(nullptr, nullptr);
  root.SetParentNewUIScreen(&screen);
  root.m_marginWidth = 2;
  // The margin must be set first, since switching auto-size on passes the size to the screen at
  // once: 2 x 2 + 1 = 5 across and, without a vertical margin, 1 down.
  root.SetAutoSize(true);
  EXPECT_EQ(screen.size, (UI::Size{5, 1}));  // the size asked for, before the limits
}

TEST_F(ElementsTest, AutoArrangeFillsRowsAndStartsANewOneBelowTheTallest) {
  InterfaceElement parent(nullptr, nullptr);
  parent.m_autoArrangeSpace = 5;
  parent.SetAutoArrangeWidth(70);
  std::vector<InterfaceElement*> children;
  for (int height : {10, 20, 15}) {
    auto* child = new InterfaceElement(&parent, nullptr);
    child->Resize(30, height);
    children.push_back(child);
  }
  // The first child starts at the space, 5. The second starts at 5 + 30 + 5 = 40 and ends at 70,
  // which still fits the width. The third would start at 75, so it opens a new row at 5 + 20 + 5 =
  // 30, below the taller of the two.
  parent.SetAutoArrange(true);
  EXPECT_EQ(children[0]->GetPosition(), (Vector_2i{5, 5}));
  EXPECT_EQ(children[1]->GetPosition(), (Vector_2i{40, 5}));
  EXPECT_EQ(children[2]->GetPosition(), (Vector_2i{5, 30}));
}

TEST_F(ElementsTest, AlignedChildrenAreDrawnWithinTheContentBox) {
  struct Case {
    int32_t hAlign, vAlign;
    Vector_2i expected;
  };
  // Parent 100 x 60 at (0, 0), margins 10; child 31 x 20 at (0, 0).
  const Case cases[] = {{0, 0, {10, 10}}, {1, 0, {34, 10}}, {2, 0, {59, 10}}, {0, 1, {10, 20}}, {0, 2, {10, 30}}};
  for (const Case& c : cases) {
    InterfaceElement parent(nullptr, nullptr);
    parent.m_marginWidth = parent.m_marginHeight = 10;
    parent.Resize(100, 60);
    auto* child = new Probe(&parent, nullptr);
    child->Resize(31, 20);
    // The margins leave a content box of 80 x 40 from (10, 10). Value 1 centres: (80 - 31) / 2
    // gives 24 in whole numbers, so x is 34, and (40 - 20) / 2 gives y 20. Value 2 goes to the far
    // edge: 10 + 80 - 31 = 59 across and 10 + 40 - 20 = 30 down.
    child->m_hAlign = c.hAlign;
    child->m_vAlign = c.vAlign;
    parent.Draw2({0, 0}, Rect_i(0, 0, 800, 600));
    ASSERT_EQ(child->drawnAt.size(), 1u);
    EXPECT_EQ(child->drawnAt[0], c.expected) << c.hAlign << "," << c.vAlign;
  }
}

TEST_F(ElementsTest, HiddenOutsideOrEmptyChildrenCostNoDrawing) {
  InterfaceElement parent(nullptr, nullptr);
  parent.Resize(200, 200);
  parent.m_backgroundColor = {1, 2, 3, 255};
  auto* hidden = new Probe(&parent, "hidden");
  hidden->Resize(10, 10);
  hidden->m_visible = false;
  auto* outside = new Probe(&parent, "outside");
  outside->Resize(10, 10);
  // Still inside the 200 x 200 parent but beyond the 100 x 100 clip, so it is the clip that rules
  // it out.
  outside->Move(150, 150);
  // Never resized, so it stays 0 x 0, with nothing to draw.
  auto* empty = new Probe(&parent, "empty");
  auto* shown = new Probe(&parent, "shown");
  shown->Resize(10, 10);
  const Rect_i clip(0, 0, 100, 100);
  parent.Draw2({0, 0}, clip);
  EXPECT_TRUE(hidden->drawnAt.empty());
  EXPECT_TRUE(outside->drawnAt.empty());
  EXPECT_TRUE(empty->drawnAt.empty());
  EXPECT_EQ(shown->drawnAt.size(), 1u);
  EXPECT_EQ(hidden->m_clipRect, clip);  // the clip reaches hidden children too
  EXPECT_EQ(proxy.Of("quad").size(), 1u);  // the parent's fill only
}

TEST_F(ElementsTest, NamesMatchIgnoringCaseButNotShorterAndSearchesArePreOrder) {
  InterfaceElement root(nullptr, "Root");
  auto* panel = new InterfaceElement(&root, "Panel");
  auto* first = new InterfaceElement(panel, "OkButton");
  // Nearer to the root than the other button but later in pre-order, which goes through Panel's
  // children first; a search level by level would find this one instead.
  new InterfaceElement(&root, "okbutton");
  EXPECT_EQ(root.FindNamedElement("OKBUTTON"), first);
  EXPECT_EQ(root.FindNamedElement("OkButto"), nullptr);
  // The search begins with the element it is called on, not with its children.
  EXPECT_EQ(root.FindNamedElement("root"), &root);
  EXPECT_EQ(root.FindElement(first->m_id), first);
  EXPECT_EQ(root.FindElement(0xFFFFFFFFu), nullptr);
  root.SetChildVisible("okBUTTON", false);
  // Changes only the first match, by the same search as above.
  EXPECT_FALSE(first->m_visible);
  root.SetChildEnabled("nothing", false);  // nothing happens
}

TEST_F(ElementsTest, TheTreeRemovesSortsAndCopies) {
  FakeScreen screen;
  InterfaceElement root(nullptr, "Root");
  root.SetParentNewUIScreen(&screen);
  InterfaceElement stranger(nullptr, "stranger");
  EXPECT_EQ(root.RemoveChildR(&stranger), nullptr);
  EXPECT_EQ(root.RemoveChildR(nullptr), nullptr);
  std::vector<InterfaceElement*> made;
  for (int data : {3, 1, 3, 2}) {
    auto* child = new InterfaceElement(&root, std::to_string(data).c_str());
    child->m_customData = data;
    made.push_back(child);
    EXPECT_EQ(child->m_parentScreen, &screen);
  }
  made[3]->m_customData = -1;  // compared unsigned: the largest
  // The data is now 3, 1, 3 and -1, which as unsigned is the largest value. The order becomes 1,
  // 3, 3, -1, and the two threes show that the sort has to be stable.
  root.SortChildren(InterfaceElement::CustomDataComp);
  ASSERT_EQ(root.m_children.size(), 4u);
  EXPECT_EQ(root.m_children[0], made[1]);
  EXPECT_EQ(root.m_children[1], made[0]);  // equal data keep their order
  EXPECT_EQ(root.m_children[2], made[2]);
  EXPECT_EQ(root.m_children[3], made[3]);

  InterfaceElement* removed = root.RemoveChildR(made[0]);
  EXPECT_EQ(removed, made[0]);
  EXPECT_EQ(removed->m_parent, nullptr);
  EXPECT_EQ(removed->m_parentScreen, nullptr);
  // RemoveChildR hands the child back without deleting it, so from then on the caller owns it.
  delete removed;

  // Assignment keeps the target's children and appends clones of the source's.
  InterfaceElement target(nullptr, "target");
  new InterfaceElement(&target, "own");
  target = root;
  // Its own child plus clones of the three that root still has after the removal.
  ASSERT_EQ(target.m_children.size(), 4u);
  EXPECT_EQ(target.m_children[0]->m_name, "own");
  EXPECT_EQ(target.m_children[1]->m_name, "1");
  // The clones are separate objects; sharing them would leave two parents owning the same child.
  EXPECT_NE(target.m_children[1], made[1]);
  EXPECT_EQ(target.m_name, "Root");
  EXPECT_EQ(target.m_parentScreen, nullptr);  // never copied

  InterfaceElement copy(root);
  EXPECT_NE(copy.m_id, root.m_id);
  // A new copy starts without children, so it has just the three clones, unlike the assignment
  // above.
  EXPECT_EQ(copy.m_children.size(), 3u);
}

TEST_F(ElementsTest, ASecondEnterWithoutExitRunsNothing) {
  // The element names only the key "hover"; the file to play comes from this table.
  dir.write("ui/newui/uisound.lua", "hover = { filename = \"sfx/hover\" }\n");
  static int s_signals = 0;
  // The callback captures nothing and so counts in a static, which is set back here in case the
  // test runs more than once in a process.
  s_signals = 0;
  InterfaceElement element(nullptr, nullptr);
  element.m_soundOnEnter = "hover";
  // The script's global starts out as nil, so "or 0" lets the first run count from zero.
  element.m_onMouseEnter = "enters = (enters or 0) + 1";
  element.m_mouseEnterSignal.push_back([](InterfaceElement*, int, int, unsigned long) { ++s_signals; });
  EXPECT_TRUE(element.HandleEvent(UI::eMouseEnter, EventInfo{}));
  // The element already counts as entered, so the event is refused; the counts below stay at one
  // for signal, script and sound alike.
  EXPECT_FALSE(element.HandleEvent(UI::eMouseEnter, EventInfo{}));
  EXPECT_EQ(s_signals, 1);
  EXPECT_EQ(number("enters"), 1.0);
  EXPECT_EQ(sound.played, std::vector<std::string>{"sfx/hover"});
  EXPECT_TRUE(element.HandleEvent(UI::eMouseExit, EventInfo{}));
  EXPECT_FALSE(element.HandleEvent(UI::eMouseExit, EventInfo{}));
}

TEST_F(ElementsTest, GivingMouseInputToTheParentStillRunsSoundsHooksAndSignals) {
  dir.write("ui/newui/uisound.lua", "press = { filename = \"sfx/press\" }\n");
  static std::vector<std::string> s_seen;
  s_seen.clear();
  Probe element(nullptr, nullptr);
  // The return value says whether the element kept the event. With this flag mouse events give
  // false and are left to the parent, though the element still reacts to them.
  element.m_giveParentMouseInput = true;
  element.m_soundOnPressed = "press";
  element.m_onMousePressed = "pressedScript = 1";
  element.m_mousePressedSignal.push_back(
      [](InterfaceElement*, int x, int y, unsigned long b) { s_seen.push_back(std::to_string(x + y + int(b))); });
  EventInfo info;
  info.m_position = {3, 4};
  info.m_button.m_buttons = 1;
  EXPECT_FALSE(element.HandleEvent(UI::eMousePressed, info));
  EXPECT_FALSE(element.HandleEvent(UI::eMouseReleased, info));
  EXPECT_FALSE(element.HandleEvent(UI::eMouseClicked, info));
  EXPECT_FALSE(element.HandleEvent(UI::eMouseMoved, info));
  EXPECT_FALSE(element.HandleEvent(UI::eMouseWheelUp, info));
  EXPECT_EQ(element.presses, 1);
  // The callback adds 3 + 4 + 1, both coordinates and the button, so a single 8 shows that the
  // press arrived once with its values intact.
  EXPECT_EQ(s_seen, std::vector<std::string>{"8"});
  EXPECT_EQ(number("pressedScript"), 1.0);
  EXPECT_EQ(sound.played, std::vector<std::string>{"sfx/press"});
  // The same press is now kept, so the false results above came from the flag.
  element.m_giveParentMouseInput = false;
  EXPECT_TRUE(element.HandleEvent(UI::eMousePressed, info));
  EXPECT_TRUE(element.HandleEvent(UI::eMouseWheelUp, info));
}

// The screen manager's sequence of a fast second click.
TEST_F(ElementsTest, DoubleClicksOnlyWhereAllowed) {
  static int s_pressed, s_released, s_clicked, s_double;
  const UI::EventType sequence[] = {UI::eMousePressed,      UI::eMouseReleased,      UI::eMouseClicked,
                                    UI::eMousePressedAgain, UI::eMouseDoubleClicked, UI::eMouseReleasedAgain,
                                    UI::eMouseClickedAgain};
  for (bool allow : {false, true}) {
    s_pressed = s_released = s_clicked = s_double = 0;
    InterfaceElement element(nullptr, nullptr);
    element.m_allowDoubleClicks = allow;
    element.m_mousePressedSignal.push_back([](InterfaceElement*, int, int, unsigned long) { ++s_pressed; });
    element.m_mouseReleasedSignal.push_back([](InterfaceElement*, int, int, unsigned long) { ++s_released; });
    element.m_mouseClickedSignal.push_back([](InterfaceElement*, int, int, unsigned long) { ++s_clicked; });
    element.m_mouseDoubleClickedSignal.push_back([](InterfaceElement*, int, int, unsigned long) { ++s_double; });
    for (UI::EventType type : sequence) EXPECT_TRUE(element.HandleEvent(type, EventInfo{}));
    // Where double clicks are not allowed, the "Again" events count as a plain second press,
    // release and click, and the double click signals nothing. Where they are allowed, the double
    // click signals once and the "Again" events signal nothing.
    const int second = allow ? 0 : 1;
    EXPECT_EQ(s_pressed, 1 + second) << allow;
    EXPECT_EQ(s_released, 1 + second) << allow;
    EXPECT_EQ(s_clicked, 1 + second) << allow;
    EXPECT_EQ(s_double, allow ? 1 : 0) << allow;
  }
}

TEST_F(ElementsTest, ClickPressesReleasesAndClicksInOrder) {
  static std::string s_order;
  s_order.clear();
  InterfaceElement element(nullptr, nullptr);
  element.m_mousePressedSignal.push_back([](InterfaceElement*, int, int, unsigned long) { s_order += "p"; });
  element.m_mouseReleasedSignal.push_back([](InterfaceElement*, int, int, unsigned long) { s_order += "r"; });
  element.m_mouseClickedSignal.push_back([](InterfaceElement*, int x, int, unsigned long b) {
    s_order += "c" + std::to_string(x) + std::to_string(b);
  });
  element.Click({7, 1}, UI::MouseButton{2, 0});
  // One press, one release and one click in this order; the click carries x = 7 and button 2.
  EXPECT_EQ(s_order, "prc72");
}

TEST_F(ElementsTest, ADisabledParentDrawsItsEnabledChildDisabledWithoutChangingIt) {
  InterfaceElement parent(nullptr, nullptr);
  parent.Resize(50, 50);
  auto* child = new Probe(&parent, nullptr);
  child->Resize(10, 10);
  child->m_backgroundColor = {10, 10, 10, 255};
  child->m_disabledColor = {200, 0, 0, 255};
  // Drops whatever the set-up recorded, so only calls from here on are compared.
  child->enables.clear();
  parent.SetEnabled(false);
  parent.Draw2({0, 0}, Rect_i(0, 0, 800, 600));
  // Disabling the parent does not call the child's hook. The drawing does so twice: it turns the
  // child off before Draw2 and on again afterwards.
  EXPECT_EQ(child->enables, (std::vector<bool>{false, true}));
  EXPECT_EQ(child->enabledWhenDrawn, std::vector<bool>{false});
  EXPECT_TRUE(child->m_enabled);
  // The parent has no background, so the single quad is the child's.
  ASSERT_EQ(proxy.Of("quad").size(), 1u);
  const FatVertex corner = proxy.Of("quad")[0].v[0];
  // The normal fill is grey, with red and green equal; only the disabled colour has more red than
  // green.
  EXPECT_GT(corner.colour[0], corner.colour[1]);  // the red disabled fill
}

TEST_F(ElementsTest, KeysGoUpToTheScreenAndARootWithoutOneDropsThem) {
  FakeScreen screen;
  InterfaceElement root(nullptr, "root");
  auto* child = new InterfaceElement(&root, "child");
  EventInfo info;
  info.m_key = 65;
  EXPECT_TRUE(child->HandleEvent(UI::eKeyPressed, info));  // no screen: dropped
  root.SetParentNewUIScreen(&screen);
  EXPECT_TRUE(child->HandleEvent(UI::eKeyPressed, info));
  EXPECT_TRUE(child->HandleEvent(UI::eKeyReleased, info));
  EXPECT_TRUE(child->HandleEvent(UI::eKeyRepeat, info));
  // The keys were sent to the child and reached the screen in the order sent, through a root that
  // does not keep them.
  EXPECT_EQ(screen.keys, (std::vector<std::string>{"pressed 65", "released 65", "repeat 65"}));
}

TEST_F(ElementsTest, AbsolutePositionsAddAncestorsMarginsAndTheScreen) {
  FakeScreen screen;
  screen.position = {100, 50};
  InterfaceElement root(nullptr, "root");
  root.Move(1, 2);
  root.m_marginWidth = 3;
  root.m_marginHeight = 4;
  root.SetParentNewUIScreen(&screen);
  auto* child = new InterfaceElement(&root, "child");
  child->Move(10, 20);
  // Across: screen 100, root 1, root's margin 3 and child 10 make 114. Down: 50 + 2 + 4 + 20 = 76.
  EXPECT_EQ(child->GetAbsolutePosition(), (Vector_2i{114, 76}));
  // An element's own margins move its children, not itself, so only the screen and the root's
  // place count.
  EXPECT_EQ(root.GetAbsolutePosition(), (Vector_2i{101, 52}));
}

TEST_F(ElementsTest, HelpTipsFillTheKeyNameAndHidingRestoresTheLabelsOwnTip) {
  FakeScreen screen;
  InterfaceElement root(nullptr, "root");
  // The label is named, not pointed to, so the screen needs a root under which it can be looked
  // up.
  screen.root = &root;
  root.SetParentNewUIScreen(&screen);
  auto* label = new InterfaceElement(&root, "TipLabel");
  label->SetHelpTip(L"Hover for help");
  auto* button = new InterfaceElement(&root, "button");
  button->m_helpTip = L"Fire %s (100%d)";
  button->m_disabledHelpTip = L"Not now";
  // Written in another case than "TipLabel" on purpose: names match regardless of case.
  button->m_helpTipTextLabel = "tiplabel";
  button->m_hotKeyID = 7;
  // A strict formatter: "%s" takes the key, "%%" is a per-cent sign, anything else is a fault.
  InterfaceElement::ms_keybinder = [](int id, const wchar_t* format, wchar_t* out, unsigned long capacity) {
    std::wstring result;
    for (const wchar_t* p = format; *p; ++p) {
      if (*p != L'%') {
        result += *p;
      } else if (p[1] == L's') {
        result += id == 7 ? L"F" : L"?";
        ++p;
      } else if (p[1] == L'%') {
        result += L'%';
        ++p;
      } else {
        // Reached when a per-cent sign arrives undoubled. The element must therefore double every
        // one except the first "%s" before calling the key binder: "Fire %s (100%d)" has to come
        // in as "Fire %s (100%%d)".
        result = L"BAD FORMAT";
        break;
      }
    }
    std::wcsncpy(out, result.c_str(), capacity - 1);
    // wcsncpy writes no terminator when the text fills the room it is given, so the last place is
    // always set.
    out[capacity - 1] = L'\0';
  };
  // Only the first "%s" takes the key name; every other per-cent sign stays text.
  const std::pair<const wchar_t*, const wchar_t*> tips[] = {
      {L"Fire %s (100%d)", L"Fire F (100%d)"}, {L"%s or %s", L"F or %s"}, {L"50%", L"50%"}, {L"%d%s", L"%dF"}};
  for (const auto& [tip, shown] : tips) {
    button->m_helpTip = tip;
    // A text that is neither the tip nor the label's own: entering has to replace it, and leaving
    // must bring back the label's own tip, not this.
    labelTexts()[label] = L"shown before";
    EXPECT_TRUE(button->HandleEvent(UI::eMouseEnter, EventInfo{}));
    EXPECT_EQ(labelTexts()[label], shown);
    EXPECT_TRUE(button->HandleEvent(UI::eMouseExit, EventInfo{}));
    EXPECT_EQ(labelTexts()[label], L"Hover for help");
  }

  root.SetEnabled(false);  // a disabled ancestor shows the disabled tip
  button->HandleEvent(UI::eMouseEnter, EventInfo{});
  EXPECT_EQ(labelTexts()[label], L"Not now");
  button->HandleEvent(UI::eMouseExit, EventInfo{});

  button->m_helpTipScreen = "Elsewhere";  // no such screen: nothing shown
  // Emptied first, so that any text written by the event would show.
  labelTexts().clear();
  button->HandleEvent(UI::eMouseEnter, EventInfo{});
  EXPECT_TRUE(labelTexts().empty());
}

// A callback that destroys its own element, or disconnects another, during the dispatch.
TEST_F(ElementsTest, DestructionAndDisconnectionDuringADispatchAreSafe) {
  static InterfaceElement* s_parent = nullptr;
  static int s_later = 0;
  s_later = 0;
  Probe::s_deleted = 0;
  InterfaceElement parent(nullptr, "parent");
  s_parent = &parent;
  auto* child = new Probe(&parent, "child");
  auto* sibling = new Probe(&parent, "sibling");
  // Destroys the element whose event is still being handled, and its sibling with it. The callback
  // and the script set up after this one must then not run.
  child->m_mousePressedSignal.push_back([](InterfaceElement*, int, int, unsigned long) { s_parent->DestroyAllChildren(); });
  child->m_mousePressedSignal.push_back([](InterfaceElement*, int, int, unsigned long) { ++s_later; });
  child->m_onMousePressed = "afterDeath = 1";
  EXPECT_TRUE(child->HandleEvent(UI::eMousePressed, EventInfo{}));
  EXPECT_TRUE(parent.m_children.empty());
  EXPECT_EQ(Probe::s_deleted, 2);  // deleted once the dispatch ended
  EXPECT_EQ(s_later, 0);           // nothing more ran on the doomed element
  // number gives -1 for a global that was never set, so the script did not run.
  EXPECT_EQ(number("afterDeath"), -1.0);
  ASSERT_GE(destroyed().size(), 2u);
  EXPECT_EQ(destroyed()[0], child);
  (void)sibling;

  // A callback disconnecting the one after it: that one is not called.
  static InterfaceElement* s_element = nullptr;
  InterfaceElement element(nullptr, nullptr);
  s_element = &element;
  // Shortens the list while it is being gone through, so the dispatch has to look at the list as
  // it now stands and not at what it held at the start.
  element.m_focusGainedSignal.push_back([](InterfaceElement*) { s_element->m_focusGainedSignal.pop_back(); });
  element.m_focusGainedSignal.push_back([](InterfaceElement*) { ++s_later; });
  EXPECT_TRUE(element.HandleEvent(UI::eFocusGained, EventInfo{}));
  EXPECT_EQ(s_later, 0);
  EXPECT_EQ(element.m_focusGainedSignal.size(), 1u);
}

// A child whose drawing destroys the parent's children, itself among them.
TEST_F(ElementsTest, DestructionDuringDrawingIsSafe) {
  // A child that removes itself and its sibling before doing its own drawing.
  class Destroyer : public Probe {
   public:
    using Probe::Probe;
    void Draw2(const Vector_2i& position, const Rect_i& clip) override {
      m_parent->DestroyAllChildren();
      // Runs on an element its parent has already let go, and writes to its members, so the object
      // must outlive this call.
      Probe::Draw2(position, clip);
    }
  };
  Probe::s_deleted = 0;
  InterfaceElement parent(nullptr, nullptr);
  parent.Resize(100, 100);
  auto* first = new Destroyer(&parent, nullptr);
  first->Resize(10, 10);
  auto* second = new Probe(&parent, nullptr);
  second->Resize(10, 10);
  parent.Draw2({0, 0}, Rect_i(0, 0, 800, 600));
  EXPECT_TRUE(parent.m_children.empty());
  // Both deletions wait for the drawing and are done by the time the parent's Draw2 returns; the
  // second child is deleted too, although it took no part in its own removal.
  EXPECT_EQ(Probe::s_deleted, 2);
}

TEST_F(ElementsTest, LinesDrawOverTheChildrenOnlyWithWidthAndColour) {
  InterfaceElement element(nullptr, nullptr);
  element.Resize(100, 100);
  UI::Line faint;
  // Only the end point is set; width and colour keep their defaults, with which a line draws
  // nothing.
  faint.m_p2 = {50, 0};
  element.AddLine(faint);
  element.Draw2({0, 0}, Rect_i(0, 0, 800, 600));
  EXPECT_TRUE(proxy.Of("quad").empty());
  UI::Line seen = faint;
  seen.m_width = 2;
  seen.m_color = {255, 255, 255, 255};
  element.AddLine(seen);
  element.Draw2({0, 0}, Rect_i(0, 0, 800, 600));
  // The proxy's calls add up over both drawings, so one quad means that the first line added
  // nothing the second time either.
  EXPECT_EQ(proxy.Of("quad").size(), 1u);
}

TEST_F(ElementsTest, AFrameIsAPlainContainer) {
  UI::NewFrame frame(nullptr, "frame");
  frame.Resize(40, 40);
  new UI::NewFrame(&frame, "inner");
  // clone returns a new object for the caller to own, hence the unique_ptr.
  std::unique_ptr<InterfaceElement> copy(frame.clone());
  EXPECT_NE(dynamic_cast<UI::NewFrame*>(copy.get()), nullptr);
  // The children must be cloned by their real type as well; copying them as plain elements would
  // lose the NewFrame part.
  EXPECT_NE(dynamic_cast<UI::NewFrame*>(copy->m_children.at(0)), nullptr);
  frame.Draw2({0, 0}, Rect_i(0, 0, 800, 600));
  EXPECT_TRUE(proxy.calls.empty());  // no background: nothing drawn
}

}  // namespace
