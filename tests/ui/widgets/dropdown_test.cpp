// Drop-down lists: the height of the open list, drawing of the closed field, and opening,
// choosing and closing through the screen manager.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "ui/render/uisound.h"
#include "ui/widgets/dropdown.h"
#include "widgets_fixture.h"

namespace widgetstest {
namespace {

using UI::NewDropDownListBox;

/// count items 20 high in a list whose scroll bar has 16 x 16 parts.
std::string Items(int count) {
  // The result is a ListBox key without an enclosing table, for callers to place inside Root. Its
  // own size matches the 200 by 24 field that Place describes.
  std::string text =
      "ListBox = { size = {200, 24}, ScrollBar = { UpButton = { size = {16, 16} }, DownButton = { size = {16, 16} }, "
      "TrackVertButton = { size = {16, 16} } }";
  // Lua keys count from 1 but names from 0, so a name carries the item's list index: Items(2)
  // gives [1] named i0 and [2] named i1.
  for (int i = 1; i <= count; ++i)
    text += ", [" + std::to_string(i) + "] = { type = 'TextListBoxItem', name = 'i" + std::to_string(i - 1) +
            "', size = {180, 20} }";
  return text + " }";
}

// A drop-down made by Place belongs to its screen and is not deleted by the tests; one stored in
// dropDown belongs to the fixture.
class DropDownTest : public WidgetsTest {
 protected:
  // The drop-down goes first because destroying an open one closes its list through the screen
  // manager, which must still exist. For tests that leave dropDown null, the delete does nothing.
  void TearDown() override {
    delete dropDown;
    WidgetsTest::TearDown();
  }
  /// A drop-down at (100, 100) of an active screen, with count items and the extra keys.
  NewDropDownListBox* Place(int count, const std::string& extra = "") {
    // The sound map is written and loaded before the drop-down exists, so the keys Show and Hide
    // are known by the time a test opens or closes the list.
    dir.write("ui/newui/uisound.lua", "Show = { filename = 'show.wav' }\nHide = { filename = 'hide.wav' }\n");
    UI::UISoundManager::Instance()->LoadSoundMap(UI::UISoundManager::kSoundMap);
    screen = Add("A");
    // Activated and flushed before the drop-down joins, so the tests can send clicks to a screen
    // that is already on the stack.
    manager->ActivateScreen(screen, UI::ePopup);
    manager->Flush();
    // The extra keys come right after the ListBox table, so a non-empty extra has to start with a
    // comma, as in ", selected = 2".
    auto* made = Make<NewDropDownListBox>("Root = { name = 'choice', position = {100, 100}, size = {200, 24}, " +
                                          Items(count) + extra + " }");
    screen->m_rootElement->AddChildR(made);
    return made;
  }
  void Click(int x, int y) { ClickAt(x, y); }
  // The log is a function-local static and outlives a single test, so a test that reads it clears
  // it first.
  static std::vector<int>& selections() {
    static std::vector<int> log;
    return log;
  }
  // Static because the select signal takes a plain function, with no fixture object to call it on.
  static void RecordSelection(UI::InterfaceElement*, int index) { selections().push_back(index); }

  screenstest::RecordingScreen* screen = nullptr;
  NewDropDownListBox* dropDown = nullptr;  ///< one made outside a screen
};

// The height is that of the visible items alone; the test adds the list's top and bottom margins
// itself.
struct HeightCase {
  const char* name;
  int items;
  const char* keys;
  int height;
};

void PrintTo(const HeightCase& c, std::ostream* out) { *out << c.name; }

class DropDownHeight : public DropDownTest, public ::testing::WithParamInterface<HeightCase> {};

TEST_P(DropDownHeight, OpensBetweenTheLimitsBelowTheField) {
  const HeightCase& c = GetParam();
  NewDropDownListBox* choice = Place(c.items, c.keys);
  choice->ShowDropDownListBox();
  // An open list becomes the manager's top-level element, and the static pointer remembers which
  // drop-down it belongs to. Opening sets both and closing has to clear both.
  EXPECT_EQ(UI::NewUIScreenManager::GetTopLevelElement(), choice->m_listBox);
  EXPECT_EQ(NewDropDownListBox::ms_focusedDropDownListBox, choice);
  EXPECT_EQ(choice->m_listBox->GetHeight(), c.height + 2 * choice->m_listBox->m_marginHeight);
  EXPECT_EQ(choice->m_listBox->GetPosition().x, 100);
  // The list starts at the lower edge of the field: 100 + 24 = 124.
  EXPECT_EQ(choice->m_listBox->GetPosition().y, 124);
  // The bar is expected exactly when its minimum size is strictly less than the height of the
  // visible items, so the expectation follows each row's height.
  EXPECT_EQ(choice->m_listBox->m_sbarVert->m_visible, choice->m_listBox->m_sbarVert->GetMinScrollBarSize() < c.height);
  EXPECT_EQ(sound.played, std::vector<std::string>{"show.wav"});
}

// The limits count items, each 20 high: 4 items give 80, 25 are cut to the default ten for 200, 1
// is raised to three for 60, and 6 are cut to two for 40.
INSTANTIATE_TEST_SUITE_P(Cases, DropDownHeight,
                         ::testing::Values(HeightCase{"FourItems", 4, ", soundOnShowDrop = 'Show'", 80},
                                           HeightCase{"CappedAtTen", 25, ", soundOnShowDrop = 'Show'", 200},
                                           HeightCase{"RaisedToTheMinimum", 1,
                                                      ", minItemsToShow = 3, soundOnShowDrop = 'Show'", 60},
                                           HeightCase{"OwnMaximum", 6, ", maxItemsToShow = 2, soundOnShowDrop = 'Show'",
                                                      40}),
                         [](const ::testing::TestParamInfo<HeightCase>& info) { return std::string(info.param.name); });

TEST_F(DropDownTest, ManyItemsShowTheScrollBar) {
  NewDropDownListBox* choice = Place(25);
  choice->ShowDropDownListBox();
  EXPECT_TRUE(choice->m_listBox->m_sbarVert->m_visible);
}

TEST_F(DropDownTest, TheClosedFieldDrawsOnlyTheSelectedItem) {
  NewDropDownListBox* choice = Place(0, ", backgroundColor = {10, 20, 30, 255}");
  Reset();
  choice->Draw2({100, 100}, Rect_i{0, 0, 800, 600});
  // An empty field still draws something of its own. This number of calls is the baseline that
  // shows below whether an item was drawn too.
  const size_t empty = proxy.calls.size();
  EXPECT_GT(empty, 0u);
  auto* item = new UI::TextListBoxItem("row", nullptr);
  item->Resize(180, 20);
  item->m_backgroundColor = {200, 0, 0, 255};
  item->m_disabledColor = {0, 0, 200, 255};
  // Inserting the item without selecting it must leave the closed field's draw calls at the
  // baseline.
  choice->InsertListBoxItem(item, false);
  Reset();
  choice->Draw2({100, 100}, Rect_i{0, 0, 800, 600});
  EXPECT_EQ(proxy.calls.size(), empty);
  // Only now does the field have an item to show, so the next draw has to make more calls than the
  // baseline.
  choice->SelectItem(0);
  Reset();
  choice->Draw2({100, 100}, Rect_i{0, 0, 800, 600});
  EXPECT_GT(proxy.calls.size(), empty);

  choice->SetEnabled(false);
  EXPECT_FALSE(choice->m_dropDownButton->m_enabled);
  // Remembered so that the draw of the disabled field can be checked for side effects: the item
  // must keep its pressed state and stay enabled, although the field it is drawn in is disabled.
  const bool pressedLook = item->m_pressed;
  Reset();
  choice->Draw2({100, 100}, Rect_i{0, 0, 800, 600});
  EXPECT_TRUE(item->m_enabled);
  EXPECT_EQ(item->m_pressed, pressedLook);
  choice->SetEnabled(true);
  EXPECT_TRUE(choice->m_dropDownButton->m_enabled);
}

TEST_F(DropDownTest, AnItemClickChoosesAndCloses) {
  NewDropDownListBox* choice = Place(3, ", soundOnHideDrop = 'Hide'");
  choice->m_listBox->m_selectSignal.push_back(RecordSelection);
  selections().clear();
  // The field covers x 100 to 300 and y 100 to 124, so this click lands on the field itself, left
  // of its button.
  Click(150, 110);
  ASSERT_EQ(UI::NewUIScreenManager::GetTopLevelElement(), choice->m_listBox);
  // The second item lies at 144..164 below the field.
  Click(150, 150);
  // Indices count from 0, so the second item reports 1.
  EXPECT_EQ(selections(), std::vector<int>{1});
  EXPECT_EQ(choice->m_listBox->m_selectedIndex, 1);
  // Only the closing sound is listed, because this description gives no soundOnShowDrop.
  EXPECT_EQ(sound.played, std::vector<std::string>{"hide.wav"});
  EXPECT_EQ(UI::NewUIScreenManager::GetTopLevelElement(), nullptr);
  EXPECT_EQ(NewDropDownListBox::ms_focusedDropDownListBox, nullptr);
  // The button opens it too; a click outside closes it and chooses nothing.
  Click(100 + 200 - 12, 112);
  ASSERT_EQ(UI::NewUIScreenManager::GetTopLevelElement(), choice->m_listBox);
  Click(700, 500);
  EXPECT_EQ(UI::NewUIScreenManager::GetTopLevelElement(), nullptr);
  EXPECT_EQ(NewDropDownListBox::ms_focusedDropDownListBox, nullptr);
  // The log still holds just the first choice, so the outside click did not select anything, yet
  // the hide sound played a second time.
  EXPECT_EQ(selections(), std::vector<int>{1});
  EXPECT_EQ(sound.played, (std::vector<std::string>{"hide.wav", "hide.wav"}));
}

TEST_F(DropDownTest, DescriptionsSelectAndRemovedItemsAreLetGo) {
  NewDropDownListBox* choice = Place(4, ", selected = 2");
  // The key counts from 0 as well: 2 picks the third of the four items.
  EXPECT_EQ(choice->m_listBox->m_selectedIndex, 2);
  EXPECT_TRUE(choice->m_listBox->IsSelected(2));
  UI::ListBoxItem* item = choice->m_listBox->GetListBoxItem(0);
  // The single handler is the drop-down's own. It must be gone after removal, or a later click on
  // the item would still reach a list that no longer holds it.
  EXPECT_EQ(item->m_mouseClickedSignal.size(), 1u);
  EXPECT_TRUE(choice->RemoveListBoxItem(item));
  EXPECT_TRUE(item->m_mouseClickedSignal.empty());
  EXPECT_FALSE(choice->RemoveListBoxItem(item));
  // Removal hands the item back instead of destroying it, so the test has to free it.
  delete item;
  // Closing a list that is not open does nothing.
  EXPECT_FALSE(NewDropDownListBox::CloseIfOpenList(choice->m_listBox));
}

TEST_F(DropDownTest, DestroyingTheOpenDropDownClosesIt) {
  LuaConfig state("");
  // Held by the fixture rather than a screen, so the test can destroy it while its list is open.
  dropDown = elementstest::Describe<NewDropDownListBox>(state, "Root = { " + Items(2) + " }");
  // Root gives no size here; the width comes from the ListBox table's 200 by 24, and the button is
  // as wide as that height.
  EXPECT_EQ(dropDown->GetWidth(), 200);
  EXPECT_EQ(dropDown->m_dropDownButton->GetWidth(), 24);
  dropDown->ShowDropDownListBox();
  // Cloning an open drop-down must not make the copy the focused one; the static pointer has to
  // stay with the original.
  std::unique_ptr<UI::InterfaceElement> copy(dropDown->clone());
  EXPECT_EQ(NewDropDownListBox::ms_focusedDropDownListBox, dropDown);
  delete dropDown;
  // TearDown deletes this member too, so leaving the old pointer would free the object twice.
  dropDown = nullptr;
  EXPECT_EQ(NewDropDownListBox::ms_focusedDropDownListBox, nullptr);
  EXPECT_EQ(UI::NewUIScreenManager::GetTopLevelElement(), nullptr);
}

}  // namespace
}  // namespace widgetstest

namespace widgetstest {
namespace {

// Pairs a type name used in descriptions with a check on the class of the element built from it.
struct TypeCase {
  const char* type;
  bool (*is)(UI::InterfaceElement*);
};

class FactoryTypes : public WidgetsTest, public ::testing::WithParamInterface<TypeCase> {};

TEST_P(FactoryTypes, DescriptionsBuildTheWidgetTheTypeNames) {
  LuaConfig state("");
  ASSERT_TRUE(state.RunString("Root = { }", false));
  state.PushTable("Root");
  // The type is passed as an argument while the Root table is empty, so the name alone decides
  // which class is built.
  std::unique_ptr<UI::InterfaceElement> element(UI::InterfaceElement::NewCreate(state, GetParam().type));
  state.PopTable();
  ASSERT_NE(element, nullptr);
  EXPECT_TRUE(GetParam().is(element.get()));
}

// The dynamic_cast also succeeds for classes derived from T, so a match means T or something built
// on it, not exactly T.
template <class T>
bool isA(UI::InterfaceElement* element) {
  return dynamic_cast<T*>(element) != nullptr;
}

INSTANTIATE_TEST_SUITE_P(Cases, FactoryTypes,
                         ::testing::Values(TypeCase{"ScrollBar", isA<UI::NewScrollBar>},
                                           TypeCase{"ListBoxItem", isA<UI::ListBoxItem>},
                                           TypeCase{"TextListBoxItem", isA<UI::TextListBoxItem>},
                                           TypeCase{"ListBox", isA<UI::NewListBox>},
                                           TypeCase{"DropDownListBox", isA<NewDropDownListBox>}),
                         [](const ::testing::TestParamInfo<TypeCase>& info) { return std::string(info.param.type); });

}  // namespace
}  // namespace widgetstest

namespace widgetstest {
namespace {

// Covers both ways a style arrives: as the sheet's default for its kind, and by name through
// listBoxStyle.
TEST_F(WidgetsTest, StyleSheetsBuildScrollBarListAndDropDownStyles) {
  dir.write("UI/NewUI/UISettings.lua", "StyleSheets = { Sheet = { filename = 'data:ui\\\\sheet.lua' } }\n");
  dir.write("ui/sheet.lua",
            "Sheet = { defaultScrollBarStyle = 'Thin', defaultListBoxStyle = 'Plain',\n"
            "  Thin = { type = 'ScrollBar', stepSize = 7, UpButton = { size = {12, 12} },\n"
            "           DownButton = { size = {12, 12} } },\n"
            "  Plain = { type = 'ListBox', hugBottom = 1 },\n"
            "  Choice = { type = 'DropDownListBox', maxItemsToShow = 4, soundOnHideDrop = 'Hide' } }\n");
  ASSERT_TRUE(UI::StyleSheet::Create());
  UI::StyleSheet* sheet = UI::StyleSheet::Current();
  // Styles are counted by kind: the sheet has three, but Choice is a DropDownListBox and does not
  // add to the ListBox count.
  EXPECT_EQ(sheet->StyleCount(UI::StyleSheet::kScrollBar), 1u);
  EXPECT_EQ(sheet->StyleCount(UI::StyleSheet::kListBox), 1u);
  // A list box made anywhere takes the default styles: its bar steps by 7 with 12-pixel buttons.
  std::unique_ptr<UI::NewListBox> list(Make<UI::NewListBox>("Root = { size = {100, 60} }"));
  EXPECT_TRUE(list->m_hugBottom);
  EXPECT_EQ(list->m_sbarVert->m_stepSize, 7);
  EXPECT_EQ(list->m_sbarVert->GetScrollButtonWidth(), 12);
  // Taking the Thin style must leave the bar's up button with exactly one click handler, neither
  // lost nor connected twice.
  EXPECT_EQ(list->m_sbarVert->m_btnUp->m_clickSignal.size(), 1u);
  std::unique_ptr<NewDropDownListBox> choice(Make<NewDropDownListBox>("Root = { listBoxStyle = 'Choice' }"));
  EXPECT_EQ(choice->m_maxItemsToShow, 4);
  EXPECT_EQ(choice->m_soundOnHideDrop, "Hide");
  // An unknown style name still yields a usable drop-down with the default maximum of ten, the
  // same cap that holds 25 items to a height of 200.
  std::unique_ptr<NewDropDownListBox> unstyled(Make<NewDropDownListBox>("Root = { listBoxStyle = 'Missing' }"));
  EXPECT_EQ(unstyled->m_maxItemsToShow, 10);
}

}  // namespace
}  // namespace widgetstest
