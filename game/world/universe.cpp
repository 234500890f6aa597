#include "game/world/universe.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>

#include "app/appcalls.h"
#include "app/gamesettings.h"
#include "core/debug.h"
#include "core/framestats.h"
#include "core/logfile.h"
#include "game/world/interpolator.h"
#include "game/world/sob/sob.h"
#include "game/world/sob/boundschanges.h"
#include "game/world/sob/visibility.h"
#include "game/world/upcalls.h"
#include "base/cmdline.h"

Universe *universe = nullptr;
bool g_uiStatMonitorLog = false;
bool g_bProfile = false;

namespace {

constexpr float kUpdatePeriod = 0.1f;
constexpr float kMaxSpeed = 16.0f;
constexpr float kMinSpeed = 0.0625f;
constexpr float kOuterScale = 1.2f;
const vector3 kDefaultInner(200000.0f, 100000.0f, 200000.0f);
const vector3 kDefaultOuter(kDefaultInner.x *kOuterScale, kDefaultInner.y *kOuterScale, kDefaultInner.z *kOuterScale);
constexpr const char *kNormalUnitCaps = "Data:Scripts\\Unitcaps\\Normal.lua";
// Ally masks have one bit per player.
constexpr size_t kMaxAllyPlayers = 16;

constexpr int kRubricCampaign = 1;

double SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
uint64_t SteadyMicroseconds() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}
double (*g_realTime)() = &SteadySeconds;
uint64_t (*g_stepClock)() = &SteadyMicroseconds;

// Whether the centre of sob's bounding sphere is within the radius of centre.
bool Within(const Sob *sob, const vector3 &centre, float radiusSqr) {
  const vector3 d = sob->GetBoundingSphere().center - centre;
  return dot(d, d) < radiusSqr;
}

// Which objects a request takes by their relation to player (and, for enemies when mustBeSeen,
// whether player sees them fully). Apart from an enemy's visibility the answer depends on the
// owner alone, and a request asks it of every object it finds: it is worked out once per owner
// met (no owner, or a player's index; other owners are asked each time).
class RelationFilter {
 public:
  RelationFilter(uint32_t relations, int player, bool mustBeSeen)
      : m_relations(relations), m_player(player), m_mustBeSeen(mustBeSeen) {}

  // Appends sob to out when it is taken.
  void take(Sob *sob, Selection &out) {
    int owner = -1;
    const bool hasOwner = worldUpCalls().ownerOf(sob, &owner);
    Answer answer;
    if (!hasOwner || (owner >= -1 && owner < static_cast<int>(kMaxAllyPlayers))) {
      Answer &known = m_byOwner[hasOwner ? owner + 2 : 0];
      if (known == Unknown) known = answerFor(hasOwner, owner);
      answer = known;
    } else {
      answer = answerFor(hasOwner, owner);
    }
    if (answer == Yes || (answer == IfSeen && seen(sob))) out.push_back_no_find(sob);
  }

 private:
  enum Answer : uint8_t { Unknown, No, Yes, IfSeen };

  Answer answerFor(bool hasOwner, int owner) const {
    const bool own = hasOwner && owner == m_player;
    const bool allied = hasOwner && worldUpCalls().isAllied(owner, m_player);
    const bool enemy = !own && !allied;
    if ((m_relations & 1) && own) return Yes;
    if ((m_relations & 2) && allied) return Yes;
    if ((m_relations & 4) && enemy) {
      if (!m_mustBeSeen) return Yes;
      return hasOwner && owner != -1 && m_player >= 0 ? IfSeen : No;
    }
    return No;
  }
  bool seen(Sob *sob) const {
    return static_cast<unsigned>(m_player) < sob->getVisibility()->getPlayerCount() &&
           sob->getVisibility()->getLevel(static_cast<unsigned>(m_player)) == 2;
  }

  uint32_t m_relations;
  int m_player;
  bool m_mustBeSeen;
  // By owner: no owner first, then the owners -1 to kMaxAllyPlayers - 1.
  Answer m_byOwner[kMaxAllyPlayers + 2] = {};
};

// The scan asks a few members ahead for the lines it reads of each (the head, which the
// relation test's virtual calls read, and the sphere): a list's members lie scattered, and a
// scan of a long list otherwise waits on memory at every member. The hints change nothing.
constexpr uint32_t kFetchAhead = 8;

void FetchSobAndSphere(const Sob *sob) {
  __builtin_prefetch(sob);
  __builtin_prefetch(&sob->GetBoundingSphere());
}

void FilterWithin(const Selection &source, Selection &out, const vector3 &centre, float radiusSqr,
                  RelationFilter &relation) {
  const uint32_t size = source.size();
  for (uint32_t i = 0; i < size; ++i) {
    if (i + kFetchAhead < size) FetchSobAndSphere(source[i + kFetchAhead]);
    Sob *sob = source[i];
    if (Within(sob, centre, radiusSqr)) relation.take(sob, out);
  }
}

// Below this many members a list is scanned: the grid's cells cost more than they spare.
constexpr uint32_t kScanBelow = 32;
// The scan reads members one after another, asking ahead; the grid's objects cost a few
// scattered reads each. A grid's answer is worth it only well below the list's size.
constexpr uint32_t kScanShare = 8;

// FilterWithin over source, a type list of the world, through the grid of the type's places:
// the objects in the cells around the sphere that are within the radius and members of the
// source are taken in the order of their places in the source. Scanned instead when the type
// has no grid, the source keeps no back-references (which give the places), or the cells hold
// more than an eighth as many objects as the source, as then the scan is the cheaper.
void SearchTypeList(const Selection &source, SobType type, Selection &out, const vector3 &centre, float radiusSqr,
                    RelationFilter &relation) {
  const MovingPointGrid<Sob> *grid = SobSphereGrid(type);
  const uint32_t size = source.size();
  // Taken from the spares while in use: an observer of out may ask again meanwhile.
  static std::vector<Sob *> s_spareNear;
  std::vector<Sob *> near;
  near.swap(s_spareNear);
  near.clear();
  const auto within = [&near, &centre, radiusSqr](Sob *sob, const vector3 &point) {
    const vector3 d = point - centre;
    if (dot(d, d) < radiusSqr) near.push_back(sob);
  };
  if (grid == nullptr || size < kScanBelow || source.IsFlagSet(Untracked) || !(radiusSqr >= 0.0f) ||
      !grid->queryRadius(centre, std::sqrt(radiusSqr), size / kScanShare, within)) {
    near.swap(s_spareNear);
    FilterWithin(source, out, centre, radiusSqr, relation);
    return;
  }
  struct Place {
    uint32_t index;
    Sob *sob;
  };
  static std::vector<Place> s_spare;
  std::vector<Place> places;
  places.swap(s_spare);
  places.clear();
  const auto count = static_cast<uint32_t>(near.size());
  for (uint32_t i = 0; i < count; ++i) {
    if (i + kFetchAhead < count) FetchSobAndSphere(near[i + kFetchAhead]);
    Sob *sob = near[i];
    sob->forEachIndexIn(&source, [sob, &places](uint32_t index) { places.push_back({index, sob}); });
  }
  near.swap(s_spareNear);
  // Each place of the source is one member's: the indices are distinct.
  std::sort(places.begin(), places.end(), [](const Place &a, const Place &b) { return a.index < b.index; });
  for (const Place &place : places) {
    // The grid's point is the object's centre as last placed; the test is asked again of the
    // object itself, as the scan asks it.
    if (Within(place.sob, centre, radiusSqr)) relation.take(place.sob, out);
  }
  places.swap(s_spare);
}

int TypeIndex(const Sob *sob) { return static_cast<int>(sob->getSobType()); }
bool IsDeterministicType(const Sob *sob) { return TypeIndex(sob) < NUMBER_DetermSobTypes; }

// Moves p into the cylinder c (relative to its centre); true when p changed.
bool ClipPoint(const vector3 &c, vector3 &p) {
  bool changed = false;
  if (p.y / c.y > 1.0f) {
    p.y = c.y;
    changed = true;
  } else if (p.y / c.y < -1.0f) {
    p.y = -c.y;
    changed = true;
  }
  const float ex = p.x / c.x;
  const float ez = p.z / c.z;
  const float e = ex * ex + ez * ez;
  if (e > 1.0f) {
    const float root = std::sqrt(e);
    p.x /= root;
    p.z /= root;
    changed = true;
  }
  return changed;
}

// Clips the movement s -> t (relative to the centre) against the cylinder c;
// true when t changed.
bool ClipSegment(const vector3 &c, const vector3 &s, vector3 &t) {
  const float k = c.z / c.x;
  const float x1 = s.x, z1 = s.z / k;
  const float x2 = t.x, z2 = t.z / k;
  const float dx = x2 - x1, dz = z2 - z1;
  const float dr2 = dx * dx + dz * dz;
  const float D = x1 * z2 - x2 * z1;
  const float disc = c.x * c.x * dr2 - D * D;
  bool changed = false;
  if (disc < 0.0f || dr2 == 0.0f) {
    // The line misses the ellipse: the end falls back onto the start's x and z.
    // The end moved, so this reports a change.
    changed = t.x != s.x || t.z != s.z;
    t.x = s.x;
    t.z = s.z;
    if (disc < 0.0f) return changed;
  } else {
    const float sgn = dz < 0.0f ? -1.0f : 1.0f;
    const float r = std::sqrt(disc);
    const float ax = (D * dz + sgn * dx * r) / dr2;
    const float az = (-D * dx + std::fabs(dz) * r) / dr2 * k;
    const float bx = (D * dz - sgn * dx * r) / dr2;
    const float bz = (-D * dx - std::fabs(dz) * r) / dr2 * k;
    const bool inside =
        t.x >= std::min(ax, bx) && t.x <= std::max(ax, bx) && t.z >= std::min(az, bz) && t.z <= std::max(az, bz);
    if (!inside) {
      const float da = (t.x - ax) * (t.x - ax) + (t.z - az) * (t.z - az);
      const float db = (t.x - bx) * (t.x - bx) + (t.z - bz) * (t.z - bz);
      if (da <= db) {
        t.x = ax;
        t.z = az;
      } else {
        t.x = bx;
        t.z = bz;
      }
      changed = true;
    }
  }
  if (t.y > c.y) {
    t.y = c.y;
    changed = true;
  } else if (t.y < -c.y) {
    t.y = -c.y;
    changed = true;
  }
  return changed;
}

bool PositiveAxes(const vector3 &v) { return v.x > 0.0f && v.y > 0.0f && v.z > 0.0f; }

}  // namespace

WeaponFireEvent *Universe::FindWeaponFireEvent(const SobID &firing, const SobID &shot,
                                               const std::string &weaponName) const {
  Saveable *events = m_members[MemberWeaponFireEvents];
  if (events == nullptr) return nullptr;
  return worldUpCalls().findWeaponFireEvent(events, firing, shot, weaponName.c_str());
}

Saveable *Universe::makeMember(Member member) {
  const WorldUpCalls &up = worldUpCalls();
  switch (member) {
    case MemberAIPaths: return up.makeAIPaths();
    case MemberFocusPoints: return up.makeFocusPoints();
    case MemberWeaponFireEvents: return up.makeWeaponFireEvents();
    case MemberSOBGroupManager: return up.makeSOBGroupManager();
    case MemberHyperspaceManager: return up.makeHyperspaceManager();
    case MemberEventPointerManager: return up.makeEventPointerManager();
    case MemberSubtitleCounters: return up.makeSubtitleCounters();
    case MemberCount: break;
  }
  return nullptr;
}
int Universe::loadPatch(const char *name) {
  return name ? worldUpCalls().loadPatch(name) : kInvalidPatch;
}
void Universe::setRealTimeClockForTests(double (*seconds)()) { g_realTime = seconds ? seconds : &SteadySeconds; }
void Universe::setStepClockForTests(uint64_t (*microseconds)()) {
  g_stepClock = microseconds ? microseconds : &SteadyMicroseconds;
}

Universe::Universe() {
  for (int m = 0; m < MemberCount; ++m) m_members[m] = makeMember(static_cast<Member>(m));
  defaultSettings();
}

void Universe::defaultSettings() {
  m_timeDelta = kUpdatePeriod;
  m_totalTime = 0.0f;
  m_frameCount = 0;
  m_isPaused = false;
  m_isNISPaused = false;
  m_avoidanceEnabled = true;
  m_curSquadronID = 0;
  m_speedMultiple = 1.0f;
  m_speedTurboEnable = true;
  m_speedCounter = 0.0f;
  m_pauseWithSpeedRatio = 1.0f;
  m_pauseWithSpeedLevel = 1.0f;
  m_pauseWithSpeedTarget = 1.0f;
  m_pauseWithSpeedIncrement = 1.0f;
  m_pauseWithSpeedCounter = 0;
  m_pauseWithSpeedTimerStep = 0.0f;
  m_pauseWithSpeedTimerStart = g_realTime();
  m_worldBoundsOrigin = vector3(0.0f, 0.0f, 0.0f);
  m_worldBoundsInner = kDefaultInner;
  m_worldBoundsOuter = kDefaultOuter;
  m_soundSubtitlepath.clear();
  m_soundDefaultMusic.clear();
  m_soundPlayingMusic.clear();
  m_soundActorName.clear();
  m_soundPlayingType = 0;
  m_soundIntelEvent = false;
  m_soundSpeechEnable = true;
  m_isSkipping = false;
  m_canSkip = false;
  AppCall::TimerMapPause(m_isPaused);
  if (AppCall::GetRubric() == kRubricCampaign) worldUpCalls().useOriginalTeamColour(true);
  worldUpCalls().watcherStartup();
  if (CmdLine::Exist("superTurbo")) {
    for (int i = 0; i < 4; ++i) multiplySpeed(2.0f);
  }
}

Universe::~Universe() {
  freeLists();
  for (Player *&player : m_players) {
    if (player) worldUpCalls().destroyPlayer(player);
    player = nullptr;
  }
  if (m_neutralPlayer) worldUpCalls().destroyPlayer(m_neutralPlayer);
  m_neutralPlayer = nullptr;
  for (Sob *sob : m_dyingList) {
    if (!sob->isZombie()) delete sob;
  }
  m_dyingList.clear();
  worldUpCalls().watcherShutdown();
  worldUpCalls().releaseAlliance();
  for (Saveable *&member : m_members) {
    delete member;
    member = nullptr;
  }
}

void Universe::deleteFirstUntilEmpty(Selection &list) {
  while (!list.empty()) {
    Sob *first = list[0];
    delete first;
  }
}

void Universe::freeLists() {
  // Every object and every list of them goes: the lists destroyed on the way need not give
  // back their members one by one.
  const Selection::Teardown teardown;
  delete m_members[MemberFocusPoints];
  m_members[MemberFocusPoints] = nullptr;
  for (auto &[id, group] : m_strikeGroups) {
    worldUpCalls().deleteStrikeGroup(group);
  }
  m_strikeGroups.clear();
  std::vector<Squadron *> squadrons;
  for (auto &[id, squadron] : m_squadronIDMap) squadrons.push_back(squadron);
  m_squadronIDMap.clear();
  for (Squadron *squadron : squadrons) {
    worldUpCalls().deleteSquadron(squadron);
  }
  // Objects that died this step are still in their lists; they must not be
  // deleted twice.
  m_dyingList.clear();
  deleteFirstUntilEmpty(m_awakeSobList);
  deleteFirstUntilEmpty(m_sleepingSobList);
  for (int t = 0; t < NUMBER_SobTypes; ++t) {
    deleteFirstUntilEmpty(m_awakeTypeLists[t]);
    deleteFirstUntilEmpty(m_sleepingTypeLists[t]);
  }
  deleteFirstUntilEmpty(m_newbornList);
  deleteFirstUntilEmpty(m_zombieList);
  deleteFirstUntilEmpty(m_newbornNonDetermList);
  // Objects deleted above may kill others as they go (a field generator its field): those were
  // still in the lists and are deleted now, so the dying list must not name them.
  m_dyingList.clear();
}

// Players.

bool Universe::AllyMasks(const std::vector<int> &teams, std::vector<uint16_t> &masks) {
  if (teams.size() > kMaxAllyPlayers) return false;
  masks.assign(teams.size(), 0);
  for (size_t k = 0; k < teams.size(); ++k) {
    for (size_t l = k + 1; l < teams.size(); ++l) {
      if (teams[k] != teams[l]) continue;
      masks[k] = static_cast<uint16_t>(masks[k] | (1u << l));
      masks[l] = static_cast<uint16_t>(masks[l] | (1u << k));
    }
  }
  return true;
}

bool Universe::allocateAndAddPlayers(const std::vector<SlotInfo> &slots) {
  // Every object's visibility record holds one entry per player slot of the game: a player
  // beyond them would be seen through entries that do not exist.
  const unsigned held = Visibility().getPlayerCount();
  if (slots.size() > held) {
    dbTracef("Universe: the game set-up has %zu players; the game holds at most %u", slots.size(), held);
    return false;
  }
  std::vector<int> teams;
  for (const SlotInfo &slot : slots) teams.push_back(slot.team);
  if (!AllyMasks(teams, m_allyMasks)) {
    dbTracef(
        "Universe: the game set-up has %zu players; at most %zu can have "
        "allies",
        slots.size(), kMaxAllyPlayers);
    return false;
  }
  const WorldUpCalls &calls = worldUpCalls();
  for (size_t i = 0; i < slots.size(); ++i) {
    m_players.push_back(calls.createPlayer(static_cast<int>(i), slots[i].race, slots[i].name.c_str()));
  }
  m_neutralPlayer = calls.createPlayer(-1, 1, "");
  for (size_t k = 0; k < slots.size(); ++k) {
    if (m_players[k]) calls.setAllies(m_players[k], m_allyMasks[k]);
    for (size_t l = k + 1; l < slots.size(); ++l) {
      if (slots[k].team != slots[l].team) continue;
      calls.setSharedVision(static_cast<int>(k), static_cast<int>(l), true);
      calls.setSharedVision(static_cast<int>(l), static_cast<int>(k), true);
    }
  }
  return true;
}

Player *Universe::getPlayer(int index) const {
  if (index == -1) return universe ? universe->m_neutralPlayer : m_neutralPlayer;
  if (index >= 0 && static_cast<size_t>(index) < m_players.size()) return m_players[index];
  return nullptr;
}

uint16_t Universe::getAllyMask(int index) const {
  return index >= 0 && static_cast<size_t>(index) < m_allyMasks.size() ? m_allyMasks[index] : 0;
}

void Universe::preRemoveEmptyPlayers(const std::vector<SlotInfo> &slots) {
  for (size_t i = 0; i < slots.size() && i < m_players.size(); ++i) {
    if (slots[i].playerType != 2 && slots[i].playerType != 3) continue;
    Player *player = m_players[i];
    if (player && worldUpCalls().isPlayerAlive(player)) worldUpCalls().killPlayer(player);
  }
}

Player *Universe::getCurrentPlayer() const {
  return GameSettings::Started() ? getPlayer(GameSettings::Instance()->GetLocalPlayerIndex()) : nullptr;
}

void Universe::switchCurrentPlayer() {
  const int count = static_cast<int>(m_players.size());
  if (count < 2) return;
  const int local = GameSettings::Started() ? GameSettings::Instance()->GetLocalPlayerIndex() : 0;
  int next = local;
  for (;;) {
    next = (next + 1) % count;
    if (next == local) break;
    Player *player = m_players[next];
    if (player && worldUpCalls().isPlayerAlive(player) && worldUpCalls().hasAwakeShips(player)) break;
  }
  // Even when the walk comes back to the local player the interface is rebuilt.
  worldUpCalls().watcherShutdown();
  worldUpCalls().unloadScreens();
  worldUpCalls().changeLocalPlayer(next);
  worldUpCalls().reloadScreens();
  if (AppCall::RecorderPlayingBack() && m_isPaused) worldUpCalls().showPauseScreen(true);
  worldUpCalls().watcherStartup();
}

// Squadrons and strike groups.

void Universe::addSquadron(Squadron *squadron) {
  ++m_curSquadronID;
  m_squadronIDMap[m_curSquadronID] = squadron;
  worldUpCalls().setSquadronID(squadron, m_curSquadronID);
}

void Universe::removeSquadron(Squadron *squadron) {
  for (auto it = m_squadronIDMap.begin(); it != m_squadronIDMap.end(); ++it) {
    if (it->second == squadron) {
      m_squadronIDMap.erase(it);
      return;
    }
  }
}

Squadron *Universe::findSquadron(uint32_t id) const {
  auto it = m_squadronIDMap.find(id);
  return it == m_squadronIDMap.end() ? nullptr : it->second;
}

void Universe::addStrikeGroup(StrikeGroup *group) {
  ++m_curStrikeGroupID;
  m_strikeGroups[m_curStrikeGroupID] = group;
  worldUpCalls().setStrikeGroupID(group, m_curStrikeGroupID);
}

StrikeGroup *Universe::findStrikeGroup(uint32_t id) const {
  auto it = m_strikeGroups.find(id);
  return it == m_strikeGroups.end() ? nullptr : it->second;
}

// Object lists.

void Universe::addAwakeSob(Sob *sob) {
  if (IsDeterministicType(sob)) m_awakeSobList.push_back_no_find(sob);
  m_awakeTypeLists[TypeIndex(sob)].push_back_no_find(sob);
}

void Universe::addSleepingSob(Sob *sob) {
  sob->getVisibility()->clearAll();
  if (IsDeterministicType(sob)) m_sleepingSobList.push_back_no_find(sob);
  m_sleepingTypeLists[TypeIndex(sob)].push_back_no_find(sob);
  sob->setSleepingFlag(true);
}

void Universe::anesthetizeSob(Sob *sob) {
  sob->getVisibility()->clearAll();
  if (IsDeterministicType(sob)) {
    m_awakeSobList.remove(sob);
    m_sleepingSobList.push_back(sob);
  }
  m_awakeTypeLists[TypeIndex(sob)].remove(sob);
  m_sleepingTypeLists[TypeIndex(sob)].push_back(sob);
  sob->setSleepingFlag(true);
  m_newSleepers.push_back(sob);
}

void Universe::rouseSob(Sob *sob) {
  if (IsDeterministicType(sob)) {
    m_sleepingSobList.remove(sob);
    m_awakeSobList.push_back(sob);
  }
  m_sleepingTypeLists[TypeIndex(sob)].remove(sob);
  m_awakeTypeLists[TypeIndex(sob)].push_back(sob);
  sob->getInterpolData().resetTransform(sob->getPosition(), sob->getCoordSys());
  sob->setSleepingFlag(false);
}

void Universe::addToNewbornList(Sob *sob) {
  sob->setNewborn(true);
  (IsDeterministicType(sob) ? m_newbornList : m_newbornNonDetermList).push_back_no_find(sob);
}

void Universe::spliceNewbornsForLevelStart() {
  for (Selection *list : {&m_newbornList, &m_newbornNonDetermList}) {
    for (Sob *sob : *list) sob->setNewborn(false);
    list->clear();
  }
}

void Universe::addToZombieList(Sob *sob) { m_dyingList.push_back(sob); }

void Universe::registerObserverOfSobsOfType(SobType type, Selection::Observer *observer) {
  m_awakeTypeLists[static_cast<int>(type)].Register_Observer(observer);
}

void Universe::removeObserverOfSobsOfType(SobType type, Selection::Observer *observer) {
  m_awakeTypeLists[static_cast<int>(type)].Remove_Observer(observer);
}

void Universe::hideByFilter(bool (*filter)(Sob *sob), bool hidden) {
  for (Sob *sob : m_awakeSobList) {
    if (filter(sob)) sob->setHidden(hidden);
  }
}

// Skipping and the scripts' music and speech state.

void Universe::EnableSkip(bool on) {
  m_canSkip = on;
  m_isSkipping = false;
  worldUpCalls().fadeBack();
}

namespace {
const char *Text(const char *text) { return text ? text : ""; }
}  // namespace

void Universe::SoundSFXPlay3D(const char *patch, const vector3 &position) {
  worldUpCalls().playPatch(loadPatch(patch), position);
}

void Universe::SoundSpeechEnable(bool on) {
  m_soundSpeechEnable = on;
  worldUpCalls().enableSpeech(on);
}

void Universe::SoundIntelEvent(bool on) {
  m_soundIntelEvent = on;
  worldUpCalls().intelEvent(on);
}

void Universe::SoundSetMuteActor(const char *actor) {
  m_soundActorName = Text(actor);
  worldUpCalls().setMuteActor(m_soundActorName.c_str());
}

void Universe::SoundSetSubtitlePath(const char *path) {
  m_soundSubtitlepath = Text(path);
  worldUpCalls().setSubtitlePath(m_soundSubtitlepath.c_str());
}

void Universe::SoundSetDefaultMusic(const char *patch) {
  const int id = loadPatch(patch);
  if (id == kInvalidPatch) return;
  m_soundDefaultMusic = patch;
  worldUpCalls().setLevelTrack(id);
}

void Universe::SoundMusicPlayType(const char *patch, int type) {
  const int id = loadPatch(patch);
  if (id == kInvalidPatch) return;
  m_soundPlayingMusic = patch;
  m_soundPlayingType = type;
  worldUpCalls().musicPlay(id, type);
}

// Unit caps.

bool Universe::LoadCorrectUnitCaps(const char *setting) {
  if (setting && *setting) {
    const std::string path = std::string("Data:Scripts\\Unitcaps\\") + setting + ".lua";
    if (m_unitCaps.LoadUnitCap(path.c_str())) return true;
    dbTracef("Can't load unitcaps file %s. Reverting to normal unitcaps", path.c_str());
  }
  // A data tree without it cannot start a game; the game's start fails, the program goes on.
  if (m_unitCaps.LoadUnitCap(kNormalUnitCaps)) return true;
  dbTracef("Can't load %s. This file is essential for the game.", kNormalUnitCaps);
  return false;
}

// Bounds.

bool Universe::setWorldBoundsInner(const vector3 &origin, const vector3 &inner) {
  if (!PositiveAxes(inner)) {
    dbTracef(
        "Universe: world bounds inner (%g, %g, %g) must be positive on "
        "every axis",
        inner.x, inner.y, inner.z);
    return false;
  }
  m_worldBoundsOrigin = origin;
  m_worldBoundsInner = inner;
  if (m_worldBoundsOuter == kDefaultOuter) {
    m_worldBoundsOuter = vector3(inner.x * kOuterScale, inner.y * kOuterScale, inner.z * kOuterScale);
  }
  return true;
}

bool Universe::setWorldBoundsOuter(const vector3 & /*origin*/, const vector3 &outer) {
  if (!PositiveAxes(outer)) {
    dbTracef(
        "Universe: world bounds outer (%g, %g, %g) must be positive on "
        "every axis",
        outer.x, outer.y, outer.z);
    return false;
  }
  m_worldBoundsOuter = outer;
  return true;
}

bool Universe::clipToWorldBoundsInner(vector3 &p) const {
  vector3 rel = p - m_worldBoundsOrigin;
  if (!ClipPoint(m_worldBoundsInner, rel)) return false;
  p = rel + m_worldBoundsOrigin;
  return true;
}

bool Universe::clipToWorldBoundsOuter(vector3 &p) const {
  vector3 rel = p - m_worldBoundsOrigin;
  if (!ClipPoint(m_worldBoundsOuter, rel)) return false;
  p = rel + m_worldBoundsOrigin;
  return true;
}

bool Universe::clipToWorldBounds(const vector3 &start, vector3 &end) const {
  vector3 rel = end - m_worldBoundsOrigin;
  if (!ClipSegment(m_worldBoundsInner, start - m_worldBoundsOrigin, rel)) return false;
  end = rel + m_worldBoundsOrigin;
  return true;
}

// Queries.

bool Universe::Query(const Collision::Sphere &sphere, uint32_t mask, std::vector<Sob *> &out) const {
  std::vector<Sob *> candidates;
  m_collisionSpan.Query(sphere, mask, candidates);
  bool any = false;
  for (Sob *sob : candidates) {
    if (!Collision::Intersect(sob->getWorldOBB(), sphere)) continue;
    out.push_back(sob);
    any = true;
  }
  return any;
}

void Universe::FindEmptySpace(const Collision::Sphere &sphere, vector3 &out) const {
  Collision::AABB box = Collision::AABB::EMPTY;
  const vector3 &c = sphere.center;
  const float r = sphere.radius;
  vector3 p = c;
  std::vector<Sob *> found;
  for (;;) {
    found.clear();
    if (!Query(Collision::Sphere(p, r), 0x0F, found)) break;
    for (Sob *sob : found) box.Add(sob->getWorldAABB());
    const float d[6] = {c.x - box.min.x, box.max.x - c.x, c.y - box.min.y,
                        box.max.y - c.y, c.z - box.min.z, box.max.z - c.z};
    int best = 0;
    for (int i = 1; i < 6; ++i) {
      if (d[i] < d[best]) best = i;
    }
    p = c;
    float *axis = best < 2 ? &p.x : (best < 4 ? &p.y : &p.z);
    const float lo = best < 2 ? box.min.x : (best < 4 ? box.min.y : box.min.z);
    const float hi = best < 2 ? box.max.x : (best < 4 ? box.max.y : box.max.z);
    *axis = (best % 2 == 0) ? lo - r - 1.0f : hi + r + 1.0f;
  }
  out = p;
}

bool Universe::requestSobsWithinRadius(Selection &out, uint32_t relations, uint32_t lists, const vector3 &centre,
                                       float radius, int player, bool mustBeSeen) const {
  while (!out.empty()) out.erase(out.end() - 1);
  static constexpr struct {
    uint32_t bit;
    bool awake;
    SobType type;
  } kLists[] = {{0x01, true, SobType::Ship},     {0x02, false, SobType::Ship},   {0x04, true, SobType::SubSystem},
                {0x08, true, SobType::Asteroid}, {0x10, true, SobType::Salvage}, {0x20, true, SobType::DustCloud},
                {0x40, true, SobType::Missile}};
  const float radiusSqr = radius * radius;
  RelationFilter relation(relations, player, mustBeSeen);
  for (const auto &list : kLists) {
    if (!(lists & list.bit)) continue;
    const int t = static_cast<int>(list.type);
    SearchTypeList(list.awake ? m_awakeTypeLists[t] : m_sleepingTypeLists[t], list.type, out, centre, radiusSqr,
                   relation);
  }
  return !out.empty();
}

void Universe::filterSobsWithinRadius(const Selection &source, Selection &out, uint32_t relations,
                                      const vector3 &centre, float radiusSqr, int player, bool mustBeSeen) const {
  RelationFilter relation(relations, player, mustBeSeen);
  FilterWithin(source, out, centre, radiusSqr, relation);
}


namespace {

bool IsType(const Sob *sob, SobType type) { return sob->getSobType() == type; }

// A missile's path over the step, carried along with the target's own movement;
// false when the missile has no previous position yet.
bool MissilePath(const Sob *missile, const Sob *target, Collision::Segment &path) {
  const vector3 &m0 = missile->getOldPosition();
  if (m0 == vector3(0.0f, 0.0f, 0.0f)) return false;
  const vector3 d = target->getPosition() - target->getOldPosition();
  path = Collision::Segment(m0 + d, missile->getPosition() - m0);
  return true;
}

bool MissileHitsField(const Sob *missile, const Sob *field, Collision::Point &hit) {
  Collision::Segment path;
  if (!MissilePath(missile, field, path)) return false;
  const Collision::Sphere &sphere = field->GetBoundingSphere();
  const vector3 rel = path.origin - sphere.center;
  if (dot(rel, rel) < sphere.radius * sphere.radius) {
    hit.position = path.origin;
    return true;
  }
  int count = 0;
  vector3 points[2];
  if (!Collision::FindIntersection(path, sphere, count, points) || count == 0) return false;
  hit.position = points[0];
  return true;
}

bool CollisionTest(Sob *a, Sob *b, Collision::Point &hit) {
  if (IsType(b, SobType::Missile)) std::swap(a, b);
  if (IsType(a, SobType::Missile)) {
    if (IsType(b, SobType::DefenseField)) return MissileHitsField(a, b, hit);
    Collision::Segment path;
    if (!MissilePath(a, b, path)) return false;
    return worldUpCalls().missileHitsMesh(b, path, hit);
  }
  const bool dustA = IsType(a, SobType::DustCloud), dustB = IsType(b, SobType::DustCloud);
  if (dustA != dustB) {
    return dustA ? Collision::Intersect(b->getWorldOBB(), a->GetBoundingSphere())
                 : Collision::Intersect(a->getWorldOBB(), b->GetBoundingSphere());
  }
  const bool nebA = IsType(a, SobType::Nebula), nebB = IsType(b, SobType::Nebula);
  if (nebA != nebB) {
    return nebA ? Collision::Intersect(b->getWorldOBB(), a->GetBoundingSphere())
                : Collision::Intersect(a->getWorldOBB(), b->GetBoundingSphere());
  }
  return Collision::Intersect(a->getWorldOBB(), b->getWorldOBB());
}

}  // namespace

namespace {

// The profile channels, in the log's order.
constexpr const char *kProfileChannels[] = {
    "FormationUpdate", "ResourceUpdate", "ShipUpdate", "MissileUpdate", "WeaponUpdate", "WeaponFireUpdate",
    "EffectsUpdate", "PhysicsEngineUpdate", "Physics", "Net", "UnivTask", "Collision Detection",
    "Collision Response", "Avoidance Detection", "Avoidance Response", "WeaponFire Detection",
    "WeaponFire Response", "Fog", "NISUpdate", "CommandLayer:StrikeGroups", "CommandLayer:Squadrons", "Formation",
    "FuncShipMove", "Attack", "Idle", "Move", "Resource", "Docking", "SoftCollision", "setSpheres",
    "CheckSoftCollision", "HandleCollision", "closestNode", "SetThrust"};

StatMonitor *ProfileMonitor() { return g_bProfile ? worldUpCalls().statMonitor() : nullptr; }

// Times a stage in its channel, under "UnivTask", while profiling is on.
class StageTimer {
 public:
  explicit StageTimer(const char *channel) : m_channel(channel), m_monitor(ProfileMonitor()) {
    if (m_monitor) m_monitor->startChannelTimer(channel, 0.0f, 0.0f, true, "UnivTask");
  }
  ~StageTimer() {
    if (m_monitor) m_monitor->stopChannelTimer(m_channel);
  }
  StageTimer(const StageTimer &) = delete;
  StageTimer &operator=(const StageTimer &) = delete;

 private:
  const char *m_channel;
  StatMonitor *m_monitor;
};

LogFile &ProfileLog() {
  static LogFile log;
  return log;
}

}  // namespace

uint64_t Universe::simulate() {
  const uint64_t started = g_stepClock();
  if (StatMonitor *monitor = ProfileMonitor()) monitor->startChannelTimer("UnivTask", 0.0f, 0.0f, false, nullptr);
  m_totalTime += m_timeDelta;
  for (Selection *list : {&m_newbornList, &m_newbornNonDetermList}) {
    for (Sob *sob : *list) sob->setNewborn(false);
    list->clear();
  }
  deleteFirstUntilEmpty(m_zombieList);
  m_newSleepers.clear();
  Interpolator::nextSimulateFrame(m_timeDelta);
  worldUpCalls().stageMultipliersAndAbilities(*this);
  worldUpCalls().stageHyperspace(*this);
  {
    StageTimer timer("PhysicsEngineUpdate");
    worldUpCalls().stagePhysics(*this);
  }
  if (!m_isNISPaused) {
    for (Player *player : m_players) {
      if (player) worldUpCalls().updatePlayer(player);
    }
    {
      StageTimer timer("ResourceUpdate");
      updateObjects(SobType::Asteroid, false);
      updateObjects(SobType::Salvage, false);
    }
    {
      StageTimer timer("NebulaUpdate");
      worldUpCalls().stageNebulaGroups(*this);
      updateObjects(SobType::Nebula, true);
    }
    worldUpCalls().stageDustCloudGroups(*this);
    updateObjects(SobType::DustCloud, true);
    StageTimer timer("MissileUpdate");
    updateMissiles();
  }
  {
    StageTimer timer("WeaponUpdate");
    worldUpCalls().stageWeapons(*this);
  }
  {
    StageTimer timer("WeaponFireUpdate");
    updateWeaponFire();
  }
  {
    StageTimer timer("NISUpdate");
    worldUpCalls().stageNIS(*this);
  }
  {
    StageTimer timer("Fog");
    worldUpCalls().stageFog(*this);
  }
  {
    StageTimer timer("CommandLayer:StrikeGroups");
    updateStrikeGroups();
  }
  {
    StageTimer timer("CommandLayer:Squadrons");
    UpdateSquadrons();
  }
  collisionPass(m_collisionSpan, false);
  {
    // A copy: weapon fire may end during its own test.
    const Selection fire(UntrackedMask, m_awakeTypeLists[static_cast<int>(SobType::WeaponFire)]);
    const WorldUpCalls &calls = worldUpCalls();
    for (Sob *sob : fire) calls.weaponFireCollision(sob);
  }
  if (m_avoidanceEnabled && !m_isNISPaused) collisionPass(m_avoidanceSpan, true);
  dyingToZombies();
  if (m_pauseWithSpeedRatio == 1.0f) {
    StageTimer timer("MOXI");
    worldUpCalls().stageMissionScript(*this);
  }
  worldUpCalls().stageWatchers(*this);
  worldUpCalls().stageStatistics(*this);
  if (StatMonitor *monitor = ProfileMonitor()) monitor->stopChannelTimer("UnivTask");
  profileFrame();
  const uint64_t elapsed = g_stepClock() - started;
  m_simulationRate = SimulationRate(elapsed);
  return elapsed;
}

void Universe::profileFrame() {
  StatMonitor *monitor = worldUpCalls().statMonitor();
  if (!monitor) return;
  LogFile &log = ProfileLog();
  if (g_uiStatMonitorLog && !m_statMonitorLogWasOn) {
    // A log that cannot be created ends this step's profiling; the next step
    // tries again.
    if (!log.Create("ProfileTimings", "csv")) return;
    std::string header;
    for (const char *channel : kProfileChannels) header += std::string(channel) + ", ";
    log.puts(header.c_str());
  }
  m_statMonitorLogWasOn = g_uiStatMonitorLog;
  if (g_uiStatMonitorLog) {
    std::string line;
    char value[32];
    for (const char *channel : kProfileChannels) {
      std::snprintf(value, sizeof(value), "%.0f, ", static_cast<double>(monitor->getChannelTime(channel)));
      line += value;
    }
    log.puts(line.c_str());
  }
  for (const char *channel : kProfileChannels) monitor->reportChannelTimer(channel);
  monitor->nextFrame();
}

float Universe::SimulationRate(uint64_t microseconds) {
  return microseconds == 0 ? 0.0f : 1000000.0f / static_cast<float>(microseconds);
}

void Universe::updateObjects(SobType type, bool lengthOnce) {
  Selection &list = m_awakeTypeLists[static_cast<int>(type)];
  const uint32_t length = list.size();
  for (uint32_t i = 0; i < (lengthOnce ? length : list.size()); ++i) list[i]->update(m_timeDelta);
}

void Universe::updateMissiles() {
  Selection &list = m_awakeTypeLists[static_cast<int>(SobType::Missile)];
  // One buffer for every step: once it has grown, the pass allocates nothing.
  static std::vector<Sob *> ended;
  ended.clear();
  for (uint32_t i = 0; i < list.size(); ++i) {
    if (list[i]->update(m_timeDelta) == 0) ended.push_back(list[i]);
  }
  m_dyingList.insert(m_dyingList.end(), ended.begin(), ended.end());
}

void Universe::updateWeaponFire() {
  // A weapon fire that ends deletes itself during its update and leaves the
  // list, so the same index then holds the next one.
  Selection &list = m_awakeTypeLists[static_cast<int>(SobType::WeaponFire)];
  uint32_t i = 0;
  while (i < list.size()) {
    if (list[i]->update(m_timeDelta) == 0) ++i;
  }
}

void Universe::updateStrikeGroups() {
  for (auto it = m_strikeGroups.begin(); it != m_strikeGroups.end();) {
    if (worldUpCalls().updateStrikeGroup(it->second)) {
      ++it;
      continue;
    }
    StrikeGroup *group = it->second;
    it = m_strikeGroups.erase(it);
    worldUpCalls().deleteStrikeGroup(group);
  }
}

void Universe::UpdateSquadrons() {
  std::vector<Squadron *> empty;
  const WorldUpCalls &calls = worldUpCalls();
  const bool hint = calls.prefetchSquadron.filled();
  for (auto it = m_squadronIDMap.begin(); it != m_squadronIDMap.end(); ++it) {
    Squadron *squadron = it->second;
    // The squadrons lie apart in memory and each update first waits for the squadron's lines,
    // then for its formations' through them: the one after next is asked for its own lines,
    // the next (asked for a squadron ago) for its formations'. Looked up afresh each time, as
    // an update may add squadrons.
    if (hint) {
      const auto next = std::next(it);
      if (next != m_squadronIDMap.end()) {
        calls.prefetchSquadron(next->second, true);
        const auto after = std::next(next);
        if (after != m_squadronIDMap.end()) calls.prefetchSquadron(after->second, false);
      }
    }
    calls.updateSquadron(squadron);
    if (!calls.squadronHasShips(squadron)) empty.push_back(squadron);
  }
  for (Squadron *squadron : empty) calls.deleteSquadron(squadron);
}

namespace {

// How many pairs ahead of its test the avoidance pass fetches a pair's capsules.
constexpr std::size_t kPairsAhead = 8;

void PrefetchCapsule(const Sob &sob) {
  const auto *capsule = reinterpret_cast<const char *>(&sob.getAvoidanceCapsule());
  __builtin_prefetch(capsule);
  __builtin_prefetch(capsule + sizeof(Collision::Capsule) - 1);
}

// Moves the pairs whose avoidance capsules touch to the front, in their order; how many.
std::size_t KeepTouching(std::pair<Sob *, Sob *> *pairs, std::size_t count) {
  // The capsules lie in objects all over memory: each pair's are fetched a few pairs ahead.
  // Eight pairs are tested side by side; most fail the test, on branches no one can foresee.
  // The loops over an eight are unrolled: kept as loops, their counters cost as much as the rest.
  constexpr std::size_t kSide = 8;
  std::size_t touching = 0;
  std::size_t k = 0;
  for (; k + kSide <= count; k += kSide) {
    if (k + kPairsAhead + kSide <= count) {
      const std::pair<Sob *, Sob *> *ahead = pairs + k + kPairsAhead;
#pragma GCC unroll 8
      for (std::size_t q = 0; q < kSide; ++q) {
        PrefetchCapsule(*ahead[q].first);
        PrefetchCapsule(*ahead[q].second);
      }
    } else {
      for (std::size_t ahead = k + kPairsAhead; ahead < count; ++ahead) {
        PrefetchCapsule(*pairs[ahead].first);
        PrefetchCapsule(*pairs[ahead].second);
      }
    }
    std::pair<Sob *, Sob *> group[kSide];
    const Collision::Capsule *a[kSide];
    const Collision::Capsule *b[kSide];
#pragma GCC unroll 8
    for (std::size_t q = 0; q < kSide; ++q) {
      group[q] = pairs[k + q];
      a[q] = &group[q].first->getAvoidanceCapsule();
      b[q] = &group[q].second->getAvoidanceCapsule();
    }
    const uint32_t met = Collision::Intersect8(a, b);
    // Each pair is written to the front whether it touches or not, and kept by counting it: which
    // ones touch is not foreseeable. The front never passes the pair being read, and the eight were
    // read before.
#pragma GCC unroll 8
    for (std::size_t q = 0; q < kSide; ++q) {
      pairs[touching] = group[q];
      touching += (met >> q) & 1u;
    }
  }
  for (; k < count; ++k) {
    const auto [a, b] = pairs[k];
    if (Collision::Intersect(a->getAvoidanceCapsule(), b->getAvoidanceCapsule())) pairs[touching++] = {a, b};
  }
  return touching;
}

}  // namespace

void Universe::collisionPass(Collision::Span<Sob> &span, bool avoidance) {
  {
    StageTimer timer(avoidance ? "Avoidance Detection" : "Collision Detection");
    m_candidates.clear();
    m_hits.clear();
    span.GarbageCollect();
    // Each block of the sweep's pairs is tested while it is in the cache; only the pairs that pass
    // are kept, in their order. The capsule tests of a block read objects all over memory, which
    // push the sweep's own columns out of the cache: the avoidance pass's crowds of pairs come in
    // blocks of 2,048 (a first-level cache's worth), so that the sweep reloads them seldom.
    if (avoidance) {
      span.DetectCollisionsInBlocks<2048>([this](std::pair<Sob *, Sob *> *pairs, std::size_t count) {
        m_candidates.insert(m_candidates.end(), pairs, pairs + KeepTouching(pairs, count));
      });
    } else {
      span.DetectCollisionsInBlocks([this](const std::pair<Sob *, Sob *> *pairs, std::size_t count) {
        for (std::size_t k = 0; k < count; ++k) {
          const auto [a, b] = pairs[k];
          Collision::Point point;
          if (CollisionTest(a, b, point)) m_hits.push_back({a, b, point});
        }
      });
    }
  }
  // Responses see the world as it was before any response of this pass. The avoidance response
  // takes no contact point, and can ask for the objects of pairs ahead while it answers one.
  StageTimer timer(avoidance ? "Avoidance Response" : "Collision Response");
  if (avoidance) {
    if (!m_candidates.empty()) worldUpCalls().avoidanceResponse(m_candidates.data(), m_candidates.size());
    return;
  }
  const auto &response = worldUpCalls().collisionResponse;
  for (const CollisionPair &pair : m_hits) response(pair.a, pair.b, pair.point);
}

void Universe::dyingToZombies() {
  for (Sob *sob : m_dyingList) {
    if (sob->isZombie()) continue;
    sob->makeZombie();
    sob->Unlink();
    sob->setRegistered(false);
    sob->setInRenderList(false);
    m_zombieList.push_back(sob);
  }
  m_dyingList.clear();
}

// Speed and pause.

int Universe::getSpeedRepetitions() {
  const float s = m_pauseWithSpeedRatio * m_speedMultiple;
  if (s > 1.0f) return static_cast<int>(s);
  if (s == 1.0f) return 1;
  m_speedCounter += s;
  if (m_speedCounter >= 1.0f) {
    m_speedCounter = 0.0f;
    return 1;
  }
  return 0;
}

void Universe::pauseUniverse(bool paused) {
  m_isPaused = paused;
  AppCall::TimerMapPause(paused);
  worldUpCalls().soundPause(paused);
  Interpolator::m_bPaused = paused;
}

void Universe::setSpeedMultiple(float multiple) {
  m_speedMultiple = std::clamp(multiple, kMinSpeed, kMaxSpeed);
  Interpolator::m_timeDistortion = std::min(m_speedMultiple, 1.0f);
}

float Universe::multiplySpeed(float x) {
  if (x == 1.0f) {
    m_speedMultiple = 1.0f;
  } else {
    m_speedMultiple *= x;
    if (m_speedMultiple < 1.0f) m_speedCounter = 0.0f;
  }
  setSpeedMultiple(m_speedMultiple);
  return m_speedMultiple;
}

void Universe::applySlowDownIncrement() {
  // The progress runs unclamped, so that increments smaller than the slowest
  // speed add up; the last one lands exactly on the ratio asked for.
  --m_pauseWithSpeedCounter;
  m_pauseWithSpeedLevel += m_pauseWithSpeedIncrement;
  setSlowDownRatio(m_pauseWithSpeedCounter == 0 ? m_pauseWithSpeedTarget : m_pauseWithSpeedLevel);
  if (m_pauseWithSpeedRatio == 1.0f) m_speedTurboEnable = true;
}

void Universe::setSlowDownRatio(float ratio) {
  m_pauseWithSpeedRatio = ratio > 1.0f ? 1.0f : (ratio < kMinSpeed ? 0.0f : ratio);
  if (m_pauseWithSpeedRatio < 1.0f) m_speedCounter = 0.0f;
  Interpolator::m_realTimeDistortion = m_pauseWithSpeedRatio;
}

void Universe::SetSlowDownSpeed(float ratio, float seconds) {
  if (seconds > 0.0f) {
    while (m_pauseWithSpeedCounter > 0) applySlowDownIncrement();
    m_speedTurboEnable = false;
    m_pauseWithSpeedTimerStart = g_realTime();
    const float d = std::max(1.0f, 1.0f / seconds);
    m_pauseWithSpeedTimerStep = seconds * 0.1f / d;
    m_pauseWithSpeedIncrement = 0.1f * (ratio - m_pauseWithSpeedRatio) / d;
    m_pauseWithSpeedCounter = static_cast<uint32_t>(10.0f * d);
    m_pauseWithSpeedLevel = m_pauseWithSpeedRatio;
    m_pauseWithSpeedTarget = ratio;
    return;
  }
  m_pauseWithSpeedCounter = 0;
  setSlowDownRatio(ratio);
  m_pauseWithSpeedLevel = m_pauseWithSpeedTarget = m_pauseWithSpeedRatio;
}

void Universe::UpdateUniversePause() {
  // The world stands still: the fog refreshes only the players a forced refresh asked for.
  if (m_pauseWithSpeedRatio == 0.0f && !m_isPaused) worldUpCalls().forcedFog();
  if (m_pauseWithSpeedCounter == 0) return;
  const double now = g_realTime();
  if (now - m_pauseWithSpeedTimerStart > m_pauseWithSpeedTimerStep) {
    m_pauseWithSpeedTimerStart = now;
    applySlowDownIncrement();
  }
}
