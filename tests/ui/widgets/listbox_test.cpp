// List-box items and list boxes: loading items, selection by the mouse and by calls, the cap
// on items, following the bottom, handing items back, and the scroll range of the contents.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/widgets/listbox.h"
#include "widgets_fixture.h"

namespace widgetstest {
namespace {

using UI::ListBoxItem;
using UI::NewListBox;
using UI::TextListBoxItem;

/// An item that tells when it is destroyed.
class TrackedItem : public TextListBoxItem {
 public:
  // The log is held by reference, so it has to outlive the item; the fixture's member order sees
  // to that.
  TrackedItem(const char* name, std::vector<std::string>& gone) : TextListBoxItem(name, nullptr), m_gone(gone) {
    // With items 20 high the scroll numbers can be worked out: four items make 80, which leaves 20
    // to scroll in a list 60 high.
    Resize(80, 20);
  }
  // The body runs before the base class is destroyed, so m_name can still be read here.
  ~TrackedItem() override { m_gone.push_back(m_name); }

 private:
  std::vector<std::string>& m_gone;
};

class ListBoxTest : public WidgetsTest {
 protected:
  /// A list 100 wide and height high with the extra keys.
  NewListBox* List(const std::string& extra = "", int height = 60) {
    // The extra keys are pasted straight after the size, so they must start with a comma: List(",
    // maxItems = 3") loads "Root = { size = {100, 60}, maxItems = 3 }". A second call destroys the
    // list made before it.
    list.reset(Make<NewListBox>("Root = { size = {100, " + std::to_string(height) + "}" + extra + " }"));
    return list.get();
  }
  // Returns a bare pointer, so the caller has to hand it on; the tests insert it at once, and
  // ClearListBox destroys what the list then holds.
  TrackedItem* Item(const char* name) { return new TrackedItem(name, gone); }
  // Joins the name with the index stored in the item. "b0" in first place shows both that b has
  // moved up and that its m_index was renumbered; a stale index would read "b1" there.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const ListBoxItem* item : list->m_items) names.push_back(item->m_name + std::to_string(item->m_index));
    return names;
  }
  // Static because the handler is a plain function without access to the fixture. The log outlives
  // a test, so the tests clear it before they count calls.
  static std::vector<int>& selections() {
    static std::vector<int> log;
    return log;
  }
  static void RecordSelection(UI::InterfaceElement*, int index) { selections().push_back(index); }

  // Declared before the list because members are destroyed in reverse order: items that die
  // together with the list still find the log to write their names to.
  std::vector<std::string> gone;
  std::unique_ptr<NewListBox> list;
};

TEST_F(ListBoxTest, ItemsLoadTheirSelectionOnlyWhenSelectable) {
  // selectable = 0 wins over selected = 1 while loading, and later over SetSelected(true) as well.
  std::unique_ptr<ListBoxItem> refused(Make<ListBoxItem>("Root = { selectable = 0, selected = 1 }"));
  EXPECT_FALSE(refused->m_selected);
  EXPECT_FALSE(refused->m_pressed);
  EXPECT_EQ(refused->m_name, "noname");
  EXPECT_FALSE(refused->m_toggleButton);
  refused->SetSelected(true);
  EXPECT_FALSE(refused->m_selected);
  EXPECT_FALSE(refused->m_pressed);

  std::unique_ptr<ListBoxItem> chosen(Make<ListBoxItem>("Root = { name = 'x', selected = 1, toggleButton = 1 }"));
  EXPECT_TRUE(chosen->m_selected);
  EXPECT_TRUE(chosen->m_pressed);
  EXPECT_TRUE(chosen->m_toggleButton);

  std::unique_ptr<TextListBoxItem> text(Make<TextListBoxItem>("Root = { }"));
  EXPECT_TRUE(text->m_toggleButton);
  EXPECT_EQ(text->m_name, "");
  ListBoxItem named("row");
  // The starting values depend on how the item is made. Built from a name, a ListBoxItem toggles;
  // loaded from a description without the key, as refused was, it does not. Its index stays -1
  // until a list takes it.
  EXPECT_TRUE(named.m_toggleButton);
  EXPECT_EQ(named.m_index, -1);
  std::unique_ptr<UI::InterfaceElement> copy(chosen->clone());
  EXPECT_TRUE(dynamic_cast<ListBoxItem*>(copy.get())->m_selected);
}

TEST_F(ListBoxTest, ASelectedItemKeepsItsLookUnderTheMouse) {
  ListBoxItem item("row");
  item.SetSelected(true);
  // Set by hand to stand for a press under way. Leaving with the mouse clears it for an unselected
  // item but not for a selected one, so the same call is made in both states.
  item.m_mouseDown = 1;
  item.OnMouseExit({0, 0}, UI::MouseButton{});
  EXPECT_EQ(item.m_mouseDown, 1);
  item.SetSelected(false);
  item.OnMouseExit({0, 0}, UI::MouseButton{});
  EXPECT_EQ(item.m_mouseDown, 0);
  UI::TouchListBoxItem touch("touch");
  touch.m_touched = true;
  touch.OnUpdate(16);
  EXPECT_FALSE(touch.m_touched);
}

// The counts add up over the three events. "Multiple" with 0, 1, 1 means that the release called
// the handler and the click added nothing; "Single" with 0, 0, 1 waits for the click.
struct MouseCase {
  const char* name;
  bool multi;
  int afterPress, afterRelease, afterClick;  ///< handler calls so far
};

class ListBoxMouse : public ListBoxTest, public ::testing::WithParamInterface<MouseCase> {};

TEST_P(ListBoxMouse, AnItemAsksForSelectionOnce) {
  const MouseCase& c = GetParam();
  NewListBox* box = List(c.multi ? ", multiSelect = 1" : "");
  box->InsertListBoxItem(Item("a"), false);
  box->InsertListBoxItem(Item("b"), false);
  selections().clear();
  // Connected after the inserts, so just the mouse events reach the log.
  box->m_selectSignal.push_back(RecordSelection);
  ListBoxItem* b = box->GetListBoxItem(1);
  UI::EventInfo info;
  info.m_button.m_buttons = 1;
  b->HandleEvent(UI::eMousePressed, info);
  EXPECT_EQ(selections().size(), static_cast<size_t>(c.afterPress));
  b->HandleEvent(UI::eMouseReleased, info);
  EXPECT_EQ(selections().size(), static_cast<size_t>(c.afterRelease));
  b->HandleEvent(UI::eMouseClicked, info);
  EXPECT_EQ(selections().size(), static_cast<size_t>(c.afterClick));
  // In a multi-select list a second selection of the same item would switch it off again. Finding
  // b still selected after release and click shows that one of the two events asked, not both.
  EXPECT_TRUE(box->IsSelected(1));
  EXPECT_EQ(box->m_selectedIndex, 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, ListBoxMouse,
                         ::testing::Values(MouseCase{"Single", false, 0, 0, 1}, MouseCase{"Multiple", true, 0, 1, 1}),
                         [](const ::testing::TestParamInfo<MouseCase>& info) { return std::string(info.param.name); });

TEST_F(ListBoxTest, TheCapDropsTheOldestAndPassesItsSelectionOn) {
  NewListBox* box = List(", maxItems = 3");
  box->m_selectSignal.push_back(RecordSelection);
  for (const char* name : {"a", "b", "c"}) box->InsertListBoxItem(Item(name), false);
  box->SelectItem(0);
  selections().clear();
  // The fourth item exceeds the cap of 3, so a is destroyed and b moves from 1 to 0. As a was
  // selected, the selection passes to the new first item and the handler is told 0.
  box->InsertListBoxItem(Item("d"), false);
  EXPECT_EQ(gone, std::vector<std::string>{"a"});
  EXPECT_EQ(Names(), (std::vector<std::string>{"b0", "c1", "d2"}));
  EXPECT_EQ(box->GetItemCount(), 3);
  EXPECT_TRUE(box->IsSelected(0));
  EXPECT_EQ(box->m_selectedIndex, 0);
  EXPECT_EQ(selections(), std::vector<int>{0});
  // An unselected oldest goes quietly and the selection moves with its item.
  box->SelectItem(2);
  selections().clear();
  // Now d is selected at 2. Dropping b moves it to 1, and the stored index follows without a
  // handler call because the selected item is still the same.
  box->InsertListBoxItem(Item("e"), false);
  EXPECT_EQ(Names(), (std::vector<std::string>{"c0", "d1", "e2"}));
  EXPECT_EQ(box->m_selectedIndex, 1);
  EXPECT_TRUE(selections().empty());
}

TEST_F(ListBoxTest, FollowsTheBottomOnlyWhileAtIt) {
  NewListBox* box = List(", hugBottom = 1");
  for (const char* name : {"a", "b", "c", "d"}) box->InsertListBoxItem(Item(name), false);
  // Four items make 80 in a window of 60, so the bottom is at 20. The contents move the opposite
  // way, to y -20.
  EXPECT_EQ(box->m_sbarVert->GetScrollPosition(), 20);
  EXPECT_EQ(box->m_scrollOffset, 20);
  EXPECT_EQ(box->m_contents->GetPosition().y, -20);
  box->InsertListBoxItem(Item("e"), false);
  EXPECT_EQ(box->m_sbarVert->GetScrollPosition(), 40);
  box->m_sbarVert->SetScrollPosition(0);
  EXPECT_EQ(box->m_contents->GetPosition().y, 0);
  // The list stands at 0 while its bottom is at 40, so the new item widens the range to 6 * 20 -
  // 60 = 60 but leaves the position alone.
  box->InsertListBoxItem(Item("f"), false);
  EXPECT_EQ(box->m_sbarVert->GetScrollPosition(), 0);
  int low = 0, high = 0;
  box->m_sbarVert->GetRange(low, high);
  EXPECT_EQ(high, 60);
}

TEST_F(ListBoxTest, SelectingByCalls) {
  NewListBox* box = List(", multiSelect = 1");
  for (const char* name : {"a", "b", "c"}) box->InsertListBoxItem(Item(name), false);
  box->m_selectSignal.push_back(RecordSelection);
  selections().clear();
  box->SelectItem(0);
  box->SelectItem(2);
  EXPECT_TRUE(box->IsSelected(0));
  EXPECT_TRUE(box->IsSelected(2));
  EXPECT_EQ(box->m_selectedIndex, 2);
  // Deselecting leaves the last remaining selected item named.
  box->SelectItem(2);
  // In multi-select mode SelectItem toggles, so the second call on 2 switches it off. The handler
  // is told about that too, which is why the log below ends up as 0, 2, 2, 0.
  EXPECT_FALSE(box->IsSelected(2));
  EXPECT_EQ(box->m_selectedIndex, 0);
  box->SelectItem(0);
  EXPECT_EQ(box->m_selectedIndex, -1);
  EXPECT_EQ(selections(), (std::vector<int>{0, 2, 2, 0}));
  EXPECT_FALSE(box->IsSelected(-1));
  EXPECT_FALSE(box->IsSelected(3));

  box->m_multiSelect = false;
  box->SelectItem(1);
  selections().clear();
  // In single-select mode an index past the end still clears the old selection, and it does so
  // without calling the handler.
  box->SelectItem(7);
  EXPECT_FALSE(box->IsSelected(1));
  EXPECT_EQ(box->m_selectedIndex, -1);
  EXPECT_TRUE(selections().empty());

  // The two data fields are set on different items, so a search that looked at the wrong field
  // would return the wrong item or none.
  box->GetListBoxItem(2)->m_customData = 42;
  box->GetListBoxItem(1)->m_customData2 = 9;
  EXPECT_EQ(box->GetListBoxItemWithCustomData(42), box->GetListBoxItem(2));
  EXPECT_EQ(box->GetListBoxItemWithCustomData(43), nullptr);
  EXPECT_TRUE(box->SelectItemWithCustomData(42));
  EXPECT_EQ(box->m_selectedIndex, 2);
  EXPECT_TRUE(box->SelectItemWithCustomData2(9));
  EXPECT_EQ(box->m_selectedIndex, 1);
  EXPECT_FALSE(box->SelectItemWithCustomData2(10));
  box->DeselectAll();
  EXPECT_EQ(box->m_selectedIndex, -1);
  EXPECT_FALSE(box->IsSelected(1));
}

TEST_F(ListBoxTest, RemovingHandsItemsBackAndKeepsTheSelectedIndexTrue) {
  NewListBox* box = List();
  for (const char* name : {"a", "b", "c", "d"}) box->InsertListBoxItem(Item(name), false);
  box->SelectItem(2);
  // Ownership is taken before the removal, since afterwards the list no longer gives access to the
  // item.
  std::unique_ptr<ListBoxItem> a(box->GetListBoxItem(0));
  // The suffix picks the overload that takes an index; a plain 0 could also be read as a null item
  // pointer. Index 2 of the selected c then becomes 1.
  EXPECT_TRUE(box->RemoveListBoxItem(0ul));
  EXPECT_EQ(a->m_listBox, nullptr);
  EXPECT_EQ(box->m_selectedIndex, 1);
  EXPECT_EQ(Names(), (std::vector<std::string>{"b0", "c1", "d2"}));
  std::unique_ptr<ListBoxItem> c(box->GetListBoxItem(1));
  EXPECT_TRUE(box->RemoveListBoxItem(c.get()));
  // Removing the selected item leaves nothing selected, unlike the cap, which passes the selection
  // on.
  EXPECT_EQ(box->m_selectedIndex, -1);
  EXPECT_FALSE(box->RemoveListBoxItem(c.get()));
  EXPECT_FALSE(box->RemoveListBoxItem(5ul));
  EXPECT_EQ(box->m_contents->m_children.size(), 2u);
  EXPECT_TRUE(gone.empty());
}

TEST_F(ListBoxTest, ClearDestroysAndEmptyHandsTheItemsBackAlive) {
  NewListBox* box = List();
  for (const char* name : {"a", "b"}) box->InsertListBoxItem(Item(name), false);
  box->SelectItem(1);
  // A copy of the pointers, because EmptyListBox clears the list's own vector and nothing else
  // would still lead to the items.
  std::vector<ListBoxItem*> items = box->m_items;
  box->EmptyListBox();
  EXPECT_TRUE(gone.empty());
  EXPECT_EQ(box->GetItemCount(), 0);
  EXPECT_EQ(box->m_selectedIndex, -1);
  EXPECT_TRUE(box->m_contents->m_children.empty());
  for (ListBoxItem* item : items) {
    EXPECT_EQ(item->m_parent, nullptr);
    // Alive for the new owner: it can be put into the list again.
    box->InsertListBoxItem(item, false);
  }
  EXPECT_EQ(Names(), (std::vector<std::string>{"a0", "b1"}));
  box->ClearListBox();
  EXPECT_EQ(gone, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(box->GetItemCount(), 0);
  EXPECT_EQ(box->GetListBoxItem(0), nullptr);
}

TEST_F(ListBoxTest, TheScrollRangeFollowsTheContents) {
  NewListBox* box = List("", 80);
  for (const char* name : {"a", "b", "c"}) box->InsertListBoxItem(Item(name), false);
  int low = 0, high = 0;
  box->m_sbarVert->GetRange(low, high);
  // Three items make 60 in a window of 80, so the range stops at 0 instead of going to -20. Five
  // make 100 and leave 20.
  EXPECT_EQ(high, 0);
  EXPECT_EQ(box->GetContentsSize().height, 60);
  box->InsertListBoxItem(Item("d"), false);
  box->InsertListBoxItem(Item("e"), false);
  box->m_sbarVert->GetRange(low, high);
  EXPECT_EQ(high, 20);
  EXPECT_EQ(box->GetItemSize().height, 20);
  box->SelectItem(4);
  // Item 4 covers 80 to 100, so an offset of 20 brings it fully into the window. With nothing
  // selected the same call goes back to the top.
  box->ScrollToSelectedItem();
  EXPECT_EQ(box->m_scrollOffset, 20);
  box->DeselectAll();
  box->ScrollToSelectedItem();
  EXPECT_EQ(box->m_scrollOffset, 0);
}

TEST_F(ListBoxTest, DescriptionsLoadTheirNumberedItems) {
  NewListBox* box = List(
      ", [1] = { type = 'TextListBoxItem', name = 'a', size = {80, 20} }"
      ", [2] = 5"
      ", [3] = { type = 'ListBoxItem', name = 'b', size = {80, 20}, resizeToListBox = 1 }"
      ", [4] = { type = 'Line', p1 = {0, 0}, p2 = {10, 0} }"
      ", [5] = { type = 'Unknown' }"
      ", [7] = { type = 'ListBoxItem', name = 'never' }"
      ", selected = 5");
  // The number 5, the line and the unknown type take no index, so b follows a directly, and [7]
  // adds no item after the gap at [6]. selected = 5 lies past the two items and ends up on the
  // first.
  EXPECT_EQ(Names(), (std::vector<std::string>{"a0", "b1"}));
  EXPECT_EQ(box->m_lines.size(), 1u);
  EXPECT_TRUE(box->IsSelected(0));
  // resizeToListBox replaces the item's own width of 80 by the list's 100 less the scroll bar.
  EXPECT_EQ(box->GetListBoxItem(1)->GetWidth(), 100 - box->m_sbarVert->GetWidth());
}

}  // namespace
}  // namespace widgetstest
