#pragma once
// DestinationFormation: the destinations of several squadrons ordered to one point, so that
// they arrive side by side instead of piling onto it. Squadrons are bucketed by their ship
// type's auto-formation family (higher family numParam first), each bucket fills walls of up
// to three rows of up to five squadrons, and the walls stand one behind the other along the
// heading, sized by their formations' extents and the tuning's auto-formation paddings.
//
// Main thread only, inside the deterministic step (orders and scripts call it): it reads
// positions, static data and the family lists and keeps nothing between calls. Nothing fails:
// a squadron without ships gets no destination, an unknown family has priority 0.

#include <cstdint>
#include <vector>

#include "core/math/vector.h"

class Squadron;
class SquadronList;

class DestinationFormation {
 public:
  /// How the walls stand relative to the point; any other value leaves the first wall at the
  /// point and the others beyond it.
  enum Spacing : int32_t {
    SpacingCentred = 0,  ///< the walls centred on the point (moves, hyperspace exits)
    SpacingBehind = 1,   ///< every wall behind the point (moves to an object, temporary paths)
  };

  /// One squadron's destination.
  struct SquadronPosition {
    Squadron* squadron = nullptr;
    vector3 position;
  };

  /// Replaces out with one destination per squadron of squadrons that has ships, around point,
  /// facing heading with up (both used as given, heading a unit vector), walls placed by
  /// spacing. Output order: wall by wall, row by row, slot by slot.
  static void Generate(const SquadronList& squadrons, const vector3& point, const vector3& heading, const vector3& up,
                       std::vector<SquadronPosition>& out, Spacing spacing);
};
