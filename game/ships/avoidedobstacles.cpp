#include "game/ships/avoidedobstacles.h"

#include <cstring>
#include <utility>

#include "core/math/lanes.h"
#include "core/prefetch.h"
#include "game/world/sob/sob.h"

namespace {

// The bits in which the words I of x and y differ, all of them together.
template <std::size_t... I>
uint32_t DifferingBits(const char* x, const char* y, std::index_sequence<I...>) {
  auto word = [](const char* at, std::size_t i) {
    uint32_t w;
    std::memcpy(&w, at + 4 * i, 4);
    return w;
  };
  return ((word(x, I) ^ word(y, I)) | ... | 0u);
}

// Whether two values made of floats have the same bits: equal floats may differ (0 and -0), and
// a copy stands in for the value only when nothing could tell them apart.
template <typename T>
bool SameBits(const T& a, const T& b) {
  static_assert(sizeof(T) % 4 == 0);
  const auto* x = reinterpret_cast<const int32_t*>(&a);
  const auto* y = reinterpret_cast<const int32_t*>(&b);
  constexpr std::size_t kWords = sizeof(T) / 4;
  if constexpr (kWords >= 4) {
    // Four words at a time; a last group short of four overlaps the one before it.
    Masks differ = LoadMasks(x + kWords - 4) ^ LoadMasks(y + kWords - 4);
    for (std::size_t i = 0; i + 4 <= kWords; i += 4) differ |= LoadMasks(x + i) ^ LoadMasks(y + i);
    return LaneBits(differ != 0) == 0;
  } else {
    // Word by word from the values themselves, every word's test written out: a copy of both
    // first, or a loop, costs more than the test.
    return DifferingBits(reinterpret_cast<const char*>(&a), reinterpret_cast<const char*>(&b),
                         std::make_index_sequence<kWords>{}) == 0;
  }
}

}  // namespace

AvoidedObstacles::Table* const AvoidedObstacles::s_table = new AvoidedObstacles::Table;

// Most registrations meet an object registered before in the pass and unchanged since: that
// answer takes no call but the motion's, so that the registration saves and restores little. In
// a settled pass it is the answer without reading the object's box and motion.
inline uint32_t AvoidedObstacles::Table::placeOf(const Sob& other) {
  const Sob::PassMark& mark = other.passMark();
  if (mark.pass == pass) {
    if (settled) return mark.value;
    const Copy& copy = copies[mark.value];
    if (SameBits(copy.box, other.getWorldOBB()) && SameBits(copy.motion, other.getVelocity())) return mark.value;
  }
  return newCopy(other);
}

// The object's first registration in the pass, or it has changed since its last copy.
[[gnu::noinline]] uint32_t AvoidedObstacles::Table::newCopy(const Sob& other) {
  Sob::PassMark& mark = other.passMark();
  mark = {pass, static_cast<uint32_t>(copies.size())};
  copies.push_back({other.getWorldOBB(), other.getVelocity()});
  return mark.value;
}

void AvoidedObstacles::Table::group() {
  // Each holder's run ends where the next one's starts; the log read from its end fills each
  // run from its end, which leaves the run's start behind and its places in the order made.
  starts.resize(counts.size());
  uint32_t end = 0;
  for (std::size_t i = 0; i < counts.size(); ++i) {
    end += counts[i];
    starts[i] = end;
  }
  places.resize(end);
  for (std::size_t i = log.size(); i-- > 0;) places[--starts[log[i].holder]] = log[i].place;
  grouped = true;
}

AvoidedObstacles::~AvoidedObstacles() {
  if (m_held) leave();
}

void AvoidedObstacles::add(const Sob& other, const vector3& extent, float extra) {
  if (!m_held || !(SameBits(extent, m_sharedExtent) && SameBits(extra, m_sharedExtra))) return addAnew(other, extent, extra);
  Table& t = *s_table;
  t.log.push_back({m_holder, t.placeOf(other)});
  ++t.counts[m_holder];
  t.grouped = false;
}

[[gnu::noinline]] void AvoidedObstacles::addAnew(const Sob& other, const vector3& extent, float extra) {
  Table& t = *s_table;
  if (m_held) copyOut();
  m_held = true;
  m_holder = static_cast<uint32_t>(t.holders.size());
  t.holders.push_back(this);
  t.met.push_back(this);
  ++t.staying;
  t.counts.push_back(0);
  m_sharedExtent = extent;
  m_sharedExtra = extra;
  t.log.push_back({m_holder, t.placeOf(other)});
  ++t.counts[m_holder];
  t.grouped = false;
}

void AvoidedObstacles::leave() {
  s_table->holders[m_holder] = nullptr;
  --s_table->staying;
  m_held = false;
}

void AvoidedObstacles::clear() {
  if (m_full != nullptr) m_full->clear();
  if (m_held) leave();
}

void AvoidedObstacles::assign(std::vector<Record> records) {
  if (m_full == nullptr) m_full = std::make_unique<std::vector<Record>>();
  *m_full = std::move(records);
  if (m_held) leave();
}

std::vector<AvoidedObstacles::Record> AvoidedObstacles::records() const {
  std::vector<Record> all;
  all.reserve(size());
  forEach([&all](const Collision::OBB& box, const vector3& extent, const vector3& motion, float extra) {
    all.emplace_back(box, extent, motion, extra);
  });
  return all;
}

void AvoidedObstacles::prefetch() const {
  if (m_full != nullptr) PrefetchBytes(m_full->data(), m_full->size() * sizeof(Record));
  uint32_t count;
  const uint32_t* places = sharedPlaces(count);
  PrefetchBytes(places, count * sizeof(uint32_t));
}

void AvoidedObstacles::copyOut() {
  uint32_t count;
  const uint32_t* places = sharedPlaces(count);
  if (count != 0 && m_full == nullptr) m_full = std::make_unique<std::vector<Record>>();
  for (uint32_t i = 0; i < count; ++i) {
    const Copy& c = s_table->copies[places[i]];
    m_full->emplace_back(c.box, m_sharedExtent, c.motion, m_sharedExtra);
  }
  if (m_held) leave();
}

void AvoidedObstacles::beginPass(bool settled) {
  Table& t = *s_table;
  // The lists of a pass mostly register again in the next, one by one among pairs that wait on
  // memory each: their lines are asked for at once. Only asked for: a list may be gone.
  for (const void* list : t.met) PrefetchBytes<1>(list, sizeof(AvoidedObstacles));
  t.met.clear();
  if (t.staying != 0) {
    for (AvoidedObstacles* list : t.holders) {
      if (list != nullptr) list->copyOut();
    }
  }
  t.holders.clear();
  t.counts.clear();
  t.log.clear();
  t.copies.clear();
  t.grouped = true;
  t.settled = settled;
  ++t.pass;
}

void AvoidedObstacles::endPass() {
  if (!s_table->grouped) s_table->group();
  s_table->settled = false;
}

std::size_t AvoidedObstacles::sharedCopies() { return s_table->copies.size(); }
