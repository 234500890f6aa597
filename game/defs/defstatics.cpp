/*
 * Takes ship and subsystem types out of the identity tables when they are destroyed, and rebuilds
 * a resource type's latch points from its model.
 */
#include "game/defs/defstatics.h"

#include "game/defs/vr2identify.h"
#include "game/world/sob/latchmanager.h"

namespace {

// A destroyed type's identity no longer names its static.
void Forget(uint32_t id, const SobStatic* s) {
  // Id 0 means the type was never registered, so there is no entry to drop.
  if (id != 0 && Vr2Identify::Instance() != nullptr) Vr2Identify::Instance()->ForgetStatic(id, s);
}

}  // namespace

ShipStaticBase::ShipStaticBase(const std::string& name) : SobWithMeshStatic(name, SobType::Ship) {}
ShipStaticBase::~ShipStaticBase() { Forget(m_sobStaticId, this); }

SubSystemStatic::SubSystemStatic(const std::string& name) : SobWithMeshStatic(name, SobType::SubSystem) {}
SubSystemStatic::~SubSystemStatic() { Forget(m_sobStaticId, this); }

void ResourceStatic::initialiseResourcingPoints() {
  m_resourcingPoints.clear();
  LatchManager::initialiseLatchPoints("Latch", m_resourcingPoints, this);
}
