#pragma once
// UI::RadioItem: the group bookkeeping of a radio button, its second base. The group is the
// element whose radio-item list holds the item (its parent once added); selecting an item first
// unselects every item of its group, so at most one stays selected. The element keeps the list
// (AddChildR registers, RemoveRadioItem unregisters) and clears the groups of the items still
// listed when it dies. Main thread only.

namespace UI {

class InterfaceElement;

class RadioItem {
 public:
  /// Stores group (may be null), then applies RadioItem::SetSelected (selected).
  RadioItem(InterfaceElement* group, bool selected);
  /// The selection only: a copy joins a group when it is added to an element.
  RadioItem(const RadioItem& other) : m_selected(other.m_selected) {}
  RadioItem& operator=(const RadioItem&) = delete;
  /// Leaves the group's list.
  virtual ~RadioItem();

  /// Selecting unselects every item of the group first (this one included).
  virtual void SetSelected(bool selected);

  bool m_selected = false;
  InterfaceElement* m_group = nullptr;  ///< not owned; null when in no group
};

}  // namespace UI
