/*
 * Selection and removal both go through the group element, so an item without a group only keeps
 * its own flag.
 */
#include "ui/elements/radioitem.h"

#include "ui/elements/element.h"

namespace UI {

RadioItem::RadioItem(InterfaceElement* group, bool selected) : m_group(group) { RadioItem::SetSelected(selected); }

RadioItem::~RadioItem() {
  if (m_group != nullptr) m_group->RemoveRadioItem(this);
}

void RadioItem::SetSelected(bool selected) {
  if (m_group != nullptr && selected) m_group->UnselectAllRadioItems();
  m_selected = selected;
}

}  // namespace UI
