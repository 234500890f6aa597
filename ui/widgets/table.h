#pragma once
// UI::Table: the interface's grid ("Table" in descriptions): rows of cells under a row of column
// titles, an optional title cell at the start of each row, a vertical scroll view of the rows
// ("m_contents"), one selected row shown in its own colour, and sorting of the rows by the text
// of a column's "lblDefaultCell" labels. Screens fill it row by row from code (ClearTable, new
// UI::TableRow, InsertRow, Refresh) or describe it whole.
//
// The tree: the column title cells and the scroll view are the table's children; each row owns
// a frame "m_rowFrame" in the scroll view's contents, which holds the row's cells.
//
// UI::TableCell: a cell, an element that keeps its children sized to itself less the table's
// padding. UI::TextTableCell: a cell with a text button "m_btnText".
//
// Main thread only. Nothing here fails: an unknown cell type warns "Invalid table cell type %s"
// and makes a plain cell; row indices out of range answer null or false; a column whose cells
// lack a "lblDefaultCell" text label is not sorted (one warning naming the table).

#include <cstdint>
#include <memory>
#include <vector>

#include "ui/elements/frame.h"
#include "ui/widgets/scrollview.h"
#include "ui/widgets/textbutton.h"

namespace UI {

class Table;

class TableCell : public InterfaceElement {
 public:
  /// An empty cell of table (null: none), named "unnamed".
  explicit TableCell(Table* table);
  /// other's element and children; no table.
  TableCell(const TableCell& other);
  /// The element's assignment plus m_resizeChildren (the table stays).
  TableCell& operator=(const TableCell& other);
  ~TableCell() override = default;

  /// A cell of the description's "type" ("TableCell" or none, "TextTableCell"; anything else
  /// warns and makes a plain cell), belonging to table and loaded.
  static TableCell* Create(LuaConfig& state, Table* table);
  InterfaceElement* clone() const override { return new TableCell(*this); }
  /// The element's keys, "resizeChildren", then every entry with a "type" as a child.
  virtual void Load(LuaConfig& state);
  void OnResize(int oldWidth, int oldHeight) override;
  /// Every child to the cell's size less twice the table's padding.
  void ResizeChildren();

  Table* m_table = nullptr;
  bool m_resizeChildren = true;
};

class TextTableCell : public TableCell {
 public:
  explicit TextTableCell(Table* table);
  TextTableCell(const TextTableCell& other);
  ~TextTableCell() override = default;

  InterfaceElement* clone() const override { return new TextTableCell(*this); }
  /// "TextButton" (button, text and text colours into m_btnText), then the cell's keys.
  void Load(LuaConfig& state) override;

  TextButton* m_btnText = nullptr;  ///< a child of the cell
};

class TableRow {
 public:
  /// A row of table: its frame in the table's contents, the title (null: a clone of the
  /// table's row-title template) and one clone of the default cell per column.
  TableRow(Table* table, TableCell* title);
  /// Deletes the title and the frame with the cells.
  virtual ~TableRow();
  TableRow(const TableRow&) = delete;
  TableRow& operator=(const TableRow&) = delete;

  /// The title takes cell's properties and is shown in the frame when the table shows row titles.
  void SetTitle(TableCell* cell);
  /// Takes cell over at column (at the end when the row is shorter).
  void InsertCell(TableCell* cell, unsigned long column);
  /// The cell at column, or null.
  TableCell* GetCellAt(unsigned long column);
  const TableCell* GetCellAt(unsigned long column) const;
  /// Places the title and the cells in the columns.
  void Refresh();

  Table* m_table;
  TableCell* m_title = nullptr;     ///< owned
  NewFrame* m_rowFrame = nullptr;   ///< owned; a child of the table's contents
  std::vector<TableCell*> m_cells;  ///< in column order; owned through the frame

 private:
  friend class Table;
  /// A row without cells, for a copied table.
  TableRow(Table* table, TableCell* title, bool withCells);
};

class Table : public InterfaceElement {
 public:
  enum TableSortOrder : int32_t { SORT_NONE = 0, SORT_ASCENDING = 1, SORT_DESCENDING = 2 };
  /// The remembered order of one column.
  struct Sorting {
    TableSortOrder m_order = SORT_NONE;
  };

  /// Init, the templates, the sheet's default table style, then Load.
  explicit Table(LuaConfig& state);
  Table(const Table& other);
  Table& operator=(const Table& other);
  ~Table() override;

  InterfaceElement* clone() const override { return new Table(*this); }
  void Load(LuaConfig& state);

  /// Takes title over as column index (beyond the count: at the end).
  void InsertCol(unsigned long index, TableCell* title);
  /// Takes row over at index (beyond the count: at the end); returns it.
  TableRow* InsertRow(TableRow* row, unsigned long index, bool refresh);
  /// Lays out the titles, rows and cells; the rows scroll back to the top.
  void Refresh();
  void OnResize(int oldWidth, int oldHeight) override;
  void OnUpdate(unsigned long) override {}

  /// False for an index not below the row count; true at once for the selected row.
  bool SelectRow(unsigned long index);
  static void OnRowClicked(InterfaceElement* frame, int x, int y, unsigned long buttons);
  TableRow* GetSelectedRow();
  TableRow* GetRow(unsigned long index);
  unsigned long GetRowCount() const { return static_cast<unsigned long>(m_rows.size()); }
  bool IsEmpty() const { return m_rows.empty(); }
  unsigned long GetColCount() const { return static_cast<unsigned long>(m_columns.size()); }
  /// Where column starts within a row.
  long GetColPosition(unsigned long column) const;
  /// Deletes the rows; the columns stay.
  void ClearTable();

  /// Sorts by the texts of column's "lblDefaultCell" labels (character codes, case counts);
  /// SORT_NONE reverses the column's last order (ascending when it has none). Equal texts come
  /// out reversed ascending and kept descending. The selected row stays selected.
  void SortByColAlphabetically(unsigned long column, TableSortOrder order);
  void SetSortOrder(unsigned long column, TableSortOrder order);
  TableSortOrder GetSortOrder(unsigned long column) const;

  std::vector<TableRow*> m_rows;  ///< owned, in display order
  std::vector<TableCell*> m_columns;  ///< owned through the tree
  std::vector<long> m_rowHeights;
  std::vector<long> m_colWidths;
  std::vector<std::unique_ptr<Sorting>> m_sortings;  ///< null for a column never sorted
  long m_defaultRowHeight = 10;
  long m_defaultColWidth = 50;
  long m_titleHeight = 10;
  long m_titleWidth = 50;
  bool m_showRowTitles = true;
  bool m_showColumnTitles = true;
  Vector_2i m_cellPadding;
  Vector_2i m_cellSpacing;
  TableCell* m_defaultCell = nullptr;  ///< owned
  TableCell* m_defaultRowTitleCell = nullptr;  ///< owned
  TableCell* m_defaultColTitleCell = nullptr;  ///< owned
  long m_headerSpacing = 0;
  ScrollView* m_contents = nullptr;  ///< a child
  unsigned long m_selectedRow = static_cast<unsigned long>(-1);
  Color_4b m_selectedRowColor{0, 0, 0, 0};
  Color_4b m_defaultRowColor{0, 0, 0, 0};

 private:
  void Init();
  /// The templates as empty cells without table.
  void makeTemplates();
  /// The rows, the column titles, the sortings and the contents go.
  void clearAll();
  void loadRows(LuaConfig& state);
  /// Replaces template by the cell the table key describes, when there is one.
  void loadTemplate(LuaConfig& state, const char* key, TableCell*& cell);
  long rowTop(size_t index) const;
};

}  // namespace UI
