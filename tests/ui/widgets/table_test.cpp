// Tables: rows filled from code and from descriptions, layout, selection by click and by index,
// sorting by a column's label texts through title clicks, clearing, copying and bad input.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/report_capture.h"
#include "ui/widgets/table.h"
#include "ui/widgets/text.h"
#include "widgets_fixture.h"

namespace widgetstest {
namespace {

using UI::Table;
using UI::TableCell;
using UI::TableRow;

/// Two columns 100 wide under 10-high titles; each default cell holds a "lblDefaultCell" label.
std::string Games(const std::string& extra = "") {
  // The extra text is pasted between Columns and the closing brace, so anything passed in has to
  // begin with a comma. With the default nothing is pasted and the description simply closes.
  return "Root = { name = 'games', size = {300, 200}, titleHeight = 10, titleWidth = 20, defaultRowHeight = 20, "
         "showRowTitles = 0, selectedRowColor = {255, 0, 0, 255}, defaultRowColor = {0, 0, 255, 255}, "
         "DefaultCell = { [1] = { type = 'TextLabel', name = 'lblDefaultCell' } }, "
         "Columns = { { width = 100 }, { width = 100 } }" +
         extra + " }";
}

// The helpers here find a row's text through the "lblDefaultCell" label that Games() describes, so
// they suit only tables whose cells are made from that default cell.
class TableTest : public WidgetsTest {
 protected:
  /// Appends a row whose first column reads text.
  TableRow* Add(Table& table, const wchar_t* text) {
    // The row needs its table at construction: its cells and their labels already exist on the
    // next line, before the row is inserted. A table without described columns would leave no
    // first cell to write to.
    auto* row = new TableRow(&table, nullptr);
    Label(*row)->SetText(text, true);
    // Inserting at the current row count appends. The tests that check positions call Refresh()
    // themselves once their rows are added.
    return table.InsertRow(row, table.GetRowCount(), false);
  }
  // The cell is dereferenced unchecked, so the column must exist in the row. A cell that lacks the
  // label, or holds an element of another type under that name, gives null instead.
  static UI::NewTextLabel* Label(TableRow& row, unsigned long column = 0) {
    return dynamic_cast<UI::NewTextLabel*>(row.GetCellAt(column)->FindNamedElement("lblDefaultCell"));
  }
  /// The rows' first-column texts and their makers' order numbers, in display order.
  static std::vector<std::wstring> Texts(Table& table) {
    std::vector<std::wstring> out;
    // Every row must still have its label in the first column, since a null from Label() would be
    // dereferenced here. Tests that take a label away compare row pointers instead.
    for (unsigned long i = 0; i < table.GetRowCount(); ++i) out.push_back(Label(*table.GetRow(i))->m_text.m_string);
    return out;
  }
};

// Positions are relative to the parent element, so each expected rectangle below can be worked out
// from the numbers in the description alone.
TEST_F(TableTest, RowsFilledFromCodeAreLaidOutUnderTheTitles) {
  // The first spacing number separates columns and the second separates rows; headerSpacing adds a
  // gap between the titles and the rows.
  std::unique_ptr<Table> table(Make<Table>(Games(", cellSpacing = {4, 2}, headerSpacing = 5")));
  ASSERT_EQ(table->GetColCount(), 2u);
  // The second column starts after the first column's 100 and the 4 of spacing, at 104, and is as
  // high as the titles, 10.
  EXPECT_EQ(table->m_columns[1]->GetDimensions(), Rect_i(104, 0, 100, 10));
  TableRow* first = Add(*table, L"one");
  TableRow* second = Add(*table, L"two");
  table->Refresh();
  // The rows' area starts at 10 of title height plus 5 of header spacing, which is 15, and keeps
  // the remaining 200 - 15 = 185 of the height.
  EXPECT_EQ(table->m_contents->GetDimensions(), Rect_i(0, 15, 300, 185));
  EXPECT_EQ(first->m_rowFrame->GetDimensions(), Rect_i(0, 0, 300, 20));
  // The second row starts at 20 of row height plus 2 of spacing, which is 22. Rows span the
  // table's 300, not just the 204 their columns take.
  EXPECT_EQ(second->m_rowFrame->GetDimensions(), Rect_i(0, 22, 300, 20));
  // The cell's y is 0 although its row sits at 22, because a cell is placed within its row's
  // frame.
  EXPECT_EQ(second->GetCellAt(1)->GetDimensions(), Rect_i(104, 0, 100, 20));
  // The rows live in the scroll view's contents, the cells in their rows' frames.
  EXPECT_EQ(first->m_rowFrame->m_parent, table->m_contents->m_contents);
  EXPECT_EQ(first->GetCellAt(0)->m_parent, first->m_rowFrame);
  // Spacing is counted after the last row too: 2 * (20 + 2) = 44.
  EXPECT_EQ(table->m_contents->GetContentsRect().height, 44);
  // Asking for a cell past the last column answers null, so callers can probe without checking the
  // count.
  EXPECT_EQ(second->GetCellAt(2), nullptr);
}

// Two rows with the same text are told apart by their pointers, which is the only way to see how a
// sort treats equal rows.
TEST_F(TableTest, TitleClicksSortAscendingThenDescendingEqualRowsSwappingOnlyAscending) {
  std::unique_ptr<Table> table(Make<Table>(Games()));
  TableRow* alpha1 = Add(*table, L"Alpha");
  TableRow* alpha2 = Add(*table, L"Alpha");
  Add(*table, L"a");
  Add(*table, L"B");
  table->Refresh();
  // The lobby's handler: a title click sorts its column the other way.
  for (TableCell* title : table->m_columns) {
    // The lambda captures nothing and reaches the table through the clicked cell. The downcast
    // holds because the handler is attached only to the cells in m_columns.
    title->m_mouseClickedSignal.push_back([](UI::InterfaceElement* cell, int, int, unsigned long) {
      auto* clicked = static_cast<TableCell*>(cell);
      Table* owner = clicked->m_table;
      // The index is found by comparing pointers with the table's columns. SORT_NONE leaves the
      // direction to the table: ascending for a column not sorted yet, otherwise the opposite of
      // its present order.
      for (unsigned long j = 0; j < owner->GetColCount(); ++j)
        if (owner->m_columns[j] == clicked) owner->SortByColAlphabetically(j, Table::SORT_NONE);
    });
  }
  const UI::MouseButton left{1, 0};
  // One sort, with the order the table must report afterwards, the texts from top to bottom, and
  // which of the two equal rows comes first.
  struct Step {
    Table::TableSortOrder order;
    std::vector<std::wstring> texts;
    TableRow* firstAlpha;
  };
  // Capitals sort before small letters, so "B" precedes "a". The equal rows start as alpha1,
  // alpha2. Ascending swaps them to alpha2, alpha1; descending leaves that pair as it is; the next
  // ascending sort swaps back to alpha1, alpha2; and repeating it swaps once more.
  for (const Step& s : {Step{Table::SORT_ASCENDING, {L"Alpha", L"Alpha", L"B", L"a"}, alpha2},
                        Step{Table::SORT_DESCENDING, {L"a", L"B", L"Alpha", L"Alpha"}, alpha2},
                        Step{Table::SORT_ASCENDING, {L"Alpha", L"Alpha", L"B", L"a"}, alpha1},
                        Step{Table::SORT_ASCENDING, {L"Alpha", L"Alpha", L"B", L"a"}, alpha2}}) {
    // A click on an ascending column would turn it to descending, so the last step, ascending
    // twice in a row, has to name its direction in a direct call.
    if (s.order == Table::SORT_ASCENDING && table->GetSortOrder(0) == Table::SORT_ASCENDING)
      table->SortByColAlphabetically(0, Table::SORT_ASCENDING);
    else
      table->m_columns[0]->Click({1, 1}, left);
    EXPECT_EQ(table->GetSortOrder(0), s.order);
    EXPECT_EQ(Texts(*table), s.texts);
    // The equal pair occupies rows 0 and 1 when ascending, and rows 2 and 3 when descending.
    const unsigned long at = s.order == Table::SORT_ASCENDING ? 0 : 2;
    EXPECT_EQ(table->GetRow(at), s.firstAlpha);
  }
  // The rows are laid out in their new order.
  EXPECT_EQ(table->GetRow(3)->m_rowFrame->GetPosition().y, 60);
}

// The selected and default row colours differ in the description, so the frame colours show which
// rows a selection has painted.
TEST_F(TableTest, SelectionByClickAndIndexColoursOnlyTheRowsItChanges) {
  std::unique_ptr<Table> table(Make<Table>(Games()));
  TableRow* zed = Add(*table, L"zed");
  TableRow* abe = Add(*table, L"abe");
  table->Refresh();
  EXPECT_EQ(table->GetSelectedRow(), nullptr);
  // The click goes to the row's frame, not to the table, so this covers the path from the frame
  // back to the table's selection.
  zed->m_rowFrame->Click({1, 1}, UI::MouseButton{1, 0});
  EXPECT_EQ(table->GetSelectedRow(), zed);
  EXPECT_EQ(zed->m_rowFrame->m_backgroundColor, (Color_4b{255, 0, 0, 255}));
  // Moving the selection repaints two rows: the one left returns to the default blue and the new
  // one turns red.
  EXPECT_TRUE(table->SelectRow(1));
  EXPECT_EQ(zed->m_rowFrame->m_backgroundColor, (Color_4b{0, 0, 255, 255}));
  EXPECT_EQ(abe->m_rowFrame->m_backgroundColor, (Color_4b{255, 0, 0, 255}));
  // The selected row again: true, nothing painted.
  abe->m_rowFrame->m_backgroundColor = Color_4b{1, 1, 1, 1};
  // The colour just set is neither of the table's own, so it survives only if selecting the same
  // row paints nothing.
  EXPECT_TRUE(table->SelectRow(1));
  EXPECT_EQ(abe->m_rowFrame->m_backgroundColor, (Color_4b{1, 1, 1, 1}));
  // Two rows make 1 the highest valid index. An index past it is refused with false, and GetRow
  // answers null for it.
  EXPECT_FALSE(table->SelectRow(2));
  EXPECT_EQ(table->GetRow(2), nullptr);
  // Sorting and inserting above keep the selection on its row.
  table->SortByColAlphabetically(0, Table::SORT_ASCENDING);
  // Ascending order moves abe from index 1 to 0. The selection must follow the row, as one kept by
  // position would now be on zed.
  EXPECT_EQ(table->GetRow(0), abe);
  EXPECT_EQ(table->GetSelectedRow(), abe);
  table->SortByColAlphabetically(0, Table::SORT_DESCENDING);
  EXPECT_EQ(table->GetSelectedRow(), abe);
  auto* top = new TableRow(table.get(), nullptr);
  Label(*top)->SetText(L"top", true);
  // The new row pushes abe from index 1 to 2, so a selection tied to the old position would land
  // on zed.
  table->InsertRow(top, 0, true);
  EXPECT_EQ(table->GetSelectedRow(), abe);
  // Beyond the count a row goes at the end.
  auto* last = new TableRow(table.get(), nullptr);
  // With three rows present, 99 is brought down to index 3. InsertRow hands back the row it was
  // given.
  EXPECT_EQ(table->InsertRow(last, 99, true), last);
  EXPECT_EQ(table->GetRow(3), last);
}

// A cleared table has to remain usable, so rows and a column are added again after the clearing.
TEST_F(TableTest, ClearingKeepsTheColumnsAndEndsTheSelection) {
  std::unique_ptr<Table> table(Make<Table>(Games()));
  Add(*table, L"one");
  Add(*table, L"two");
  table->SelectRow(1);
  table->ClearTable();
  EXPECT_TRUE(table->IsEmpty());
  EXPECT_EQ(table->GetSelectedRow(), nullptr);
  // The row frames are children of the scroll view's contents, so clearing must empty that list as
  // well as the table's rows.
  EXPECT_TRUE(table->m_contents->m_contents->m_children.empty());
  ASSERT_EQ(table->GetColCount(), 2u);
  // The new row still gets one cell per column, each with the default label, which shows that
  // columns and default cell both outlive the clearing.
  TableRow* row = Add(*table, L"new");
  EXPECT_EQ(row->m_cells.size(), 2u);
  EXPECT_NE(Label(*row, 1), nullptr);
  // A column inserted beyond the count is appended, every row gaining a cell.
  table->InsertCol(9, new TableCell(nullptr));
  // With two columns present, position 9 becomes index 2. The title cell was made without a table
  // and receives it on insertion.
  EXPECT_EQ(table->GetColCount(), 3u);
  EXPECT_EQ(row->m_cells.size(), 3u);
  EXPECT_EQ(table->m_columns[2]->m_table, table.get());
}

// One row without a label is enough to stop the sort, even though the other row still has its
// text.
TEST_F(TableTest, AColumnWithoutTextLabelsIsNotSortedAndNamesTheTable) {
  std::unique_ptr<Table> table(Make<Table>(Games()));
  TableRow* b = Add(*table, L"b");
  TableRow* a = Add(*table, L"a");
  // The label is looked up before it is detached. RemoveChildR hands it back, and the test then
  // destroys it itself.
  UI::InterfaceElement* label = b->GetCellAt(0)->RemoveChildR(Label(*b));
  UI::InterfaceElement::Destroy(label);
  // Capturing starts after the rows are built, so the single line counted below can only come from
  // the sort.
  vr2test::ReportCapture reports;
  table->SortByColAlphabetically(0, Table::SORT_ASCENDING);
  // An ascending sort would have put a first, so b still at index 0 shows that no row moved.
  EXPECT_EQ(table->GetRow(0), b);
  EXPECT_EQ(table->GetRow(1), a);
  EXPECT_EQ(reports.lines().size(), 1u);
  EXPECT_TRUE(reports.contains("Table games"));
  // A sort that could not be done must not be recorded, or the next title click would start from
  // the wrong direction.
  EXPECT_EQ(table->GetSortOrder(0), Table::SORT_NONE);
  // A column not in the table changes nothing.
  table->SortByColAlphabetically(5, Table::SORT_ASCENDING);
  EXPECT_EQ(table->GetRow(0), b);
}

TEST_F(TableTest, DescribedRowsTakeTheirCellsByTypeAndHeightsOnlyWithCells) {
  // The capture must exist before the table is made, because the messages are raised while the
  // description is read.
  vr2test::ReportCapture reports;
  // The first row gives valid cells, with 'TextTabelCell' accepted as a second spelling. The
  // second row gives four descriptions for two columns, one of an unknown type and one with no
  // type. The third has a height and a title cell but no cells.
  std::unique_ptr<Table> table(Make<Table>(Games(
      ", cellPadding = {4}, cellSpacing = {1, 2, 3}, Rows = {"
      " { height = 30, Cells = { { type = 'TextTableCell', TextButton = { text = 'hi' } }, { type = 'TextTabelCell' } } },"
      " { Cells = { { type = 'Bogus' }, { name = 'untyped' }, { type = 'TableCell', name = 'second' }, { type = 'TableCell' } } },"
      " { height = 30, TitleCell = {} } }")));
  ASSERT_EQ(table->GetRowCount(), 3u);
  TableRow* first = table->GetRow(0);
  auto* text = dynamic_cast<UI::TextTableCell*>(first->GetCellAt(0));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->m_btnText->m_text.m_string, L"hi");
  EXPECT_NE(dynamic_cast<UI::TextTableCell*>(first->GetCellAt(1)), nullptr);
  // The row lists cells, so its own height of 30 replaces the default of 20, both in the frame and
  // in the table's list of heights.
  EXPECT_EQ(first->m_rowFrame->GetHeight(), 30);
  EXPECT_EQ(table->m_rowHeights[0], 30);
  TableRow* second = table->GetRow(1);
  EXPECT_EQ(dynamic_cast<UI::TextTableCell*>(second->GetCellAt(0)), nullptr);
  // Of the four descriptions, the one named 'second' ends up at index 1 and the row stays at two
  // cells, one per column.
  EXPECT_EQ(second->GetCellAt(1)->m_name, "second");
  EXPECT_EQ(second->m_cells.size(), 2u);
  EXPECT_TRUE(reports.contains("Invalid table cell type Bogus"));
  // This report belongs to the third row's TitleCell; the row itself is still created.
  EXPECT_TRUE(reports.contains("There is currently no support for loading row titles from LuaConfig"));
  // A height without cells keeps the default.
  EXPECT_EQ(table->GetRow(2)->m_rowFrame->GetHeight(), 20);
  // Short arrays keep what they do not give; long ones are ignored.
  EXPECT_EQ(table->m_cellPadding, (Vector_2i{4, 0}));
  // Three numbers do not fit a two-part value, so the whole array is dropped rather than its first
  // two numbers being taken.
  EXPECT_EQ(table->m_cellSpacing, (Vector_2i{0, 0}));
  // The text cell's button fills the cell less the padding.
  EXPECT_EQ(text->m_btnText->GetDimensions().width, 100 - 8);
}

TEST_F(TableTest, HiddenColumnTitlesStillStartTheRowsBelowTheHeader) {
  std::unique_ptr<Table> table(Make<Table>(Games(", showColumnTitles = 0, headerSpacing = 6, rows = 2, columns = 1")));
  // "columns" inserts at the front of the described ones; "rows" appends titled rows.
  EXPECT_EQ(table->GetColCount(), 3u);
  // The 2 columns from the list plus 1 from the "columns" count make three, while both rows come
  // from the "rows" count.
  EXPECT_EQ(table->GetRowCount(), 2u);
  // Hidden titles still take up their 10, and the header spacing adds 6, so the rows start at 16.
  EXPECT_EQ(table->m_contents->GetPosition(), (Vector_2i{0, 16}));
  // Only the 6 of header spacing comes off the height here, whereas visible titles take their own
  // height off as well.
  EXPECT_EQ(table->m_contents->GetHeight(), 200 - 6);
}

// The copy is checked for having its own rows and frames, since sharing them would tie two tables
// to the same elements.
TEST_F(TableTest, CopiesRebuildColumnsAndRowsWithPlainCells) {
  std::unique_ptr<Table> table(Make<Table>(Games()));
  Add(*table, L"one");
  table->SelectRow(0);
  std::unique_ptr<UI::InterfaceElement> copy(table->clone());
  auto* copied = dynamic_cast<Table*>(copy.get());
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(copied->GetColCount(), 2u);
  EXPECT_EQ(copied->m_colWidths, table->m_colWidths);
  ASSERT_EQ(copied->GetRowCount(), 1u);
  TableRow* row = copied->GetRow(0);
  EXPECT_NE(row->m_rowFrame, table->GetRow(0)->m_rowFrame);
  EXPECT_EQ(Label(*row)->m_text.m_string, L"one");
  // The selection is carried over as the copy's own row in the same place, not as a pointer into
  // the source table.
  EXPECT_EQ(copied->GetSelectedRow(), row);
  EXPECT_EQ(copied->m_contents->m_children.size(), 3u);
  // Assigning a table over another empties it first.
  *copied = *table;
  // The target already held one row and two columns. Had they been kept, the counts would be 2 and
  // 4.
  EXPECT_EQ(copied->GetRowCount(), 1u);
  EXPECT_EQ(copied->GetColCount(), 2u);
}

TEST_F(TableTest, TableStylesAreCopiedAndNamedOnesWin) {
  // The backslashes are unescaped twice, by C++ and then by Lua, which leaves one in the path. It
  // has to lead to the sheet written below under ui/.
  dir.write("UI/NewUI/UISettings.lua", "StyleSheets = { Sheet = { filename = 'data:ui\\\\sheet.lua' } }\n");
  dir.write("ui/sheet.lua",
            "Sheet = { defaultTableStyle = 'Plain', Plain = { type = 'Table', defaultRowHeight = 12 },\n"
            "  Tall = { type = 'Table', defaultRowHeight = 40, Columns = { { width = 70 } } } }\n");
  // The style files are read here, so both must be written beforehand, and tables made earlier
  // would not see the styles.
  ASSERT_TRUE(UI::StyleSheet::Create());
  // Without a tableStyle key the sheet's default, Plain, applies and gives 12. The table's own
  // keys, such as its name, are kept on top.
  std::unique_ptr<Table> plain(Make<Table>("Root = { name = 'p' }"));
  EXPECT_EQ(plain->m_defaultRowHeight, 12);
  EXPECT_EQ(plain->m_name, "p");
  std::unique_ptr<Table> tall(Make<Table>("Root = { name = 't', tableStyle = 'Tall' }"));
  EXPECT_EQ(tall->m_defaultRowHeight, 40);
  // A style brings its columns with it: this table describes none and still has the one that is 70
  // wide.
  ASSERT_EQ(tall->GetColCount(), 1u);
  EXPECT_EQ(tall->m_colWidths[0], 70);
}

}  // namespace
}  // namespace widgetstest
