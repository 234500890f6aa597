/*
 * Builds the record of what a squadron was ordered to do: a target given by id follows its object,
 * while a position or a command's destination is fixed at construction.
 */
#include "game/squadrons/orderfeedbackinfo.h"

#include "game/squadrons/command.h"
#include "game/world/sob/sobid.h"

OrderFeedbackInfo::OrderFeedbackInfo(uint32_t kind, Squadron* squadron, const SobID& id)
    : m_kind(kind), m_squadron(squadron) {
  m_target.UseSpaceObject(id.getSobPtr());
}

OrderFeedbackInfo::OrderFeedbackInfo(uint32_t kind, Squadron* squadron, const vector3& position)
    : m_kind(kind), m_squadron(squadron) {
  m_target.UseVector(position);
}

OrderFeedbackInfo::OrderFeedbackInfo(const Command& command)
    : m_kind(static_cast<uint32_t>(command.getCommandType())), m_squadron(command.getSquadron()) {
  m_target.UseVector(command.getDestinationVis());
}
