/*
 * Keeps a list box outside the element tree and lends it to the screen manager as top-level
 * element while it is open. Init makes the parts, then a style and the description overwrite their
 * settings, and replaceList swaps in a described list. A click on the field or its button leads to
 * ShowDropDownListBox; a click on a row reaches DropDownItemClicked through the handler
 * connectItem put on it. The static ms_focusedDropDownListBox ties these together, and it must be
 * cleared along with the manager's element before the list it stands for is destroyed.
 */
#include "ui/widgets/dropdown.h"

#include <algorithm>

#include "lua/luaconfig.h"
#include "ui/elements/stylesheet.h"
#include "ui/screens/screenmanager.h"
#include "ui/widgets/widgetsound.h"

namespace UI {

namespace {

constexpr unsigned long kDropdownNameCapacity = 256;

// The search keeps a row from holding the handler twice when an item already connected is inserted
// again.
void connectItem(ListBoxItem* item) {
  auto& signal = item->m_mouseClickedSignal;
  if (std::find(signal.begin(), signal.end(), &NewDropDownListBox::DropDownItemClicked) == signal.end())
    signal.push_back(&NewDropDownListBox::DropDownItemClicked);
}

void disconnectItem(ListBoxItem* item) {
  auto& signal = item->m_mouseClickedSignal;
  signal.erase(std::remove(signal.begin(), signal.end(), &NewDropDownListBox::DropDownItemClicked), signal.end());
}

}  // namespace

NewDropDownListBox* NewDropDownListBox::ms_focusedDropDownListBox = nullptr;

NewDropDownListBox::NewDropDownListBox() = default;

NewDropDownListBox::NewDropDownListBox(LuaConfig& state) {
  Init();
  Load(state);
}

NewDropDownListBox::~NewDropDownListBox() {
  // The manager still points at an open list, so it must let go before the list is destroyed.
  if (ms_focusedDropDownListBox == this) closeOpen();
  Destroy(m_listBox);
}

void NewDropDownListBox::Init() {
  // Without a parent the list is not drawn inside the field, and its screen has to be set by hand.
  m_listBox = new NewListBox(nullptr, "m_listBox");
  m_listBox->SetParentNewUIScreen(m_parentScreen);
  m_listBox->Resize(200, 24);
  m_dropDownButton = new NewButton(this, "m_dropDownButton");
  m_dropDownButton->Move(m_listBox->GetItemSize().width, 0);
  m_dropDownButton->Resize(24, 24);
  // Connected once, here: assigning button settings later leaves m_clickSignal alone, so the
  // handler survives styles and descriptions.
  m_dropDownButton->m_clickSignal.push_back(DropDownButtonClicked);
  Resize(m_listBox->GetWidth(), m_dropDownButton->GetHeight());
}

InterfaceElement* NewDropDownListBox::clone() const {
  auto* copy = new NewDropDownListBox();
  // copySettings assigns into the list and the button, so both must exist first. The rows are not
  // copied; the clone starts with an empty list.
  copy->Init();
  copy->copySettings(*this);
  return copy;
}

void NewDropDownListBox::copySettings(const NewDropDownListBox& other) {
  CopyNoChildren(other);
  m_minItemsToShow = other.m_minItemsToShow;
  m_maxItemsToShow = other.m_maxItemsToShow;
  const std::string buttonName = m_dropDownButton->m_name;
  *m_dropDownButton = *other.m_dropDownButton;
  m_dropDownButton->m_name = buttonName;
  *m_listBox = *other.m_listBox;
  m_soundOnShowDrop = other.m_soundOnShowDrop;
  m_soundOnHideDrop = other.m_soundOnHideDrop;
}

// Takes fresh over and destroys the old list with its rows, closing it first if it is open.
// Handlers on the old list's m_selectSignal go with it. The rows of fresh were added by its own
// Load, past InsertListBoxItem, so they are connected here.
void NewDropDownListBox::replaceList(NewListBox* fresh) {
  if (ms_focusedDropDownListBox == this) closeOpen();
  Destroy(m_listBox);
  m_listBox = fresh;
  m_listBox->SetParentNewUIScreen(m_parentScreen);
  for (ListBoxItem* item : m_listBox->m_items)
    if (item != nullptr) connectItem(item);
}

void NewDropDownListBox::Load(LuaConfig& state) {
  char name[kDropdownNameCapacity];
  if (StyleSheet* sheet = StyleSheet::Current()) {
    // A named style that is missing gives none, unlike the default.
    const NewDropDownListBox* style =
        state.GetString("listBoxStyle", name, sizeof name)
            ? sheet->FindDropDownListBoxStyle(state, name)
            : static_cast<const NewDropDownListBox*>(sheet->DefaultStyle(StyleSheet::kDropDownListBox));
    if (style != nullptr) copySettings(*style);
  }
  // Read after the style, so that the description's own values win.
  LoadNoChildren(state);
  if (state.GetType("ListBox") == LuaConfig::LT_TABLE) {
    state.PushTable("ListBox");
    auto* list = new NewListBox(state);
    state.PopTable();
    replaceList(list);
  }
  int selected = 0;
  // Must follow the list replacement: the index, counted from 0, is meant for the rows of the
  // described list.
  if (state.GetInt("selected", selected)) SelectItem(selected);
  state.GetInt("minItemsToShow", m_minItemsToShow);
  state.GetInt("maxItemsToShow", m_maxItemsToShow);
  state.GetString("soundOnShowDrop", m_soundOnShowDrop);
  state.GetString("soundOnHideDrop", m_soundOnHideDrop);
  if (state.GetType("Button") == LuaConfig::LT_TABLE) {
    state.PushTable("Button");
    NewButton button(state);
    state.PopTable();
    const std::string buttonName = m_dropDownButton->m_name;
    *m_dropDownButton = button;
    // The assignment brought the temporary button's name along; the part keeps its own.
    m_dropDownButton->m_name = buttonName;
    m_dropDownButton->Move(m_listBox->GetItemSize().width, 0);
  }
}

// ---- opening and closing ------------------------------------------------------------------------

void NewDropDownListBox::closeOpen() {
  ms_focusedDropDownListBox = nullptr;
  if (NewUIScreenManager* manager = NewUIScreenManager::i()) manager->SetTopLevelElement(nullptr);
}

void NewDropDownListBox::ShowDropDownListBox() {
  m_listBox->SetParentNewUIScreen(m_parentScreen);
  ms_focusedDropDownListBox = this;
  if (NewUIScreenManager* manager = NewUIScreenManager::i()) manager->SetTopLevelElement(m_listBox);
  // Every row is taken to be as high as the first. With rows of 20, a margin of 2 and limits 0 and
  // 10, 3 items give 60 + 4 = 64 and 15 items give 200 + 4 = 204, the rest being scrolled to. An
  // empty list has row height 0, so only the margins remain, whatever the minimum.
  const int count = m_listBox->GetItemCount();
  const int itemHeight = m_listBox->GetItemSize().height;
  int shown = count * itemHeight;
  if (count < m_minItemsToShow)
    shown = m_minItemsToShow * itemHeight;
  else if (count > m_maxItemsToShow)
    shown = m_maxItemsToShow * itemHeight;
  m_listBox->Resize(m_listBox->GetWidth(), shown + 2 * m_listBox->m_marginHeight);
  m_listBox->m_sbarVert->m_visible = m_listBox->m_sbarVert->GetMinScrollBarSize() < shown;
  // The list has no parent to be placed against, so it takes the field's absolute position.
  const Vector_2i corner = GetAbsolutePosition();
  m_listBox->Move(corner.x, corner.y + m_size.height);
  PlayWidgetSound(m_soundOnShowDrop);
  // Comes after the resize, because the scroll range depends on the list's height.
  m_listBox->ScrollToSelectedItem();
}

void NewDropDownListBox::HideDropDownListBox() {
  // closeOpen forgets whichever drop-down is open, so the callers here reach this method through
  // ms_focusedDropDownListBox.
  PlayWidgetSound(m_soundOnHideDrop);
  closeOpen();
}

bool NewDropDownListBox::CloseIfOpenList(InterfaceElement* list) {
  NewDropDownListBox* open = ms_focusedDropDownListBox;
  if (open == nullptr || open->m_listBox != list) return false;
  open->HideDropDownListBox();
  return true;
}

void NewDropDownListBox::DropDownButtonClicked(InterfaceElement* button) {
  if (auto* dropDown = button != nullptr ? dynamic_cast<NewDropDownListBox*>(button->m_parent) : nullptr)
    dropDown->ShowDropDownListBox();
}

void NewDropDownListBox::DropDownItemClicked(InterfaceElement*, int, int, unsigned long) {
  // The item has made the selection and the list's handlers have run.
  if (ms_focusedDropDownListBox != nullptr) ms_focusedDropDownListBox->HideDropDownListBox();
}

// ---- items --------------------------------------------------------------------------------------

void NewDropDownListBox::InsertListBoxItem(ListBoxItem* item, bool sizeToList) {
  if (item == nullptr) return;
  connectItem(item);
  m_listBox->InsertListBoxItem(item, sizeToList);
}

bool NewDropDownListBox::RemoveListBoxItem(ListBoxItem* item) {
  if (!m_listBox->RemoveListBoxItem(item)) return false;
  // The item lives on with the caller, and a click on it must no longer close a drop-down.
  disconnectItem(item);
  return true;
}

void NewDropDownListBox::ClearListBox() { m_listBox->ClearListBox(); }

void NewDropDownListBox::EmptyListBox() {
  // Done before the list is emptied, while m_items still names the rows.
  for (ListBoxItem* item : m_listBox->m_items)
    if (item != nullptr) disconnectItem(item);
  m_listBox->EmptyListBox();
}

void NewDropDownListBox::SelectItem(int index) {
  // The list is not in the tree, so it is given the field's screen before its selection handlers
  // run.
  m_listBox->SetParentNewUIScreen(m_parentScreen);
  m_listBox->SelectItem(index);
}

bool NewDropDownListBox::SelectItemWithCustomData(unsigned long value) {
  m_listBox->SetParentNewUIScreen(m_parentScreen);
  return m_listBox->SelectItemWithCustomData(value);
}

bool NewDropDownListBox::SelectItemWithCustomData2(unsigned long value) {
  m_listBox->SetParentNewUIScreen(m_parentScreen);
  return m_listBox->SelectItemWithCustomData2(value);
}

// ---- events and drawing -------------------------------------------------------------------------

void NewDropDownListBox::Draw2(const Vector_2i& position, const Rect_i& clip) {
  InterfaceElement::Draw2(position, clip);
  if (!m_visible) return;
  ListBoxItem* item = m_listBox->GetListBoxItem(m_listBox->m_selectedIndex);
  if (item == nullptr) return;
  // Drawn like the drop-down for this drawing only: the item stays as it is in the list.
  const bool enabled = item->m_enabled;
  // Writing the field directly raises no OnEnable on the row.
  item->m_enabled = m_enabled;
  item->Draw2(position, clip);
  item->m_enabled = enabled;
}

void NewDropDownListBox::OnMouseClicked(const Vector_2i&, const MouseButton&) { ShowDropDownListBox(); }

void NewDropDownListBox::OnResize(int, int) {
  // Both parts are null until Init has made them. Afterwards a field 200 wide puts a 24 wide
  // button at x = 176; the list's height is left to ShowDropDownListBox.
  if (m_listBox == nullptr || m_dropDownButton == nullptr) return;
  m_listBox->Resize(m_size.width, m_listBox->GetHeight());
  m_dropDownButton->Move(m_size.width - m_dropDownButton->GetWidth(), 0);
}

void NewDropDownListBox::OnEnable(bool enabled) {
  if (m_dropDownButton != nullptr) m_dropDownButton->SetEnabled(enabled);
}

}  // namespace UI
