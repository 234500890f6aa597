#pragma once
// The one game world of a running match: its players, its space objects listed
// by state and kind, squadrons and strike groups by id, speed and pause, world
// bounds and spatial queries, and the fixed step that advances it.
//
// Main thread only. The step walks every list in creation order and reads no
// clock: the step's timer only feeds the profile log, and the slow-down's
// real-time clock is injectable. Players, squadrons, strike groups and the
// later subsystems' stages live in higher layers and are reached through the
// registration points below.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "app/savegame/saveobject.h"
#include "app/unitcaps.h"
#include "core/math/vector.h"
#include "game/world/collision/collision.h"
#include "game/world/collision/span.h"
#include "game/world/sob/selection.h"
#include "game/world/sob/sobid.h"
#include "game/world/sob/sobtype.h"

class LuaConfig;
class LuaLibrary;
class Player;
class Squadron;
class StatMonitor;
class StrikeGroup;
class Sob;
struct SaveData;

/// The world's non-deterministic client data: the waypoint manager of the
/// commands' layer, made through the up-call WorldUpCalls.makeWaypointManager.
class UniverseClientData : public Saveable {
 public:
  UniverseClientData();
  ~UniverseClientData() override;
  UniverseClientData(const UniverseClientData &) = delete;
  UniverseClientData &operator=(const UniverseClientData &) = delete;

  /// The chunk "UniverseClientData"; nothing in a deterministic save.
  bool save(SaveGameData *data, SaveType type) override;
  bool restore(SaveGameData *data) override;
  const char *saveToken() override { return "UClientData"; }
  bool isDeterministic() override { return false; }
  Saveable *getWaypointManager() const { return m_waypointManager; }

 private:
  static const SaveData m_saveData[];
  Saveable *m_waypointManager = nullptr;
};

/// The stat-monitor log switch, set by the script function "statMonLog".
extern bool g_uiStatMonitorLog;
/// Whether the step times its stages in the game's stat monitor.
extern bool g_bProfile;

class WeaponFireEvent;

class Universe : public Saveable {
 public:
  /// One slot of the game set-up.
  struct SlotInfo {
    int playerType = 0;  ///< 2 missing, 3 closed
    int race = 0;
    int team = 0;
    std::string name;
  };

  /// Members whose types belong to higher layers: each comes from its up-call
  /// (WorldUpCalls.makeAIPaths …), the world owns it from its construction to
  /// its tear-down and saves it under the member's row.
  enum Member : int {
    MemberAIPaths,             ///< "m_aiPaths": the level's named paths
    MemberFocusPoints,         ///< "m_focusPoints": the level's camera points
    MemberWeaponFireEvents,    ///< "m_weaponFireEvents": the scripts' weapon watches
    MemberSOBGroupManager,     ///< "m_SOBGroupManager": named squadron groups
    MemberHyperspaceManager,   ///< "m_HyperspaceManager"
    MemberEventPointerManager, ///< "m_eventPointerManager": pointers to game events
    MemberSubtitleCounters,    ///< "m_subtitleCounters": countdowns shown in subtitles
    MemberCount
  };
  /// A new member of its higher layer, null when that layer is not in this build.
  static Saveable *makeMember(Member member);

  /// The world: default settings and its unit caps.
  Universe();
  /// Deletes every object, squadron, strike group and player.
  ~Universe() override;
  Universe(const Universe &) = delete;
  Universe &operator=(const Universe &) = delete;

  // The game module "Universe".
  /// Creates the world (and its players, from the set-up) into `universe`.
  static bool Startup();
  static bool Shutdown();
  static bool Save(SaveGameData *data, SaveType type);
  /// A world without players, filled from the chunk "Universe".
  static bool Restore(SaveGameData *data);
  // The game module "Interpolation": the clocks of the render interpolation.
  static bool intStartup();
  static bool intShutdown();
  static bool intSave(SaveGameData *data, SaveType type);
  static bool intRestore(SaveGameData *data);

  /// The chunk "Universe"; a deterministic save keeps the deterministic rows.
  bool save(SaveGameData *data, SaveType type) override;
  /// Reads the chunk; restored values out of their ranges fail the load with a
  /// message.
  bool restore(SaveGameData *data) override;
  /// A game saved while paused goes on unpaused.
  void postRestore() override;
  /// Lists the awake weapon fire, created unlisted, for saving, so that shots in flight are
  /// saved.
  void AddMissingSaveObjects();
  const char *saveToken() override { return "Universe"; }
  bool isDeterministic() override { return true; }

  /// The sound patch of a name; kInvalidPatch without one.
  static int loadPatch(const char *name);
  static constexpr int kInvalidPatch = -1;
  /// A member of a higher layer, or null when its layer registered no factory.
  Saveable *getMember(Member member) const { return m_members[member]; }
  /// The non-deterministic client data (the interface's waypoint manager).
  const UniverseClientData &getClientData() const { return m_clientData; }
  /// The scripts' watch of firing firing the weapon named weaponName (exact, letter case
  /// included) at shot, from the member "m_weaponFireEvents"; null for none.
  WeaponFireEvent *FindWeaponFireEvent(const SobID &firing, const SobID &shot, const std::string &weaponName) const;
  /// Binds the script functions "Universe_SlowDown", "Universe_Pause",
  /// "Universe_EnableSkip", "Universe_SetAvoidance" and "statMonLog".
  static void BindToLua(LuaLibrary &library, LuaConfig &config);
  /// The real-time clock of the slow-down in seconds (default: a steady clock);
  /// tests replace it.
  static void setRealTimeClockForTests(double (*seconds)());
  /// The step's own timer in microseconds, for the profile log only; tests
  /// replace it.
  static void setStepClockForTests(uint64_t (*microseconds)());
  // Players.
  /// The players of the set-up and the neutral player; teams make allies.
  /// Refused (false, with a trace) when the set-up has more slots than ally
  /// masks have bits.
  bool allocateAndAddPlayers(const std::vector<SlotInfo> &slots);
  /// The 16-bit ally masks of slots with these teams; false for more than 16
  /// slots.
  static bool AllyMasks(const std::vector<int> &teams, std::vector<uint16_t> &masks);
  /// -1 the neutral player, an index below the number of players that player,
  /// else null.
  Player *getPlayer(int index) const;
  uint32_t playerCount() const { return static_cast<uint32_t>(m_players.size()); }
  uint16_t getAllyMask(int index) const;
  void preRemoveEmptyPlayers(const std::vector<SlotInfo> &slots);
  /// The local player of this copy of the game.
  Player *getCurrentPlayer() const;
  /// Hands local control to the next living player with an awake ship, or back
  /// to the local player, reloading the interface.
  void switchCurrentPlayer();

  // Squadrons and strike groups.
  void addSquadron(Squadron *squadron);
  void removeSquadron(Squadron *squadron);
  Squadron *findSquadron(uint32_t id) const;
  /// The squadrons in id order.
  const std::map<uint32_t, Squadron *> &getSquadronsById() const { return m_squadronIDMap; }
  void addStrikeGroup(StrikeGroup *group);
  StrikeGroup *findStrikeGroup(uint32_t id) const;
  /// The strike groups in id order.
  const std::map<uint32_t, StrikeGroup *> &getStrikeGroupsById() const { return m_strikeGroups; }

  // Object lists.
  void addAwakeSob(Sob *sob);
  void addSleepingSob(Sob *sob);
  void anesthetizeSob(Sob *sob);
  void rouseSob(Sob *sob);
  void addToNewbornList(Sob *sob);
  void spliceNewbornsForLevelStart();
  void addToZombieList(Sob *sob);
  const Selection &getAwakeSobs() const { return m_awakeSobList; }
  const Selection &getAwakeSobsOfType(SobType type) const { return m_awakeTypeLists[static_cast<int>(type)]; }
  const Selection &getSleepingSobsOfType(SobType type) const { return m_sleepingTypeLists[static_cast<int>(type)]; }
  const Selection &getSleepingSobs() const { return m_sleepingSobList; }
  const Selection &getNewbornList() const { return m_newbornList; }
  Selection &getZombieList() { return m_zombieList; }
  const std::vector<Sob *> &getNewSleepers() const { return m_newSleepers; }
  void registerObserverOfSobsOfType(SobType type, Selection::Observer *observer);
  void removeObserverOfSobsOfType(SobType type, Selection::Observer *observer);
  void hideByFilter(bool (*filter)(Sob *sob), bool hidden);

  // Time, speed and pause.
  float getTimeDelta() const { return m_timeDelta; }
  float getTotalTime() const { return m_totalTime; }
  uint32_t getFrameCount() const { return m_frameCount; }
  void incrementFrameCount() { ++m_frameCount; }
  /// One step; returns its duration in microseconds.
  uint64_t simulate();
  /// The number of steps to run on this run of the game task.
  int getSpeedRepetitions();
  void pauseUniverse(bool paused);
  void nisPauseUniverse(bool paused) { m_isNISPaused = paused; }
  bool isPaused() const { return m_isPaused; }
  bool isNISPaused() const { return m_isNISPaused; }
  void setAvoidanceEnabled(bool on) { m_avoidanceEnabled = on; }
  bool isAvoidanceEnabled() const { return m_avoidanceEnabled; }
  bool isSkipping() const { return m_isSkipping; }
  bool canSkip() const { return m_canSkip; }
  /// The cancel command's request to skip the scripted sequence.
  void setSkipping(bool on) { m_isSkipping = on; }
  /// Allows or forbids skipping; clears a request and fades the screen back in.
  void EnableSkip(bool on);
  void setSpeedMultiple(float multiple);
  float multiplySpeed(float x);
  float getSpeedMultiple() const { return m_speedMultiple; }
  bool isSpeedTurboEnabled() const { return m_speedTurboEnable; }
  void SetSlowDownSpeed(float ratio, float seconds);
  /// While the world stands still (slowed to 0, not paused) runs the forced fog of war
  /// (WorldUpCalls::forcedFog); then moves a running slow-down on by the real-time clock.
  void UpdateUniversePause();
  float getSlowDownRatio() const { return m_pauseWithSpeedRatio; }
  uint32_t getSlowDownCounter() const { return m_pauseWithSpeedCounter; }
  float getSimulationRate() const { return m_simulationRate; }
  /// Steps per second of a step of these microseconds; 0 for a step too short
  /// to measure.
  static float SimulationRate(uint64_t microseconds);

  // Script records: music and speech state.
  void SoundSFXPlay3D(const char *patch, const vector3 &position);
  void SoundSpeechEnable(bool on);
  void SoundIntelEvent(bool on);
  void SoundSetMuteActor(const char *actor);
  void SoundSetSubtitlePath(const char *path);
  /// Only a name that loads a valid patch is kept.
  void SoundSetDefaultMusic(const char *patch);
  void SoundMusicPlayType(const char *patch, int type);
  const std::string &getDefaultMusic() const { return m_soundDefaultMusic; }
  const std::string &getPlayingMusic() const { return m_soundPlayingMusic; }

  // Unit caps.
  /// The caps of the setting "unitcaps" (null: none), falling back to the
  /// normal caps; false (traced) when not even those load.
  bool LoadCorrectUnitCaps(const char *setting);
  UnitCaps &getUnitCaps() { return m_unitCaps; }

  // Bounds.
  /// False (nothing stored, a trace naming the field) for an axis of zero or
  /// negative size.
  bool setWorldBoundsInner(const vector3 &origin, const vector3 &inner);
  bool setWorldBoundsOuter(const vector3 &origin, const vector3 &outer);
  const vector3 &getWorldBoundsOrigin() const { return m_worldBoundsOrigin; }
  const vector3 &getWorldBoundsInner() const { return m_worldBoundsInner; }
  const vector3 &getWorldBoundsOuter() const { return m_worldBoundsOuter; }
  bool clipToWorldBoundsInner(vector3 &p) const;
  bool clipToWorldBoundsOuter(vector3 &p) const;
  /// Clips the movement from start to end against the inner cylinder; true when
  /// end changed.
  bool clipToWorldBounds(const vector3 &start, vector3 &end) const;

  // Queries.
  bool Query(const Collision::Sphere &sphere, uint32_t mask, std::vector<Sob *> &out) const;
  void FindEmptySpace(const Collision::Sphere &sphere, vector3 &out) const;
  bool requestSobsWithinRadius(Selection &out, uint32_t relations, uint32_t lists, const vector3 &centre, float radius,
                               int player, bool mustBeSeen) const;
  void filterSobsWithinRadius(const Selection &source, Selection &out, uint32_t relations, const vector3 &centre,
                              float radiusSqr, int player, bool mustBeSeen) const;

  Collision::Span<Sob> *getCollisionSpan() { return &m_collisionSpan; }
  Collision::Span<Sob> *getAvoidanceSpan() { return &m_avoidanceSpan; }

 private:
  void defaultSettings();
  void freeLists();
  void deleteFirstUntilEmpty(Selection &list);
  void updateObjects(SobType type, bool lengthOnce);
  void updateMissiles();
  void updateWeaponFire();
  void updateStrikeGroups();
  void UpdateSquadrons();
  void collisionPass(Collision::Span<Sob> &span, bool avoidance);
  void dyingToZombies();
  void applySlowDownIncrement();
  void profileFrame();
  // The ratio clamped (below the slowest speed it is 0), passed on to the render clocks.
  void setSlowDownRatio(float ratio);

  static bool saveSquadronIDMap(void *field, SaveGameData *data, SaveType type);
  static bool restoreSquadronIDMap(void *field, SaveGameData *data);
  static bool saveStrikeGroups(void *field, SaveGameData *data, SaveType type);
  static bool restoreStrikeGroups(void *field, SaveGameData *data);
  static bool saveSweepTests(void *field, SaveGameData *data, SaveType type);
  static bool restoreSweepTests(void *field, SaveGameData *data);
  template <Member M>
  static bool saveMember(void *field, SaveGameData *data, SaveType type);
  template <Member M>
  static bool restoreMember(void *field, SaveGameData *data);
  /// The save row of a member slot under its key (a callback row of the slot's pointer).
  template <Member M>
  static SaveData memberRow(const char *key, uint32_t flags);

  static const SaveData m_saveData[];
  static const unsigned m_saveRows;

  UniverseClientData m_clientData;
  std::array<Saveable *, MemberCount> m_members{};
  std::vector<Player *> m_players;
  Player *m_neutralPlayer = nullptr;
  std::vector<uint16_t> m_allyMasks;
  // The spans go last: every object and its proxies leave first.
  Collision::Span<Sob> m_avoidanceSpan;
  Collision::Span<Sob> m_collisionSpan;
  std::array<Selection, NUMBER_SobTypes> m_awakeTypeLists;
  Selection m_awakeSobList;
  std::array<Selection, NUMBER_SobTypes> m_sleepingTypeLists;
  Selection m_sleepingSobList;
  Selection m_newbornList;
  Selection m_newbornNonDetermList;
  Selection m_zombieList;
  std::vector<Sob *> m_dyingList;
  std::vector<Sob *> m_newSleepers;
  std::map<uint32_t, StrikeGroup *> m_strikeGroups;
  uint32_t m_curStrikeGroupID = 0;
  float m_timeDelta = 0.1f;
  float m_totalTime = 0.0f;
  uint32_t m_frameCount = 0;
  bool m_isPaused = false;
  bool m_isNISPaused = false;
  bool m_isSkipping = false;
  bool m_canSkip = false;
  UnitCaps m_unitCaps;
  std::map<uint32_t, Squadron *> m_squadronIDMap;
  uint32_t m_curSquadronID = 0;
  float m_speedMultiple = 1.0f;
  bool m_speedTurboEnable = true;
  float m_speedCounter = 0.0f;
  float m_pauseWithSpeedTimerStep = 0.0f;
  float m_pauseWithSpeedIncrement = 1.0f;
  double m_pauseWithSpeedTimerStart = 0.0;
  uint32_t m_pauseWithSpeedCounter = 0;
  float m_pauseWithSpeedRatio = 1.0f;
  // The slow-down's unclamped progress and its end: a change that starts
  // below the slowest speed still moves, and its last increment lands on the
  // ratio asked for. Not saved: both follow from the saved state.
  float m_pauseWithSpeedLevel = 1.0f;
  float m_pauseWithSpeedTarget = 1.0f;
  vector3 m_worldBoundsOrigin;
  vector3 m_worldBoundsInner;
  vector3 m_worldBoundsOuter;
  bool m_avoidanceEnabled = true;
  std::string m_soundSubtitlepath;
  std::string m_soundDefaultMusic;
  std::string m_soundPlayingMusic;
  std::string m_soundActorName;
  int32_t m_soundPlayingType = 0;
  bool m_soundIntelEvent = false;
  bool m_soundSpeechEnable = true;
  float m_simulationRate = 0.0f;
  // The log switch as the previous step saw it.
  bool m_statMonitorLogWasOn = false;
  // The passes' vectors, reused from step to step: the avoidance pass's touching pairs and the
  // collision pass's hits.
  std::vector<std::pair<Sob *, Sob *>> m_candidates;
  struct CollisionPair {
    Sob *a;
    Sob *b;
    Collision::Point point;
  };
  std::vector<CollisionPair> m_hits;
};

/// The running match's world, or null.
extern Universe *universe;
