/*
 * Lets rows ask their list for selection, and lets the list answer by setting the rows' states,
 * recounting m_selectedIndex and calling m_selectSignal. Rows are held twice, in m_items for order
 * and index and as children of the frame m_contents, so insertion and removal change both. When
 * the frame's size changes, ChildResizeNotify adapts the scroll bar's range; when the bar moves,
 * OnScrollVert stores the offset and layout shifts the frame. Init must have made frame and bar
 * before anything is loaded, copied or laid out, and each m_index must equal the row's position in
 * m_items.
 */
#include "ui/widgets/listbox.h"

#include <algorithm>
#include <cstring>

#include "core/debug.h"
#include "lua/luaconfig.h"
#include "lua/luatable.h"
#include "ui/elements/stylesheet.h"
#include "ui/render/sharedgraphic.h"

namespace UI {

namespace {

constexpr unsigned long kListboxNameCapacity = 256;

}  // namespace

// ---- UI::ListBoxItem -----------------------------------------------------------------------------

ListBoxItem::ListBoxItem(LuaConfig& state) : ListBoxItem(state, "noname", false) {}

ListBoxItem::ListBoxItem(LuaConfig& state, const char* name, bool toggle) {
  // Name and toggle are set before TextButton::Load, so the description can still replace them.
  m_name = name;
  m_toggleButton = toggle;
  state.GetBool("selectable", m_selectable);
  bool selected = false;
  if (state.GetBool("selected", selected)) {
    // Needs "selectable" to be read already: a row described as selected but not selectable ends
    // up unselected.
    m_selected = selected && m_selectable;
    SetPressed(m_selected);
  }
  TextButton::Load(state);
}

ListBoxItem::ListBoxItem(const char* name) : TextButton(nullptr, name) { m_toggleButton = true; }

ListBoxItem::ListBoxItem(const ListBoxItem& other) : TextButton() { *this = other; }

ListBoxItem& ListBoxItem::operator=(const ListBoxItem& other) {
  if (this == &other) return *this;
  TextButton::operator=(other);
  m_selected = other.m_selected;
  m_selectable = other.m_selectable;
  // Index and list are copied as well, so a copy names the original's place until
  // InsertListBoxItem gives it its own.
  m_index = other.m_index;
  m_listBox = other.m_listBox;
  return *this;
}

void ListBoxItem::SetSelected(bool selected) {
  m_selected = selected && m_selectable;
  SetPressed(m_selected);
}

void ListBoxItem::OnMouseReleased(const Vector_2i& position, const MouseButton& button) {
  NewButton::OnMouseReleased(position, button);
  // Multiple selection acts on the release and single selection on the click, never both.
  // SelectItem toggles in multiple selection, so a second call for the same click would undo the
  // first.
  if (m_listBox != nullptr && m_listBox->m_multiSelect && m_selectable) m_listBox->SelectItem(m_index);
}

void ListBoxItem::OnMouseClicked(const Vector_2i&, const MouseButton&) {
  // Looping over a copy lets a handler add or remove handlers. A handler may also take the row out
  // of its list, which leaves m_listBox null and skips the selection, but it must not destroy the
  // row, whose fields are read afterwards.
  const UISignal handlers = m_clickSignal;
  for (auto handler : handlers) handler(this);
  if (m_listBox != nullptr && !m_listBox->m_multiSelect && m_selectable) m_listBox->SelectItem(m_index);
}

void ListBoxItem::OnMouseEnter(const Vector_2i& position, const MouseButton& button) {
  if (m_selectable && m_selected) return;
  NewButton::OnMouseEnter(position, button);
}

void ListBoxItem::OnMouseExit(const Vector_2i& position, const MouseButton& button) {
  if (m_selectable && m_selected) return;
  NewButton::OnMouseExit(position, button);
}

TextListBoxItem::TextListBoxItem(const char* name, const wchar_t*) : ListBoxItem(name) {}

TextListBoxItem::TextListBoxItem(const TextListBoxItem& other) : ListBoxItem(other) {}

void TouchListBoxItem::OnUpdate(unsigned long milliseconds) {
  m_touched = false;
  NewButton::OnUpdate(milliseconds);
}

// ---- UI::NewListBox ------------------------------------------------------------------------------

NewListBox::NewListBox(LuaConfig& state) {
  // Load writes into the frame and the scroll bar, so Init comes first. The layout comes last
  // because the description can change the margins and the bar's side.
  Init();
  Load(state);
  layout();
}

NewListBox::NewListBox(InterfaceElement* parent, const char* name) : InterfaceElement(parent, name) {
  Init();
  layout();
}

NewListBox::NewListBox(const NewListBox& other) : InterfaceElement() {
  // Gives the copy a frame and a bar of its own; the assignment only fills existing parts.
  Init();
  *this = other;
}

void NewListBox::Init() {
  // The parts are the list box's own children: its AddChildR hands others to the frame.
  m_contents = new NewFrame(nullptr, "m_contents");
  InterfaceElement::AddChildR(m_contents);
  // The frame stacks the rows and grows with them, and its height is what ChildResizeNotify turns
  // into the scroll range.
  m_contents->SetAutoSize(true);
  m_contents->SetAutoArrange(true);
  m_sbarVert = new NewScrollBar(nullptr, "m_sbarVert");
  InterfaceElement::AddChildR(m_sbarVert);
  m_sbarVert->SetOrientation(eVertical);
  m_sbarVert->m_scrollSignal.push_back(OnScrollVert);
  m_scrollBarWidth = m_sbarVert->GetScrollButtonWidth();
  m_scrollOffset = 0;
  m_selectedIndex = -1;
}

NewListBox& NewListBox::operator=(const NewListBox& other) {
  if (this == &other) return *this;
  CopyNoChildren(other);
  m_itemCount = other.m_itemCount;
  m_selectedIndex = other.m_selectedIndex;
  m_scrollOffset = other.m_scrollOffset;
  m_contentsHeight = other.m_contentsHeight;
  m_scrollBarWidth = other.m_scrollBarWidth;
  m_itemWidth = other.m_itemWidth;
  m_leftScroll = other.m_leftScroll;
  m_hugBottom = other.m_hugBottom;
  m_multiSelect = other.m_multiSelect;
  m_maxItems = other.m_maxItems;
  // The items are not copied: the counts describe the items this list holds.
  m_itemCount = static_cast<int32_t>(m_items.size());
  // Replaces the index copied from other, which counted rows this list does not hold.
  recountSelection();
  *m_sbarVert = *other.m_sbarVert;
  const std::string given = m_contents->m_name;
  // Copying without children leaves this list's own rows in the frame.
  m_contents->CopyNoChildren(*other.m_contents);
  m_contents->m_name = given;
  m_scrollBarSpace = other.m_scrollBarSpace;
  m_contents->m_marginWidth = m_scrollBarSpace;
  m_contents->Move(-m_scrollBarSpace, m_contents->GetPosition().y);
  layout();
  return *this;
}

void NewListBox::Load(LuaConfig& state) {
  char name[kListboxNameCapacity];
  if (StyleSheet* sheet = StyleSheet::Current()) {
    const NewListBox* style = nullptr;
    if (state.GetString("listBoxStyle", name, sizeof name)) style = sheet->FindListBoxStyle(state, name);
    // A named style that is not found falls back to the default one here. Either is assigned
    // before the description is read, so the description wins.
    if (style == nullptr) style = static_cast<const NewListBox*>(sheet->DefaultStyle(StyleSheet::kListBox));
    if (style != nullptr) *this = *style;
  }
  state.GetBool("leftScroll", m_leftScroll);
  state.GetBool("hugBottom", m_hugBottom);
  state.GetBool("multiSelect", m_multiSelect);
  LoadNoChildren(state);
  if (state.GetType("ScrollBar") == LuaConfig::LT_TABLE) {
    state.PushTable("ScrollBar");
    NewScrollBar bar(state);
    state.PopTable();
    *m_sbarVert = bar;
  }
  int value = 0;
  if (state.GetInt("scrollBarSpace", value)) {
    m_scrollBarSpace = value;
    // The frame moves left by the value and gets the same margin: with 6 it stands at x = -6 with
    // a margin of 6, so the two offset each other.
    m_contents->m_marginWidth = value;
    m_contents->Move(-value, m_contents->GetPosition().y);
  }
  state.GetInt("maxItems", m_maxItems);
  if (state.GetType("ContentsBackgroundGraphic") == LuaConfig::LT_TABLE) {
    m_contents->m_backgroundRepeat = m_backgroundRepeat;
    state.PushTable("ContentsBackgroundGraphic");
    m_contents->SetBackgroundGraphic(SharedGraphicFactory::Instance()->Create(state));
    state.PopTable();
  }
  LoadColor(state, "contentsBorderColor", m_contents->m_borderColor);
  state.GetInt("contentsBorderWidth", m_contents->m_borderWidth);
  state.GetInt("contentsOuterBorderWidth", m_contents->m_outerBorderWidth);

  // Runs after the list's own settings, since "resizeToListBox" uses its width and "maxItems" may
  // already drop rows. Rows keep the order of the table; an entry without a type or with another
  // type adds nothing.
  LuaForEachNumberedTable(state, [&](int) {
    bool resize = false;
    state.GetBool("resizeToListBox", resize);
    char type[kListboxNameCapacity];
    if (!state.GetString("type", type, sizeof type)) return;
    if (std::strcmp(type, "ListBoxItem") == 0)
      InsertListBoxItem(new ListBoxItem(state), resize);
    else if (std::strcmp(type, "TextListBoxItem") == 0)
      InsertListBoxItem(new TextListBoxItem(state), resize);
    else if (std::strcmp(type, "Line") == 0)
      AddLine(Line(state));
  });
  // Needs the rows to be there. The presence of the key decides, not its value: the first row is
  // selected.
  if (state.GetType("selected") != LuaConfig::LT_NIL) SelectItem(0);
}

// ---- items -----------------------------------------------------------------------------------------

ListBoxItem* NewListBox::takeOut(size_t index) {
  // Unlinks the row without destroying it; the caller owns it from here. With rows 0 to 4 and 3
  // selected, taking out 1 renumbers 2, 3 and 4 to 1, 2 and 3, and m_selectedIndex becomes 2.
  ListBoxItem* item = m_items[index];
  m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(index));
  m_contents->InterfaceElement::RemoveChildR(item);
  item->m_listBox = nullptr;
  item->m_index = -1;
  m_itemCount = static_cast<int32_t>(m_items.size());
  for (size_t i = 0; i < m_items.size(); ++i) {
    if (m_items[i] == nullptr) {
      dbWarningfAux(0, "null item found in list box");
      continue;
    }
    m_items[i]->m_index = static_cast<int32_t>(i);
  }
  // The index follows its item, or goes with it.
  if (m_selectedIndex == static_cast<int32_t>(index))
    m_selectedIndex = -1;
  else if (m_selectedIndex > static_cast<int32_t>(index))
    --m_selectedIndex;
  return item;
}

void NewListBox::InsertListBoxItem(ListBoxItem* item, bool sizeToList) {
  if (item == nullptr) return;
  if (sizeToList)
    item->Resize(m_size.width - m_sbarVert->GetWidth() - 2 * m_marginWidth - m_scrollBarSpace, item->GetHeight());
  // A cap of -1 means none. With a cap of 3 and rows a, b, c, adding d takes out a, b and c become
  // 0 and 1, and d gets index 2. The check for an empty list keeps a cap of 0 from taking a row
  // that is not there.
  if (m_maxItems != -1 && m_itemCount >= m_maxItems && !m_items.empty()) {
    const bool wasSelected = m_items.front()->m_selected;
    ListBoxItem* first = takeOut(0);
    // A selected row that is dropped passes the selection on to the new first row. The old row is
    // destroyed only after the selection handlers have run.
    if (wasSelected && !m_items.empty()) SelectItem(0);
    Destroy(first);
  }
  m_itemWidth = item->GetWidth();
  m_items.push_back(item);
  item->m_listBox = this;
  int minimum = 0, maximum = 0;
  m_sbarVert->GetRange(minimum, maximum);
  // Has to be read before the row is added, because the new row extends the range. An empty list
  // has position 0 and maximum 0, so it counts as being at its end and starts out following.
  const bool atEnd = m_sbarVert->GetScrollPosition() == maximum;
  // The whole row reacts as one element.
  for (InterfaceElement* child : item->m_children) child->SetGiveParentMouseInputRecursive(true);
  // m_itemCount still holds the count without this row, which is its position: 3 rows before it
  // give index 3.
  item->m_index = m_itemCount;
  AddChildR(item);
  m_itemCount = static_cast<int32_t>(m_items.size());
  m_contentsHeight = m_itemCount * item->GetHeight();
  CalcAutoSize();
  if (m_hugBottom && atEnd) {
    // The maximum is fetched again because the one above dates from before the row was added.
    m_sbarVert->GetRange(minimum, maximum);
    m_scrollOffset = maximum;
    m_sbarVert->SetScrollPosition(maximum);
  }
}

bool NewListBox::RemoveListBoxItem(unsigned long index) {
  if (index >= m_items.size()) return false;
  // The returned pointer is dropped, so a caller who wants the row must fetch it with
  // GetListBoxItem beforehand; nothing else will destroy it.
  takeOut(index);
  return true;
}

bool NewListBox::RemoveListBoxItem(ListBoxItem* item) {
  const auto it = std::find(m_items.begin(), m_items.end(), item);
  if (item == nullptr || it == m_items.end()) return false;
  takeOut(static_cast<size_t>(it - m_items.begin()));
  return true;
}

void NewListBox::ClearListBox() {
  // The pointers are forgotten before the rows are destroyed, so nothing called meanwhile finds a
  // dead row. The frame's other children, such as those given to AddChildR, are destroyed too.
  m_items.clear();
  m_selectedIndex = -1;
  m_itemCount = 0;
  m_contents->DestroyAllChildren();
}

void NewListBox::EmptyListBox() {
  for (ListBoxItem* item : m_items) {
    if (item == nullptr) continue;
    // The rows outlive the list's hold on them, so their links are cut; a later click on one then
    // selects nothing here.
    item->m_listBox = nullptr;
    item->m_index = -1;
  }
  m_items.clear();
  m_selectedIndex = -1;
  m_itemCount = 0;
  m_contents->RemoveAllChildren();
  m_contents->CalcAutoSize();
}

ListBoxItem* NewListBox::GetListBoxItem(int index) const {
  if (index < 0 || index >= static_cast<int>(m_items.size())) return nullptr;
  return m_items[static_cast<size_t>(index)];
}

// The stored value is first cut to 32 bits unsigned, so a stored -1 is found as 4294967295
// whatever the width of unsigned long.
ListBoxItem* NewListBox::GetListBoxItemWithCustomData(unsigned long value) const {
  for (ListBoxItem* item : m_items)
    if (item != nullptr && static_cast<unsigned long>(static_cast<uint32_t>(item->m_customData)) == value) return item;
  return nullptr;
}

// ---- selection --------------------------------------------------------------------------------------

void NewListBox::recountSelection() {
  // In multiple selection the last selected row wins: with 1 and 4 selected the result is 4.
  m_selectedIndex = -1;
  for (const ListBoxItem* item : m_items)
    if (item != nullptr && item->m_selected) m_selectedIndex = item->m_index;
}

void NewListBox::SelectItem(int index) {
  bool found = false;
  for (ListBoxItem* item : m_items) {
    if (item == nullptr) continue;
    if (item->m_index == index) {
      found = true;
      // In multiple selection a second call for the same row deselects it and leaves the others
      // alone. In single selection a selected row stays selected, and the handlers are called
      // again.
      if (item->m_selected && m_multiSelect) {
        item->SetSelected(false);
      } else {
        item->SetSelected(true);
      }
    } else if (!m_multiSelect) {
      item->SetSelected(false);
    }
  }
  // An item that refuses selection is not named as selected.
  recountSelection();
  if (!found) return;
  // A copy, so handlers may change the signal. They hear of any index that was found, even when
  // the row was deselected or refused the selection.
  const UIIntSignal handlers = m_selectSignal;
  for (auto handler : handlers) handler(this, index);
}

void NewListBox::selectWhere(bool (*match)(const ListBoxItem*, unsigned long), unsigned long value, bool& found) {
  found = false;
  for (const ListBoxItem* item : m_items) {
    if (item != nullptr && match(item, value)) {
      found = true;
      SelectItem(item->m_index);
      // Leaving at once is required: the handlers SelectItem calls may have changed m_items, which
      // this loop walks. Only the first match is selected.
      return;
    }
  }
}

// Returns whether a row matched, not whether it is selected now: a match may refuse selection, or
// be toggled off in multiple selection.
bool NewListBox::SelectItemWithCustomData(unsigned long value) {
  bool found = false;
  selectWhere([](const ListBoxItem* item, unsigned long v) { return static_cast<uint32_t>(item->m_customData) == v; },
              value, found);
  return found;
}

bool NewListBox::SelectItemWithCustomData2(unsigned long value) {
  bool found = false;
  selectWhere([](const ListBoxItem* item, unsigned long v) { return static_cast<uint32_t>(item->m_customData2) == v; },
              value, found);
  return found;
}

// Calls no selection handlers.
void NewListBox::DeselectAll() {
  for (ListBoxItem* item : m_items)
    if (item != nullptr) item->SetSelected(false);
  m_selectedIndex = -1;
}

bool NewListBox::IsSelected(int index) const {
  const ListBoxItem* item = GetListBoxItem(index);
  return item != nullptr && item->m_selected;
}

void NewListBox::ScrollToSelectedItem() {
  const ListBoxItem* item = GetListBoxItem(m_selectedIndex);
  // The row's y in the frame is the offset that brings it to the top: a row at 60 needs the frame
  // at -60. Without a selection the list goes back to its start.
  m_sbarVert->SetScrollPosition(item != nullptr ? item->GetPosition().y : 0);
}

Size NewListBox::GetItemSize() const {
  // A list 200 wide with margin 2, no extra space and scroll buttons 16 wide leaves 200 - 4 - 16 =
  // 180. The height is the first row's, or 0 without rows.
  return {m_size.width - 2 * m_marginWidth - m_scrollBarSpace - m_sbarVert->GetScrollButtonWidth(),
          m_items.empty() || m_items.front() == nullptr ? 0 : m_items.front()->GetHeight()};
}

// ---- layout -----------------------------------------------------------------------------------------

void NewListBox::layout() {
  // Moving and resizing the parts can lead back here through notifications; the flag ends that
  // recursion.
  if (m_layingOut) return;
  m_layingOut = true;
  m_contents->SetAutoArrangeWidth(m_size.width - m_sbarVert->GetWidth() - 2 * m_marginWidth - m_scrollBarSpace);
  if (m_leftScroll) {
    m_sbarVert->Move(0, 0);
    m_contents->Move(m_scrollBarWidth + 2 * m_marginWidth, -m_scrollOffset);
  } else {
    // With width 200, bar 16 and margin 2 the bar stands at 180; on the left it stands at 0 and
    // the frame starts at 20. In both cases the frame's y is the negated offset, which is what
    // scrolls the rows.
    m_sbarVert->Move(m_size.width - m_scrollBarWidth - 2 * m_marginWidth, 0);
    m_contents->Move(-m_scrollBarSpace, -m_scrollOffset);
  }
  m_sbarVert->Resize(m_sbarVert->GetWidth(), m_size.height - 2 * m_marginHeight);
  m_layingOut = false;
}

void NewListBox::Draw2(const Vector_2i& position, const Rect_i& clip) { InterfaceElement::Draw2(position, clip); }

void NewListBox::AddChildR(InterfaceElement* child) {
  if (m_contents != nullptr)
    m_contents->AddChildR(child);
  else
    InterfaceElement::AddChildR(child);
}

InterfaceElement* NewListBox::RemoveChildR(InterfaceElement* child) {
  if (m_contents != nullptr) return m_contents->RemoveChildR(child);
  return InterfaceElement::RemoveChildR(child);
}

void NewListBox::ChildResizeNotify() {
  // Init adds the frame before the bar exists, so a notification can arrive while a part is still
  // null.
  if (m_contents == nullptr || m_sbarVert == nullptr) return;
  m_contentsHeight = m_contents->GetHeight();
  // The range is what does not fit: a frame 300 high with margin 2 in a list 104 high gives 300 +
  // 4 - 104 = 200. Contents that fit give 0 instead of a negative maximum.
  m_sbarVert->SetRange(0, std::max(0, m_contents->GetHeight() + 2 * m_marginHeight - m_size.height));
}

void NewListBox::OnResize(int, int) {
  if (m_contents == nullptr || m_sbarVert == nullptr) return;
  layout();
  // The visible height changed: so did how far the items can scroll.
  ChildResizeNotify();
}

void NewListBox::OnScrollVert(InterfaceElement* bar, int position) {
  // The bar is a direct child of the list, so its parent is the list to scroll; a bar placed
  // elsewhere is ignored.
  auto* list = bar != nullptr ? dynamic_cast<NewListBox*>(bar->m_parent) : nullptr;
  if (list == nullptr) return;
  list->m_scrollOffset = position;
  list->layout();
}

}  // namespace UI
