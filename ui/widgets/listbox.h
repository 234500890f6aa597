#pragma once
// UI::ListBoxItem, UI::TextListBoxItem ("ListBoxItem", "TextListBoxItem"): the rows of list
// boxes, text buttons that know their list and index and ask it to select them: on the click in
// single selection, on every release over them in multiple selection. A selected item keeps its
// pressed look under the mouse. UI::TouchListBoxItem adds a guard cleared every update.
//
// UI::NewListBox ("ListBox"): a column of items in an inner frame with a vertical scroll bar,
// single or multiple selection, an optional cap that drops the oldest item, and an option to
// follow the bottom as items are added. It owns its items; m_selectedIndex always names a
// selected item of the list or is -1.
//
// Main thread only. Nothing here fails: a numbered entry that is not a table is skipped.

#include <vector>

#include "ui/elements/frame.h"
#include "ui/widgets/scrollbar.h"
#include "ui/widgets/textbutton.h"

namespace UI {

class NewListBox;

class ListBoxItem : public TextButton {
 public:
  /// Named "noname" unless the description names it; not a toggle unless it says "toggleButton".
  explicit ListBoxItem(LuaConfig& state);
  /// A toggle text button named name, without parent.
  explicit ListBoxItem(const char* name);
  ListBoxItem(const ListBoxItem& other);
  /// The text button, then the item fields; the click handlers stay.
  ListBoxItem& operator=(const ListBoxItem& other);
  ~ListBoxItem() override = default;

  InterfaceElement* clone() const override { return new ListBoxItem(*this); }
  /// An item that is not selectable is never selected; tells nobody.
  void SetSelected(bool selected);
  void OnMouseReleased(const Vector_2i& position, const MouseButton& button) override;
  /// The click handlers with the item (no toggling, no sound), then the selection.
  void OnMouseClicked(const Vector_2i& position, const MouseButton& button) override;
  void OnMouseEnter(const Vector_2i& position, const MouseButton& button) override;
  void OnMouseExit(const Vector_2i& position, const MouseButton& button) override;

  bool m_selected = false;
  bool m_selectable = true;
  int32_t m_index = -1;
  NewListBox* m_listBox = nullptr;  ///< not owned

 protected:
  /// name, toggle, then "selectable", "selected" and the text button's description.
  ListBoxItem(LuaConfig& state, const char* name, bool toggle);
  ListBoxItem() = default;
};

class TextListBoxItem : public ListBoxItem {
 public:
  /// A toggle with an empty name, then the description.
  explicit TextListBoxItem(LuaConfig& state) : ListBoxItem(state, "", true) {}
  /// A toggle named name; the text is set afterwards by whoever makes it.
  TextListBoxItem(const char* name, const wchar_t* text);
  TextListBoxItem(const TextListBoxItem& other);
  TextListBoxItem& operator=(const TextListBoxItem& other) = default;
  InterfaceElement* clone() const override { return new TextListBoxItem(*this); }
};

class TouchListBoxItem : public ListBoxItem {
 public:
  using ListBoxItem::ListBoxItem;
  TouchListBoxItem(const TouchListBoxItem& other) = default;
  InterfaceElement* clone() const override { return new TouchListBoxItem(*this); }
  /// Clears m_touched, then the button's update.
  void OnUpdate(unsigned long milliseconds) override;

  bool m_touched = false;  ///< set by a screen that handled a click of the row this frame
};

class NewListBox : public InterfaceElement {
 public:
  /// Init, Load, then the layout.
  explicit NewListBox(LuaConfig& state);
  /// Named name under parent, Init, then the layout.
  NewListBox(InterfaceElement* parent, const char* name);
  /// Init, then the settings of other (its items are not copied).
  NewListBox(const NewListBox& other);
  NewListBox& operator=(const NewListBox& other);
  ~NewListBox() override = default;

  InterfaceElement* clone() const override { return new NewListBox(*this); }
  void Load(LuaConfig& state);

  /// Takes ownership of item (not null), appended last.
  void InsertListBoxItem(ListBoxItem* item, bool sizeToList);
  /// Hands the item back alive; false when there is none such.
  bool RemoveListBoxItem(unsigned long index);
  bool RemoveListBoxItem(ListBoxItem* item);
  /// Destroys every item.
  void ClearListBox();
  /// Hands every item back alive to whoever still holds them.
  void EmptyListBox();
  ListBoxItem* GetListBoxItem(int index) const;
  ListBoxItem* GetListBoxItemWithCustomData(unsigned long value) const;
  /// Selects index (toggles it in multiple selection) and calls the handlers; an index no item
  /// has deselects all in single selection and calls nothing.
  void SelectItem(int index);
  bool SelectItemWithCustomData(unsigned long value);
  bool SelectItemWithCustomData2(unsigned long value);
  void DeselectAll();
  /// False for an index outside the list.
  bool IsSelected(int index) const;
  void ScrollToSelectedItem();
  Size GetItemSize() const;
  Size GetContentsSize() const { return {m_contents->GetWidth(), m_contents->GetHeight()}; }
  int GetItemCount() const { return m_itemCount; }
  int GetSelectedIndex() const { return m_selectedIndex; }

  void Draw2(const Vector_2i& position, const Rect_i& clip) override;
  /// Children given to a list box land in its frame.
  void AddChildR(InterfaceElement* child) override;
  InterfaceElement* RemoveChildR(InterfaceElement* child) override;
  void CalcAutoSize() override {}
  void ChildMoveNotify() override {}
  /// The scroll range follows the frame's height.
  void ChildResizeNotify() override;
  void OnResize(int oldWidth, int oldHeight) override;

  static void OnScrollVert(InterfaceElement* bar, int position);

  int32_t m_itemCount = 0;
  int32_t m_selectedIndex = -1;
  int32_t m_scrollOffset = 0;
  int32_t m_contentsHeight = 0;
  bool m_hugBottom = false;
  bool m_multiSelect = false;
  int32_t m_scrollBarSpace = 0;
  int32_t m_maxItems = -1;
  std::vector<ListBoxItem*> m_items;
  UIIntSignal m_selectSignal;  ///< (list box, index) when a selection changed
  NewScrollBar* m_sbarVert = nullptr;
  NewFrame* m_contents = nullptr;
  int32_t m_scrollBarWidth = 0;
  int32_t m_itemWidth = 0;
  bool m_leftScroll = false;

 private:
  void Init();
  void layout();
  /// Unlinks the item at index and renumbers the rest; m_selectedIndex follows its item.
  ListBoxItem* takeOut(size_t index);
  /// m_selectedIndex: the last selected item's index, or -1.
  void recountSelection();
  void selectWhere(bool (*match)(const ListBoxItem*, unsigned long), unsigned long value, bool& found);
  /// Laying out: the resizes it makes do not lay out again.
  bool m_layingOut = false;
};

}  // namespace UI
