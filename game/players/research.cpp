/*
 * Carries one player's research from script entry to ship upgrade. An item's unique pointer moves
 * between the manager's lists, while the master list and the interface queue hold plain pointers
 * to the same object. Orders mostly change an item's state; the next update moves a started item
 * from pending to the queue and lets the queue's head pay for its step. A finished head must enter
 * the done list before the locked and pending items are tested again, because that list answers
 * whether research is complete. Loading takes ownership of the items first and rebuilds the
 * interface copies last.
 */
#include "game/players/research.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <list>

#include "core/debug.h"
#include "game/players/gameevents.h"
#include "game/players/gameeventsys.h"
#include "game/players/itemscript.h"
#include "game/players/player.h"
#include "game/players/upcalls.h"
#include "game/world/itweak.h"
#include "game/world/sob/abilitytype.h"
#include "game/world/sob/sob.h"
#include "game/world/sob/sobstatic.h"
#include "lua/luaconfig.h"

namespace {

using RU = ResearchData::RU;
using Items = ResearchManager::Items;

// The action codes as the callers use them: 0 started, 1 cancelled, 2 finished in the queue, 3
// less than one RU left to pay with, 4 unlocked, 5 a free item completed on unlocking. Without an
// event system the event is dropped.
void publish(const Player* player, ResearchData* item, int32_t action) {
  if (GameEventSys* bus = GameEventSys::Instance()) bus->PublishEvent(GameEvent_Research(player, item, action));
}

std::string entryName(const std::string& file, const std::string& entry) {
  return itemEntryName("research", file, entry);
}

// The first item of list with the id (and, when given, the state).
Items::iterator findItem(Items& list, uint32_t id, int32_t state = -1) {
  return std::find_if(list.begin(), list.end(), [&](const auto& item) {
    return item->m_researchId == id && (state < 0 || item->m_State == state);
  });
}

// Moves the pointer out before erasing its slot, so the object survives at the same address and
// plain pointers to it in the master list and interface queue stay valid. The erase shifts later
// elements down, so index loops must not advance after a take.
std::unique_ptr<ResearchData> take(Items& list, Items::iterator at) {
  std::unique_ptr<ResearchData> item = std::move(*at);
  list.erase(at);
  return item;
}

// Moves the element at to the front, keeping the order of the others.
template <class List, class It>
void moveToFront(List& list, It at) {
  // With [A, B, C] and at on C the result is [C, A, B]. at must point to an element, not to end,
  // because at + 1 is formed.
  std::rotate(list.begin(), at, at + 1);
}

// ln of a positive double by basic arithmetic: m x 2^x with m in [0.5, 1), ln m from the
// series of atanh.
double deterministicLog(double n) {
  // For n = 8, frexp gives m = 0.5 and exponent 4, so the result is ln 0.5 + 4 ln 2 = 3 ln 2.
  int exponent = 0;
  const double m = std::frexp(n, &exponent);
  // ln m = 2 atanh(z). With m in [0.5, 1), z lies in [-1/3, 0), so z2 is at most 1/9 and the 40
  // terms below shrink quickly. The count is fixed, so the same operations run for every input.
  const double z = (m - 1.0) / (m + 1.0);
  const double z2 = z * z;
  double term = z;
  double sum = 0.0;
  for (int k = 1; k < 80; k += 2) {
    sum += term / k;
    term *= z2;
  }
  constexpr double kLn2 = 0.6931471805599453094;
  return 2.0 * sum + exponent * kLn2;
}

// e^y by basic arithmetic: y = j ln 2 + r with |r| <= ln 2 / 2, e^r from its Taylor series.
double deterministicExp(double y) {
  constexpr double kLn2 = 0.6931471805599453094;
  // Beyond these limits the result is near or past the range of a double; the early returns also
  // keep j small enough for the cast to int below.
  if (y > 700.0) return HUGE_VAL;
  if (y < -700.0) return 0.0;
  // Rounds y / ln 2 to the nearest whole number. For y = 1 that gives j = 1 and r = 0.307; the
  // series yields about 1.359 and ldexp doubles it to 2.718.
  const double j = std::floor(y / kLn2 + 0.5);
  const double r = y - j * kLn2;
  double term = 1.0;
  double sum = 1.0;
  for (int k = 1; k < 30; ++k) {
    term = term * r / k;
    sum += term;
  }
  return std::ldexp(sum, static_cast<int>(j));
}

}  // namespace

// Splits e into its floor and a fraction in [0, 1), so a negative exponent works too: 4 to the
// -1.5 has whole = -2 and fraction 0.5, giving 1/16 x 2 = 0.125.
double deterministicPow(double n, double e) {
  // A base of zero, below zero or NaN has no usable logarithm: it gives 1 for exponent 0 and 0
  // otherwise. ResearchData::update relies on this for a player without research subsystems.
  if (!(n > 0.0)) return e == 0.0 ? 1.0 : 0.0;
  const double whole = std::floor(e);
  const double fraction = e - whole;
  // The whole part by repeated squaring, exact where the products are.
  double result = 1.0;
  double base = n;
  auto k = static_cast<long long>(whole < 0 ? -whole : whole);
  // Each set bit of k multiplies in the matching square: for e = 5 (binary 101) the result takes
  // n, skips n^2 and takes n^4.
  while (k > 0) {
    if (k & 1) result *= base;
    base *= base;
    k >>= 1;
  }
  if (whole < 0) result = 1.0 / result;
  if (fraction != 0.0) result *= deterministicExp(fraction * deterministicLog(n));
  return result;
}

// ---- the item ------------------------------------------------------------------------------------

void ResearchData::defaultSettings() {
  m_researchId = 0xFFFFFFFFu;
  m_isRestricted = false;
  m_nCost = 0;
  m_nTime = 0;
  m_nMoneySpent = RU{};
  m_nDisplayPriority = 0;
  m_DisplayedName.clear();
  m_ShortDisplayedName.clear();
  m_Description.clear();
  m_icon.clear();
  m_State = NotResearching;
  m_TargetType = AllShips;
  m_Target.clear();
  m_targetId = 0;
  // A fresh item targets all ships but has no upgrade, so applying it changes nothing until the
  // script or a save fills these fields.
  m_UpgradeType = NoUpgrade;
  m_upgradeTypeUnion = 1;
  m_UpgradeValue = 1.0f;
}

// Reads all fields before building anything, so a refused entry leaves no half-made item. Bad
// upgrade and target types are milder: the item is kept and can be researched, but has no upgrade.
// Without a player, or a player without a manager, the finished item is discarded and the result
// is still true.
bool ResearchData::CreateResearchData(LuaConfig& config, Player* player, const std::string& file,
                                      const std::string& entry) {
  const std::string where = entryName(file, entry);
  std::string research, fleetSubSystems, displayedName, shortName, description, name, target, icon, upgradeName;
  int cost = 0, time = 0, priority = 0, upgradeType = NoUpgrade, targetType = AllShips;
  float value = 1.0f;
  if (!readEntryString(config, "RequiredResearch", research, where) ||
      !readEntryString(config, "RequiredSubSystems", fleetSubSystems, where) ||
      !readEntryString(config, "DisplayedName", displayedName, where) ||
      !readEntryString(config, "ShortDisplayedName", shortName, where) ||
      !readEntryString(config, "Description", description, where) || !readEntryString(config, "Name", name, where) ||
      !readEntryInt(config, "Cost", cost, where) || !readEntryInt(config, "Time", time, where) ||
      !readEntryInt(config, "DisplayPriority", priority, where) ||
      !readEntryInt(config, "UpgradeType", upgradeType, where) ||
      !readEntryInt(config, "TargetType", targetType, where) || !readEntryString(config, "TargetName", target, where) ||
      !readEntryFloat(config, "UpgradeValue", value, where) || !readEntryString(config, "Icon", icon, where) ||
      !readEntryString(config, "UpgradeName", upgradeName, where)) {
    return false;
  }
  // The fixed-point cost is cost x 1024 in 32 bits.
  if (cost > INT32_MAX / 1024 || cost < INT32_MIN / 1024) {
    // The accepted costs run from -2097152 to 2097151. Later code converts m_nCost with
    // RU::fromInt without checking it again.
    return refuseEntry("Error: " + where + " has a cost of " + std::to_string(cost) + ", beyond the RU range");
  }

  auto item = std::make_unique<ResearchData>();
  item->m_Name = name;
  std::string error;
  if (!item->SetDependencies(research, "", fleetSubSystems, &error)) return refuseEntry(error + " in " + where);
  const PlayersUpCalls& hooks = playersUpCalls();
  item->m_researchId = hooks.researchId(name);
  item->m_nCost = cost;
  item->m_nTime = time;
  if (cost >= 1 && time <= 0) {
    // Without a time the cost per second would divide by zero.
    dbTracef("Error: %s (%s) has a research time of %d: it researches in 1 second", where.c_str(), name.c_str(), time);
    item->m_nTime = 1;
  }
  item->m_nDisplayPriority = priority;
  item->m_UpgradeType = upgradeType;
  item->m_TargetType = targetType;
  item->m_Target = target;
  item->m_UpgradeValue = value;
  item->m_icon = icon;
  // m_upgradeTypeUnion means an ability index for an Ability upgrade and a multiplier type for a
  // BaseFactor upgrade, so it must be read together with m_UpgradeType.
  if (upgradeType == Ability) {
    item->m_upgradeTypeUnion = getAbilityTypeFromString(upgradeName.c_str());
  } else if (upgradeType == BaseFactor) {
    item->m_upgradeTypeUnion = hooks.multiplierTypeFromString(upgradeName);
  } else if (upgradeType != NoUpgrade) {
    dbTracef("RESEARCH ERROR: upgrade type %d of \"%s\" is invalid, setting to no upgrade", upgradeType, name.c_str());
    item->m_UpgradeType = NoUpgrade;
  }
  item->m_DisplayedName = localisedEntryText(displayedName);
  item->m_ShortDisplayedName = localisedEntryText(shortName);
  item->m_Description = localisedEntryText(description);
  item->m_pPlayer = player;

  auto invalidTarget = [&] {
    dbTracef("RESEARCH ERROR: target of \"%s\" is invalid (target is \"%s\"), setting to no upgrade target", name.c_str(),
             target.c_str());
    item->m_UpgradeType = NoUpgrade;
  };
  // The name must both yield a nonzero id and belong to a loaded ship type; 0 stands for either
  // failure.
  auto shipTypeId = [&]() -> uint32_t {
    const uint32_t id = target.empty() ? 0 : hooks.sobStaticId(target);
    return id != 0 && staticGetId(SobType::Ship, id) != nullptr ? id : 0;
  };
  if (targetType == DisplayFamily) {
    const int32_t family = hooks.displayFamilyIndex(target);
    if (family < 0) {
      invalidTarget();
    } else {
      item->m_targetId = family;
    }
  } else if (targetType == AllShips) {
    // An item for all ships may name a ship type. The id is stored when it is known, but
    // doWeUpgradeThisShip does not look at it for this target, so an unknown name is no error
    // here.
    if (const uint32_t id = shipTypeId()) item->m_targetId = static_cast<int32_t>(id);
  } else if (targetType == ShipType) {
    const uint32_t id = shipTypeId();
    if (id == 0) {
      invalidTarget();
    } else {
      item->m_targetId = static_cast<int32_t>(id);
    }
  } else {
    invalidTarget();
  }
  // The manager takes ownership and chooses the list by the dependencies, which is why the item
  // must be complete before it is handed over.
  if (player != nullptr && player->getResearchManager() != nullptr) {
    player->getResearchManager()->AddResearchItem(std::move(item));
  }
  return true;
}

void ResearchData::startResearch(float fraction) {
  if (m_State != NotResearching) return;
  m_State = Researching;
  // The credit is given just when nothing has been spent, so an item with money already in it
  // keeps that amount.
  if (m_nMoneySpent.raw == 0) {
    const float credit = fraction * static_cast<float>(m_nCost);
    // The credit is cut to whole RUs: a cost of 1001 with fraction 0.25 gives 250.25, so 250.
    // Casting a float outside the int32 range, or NaN, is undefined in C++, so such a credit
    // becomes 0.
    const int32_t whole =
        credit > -2147483648.0f && credit < 2147483648.0f ? static_cast<int32_t>(credit) : 0;
    m_nMoneySpent = RU::fromInt(whole);
  }
}

// Changes money, progress and state but not the lists: the manager moves the item when this
// returns true. An item that is already done reports true again without paying or upgrading a
// second time.
bool ResearchData::update(float dt) {
  if (m_State == NotResearching || m_State == Done) return m_State == Done;
  if (m_State != Researching) {
    m_State = NotResearching;
    return false;
  }
  Player* player = m_pPlayer;
  if (player == nullptr) return false;
  // The cost per second times dt, in 64-bit fixed arithmetic truncating toward zero.
  const RU product = RU::fromFloat(dt) * RU::fromInt(m_nCost);
  // The divisor is kept at 1 second or more because a restored item does not pass the script's
  // check of the time.
  const int64_t time = RU::fromInt(m_nTime > 0 ? m_nTime : 1).raw;
  // The division cancels the fixed-point scale, so the factor 1024 puts it back. With cost 1000,
  // time 50 and dt 0.125 the product is 125 RU (raw 128000), time is 51200 and amount is 2560,
  // which is 2.5 RU.
  int64_t amount = static_cast<int64_t>(product.raw) * 1024 / time;
  const int64_t remaining = static_cast<int64_t>(RU::fromInt(m_nCost).raw) - m_nMoneySpent.raw;

  const ITweak* tweak = ITweak::i();
  // With exponent 0, also the value used without tweaks, the factor is 1 whatever the number of
  // research subsystems. With a larger exponent and no subsystem the factor is 0 and the item
  // makes no progress.
  float exponent = tweak ? tweak->researchData.researchShipExponent : 0.0f;
  exponent = std::clamp(exponent, 0.0f, 10.0f);
  const auto factor = static_cast<float>(deterministicPow(player->getNumberOfResearchSubSystems(), exponent));
  // Both operands carry the scale of 1024, so one is shifted out again. Four subsystems with
  // exponent 0.5 give a factor of 2 (raw 2048), turning the 2560 above into 5120, or 5 RU.
  amount = (amount * RU::fromFloat(factor).raw) >> 10;
  // Caps the last step at what is still owed, so the spent amount can meet the cost exactly.
  if (remaining < amount) amount = remaining;

  const RU held = player->getNumResourceUnitsFixedPoint();
  if (held.raw < amount) {
    // RUs below zero pay nothing (they would be paid back otherwise).
    amount = std::max<int64_t>(held.raw, 0);
    // The event goes out when less than one whole RU is held. A player who holds more, but not
    // enough for the step, pays it all without an event and the item advances by that much.
    if (held.raw < RU::ONE) publish(player, this, 3);
  }
  const RU paid = RU::fromRaw(static_cast<int32_t>(amount));
  m_nMoneySpent += paid;
  player->decreaseResourceUnits(paid);
  // The upgrade is applied before the state becomes Done, in the same step as the last payment.
  if (!(m_nMoneySpent < RU::fromInt(m_nCost))) {
    ApplyUpgrade();
    m_State = Done;
  }
  return m_State == Done;
}

void ResearchData::cancelResearch() {
  const ITweak* tweak = ITweak::i();
  const RU ratio = RU::fromFloat(tweak ? tweak->buildData.buildCancelRefundRatio : 0.0f);
  if (m_pPlayer != nullptr) m_pPlayer->increaseResourceUnits(m_nMoneySpent * ratio, PRT_Refund);
  m_nMoneySpent = RU{};
  m_State = NotResearching;
}

void ResearchData::instantlyCompleteResearch() {
  // Keeps a finished item from upgrading the ships twice, which would scale their present health
  // again.
  if (m_State == Done) return;
  ApplyUpgrade();
  m_State = Done;
}

// The target type decides how m_targetId is read: as a display family index or as a ship type id.
// The id was stored signed, so it is cast back to unsigned before comparing.
bool ResearchData::doWeUpgradeThisShip(const Sob* ship) const {
  if (m_UpgradeType != BaseFactor && m_UpgradeType != Ability) return false;
  const SobStatic* type = ship != nullptr ? ship->getStatic() : nullptr;
  switch (m_TargetType) {
    case AllShips:
      return true;
    case DisplayFamily:
      return type != nullptr && type->GetDisplayFamilyIndex() == m_targetId;
    case ShipType:
      return type != nullptr && playersUpCalls().sobStaticId(type->getName()) == static_cast<uint32_t>(m_targetId);
    default:
      return false;
  }
}

void ResearchData::ApplyUpgradeToShip(Sob* ship) const {
  if (!doWeUpgradeThisShip(ship)) return;
  const PlayersUpCalls& hooks = playersUpCalls();
  // For an ability the value acts as a switch: 0 turns it off, anything else turns it on.
  if (m_UpgradeType == Ability) {
    hooks.setAbilityActive(ship, m_upgradeTypeUnion, m_UpgradeValue != 0.0f);
  } else {
    hooks.setBaseFactor(ship, m_upgradeTypeUnion, m_UpgradeValue);
    // MAXHEALTH scales the health the ship has now, too.
    if (m_upgradeTypeUnion == 1) hooks.upgradeHealth(ship, m_UpgradeValue);
  }
}

// The result tells whether the item has an upgrade to give, not whether a ship received it: it is
// true even without a player or with no matching ship.
bool ResearchData::ApplyUpgrade() {
  if (m_UpgradeType != BaseFactor && m_UpgradeType != Ability) return false;
  if (m_pPlayer == nullptr) return true;
  // A ship may leave the lists when its health changes: walk copies.
  for (Selection* ships : {&m_pPlayer->getAwakeShips(), &m_pPlayer->getSleepingShips()}) {
    const std::vector<Sob*> copy(ships->begin(), ships->end());
    for (Sob* ship : copy) ApplyUpgradeToShip(ship);
  }
  return true;
}

// ---- the manager ---------------------------------------------------------------------------------

ResearchManager::~ResearchManager() = default;

// Erases every occurrence. An interface-only start appends without looking, so the same item can
// stand in this queue more than once.
void ResearchManager::removeFromUIQueue(const ResearchData* item) {
  std::erase(m_uiResearchQueue, item);
}

// The items do not come back through this call: CreateResearchData hands them to the manager that
// m_pPlayer reports, so the player must already hold this manager when the script is read.
bool ResearchManager::LoadScripts(const char* path) {
  const std::string file = path ? path : "";
  return readItemScript(file, "research", [this, &file](LuaConfig& config, const std::string& entry) {
    return ResearchData::CreateResearchData(config, m_pPlayer, file, entry);
  });
}

void ResearchManager::AddResearchItem(std::unique_ptr<ResearchData> item) {
  // The plain pointer is taken before the move, since item is null afterwards and the master list
  // still needs the address.
  ResearchData* raw = item.get();
  if (raw->allDependenciesMet(nullptr)) {
    m_PendingResearch.push_back(std::move(item));
  } else {
    m_LockedResearch.push_back(std::move(item));
  }
  m_uiListChanged = true;
  // Erasing first keeps the pointer listed once, now at the end.
  std::erase(m_MasterList, raw);
  m_MasterList.push_back(raw);
}

// The queue is filled before its head is advanced, so an item started since the last step can
// enter an empty queue and pay in the same call. One item progresses per call; when the head
// finishes, its successor waits for the next step.
void ResearchManager::update(float dt) {
  for (std::size_t i = 0; i < m_PendingResearch.size();) {
    ResearchData* item = m_PendingResearch[i].get();
    // A free item needs no start order and bypasses the queue. i stays where it is because the
    // take moves the next item into this slot.
    if (item->m_nCost < 1) {
      m_DoneResearch.push_back(take(m_PendingResearch, m_PendingResearch.begin() + static_cast<std::ptrdiff_t>(i)));
      item->instantlyCompleteResearch();
      m_uiListChanged = true;
    } else if (item->m_State == ResearchData::NotResearching) {
      ++i;
    } else {
      // The start order may have listed the item already; removing it first leaves one entry, at
      // the end like its place in the real queue.
      removeFromUIQueue(item);
      m_uiResearchQueue.push_back(item);
      m_ResearchQueue.push_back(take(m_PendingResearch, m_PendingResearch.begin() + static_cast<std::ptrdiff_t>(i)));
      m_uiListChanged = true;
    }
  }
  if (m_ResearchQueue.empty()) return;
  ResearchData* head = m_ResearchQueue.front().get();
  switch (head->m_State) {
    case ResearchData::Researching:
      // The pause stops payment and progress of the head. Filling the queue above and clearing
      // away a head that is already done go on while paused.
      if (!m_paused && head->update(dt)) finishHead();
      break;
    case ResearchData::Done:
      finishHead();
      break;
    case ResearchData::NotResearching:
      // A head that is not started would block the items behind it, so it goes back to pending and
      // the next one gets its turn in the following step.
      m_PendingResearch.push_back(take(m_ResearchQueue, m_ResearchQueue.begin()));
      removeFromUIQueue(head);
      m_uiListChanged = true;
      break;
    default:
      break;
  }
}

// Needs a queue that is not empty. The head is filed as done before the event and the two checks,
// so that research requiring it can be unlocked here.
void ResearchManager::finishHead() {
  ResearchData* head = m_ResearchQueue.front().get();
  m_DoneResearch.push_back(take(m_ResearchQueue, m_ResearchQueue.begin()));
  publish(m_pPlayer, head, 2);
  removeFromUIQueue(head);
  CheckLockedResearch();
  CheckPendingResearch();
  m_uiListChanged = true;
}

// Works on unstarted items; for a started, locked, restricted or done one it returns false. The
// interface-only form lists the item in the interface queue and leaves its state alone. The real
// start sets the state, and update moves the item to the queue later.
bool ResearchManager::StartResearch(uint32_t id, float fraction, bool interfaceOnly) {
  auto found = findItem(m_PendingResearch, id, ResearchData::NotResearching);
  ResearchData* item = found != m_PendingResearch.end() ? found->get() : nullptr;
  if (item == nullptr) {
    found = findItem(m_ResearchQueue, id, ResearchData::NotResearching);
    if (found == m_ResearchQueue.end()) return false;
    item = found->get();
  }
  if (!interfaceOnly) {
    // Drops the entry an earlier interface-only order may have made, so the item is listed once
    // after the append below.
    removeFromUIQueue(item);
    item->startResearch(fraction);
  }
  m_uiResearchQueue.push_back(item);
  m_uiListChanged = true;
  if (!interfaceOnly) publish(m_pPlayer, item, 0);
  return true;
}

// The interface-only form just hides the item from the interface queue; the refund and the return
// to pending come with the real order. Only queued items are searched, so an id found elsewhere
// gives false.
bool ResearchManager::CancelResearch(uint32_t id, bool interfaceOnly) {
  auto found = findItem(m_ResearchQueue, id);
  if (found == m_ResearchQueue.end()) return false;
  ResearchData* item = found->get();
  if (!interfaceOnly) {
    item->cancelResearch();
    m_PendingResearch.push_back(take(m_ResearchQueue, found));
  }
  removeFromUIQueue(item);
  m_uiListChanged = true;
  if (!interfaceOnly) publish(m_pPlayer, item, 1);
  return true;
}

void ResearchManager::CancelAllResearch() {
  for (auto& item : m_ResearchQueue) {
    item->cancelResearch();
    // Must come before the move, after which item.get() would be null. The loop leaves empty
    // pointers behind, which the clear below removes. Unlike a single cancel, no event is
    // published.
    removeFromUIQueue(item.get());
    m_PendingResearch.push_back(std::move(item));
  }
  m_ResearchQueue.clear();
  m_uiListChanged = true;
}

bool ResearchManager::MoveResearchToTop(uint32_t id, bool interfaceOnly) {
  auto ui = std::find_if(m_uiResearchQueue.begin(), m_uiResearchQueue.end(),
                         [id](const ResearchData* item) { return item->m_researchId == id; });
  if (ui != m_uiResearchQueue.end()) {
    moveToFront(m_uiResearchQueue, ui);
    m_uiListChanged = true;
  }
  // The interface form succeeds even when the id was not listed. The real form returns false when
  // the item is not in the real queue, though its interface entry may have moved by then.
  if (interfaceOnly) return true;
  auto found = findItem(m_ResearchQueue, id);
  if (found == m_ResearchQueue.end()) return false;
  moveToFront(m_ResearchQueue, found);
  return true;
}

// Restricted items are not searched, so they must be unrestricted before they can be granted. Done
// items give false too. Money already spent on a queued item is not refunded.
bool ResearchManager::GrantResearch(uint32_t id) {
  for (Items* list : {&m_ResearchQueue, &m_LockedResearch, &m_PendingResearch}) {
    auto found = findItem(*list, id);
    if (found == list->end()) continue;
    ResearchData* item = found->get();
    item->instantlyCompleteResearch();
    removeFromUIQueue(item);
    // Filed as done before the checks below, which may unlock research that requires it. The take
    // invalidates found, and the function returns without using it again.
    m_DoneResearch.push_back(take(*list, found));
    CheckLockedResearch();
    CheckPendingResearch();
    m_uiListChanged = true;
    return true;
  }
  return false;
}

// Completes everything but the restricted items. The lists are emptied in the order queued,
// locked, pending, and that becomes their order in the done list, which later ships follow when
// they receive their upgrades.
void ResearchManager::GrantAllResearch() {
  for (Items* list : {&m_ResearchQueue, &m_LockedResearch, &m_PendingResearch}) {
    for (auto& item : *list) {
      item->instantlyCompleteResearch();
      removeFromUIQueue(item.get());
      m_DoneResearch.push_back(std::move(item));
    }
    list->clear();
  }
  CheckLockedResearch();
  CheckPendingResearch();
  m_uiListChanged = true;
}

bool ResearchManager::RestrictResearch(uint32_t id) {
  // Queued and done items cannot be restricted: for those the result is false.
  for (Items* list : {&m_LockedResearch, &m_PendingResearch}) {
    auto found = findItem(*list, id);
    if (found == list->end()) continue;
    ResearchData* item = found->get();
    removeFromUIQueue(item);
    item->m_isRestricted = true;
    // In this list the dependency checks do not see the item, so meeting its requirements does not
    // make it available until UnrestrictResearch.
    m_RestrictedResearch.push_back(take(*list, found));
    m_uiListChanged = true;
    return true;
  }
  return false;
}

bool ResearchManager::UnrestrictResearch(uint32_t id) {
  auto found = findItem(m_RestrictedResearch, id);
  if (found == m_RestrictedResearch.end()) return false;
  (*found)->m_isRestricted = false;
  // The item goes through the locked list so that the check below decides: it moves on at once
  // when its dependencies are met, and otherwise stays locked.
  m_LockedResearch.push_back(take(m_RestrictedResearch, found));
  CheckLockedResearch();
  m_uiListChanged = true;
  return true;
}

// One pass in list order. A free item completed here can unlock items behind it in the same call,
// while those before it wait for the next check.
void ResearchManager::CheckLockedResearch() {
  bool announced = false;
  for (std::size_t i = 0; i < m_LockedResearch.size();) {
    ResearchData* item = m_LockedResearch[i].get();
    if (!item->allDependenciesMet(nullptr)) {
      ++i;
      continue;
    }
    std::unique_ptr<ResearchData> owned = take(m_LockedResearch, m_LockedResearch.begin() + static_cast<std::ptrdiff_t>(i));
    m_uiListChanged = true;
    if (item->m_nCost < 1) {
      m_DoneResearch.push_back(std::move(owned));
      item->instantlyCompleteResearch();
      publish(m_pPlayer, item, 5);
    } else {
      m_PendingResearch.push_back(std::move(owned));
      // One event 4 per call is enough however many items become pending; free items publish an
      // event 5 each.
      if (!announced) publish(m_pPlayer, item, 4);
      announced = true;
    }
  }
}

// The reverse of CheckLockedResearch: an available item whose requirements no longer hold, such as
// after losing a subsystem, is locked again. Queued items are not tested, so research under way
// continues.
void ResearchManager::CheckPendingResearch() {
  for (std::size_t i = 0; i < m_PendingResearch.size();) {
    if (m_PendingResearch[i]->allDependenciesMet(nullptr)) {
      ++i;
      continue;
    }
    m_LockedResearch.push_back(take(m_PendingResearch, m_PendingResearch.begin() + static_cast<std::ptrdiff_t>(i)));
    m_uiListChanged = true;
  }
}

void ResearchManager::CheckResearchTree() {
  CheckLockedResearch();
  CheckPendingResearch();
  // Set even when no item moved, so the interface reads the lists again after this call.
  m_uiListChanged = true;
}

// Follows the order of completion, so when two upgrades set the same statistic the one finished
// later is applied last, as it was for the ships present at the time.
void ResearchManager::ApplyAllUpgradesToShip(Sob* ship) const {
  for (const auto& item : m_DoneResearch) item->ApplyUpgradeToShip(ship);
}

// The master list spans the five owning lists, so this finds an item whatever its progress,
// restricted ones included. The manager keeps ownership; null means no item has the id.
ResearchData* ResearchManager::GetResearchData(uint32_t id) const {
  for (ResearchData* item : m_MasterList) {
    if (item->m_researchId == id) return item;
  }
  return nullptr;
}

// Membership of the done list counts, not the item's state: an item marked Done but still queued
// is not complete until update files it.
bool ResearchManager::ResearchItemIsDone(uint32_t id) const {
  return std::any_of(m_DoneResearch.begin(), m_DoneResearch.end(),
                     [id](const auto& item) { return item->m_researchId == id; });
}

// Counts started items in the whole queue, also those waiting behind the head and while paused. An
// item started but not yet moved out of pending is not included.
int32_t ResearchManager::getNumberOfActiveResearchItems() const {
  return static_cast<int32_t>(std::count_if(m_ResearchQueue.begin(), m_ResearchQueue.end(), [](const auto& item) {
    return item->m_State == ResearchData::Researching;
  }));
}

// Reading clears the flag, so it serves one reader: a second one asking after the first would miss
// the change.
bool ResearchManager::UIResearchListChangedSinceLastCheck() {
  const bool changed = m_uiListChanged;
  m_uiListChanged = false;
  return changed;
}

// ---- saving -------------------------------------------------------------------------------------

namespace {

// m_researchId has no row because postRestore derives it from the name.
const SaveData kResearchDataRows[] = {
    VR2_SAVE_ROW(ResearchData, m_nCost, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(ResearchData, m_isRestricted, 1, 1, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(ResearchData, m_nTime, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(ResearchData, m_nMoneySpent, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(ResearchData, m_nDisplayPriority, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(ResearchData, m_State, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(ResearchData, m_TargetType, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(ResearchData, m_UpgradeType, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(ResearchData, m_targetId, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(ResearchData, m_Target, 1, 0, SK_Strings, SDF_Deterministic),
    VR2_SAVE_ROW(ResearchData, m_upgradeTypeUnion, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(ResearchData, m_UpgradeValue, 1, 4, SK_Records, SDF_Deterministic),
    // The display texts are the interface's: they stay out of deterministic saves.
    VR2_SAVE_ROW(ResearchData, m_ShortDisplayedName, 1, 0, SK_WStrings, 0),
    VR2_SAVE_ROW(ResearchData, m_DisplayedName, 1, 0, SK_WStrings, 0),
    VR2_SAVE_ROW(ResearchData, m_Description, 1, 0, SK_WStrings, 0),
    VR2_SAVE_ROW(ResearchData, m_icon, 1, 0, SK_Strings, 0),
};

// A plain copy of the manager's state for the save rows: the owning vectors become lists of
// untyped pointers. Each pointer is converted to SaveObject* before it becomes void*, and a reader
// must convert back through the same type, since a base class can lie at another address within
// the object.
struct ManagerRecord {
  void* player = nullptr;
  std::list<void*> done;
  std::list<void*> queue;
  std::list<void*> master;
  std::list<void*> pending;
  std::list<void*> locked;
  std::list<void*> restricted;
  bool paused = false;
};

// The interface queue and interface pause flag have no rows: postRestore derives them from the
// real ones.
const SaveData kManagerRows[] = {
    {"m_pPlayer", 1, sizeof(void*), VR2_SAVE_OFFSET(ManagerRecord, player), SK_Ptrs, SDF_Deterministic},
    {"m_DoneResearch", 1, 0, VR2_SAVE_OFFSET(ManagerRecord, done), SK_PtrList, SDF_Deterministic},
    {"m_ResearchQueue", 1, 0, VR2_SAVE_OFFSET(ManagerRecord, queue), SK_PtrList, SDF_Deterministic},
    {"m_MasterList", 1, 0, VR2_SAVE_OFFSET(ManagerRecord, master), SK_PtrList, SDF_Deterministic},
    {"m_PendingResearch", 1, 0, VR2_SAVE_OFFSET(ManagerRecord, pending), SK_PtrList, SDF_Deterministic},
    {"m_LockedResearch", 1, 0, VR2_SAVE_OFFSET(ManagerRecord, locked), SK_PtrList, SDF_Deterministic},
    {"m_RestrictedResearch", 1, 0, VR2_SAVE_OFFSET(ManagerRecord, restricted), SK_PtrList, SDF_Deterministic},
    {"m_paused", 1, 1, VR2_SAVE_OFFSET(ManagerRecord, paused), SK_Records, SDF_Deterministic},
};

}  // namespace

bool ResearchData::save(SaveGameData* data, SaveType type) {
  return data->saveChunks("ResearchData", this, kResearchDataRows, savedRowCount(kResearchDataRows), type) &&
         DependencyData::save(data, type);
}

bool ResearchData::restore(SaveGameData* data) {
  if (!data->readChunks("ResearchData", this, kResearchDataRows, savedRowCount(kResearchDataRows))) return false;
  SaveNormaliseBool(m_isRestricted);
  if (m_TargetType < AllShips || m_TargetType > ShipType || m_UpgradeType < BaseFactor || m_UpgradeType > NoUpgrade) {
    // The bad values are kept for the message while the fields are set to valid ones, so even an
    // item whose load failed holds types the switches know.
    const int target = m_TargetType;
    const int upgrade = m_UpgradeType;
    m_TargetType = AllShips;
    m_UpgradeType = NoUpgrade;
    return data->fail("the chunk ResearchData has the target type %d and the upgrade type %d", target, upgrade);
  }
  if (m_State < NotResearching || m_State > Done) {
    const int state = m_State;
    m_State = NotResearching;
    return data->failValue("ResearchData", "m_State", "a research item's state %d is not one", state);
  }
  // An ability upgrade names an entry of the ships' ability tables.
  if (m_UpgradeType == Ability && (m_upgradeTypeUnion < 0 || m_upgradeTypeUnion >= NUMBER_AbilityTypes))
    return data->failValue("ResearchData", "m_upgradeTypeUnion", "a research item's ability %d is not one",
                           m_upgradeTypeUnion);
  // Reads the base part last, matching the order in which save writes the two chunks.
  return DependencyData::restore(data);
}

void ResearchData::postRestore() { m_researchId = playersUpCalls().researchId(m_Name); }

bool ResearchManager::install() {
  return SaveObjectRegistryInstall("ResearchData",
                                   [](SaveGameData* data) -> SaveObject* { return new ResearchData(data); });
}

// The owned lists and the master list are both written: the first record where an item stands, the
// second the order in which items were added.
bool ResearchManager::save(SaveGameData* data, SaveType type) {
  ManagerRecord record;
  record.player = static_cast<SaveObject*>(m_pPlayer);
  record.done = savedRefs<std::list<void*>>(m_DoneResearch);
  record.queue = savedRefs<std::list<void*>>(m_ResearchQueue);
  for (ResearchData* item : m_MasterList) record.master.push_back(static_cast<SaveObject*>(item));
  record.pending = savedRefs<std::list<void*>>(m_PendingResearch);
  record.locked = savedRefs<std::list<void*>>(m_LockedResearch);
  record.restricted = savedRefs<std::list<void*>>(m_RestrictedResearch);
  record.paused = m_paused;
  return data->saveChunks("ResearchManager", &record, kManagerRows, savedRowCount(kManagerRows), type);
}

bool ResearchManager::restore(SaveGameData* data) {
  ManagerRecord record;
  if (!data->readChunks("ResearchManager", &record, kManagerRows, savedRowCount(kManagerRows))) return false;
  // The chunk must belong to this manager's own player. The test comes before any list is touched,
  // so a mismatch leaves the manager as it was.
  if (record.player != static_cast<SaveObject*>(m_pPlayer))
    return data->fail("the chunk ResearchManager names a %s as its player", SaveObjectKind(record.player));
  // The plain pointers go first, because clearing the owning lists below destroys the items they
  // point to.
  m_uiResearchQueue.clear();
  m_MasterList.clear();
  for (Items* list :
       {&m_DoneResearch, &m_ResearchQueue, &m_PendingResearch, &m_LockedResearch, &m_RestrictedResearch}) {
    list->clear();
  }
  SaveNormaliseBool(record.paused);
  m_paused = record.paused;
  // Each call turns references into owned items of one list and stops the load at the first
  // failure. The master list check below relies on m_taken, so all five lists must be filled
  // before it.
  if (!takeSavedParts(data, record.done, "ResearchManager", "a done item", m_DoneResearch) ||
      !takeSavedParts(data, record.queue, "ResearchManager", "a queued item", m_ResearchQueue) ||
      !takeSavedParts(data, record.pending, "ResearchManager", "a pending item", m_PendingResearch) ||
      !takeSavedParts(data, record.locked, "ResearchManager", "a locked item", m_LockedResearch) ||
      !takeSavedParts(data, record.restricted, "ResearchManager", "a restricted item", m_RestrictedResearch)) {
    return false;
  }
  // The master list owns nothing: it may name only items one of the lists took.
  for (void* ref : record.master) {
    ResearchData* item = ref != nullptr ? SaveObjectAs<ResearchData>(ref) : nullptr;
    if (item == nullptr || !item->m_taken) {
      // Empties the list again so that a failed load leaves no partial master list behind.
      m_MasterList.clear();
      return data->fail("the chunk ResearchManager lists a %s in its master list that no list holds",
                        ref != nullptr ? SaveObjectKind(ref) : "null object");
    }
    m_MasterList.push_back(item);
  }
  return true;
}

// Copies the real queue in its order and the real pause flag, dropping interface orders that had
// not been executed. The changed flag makes the interface read the restored lists.
void ResearchManager::postRestore() {
  m_uiListChanged = true;
  m_uiPaused = m_paused;
  m_uiResearchQueue.clear();
  for (const auto& item : m_ResearchQueue) m_uiResearchQueue.push_back(item.get());
}

// ---- the players' up-calls -------------------------------------------------------------------------

void researchFillUpCalls(PlayersUpCalls& calls) {
  // These calls use the player and its manager without a test, so both must exist; researchDone
  // below is the one that accepts a null player.
  calls.researchUpdate = [](Player* player, float dt) { player->getResearchManager()->update(dt); };
  calls.cancelAllResearch = [](Player* player) { player->getResearchManager()->CancelAllResearch(); };
  // The second script name is ignored, and so is the result of the load.
  calls.loadResearchScripts = [](Player* player, const char* research, const char*) {
    player->getResearchManager()->LoadScripts(research);
  };
  // A subsystem that starts working may unlock research; one that stops may hold it back.
  calls.checkLockedResearch = [](Player* player) { player->getResearchManager()->CheckLockedResearch(); };
  calls.checkPendingResearch = [](Player* player) { player->getResearchManager()->CheckPendingResearch(); };
  // Answers from the done list, so a null player has completed nothing.
  calls.researchDone = [](const Player* player, uint32_t id) {
    return player != nullptr && player->getResearchManager()->ResearchItemIsDone(id);
  };
}
