/*
 * Lays out a grid of cells in rows that scroll under fixed column titles. The titles are direct
 * children of the table, while each row owns a frame inside the scroll view, and that frame holds
 * the row's cells. Vectors are matched by index: titles, widths and sort records for columns, rows
 * and heights for rows, so an insertion has to touch the whole group. Load applies a style, then
 * settings and cell templates, then columns, then rows, and ends in Refresh, which computes all
 * places again. Clicks and sorting work on the same row list and keep the selected index in step.
 */
#include "ui/widgets/table.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <string>
#include <utility>

#include "core/debug.h"
#include "lua/luaconfig.h"
#include "lua/luatable.h"
#include "ui/elements/stylesheet.h"
#include "ui/render/graphic.h"
#include "ui/widgets/text.h"

namespace UI {

namespace {

/// Type and style names: shorter than this, or ignored.
constexpr unsigned long kTableNameCapacity = 255;

// The cast relies on clone of a cell giving a cell. The caller owns the result until it is put
// into a row or among the column titles.
TableCell* cloneCell(const TableCell* cell) { return static_cast<TableCell*>(cell->clone()); }

/// A cell of the named type, not loaded; both spellings of the text cell are accepted, an
/// unknown type warns and makes a plain cell.
TableCell* makeCell(const char* type, Table* table) {
  if (type == nullptr || std::strcmp(type, "TableCell") == 0) return new TableCell(table);
  if (std::strcmp(type, "TextTableCell") == 0 || std::strcmp(type, "TextTabelCell") == 0)
    return new TextTableCell(table);
  dbWarningfAux(0, "Invalid table cell type %s", type);
  return new TableCell(table);
}

/// The text of a row's sort key and the row.
struct SortEntry {
  const wchar_t* key;
  TableRow* row;
};

/// The rows' merge sort: each half sorted, then the runs of the second half that go before a
/// row of the first half placed before it. With before true for equal keys on ascending sorts,
/// equal rows come out reversed ascending and kept descending, as players know it.
template <class Before>
void mergeSort(std::vector<SortEntry>& v, size_t lo, size_t n, std::vector<SortEntry>& first, const Before& before) {
  // Runs of one or no row are already sorted and end the recursion, which also covers an empty
  // table.
  if (n < 2) return;
  const size_t half = n / 2;
  mergeSort(v, lo, half, first, before);
  mergeSort(v, lo + half, n - half, first, before);
  // Only the first half is saved, as the merge writes over its place. The scratch vector can be
  // shared by all levels because both recursive calls are finished before it is filled here.
  first.assign(v.begin() + static_cast<long>(lo), v.begin() + static_cast<long>(lo + half));
  size_t second = lo + half, out = lo;
  const size_t end = lo + n;
  // The write position never passes the unread part of the second half, as it trails it by the
  // number of first-half rows still to be placed. For keys b, a: b is saved, a moves to slot 0,
  // then b goes to slot 1. Once the first half is used up, the rest of the second half already
  // stands where it belongs, so no tail has to be copied.
  for (size_t i = 0; i < half; ++i) {
    while (second < end && before(v[second], first[i])) v[out++] = v[second++];
    v[out++] = first[i];
  }
}

}  // namespace

// ---- UI::TableCell -------------------------------------------------------------------------------

TableCell::TableCell(Table* table) : InterfaceElement(nullptr, nullptr), m_table(table) {}

// The table pointer is not taken from other, as the copy may go into a different table;
// InsertCell, InsertCol and SetTitle set it when the cell gets its place.
TableCell::TableCell(const TableCell& other) : InterfaceElement(other), m_resizeChildren(other.m_resizeChildren) {}

TableCell& TableCell::operator=(const TableCell& other) {
  if (this == &other) return *this;
  InterfaceElement::operator=(other);
  m_resizeChildren = other.m_resizeChildren;
  return *this;
}

TableCell* TableCell::Create(LuaConfig& state, Table* table) {
  char type[kTableNameCapacity];
  // A missing type gives a null name here, which makeCell turns into a plain TableCell without a
  // warning.
  TableCell* cell = makeCell(state.GetString("type", type, sizeof type) ? type : nullptr, table);
  cell->Load(state);
  return cell;
}

// Reads the cell's own properties first, then treats each table entry that names a type as a child
// to build. Entries that are not tables, or from which no child comes, are skipped.
void TableCell::Load(LuaConfig& state) {
  LoadNoChildren(state);
  bool resize = false;
  if (state.GetBool("resizeChildren", resize)) {
    m_resizeChildren = resize;
    if (resize) ResizeChildren();
  }
  LuaConfig::Iterator entry;
  while (state.NextEntry(entry)) {
    if (entry.type != LuaConfig::LT_TABLE) continue;
    // The pop below comes before the null check, so push and pop stay balanced for skipped entries
    // too and the iteration goes on in the cell's own table.
    state.PushTable(entry.key.c_str());
    char type[kTableNameCapacity];
    InterfaceElement* child = state.GetString("type", type, sizeof type) ? NewCreate(state, type) : nullptr;
    state.PopTable();
    if (child == nullptr) continue;
    AddChildR(child);
    if (m_resizeChildren) ResizeChildren();
    // The offset matches the size from ResizeChildren: a cell of 100 by 20 with padding 4, 2 gives
    // a child of 92 by 16 at (4, 2), which leaves the same margin on all sides. A cell without a
    // table has no padding and its children are not moved.
    if (m_table != nullptr) child->Move(m_table->m_cellPadding.x, m_table->m_cellPadding.y);
  }
  // Children set up before the entries (a text cell's button) fill the cell too.
  if (m_resizeChildren) ResizeChildren();
}

void TableCell::OnResize(int, int) {
  if (m_resizeChildren) ResizeChildren();
}

void TableCell::ResizeChildren() {
  const Vector_2i padding = m_table != nullptr ? m_table->m_cellPadding : Vector_2i{};
  // Iterates over a copy of the list, so a child whose resize changes the cell's children cannot
  // invalidate the loop.
  const std::vector<InterfaceElement*> children = m_children;
  for (InterfaceElement* child : children) child->Resize(m_size.width - 2 * padding.x, m_size.height - 2 * padding.y);
}

// ---- UI::TextTableCell ---------------------------------------------------------------------------

TextTableCell::TextTableCell(Table* table) : TableCell(table) { m_btnText = new TextButton(this, "m_btnText"); }

TextTableCell::TextTableCell(const TextTableCell& other) : TableCell(other) {
  // The copy's children are clones in the same order: its button is the clone of other's.
  const auto at = std::find(other.m_children.begin(), other.m_children.end(), other.m_btnText);
  // Pointers of other cannot be used in the copy, but positions can: if other's button is its
  // child 1, the copy's button is its own child 1. A button not found gives an index past the end,
  // and the lines below then make a new one.
  const size_t index = static_cast<size_t>(at - other.m_children.begin());
  m_btnText = index < m_children.size() ? dynamic_cast<TextButton*>(m_children[index]) : nullptr;
  if (m_btnText == nullptr) m_btnText = new TextButton(this, "m_btnText");
}

// The button is filled before the base Load, which at its end resizes the children when
// resizeChildren is set, so the button is fitted with its final settings. It is assigned to and
// not replaced, which keeps m_btnText and the child list valid.
void TextTableCell::Load(LuaConfig& state) {
  if (state.GetType("TextButton") == LuaConfig::LT_TABLE) {
    state.PushTable("TextButton");
    auto* built = new TextButton(state);
    state.PopTable();
    *m_btnText = *built;
    m_btnText->m_name = "m_btnText";
    Destroy(built);
  }
  TableCell::Load(state);
}

// ---- UI::TableRow --------------------------------------------------------------------------------

TableRow::TableRow(Table* table, TableCell* title) : TableRow(table, title, true) {}

// Takes over the given title, or clones the table's template for null. Without withCells the row
// starts empty, for a caller that brings its own cells; otherwise it gets one default cell for
// each column the table has at this moment.
TableRow::TableRow(Table* table, TableCell* title, bool withCells) : m_table(table) {
  m_rowFrame = new NewFrame(table->m_contents, "m_rowFrame");
  // Laid out by the table.
  m_rowFrame->m_resizeToParent = false;
  m_rowFrame->Resize(table->GetWidth(), static_cast<int>(table->m_defaultRowHeight));
  m_title = title != nullptr ? title : cloneCell(table->m_defaultRowTitleCell);
  if (!withCells) return;
  for (unsigned long column = 0; column < table->GetColCount(); ++column)
    InsertCell(cloneCell(table->m_defaultCell), column);
}

// The title is taken out of the frame first because it is a child only while row titles are shown,
// and it is destroyed separately in both cases. The cells are children of the frame and are not
// destroyed one by one; clearing m_cells only drops the pointers.
TableRow::~TableRow() {
  m_rowFrame->RemoveChildR(m_title);
  InterfaceElement::Destroy(m_title);
  if (InterfaceElement* parent = m_rowFrame->m_parent) parent->RemoveChildR(m_rowFrame);
  InterfaceElement::Destroy(m_rowFrame);
  m_cells.clear();
}

// Copies the given cell into the row's own title, so the caller keeps ownership of its argument.
// Null or the title itself leaves the content as it is and only renews whether it is shown.
void TableRow::SetTitle(TableCell* cell) {
  m_title->m_table = m_table;
  if (cell != nullptr && cell != m_title) *m_title = *cell;
  // Taken out before it is added again, so repeated calls do not list the title twice.
  m_rowFrame->RemoveChildR(m_title);
  if (m_table->m_showRowTitles) {
    m_rowFrame->AddChildR(m_title);
    m_title->Move(0, 0);
  }
}

// Places only the new cell; those to its right keep their old positions until the next Refresh.
// The row takes over the cell, and a column past the end appends: column 9 in a row of 3 cells
// becomes index 3.
void TableRow::InsertCell(TableCell* cell, unsigned long column) {
  const size_t index = std::min<size_t>(column, m_cells.size());
  m_cells.insert(m_cells.begin() + static_cast<long>(index), cell);
  // InsertCol adds the width before it calls this, so the entry found here belongs to the new
  // column. The default serves cells beyond the known widths.
  const long width = index < m_table->m_colWidths.size() ? m_table->m_colWidths[index] : m_table->m_defaultColWidth;
  cell->m_table = m_table;
  cell->m_resizeToParent = false;
  cell->Resize(static_cast<int>(width), m_rowFrame->GetHeight());
  m_rowFrame->AddChildR(cell);
  cell->Move(static_cast<int>(m_table->GetColPosition(index)), 0);
}

TableCell* TableRow::GetCellAt(unsigned long column) { return column < m_cells.size() ? m_cells[column] : nullptr; }

const TableCell* TableRow::GetCellAt(unsigned long column) const {
  return column < m_cells.size() ? m_cells[column] : nullptr;
}

// Takes the height from the row frame, so the frame has to be resized first, as Table::Refresh
// does.
void TableRow::Refresh() {
  if (m_table->m_showRowTitles) m_title->Resize(static_cast<int>(m_table->m_titleWidth), m_rowFrame->GetHeight());
  for (size_t j = 0; j < m_cells.size(); ++j) {
    const long width = j < m_table->m_colWidths.size() ? m_table->m_colWidths[j] : m_table->m_defaultColWidth;
    m_cells[j]->Move(static_cast<int>(m_table->GetColPosition(j)), 0);
    m_cells[j]->Resize(static_cast<int>(width), m_rowFrame->GetHeight());
  }
}

// ---- UI::Table -----------------------------------------------------------------------------------

Table::Table(LuaConfig& state) {
  Init();
  // The templates must exist before Load, which clones them and destroys those it replaces.
  makeTemplates();
  Load(state);
}

// As with the scroll view, the base starts empty, so other's titles and scroll view are not cloned
// as children; the assignment rebuilds them in the parts made here.
Table::Table(const Table& other) : InterfaceElement() {
  Init();
  makeTemplates();
  *this = other;
}

Table::~Table() {
  clearAll();
  // The templates are not children of the table, so nothing but this loop destroys them.
  for (TableCell* cell : {m_defaultCell, m_defaultRowTitleCell, m_defaultColTitleCell}) Destroy(cell);
}

// The scroll view follows the table through OnResize and not through the parent's resize. With its
// horizontal bar off, rows scroll only up and down and stay aligned with the column titles above
// them.
void Table::Init() {
  m_contents = new ScrollView(nullptr, "m_contents");
  InterfaceElement::AddChildR(m_contents);
  m_contents->m_resizeToParent = false;
  m_contents->EnableHorizontalScrollbar(false);
  m_contents->Move(0, 0);
}

void Table::makeTemplates() {
  m_defaultCell = new TableCell(nullptr);
  m_defaultRowTitleCell = new TableCell(nullptr);
  m_defaultColTitleCell = new TableCell(nullptr);
}

// Empties rows and columns but keeps the templates, which the refill needs. The three column
// vectors are cleared together to keep their indexes matched.
void Table::clearAll() {
  ClearTable();
  for (TableCell* title : m_columns) {
    RemoveChildR(title);
    Destroy(title);
  }
  m_columns.clear();
  m_colWidths.clear();
  m_sortings.clear();
  m_contents->ClearContents();
}

// Order matters here: clearAll resets row heights and selection, so both are copied after it. The
// templates are renewed before the columns, whose titles are cloned from them, and the columns are
// added while there are no rows, so InsertCol has no row to give a default cell.
Table& Table::operator=(const Table& other) {
  if (this == &other) return *this;
  CopyNoChildren(other);
  clearAll();
  for (auto [mine, theirs] : {std::pair{&m_defaultCell, other.m_defaultCell},
                              std::pair{&m_defaultRowTitleCell, other.m_defaultRowTitleCell},
                              std::pair{&m_defaultColTitleCell, other.m_defaultColTitleCell}}) {
    Destroy(*mine);
    *mine = cloneCell(theirs);
  }
  m_rowHeights = other.m_rowHeights;
  m_defaultRowHeight = other.m_defaultRowHeight;
  m_defaultColWidth = other.m_defaultColWidth;
  m_titleHeight = other.m_titleHeight;
  m_titleWidth = other.m_titleWidth;
  m_showRowTitles = other.m_showRowTitles;
  m_showColumnTitles = other.m_showColumnTitles;
  m_cellPadding = other.m_cellPadding;
  m_cellSpacing = other.m_cellSpacing;
  m_headerSpacing = other.m_headerSpacing;
  m_selectedRow = other.m_selectedRow;
  m_selectedRowColor = other.m_selectedRowColor;
  m_defaultRowColor = other.m_defaultRowColor;
  for (const TableCell* column : other.m_columns) {
    TableCell* title = cloneCell(m_defaultColTitleCell);
    *title = *column;
    InsertCol(GetColCount(), title);
  }
  // InsertCol has given each new column the default width; other's real widths replace them before
  // the rows are built and placed.
  m_colWidths = other.m_colWidths;
  for (const TableRow* theirs : other.m_rows) {
    auto* row = new TableRow(this, nullptr, false);
    for (const TableCell* cell : theirs->m_cells) row->InsertCell(new TableCell(*cell), row->m_cells.size());
    row->SetTitle(theirs->m_title);
    m_rows.push_back(row);
  }
  Refresh();
  return *this;
}

// The new cell is complete before the old one is destroyed, and a missing key keeps the template
// from the style or constructor.
void Table::loadTemplate(LuaConfig& state, const char* key, TableCell*& cell) {
  if (state.GetType(key) != LuaConfig::LT_TABLE) return;
  state.PushTable(key);
  TableCell* fresh = TableCell::Create(state, this);
  state.PopTable();
  Destroy(cell);
  cell = fresh;
}

// The style is copied whole, its rows and columns included, and the description's columns and rows
// are then added to them. A named style goes before the sheet's default, which is used when the
// name is absent or not found.
void Table::Load(LuaConfig& state) {
  StyleSheet* sheet = StyleSheet::Current();
  const Table* style = nullptr;
  char name[kTableNameCapacity];
  if (sheet != nullptr && state.GetString("tableStyle", name, sizeof name)) style = sheet->FindTableStyle(state, name);
  if (style == nullptr && sheet != nullptr) style = static_cast<const Table*>(sheet->DefaultStyle(StyleSheet::kTable));
  if (style != nullptr && style != this) {
    const std::string given = m_name;
    *this = *style;
    m_name = given;
  }
  LoadNoChildren(state);
  state.GetBool("showColumnTitles", m_showColumnTitles);
  state.GetBool("showRowTitles", m_showRowTitles);
  ReadPair(state, "cellPadding", m_cellPadding.x, m_cellPadding.y);
  ReadPair(state, "cellSpacing", m_cellSpacing.x, m_cellSpacing.y);
  // The templates are read after cellPadding because TableCell::Load places children by the
  // table's padding at that moment.
  loadTemplate(state, "DefaultCell", m_defaultCell);
  loadTemplate(state, "DefaultRowTitleCell", m_defaultRowTitleCell);
  loadTemplate(state, "DefaultColTitleCell", m_defaultColTitleCell);
  int value = 0;
  for (auto [key, field] : {std::pair{"defaultRowHeight", &m_defaultRowHeight}, std::pair{"defaultColWidth", &m_defaultColWidth},
                            std::pair{"titleHeight", &m_titleHeight}, std::pair{"titleWidth", &m_titleWidth},
                            std::pair{"headerSpacing", &m_headerSpacing}}) {
    // A key that is absent leaves the styled value. This has to run before the columns and rows
    // are built, which take their first sizes from these defaults.
    if (state.GetInt(key, value)) *field = value;
  }
  LoadColor(state, "selectedRowColor", m_selectedRowColor);
  LoadColor(state, "defaultRowColor", m_defaultRowColor);

  if (state.GetType("Columns") == LuaConfig::LT_TABLE) {
    state.PushTable("Columns");
    LuaForEachNumberedTable(state, [&](int) {
      TableCell* title = nullptr;
      if (state.GetType("TitleCell") == LuaConfig::LT_TABLE) {
        state.PushTable("TitleCell");
        title = TableCell::Create(state, this);
        state.PopTable();
      } else {
        title = cloneCell(m_defaultColTitleCell);
      }
      const unsigned long column = GetColCount();
      InsertCol(column, title);
      if (state.GetInt("width", value)) {
        // InsertCol has just used the default width, so the one given here comes second, and rows
        // that came with the style are laid out again to match.
        m_colWidths[column] = value;
        for (TableRow* row : m_rows) row->Refresh();
      }
    });
    state.PopTable();
  }
  if (state.GetType("Rows") == LuaConfig::LT_TABLE) {
    state.PushTable("Rows");
    loadRows(state);
    state.PopTable();
  }
  int rows = 0, columns = 0;
  state.GetInt("rows", rows);
  state.GetInt("columns", columns);
  if (rows != 0 || columns != 0) {
    // These counts add to what is there and insert from the front: with columns = 2 and one
    // described column, the new ones take indexes 0 and 1 and the described one moves to 2.
    for (int j = 0; j < columns; ++j) InsertCol(static_cast<unsigned long>(j), cloneCell(m_defaultColTitleCell));
    for (int j = 0; j < rows; ++j)
      InsertRow(new TableRow(this, cloneCell(m_defaultRowTitleCell)), static_cast<unsigned long>(j), true);
  }
  Refresh();
}

// Expects the columns to be in place, as each row is made with default cells for them and the
// described cells then replace those from the left.
void Table::loadRows(LuaConfig& state) {
  LuaForEachNumberedTable(state, [&](int) {
    TableRow* row = InsertRow(new TableRow(this, nullptr), GetRowCount(), true);
    const size_t index = m_rows.size() - 1;
    if (state.DoesExist("TitleCell")) dbWarningfAux(0, "There is currently no support for loading row titles from LuaConfig");
    int height = 0;
    state.GetInt("height", height);
    if (state.GetType("Cells") != LuaConfig::LT_TABLE) return;
    if (height != 0) {
      // The height goes into the list, which later refreshes read, and into the frame, from which
      // InsertCell sizes the cells that follow.
      m_rowHeights[index] = height;
      row->m_rowFrame->Resize(row->m_rowFrame->GetWidth(), height);
      for (TableCell* cell : row->m_cells) cell->Resize(cell->GetWidth(), height);
    }
    state.PushTable("Cells");
    unsigned long column = 0;
    LuaForEachNumberedTable(state, [&](int) {
      char type[kTableNameCapacity];
      // An entry without a type does not use up a column, so the next entry takes its place;
      // entries beyond the last column are ignored.
      if (!state.GetString("type", type, sizeof type) || column >= GetColCount()) return;
      TableCell* cell = makeCell(type, this);
      // The default cell leaves both the vector and the frame before it is destroyed. Erasing it
      // first keeps the row at one cell per column when the new one goes in at the same index.
      if (TableCell* old = row->GetCellAt(column)) {
        row->m_cells.erase(row->m_cells.begin() + static_cast<long>(column));
        row->m_rowFrame->RemoveChildR(old);
        Destroy(old);
      }
      row->InsertCell(cell, column);
      // Loaded only after the insertion, so that children resized to the cell see its real size.
      cell->Load(state);
      ++column;
    });
    state.PopTable();
  });
}

// Adds up the heights and gaps above the row: heights 20 and 30 with a gap of 2 give tops 0 and
// 22, and 54 for a row after them. Refresh reaches the same values with its running total.
long Table::rowTop(size_t index) const {
  long top = 0;
  for (size_t k = 0; k < index && k < m_rowHeights.size(); ++k) top += m_cellSpacing.y + m_rowHeights[k];
  return top;
}

// Row titles, when shown, push all columns right: title width 50, gap 2 and widths 100 and 80 give
// positions 52 and 154, and 236 for a column after them. Without row titles the first column
// starts at 0.
long Table::GetColPosition(unsigned long column) const {
  long x = m_showRowTitles ? m_titleWidth + m_cellSpacing.x : 0;
  for (unsigned long k = 0; k < column && k < m_colWidths.size(); ++k) x += m_cellSpacing.x + m_colWidths[k];
  return x;
}

// Takes over the title and gives each existing row a default cell, so rows stay as long as the
// column list. An index past the end appends. Titles to the right are not moved until Refresh.
void Table::InsertCol(unsigned long index, TableCell* title) {
  const size_t at = std::min<size_t>(index, m_columns.size());
  m_columns.insert(m_columns.begin() + static_cast<long>(at), title);
  m_colWidths.insert(m_colWidths.begin() + static_cast<long>(at), m_defaultColWidth);
  m_sortings.insert(m_sortings.begin() + static_cast<long>(at), nullptr);
  // Runs after the width is inserted, because InsertCell reads the width and position of this
  // column from the table.
  for (TableRow* row : m_rows) row->InsertCell(cloneCell(m_defaultCell), at);
  title->m_table = this;
  title->m_resizeToParent = false;
  title->Resize(static_cast<int>(m_colWidths[at]), static_cast<int>(m_titleHeight));
  title->Move(static_cast<int>(GetColPosition(at)), 0);
  InterfaceElement::AddChildR(title);
}

// Takes over the row and gives it the default height; an index past the end appends. A selected
// row 3 becomes 4 when a row goes in at 1. The value -1 for no selection is kept out of that step,
// as adding one would wrap it to 0 and select the first row. With refresh false, the rows below
// stay where they are until Refresh is called.
TableRow* Table::InsertRow(TableRow* row, unsigned long index, bool refresh) {
  row->m_rowFrame->m_mouseClickedSignal.push_back(OnRowClicked);
  const size_t at = std::min<size_t>(index, m_rows.size());
  m_rows.insert(m_rows.begin() + static_cast<long>(at), row);
  m_rowHeights.insert(m_rowHeights.begin() + static_cast<long>(std::min(at, m_rowHeights.size())), m_defaultRowHeight);
  // The selection stays on its row.
  if (m_selectedRow != static_cast<unsigned long>(-1) && at <= m_selectedRow) ++m_selectedRow;
  row->m_rowFrame->Resize(GetWidth(), static_cast<int>(m_rowHeights[at]));
  row->m_rowFrame->Move(0, static_cast<int>(rowTop(at)));
  if (refresh) Refresh();
  return row;
}

// Recomputes each place from the stored sizes, so it can be called after any change to them. It
// also scrolls back to the top, since SetContentsRect resets the offsets.
void Table::Refresh() {
  if (m_showColumnTitles) {
    for (size_t j = 0; j < m_columns.size(); ++j) {
      m_columns[j]->Resize(static_cast<int>(m_colWidths[j]), static_cast<int>(m_titleHeight));
      m_columns[j]->Move(static_cast<int>(GetColPosition(j)), 0);
    }
  }
  m_contents->Move(0, static_cast<int>(m_titleHeight + m_headerSpacing));
  long total = 0;
  for (size_t j = 0; j < m_rows.size(); ++j) {
    TableRow* row = m_rows[j];
    const int height = static_cast<int>(j < m_rowHeights.size() ? m_rowHeights[j] : m_defaultRowHeight);
    row->m_rowFrame->Move(0, static_cast<int>(total));
    row->m_rowFrame->Resize(GetWidth(), height);
    for (TableCell* cell : row->m_cells) cell->Resize(cell->GetWidth(), height);
    // Called after the frame has its height, which the row reads to size its cells.
    row->Refresh();
    total += m_cellSpacing.y + height;
  }
  m_contents->SetContentsRect(Rect_i(0, 0, m_contents->GetViewRect().width, static_cast<int>(total)));
  OnResize(m_size.width, m_size.height);
}

void Table::OnResize(int, int) {
  // With titles shown, a table 300 high with titles of 25 and a spacing of 5 leaves 270 for the
  // rows, which then start at 30 and end at the lower edge.
  const long height = m_size.height - m_headerSpacing - (m_showColumnTitles ? m_titleHeight : 0);
  m_contents->Resize(m_size.width, static_cast<int>(height));
}

// Selecting the current row again succeeds without touching the colours. The range check before
// the old row's colour is reset also covers no selection, as -1 is the largest unsigned value.
bool Table::SelectRow(unsigned long index) {
  if (index >= m_rows.size()) return false;
  if (index == m_selectedRow) return true;
  if (m_selectedRow < m_rows.size()) m_rows[m_selectedRow]->m_rowFrame->m_backgroundColor = m_defaultRowColor;
  m_selectedRow = index;
  m_rows[index]->m_rowFrame->m_backgroundColor = m_selectedRowColor;
  return true;
}

void Table::OnRowClicked(InterfaceElement* frame, int, int, unsigned long) {
  if (frame == nullptr) return;
  // The frame sits in the contents frame of the table's scroll view.
  InterfaceElement* up = frame->m_parent;
  // The climb starts at the contents frame, so two steps lead over the scroll view to the table. A
  // frame placed elsewhere ends at null or at another type and is ignored.
  for (int level = 0; level < 2 && up != nullptr; ++level) up = up->m_parent;
  auto* table = dynamic_cast<Table*>(up);
  if (table == nullptr) return;
  for (size_t i = 0; i < table->m_rows.size(); ++i) {
    if (table->m_rows[i]->m_rowFrame->m_id == frame->m_id) {
      table->SelectRow(static_cast<unsigned long>(i));
      return;
    }
  }
}

TableRow* Table::GetSelectedRow() { return m_selectedRow < m_rows.size() ? m_rows[m_selectedRow] : nullptr; }

TableRow* Table::GetRow(unsigned long index) { return index < m_rows.size() ? m_rows[index] : nullptr; }

// Removes the rows but keeps columns, widths and sort orders, so the table can be filled again.
// Pointers to rows obtained earlier are invalid afterwards.
void Table::ClearTable() {
  for (TableRow* row : m_rows) {
    m_contents->RemoveChildR(row->m_rowFrame);
    delete row;
  }
  m_rows.clear();
  // Heights live by index: those of rows gone would only pile up over refills.
  m_rowHeights.clear();
  m_selectedRow = static_cast<unsigned long>(-1);
}

// Only records the order and moves no rows. The record is made on first use, and a column without
// one reports SORT_NONE.
void Table::SetSortOrder(unsigned long column, TableSortOrder order) {
  if (column >= m_sortings.size()) return;
  if (!m_sortings[column]) m_sortings[column] = std::make_unique<Sorting>();
  m_sortings[column]->m_order = order;
}

Table::TableSortOrder Table::GetSortOrder(unsigned long column) const {
  return column < m_sortings.size() && m_sortings[column] ? m_sortings[column]->m_order : SORT_NONE;
}

void Table::SortByColAlphabetically(unsigned long column, TableSortOrder order) {
  if (column >= m_columns.size()) return;
  // SORT_NONE asks for a toggle: the first call on a column sorts ascending, the next descending,
  // then ascending again.
  if (order == SORT_NONE) order = GetSortOrder(column) == SORT_ASCENDING ? SORT_DESCENDING : SORT_ASCENDING;
  std::vector<SortEntry> entries;
  entries.reserve(m_rows.size());
  for (TableRow* row : m_rows) {
    TableCell* cell = row->GetCellAt(column);
    // Each row needs the label. If one lacks it the sort stops here, before m_rows or the recorded
    // order has been changed.
    auto* label = cell != nullptr ? dynamic_cast<NewTextLabel*>(cell->FindNamedElement("lblDefaultCell")) : nullptr;
    if (label == nullptr) {
      dbWarningfAux(0, "Table %s: a cell of column %lu has no text label lblDefaultCell; not sorted", m_name.c_str(),
                    column);
      return;
    }
    // The key points into the label's own string without a copy, so the label texts must not
    // change until the sort is done.
    entries.push_back({label->m_text.m_string.c_str(), row});
  }
  // Remembered as a pointer because the index loses its meaning once the rows move; the loop below
  // finds the new one.
  TableRow* selected = GetSelectedRow();
  std::vector<SortEntry> scratch;
  // No level saves more than half the rows, so this reservation lasts for the whole sort.
  scratch.reserve(entries.size() / 2);
  // The comparison goes by character value, so "Zoo" comes before "apple". The ascending test is
  // also true for equal keys, which std::sort does not allow in a comparator, so the merge sort
  // cannot simply be exchanged for it.
  if (order == SORT_ASCENDING)
    mergeSort(entries, 0, entries.size(), scratch,
              [](const SortEntry& a, const SortEntry& b) { return std::wcscmp(a.key, b.key) <= 0; });
  else
    mergeSort(entries, 0, entries.size(), scratch,
              [](const SortEntry& a, const SortEntry& b) { return std::wcscmp(a.key, b.key) > 0; });
  for (size_t i = 0; i < entries.size(); ++i) {
    m_rows[i] = entries[i].row;
    if (entries[i].row == selected) m_selectedRow = static_cast<unsigned long>(i);
  }
  Refresh();
  // Recorded only after a finished sort, so an attempt that stopped early does not flip the next
  // toggle.
  SetSortOrder(column, order);
}

}  // namespace UI
