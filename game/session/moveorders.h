#pragma once
// Execution of the orders that move squadrons (move, move to an object) and the destinations
// they share: several squadrons ordered to one point are given slots side by side
// (DestinationFormation), and a squadron far from its slot first makes for a point on its
// group's approach axis, so that the squadrons of one group arrive along parallel lines. The
// order-feedback display asks a move order for the same destinations.
//
// Main thread only, when a frame's orders execute inside the deterministic step (or, for the
// feedback, on the main thread between steps); everything is computed from the order and the
// world at that moment, nothing is kept.

#include <vector>

#include "core/math/vector.h"
#include "game/commands/destinationformation.h"

class Squadron;
class SquadronList;

/// One squadron's part of a group move.
struct SquadInfo {
  Squadron* squadron = nullptr;
  vector3 destination;  ///< its slot
  vector3 start;        ///< its main formation's position when the order executed
  bool hasSubDestination = false;
  vector3 subDestination;  ///< an approach point; meaningful only with hasSubDestination
};

/// Appends to out one SquadInfo per squadron of squadrons that has ships: slots around to
/// facing heading (a unit vector) with spacing, grouped by closeness as seen from from, group
/// by group. A squadron more than 1000 from its slot gets a sub-destination on its group's
/// approach axis through its slot.
void GenerateSquadDestinations(const SquadronList& squadrons, const vector3& from, const vector3& to,
                               const vector3& heading, std::vector<SquadInfo>& out,
                               DestinationFormation::Spacing spacing);

/// Registers the handlers of the move and move-to-object orders; moveOrdersUninstall restores
/// the no-ops.
void moveOrdersInstall();
void moveOrdersUninstall();
