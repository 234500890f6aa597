/*
 * Turns each squadron into a sphere and leaves the clustering to Blobber, which measures from the
 * given point.
 */
#include "game/commands/groupifysquadrons.h"

#include "game/squadrons/formation.h"
#include "game/squadrons/formationpathfind.h"
#include "game/squadrons/squadron.h"
#include "game/squadrons/squadronlist.h"

namespace {
// A squadron's blob reaches this many formation widths from its centre.
constexpr float kBlobScale = 2.5f;
}  // namespace

// The radius is the unscaled width, since the blobber applies kBlobScale itself: a width of 100
// reaches 250. Without a main formation the radius is 0, which scaling leaves at 0.
Collision::Sphere GroupifySquadrons::SquadGetFunc::operator()(const Squadron* squadron) const {
  const Formation* formation = squadron->getMainFormation();
  if (formation == nullptr) return Collision::Sphere(squadron->getPositionDtrm(), 0.0f);
  return Collision::Sphere(formation->getPosition(), formation->getFormationWidth());
}

void GroupifySquadrons::GenerateGroups(const vector3& point, const SquadronList& squadrons,
                                       std::vector<std::vector<Squadron*>>& out) {
  Blobber<Squadron, SquadGetFunc> blobber(point, kBlobScale);
  for (Squadron* squadron : squadrons) blobber.add(squadron);
  blobber.GenerateGroups(out);
}
