#pragma once
// GroupifySquadrons: splits the squadrons of an order into clusters of squadrons that are close
// together, so that each cluster can be handled as one group (its own centre, its own approach).
// Two squadrons are close when the spheres around their main formations, 2.5 times the
// formation's width in radius, overlap; clusters grow through chains of close squadrons.
//
// Main thread only, inside the deterministic step; keeps nothing between calls. Nothing fails:
// a squadron without formations is a cluster of its own at its squadron position.

#include <vector>

#include "core/math/collision.h"
#include "core/math/vector.h"

class Squadron;
class SquadronList;

class GroupifySquadrons {
 public:
  /// The blob sphere of a squadron: its main formation's position and width.
  struct SquadGetFunc {
    Collision::Sphere operator()(const Squadron* squadron) const;
  };

  /// Replaces out with the clusters of squadrons, keyed by their distance from point: one entry
  /// per squadron of the list, the clusters first-come in key order and the entries emptied by
  /// merging left empty.
  static void GenerateGroups(const vector3& point, const SquadronList& squadrons,
                             std::vector<std::vector<Squadron*>>& out);
};
