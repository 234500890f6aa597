/*
 * Turns move, move-to-object, waypoint, mine-laying and hyperspace orders into commands on the
 * squadrons they name. Each Execute handler first resolves the order's squadrons; if strike groups
 * are to be broken up, that happens before slots are worked out or commands given. The moves that
 * spread a group out go through GenerateSquadDestinations, which combines formation slots with
 * closeness groups, and the handler turns each SquadInfo it returns into one command. Headings are
 * flattened to the horizontal plane, with y as up. The handlers take effect once moveOrdersInstall
 * has put them in the order table.
 */
#include "game/session/moveorders.h"

#include <algorithm>

#include "game/commands/groupifysquadrons.h"
#include "game/commands/layminescommand.h"
#include "game/session/order.h"
#include "game/session/squadronorders.h"
#include "game/ships/ship.h"
#include "game/ships/shipstatic.h"
#include "game/squadrons/formation.h"
#include "game/squadrons/squadron.h"
#include "game/squadrons/squadronlist.h"

namespace {

const vector3 kUp(0.0f, 1.0f, 0.0f);
// A squadron farther than this from its slot approaches it along its group's axis.
constexpr float kApproachDistance = 1000.0f;

// Group centres and each SquadInfo's start both come from here, so they agree with each other. A
// squadron without a main formation counts at its own position.
const vector3& formationPosition(const Squadron& squadron) {
  const Formation* formation = squadron.getMainFormation();
  return formation != nullptr ? formation->getPosition() : squadron.getPositionDtrm();
}

// v made unit length; (0, 0, 1) for a zero v.
vector3 unitDirection(vector3 v) { return v.Normalize(); }

// v without its y component, made unit length; (0, 0, 1) for a vertical or zero v.
vector3 flatHeading(const vector3& v) { return unitDirection(vector3(v.x, 0.0f, v.z)); }

}  // namespace

// Slots are laid out for the whole list at once; the groups only decide the approach direction,
// never who gets which slot. Results are appended to out, which is not cleared, and inside a group
// they follow slot order.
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
    // The group's entries are held back here because the approach direction depends on the centre
    // of all their slots, known only after the loop below.
    group.clear();
    vector3 destinationCentre;
    for (const DestinationFormation::SquadronPosition& slot : slots) {
      if (std::find(members.begin(), members.end(), slot.squadron) == members.end()) continue;
      SquadInfo info;
      info.squadron = slot.squadron;
      info.destination = slot.position;
      info.start = formationPosition(*slot.squadron);
      group.push_back(info);
      destinationCentre += slot.position;
    }
    destinationCentre *= share;
    // Points from the group's slots back towards where it started. If both centres coincide it is
    // (0, 0, 1), so the projection below still has a unit vector.
    const vector3 back = unitDirection(startCentre - destinationCentre);
    for (SquadInfo& info : group) {
      const vector3 travel = info.destination - info.start;
      if (travel.lengthSquared() > kApproachDistance * kApproachDistance) {
        vector3 step = travel;
        step.NormalizeToLength(kApproachDistance);
        const vector3 p = info.start + step;
        info.hasSubDestination = true;
        // Keeps how far p lies along back and drops its sideways offset, so the last leg runs
        // parallel to the group's axis. Example: start (3000, 0, 0), slot (0, 0, 4000), back (0,
        // 0, -1). The travel is 5000 long, p is (2400, 0, 800), the dot product is 3200 and the
        // sub-destination is (0, 0, 800).
        info.subDestination = info.destination + back * dot(p - info.destination, back);
      }
      out.push_back(info);
    }
  }
}

// Resolves the squadrons itself, so when ExecuteMove calls it the list is built anew after the
// split. heading is overwritten, out is appended to.
void MoveOrder::GenerateDestinations(vector3& heading, std::vector<SquadInfo>& out) const {
  heading = flatHeading(m_destination - m_reference);
  SquadronList squadrons;
  orderedSquadrons(*this, squadrons);
  GenerateSquadDestinations(squadrons, m_reference, m_destination, heading, out, DestinationFormation::SpacingCentred);
}

namespace {

void ExecuteMove(const Order& o) {
  const auto& order = static_cast<const MoveOrder&>(o);
  SquadronList squadrons;
  orderedSquadrons(order, squadrons);
  splitIfFlagged(order, squadrons);
  const uint32_t player = order.getPlayer();
  const bool attackMove = order.m_attackMove;
  if (squadrons.size() == 1) {
    Squadron* squadron = squadrons[0];
    const Ship* ship = squadron->getShips().empty() ? nullptr : squadron->getShips()[0]->getShipPtr();
    // The first ship stands for the whole squadron; without it there is no slide range to compare
    // with, and the order ends.
    if (ship == nullptr) return;
    // Measured from the order's reference point, not from the ship. With a slide range of 200, a
    // travel of (0, 150, 0) gets no heading, while (0, 300, 0) gets (0, 0, 1), since a vertical
    // travel has no flat direction.
    const vector3 travel = order.m_destination - order.m_reference;
    // A short move slides the ship there without turning it.
    if (travel.length() > ship->getStatic()->m_slideMoveRange) {
      squadron->orderMoveCommand(order.m_destination, flatHeading(travel), player, attackMove, Command::CO_Player);
    } else {
      squadron->orderMoveCommand(order.m_destination, player, attackMove, Command::CO_Player);
    }
    return;
  }
  vector3 heading;
  std::vector<SquadInfo> infos;
  order.GenerateDestinations(heading, infos);
  for (const SquadInfo& info : infos) {
    Squadron* squadron = info.squadron;
    if (squadron->getStrikeGroup() != nullptr) {
      // The strike group keeps its own shape around the point.
      squadron->orderMoveCommand(order.m_destination, player, attackMove, Command::CO_Player);
    } else if (info.hasSubDestination) {
      squadron->orderMoveCommand(info.subDestination, info.destination, heading, player, attackMove, Command::CO_Player);
    } else {
      squadron->orderMoveCommand(info.destination, heading, player, attackMove, Command::CO_Player);
    }
  }
}

void ExecuteMoveToSob(const Order& o) {
  const auto& order = static_cast<const MoveToSobOrder&>(o);
  const Sob* target = order.getTarget().getAliveSobPtr();
  // Checked before the split, so an order whose target is gone leaves strike groups as they are.
  if (target == nullptr || target->isZombie()) return;
  SquadronList squadrons;
  orderedSquadrons(order, squadrons);
  splitIfFlagged(order, squadrons);
  const vector3& at = target->getPosition();
  std::vector<SquadInfo> infos;
  GenerateSquadDestinations(squadrons, order.m_from, at + order.m_offset, flatHeading(at - order.m_from), infos,
                            DestinationFormation::SpacingBehind);
  for (const SquadInfo& info : infos) {
    // The slot is passed as an offset from the target, while subDestination stays a world
    // position. With the target at (100, 0, 0) and a slot at (150, 0, 20), relative is (50, 0,
    // 20).
    const vector3 relative = info.destination - at;
    if (!info.hasSubDestination || info.squadron->getStrikeGroup() != nullptr) {
      info.squadron->orderMoveToSobCommand(order.getTarget(), relative, order.getPlayer(), Command::CO_Player);
    } else {
      info.squadron->orderMoveToSobCommand(order.getTarget(), relative, info.subDestination, order.getPlayer(),
                                           Command::CO_Player);
    }
  }
}

// The frame of forward f (a unit vector): rows right, up and f, right level with the world.
struct Frame {
  // Members initialise in declaration order, so right must stay declared before up, which is built
  // from it. For f = (0, 0, 1), right is (1, 0, 0) and up is (0, 1, 0). For f straight up the
  // first cross product is zero, right becomes (0, 0, 1) and up (1, 0, 0), so the rows are still
  // perpendicular.
  explicit Frame(const vector3& f) : right(unitDirection(cross(kUp, f))), up(unitDirection(cross(f, right))), forward(f) {}
  vector3 toLocal(const vector3& w) const { return vector3(dot(right, w), dot(up, w), dot(forward, w)); }
  // Undoes toLocal, because the rows are perpendicular unit vectors; an offset keeps its length on
  // the way through two frames.
  vector3 toWorld(const vector3& l) const { return right * l.x + up * l.y + forward * l.z; }
  vector3 right, up, forward;
};

// Each squadron flies its own copy of the path, keeping its place in the group's arrangement
// along every leg.
void ExecuteMoveTempWaypoint(const Order& o) {
  const auto& order = static_cast<const MoveTempWaypointOrder&>(o);
  const std::vector<vector3>& path = order.m_points;
  SquadronList squadrons;
  orderedSquadrons(order, squadrons);
  splitIfFlagged(order, squadrons);
  if (path.empty()) {
    // The builder refuses a path without points, with its trace line.
    for (Squadron* squadron : squadrons)
      squadron->orderWaypointMoveCommand(order.getPlayer(), path, true, 0, false, false, order.getTarget(),
                                         Command::CO_Player);
    return;
  }
  vector3 centre;
  squadrons.getAveragePositionDtrm(centre);
  std::vector<SquadInfo> infos;
  GenerateSquadDestinations(squadrons, centre, path[0], flatHeading(path[0] - centre), infos,
                            DestinationFormation::SpacingBehind);
  // Keeps its vertical part, unlike the slot heading above, so the frame tilts with a climbing
  // path.
  const vector3 approach = unitDirection(path[0] - centre);
  std::vector<vector3> points(path.size());
  for (const SquadInfo& info : infos) {
    const vector3 local = Frame(approach).toLocal(info.destination - path[0]);
    for (size_t k = 0; k < path.size(); ++k) {
      // Each point is offset in the frame of the leg that leads to it. Take approach (0, 0, 1), a
      // slot 100 to the right and the path (0, 0, 1000), (1000, 0, 1000). The second leg runs
      // along x and its right is (0, 0, -1), so the squadron flies (100, 0, 1000), then (1000, 0,
      // 900).
      const vector3 leg = k == 0 ? approach : unitDirection(path[k] - path[k - 1]);
      points[k] = path[k] + Frame(leg).toWorld(local);
    }
    info.squadron->orderWaypointMoveCommand(order.getPlayer(), points, true, 0, false, false, order.getTarget(),
                                            Command::CO_Player);
  }
}

// The start point travels with the order but plays no part.
void ExecuteMoveWaypoint(const Order& o) {
  const auto& order = static_cast<const MoveWaypointOrder&>(o);
  SquadronList squadrons;
  orderedSquadrons(order, squadrons);
  splitIfFlagged(order, squadrons);
  // All squadrons get the same points; no slots are worked out here.
  for (Squadron* squadron : squadrons)
    squadron->orderWaypointMoveCommand(order.getPlayer(), order.m_points, order.m_forward, order.m_startIndex,
                                       order.m_looped, false, SobID(), Command::CO_Player);
}

// The box's corners: c0 its centre, c1 - c0 its flat heading, c2 - c0 its size; one list of
// points per squadron, given in order while both last. Strike groups are always left.
void ExecuteLayMines(const Order& o) {
  const auto& order = static_cast<const LayMinesOrder&>(o);
  SquadronList squadrons;
  orderedSquadrons(order, squadrons);
  if (squadrons.size() == 0) return;
  Squadron::removeAllFromTheirStrikeGroup(squadrons);
  const vector3& c0 = order.m_corners[0];
  const vector3 f = flatHeading(order.m_corners[1] - c0);
  // f is level, so right, kUp and f are perpendicular unit rows. If the first two corners
  // coincide, f is (0, 0, 1) and the box lines up with the world axes.
  const vector3 right = unitDirection(cross(kUp, f));
  matrix3 box;
  box.PutVector3InRow(0, right);
  box.PutVector3InRow(1, kUp);
  box.PutVector3InRow(2, f);
  std::vector<std::vector<vector3>> lists;
  LayMinesCommand::getPointsFromCuboidFor(box, c0, order.m_corners[2] - c0, squadrons.size(), lists);
  for (size_t i = 0; i < lists.size() && i < squadrons.size(); ++i)
    squadrons[static_cast<uint32_t>(i)]->orderLayMinesCommand(lists[i], order.getPlayer(), Command::CO_Player);
}

// Each squadron jumps to its slot of the destination formation; no groups, no approach
// points. An off-map order ignores its points.
void ExecuteHyperspace(const Order& o) {
  const auto& order = static_cast<const HyperspaceOrder&>(o);
  SquadronList squadrons;
  orderedSquadronsTraced(order, squadrons);
  splitIfFlagged(order, squadrons);
  const uint32_t player = order.getPlayer();
  // The flag decides, not the order type, since both hyperspace types share this handler.
  if (order.m_offMap) {
    for (Squadron* squadron : squadrons) squadron->orderOffMapHyperspaceCommand(player, Command::CO_Game, true);
    return;
  }
  const vector3 heading = flatHeading(order.m_destination - order.m_reference);
  std::vector<DestinationFormation::SquadronPosition> slots;
  DestinationFormation::Generate(squadrons, order.m_destination, heading, kUp, slots,
                                 DestinationFormation::SpacingCentred);
  for (const DestinationFormation::SquadronPosition& slot : slots)
    slot.squadron->orderHyperspaceCommand(slot.position, heading, kUp, player, Command::CO_Player);
}

}  // namespace

void moveOrdersInstall() {
  SetOrderHandler(OT_Hyperspace, &ExecuteHyperspace);
  SetOrderHandler(OT_HyperspaceOffMap, &ExecuteHyperspace);
  SetOrderHandler(OT_Move, &ExecuteMove);
  SetOrderHandler(OT_MoveToSob, &ExecuteMoveToSob);
  SetOrderHandler(OT_WaypointMove, &ExecuteMoveWaypoint);
  SetOrderHandler(OT_TempWaypointMove, &ExecuteMoveTempWaypoint);
  SetOrderHandler(OT_LayMines, &ExecuteLayMines);
}

// This list has to match moveOrdersInstall: a type left out would keep its handler. With null set,
// running such an order only writes a trace line.
void moveOrdersUninstall() {
  for (OrderType type : {OT_Move, OT_MoveToSob, OT_WaypointMove, OT_TempWaypointMove, OT_LayMines, OT_Hyperspace,
                         OT_HyperspaceOffMap})
    SetOrderHandler(type, nullptr);
}
