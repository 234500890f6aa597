#include "game/world/sob/sob.h"

#include "core/containers/vector_eraseback.h"
#include "game/world/sob/selection.h"

Sob::Sob(SobType type, const char* name) : m_sobName(name ? name : ""), m_sobType(type) {
  m_sobID.AssignID(this);
}

Sob::~Sob() {
  while (!m_observers.empty()) m_observers.front()->remove(this);
  m_sobID.IDSobDied();
}

void Sob::RemoveObserver(Selection* selection) {
  for (auto at = m_observers.end(); at != m_observers.begin();) {
    --at;
    if (*at == selection) {
      vector_eraseback(m_observers, at);
      return;
    }
  }
}
