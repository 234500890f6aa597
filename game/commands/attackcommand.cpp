#include "game/commands/attackcommand.h"

#include <cmath>
#include <cstring>
#include <cstdio>
#include <cstddef>
#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <typeinfo>
#include <vector>
#include <string>

#include "app/savegame/savecheck.h"
#include "app/savegame/savegamedata.h"
#include "core/debug.h"
#include "core/filepath.h"
#include "core/math/lanes.h"
#include "game/defs/familylistmgr.h"
#include "game/players/gameevents.h"
#include "game/players/gameeventsys.h"
#include "game/players/player.h"
#include "game/players/publishevent.h"
#include "game/players/upcalls.h"
#include "game/ships/ship.h"
#include "game/ships/upcalls.h"
#include "game/squadrons/upcalls.h"
#include "game/squadrons/formation.h"
#include "game/squadrons/formationcommand.h"
#include "game/squadrons/formationtargetinfo.h"
#include "game/squadrons/retaliation.h"
#include "game/squadrons/squadron.h"
#include "game/world/dynamicpoint.h"
#include "game/world/itweak.h"
#include "game/world/physics/rigidbody.h"
#include "game/world/sob/attackability.h"
#include "game/world/sob/sobrigidbody.h"
#include "game/world/sob/sobstatic.h"

namespace {

// How a squadron breaks formation near its target.
constexpr int32_t kStraightAndScatter = 0;
constexpr int32_t kClimbAndPeelOff = 1;
constexpr int32_t kBreakImmediately = 2;

// Within this of the last known enemy position an attack without targets is over.
constexpr float kArrivedAtLastKnownSqr = 200.0f * 200.0f;
// The combat event's kind for an attack that ended.
constexpr int32_t kCombatAttackOver = 2;

enum State : int32_t { Approach = 0, FlyToBreakPoint = 1, PeelOff = 2, Attacking = 3, ChaseLastKnown = 4 };

const Family* attackFamilyOf(const Sob* sob) {
  const SobStatic* type = sob->getStatic();
  return type != nullptr ? type->GetAttackFamily() : nullptr;
}

int32_t attackFamilyIndexOf(const Sob* sob) {
  const SobStatic* type = sob->getStatic();
  return type != nullptr ? type->GetAttackFamilyIndex() : -1;
}

bool isAttackFamily(Sob* sob, void* family) { return attackFamilyIndexOf(sob) == *static_cast<int32_t*>(family); }

// The integer part of a non-negative value, saturated to the unsigned range.
uint32_t wholeUnsigned(float value) {
  if (!(value > 0.0f)) return 0u;
  if (value >= 4294967295.0f) return std::numeric_limits<uint32_t>::max();
  return static_cast<uint32_t>(value);
}

// The three band sizes of the ranking; a size of 0 would divide by zero, and is taken as 1 with
// one warning.
struct Bands {
  float priorityDistance = 0.99f;
  float distance = 0.99f;
  uint32_t attacker = 400;
};

Bands bands() {
  static bool warned[3] = {false, false, false};
  Bands b;
  if (const ITweak* tweak = ITweak::i()) {
    b.priorityDistance = tweak->combatInfo.priorityDistanceBandSize;
    b.distance = tweak->combatInfo.distanceBandSize;
    b.attacker = tweak->combatInfo.attackerBandSize;
  }
  auto fix = [](bool bad, int index, const char* key) {
    if (!bad) return false;
    if (!warned[index]) {
      warned[index] = true;
      dbWarningf(0, "CombatInfo::%s is 0 in tuning.lua; taking 1", key);
    }
    return true;
  };
  if (fix(!(b.priorityDistance > 0.0f), 0, "priorityDistanceBandSize")) b.priorityDistance = 1.0f;
  if (fix(!(b.distance > 0.0f), 1, "distanceBandSize")) b.distance = 1.0f;
  if (fix(b.attacker == 0, 2, "attackerBandSize")) b.attacker = 1;
  return b;
}

float distanceTo(const Ship* attacker, const Sob* target) {
  return attacker != nullptr ? (target->getPosition() - attacker->getPosition()).length() : 0.0f;
}

// The ranking's distance: from the data's own point of measure when it has one.
float distanceTo(const AttackSortData& data, const Sob* target) {
  if (data.distanceFrom != nullptr) return (target->getPosition() - data.distanceFrom->getPosition()).length();
  return distanceTo(data.attacker, target);
}

// ---- the definition keywords -----------------------------------------------------------------

std::string notRegistered(const std::string& style, const char* ship) {
  char text[512];
  std::snprintf(text, sizeof text, "CanAttack : Default Attack AI \"%s\" of ship \"%s\" is not registered!",
                style.c_str(), ship);
  return text;
}

bool makeRecord(const AttackAbilityArgs& args, const char* ship, std::unique_ptr<BaseCommandStaticInfo>& made,
                std::string& failure) {
  FamilyListMgr* lists = FamilyListMgr::instance();
  const uint32_t count = lists != nullptr ? static_cast<uint32_t>(lists->attackFamily().GetCount()) : 0u;
  auto record = std::make_unique<AttackCommandStaticInfo>(count);
  if (args.shipsPerFormation) record->m_nNumberOfShipsInMicroFormations = *args.shipsPerFormation;
  if (args.kamikaze) record->m_kamikazeAllowed = *args.kamikaze;
  if (args.firingPosition) record->m_firingPositionFlag = *args.firingPosition;
  if (args.peelOffInterval) record->m_peelOffInterval = *args.peelOffInterval;
  if (args.breakRangeFactor) record->m_breakRangeFactor = *args.breakRangeFactor;
  uint32_t place = 0;
  for (uint32_t family : args.priorities) {
    if (family < count) record->m_familyPriority[family] = place;
    ++place;
  }
  std::string missing;
  const int32_t style = record->loadAttackStyle(args.defaultStyle.c_str(), -1, &missing);
  if (style == kAttackStyleUnknown) {
    failure = !missing.empty() ? missing : notRegistered(args.defaultStyle, ship);
    return false;
  }
  record->m_defaultAttackStyle = style;
  for (const auto& [family, name] : args.familyStyles) {
    const int32_t familyStyle = record->loadAttackStyle(name.c_str(), static_cast<int32_t>(family), &missing);
    if (familyStyle == kAttackStyleUnknown) {
      // The same words serve a style given for one family.
      failure = !missing.empty() ? missing : notRegistered(name, ship);
      return false;
    }
    record->m_familyStyles[family] = familyStyle;
  }
  made = std::move(record);
  return true;
}

void setSpecialAttack(BaseCommandStaticInfo* record, const char* name) {
  if (auto* attack = dynamic_cast<AttackCommandStaticInfo*>(record))
    attack->m_specialAttack = AttackCommandStaticInfo::lookUpSpecialAttack(name);
}

// ---- loading ----------------------------------------------------------------------------------

SaveObject* construct(SaveGameData* data) { return new AttackCommand(data); }

}  // namespace

const AttackCommandStaticInfo* AttackCommandStaticInfo::of(const Ship* ship) {
  if (ship == nullptr || ship->getStatic() == nullptr) return nullptr;
  // Asked by every attack style each step: the exact type is compared, without the walk of the
  // class tree a dynamic cast makes.
  const BaseCommandStaticInfo* record = ship->getStatic()->m_config.getCommandStaticInfo(COMMAND_Attack);
  return record != nullptr && typeid(*record) == typeid(AttackCommandStaticInfo)
             ? static_cast<const AttackCommandStaticInfo*>(record)
             : nullptr;
}

// ---- AttackCommandStaticInfo -----------------------------------------------------------------

SpecialAttackId AttackCommandStaticInfo::lookUpSpecialAttack(const char* name) {
  static_assert(kNoSpecialAttack == -1, "SquadronsUpCalls.specialAttackId answers -1 for none");
  return name != nullptr ? squadronsUpCalls().specialAttackId(name) : kNoSpecialAttack;
}

AttackCommandStaticInfo::AttackCommandStaticInfo(uint32_t familyCount)
    : BaseCommandStaticInfo(COMMAND_Attack),
      m_familyPriority(familyCount, 10000u),
      m_familyStyles(familyCount, -1),
      m_familyStatics(familyCount) {}

int32_t AttackCommandStaticInfo::loadAttackStyle(const char* scriptName, int32_t familyIndex, std::string* failure) {
  if (scriptName == nullptr || familyIndex < -1 || familyIndex >= static_cast<int32_t>(m_familyStatics.size()))
    return kAttackStyleUnknown;
  const std::string path = std::string("data:scripts\\attack\\") + scriptName + ".lua";
  if (!FilePath::FileExists(path.c_str())) {
    const std::string message = "Unable to load attack style script " + path + ", the file does not exist";
    dbTracef("%s", message.c_str());
    if (failure != nullptr) *failure = message;
    return kAttackStyleUnknown;
  }
  // The styles live a layer above (game/weapons); without them no style loads.
  std::shared_ptr<AttackStyleStatic> style;
  const int32_t type = squadronsUpCalls().loadAttackStyle(path.c_str(), scriptName, familyIndex, style);
  if (type < 0 || type >= kAttackStyleUnknown) return kAttackStyleUnknown;
  if (style != nullptr) {
    m_loadedStatics.push_back(style);
    if (familyIndex == -1) {
      for (auto& slot : m_familyStatics) slot = style;
    } else {
      m_familyStatics[static_cast<size_t>(familyIndex)] = style;
    }
  }
  return type;
}

int32_t AttackCommandStaticInfo::GetAttackStyleForFamilyIndex(int32_t familyIndex) const {
  if (familyIndex < 0 || familyIndex >= static_cast<int32_t>(m_familyStyles.size())) return m_defaultAttackStyle;
  const int32_t style = m_familyStyles[static_cast<size_t>(familyIndex)];
  return style >= 0 ? style : m_defaultAttackStyle;
}

AttackStyleStatic* AttackCommandStaticInfo::getAttackStyleStatic(int32_t familyIndex) const {
  if (familyIndex < 0 || familyIndex >= static_cast<int32_t>(m_familyStatics.size())) return nullptr;
  return m_familyStatics[static_cast<size_t>(familyIndex)].get();
}

uint32_t AttackCommandStaticInfo::getPriority(int32_t familyIndex) const {
  if (familyIndex < 0 || familyIndex >= static_cast<int32_t>(m_familyPriority.size())) return m_defaultPriority;
  return m_familyPriority[static_cast<size_t>(familyIndex)];
}

int32_t AttackCommandStaticInfo::howToBreakFormation(int32_t familyIndex) const {
  const AttackStyleStatic* style = getAttackStyleStatic(familyIndex);
  if (style == nullptr) return kStraightAndScatter;
  const int32_t how = squadronsUpCalls().howToBreakFormation(*style);
  // The style scripts refuse other values; a record made another way breaks straight.
  return how >= kStraightAndScatter && how <= kBreakImmediately ? how : kStraightAndScatter;
}

void AttackCommandStaticInfo::fillUpCalls(ShipsUpCalls& ships) {
  ships.makeAttackRecord = &makeRecord;
  ships.setSpecialAttack = &setSpecialAttack;
}

// ---- the ranking ------------------------------------------------------------------------------

bool selEnemy(Sob* sob, void* player) {
  SobWithMesh* mesh = sob != nullptr ? sob->getSobMeshPtr() : nullptr;
  const Player* owner = mesh != nullptr ? mesh->getPlayerOwner() : nullptr;
  return owner != nullptr && !Ship::playersAllied(owner, static_cast<const Player*>(player));
}

bool beingCapturedByFriendly(Sob* target, Ship* attacker) {
  // A subsystem answers through its ship.
  const Ship* ship = target != nullptr ? target->getShipPtr() : nullptr;
  if (ship == nullptr || attacker == nullptr) return false;
  return ship->getCompanion(ShipCompanionKind::CaptureManager) != nullptr &&
         squadronsUpCalls().capturedByAlly(*ship, attacker->getPlayerOwner());
}

namespace {

// The priority of x's family under the attacker's tuning; without tuning every family ranks alike.
constexpr uint32_t kUntunedPriority = 10000u;
uint32_t targetFamilyPriority(const AttackSortData& data, Sob* x) {
  return data.staticInfo != nullptr ? data.staticInfo->getPriority(attackFamilyIndexOf(x)) : kUntunedPriority;
}

// Distance band plus the family's priority: the lower ranks first.
uint64_t priorityScore(const AttackSortData& data, const Bands& b, Sob* x) {
  const uint32_t priority = targetFamilyPriority(data, x);
  return static_cast<uint64_t>(wholeUnsigned(distanceTo(data, x) / b.priorityDistance)) + priority;
}

}  // namespace

int32_t CompareByDistanceAndPriority(const AttackSortData& data, Sob* left, Sob* right) {
  const Bands b = bands();
  const uint64_t l = priorityScore(data, b, left);
  const uint64_t r = priorityScore(data, b, right);
  return l < r ? -1 : (l > r ? 1 : 0);
}

bool CompareByAngle(const AttackSortData& data, Sob* left, Sob* right) {
  const Ship* a = data.attacker;
  if (a == nullptr) return false;
  const vector3 heading = a->getCoordSys().GetRow(2);
  // A direction that is not a number (an object at the attacker's very place, or at a place
  // that is not finite) ranks last, as the processor's conversion of it ranks it: the least
  // whole number, taken here without a conversion out of range.
  auto ahead = [&](const Sob* x) {
    vector3 u = x->getPosition() - a->getPosition();
    u.Normalize();
    const float tenths = std::floor(10.0f * dot(u, heading));
    if (!(tenths >= -2147483648.0f && tenths < 2147483648.0f)) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(tenths);
  };
  const int32_t l = ahead(left);
  const int32_t r = ahead(right);
  if (l != r) return l > r;
  return (left->getPosition() - a->getPosition()).lengthSquared() <
         (right->getPosition() - a->getPosition()).lengthSquared();
}

bool CompareShipsByPriority::Compare(Sob* left, Sob* right) {
  if (left->getCurrentHealth() <= 0.0f) return false;
  if (right->getCurrentHealth() <= 0.0f) return true;
  if (m_right.sob != right) m_right = Known{right};
  if (beingCapturedByFriendly(left, m_data.attacker)) return false;
  if (!m_right.capturedKnown) {
    m_right.captured = beingCapturedByFriendly(right, m_data.attacker);
    m_right.capturedKnown = true;
  }
  if (m_right.captured) return true;
  {
    const Bands b = bands();
    const uint64_t l = priorityScore(m_data, b, left);
    if (!m_right.scoreKnown) {
      m_right.score = priorityScore(m_data, b, right);
      m_right.scoreKnown = true;
    }
    if (l != m_right.score) return l < m_right.score;
  }
  if (m_data.currentTarget != nullptr) {
    if (left == m_data.currentTarget) return true;
    if (right == m_data.currentTarget) return false;
  }
  const Bands b = bands();
  const uint32_t leftBand = wholeUnsigned(distanceTo(m_data, left) / b.distance);
  const uint32_t rightBand = wholeUnsigned(distanceTo(m_data, right) / b.distance);
  if (leftBand != rightBand) return leftBand < rightBand;
  const Ship* leftShip = left->getShipPtr();
  const Ship* rightShip = right->getShipPtr();
  if (leftShip != nullptr && rightShip != nullptr) {
    auto band = [&](const Ship* s) { return (s->m_shipsAttacking.size() + b.attacker - 1) / b.attacker; };
    const uint32_t l = band(leftShip);
    const uint32_t r = band(rightShip);
    if (l != r) return l > r;
  }
  return CompareByAngle(m_data, left, right);
}

namespace {

// The lowest priority any family can have under info: no target scores below its distance band
// plus this.
uint32_t leastPriority(const AttackCommandStaticInfo* info) {
  if (info == nullptr) return kUntunedPriority;
  uint32_t least = info->m_defaultPriority;
  for (uint32_t priority : info->m_familyPriority) least = std::min(least, priority);
  return least;
}

// The members' positions of the long lists searched again and again in one step (every
// formation of a battle whose target died ranks the same fleet-sized list). The positions are
// recorded at a list's second search while no watched body moved (RigidBody::watchedChanges) and
// its stamp stood (at its first, when it was searched more than once as it last stood: the
// record then costs about what the plain scan it spares reads), and read from the record while
// that holds: the same bits the members' bodies hold. A member whose position no body of its
// own holds is read each time. The stamp alone tells that the members stayed: a copy of a
// fleet-sized list for each list searched, most of them only once a step, wrote more than the
// searches read.
class PlacedMembers {
 public:
  // Lists shorter than this are read plainly.
  static constexpr uint32_t kMinMembers = 48;

  struct Record {
    const Selection* list = nullptr;  // identity only: never read through
    uint64_t bodies = 0;
    uint64_t stamp = 0;  // no selection has stamp 0
    bool gathered = false;
    uint64_t lastUse = 0;
    // The positions an axis a row, so that four members' distances are measured at once.
    std::vector<float> xs, ys, zs;
    // 1 where the member's position is read from the member itself.
    std::vector<uint8_t> live;
    // The list's searches as it stands.
    uint32_t searches = 0;
  };

  // The record serving a search of list now; null when the search reads the members.
  static const Record* of(const Selection& list) {
    if (list.size() < kMinMembers) return nullptr;
    PlacedMembers& cache = the();
    const uint64_t bodies = RigidBody::watchedChanges();
    ++cache.m_clock;
    Record* oldest = &cache.m_slots[0];
    for (Record& record : cache.m_slots) {
      if (record.list == &list) {
        if (record.bodies != bodies || record.stamp != list.stamp()) {
          // A list searched again as it last stood is likely to be again: recorded at once.
          const bool again = record.searches > 1;
          remember(record, list, bodies);
          if (again) gather(record, list);
        } else if (!record.gathered) {
          gather(record, list);
        }
        ++record.searches;
        record.lastUse = cache.m_clock;
        return record.gathered ? &record : nullptr;
      }
      if (record.lastUse < oldest->lastUse) oldest = &record;
    }
    remember(*oldest, list, bodies);
    oldest->searches = 1;
    oldest->lastUse = cache.m_clock;
    return nullptr;
  }

 private:
  static constexpr std::size_t kSlots = 32;

  static PlacedMembers& the() {
    static PlacedMembers cache;
    return cache;
  }
  static void remember(Record& record, const Selection& list, uint64_t bodies) {
    record.list = &list;
    record.bodies = bodies;
    record.stamp = list.stamp();
    record.gathered = false;
    record.searches = 0;
  }
  static void gather(Record& record, const Selection& list) {
    const uint32_t count = list.size();
    record.xs.resize(count);
    record.ys.resize(count);
    record.zs.resize(count);
    record.live.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
      FetchPlacesAhead([&list](std::size_t k) { return list[static_cast<uint32_t>(k)]; }, count, i);
      Sob* sob = list[i];
      const vector3& place = sob->getPosition();
      SobRigidBody* owner = sob->getSobRigidBodyPtr();
      RigidBody* body = owner != nullptr ? owner->getRigidBody() : nullptr;
      // Only a position that is the body's current one changes where the watch counts it.
      const bool held = body != nullptr && &place == &body->getCurrentState().position;
      if (held) body->watchPosition();
      record.xs[i] = place.x;
      record.ys[i] = place.y;
      record.zs[i] = place.z;
      record.live[i] = held ? 0 : 1;
    }
    record.gathered = true;
  }

  Record m_slots[kSlots];
  uint64_t m_clock = 0;
};

}  // namespace

// The ranking's first three rules make a plain order: dead last, then captured, then by score.
// Once the best so far is alive and not captured, a member whose distance band alone already
// scores worse can neither replace it nor any better one found later, so it is passed over.
// The members left tied on those rules are then compared in list order as the full scan
// compares them: a scan meets them in the same order and nothing outside the tie replaces one.
// The band grows with the sum of squares the distance is taken from (the root, the division and
// the rounding down never fall as it rises), and the best score only falls: a member whose sum
// is at least that of one passed over is passed over without its distance.
Sob* bestByPriority(const Selection& targets, const AttackSortData& data) {
  const uint32_t count = targets.size();
  if (count == 0) return nullptr;
  if (count == 1) return targets[0];
  const Bands b = bands();
  const uint32_t least = leastPriority(data.staticInfo);
  // The tie's rule: 0 ranked by score, 1 captured by a friend, 2 dead.
  enum : int32_t { Scored = 0, Captured = 1, Dead = 2 };
  int32_t tier = Dead + 1;
  uint64_t tierScore = 0;
  // Kept between searches (main thread only, as selections are); beside each tied member its
  // index in the list.
  static std::vector<Sob*> s_tied;
  static std::vector<uint32_t> s_tiedAt;
  s_tied.clear();
  s_tiedAt.clear();
  // The distances as distanceTo measures them.
  const Sob* from = data.distanceFrom != nullptr ? data.distanceFrom : data.attacker;
  const vector3 origin = from != nullptr ? from->getPosition() : vector3::zero;
  float passedOver = std::numeric_limits<float>::infinity();
  bool anyPassedOver = false;
  // The member x at index at of health at place.
  auto consider = [&](Sob* x, uint32_t at, float health, const vector3& place) __attribute__((always_inline)) {
    int32_t rule = Dead;
    uint64_t score = 0;
    if (!(health <= 0.0f)) {
      const vector3 offset = place - origin;
      const float squares = offset.x * offset.x + offset.y * offset.y + offset.z * offset.z;
      // Set only once the best is scored and distances are measured.
      if (anyPassedOver && squares >= passedOver) return;
      const float distance = from != nullptr ? offset.length() : 0.0f;
      const uint32_t band = wholeUnsigned(distance / b.priorityDistance);
      if (tier == Scored && static_cast<uint64_t>(band) + least > tierScore) {
        if (from != nullptr && squares < passedOver) {
          passedOver = squares;
          anyPassedOver = true;
        }
        return;
      }
      if (beingCapturedByFriendly(x, data.attacker)) {
        rule = Captured;
      } else {
        rule = Scored;
        score = static_cast<uint64_t>(band) + targetFamilyPriority(data, x);
      }
    }
    if (rule > tier || (rule == Scored && tier == Scored && score > tierScore)) return;
    if (rule < tier || (rule == Scored && score < tierScore)) {
      s_tied.clear();
      s_tiedAt.clear();
      tier = rule;
      tierScore = score;
    }
    s_tied.push_back(x);
    s_tiedAt.push_back(at);
  };
  // A long list drawn from another's members (the lists the formations of an attack filter
  // from one fleet) is ranked through the other's record: its searches count for that one,
  // which is recorded where none of the lists alone would be. The record's members are walked
  // in the other's order, those of the list among them; the tie is put back in the list's
  // order after.
  const uint32_t* places = nullptr;
  const Selection* source = count >= PlacedMembers::kMinMembers ? targets.drawnFrom(&places) : nullptr;
  const PlacedMembers::Record* placed = PlacedMembers::of(source != nullptr ? *source : targets);
  if (placed != nullptr) {
    // Once the best is scored, a member whose distance alone passes it over goes whether it is
    // alive or not (a dead one cannot be chosen over a scored one): its health is not read. One
    // passed over dead bounds the later sums as one alive does.
    // Four recorded members whose sums all reach the least one passed over go together: each
    // would be passed over alone, and passing over changes nothing the next one is tested by.
    // The sums are the scalar test's own operations, lane by lane.
    const Lanes ox = Lanes{} + origin.x;
    const Lanes oy = Lanes{} + origin.y;
    const Lanes oz = Lanes{} + origin.z;
    const float* xs = placed->xs.data();
    const float* ys = placed->ys.data();
    const float* zs = placed->zs.data();
    const uint8_t* live = placed->live.data();
    // The members the record holds, of the list or of its source.
    const auto held = static_cast<uint32_t>(placed->xs.size());
    for (uint32_t i = 0; i < held; ++i) {
      if (tier == Scored && anyPassedOver) {
        // Passing over changes neither bound, so a run of fours passed over goes in a loop of
        // its own. A four that ends it lets its members before the first not passed over go as
        // they would alone; that one is tested alone, and the next four start after it.
        const Lanes bound = Lanes{} + passedOver;
        while (i + 4 <= held) {
          uint32_t liveFour = 0;
          std::memcpy(&liveFour, live + i, sizeof liveFour);
          if (liveFour != 0) break;
          const Lanes dx = LoadLanes(xs + i) - ox;
          const Lanes dy = LoadLanes(ys + i) - oy;
          const Lanes dz = LoadLanes(zs + i) - oz;
          const Lanes squares = dx * dx + dy * dy + dz * dz;
          const uint32_t passed = LaneBits(squares >= bound);
          if (passed != 0xFu) {
            i += static_cast<uint32_t>(std::countr_one(passed));
            break;
          }
          i += 4;
        }
        if (i == held) break;
      }
      uint32_t at = i;
      if (source != nullptr) {
        at = places[i];
        if (at == Selection::kNotMember) continue;
      }
      Sob* x = targets[at];
      const vector3 recorded(placed->xs[i], placed->ys[i], placed->zs[i]);
      const vector3& place = placed->live[i] != 0 ? x->getPosition() : recorded;
      if (tier == Scored) {
        const vector3 offset = place - origin;
        const float squares = offset.x * offset.x + offset.y * offset.y + offset.z * offset.z;
        if (anyPassedOver && squares >= passedOver) continue;
        const float distance = from != nullptr ? offset.length() : 0.0f;
        const uint32_t band = wholeUnsigned(distance / b.priorityDistance);
        if (static_cast<uint64_t>(band) + least > tierScore) {
          if (from != nullptr && squares < passedOver) {
            passedOver = squares;
            anyPassedOver = true;
          }
          continue;
        }
        // The rest of consider's ranking with the band at hand: against a scored best, a dead
        // member and one scoring worse go without the capture being asked.
        if (x->getCurrentHealth() <= 0.0f) continue;
        const uint64_t score = static_cast<uint64_t>(band) + targetFamilyPriority(data, x);
        if (score > tierScore || beingCapturedByFriendly(x, data.attacker)) continue;
        if (score < tierScore) {
          s_tied.clear();
          s_tiedAt.clear();
          tierScore = score;
        }
        s_tied.push_back(x);
        s_tiedAt.push_back(at);
        continue;
      }
      consider(x, at, x->getCurrentHealth(), place);
    }
    if (source != nullptr && s_tied.size() > 1) {
      std::sort(s_tiedAt.begin(), s_tiedAt.end());
      for (std::size_t k = 0; k < s_tiedAt.size(); ++k) s_tied[k] = targets[s_tiedAt[k]];
    }
  } else {
    // The walk waits on memory: each block's health and positions are read first in a loop
    // whose reads do not wait on one another, then ranked.
    constexpr uint32_t kBlock = 64;
    // The health lies on a line of its own: asked for with the body's pointer.
    constexpr uint32_t kHealthAhead = 6;
    float health[kBlock];
    vector3 place[kBlock];
    for (uint32_t first = 0; first < count; first += kBlock) {
      const uint32_t n = std::min(kBlock, count - first);
      Sob* const* block = targets.begin() + first;
      for (uint32_t j = 0; j < n; ++j) {
        const uint32_t i = first + j;
        FetchPlacesAhead([&targets](std::size_t k) { return targets[static_cast<uint32_t>(k)]; }, count, i);
        if (i + kHealthAhead < count) targets[i + kHealthAhead]->prefetchHealth();
        health[j] = block[j]->getCurrentHealth();
        place[j] = block[j]->getPosition();
      }
      for (uint32_t j = 0; j < n; ++j) consider(block[j], first + j, health[j], place[j]);
    }
  }
  CompareShipsByPriority compare(data);
  Sob* best = s_tied[0];
  for (size_t i = 1; i < s_tied.size(); ++i) {
    if (compare.Compare(s_tied[i], best)) best = s_tied[i];
  }
  return best;
}

// ---- AttackCommand ------------------------------------------------------------------------------

bool AttackCommand::install() {
  return SaveObjectRegistryInstall("AttackCommand", &construct);
}

void AttackCommand::fillUpCalls(PlayersUpCalls& players) { players.dropAttackTargetsOfPlayer = &dropTargetsOfPlayer; }

void AttackCommand::dropTargetsOfPlayer(Player* a, int32_t b) {
  if (a == nullptr) return;
  for (Sob* sob : a->getAwakeShips()) {
    Ship* ship = sob->getShipPtr();
    Squadron* squadron = ship != nullptr ? ship->getSquadron() : nullptr;
    auto* attack = squadron != nullptr ? dynamic_cast<AttackCommand*>(squadron->getActiveCommand()) : nullptr;
    if (attack == nullptr || attack->getCommandType() != COMMAND_Attack) continue;
    auto ofB = [](Sob* target, void* player) {
      auto* mesh = target->getSobMeshPtr();
      const Player* owner = mesh != nullptr ? mesh->getPlayerOwner() : nullptr;
      return owner != nullptr && owner->getPlayerIndex() == *static_cast<int32_t*>(player);
    };
    // A list shared with the formations is copied only when it loses a member.
    if (!attack->m_targetList.get().areAnyElementsParam(ofB, &b)) continue;
    Selection& targets = attack->m_targetList.edit();
    for (uint32_t i = targets.size(); i-- > 0;) {
      auto* mesh = targets[i]->getSobMeshPtr();
      const Player* owner = mesh != nullptr ? mesh->getPlayerOwner() : nullptr;
      if (owner != nullptr && owner->getPlayerIndex() == b) targets.remove(targets[i]);
    }
  }
}

AttackCommand::AttackCommand(Squadron* squadron, const Selection& targets, CommandOrigin origin, bool retaliating,
                             bool specialAttack, const vector3& groupOffset)
    : Command(squadron, origin), m_targetList(targets), m_groupOffset(groupOffset) {
  const Player* owner = squadron != nullptr ? squadron->getPlayerOwner() : nullptr;
  m_forceAttack = !targets.areAllElementsParam(selEnemy, const_cast<Player*>(owner));
  m_retaliating = retaliating;
  const Ship* first = squadron != nullptr ? squadron->getFirstShip() : nullptr;
  m_specialAttack = specialAttack && first != nullptr && first->isCurrentlyAble(AB_SpecialAttack);
  if (squadron != nullptr) m_lastKnownEnemyPos = squadron->getPositionDtrm();
  if (const AttackCommandStaticInfo* info = AttackCommandStaticInfo::of(first))
    m_nNumberOfShipsInMicroFormations = static_cast<int32_t>(info->m_nNumberOfShipsInMicroFormations);
}

AttackCommand::AttackCommand(SaveGameData* data) : Command(data) {}

AttackCommand::~AttackCommand() = default;

const AttackCommandStaticInfo* AttackCommand::attackInfo() const {
  return dynamic_cast<const AttackCommandStaticInfo*>(getStaticInfo());
}

Ship* AttackCommand::leadShip() const { return m_pSquadron != nullptr ? m_pSquadron->getLeadShip() : nullptr; }

namespace {

// What the attackable test asks of the judging command, read once: a filter over a fleet-sized
// list asks it of every member otherwise.
class AttackableTest {
 public:
  explicit AttackableTest(const Command* command)
      : m_seesAll(command != nullptr && command->getCommandOrigin() == Command::CO_Script) {
    // Made for every style's look at its target each step: the exact type is compared, without
    // the walk of the class tree a dynamic cast makes.
    m_forceAttack = command != nullptr && typeid(*command) == typeid(AttackCommand) &&
                    static_cast<const AttackCommand*>(command)->isForceAttack();
    const Squadron* squadron = command != nullptr ? command->getSquadron() : nullptr;
    m_owner = squadron != nullptr ? squadron->getPlayerOwner() : nullptr;
    // The command's player index is its squadron owner's: taken from the owner just found
    // rather than by a second walk to it.
    m_player = m_owner != nullptr ? m_owner->getPlayerIndex() : -1;
  }

  [[gnu::always_inline]] bool operator()(Sob* target) const {
    if (target == nullptr) return false;
    // A type without an attack family cannot be attacked, as one whose family says so. The
    // members of a list are of few types: the last type's answer is kept for the next member.
    const SobStatic* type = target->getStatic();
    if (!m_typeKnown || type != m_type) {
      const Family* family = attackFamilyOf(target);
      m_type = type;
      m_typeKnown = true;
      m_typeAttackable = family != nullptr && family->numParam != 0;
    }
    if (!m_typeAttackable) return false;
    const uint32_t flags = target->getDeterministicFlags();
    if ((flags & Sob::FlagInHyperspace) != 0) return false;
    if (!m_seesAll) {
      const Visibility* seen = target->getVisibility();
      if (m_player < 0 || static_cast<unsigned>(m_player) >= seen->getPlayerCount() ||
          seen->getLevel(static_cast<unsigned>(m_player)) <= 0)
        return false;
    }
    if (!(target->getCurrentHealth() > 0.0f) || target->isDead()) return false;
    if ((flags & Sob::FlagSleeping) != 0) return false;
    if (m_forceAttack) return true;
    SobWithMesh* mesh = target->getSobMeshPtr();
    const Player* owner = mesh != nullptr ? mesh->getPlayerOwner() : nullptr;
    if (owner == nullptr) return true;
    // The members of a list have few owners, and no alliance changes within one test: the
    // last owner's answer is kept for the next member.
    if (owner != m_lastOwner) {
      m_lastOwner = owner;
      m_lastOwnerHostile = !Ship::playersAllied(owner, m_owner);
    }
    return m_lastOwnerHostile;
  }

  static bool admits(Sob* target, void* test) { return (*static_cast<const AttackableTest*>(test))(target); }

  // Besides the target's own state (counted by AttackabilityChanges) the verdicts depend on these.
  SharedTargets::FilterKey key() const {
    const int64_t test = (static_cast<int64_t>(m_player) << 2) | (m_seesAll ? 2 : 0) | (m_forceAttack ? 1 : 0);
    return {AttackabilityChanges::count(), test, m_owner};
  }

 private:
  bool m_seesAll;
  int m_player = -1;
  bool m_forceAttack = false;
  const Player* m_owner = nullptr;
  mutable const SobStatic* m_type = nullptr;
  mutable bool m_typeKnown = false;
  mutable bool m_typeAttackable = false;
  mutable const Player* m_lastOwner = nullptr;
  mutable bool m_lastOwnerHostile = false;
};

}  // namespace

bool AttackCommand::isAttackable(Sob* target, const Command* command) {
  if (target == nullptr) return false;
  return AttackableTest(command)(target);
}

bool AttackCommand::isAttackableParam(Sob* target, void* command) {
  return isAttackable(target, static_cast<const Command*>(command));
}

void AttackCommand::keepAttackable(Selection& targets, const Command* command) {
  AttackableTest test(command);
  targets.makeElementsParam(&AttackableTest::admits, &test);
}

void AttackCommand::keepAttackable(SharedTargets& targets, const Command* command) {
  AttackableTest test(command);
  targets.keepWhere(&AttackableTest::admits, &test, test.key(), &AttackabilityChanges::changedSince);
}

Sob* AttackCommand::getBestTarget(Squadron* squadron, const Selection& targets) {
  if (squadron == nullptr || targets.empty()) return nullptr;
  Ship* first = squadron->getFirstShip();
  return bestByPriority(targets, {AttackCommandStaticInfo::of(first), squadron->getLeadShip(), nullptr});
}

Sob* AttackCommand::GetCurrentTarget() {
  if (Sob* current = m_CurrentTarget.getSobPtr(); current != nullptr && !current->isDead() && isAttackable(current, this))
    return current;
  if (m_pSquadron != nullptr && m_pSquadron->getShipCount() > 0) {
    keepAttackable(m_targetList, this);
    if (m_targetList.empty()) {
      if (!m_retaliating) {
        squadronGetRetaliationTargets(*m_pSquadron, m_targetList.edit(), Aggressive);
        m_targetList.edit().makeElementsParam(isAttackFamily, &m_lastValidTargetsAttackFamilyID);
      }
      if (m_targetList.empty()) {
        squadronGetRetaliationTargets(*m_pSquadron, m_targetList.edit(), Aggressive);
        // Only an attack that took retaliation targets is retaliating: one that found none
        // chases the enemy's last known position instead of ending at once.
        if (!m_targetList.empty()) m_retaliating = true;
      }
    }
  }
  Ship* lead = leadShip();
  Sob* best = nullptr;
  if (lead != nullptr && !m_targetList.empty()) {
    best = bestByPriority(m_targetList, {attackInfo(), lead, nullptr});
  }
  if (best != nullptr) {
    m_lastValidTargetsAttackFamilyID = attackFamilyIndexOf(best);
    m_CurrentTarget = best->getSobID();
  } else {
    // The last target's position stays, so that the squadron chases it; an attack that never
    // had a target keeps the squadron's own position from its start and ends where it stands.
    m_CurrentTarget = SobID();
  }
  return best;
}

Sob* AttackCommand::getTargetNonDeterministicSafe() const {
  if (m_pSquadron != nullptr) {
    const Formation* first = m_pSquadron->getMainFormation();
    const FormationCommand* command = first != nullptr ? first->getCommand() : nullptr;
    if (command != nullptr && command->getType() == FC_Attack) return command->getTargetNonDeterministicSafe();
  }
  return m_CurrentTarget.getSobPtr();
}

bool AttackCommand::finish() {
  const Selection none(UntrackedMask);
  publishGameEvent(GameEvent_Combat(m_pSquadron != nullptr ? m_pSquadron->getPlayerOwner() : nullptr, m_pSquadron, &none,
                           kCombatAttackOver));
  cleanUpCommand();
  return false;
}

void AttackCommand::attackWith(Formation* formation, Sob* target) { formation->Attack(target, m_targetList.get()); }

float AttackCommand::breakRange() const {
  const Ship* lead = leadShip();
  const AttackCommandStaticInfo* info = attackInfo();
  if (lead == nullptr) return 0.0f;
  return (info != nullptr ? info->m_breakRangeFactor : 1.0f) * squadronsUpCalls().maxActiveWeaponRange(*lead);
}

void AttackCommand::moveNear(Sob* target, const vector3& offset) {
  Formation* first = m_pSquadron->getMainFormation();
  if (first == nullptr) return;
  DynamicPoint point;
  point.UseSpaceObject(target);
  point.setOffset(offset, false);
  FormationTargetInfo goal;
  goal.setDynamicPoint(point);
  goal.setMatchGoalHeading(false);
  goal.setMoveInfinitelyClose(true);
  goal.setDoPathFinding(true);
  goal.setSlowDownAtGoal(false);
  first->Move(goal);
}

void AttackCommand::flyToAboveEnemy(Sob* target) {
  const Ship* lead = leadShip();
  const float range = breakRange();
  m_BreakDistanceSqr = range * range;
  const float gather = 0.9f * range;
  vector3 offset = lead != nullptr ? lead->getPosition() - target->getPosition() : vector3::zero;
  offset.NormalizeToLength(gather);
  offset.y += gather;
  offset += m_groupOffset;
  offset.NormalizeToLength(gather);
  moveNear(target, offset);
  m_State = FlyToBreakPoint;
}

void AttackCommand::flyStraightAtEnemy(Sob* target) {
  const float range = breakRange();
  const float gather = 0.9f * range;
  if (m_groupOffset.length() >= gather) m_groupOffset.NormalizeToLength(gather);
  moveNear(target, m_groupOffset);
  m_BreakDistanceSqr = range * range;
  m_State = FlyToBreakPoint;
}

void AttackCommand::breakFormation(Sob* target) {
  Formation* first = m_pSquadron->getMainFormation();
  if (first != nullptr) {
    const auto count = static_cast<uint32_t>(m_nNumberOfShipsInMicroFormations > 0 ? m_nNumberOfShipsInMicroFormations : 0);
    while (Formation* peeled = m_pSquadron->PeelOffShips(first, count, Squadron::PeelOffFromBack))
      attackWith(peeled, target);
    attackWith(first, target);
  }
  m_State = Attacking;
}

int32_t AttackCommand::breakStyleFor(Sob* target) const {
  const AttackCommandStaticInfo* info = attackInfo();
  return info != nullptr ? info->howToBreakFormation(attackFamilyIndexOf(target)) : kStraightAndScatter;
}

float AttackCommand::leadDistanceSqr(const Sob* target) const {
  const Ship* lead = leadShip();
  return lead != nullptr ? (target->getPosition() - lead->getPosition()).lengthSquared()
                         : std::numeric_limits<float>::max();
}

bool AttackCommand::update(float dt) {
  m_interruptionGuard = false;
  m_Time -= dt;
  Sob* previous = m_CurrentTarget.getSobPtr();
  Sob* target = GetCurrentTarget();
  if (target != nullptr) m_lastKnownEnemyPos = target->getPosition();
  Squadron* squadron = m_pSquadron;
  if (squadron == nullptr || squadron->getShipCount() == 0) return finish();

  if (m_State != ChaseLastKnown && (target == nullptr || m_targetList.empty())) {
    if ((squadron->getPositionDtrm() - m_lastKnownEnemyPos).lengthSquared() <= kArrivedAtLastKnownSqr || m_retaliating)
      return finish();
    squadron->FormFormations(1);
    if (Formation* first = squadron->getMainFormation()) {
      FlyToPoint goal(m_lastKnownEnemyPos);
      goal.setMatchGoalHeading(false);
      goal.setMoveInfinitelyClose(false);
      goal.setDoPathFinding(true);
      first->Move(goal);
    }
    m_State = ChaseLastKnown;
  }

  // A state whose work is done sets the next one, which is worked in the same step; each path
  // below passes through at most three states.
  for (int pass = 0; pass < 4; ++pass) {
    switch (m_State) {
      case Approach: {
        squadron->FormFormations(1);
        const int32_t how = breakStyleFor(target);
        if (how == kBreakImmediately) {
          breakFormation(target);
        } else if (how == kClimbAndPeelOff) {
          if (leadDistanceSqr(target) < m_BreakDistanceSqr)
            breakFormation(target);
          else
            flyToAboveEnemy(target);
        } else {
          flyStraightAtEnemy(target);
        }
        return true;
      }
      case FlyToBreakPoint: {
        if (previous != target) {
          m_State = Approach;
          continue;
        }
        if (!squadron->FormationFinishedMovementCommands() && !(leadDistanceSqr(target) < m_BreakDistanceSqr))
          return true;
        if (breakStyleFor(target) == kClimbAndPeelOff) {
          m_Time = 0.0f;
          m_State = PeelOff;
          continue;
        }
        breakFormation(target);
        return true;
      }
      case PeelOff: {
        if (m_Time > 0.0f) return true;
        Formation* first = squadron->getMainFormation();
        const auto count = static_cast<uint32_t>(m_nNumberOfShipsInMicroFormations > 0 ? m_nNumberOfShipsInMicroFormations : 0);
        Formation* peeled = first != nullptr ? squadron->PeelOffShips(first, count, Squadron::PeelOffFromBack) : nullptr;
        if (peeled != nullptr) {
          attackWith(peeled, target);
          const AttackCommandStaticInfo* info = attackInfo();
          m_Time = info != nullptr ? info->m_peelOffInterval : 0.35f;
          return true;
        }
        if (first != nullptr) attackWith(first, target);
        m_State = Attacking;
        return true;
      }
      case Attacking: {
        // Attack can only replace the formation's command, never the squadron's list.
        for (Formation* formation : squadron->getFormations())
          if (formation->getCommand() == nullptr) attackWith(formation, target);
        return true;
      }
      case ChaseLastKnown: {
        if (target != nullptr) {
          m_State = Approach;
          continue;
        }
        const Ship* lead = leadShip();
        const float reach = lead != nullptr ? 0.5f * lead->getVisualRange() : 0.0f;
        if ((squadron->getPositionDtrm() - m_lastKnownEnemyPos).lengthSquared() <= reach * reach) return finish();
        return true;
      }
      default:
        return true;
    }
  }
  return true;
}

bool AttackCommand::canBeInterrupted(CommandType type, Command* command) {
  if (m_interruptionGuard) return false;
  if (command == nullptr) return true;
  if (type != COMMAND_Attack) return true;
  auto* other = dynamic_cast<AttackCommand*>(command);
  if (other == nullptr) return true;
  if (m_retaliating && !other->m_retaliating) return true;
  bool merged = true;
  bool anyAttacking = false;
  if (m_pSquadron != nullptr) {
    for (Formation* formation : m_pSquadron->getFormations()) {
      FormationCommand* formationCommand = formation->getCommand();
      if (formationCommand == nullptr || formationCommand->getType() != FC_Attack) continue;
      anyAttacking = true;
      if (!formationCommand->handleNewTargets(other->m_targetList.get())) {
        merged = false;
        break;
      }
    }
  }
  if (!anyAttacking) {
    Sob* current = m_CurrentTarget.getSobPtr();
    merged = current != nullptr && other->m_targetList.contains(current);
  }
  if (!merged) return true;
  m_targetList = other->m_targetList;
  m_retaliating = false;
  m_specialAttack = other->m_specialAttack;
  m_forceAttack = other->m_forceAttack;
  return false;
}

const vector3& AttackCommand::getDestinationDtrm() const {
  if (Sob* target = getTargetNonDeterministicSafe()) return target->getPosition();
  if (m_State == ChaseLastKnown) return m_lastKnownEnemyPos;
  return Command::getDestinationDtrm();
}

const vector3& AttackCommand::getDestinationVis() const {
  if (Sob* target = getTargetNonDeterministicSafe()) return target->getInterpolData().getInterpolPosition();
  if (m_State == ChaseLastKnown) return m_lastKnownEnemyPos;
  return Command::getDestinationVis();
}

void AttackCommand::resetCommand() {
  if (m_pSquadron != nullptr) m_pSquadron->stopFormations();
  m_State = Approach;
}

void AttackCommand::cleanUpCommand() {
  Command::cleanUpCommand();
  if (m_pSquadron != nullptr) m_pSquadron->FormFormations(1);
}

void AttackCommand::kamikaze() {
  if (m_kamiAttack || m_pSquadron == nullptr) return;
  const AttackCommandStaticInfo* info = attackInfo();
  if (info == nullptr || !info->m_kamikazeAllowed) return;
  m_kamiAttack = true;
  m_pSquadron->FormFormations(m_pSquadron->getShipCount());
  Sob* target = GetCurrentTarget();
  for (Formation* formation : m_pSquadron->getFormations()) attackWith(formation, target);
  // Every formation rams now; the approach would gather them into one again.
  m_State = Attacking;
}

// ---- saving -------------------------------------------------------------------------------------

const SaveData AttackCommand::kSaveRows[14] = {
    VR2_SAVE_ROW(AttackCommand, m_targetList, 1, sizeof(Selection), SK_Saveables, SDF_Deterministic),
    VR2_SAVE_ROW(AttackCommand, m_State, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(AttackCommand, m_Time, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(AttackCommand, m_BreakDistanceSqr, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(AttackCommand, m_CurrentTarget, 1, 4, SK_SobID, SDF_Deterministic),
    VR2_SAVE_ROW(AttackCommand, m_nNumberOfShipsInMicroFormations, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(AttackCommand, m_retaliating, 1, 1, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(AttackCommand, m_lastValidTargetsAttackFamilyID, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(AttackCommand, m_specialAttack, 1, 1, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(AttackCommand, m_lastKnownEnemyPos, 3, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(AttackCommand, m_forceAttack, 1, 1, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(AttackCommand, m_kamiAttack, 1, 1, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(AttackCommand, m_groupOffset, 3, 4, SK_Records, SDF_Deterministic),
    // Only full saves carry it: it is not part of the synchronised state.
    VR2_SAVE_ROW(AttackCommand, m_NDspawnedBattleEvent, 1, 1, SK_Records, 0),
};

bool AttackCommand::save(SaveGameData* data, SaveType type) {
  return saveDescribed(data, type, "AttackCommand", kSaveRows, 14) && Command::save(data, type);
}

bool AttackCommand::restore(SaveGameData* data) {
  if (!restoreDescribed(data, "AttackCommand", kSaveRows, 14)) return false;
  for (bool* flag : {&m_retaliating, &m_specialAttack, &m_forceAttack, &m_kamiAttack, &m_NDspawnedBattleEvent})
    SaveNormaliseBool(*flag);
  if (m_State < Approach || m_State > ChaseLastKnown) {
    const int state = m_State;
    m_State = Approach;
    return data->failValue("AttackCommand", "m_State", "the chunk AttackCommand holds the state %d", state);
  }
  // A count of ships per formation.
  if (!SaveCheckRange(data, "AttackCommand", "m_nNumberOfShipsInMicroFormations", "ships per formation",
                      m_nNumberOfShipsInMicroFormations, 0, INT32_MAX))
    return false;
  return Command::restore(data);
}
