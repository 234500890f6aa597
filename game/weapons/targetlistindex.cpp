#include "game/weapons/targetlistindex.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "game/world/physics/rigidbody.h"
#include "game/world/sob/selection.h"
#include "game/world/sob/sob.h"
#include "game/world/sob/sobrigidbody.h"

namespace {

// A battle's attack orders each keep a list of their own; more lists than this take turns.
constexpr size_t kSlots = 64;

// The members' cells, grouped by counting: a grid over the box of the positions, of cells of
// 2^exponent units, coarser where a finer grid would hold more cells than a few per member.
struct Grid {
  int exponent = 0;  // what was asked for
  int cellExponent = 0;
  double origin[3] = {};
  int64_t dims[3] = {};
  std::vector<uint32_t> start;  // per cell (x major, z minor), then the end
  std::vector<uint32_t> index;  // list indices, cell by cell
  std::vector<vector3> at;      // their positions, beside them
};

struct Entry {
  const Selection* list = nullptr;  // identity only: never read through
  uint64_t bodies = 0;              // RigidBody::watchedChanges when the members were recorded
  std::vector<Sob*> members;        // the membership recorded, compared, never read through
  bool gathered = false;
  uint64_t lastUse = 0;
  // The members a rigid body places, at finite positions, with those positions.
  std::vector<uint32_t> placed;
  std::vector<vector3> positions;
  // Members whose position no rigid body holds: always candidates.
  std::vector<uint32_t> always;
  std::vector<Grid> grids;
};

// Where each member met this step is, for every list: a battle's lists hold nearly the same
// ships, and reaching a body's position takes several dependent loads. Open addressing by the
// object's address, used for look-ups only; emptied whenever a watched body changed. The
// places are also kept in the order they were read: the lists hold the same squadrons' ships
// in runs, so after one look-up the next members mostly follow there.
enum class Kind : uint32_t { NoBody, Placed, NotFinite };

struct Place {
  Sob* sob = nullptr;
  vector3 at;
  Kind kind = Kind::NoBody;
  uint32_t order = 0;  // where the kept order holds it
};

struct Places {
  bool filled = false;
  uint64_t bodies = 0;  // RigidBody::watchedChanges when the first place was read
  std::vector<Place> slots;  // a power of two of them, at most half used
  std::vector<Sob*> order;  // every place read, in that order
  std::vector<Place> inOrder;
};

struct Cache {
  Entry slots[kSlots];
  Places places;
  // A bit per list index of the candidates of one lookup: read in order, cleared as read.
  std::vector<uint64_t> marks;
  uint64_t clock = 0;
  uint64_t builds = 0;
};

Cache& TheCache() {
  static Cache cache;
  return cache;
}

bool Finite(const vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Monotone in x: each step rounds correctly, so a point between two bounds has its cell
// between theirs.
double CellOf(double x, int exponent) { return std::floor(std::ldexp(x, -exponent)); }

bool SameMembers(const Entry& entry, const Selection& list) {
  return entry.members.size() == list.size() && std::equal(list.begin(), list.end(), entry.members.begin());
}

size_t SlotOf(const Sob* sob, size_t mask) {
  return static_cast<size_t>((reinterpret_cast<uintptr_t>(sob) >> 3) * 0x9E3779B97F4A7C15ull >> 32) & mask;
}

Place ReadPlace(Sob* sob) {
  Place place;
  place.sob = sob;
  SobRigidBody* owner = sob->getSobRigidBodyPtr();
  RigidBody* body = owner != nullptr ? owner->getRigidBody() : nullptr;
  if (body == nullptr) return place;
  // The body's current position, which is the object's: the same bits until the watched
  // changes move on.
  body->watchPosition();
  place.at = body->getCurrentState().position;
  place.kind = Finite(place.at) ? Kind::Placed : Kind::NotFinite;
  return place;
}

void Grow(Places& places) {
  std::vector<Place> old(std::max<size_t>(places.slots.size() * 2, 1024));
  old.swap(places.slots);
  const size_t mask = places.slots.size() - 1;
  for (const Place& p : old) {
    if (p.sob == nullptr) continue;
    size_t k = SlotOf(p.sob, mask);
    while (places.slots[k].sob != nullptr) k = (k + 1) & mask;
    places.slots[k] = p;
  }
}

Place PlaceOf(Places& places, Sob* sob) {
  const size_t mask = places.slots.size() - 1;
  size_t k = SlotOf(sob, mask);
  for (;; k = (k + 1) & mask) {
    const Place& p = places.slots[k];
    if (p.sob == sob) return p;
    if (p.sob == nullptr) break;
  }
  Place place = ReadPlace(sob);
  place.order = static_cast<uint32_t>(places.order.size());
  places.order.push_back(sob);
  places.inOrder.push_back(place);
  places.slots[k] = place;
  if (places.order.size() * 2 > places.slots.size()) Grow(places);
  return place;
}

void Gather(Entry& entry, const Selection& list) {
  entry.placed.clear();
  entry.positions.clear();
  entry.always.clear();
  Places& places = TheCache().places;
  const uint64_t bodies = RigidBody::watchedChanges();
  if (!places.filled || places.bodies != bodies) {
    if (places.slots.empty()) Grow(places);
    std::fill(places.slots.begin(), places.slots.end(), Place{});
    places.order.clear();
    places.inOrder.clear();
    places.bodies = bodies;
    places.filled = true;
  }
  size_t next = 0;  // in the kept order
  const uint32_t count = list.size();
  for (uint32_t i = 0; i < count; ++i) {
    Sob* sob = list[i];
    Place place;
    if (next < places.order.size() && places.order[next] == sob) {
      place = places.inOrder[next++];
    } else {
      place = PlaceOf(places, sob);
      next = place.order + 1;
    }
    if (place.kind == Kind::NoBody) {
      entry.always.push_back(i);
    } else if (place.kind == Kind::Placed) {
      entry.placed.push_back(i);
      entry.positions.push_back(place.at);
    }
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
  for (;; ++g) {
    double cells = 1.0;
    for (int a = 0; a < 3; ++a) cells *= CellOf(high[a], g) - CellOf(low[a], g) + 1.0;
    if (cells <= cap) break;
  }
  grid.cellExponent = g;
  for (int a = 0; a < 3; ++a) {
    grid.origin[a] = CellOf(low[a], g);
    grid.dims[a] = static_cast<int64_t>(CellOf(high[a], g) - grid.origin[a]) + 1;
  }
  const size_t cells = static_cast<size_t>(grid.dims[0] * grid.dims[1] * grid.dims[2]);
  std::vector<uint32_t> cellOf(count);
  grid.start.assign(cells + 1, 0);
  for (size_t k = 0; k < count; ++k) {
    const vector3& p = entry.positions[k];
    int64_t c[3];
    for (int a = 0; a < 3; ++a) c[a] = static_cast<int64_t>(CellOf(p.*kAxes[a], g) - grid.origin[a]);
    cellOf[k] = static_cast<uint32_t>((c[0] * grid.dims[1] + c[1]) * grid.dims[2] + c[2]);
    ++grid.start[cellOf[k] + 1];
  }
  for (size_t c = 0; c < cells; ++c) grid.start[c + 1] += grid.start[c];
  grid.index.resize(count);
  grid.at.resize(count);
  std::vector<uint32_t> fill(grid.start.begin(), grid.start.end() - 1);
  for (size_t k = 0; k < count; ++k) {
    const uint32_t slot = fill[cellOf[k]]++;
    grid.index[slot] = entry.placed[k];
    grid.at[slot] = entry.positions[k];
  }
}

// The first and last cell of the grid on an axis that [low, high] touches; false when none.
bool CellSpan(const Grid& grid, int axis, double low, double high, int64_t& first, int64_t& last) {
  const double top = static_cast<double>(grid.dims[axis] - 1);
  const double from = std::max(CellOf(low, grid.cellExponent) - grid.origin[axis], 0.0);
  const double to = std::min(CellOf(high, grid.cellExponent) - grid.origin[axis], top);
  if (!(from <= to)) return false;
  first = static_cast<int64_t>(from);
  last = static_cast<int64_t>(to);
  return true;
}

}  // namespace

namespace TargetListIndex {

bool candidates(const Selection& list, uint32_t after, const vector3& mount, float range, std::vector<uint32_t>& out) {
  if (list.size() < kMinMembers) return false;
  const double reach = std::fabs(static_cast<double>(range));
  if (!std::isfinite(reach) || !Finite(mount)) return false;
  // Any point the single-precision range test accepts lies within a few units in the last
  // place beyond range of the mount; the widening is far beyond that, and the test of the
  // kept positions against it in double precision passes every such point.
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
    entry->members.clear();
    entry->bodies = bodies + 1;  // nothing recorded yet
  }
  entry->lastUse = ++cache.clock;
  if (entry->bodies != bodies || !SameMembers(*entry, list)) {
    // The first ask since a change only records: an index pays once the list is asked again.
    entry->bodies = bodies;
    entry->members.assign(list.begin(), list.end());
    entry->gathered = false;
    entry->grids.clear();
    return false;
  }
  if (!entry->gathered) Gather(*entry, list);
  Grid* grid = nullptr;
  for (Grid& g : entry->grids) {
    if (g.exponent == exponent) {
      grid = &g;
      break;
    }
  }
  if (grid == nullptr) {
    grid = &entry->grids.emplace_back();
    BuildGrid(*grid, *entry, exponent);
  }

  out.clear();
  std::vector<uint64_t>& marks = cache.marks;
  if (marks.size() * 64 < list.size()) marks.resize((list.size() + 63) / 64, 0);
  auto mark = [&marks](uint32_t i) { marks[i >> 6] |= uint64_t{1} << (i & 63); };
  const double m[3] = {mount.x, mount.y, mount.z};
  int64_t first[3], last[3];
  bool any = grid->dims[0] > 0;
  for (int a = 0; a < 3 && any; ++a) any = CellSpan(*grid, a, m[a] - widened, m[a] + widened, first[a], last[a]);
  if (any) {
    const double reachSquared = widened * widened;
    for (int64_t x = first[0]; x <= last[0]; ++x) {
      for (int64_t y = first[1]; y <= last[1]; ++y) {
        const int64_t column = (x * grid->dims[1] + y) * grid->dims[2];
        const uint32_t end = grid->start[static_cast<size_t>(column + last[2] + 1)];
        for (uint32_t k = grid->start[static_cast<size_t>(column + first[2])]; k < end; ++k) {
          const vector3& p = grid->at[k];
          const double dx = p.x - m[0], dy = p.y - m[1], dz = p.z - m[2];
          if (grid->index[k] > after && dx * dx + dy * dy + dz * dz <= reachSquared) mark(grid->index[k]);
        }
      }
    }
  }
  for (uint32_t i : entry->always)
    if (i > after) mark(i);
  for (uint32_t word = (after + 1) >> 6; word < marks.size(); ++word) {
    for (uint64_t bits = marks[word]; bits != 0; bits &= bits - 1)
      out.push_back(word * 64 + static_cast<uint32_t>(std::countr_zero(bits)));
    marks[word] = 0;
  }
  return true;
}

uint64_t builds() { return TheCache().builds; }

void reset() {
  Cache& cache = TheCache();
  for (Entry& slot : cache.slots) slot = Entry{};
  cache.places = Places{};
  cache.clock = 0;
}

}  // namespace TargetListIndex
