#pragma once
// UI::NewDropDownListBox ("DropDownListBox"): the closed choice field. It shows the selected item
// of its list box with a button at its right end; a click on it or the button pops the list up
// just below it as the screen manager's top-level element, sized between "minItemsToShow" and
// "maxItemsToShow" items; a click on an item selects it and closes the list, and so does a
// release outside the open list (the screen manager asks through ScreensUpCalls). At most one
// drop-down is open at a time.
//
// Main thread only. Nothing here fails.

#include <string>

#include "ui/widgets/listbox.h"

namespace UI {

class NewDropDownListBox : public InterfaceElement {
 public:
  /// The parts as Init makes them, then Load.
  explicit NewDropDownListBox(LuaConfig& state);
  NewDropDownListBox(const NewDropDownListBox& other) = delete;
  NewDropDownListBox& operator=(const NewDropDownListBox& other) = delete;
  ~NewDropDownListBox() override;

  InterfaceElement* clone() const override;
  void Load(LuaConfig& state);

  void ShowDropDownListBox();
  void HideDropDownListBox();
  /// Whether this drop-down's list is the open one.
  bool IsShown() const { return ms_focusedDropDownListBox == this; }

  void InsertListBoxItem(ListBoxItem* item, bool sizeToList);
  /// false when the list does not hold item.
  bool RemoveListBoxItem(ListBoxItem* item);
  void ClearListBox();
  void EmptyListBox();
  void SelectItem(int index);
  bool SelectItemWithCustomData(unsigned long value);
  bool SelectItemWithCustomData2(unsigned long value);

  static void DropDownButtonClicked(InterfaceElement* button);
  static void DropDownItemClicked(InterfaceElement* element, int x, int y, unsigned long buttons);
  /// Closes the open drop-down when list is its list; whether it did (the screen manager's
  /// release outside the open list).
  static bool CloseIfOpenList(InterfaceElement* list);

  /// Draws itself, then the selected item in its own rectangle, enabled like the drop-down.
  void Draw2(const Vector_2i& position, const Rect_i& clip) override;
  void OnMouseClicked(const Vector_2i& position, const MouseButton& button) override;
  void OnResize(int oldWidth, int oldHeight) override;
  void OnEnable(bool enabled) override;

  NewListBox* m_listBox = nullptr;        ///< owned, not a child
  NewButton* m_dropDownButton = nullptr;  ///< a child
  int32_t m_minItemsToShow = 0;
  int32_t m_maxItemsToShow = 10;
  std::string m_soundOnShowDrop;
  std::string m_soundOnHideDrop;

  /// The drop-down whose list is open, or null.
  static NewDropDownListBox* ms_focusedDropDownListBox;

 private:
  NewDropDownListBox();
  void Init();
  /// The settings of a style or of the drop-down cloned.
  void copySettings(const NewDropDownListBox& other);
  /// The list replaced by fresh (owned from now on), its items connected to DropDownItemClicked.
  void replaceList(NewListBox* fresh);
  /// Forgets the open list and clears the manager's top-level element.
  static void closeOpen();
};

}  // namespace UI
