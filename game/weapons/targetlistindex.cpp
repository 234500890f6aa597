#include "game/weapons/targetlistindex.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <type_traits>

#include "core/math/lanes.h"
#include "game/world/physics/rigidbody.h"
#include "game/world/sob/selection.h"
#include "game/world/sob/sob.h"
#include "game/world/sob/sobrigidbody.h"

namespace {

// The positions a range test takes at once.
constexpr uint32_t kLanes = 4;

// A battle's attack orders each keep a list of their own; more lists than this take turns.
constexpr size_t kSlots = 64;

// The exponent of a grid kept only for its storage.
constexpr int kStale = INT_MIN;

// The members' cells, grouped by counting: a grid over the box of the positions, of cells of
// 2^exponent units, coarser where a finer grid would hold more cells than a few per member.
struct Grid {
  int exponent = kStale;  // what was asked for
  int cellExponent = 0;
  double scale = 1.0;  // 2^-cellExponent
  double origin[3] = {};
  int64_t dims[3] = {};
  std::vector<uint32_t> start;  // per cell (x major, z minor), then the end
  std::vector<uint32_t> index;  // list indices, cell by cell
  // Their positions beside them, an axis a row, each row padded for a whole last group of four.
  std::vector<float> at[3];
};

struct Entry {
  const Selection* list = nullptr;  // identity only: never read through
  uint64_t bodies = 0;              // RigidBody::watchedChanges when the members were recorded
  // The list's stamp when its members were recorded (0: none): a copy of the members would
  // cost a write of the whole list at each change, and a read of it at each new stamp.
  uint64_t stamp = 0;
  bool gathered = false;
  uint32_t asks = 0;    // lookups asked since the last change
  bool eager = false;   // asked often enough before it: indexed at its first ask
  uint64_t lastUse = 0;
  // The members a rigid body places, at finite positions, with those positions.
  std::vector<uint32_t> placed;
  std::vector<vector3> positions;
  // Members whose position no rigid body holds: always candidates.
  std::vector<uint32_t> always;
  std::vector<Grid> grids;  // the stale ones keep their storage for the next builds
};

struct Cache {
  Entry slots[kSlots];
  // A bit per list index of the candidates of one lookup: read in order, cleared as read.
  std::vector<uint64_t> marks;
  // A build's working lists: each member's cell, each cell's next place.
  std::vector<uint32_t> cellOf, fill;
  uint64_t clock = 0;
  uint64_t builds = 0;
};

Cache& TheCache() {
  static Cache cache;
  return cache;
}

bool Finite(const vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Monotone in x (scale is a positive power of two, the product rounds correctly), so a point
// between two bounds has its cell between theirs.
double CellOf(double x, double scale) {
  const double v = x * scale;
  // The floor without the library's call, where the whole part fits: every member's cell is
  // computed at each build.
  if (std::fabs(v) < 0x1p62) {
    const double whole = static_cast<double>(static_cast<int64_t>(v));
    return whole > v ? whole - 1.0 : whole;
  }
  return std::floor(v);
}

void Gather(Entry& entry, const Selection& list) {
  entry.placed.clear();
  entry.positions.clear();
  entry.always.clear();
  const uint32_t count = list.size();
  for (uint32_t i = 0; i < count; ++i) {
    FetchPlacesAhead([&list](size_t k) { return list[static_cast<uint32_t>(k)]; }, count, i);
    Sob* sob = list[i];
    SobRigidBody* owner = sob->getSobRigidBodyPtr();
    RigidBody* body = owner != nullptr ? owner->getRigidBody() : nullptr;
    if (body == nullptr) {
      entry.always.push_back(i);
      continue;
    }
    // The body's current position, which is the object's: the same bits until the watched
    // changes move on.
    body->watchPosition();
    const vector3& at = body->getCurrentState().position;
    if (!Finite(at)) continue;
    entry.placed.push_back(i);
    entry.positions.push_back(at);
  }
  entry.gathered = true;
  ++TheCache().builds;
}

const float vector3::*const kAxes[3] = {&vector3::x, &vector3::y, &vector3::z};

void BuildGrid(Grid& grid, const Entry& entry, int exponent) {
  grid.exponent = exponent;
  const size_t count = entry.positions.size();
  if (count == 0) {
    grid.dims[0] = grid.dims[1] = grid.dims[2] = 0;
    return;
  }
  float low[3], high[3];
  for (int a = 0; a < 3; ++a) low[a] = high[a] = entry.positions[0].*kAxes[a];
  for (const vector3& p : entry.positions) {
    for (int a = 0; a < 3; ++a) {
      low[a] = std::min(low[a], p.*kAxes[a]);
      high[a] = std::max(high[a], p.*kAxes[a]);
    }
  }
  const double cap = 4.0 * static_cast<double>(count) + 64.0;
  int g = exponent;
  double scale = std::ldexp(1.0, -g);
  for (;; ++g, scale *= 0.5) {
    double cells = 1.0;
    for (int a = 0; a < 3; ++a) cells *= CellOf(high[a], scale) - CellOf(low[a], scale) + 1.0;
    if (cells <= cap) break;
  }
  grid.cellExponent = g;
  grid.scale = scale;
  for (int a = 0; a < 3; ++a) {
    grid.origin[a] = CellOf(low[a], scale);
    grid.dims[a] = static_cast<int64_t>(CellOf(high[a], scale) - grid.origin[a]) + 1;
  }
  const size_t cells = static_cast<size_t>(grid.dims[0] * grid.dims[1] * grid.dims[2]);
  std::vector<uint32_t>& cellOf = TheCache().cellOf;
  cellOf.resize(count);
  grid.start.assign(cells + 1, 0);
  for (size_t k = 0; k < count; ++k) {
    const vector3& p = entry.positions[k];
    int64_t c[3];
    for (int a = 0; a < 3; ++a) c[a] = static_cast<int64_t>(CellOf(p.*kAxes[a], scale) - grid.origin[a]);
    cellOf[k] = static_cast<uint32_t>((c[0] * grid.dims[1] + c[1]) * grid.dims[2] + c[2]);
    ++grid.start[cellOf[k] + 1];
  }
  for (size_t c = 0; c < cells; ++c) grid.start[c + 1] += grid.start[c];
  grid.index.resize(count);
  for (std::vector<float>& row : grid.at) row.assign(count + kLanes - 1, 0.0f);
  std::vector<uint32_t>& fill = TheCache().fill;
  fill.assign(grid.start.begin(), grid.start.end() - 1);
  for (size_t k = 0; k < count; ++k) {
    const uint32_t slot = fill[cellOf[k]]++;
    grid.index[slot] = entry.placed[k];
    for (int a = 0; a < 3; ++a) grid.at[a][slot] = entry.positions[k].*kAxes[a];
  }
}

// The first and last cell of the grid on an axis that [low, high] touches; false when none.
bool CellSpan(const Grid& grid, int axis, double low, double high, int64_t& first, int64_t& last) {
  const double top = static_cast<double>(grid.dims[axis] - 1);
  const double from = std::max(CellOf(low, grid.scale) - grid.origin[axis], 0.0);
  const double to = std::min(CellOf(high, grid.scale) - grid.origin[axis], top);
  if (!(from <= to)) return false;
  first = static_cast<int64_t>(from);
  last = static_cast<int64_t>(to);
  return true;
}

// Narrows the box [low, high] around the mount at m to the part a cone's members within reach
// can lie in: on each axis, as far as the direction nearest it within the cone goes, and the
// near ball. The cone is taken a thousandth wider, with its axis made unit, and the box a
// thousandth of reach more on each side, far beyond the float test's rounding.
void NarrowToCone(const TargetListIndex::Cone& cone, const double m[3], double reach, double low[3],
                  double high[3]) {
  const double axis[3] = {cone.axis.x, cone.axis.y, cone.axis.z};
  const double norm = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
  const double cosine = std::sqrt(static_cast<double>(cone.cosineSquared)) / norm - 1e-3;
  const double near = std::sqrt(static_cast<double>(cone.nearSquared));
  if (!(cosine > 0.0 && cosine < 1.0) || !std::isfinite(near)) return;
  const double sine = std::sqrt(1.0 - cosine * cosine);
  const double slack = 1e-3 * reach + 1.0;
  for (int a = 0; a < 3; ++a) {
    const double along = axis[a] / norm;
    const double across = std::sqrt(std::max(0.0, 1.0 - along * along));
    // The largest share of the axis, forwards and backwards, of a direction within the cone.
    const double forwards = along >= cosine ? 1.0 : along * cosine + across * sine;
    const double backwards = -along >= cosine ? 1.0 : -along * cosine + across * sine;
    low[a] = std::max(low[a], m[a] - std::max({0.0, reach * backwards, near}) - slack);
    high[a] = std::min(high[a], m[a] + std::max({0.0, reach * forwards, near}) + slack);
  }
}

}  // namespace

namespace TargetListIndex {

bool candidates(const Selection& asked, uint32_t after, const vector3& mount, float range, const Cone* cone,
                std::vector<uint32_t>& out) {
  if (asked.size() < kMinMembers) return false;
  // A list drawn from another's members is answered from the other's record, through its
  // places there: the lists that an attack's formations filter from one fleet share a record,
  // asked often enough to be indexed where each of them alone is not.
  const uint32_t* places = nullptr;
  const Selection* source = asked.drawnFrom(&places);
  const Selection& list = source != nullptr ? *source : asked;
  const double reach = std::fabs(static_cast<double>(range));
  if (!std::isfinite(reach) || !Finite(mount)) return false;
  // Any point the single-precision range test accepts lies within a few units in the last
  // place beyond range of the mount; the cells the widening touches hold every such point.
  const double widened = reach * (1.0 + 1e-4) + 1.0;
  int exponent = 0;
  std::frexp(widened, &exponent);
  --exponent;  // cells of at least half the range: it spans at most 5 an axis

  Cache& cache = TheCache();
  const uint64_t bodies = RigidBody::watchedChanges();
  Entry* entry = nullptr;
  for (Entry& slot : cache.slots) {
    if (slot.list == &list) {
      entry = &slot;
      break;
    }
  }
  if (entry == nullptr) {
    entry = &*std::min_element(std::begin(cache.slots), std::end(cache.slots),
                               [](const Entry& a, const Entry& b) { return a.lastUse < b.lastUse; });
    entry->list = &list;
    entry->stamp = 0;
    entry->asks = 0;
    entry->bodies = bodies + 1;  // nothing recorded yet
  }
  entry->lastUse = ++cache.clock;
  const bool same = entry->stamp == list.stamp();
  if (entry->bodies != bodies || !same) {
    // The first asks since a change only record: an index costs about as much as several walks
    // over the list (which pass over most members by their place and the gun's cone alone),
    // and pays once the list is asked more often than that. A list asked that
    // often before the change is asked so step after step: it is indexed at once.
    entry->eager = entry->asks >= kAsksBeforeIndex;
    entry->asks = 0;
    entry->bodies = bodies;
    entry->stamp = list.stamp();
    entry->gathered = false;
    for (Grid& g : entry->grids) g.exponent = kStale;
  }
  ++entry->asks;
  if (!entry->gathered) {
    if (!entry->eager && entry->asks < kAsksBeforeIndex) return false;
    Gather(*entry, list);
  }
  Grid* grid = nullptr;
  Grid* spare = nullptr;
  for (Grid& g : entry->grids) {
    if (g.exponent == exponent) {
      grid = &g;
      break;
    }
    if (g.exponent == kStale && spare == nullptr) spare = &g;
  }
  if (grid == nullptr) {
    grid = spare != nullptr ? spare : &entry->grids.emplace_back();
    BuildGrid(*grid, *entry, exponent);
  }

  out.clear();
  std::vector<uint64_t>& marks = cache.marks;
  if (marks.size() * 64 < asked.size()) marks.resize((asked.size() + 63) / 64, 0);
  // The member at index i of the list recorded, when the list asked holds it above after.
  auto mark = [&marks, places, after](uint32_t i) {
    if (places != nullptr) {
      i = places[i];
      if (i == Selection::kNotMember) return;
    }
    if (i > after) marks[i >> 6] |= uint64_t{1} << (i & 63);
  };
  const double m[3] = {mount.x, mount.y, mount.z};
  double low[3], high[3];
  for (int a = 0; a < 3; ++a) {
    low[a] = m[a] - widened;
    high[a] = m[a] + widened;
  }
  if (cone != nullptr) NarrowToCone(*cone, m, widened, low, high);
  int64_t first[3], last[3];
  bool any = grid->dims[0] > 0;
  for (int a = 0; a < 3 && any; ++a) any = CellSpan(*grid, a, low[a], high[a], first[a], last[a]);
  if (any) {
    // Four kept positions at a time through the range test's own operations, on the bound
    // included: what it accepts on either bound.
    const Lanes mx = Lanes{} + mount.x, my = Lanes{} + mount.y, mz = Lanes{} + mount.z;
    const Lanes bound = Lanes{} + range * range;
    const float* const xs = grid->at[0].data();
    const float* const ys = grid->at[1].data();
    const float* const zs = grid->at[2].data();
    // The cells' members through the range test and, when a cone is given, the cone's.
    auto scan = [&](auto withCone) {
      const Lanes ax = Lanes{} + (withCone ? cone->axis.x : 0.0f), ay = Lanes{} + (withCone ? cone->axis.y : 0.0f),
                  az = Lanes{} + (withCone ? cone->axis.z : 0.0f);
      const Lanes cosine = Lanes{} + (withCone ? cone->cosineSquared : 0.0f);
      const Lanes near = Lanes{} + (withCone ? cone->nearSquared : 0.0f);
      for (int64_t x = first[0]; x <= last[0]; ++x) {
        for (int64_t y = first[1]; y <= last[1]; ++y) {
          const int64_t column = (x * grid->dims[1] + y) * grid->dims[2];
          const uint32_t end = grid->start[static_cast<size_t>(column + last[2] + 1)];
          for (uint32_t k = grid->start[static_cast<size_t>(column + first[2])]; k < end; k += kLanes) {
            const Lanes dx = LoadLanes(xs + k) - mx, dy = LoadLanes(ys + k) - my, dz = LoadLanes(zs + k) - mz;
            const Lanes lengthSquared = dx * dx + dy * dy + dz * dz;
            Masks passed = lengthSquared <= bound;
            if constexpr (decltype(withCone)::value) {
              const Lanes along = ax * dx + ay * dy + az * dz;
              passed &= (lengthSquared <= near) | ((along >= Lanes{}) & (along * along >= cosine * lengthSquared));
            }
            uint32_t bits = LaneBits(passed);
            if (end - k < kLanes) bits &= (1u << (end - k)) - 1;
            for (; bits != 0; bits &= bits - 1) {
              const uint32_t i = grid->index[k + static_cast<uint32_t>(std::countr_zero(bits))];
              mark(i);
            }
          }
        }
      }
    };
    if (cone != nullptr) {
      scan(std::true_type{});
    } else {
      scan(std::false_type{});
    }
  }
  for (uint32_t i : entry->always) mark(i);
  for (uint32_t word = (after + 1) >> 6; word < marks.size(); ++word) {
    for (uint64_t bits = marks[word]; bits != 0; bits &= bits - 1)
      out.push_back(word * 64 + static_cast<uint32_t>(std::countr_zero(bits)));
    marks[word] = 0;
  }
  return true;
}

void fetchAhead(const Selection& list, const std::vector<uint32_t>& names, std::size_t n) {
  FetchPlacesAhead([&](size_t k) { return list[names[k]]; }, names.size(), n);
}

uint64_t builds() { return TheCache().builds; }

void reset() {
  Cache& cache = TheCache();
  for (Entry& slot : cache.slots) slot = Entry{};
  cache.clock = 0;
}

}  // namespace TargetListIndex
