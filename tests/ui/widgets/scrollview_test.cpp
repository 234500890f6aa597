// Scroll views: the view less the bars, the bars' ranges and places, the contents frame moved and
// sized by the offsets, children kept in the contents, and the description's arrays.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ui/elements/frame.h"
#include "ui/widgets/scrollview.h"
#include "widgets_fixture.h"

namespace widgetstest {
namespace {

using UI::ScrollView;

/// 200 x 100 with 16-pixel step buttons on both bars, plus extra keys.
std::string View(const std::string& extra = "") {
  // Neither bar is given a size; the thickness of 16 that the tests expect comes from the step
  // buttons. Extra keys must begin with a comma.
  return "Root = { name = 'view', size = {200, 100}, "
         "VertScrollBar = { UpButton = { size = {16, 16} }, DownButton = { size = {16, 16} } }, "
         "HorzScrollBar = { orientation = 'Horizontal', LeftButton = { size = {16, 16} }, "
         "RightButton = { size = {16, 16} } }" +
         extra + " }";
}

int RangeMin(const UI::NewScrollBar* bar) {
  int low = 0, high = 0;
  bar->GetRange(low, high);
  return low;
}
int RangeMax(const UI::NewScrollBar* bar) {
  int low = 0, high = 0;
  bar->GetRange(low, high);
  return high;
}

TEST_F(WidgetsTest, AViewLessItsVerticalBarScrollsTheContentsFrame) {
  std::unique_ptr<ScrollView> view(Make<ScrollView>(View()));
  // The horizontal bar is hidden first, so that it takes no height from the view and the full 100
  // pixels remain.
  view->EnableHorizontalScrollbar(false);
  view->SetContentsRect(Rect_i(0, 0, 184, 400));
  EXPECT_EQ(view->GetViewRect(), Rect_i(0, 0, 184, 100));
  EXPECT_EQ(RangeMin(view->m_sbarVert), 0);
  // A bar's maximum is the part of the contents that does not fit: 400 - 100 = 300 down, and 184 -
  // 184 = 0 across.
  EXPECT_EQ(RangeMax(view->m_sbarVert), 300);
  EXPECT_EQ(RangeMin(view->m_sbarHorz), 0);
  EXPECT_EQ(RangeMax(view->m_sbarHorz), 0);
  // The vertical bar stands along the right edge, the whole height.
  EXPECT_EQ(view->m_sbarVert->GetDimensions(), Rect_i(184, 0, 16, 100));

  view->m_sbarVert->SetScrollPosition(120);
  EXPECT_EQ(view->m_scrollY, 120);
  // The frame moves up by the offset and grows by the same amount, so its lower edge stays at the
  // view's: -120 + 220 = 100.
  EXPECT_EQ(view->m_contents->GetDimensions(), Rect_i(0, -120, 184, 220));

  // With both bars the view loses the horizontal bar's height too.
  view->EnableHorizontalScrollbar(true);
  view->SetContentsRect(Rect_i(0, 0, 400, 400));
  EXPECT_EQ(view->GetViewRect(), Rect_i(0, 0, 184, 84));
  EXPECT_EQ(view->m_sbarHorz->GetDimensions(), Rect_i(0, 84, 184, 16));
  // The vertical bar leaves a width of 184, so 400 - 184 = 216 can be scrolled.
  EXPECT_EQ(RangeMax(view->m_sbarHorz), 216);
  view->m_sbarHorz->SetScrollPosition(50);
  view->m_sbarVert->SetScrollPosition(120);
  // Both axes follow the same rule: the width is 184 + 50 = 234 and the height is 84 + 120 = 204.
  EXPECT_EQ(view->m_contents->GetDimensions(), Rect_i(-50, -120, 234, 204));
  // Hiding the horizontal bar resets only its own offset.
  view->EnableHorizontalScrollbar(false);
  EXPECT_EQ(view->m_scrollX, 0);
  EXPECT_EQ(view->m_scrollY, 120);
  EXPECT_EQ(view->m_contents->GetPosition(), (Vector_2i{0, -120}));
}

TEST_F(WidgetsTest, ChildrenLiveInTheContentsAndClearingKeepsTheBars) {
  std::unique_ptr<ScrollView> view(Make<ScrollView>(View(", [1] = { type = 'Frame', name = 'described' }")));
  // The description's numbered children are not the view's: it loads its own keys only.
  EXPECT_EQ(view->FindNamedElement("described"), nullptr);
  // Adding a child and constructing one with the view as parent both have to end up in the
  // contents frame. The view's own three children stay the frame and the two bars.
  view->AddChildR(new UI::NewFrame(nullptr, "a"));
  new UI::NewFrame(view.get(), "b");
  ASSERT_EQ(view->m_contents->m_children.size(), 2u);
  EXPECT_EQ(view->m_children.size(), 3u);
  EXPECT_EQ(view->m_contents->m_children[1]->m_parent, view->m_contents);
  // Removal through the view also reaches into the contents. It hands the element back to the
  // caller, who must destroy it.
  UI::InterfaceElement* a = view->RemoveChildR(view->m_contents->m_children[0]);
  ASSERT_NE(a, nullptr);
  UI::InterfaceElement::Destroy(a);
  // Frame "b" is still inside at this point, so the clear has something to remove.
  view->ClearContents();
  EXPECT_TRUE(view->m_contents->m_children.empty());
  ASSERT_EQ(view->m_children.size(), 3u);
  EXPECT_EQ(view->m_children[0], view->m_contents);
  EXPECT_EQ(view->m_children[1], view->m_sbarHorz);
  EXPECT_EQ(view->m_children[2], view->m_sbarVert);
}

TEST_F(WidgetsTest, DescribedOffsetsWaitForTheFirstPlacementAndShortArraysKeepTheRest) {
  std::unique_ptr<ScrollView> view(Make<ScrollView>(View(", contentsRect = {0, 0, 184, 400}, scrollPosition = {0, 50}")));
  EXPECT_EQ(view->m_scrollY, 50);
  // Loading stores the offset without moving the frame. Toggling the horizontal bar places the
  // parts, and the frame then goes to -50.
  EXPECT_EQ(view->m_contents->GetPosition(), (Vector_2i{0, 0}));
  view->EnableHorizontalScrollbar(false);
  EXPECT_EQ(view->m_contents->GetPosition(), (Vector_2i{0, -50}));

  struct Case {
    const char* keys;
    Rect_i rect;
    int scrollX, scrollY;
  };
  // Missing trailing entries stay 0, so {5} sets just the left edge. An array with too many
  // entries is ignored as a whole: five numbers for the rectangle or three for the offsets leave
  // zeros.
  for (const Case& c : {Case{", contentsRect = {5}, scrollPosition = {7}", Rect_i(5, 0, 0, 0), 7, 0},
                        Case{", contentsRect = {1, 2, 3}", Rect_i(1, 2, 3, 0), 0, 0},
                        Case{", contentsRect = {1, 2, 3, 4, 5}, scrollPosition = {1, 2, 3}", Rect_i(0, 0, 0, 0), 0, 0}}) {
    std::unique_ptr<ScrollView> v(Make<ScrollView>(View(c.keys)));
    EXPECT_EQ(v->GetContentsRect(), c.rect) << c.keys;
    EXPECT_EQ(v->m_scrollX, c.scrollX) << c.keys;
    EXPECT_EQ(v->m_scrollY, c.scrollY) << c.keys;
  }
}

TEST_F(WidgetsTest, ScrollViewStylesAndCopiesKeepTheirOwnParts) {
  // Both files must exist before the style sheets are created. The doubled escapes leave a single
  // backslash in the path once Lua has read it, and it leads to the ui/sheet.lua written next.
  dir.write("UI/NewUI/UISettings.lua", "StyleSheets = { Sheet = { filename = 'data:ui\\\\sheet.lua' } }\n");
  dir.write("ui/sheet.lua",
            "Sheet = { Pane = { type = 'ScrollView', scrollVert = 1, backgroundColor = {1, 2, 3, 255},\n"
            "  VertScrollBar = { stepSize = 9, DownButton = { size = {12, 12} } } } }\n");
  ASSERT_TRUE(UI::StyleSheet::Create());
  std::unique_ptr<ScrollView> view(Make<ScrollView>("Root = { name = 'mine', scrollViewStyle = 'Pane', size = {100, 50} }"));
  // The element's own keys win over the style, so the name is 'mine' and not 'Pane'.
  EXPECT_EQ(view->m_name, "mine");
  EXPECT_TRUE(view->m_scrollVert);
  EXPECT_EQ(view->m_sbarVert->m_stepSize, 9);
  // The style's 12-pixel button sets the bar's thickness, and the view's own size places it: 100 -
  // 12 = 88, with the full height of 50.
  EXPECT_EQ(view->m_sbarVert->GetDimensions(), Rect_i(88, 0, 12, 50));
  EXPECT_EQ(view->m_sbarVert->m_name, "m_sbarVert");
  EXPECT_EQ(view->m_sbarHorz->GetOrientation(), UI::eHorizontal);

  view->AddChildR(new UI::NewFrame(nullptr, "row"));
  // The clone needs its own bars and its own copy of the row. Sharing them would tie the two views
  // together and leave both owning the same parts.
  std::unique_ptr<UI::InterfaceElement> copy(view->clone());
  auto* copied = dynamic_cast<ScrollView*>(copy.get());
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(copied->m_children.size(), 3u);
  EXPECT_NE(copied->m_sbarVert, view->m_sbarVert);
  EXPECT_NE(copied->FindNamedElement("row"), nullptr);
  // The copy's bars scroll the copy.
  copied->SetContentsRect(Rect_i(0, 0, 88, 200));
  copied->m_sbarVert->SetScrollPosition(30);
  EXPECT_EQ(copied->m_scrollY, 30);
  // If the copied bar still reported to the view it was cloned from, the 30 would show up here.
  EXPECT_EQ(view->m_scrollY, 0);
  // The contents frame wears the view's background.
  copied->Draw2({0, 0}, Rect_i(0, 0, 800, 600));
  // The colour comes from the Pane style on the view, and it is read here from the clone's
  // contents frame after a draw.
  EXPECT_EQ(copied->m_contents->m_backgroundColor, (Color_4b{1, 2, 3, 255}));
}

}  // namespace
}  // namespace widgetstest
