/*
 * Supplies the display text of those game events that have one. Each GetString picks a string id,
 * if need be by the record's kind or reason, and describe fetches the text; false means the event
 * has none, and the caller's buffer is left untouched.
 */
#include "game/players/gameevents.h"

#include "core/localizer.h"

namespace {

// The localised description of an event, cut to the caller's capacity.
bool describe(wchar_t* out, uint32_t capacity, int id) {
  // Still true without a buffer, so a caller can ask whether an event has a text.
  if (!out || capacity == 0) return true;
  Localizer::GetString(out, capacity, id);
  return true;
}

}  // namespace

bool GameEvent_BuildUnitComplete::GetString(wchar_t* out, uint32_t capacity) const {
  return describe(out, capacity, 5600);
}

bool GameEvent_BuildSubSystemComplete::GetString(wchar_t* out, uint32_t capacity) const {
  return describe(out, capacity, 5601);
}

bool GameEvent_Research::GetString(wchar_t* out, uint32_t capacity) const {
  // The kind is tested first, so other research events write nothing.
  return m_kind == 2 && describe(out, capacity, 5602);
}

bool GameEvent_PlayerKilled::GetString(wchar_t* out, uint32_t capacity) const { return describe(out, capacity, 5603); }

bool GameEvent_ShipRemoved::GetString(wchar_t* out, uint32_t capacity) const {
  return m_reason == 1 && describe(out, capacity, 5604);
}

bool GameEvent_Combat::GetString(wchar_t* out, uint32_t capacity) const {
  return m_kind == 5 && describe(out, capacity, 5605);
}

bool GameEvent_ResourceCollection::GetString(wchar_t* out, uint32_t capacity) const {
  return m_kind == 2 && describe(out, capacity, 5606);
}

bool GameEvent_PlayerAlliance::GetString(wchar_t* out, uint32_t capacity) const {
  if (m_kind == 1) return describe(out, capacity, 5607);
  return m_kind == 2 && describe(out, capacity, 5608);
}

bool NDGameEvent_Objectives::GetString(wchar_t* out, uint32_t capacity) const {
  // Kinds 0, 1 and 2 map to ids 5609, 5610 and 5611, which must stay consecutive.
  return m_kind >= 0 && m_kind <= 2 && describe(out, capacity, 5609 + m_kind);
}
