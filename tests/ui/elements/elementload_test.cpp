// Elements read from Lua descriptions: the keys, the children, the factory and the colours.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/report_capture.h"
#include "tests/ui/elements/elements_fixture.h"
#include "ui/elements/element.h"
#include "ui/elements/frame.h"
#include "ui/elements/stylesheet.h"

namespace {

using elementstest::Describe;
using elementstest::ElementsTest;
using UI::InterfaceElement;

// Builds elements from Lua text and checks the fields, children and lines that come out.
// describe() runs a chunk in the fixture's own Lua state, builds an element from its Root table
// and gives the caller ownership. Calls within one test share that state, so each chunk assigns
// Root anew. Scripts that run during loading leave their results in the separate global state,
// where text() reads them.
class LoadTest : public ElementsTest {
 protected:
  std::unique_ptr<InterfaceElement> describe(const std::string& chunk) {
    return std::unique_ptr<InterfaceElement>(Describe(state, chunk));
  }
  LuaConfig state{""};
};

TEST_F(LoadTest, ChildrenLoadUpToTheFirstMissingNumber) {
  auto root = describe(
      "Root = { name = 'root', [1] = { type = 'Frame', name = 'one' }, [2] = { type = 'Frame', name = 'two' },"
      " [4] = { type = 'Frame', name = 'four' } }");
  // Numbers are tried from 1 upwards and the search stops at the missing 3, so the child under 4
  // is not loaded.
  ASSERT_EQ(root->m_children.size(), 2u);
  EXPECT_EQ(root->m_children[0]->m_name, "one");
  EXPECT_EQ(root->m_children[1]->m_name, "two");
  EXPECT_NE(dynamic_cast<UI::NewFrame*>(root->m_children[0]), nullptr);
}

TEST_F(LoadTest, TypesThatCreateNothingWarnOnlyWhenUnknown) {
  struct Case {
    const char* type;
    bool warns;
  };
  // Type names are case-sensitive: 'Frame' creates a child elsewhere in these tests, while 'frame'
  // is reported as unknown. The last three create no child either, but do so silently.
  const Case cases[] = {{"TextEdit", true}, {"frame", true}, {"Text", false}, {"Graphic", false}, {"Button", false}};
  for (const Case& c : cases) {
    // Made anew for each case, so a warning from an earlier type cannot satisfy a later check.
    vr2test::ReportCapture reports;
    auto root = describe(std::string("Root = { { type = '") + c.type + "' }, { name = 'untyped' } }");
    EXPECT_TRUE(root->m_children.empty()) << c.type;
    EXPECT_EQ(reports.contains(std::string("InterfaceElement LuaConfig factory does not support elements of type: ") +
                               c.type),
              c.warns)
        << c.type;
  }
}

TEST_F(LoadTest, LaterKeysSeeTheEffectsOfEarlierOnes) {
  struct Case {
    const char* keys;
    Vector_2i position;
    UI::Size size;
  };
  // A Lua table does not keep the order in which its keys were written, so "later" means later in
  // the loader's own reading. With size {40, 30} and maxSize {20, 50}, the width is cut to 20 and
  // the height stays 30; with size {5, 5} and minSize {8, 2}, the width grows to 8 and the height
  // stays 5.
  const Case cases[] = {
      {"position = {10, 20}, x = 5", {5, 20}, {0, 0}},
      {"position = {10, 20, 30}", {0, 0}, {0, 0}},  // more than two numbers: ignored
      {"position = {10}", {10, 0}, {0, 0}},         // too few: the missing one stays
      {"size = {40, 30}, height = 12", {0, 0}, {40, 12}},
      {"size = {40, 30}, maxSize = {20, 50}", {0, 0}, {20, 30}},
      {"size = {5, 5}, minSize = {8, 2}", {0, 0}, {8, 5}},
      {"size = {4, 4}, marginWidth = 3", {0, 0}, {4, 4}},  // margins come after the size
  };
  for (const Case& c : cases) {
    auto root = describe(std::string("Root = { ") + c.keys + " }");
    EXPECT_EQ(root->GetPosition(), c.position) << c.keys;
    EXPECT_EQ(root->m_size, c.size) << c.keys;
  }
}

TEST_F(LoadTest, AutoSizeEndsAtTheChildrensSize) {
  auto root = describe(
      "Root = { size = {300, 300}, autosize = 1; { type = 'Frame', size = {20, 10} },"
      " { type = 'Frame', position = {30, 0}, size = {5, 40} } }");
  // The first child reaches 20 by 10, the second 30 + 5 = 35 across and 40 down. The furthest
  // edges give 35x40, which replaces the 300x300 from the size key.
  EXPECT_EQ(root->m_size, (UI::Size{35, 40}));
}

TEST_F(LoadTest, DoubleClicksFollowTheScriptUnlessSwitchedOff) {
  struct Case {
    const char* keys;
    bool allowed;
  };
  // A double-click script alone switches double clicks on; an explicit allowDoubleClicks wins over
  // it in either direction.
  const Case cases[] = {
      {"onMouseDoubleClicked = 'x = 1'", true},
      {"onMouseDoubleClicked = 'x = 1', allowDoubleClicks = 0", false},
      {"allowDoubleClicks = 1", true},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(describe(std::string("Root = { ") + c.keys + " }")->m_allowDoubleClicks, c.allowed) << c.keys;
}

TEST_F(LoadTest, OnLoadRunsBeforeTheChildrenExist) {
  auto root = describe(
      "Root = { onLoad = 'order = (order or \"\") .. \"root \"';"
      " { type = 'Frame', onLoad = 'order = order .. \"child \"' } }");
  // Only the root's script copes with an unset order. The child's script would fail on joining nil
  // if it ran first, so this text needs the root to go first.
  EXPECT_EQ(text("order"), "root child ");
  // Running the script does not use it up; its text stays in the field.
  EXPECT_EQ(root->m_onLoad, "order = (order or \"\") .. \"root \"");
}

TEST_F(LoadTest, OnClickWarnsAndOnMouseClickedReplacesIt) {
  vr2test::ReportCapture reports;
  auto root = describe("Root = { name = 'ok', onClick = 'a = 1' }");
  EXPECT_TRUE(reports.contains("Change onClick to onMouseClicked for element ok"));
  EXPECT_EQ(root->m_onMouseClicked, "a = 1");
  // With both keys present the onMouseClicked script is kept, whatever onClick holds.
  EXPECT_EQ(describe("Root = { onClick = 'a = 1', onMouseClicked = 'b = 2' }")->m_onMouseClicked, "b = 2");
}

TEST_F(LoadTest, ColourTablesSetTheComponentsTheyGive) {
  struct Case {
    const char* value;
    Color_4b expected;
  };
  // The element starts from {9, 9, 9, 9} through its style.
  const Case cases[] = {
      {"{1, 2, 3, 4}", {1, 2, 3, 4}},
      {"{256, -1, 3.9, 0}", {0, 255, 3, 0}},
      {"{1, 2}", {1, 2, 9, 9}},            // too few: the rest stay
      {"{1, 2, 3, 4, 5}", {9, 9, 9, 9}},   // too many: ignored
      {"'nothing'", {9, 9, 9, 9}},         // no attribute of that name
  };
  for (const Case& c : cases) {
    LuaConfig colours("");
    ASSERT_TRUE(colours.RunString((std::string("Root = { c = ") + c.value + " }").c_str(), false));
    colours.PushTable("Root");
    Color_4b colour{9, 9, 9, 9};
    // Components lose their fraction and wrap at 256: 256 becomes 0, -1 becomes 255 and 3.9
    // becomes 3. The colour is changed in place, so components that are not given keep their 9.
    UI::LoadColor(colours, "c", colour);
    colours.PopTable();
    EXPECT_EQ(colour, c.expected) << c.value;
  }
}

TEST_F(LoadTest, ALineWithoutWidthAndColourDrawsNothing) {
  auto root = describe(
      "Root = { size = {100, 100}; { type = 'Line', p1 = {0, 0}, p2 = {50, 0} },"
      " { type = 'Line', p1 = {0, 10}, p2 = {50, 10}, lineWidth = 2, color = {255, 0, 0, 255}, above = 0 } }");
  // Entries of type 'Line' go into m_lines and not into m_children, although they are written in
  // the same numbered list.
  ASSERT_EQ(root->m_lines.size(), 2u);
  EXPECT_TRUE(root->m_children.empty());
  Vector_2i p1, p2;
  Color_4b colour;
  // The starting values of width and above differ from the expected 0 and true, so the checks pass
  // only if Get() writes both.
  long width = -1;
  bool above = false;
  root->m_lines[0].Get(p1, p2, colour, width, above);
  EXPECT_EQ(p2, (Vector_2i{50, 0}));
  EXPECT_EQ(width, 0);
  EXPECT_EQ(colour.a, 0);
  // A line without the above key counts as above; the second line needs above = 0 to change that.
  EXPECT_TRUE(above);
  EXPECT_FALSE(root->m_lines[1].m_above);
  root->Draw2({0, 0}, Rect_i(0, 0, 800, 600));
  EXPECT_EQ(proxy.Of("quad").size(), 1u);  // the second line only
}

TEST_F(LoadTest, KeysReachTheirFields) {
  auto root = describe(
      "Root = { name = 'panel', borderWidth = 2, customData = 7, enabled = 0, visible = 0, greyscale = 1,"
      " giveParentMouseInput = 1, hotKeyID = 12, marginWidth = 3, marginHeight = 4, hAlign = 'Center',"
      " vAlign = 'Bottom', helpTip = 'Tip text', helpTipTextLabel = 'label', soundOnEnter = 'hover',"
      " backgroundGraphicVisible = 0, backgroundGraphic2Visible = 1, DefaultGraphic = { hAlign = 'Right' } }");
  EXPECT_EQ(root->m_name, "panel");
  EXPECT_EQ(root->m_borderWidth, 2);
  EXPECT_EQ(root->m_customData, 7);
  EXPECT_FALSE(root->m_enabled);
  EXPECT_FALSE(root->m_visible);
  EXPECT_TRUE(root->m_greyscale);
  EXPECT_TRUE(root->m_giveParentMouseInput);
  EXPECT_EQ(root->m_hotKeyID, 12);
  EXPECT_EQ(root->m_marginWidth, 3);
  EXPECT_EQ(root->m_marginHeight, 4);
  // Alignment names are stored as numbers: 'Center' is 1 here, while 'Bottom' and 'Right' are 2 on
  // their own axes.
  EXPECT_EQ(root->m_hAlign, 1);
  EXPECT_EQ(root->m_vAlign, 2);
  EXPECT_EQ(root->m_helpTip, L"Tip text");
  EXPECT_EQ(root->m_helpTipTextLabel, "label");
  EXPECT_EQ(root->m_soundOnEnter, "hover");
  EXPECT_FALSE(root->m_backgroundGraphicVisible);
  EXPECT_TRUE(root->m_backgroundGraphic2Visible);
  // The alignment is written inside the DefaultGraphic table but ends up in a field of the element
  // itself.
  EXPECT_EQ(root->m_backgroundGraphicHAlign, 2);
}

}  // namespace
