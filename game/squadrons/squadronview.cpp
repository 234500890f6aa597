// The squadron's part in the local player's view: its pending order feedback and the screen
// rectangle its overlay draws in. Render clock only; none of it touches the simulation.
#include "game/ships/ship.h"
#include "game/squadrons/orderfeedbackinfo.h"
#include "game/squadrons/squadron.h"
#include "game/squadrons/upcalls.h"

void Squadron::popPendingFeedback() {
  if (!m_pendingFeedback.empty()) m_pendingFeedback.erase(m_pendingFeedback.begin());
}

void Squadron::removePendingFeedback(uint32_t sequence) {
  for (auto it = m_pendingFeedback.begin(); it != m_pendingFeedback.end(); ++it) {
    if (it->m_sequence != sequence) continue;
    m_pendingFeedback.erase(it);
    return;
  }
}

void Squadron::GetUIFeedback(OrderFeedbackInfo& out) const {
  if (!m_pendingFeedback.empty()) {
    out = m_pendingFeedback.back();
  } else if (m_pActiveCommand != nullptr) {
    out = OrderFeedbackInfo(*m_pActiveCommand);
  } else {
    out = OrderFeedbackInfo();
  }
}

void Squadron::clearRectangle() {
  m_screenRectangle = PrimRectangle::emptyStart();
  m_displayedATI = false;
}

void Squadron::addShipToSelection(const Ship& ship, const PrimRectangle& shipRectangle) {
  if (ship.isLocalFlagSet(Sob::LocalOutsideView)) return;
  primRectUnion(m_screenRectangle, shipRectangle, m_screenRectangle);
}

void Squadron::displayATI(const OrderFeedbackValue* value, uint32_t flags) {
  m_displayedATI = true;
  const PrimRectangle& r = m_screenRectangle;
  if (r.x + r.width > 0.0f && r.y + r.height > 0.0f) squadronsUpCalls().displayATI(*this, value, flags);
}
