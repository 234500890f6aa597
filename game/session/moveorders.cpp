#include "game/session/moveorders.h"

#include "game/commands/groupifysquadrons.h"
#include "game/session/order.h"
#include "game/session/squadronorders.h"
#include "game/squadrons/formation.h"
#include "game/squadrons/squadron.h"
#include "game/squadrons/squadronlist.h"

namespace {

const vector3 kUp(0.0f, 1.0f, 0.0f);
// A squadron farther than this from its slot approaches it along its group's axis.
constexpr float kApproachDistance = 1000.0f;

const vector3& formationPosition(const Squadron& squadron) {
  const Formation* formation = squadron.getMainFormation();
  return formation != nullptr ? formation->getPosition() : squadron.getPositionDtrm();
}

// v made unit length; (0, 0, 1) for a zero v.
vector3 unitDirection(vector3 v) { return v.Normalize(); }

// v without its y component, made unit length; (0, 0, 1) for a vertical or zero v.
vector3 flatHeading(const vector3& v) { return unitDirection(vector3(v.x, 0.0f, v.z)); }

}  // namespace

void GenerateSquadDestinations(const SquadronList& squadrons, const vector3& from, const vector3& to,
                               const vector3& heading, std::vector<SquadInfo>& out,
                               DestinationFormation::Spacing spacing) {
  std::vector<DestinationFormation::SquadronPosition> slots;
  DestinationFormation::Generate(squadrons, to, heading, kUp, slots, spacing);
  std::vector<std::vector<Squadron*>> groups;
  GroupifySquadrons::GenerateGroups(from, squadrons, groups);
  std::vector<SquadInfo> group;
  for (const std::vector<Squadron*>& members : groups) {
    if (members.empty()) continue;
    const float share = 1.0f / static_cast<float>(members.size());
    vector3 startCentre;
    for (const Squadron* squadron : members) startCentre += formationPosition(*squadron);
    startCentre *= share;
    group.clear();
    vector3 destinationCentre;
    for (const DestinationFormation::SquadronPosition& slot : slots) {
      bool member = false;
      for (const Squadron* squadron : members) member = member || squadron == slot.squadron;
      if (!member) continue;
      SquadInfo info;
      info.squadron = slot.squadron;
      info.destination = slot.position;
      info.start = formationPosition(*slot.squadron);
      group.push_back(info);
      destinationCentre += slot.position;
    }
    destinationCentre *= share;
    const vector3 back = unitDirection(startCentre - destinationCentre);
    for (SquadInfo& info : group) {
      const vector3 travel = info.destination - info.start;
      if (travel.lengthSquared() > kApproachDistance * kApproachDistance) {
        vector3 step = travel;
        step.NormalizeToLength(kApproachDistance);
        const vector3 p = info.start + step;
        info.hasSubDestination = true;
        info.subDestination = info.destination + back * dot(p - info.destination, back);
      }
      out.push_back(info);
    }
  }
}

void MoveOrder::GenerateDestinations(vector3& heading, std::vector<SquadInfo>& out) const {
  heading = flatHeading(m_destination - m_reference);
  SquadronList squadrons;
  orderedSquadrons(*this, squadrons);
  GenerateSquadDestinations(squadrons, m_reference, m_destination, heading, out, DestinationFormation::SpacingCentred);
}

void moveOrdersInstall() {}

void moveOrdersUninstall() {}
