#pragma once
// The records of the game-event bus (gameeventsys.h), one class per event type. Records named
// GameEvent_ come from the deterministic simulation and occur alike on every copy of a game;
// records named NDGameEvent_ come from the interface, the camera, objectives and animation and
// may differ between copies. Pointers refer to live objects and are valid only while the
// record is being published; listeners copy what they keep. Types 0, 24, 25 and 33 have no
// record.

#include <cstdint>
#include <vector>

#include "game/players/gameeventsys.h"

class BuildData;
class Objective;
class Player;
class ResearchData;
class Selection;
class Ship;
class Sob;
class SobID;
class Squadron;
class StrikeGroup;
class SubSystem;

/// The event types.
enum GameEventType : int32_t {
  GE_BuildUnitStart = 1,
  GE_BuildUnitComplete = 2,
  GE_BuildSubSystemComplete = 3,
  GE_BuildUnitCancel = 4,
  GE_BuildUnitUnitCaps = 5,
  GE_BuildAvailable = 6,
  GE_Research = 7,
  GE_PlayerKilled = 8,
  GE_ShipRemoved = 9,
  GE_AddSquadronToPlayer = 10,
  GE_RemoveSquadronFromPlayer = 11,
  GE_AddShipToSquadron = 12,
  GE_ShipCaptured = 13,
  GE_ShipCaptureFailed = 14,
  GE_ShipRepairs = 15,
  GE_ResourceCollection = 16,
  GE_PlayerAlliance = 17,
  GE_ShipDocked = 18,
  GE_ShipLaunched = 19,
  GE_CloakingStatusChange = 20,
  GE_CommandGiven = 21,
  GE_CommandCouldNotBeIssued = 22,
  GE_TacticsSet = 23,
  GE_StrikeGroupFormed = 26,
  GE_Combat = 27,
  GE_DefenseFieldStatusChange = 28,
  GE_CommandCancelled = 29,
  GE_HyperspaceStatus = 30,
  GE_SpecialSpeech = 31,
  GE_SubSystemEvent = 32,
  GE_CloudEvent = 34,
  GE_CommandCompelete = 35,
  GE_SquadronSpotted = 36,
  GE_HotkeyGroupSelected = 37,
  GE_ShipsSelected = 38,
  GE_SubSystemSelected = 39,
  GE_BattleStatus = 40,
  GE_Objectives = 41,
  GE_RenderModel = 42,
  GE_BuildingUnit = 43,
  GE_PlayerNameChanged = 44,
};

using GameEvent = GameEventSys::Event;

// A record of a build job: build data and production ship.
#define VR2_BUILD_JOB_EVENT(Name, Type)                                                      \
  struct Name final : GameEvent {                                                             \
    Name(const Player* player, BuildData* buildData, Ship* ship)                              \
        : GameEvent(Type, player), m_buildData(buildData), m_ship(ship) {}                    \
    BuildData* m_buildData;                                                                   \
    Ship* m_ship;                                                                             \
  }
// A record of a command given to a squadron: command type and squadron.
#define VR2_COMMAND_EVENT(Name, Type)                                                         \
  struct Name final : GameEvent {                                                             \
    Name(const Player* player, int32_t commandType, Squadron* squadron)                       \
        : GameEvent(Type, player), m_commandType(commandType), m_squadron(squadron) {}        \
    int32_t m_commandType;                                                                    \
    Squadron* m_squadron;                                                                     \
  }
// A record of one object: only the object.
#define VR2_ONE_OBJECT_EVENT(Name, Type, Class, field)                                        \
  struct Name final : GameEvent {                                                             \
    Name(const Player* player, Class* object) : GameEvent(Type, player), field(object) {}     \
    Class* field;                                                                             \
  }
// A record of a kind and a ship (the ability managers' status changes).
#define VR2_STATUS_EVENT(Name, Type)                                                          \
  struct Name final : GameEvent {                                                             \
    Name(const Player* player, int32_t kind, Ship* ship) : GameEvent(Type, player), m_kind(kind), m_ship(ship) {} \
    int32_t m_kind;                                                                           \
    Ship* m_ship;                                                                             \
  }
// A record of a ship and a second ship.
#define VR2_TWO_SHIP_EVENT(Name, Type)                                                        \
  struct Name final : GameEvent {                                                             \
    Name(const Player* player, Ship* ship, Ship* other) : GameEvent(Type, player), m_ship(ship), m_other(other) {} \
    Ship* m_ship;                                                                             \
    Ship* m_other;                                                                            \
  }
// A record of two ship ids (docking and launching).
#define VR2_TWO_ID_EVENT(Name, Type)                                                          \
  struct Name final : GameEvent {                                                             \
    Name(const Player* player, const SobID* ship, const SobID* other)                         \
        : GameEvent(Type, player), m_ship(ship), m_other(other) {}                            \
    const SobID* m_ship;                                                                      \
    const SobID* m_other;                                                                     \
  }

VR2_BUILD_JOB_EVENT(GameEvent_BuildUnitStart, GE_BuildUnitStart);

// A finished ship build: the builder, the squadron it made (null when none could be made) and
// the type the build was for, which the build's queued figures are kept under.
struct GameEvent_BuildUnitComplete final : GameEvent {
  GameEvent_BuildUnitComplete(const Player* player, Ship* ship, Squadron* squadron, uint32_t typeId)
      : GameEvent(GE_BuildUnitComplete, player), m_ship(ship), m_squadron(squadron), m_typeid(typeId) {}
  bool GetString(wchar_t* out, uint32_t capacity) const override;
  Ship* m_ship;
  Squadron* m_squadron;
  uint32_t m_typeid;
};

struct GameEvent_BuildSubSystemComplete final : GameEvent {
  GameEvent_BuildSubSystemComplete(const Player* player, Ship* ship, SubSystem* subSystem)
      : GameEvent(GE_BuildSubSystemComplete, player), m_ship(ship), m_subSystem(subSystem) {}
  bool GetString(wchar_t* out, uint32_t capacity) const override;
  Ship* m_ship;
  SubSystem* m_subSystem;
};

VR2_BUILD_JOB_EVENT(GameEvent_BuildUnitCancel, GE_BuildUnitCancel);
VR2_BUILD_JOB_EVENT(GameEvent_BuildUnitUnitCaps, GE_BuildUnitUnitCaps);

struct GameEvent_BuildAvailable final : GameEvent {
  GameEvent_BuildAvailable(const Player* player, int32_t value, const std::vector<BuildData*>* available, Ship* ship)
      : GameEvent(GE_BuildAvailable, player), m_value(value), m_available(available), m_ship(ship) {}
  int32_t m_value;
  const std::vector<BuildData*>* m_available;
  Ship* m_ship;
};

struct GameEvent_Research final : GameEvent {
  /// Kinds: 0 started, 1 cancelled, 2 completed, 3 halted for want of RUs, 4 locked research
  /// became available, 5 research costing nothing completed at once.
  GameEvent_Research(const Player* player, ResearchData* research, int32_t kind)
      : GameEvent(GE_Research, player), m_research(research), m_kind(kind) {}
  bool GetString(wchar_t* out, uint32_t capacity) const override;
  ResearchData* m_research;
  int32_t m_kind;
};

struct GameEvent_PlayerKilled final : GameEvent {
  /// The record's own player is null; the killed player is its field.
  explicit GameEvent_PlayerKilled(Player* killed)
      : GameEvent(GE_PlayerKilled, nullptr), m_killedPlayer(killed), m_value(0) {}
  bool GetString(wchar_t* out, uint32_t capacity) const override;
  Player* m_killedPlayer;
  int32_t m_value;
};

struct GameEvent_ShipRemoved final : GameEvent {
  GameEvent_ShipRemoved(const Player* player, Ship* ship, uint32_t killer, int32_t reason)
      : GameEvent(GE_ShipRemoved, player), m_ship(ship), m_killer(killer), m_reason(reason) {}
  bool GetString(wchar_t* out, uint32_t capacity) const override;
  Ship* m_ship;
  uint32_t m_killer;
  int32_t m_reason;  ///< Sob::ReasonDied
};

struct GameEvent_AddSquadronToPlayer final : GameEvent {
  GameEvent_AddSquadronToPlayer(const Player* player, Squadron* squadron, bool transferred)
      : GameEvent(GE_AddSquadronToPlayer, player), m_squadron(squadron), m_transferred(transferred) {}
  Squadron* m_squadron;
  bool m_transferred;
};

VR2_ONE_OBJECT_EVENT(GameEvent_RemoveSquadronFromPlayer, GE_RemoveSquadronFromPlayer, Squadron, m_squadron);
VR2_ONE_OBJECT_EVENT(GameEvent_AddShipToSquadron, GE_AddShipToSquadron, Ship, m_ship);
VR2_TWO_SHIP_EVENT(GameEvent_ShipCaptured, GE_ShipCaptured);
VR2_TWO_SHIP_EVENT(GameEvent_ShipCaptureFailed, GE_ShipCaptureFailed);

struct GameEvent_ShipRepairs final : GameEvent {
  GameEvent_ShipRepairs(const Player* player, Ship* ship, Sob* repaired, int32_t kind)
      : GameEvent(GE_ShipRepairs, player), m_ship(ship), m_repaired(repaired), m_kind(kind) {}
  Ship* m_ship;
  Sob* m_repaired;
  int32_t m_kind;
};

struct GameEvent_ResourceCollection final : GameEvent {
  /// Kinds: 0 done, 1 a load delivered, 2 collecting started, 3 done with resource left,
  /// 4 done with none left, 5 and 6 idle too long.
  GameEvent_ResourceCollection(const Player* player, Ship* ship, int32_t kind)
      : GameEvent(GE_ResourceCollection, player), m_ship(ship), m_kind(kind) {}
  bool GetString(wchar_t* out, uint32_t capacity) const override;
  Ship* m_ship;
  int32_t m_kind;
};

struct GameEvent_PlayerAlliance final : GameEvent {
  /// Kinds: 0 requested, 1 formed, 2 broken, 3 RUs transferred, 4 squadrons transferred.
  GameEvent_PlayerAlliance(const Player* player, Player* other, int32_t kind, int32_t amount)
      : GameEvent(GE_PlayerAlliance, player), m_other(other), m_kind(kind), m_amount(amount) {}
  bool GetString(wchar_t* out, uint32_t capacity) const override;
  Player* m_other;
  int32_t m_kind;
  int32_t m_amount;
};

VR2_TWO_ID_EVENT(GameEvent_ShipDocked, GE_ShipDocked);
VR2_TWO_ID_EVENT(GameEvent_ShipLaunched, GE_ShipLaunched);
VR2_STATUS_EVENT(GameEvent_CloakingStatusChange, GE_CloakingStatusChange);

struct GameEvent_CommandGiven final : GameEvent {
  GameEvent_CommandGiven(const Player* player, int32_t commandType, Squadron* squadron, const Selection* targets)
      : GameEvent(GE_CommandGiven, player), m_commandType(commandType), m_squadron(squadron), m_targets(targets) {}
  int32_t m_commandType;
  Squadron* m_squadron;
  const Selection* m_targets;
};

VR2_COMMAND_EVENT(GameEvent_CommandCouldNotBeIssued, GE_CommandCouldNotBeIssued);

struct GameEvent_TacticsSet final : GameEvent {
  GameEvent_TacticsSet(const Player* player, int32_t tactics, Squadron* squadron)
      : GameEvent(GE_TacticsSet, player), m_tactics(tactics), m_squadron(squadron) {}
  int32_t m_tactics;
  Squadron* m_squadron;
};

VR2_ONE_OBJECT_EVENT(GameEvent_StrikeGroupFormed, GE_StrikeGroupFormed, StrikeGroup, m_strikeGroup);

struct GameEvent_Combat final : GameEvent {
  GameEvent_Combat(const Player* player, Squadron* squadron, const Selection* others, int32_t kind)
      : GameEvent(GE_Combat, player), m_squadron(squadron), m_others(others), m_kind(kind) {}
  bool GetString(wchar_t* out, uint32_t capacity) const override;
  Squadron* m_squadron;
  const Selection* m_others;
  int32_t m_kind;
};

VR2_STATUS_EVENT(GameEvent_DefenseFieldStatusChange, GE_DefenseFieldStatusChange);
VR2_COMMAND_EVENT(GameEvent_CommandCancelled, GE_CommandCancelled);

struct GameEvent_HyperspaceStatus final : GameEvent {
  GameEvent_HyperspaceStatus(const Player* player, int32_t kind, Squadron* squadron)
      : GameEvent(GE_HyperspaceStatus, player), m_kind(kind), m_squadron(squadron) {}
  int32_t m_kind;
  Squadron* m_squadron;
};

struct GameEvent_SpecialSpeech final : GameEvent {
  GameEvent_SpecialSpeech(const Player* player, Ship* ship, Sob* other, int32_t kind)
      : GameEvent(GE_SpecialSpeech, player), m_ship(ship), m_other(other), m_kind(kind) {}
  Ship* m_ship;
  Sob* m_other;
  int32_t m_kind;
};

struct GameEvent_SubSystemEvent final : GameEvent {
  GameEvent_SubSystemEvent(const Player* player, SubSystem* subSystem, Ship* ship, int32_t kind)
      : GameEvent(GE_SubSystemEvent, player), m_subSystem(subSystem), m_ship(ship), m_kind(kind) {}
  SubSystem* m_subSystem;
  Ship* m_ship;
  int32_t m_kind;
};

struct GameEvent_CloudEvent final : GameEvent {
  GameEvent_CloudEvent(const Player* player, Sob* object, int32_t kind)
      : GameEvent(GE_CloudEvent, player), m_object(object), m_kind(kind) {}
  Sob* m_object;
  int32_t m_kind;
};

VR2_COMMAND_EVENT(GameEvent_CommandCompelete, GE_CommandCompelete);
VR2_ONE_OBJECT_EVENT(GameEvent_SquadronSpotted, GE_SquadronSpotted, Squadron, m_squadron);

struct NDGameEvent_HotkeyGroupSelected final : GameEvent {
  /// Kinds: 1 group selected, 3 group created.
  NDGameEvent_HotkeyGroupSelected(const Player* player, const Selection* selection, int32_t group, int32_t kind)
      : GameEvent(GE_HotkeyGroupSelected, player), m_selection(selection), m_group(group), m_kind(kind) {}
  const Selection* m_selection;
  int32_t m_group;
  int32_t m_kind;
};

VR2_ONE_OBJECT_EVENT(NDGameEvent_ShipsSelected, GE_ShipsSelected, const Selection, m_selection);
VR2_ONE_OBJECT_EVENT(NDGameEvent_SubSystemSelected, GE_SubSystemSelected, const Selection, m_selection);

struct NDGameEvent_BattleStatus final : GameEvent {
  NDGameEvent_BattleStatus(const Player* player, float balance, int32_t count, bool flag)
      : GameEvent(GE_BattleStatus, player), m_balance(balance), m_count(count), m_flag(flag) {}
  float m_balance;
  int32_t m_count;
  bool m_flag;
};

struct NDGameEvent_Objectives final : GameEvent {
  /// Kinds: 0 objective added, 1 its state became 2, 2 its state became 3.
  NDGameEvent_Objectives(const Player* player, int32_t kind, Objective* objective)
      : GameEvent(GE_Objectives, player), m_kind(kind), m_objective(objective) {}
  bool GetString(wchar_t* out, uint32_t capacity) const override;
  int32_t m_kind;
  Objective* m_objective;
};

struct NDGameEvent_RenderModel final : GameEvent {
  /// The record's player is null; text is the animation event's "gameEv" value.
  explicit NDGameEvent_RenderModel(const char* text) : GameEvent(GE_RenderModel, nullptr), m_text(text) {}
  const char* m_text;
};

VR2_ONE_OBJECT_EVENT(NDGameEvent_BuildingUnit, GE_BuildingUnit, Ship, m_ship);

struct NDGameEvent_PlayerNameChanged final : GameEvent {
  /// The record's player is null; the renamed player is its field.
  explicit NDGameEvent_PlayerNameChanged(const Player* renamed)
      : GameEvent(GE_PlayerNameChanged, nullptr), m_renamedPlayer(renamed) {}
  const Player* m_renamedPlayer;
};

#undef VR2_BUILD_JOB_EVENT
#undef VR2_COMMAND_EVENT
#undef VR2_ONE_OBJECT_EVENT
#undef VR2_STATUS_EVENT
#undef VR2_TWO_SHIP_EVENT
#undef VR2_TWO_ID_EVENT
