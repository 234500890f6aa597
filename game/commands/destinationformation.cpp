/*
 * Works out a separate destination for each squadron that has ships when several are sent to one
 * point. Generate sorts the squadrons into buckets by family, cuts the buckets into walls of rows,
 * spaces the walls along the heading and finally gives the slots to squadrons by their present
 * positions. Wall sizes are measured while the walls are filled, so the spacing and the slot
 * positions have to be worked out after that.
 */
#include "game/commands/destinationformation.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "core/math/matrix.h"
#include "game/defs/familylistmgr.h"
#include "game/ships/ship.h"
#include "game/ships/shipstatic.h"
#include "game/squadrons/formation.h"
#include "game/squadrons/squadron.h"
#include "game/squadrons/squadronlist.h"
#include "game/world/itweak.h"
#include "game/world/physics/coordsys.h"

namespace {

constexpr std::size_t kSquadronsPerRow = 5;
constexpr std::size_t kRowsPerWall = 3;

struct Bucket {
  int32_t family = -1;
  uint32_t priority = 0;
  std::vector<Squadron*> squadrons;
};

using Row = std::vector<Squadron*>;

// front and back are distances from the wall's centre, neither below zero; offset is the signed
// place of that centre along the heading, relative to the ordered point.
struct Wall {
  std::vector<Row> rows;
  float front = 0.0f;
  float back = 0.0f;
  float slotWidth = 0.0f;
  float rowHeight = 0.0f;
  float offset = 0.0f;
};

struct Paddings {
  float x = 200.0f;
  float y = 200.0f;
  float z = 200.0f;
};

Paddings paddings() {
  Paddings p;
  if (const ITweak* tweak = ITweak::i()) {
    p.x = tweak->autoFormationInfo.paddingX;
    p.y = tweak->autoFormationInfo.paddingY;
    p.z = tweak->autoFormationInfo.paddingZ;
  }
  return p;
}

uint32_t familyPriority(int32_t family) {
  if (family == -1) return 0;
  const FamilyListMgr* lists = FamilyListMgr::instance();
  const Family* entry = lists != nullptr ? lists->List(FamilyListMgr::AutoFormation).GetFamily(family) : nullptr;
  return entry != nullptr ? static_cast<uint32_t>(entry->numParam) : 0;
}

std::vector<Bucket> generateBuckets(const SquadronList& squadrons) {
  std::vector<Bucket> buckets;
  for (Squadron* squadron : squadrons) {
    // The first ship stands for the whole squadron when the family is looked up; a squadron
    // without ships drops out here.
    const Ship* first = squadron->getFirstShip();
    if (first == nullptr) continue;
    const int32_t family = first->getStatic()->GetAutoFormationFamilyIndex();
    auto it = std::find_if(buckets.begin(), buckets.end(), [&](const Bucket& b) { return b.family == family; });
    if (it == buckets.end()) {
      buckets.push_back(Bucket{family, familyPriority(family), {}});
      it = buckets.end() - 1;
    }
    it->squadrons.push_back(squadron);
  }
  // Stable, so buckets of equal priority keep the order their first squadrons had.
  std::stable_sort(buckets.begin(), buckets.end(),
                   [](const Bucket& a, const Bucket& b) { return a.priority > b.priority; });
  return buckets;
}

// The extents a wall takes from the squadrons placed in it.
struct WallExtents {
  float front = 0.0f;
  float backExtent = 0.0f;
  float halfWidth = 0.0f;
  float halfHeight = 0.0f;

  // The fields start at 0 and widen with each squadron, so one wall's slots all have the size its
  // largest member needs.
  void add(const Squadron& squadron) {
    const Formation* formation = squadron.getMainFormation();
    if (formation == nullptr) return;
    vector3 min, max;
    formation->getExactFormationExtents(min, max);
    front = std::max(front, max.z);
    backExtent = std::min(backExtent, min.z);
    halfWidth = std::max({halfWidth, std::fabs(min.x), std::fabs(max.x)});
    halfHeight = std::max({halfHeight, std::fabs(min.y), std::fabs(max.y)});
    // A lone ship's pattern has no width of its own: its hull is the width.
    if (formation->getShips().size() == 1) {
      const vector3& hull = formation->getShips()[0]->getStatic()->m_localBox.extents;
      halfWidth = std::max(halfWidth, std::max(hull.x, hull.z));
    }
  }

  void close(Wall& wall) const {
    wall.front = front;
    wall.back = -backExtent;
    // The half sizes grow to one and a half times the full width and one and a quarter times the
    // full height: a half width of 100 gives slots 300 wide, before padding.
    wall.slotWidth = 3.0f * halfWidth;
    wall.rowHeight = 2.5f * halfHeight;
  }
};

void generateWallsFromBucket(const Bucket& bucket, std::vector<Wall>& walls) {
  Wall wall;
  Row row;
  WallExtents extents;
  for (Squadron* squadron : bucket.squadrons) {
    // A full row is put away when the next squadron arrives, before that squadron is measured.
    // With 17 squadrons the 16th closes a wall of 15 and starts a new one with fresh extents.
    if (row.size() == kSquadronsPerRow) {
      wall.rows.push_back(std::move(row));
      row.clear();
      if (wall.rows.size() == kRowsPerWall) {
        extents.close(wall);
        walls.push_back(std::move(wall));
        wall = Wall();
        extents = WallExtents();
      }
    }
    row.push_back(squadron);
    extents.add(*squadron);
  }
  // The last row, full or not, is still open after the loop; it is empty only for an empty bucket.
  if (row.empty()) return;
  wall.rows.push_back(std::move(row));
  extents.close(wall);
  walls.push_back(std::move(wall));
}

void spaceOutWalls(std::vector<Wall>& walls, DestinationFormation::Spacing spacing, float paddingZ) {
  float s = 0.0f;
  for (Wall& wall : walls) {
    // Two walls with front and back 100, row height 200 and padding 200 get offsets 100 and 600,
    // and s ends at 800 without the last padding. Centred, they move to -300 and 200; behind, to
    // -700 and -200. The first wall thus stands rearmost.
    wall.offset = s + wall.back;
    s += 0.5f * wall.rowHeight + wall.back + wall.front + paddingZ;
  }
  s -= paddingZ;
  float shift = 0.0f;
  if (spacing == DestinationFormation::SpacingBehind) {
    shift = s;
  } else if (spacing == DestinationFormation::SpacingCentred) {
    shift = s / 2.0f;
  }
  for (Wall& wall : walls) wall.offset -= shift;
}

// The first of n positions spaced step apart and centred on 0.
float firstOffset(std::size_t n, float step) {
  // Five positions 100 apart start at -200 and four at -150, so both sets end as far above 0 as
  // they begin below it.
  return (n % 2 == 0 ? step / 2.0f : 0.0f) - static_cast<float>(n / 2) * step;
}

void generateWallPositions(const Wall& wall, const vector3& point, const matrix3& frame, const Paddings& pad,
                           std::vector<DestinationFormation::SquadronPosition>& out) {
  const vector3 side = frame.GetRow(0);
  const vector3 up = frame.GetRow(1);
  const vector3 ahead = frame.GetRow(2);
  const float r = wall.rowHeight + pad.y;
  const float w = wall.slotWidth + pad.x;
  float e = firstOffset(wall.rows.size(), r);
  for (const Row& placedRow : wall.rows) {
    // A copy, since squadrons are erased from it as they get their slots.
    Row row = placedRow;
    float h = firstOffset(row.size(), w);
    while (!row.empty()) {
      const vector3 slot = point + side * h + up * e + ahead * wall.offset;
      // The squadron farthest toward -side takes the slot, so squadrons keep their side-to-side
      // order.
      std::size_t best = 0;
      // Slots are filled from -side to +side. For a slot at -100, squadrons at -50 and 300 score
      // -50 and -400, so the first takes it; a tie goes to the one listed earlier.
      float bestScore = dot(slot - row[0]->getPositionDtrm(), side);
      for (std::size_t i = 1; i < row.size(); ++i) {
        const float score = dot(slot - row[i]->getPositionDtrm(), side);
        if (score > bestScore) {
          best = i;
          bestScore = score;
        }
      }
      out.push_back({row[best], slot});
      row.erase(row.begin() + static_cast<std::ptrdiff_t>(best));
      h += w;
    }
    e += r;
  }
}

}  // namespace

void DestinationFormation::Generate(const SquadronList& squadrons, const vector3& point, const vector3& heading,
                                    const vector3& up, std::vector<SquadronPosition>& out, Spacing spacing) {
  out.clear();
  out.reserve(squadrons.size());
  const Paddings pad = paddings();
  std::vector<Wall> walls;
  // Buckets come highest priority first and no wall mixes two of them, so the order of the walls
  // follows the priorities.
  for (const Bucket& bucket : generateBuckets(squadrons)) generateWallsFromBucket(bucket, walls);
  spaceOutWalls(walls, spacing, pad.z);
  matrix3 frame;
  physCreateCoordSysFromHeadingAndUp(frame, heading, up);
  for (const Wall& wall : walls) generateWallPositions(wall, point, frame, pad, out);
}
