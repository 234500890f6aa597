// Which chatter event a game event of the local player stands for, where it happened and what
// the speech logic scripts are told about it; a few events act by themselves instead (build
// options, a subsystem's selection, the speech release).

#include <string>
#include <utility>

#include "game/chatter/soundeventhandler.h"
#include "game/commands/attackcommand.h"
#include "game/defs/familylistmgr.h"
#include "game/defs/vr2identify.h"
#include "game/players/buildrules.h"
#include "game/players/gameevents.h"
#include "game/players/player.h"
#include "game/players/research.h"
#include "game/ships/commandstaticinfo.h"
#include "game/ships/ship.h"
#include "game/ships/subsystem.h"
#include "game/squadrons/command.h"
#include "game/squadrons/squadron.h"
#include "game/world/itweak.h"
#include "game/world/sob/selection.h"
#include "game/world/sob/sob.h"
#include "game/world/sob/sobid.h"
#include "game/world/sob/sobstatic.h"
#include "game/world/sob/sobwithmesh.h"
#include "game/world/sob/visibility.h"
#include "game/world/universe.h"
#include "lua.h"
#include "lua/luaconfig.h"
#include "sound/soundmanager.h"

namespace {

// Returned for events that call for no chatter; OnEvent stops at a negative number before it looks
// up an entry.
constexpr int kNone = -1;
// Groups are searched from 1 up to and including 20, so group 0 is not looked at.
constexpr int kGroups = 20;

// The static type's name comes first, since the scripts are told types, and the object's own name
// stands in when it has no static data. Null gives an empty string, so callers can hand over an
// optional target or partner without a test.
std::string NameOf(const Sob* sob) {
  if (sob == nullptr) return "";
  return sob->getStatic() != nullptr ? sob->getStatic()->getName() : sob->getSobName();
}

// Null covers both a missing squadron and one without ships. Callers lean on that: once the result
// is non-null, the squadron pointer may be dereferenced too.
Ship* FirstShip(const Squadron* squadron) {
  return squadron != nullptr && squadron->getShips().size() > 0 ? squadron->getFirstShip() : nullptr;
}

// A squadron without an active command counts as not ordered by the player, so its events stay
// silent where this is asked.
bool GivenByPlayer(const Command* command) {
  return command != nullptr && command->getCommandOrigin() == Command::CO_Player;
}

bool IsHyperspaceCommand(const Command* command) {
  if (command == nullptr) return false;
  const int32_t type = command->getCommandType();
  return type == COMMAND_Hyperspace || type == COMMAND_HyperspaceViaGate || type == COMMAND_FormHyperspaceGate;
}

}  // namespace

// The mapping's tables, over the handler's surroundings.
class ChatterMapping {
 public:
  // Lives for a single getChatterEvent call. The position is held by reference, so what at()
  // writes lands directly in the caller's variable, which for OnEvent is the handler's own event
  // position.
  ChatterMapping(SoundEventHandler& handler, vector3& position) : h(handler), m_position(position) {}

  // The lowest hot-key group holding any of the squadron's ships; -1 when none.
  int lowestGroup(const Squadron& squadron) const {
    // Groups form the outer loop, so the lowest number wins whatever the ship order: with the
    // first ship in group 5 and the second in group 2, the answer is 2.
    const Selection& ships = squadron.getShips();
    for (int group = 1; group <= kGroups; ++group)
      for (uint32_t n = 0; n < ships.size(); ++n)
        if (ships[n]->isInGroup(group)) return group;
    return -1;
  }
  // The lowest group of ship when that group now has exactly one member; -1 otherwise.
  int aloneInGroup(const Sob& ship) const {
    // The first group that holds the ship decides and higher ones are not looked at. A ship in
    // group 2 with three others and alone in group 6 gives -1. A group the surroundings do not
    // know gives -1 as well.
    for (int group = 1; group <= kGroups; ++group) {
      if (!ship.isInGroup(group)) continue;
      const Selection* members = h.surroundings().hotKeyGroup(group);
      return members != nullptr && members->size() == 1 ? group : -1;
    }
    return -1;
  }
  bool strike(const Squadron& squadron) const { return h.surroundings().inStrikeGroup(squadron); }

  // Sets the event position at an object (none: invalid).
  void at(const Sob* sob) {
    // Without an object the old coordinates stay in place and only the valid flag falls. Nothing
    // here raises the flag again; OnEvent does that before each mapping.
    if (sob != nullptr)
      m_position = sob->getPosition();
    else
      h.m_positionValid = false;
  }
  // For events without a place: the distance filter then lets them pass, and the repeat filter
  // looks for a builder's position instead.
  void nowhere() { h.m_positionValid = false; }

  // Writes the arguments into the chosen chatter event when it calls a function.
  int yield(int number, const std::string& s0 = "", const std::string& s1 = "", float n0 = 0.0f, float n1 = 0.0f) {
    // The arguments stay in the chatter event until callScript pushes them, later in the same
    // OnEvent. The number is an index into kChatterNames, for example 45 for CE_CMD_BUILD. It is
    // returned even when the scripts define no such event, and OnEvent drops it then.
    SoundEventHandler::ChatterEvent* event = h.chatterEvent(number);
    // Speech events play a file and take no arguments, so theirs are left untouched.
    if (event != nullptr && event->type != SoundEventHandler::ChatterEvent::FT_Speech) {
      event->strings[0] = s0;
      event->strings[1] = s1;
      event->numbers[0] = n0;
      event->numbers[1] = n1;
    }
    return number;
  }

  int commandGiven(const GameEvent_CommandGiven& e) {
    // Voices orders of the player alone: the squadron's active command must carry the player's
    // origin, so orders from other origins end here. The place is the squadron's first ship, and
    // the first target stands for the whole target list.
    Squadron* squadron = e.m_squadron;
    Ship* first = FirstShip(squadron);
    if (first == nullptr || !GivenByPlayer(squadron->getActiveCommand())) return kNone;
    at(first);
    const Sob* target = e.m_targets != nullptr && e.m_targets->size() > 0 ? (*e.m_targets)[0] : nullptr;
    std::string s0 = NameOf(first);
    const std::string s1 = NameOf(target);
    switch (e.m_commandType) {
      case COMMAND_Idle: return yield(3, s0, s1);
      // A squadron in a strike group is announced as "STRIKE" in place of its ship type, so the
      // script can speak for the group.
      case COMMAND_Move: return yield(0, strike(*squadron) ? "STRIKE" : s0, s1);
      case COMMAND_Attack: {
        // Tells the attack script what is being attacked: 1 for a ship or subsystem of the same
        // player, 2 for an asteroid, salvage or dust cloud, 3 for a special attack, 0 for the
        // rest.
        float n0 = 0.0f;
        if (target != nullptr) {
          const SobType kind = target->getSobType();
          const Player* player = e.m_player;
          // The owner is read through SobWithMesh, so a target that is not one cannot count as the
          // player's own.
          const auto* withMesh = dynamic_cast<const SobWithMesh*>(target);
          if ((kind == SobType::Ship || kind == SobType::SubSystem) && withMesh != nullptr && withMesh->getPlayerOwner() == player)
            n0 = 1.0f;
          else if (kind == SobType::Asteroid || kind == SobType::Salvage || kind == SobType::DustCloud)
            n0 = 2.0f;
        }
        // The target's kind outranks the way of attacking: a special attack on an asteroid stays 2
        // and keeps the ship's name. Only a target still at 0 can become 3 or be announced as
        // "STRIKE", and both can happen together.
        if (n0 == 0.0f) {
          const auto* attack = dynamic_cast<const AttackCommand*>(squadron->getActiveCommand());
          if (attack != nullptr && attack->isSpecialAttack()) n0 = 3.0f;
          if (strike(*squadron)) s0 = "STRIKE";
        }
        return yield(6, s0, s1, n0);
      }
      case COMMAND_Build: return yield(45, s0, s1);
      // A squadron that also holds a resource command docks as part of that work, so the order is
      // not voiced.
      case COMMAND_Dock: return squadron->tryToGetCommand(COMMAND_Resource) != nullptr ? kNone : yield(9, s0, s1);
      case COMMAND_Resource: {
        const Command* current = squadron->getActiveCommand();
        // Voiced only if resourcing is what the squadron is doing now, not when the active command
        // is another one.
        return current != nullptr && current->getCommandType() == COMMAND_Resource ? yield(4, s0, s1) : kNone;
      }
      case COMMAND_WaypointMove: return yield(1, s0, s1);
      case COMMAND_Parade: return yield(10, s0, s1);
      case COMMAND_Guard: return yield(8, s0, s1);
      case COMMAND_Capture: return yield(5, s0, s1);
      case COMMAND_MoveToSob: return yield(2, s0, s1);
      case COMMAND_FormHyperspaceGate: return yield(43, s0, s1);
      case COMMAND_HyperspaceViaGate: return yield(42, s0, s1);
      case COMMAND_Repair: return yield(47, s0, s1);
      case COMMAND_Retire: return yield(11, s0, s1);
      case COMMAND_LayMines: return yield(46, s0, s1);
      case COMMAND_AttackMove: return yield(51, s0, s1);
      default: return kNone;
    }
  }

  int combat(const GameEvent_Combat& e) {
    // Maps the combat kinds, with the squadron's first ship as speaker and place and the first of
    // the others as the opponent. A squadron without ships is silent; a missing opponent just
    // gives an empty name, except for kind 7, which needs one.
    Squadron* squadron = e.m_squadron;
    Ship* first = FirstShip(squadron);
    if (first == nullptr) return kNone;
    at(first);
    const Sob* enemy = e.m_others != nullptr && e.m_others->size() > 0 ? (*e.m_others)[0] : nullptr;
    const std::string s0 = NameOf(first);
    const std::string s1 = NameOf(enemy);
    const std::string striking = strike(*squadron) ? "STRIKE" : s0;
    switch (e.m_kind) {
      case 0: return yield(26, s0, s1, static_cast<float>(squadron->getTactics()));
      // The number is the lowest hot-key group, or -1 when no ship of the squadron is in one.
      case 1: return yield(27, s0, s1, static_cast<float>(lowestGroup(*squadron)));
      case 2: {
        const int group = lowestGroup(*squadron);
        const uint32_t frame = universe != nullptr ? universe->getFrameCount() : 0;
        // Without a group the script gets -1 or -2 by the parity of the frame count, which lets it
        // vary its line: frame 8 gives -1, frame 7 gives -2. Negative values therefore mean no
        // group.
        return yield(28, s0, "", group != -1 ? static_cast<float>(group) : -1.0f - static_cast<float>(frame % 2));
      }
      case 3: {
        // Health goes out as a fraction, so 150 of 600 becomes 0.25. A maximum of zero gives 0
        // instead of a division by zero.
        const float maximum = first->getMaxHealth();
        return yield(36, s0, "", maximum > 0.0f ? first->getCurrentHealth() / maximum : 0.0f);
      }
      case 4: {
        vector3 eye;
        // OnEvent has already turned the event away if no camera answered, and at() has set the
        // position, so this is the distance from the camera to the squadron's first ship.
        h.surroundings().cameraEye(eye);
        return yield(56, striking, s1, (m_position - eye).length());
      }
      case 5: return yield(37, s0);
      case 6: return yield(38, s0);
      case 7: {
        const auto* missile = dynamic_cast<const SobWithMesh*>(enemy);
        // Needs a missile whose owner differs from the squadron's; the player's own missiles and
        // other objects stay silent.
        if (enemy == nullptr || enemy->getSobType() != SobType::Missile || missile == nullptr ||
            missile->getPlayerOwner() == squadron->getPlayerOwner())
          return kNone;
        return yield(39, striking, "", static_cast<float>(lowestGroup(*squadron)));
      }
      case 8: return yield(40, s0);
      case 9: return yield(52, s0);
      // Three kinds share event 65 and are told apart by the number: kinds 10, 11 and 12 become 2,
      // 1 and 3.
      case 10: return yield(65, s0, s1, 2.0f);
      case 11: return yield(65, s0, s1, 1.0f);
      case 12: return yield(65, s0, s1, 3.0f);
      default: return kNone;
    }
  }

  // Calls the script function StatusBuildAvailable itself and returns kNone in every case, so
  // neither the weight gate nor the filters apply to it. OnEvent maps before it checks whether
  // chatter is enabled, so this does not depend on that flag either.
  int buildAvailable(const GameEvent_BuildAvailable& e) {
    at(e.m_ship);
    if (e.m_available == nullptr) return kNone;
    bool anyNew = false;
    bool subsystem = false;
    int32_t family = -1;
    bool remembered = false;
    std::string kept;
    for (const BuildData* item : *e.m_available) {
      // The insert both tests and records: a type id already announced by this handler fails it
      // and is skipped, so an option is announced once even if the event lists it again.
      if (item == nullptr || !h.m_announced.insert(item->m_typeid).second) continue;
      anyNew = true;
      const SobStatic* type = Vr2Identify::GetStatic(item->m_typeid);
      if (type == nullptr) continue;
      kept = type->getName();
      // The first new type with static data sets the family the later ones are compared with.
      if (!remembered) {
        family = type->GetDisplayFamilyIndex();
        remembered = true;
        if (type->getType() == SobType::SubSystem) subsystem = true;
      } else if (type->GetDisplayFamilyIndex() != family) {
        // New types from different display families have no family in common, so the search stops
        // and -1 stands for that.
        family = -1;
        break;
      }
    }
    if (!anyNew) return kNone;
    FamilyListMgr* families = FamilyListMgr::instance();
    const bool known = families != nullptr && families->List(FamilyListMgr::Display).GetFamily(family) != nullptr;
    // The script hears a name only when the new types share a known display family. Families 4, 4,
    // 4 give the name of the third type, while a subsystem as the first type gives an empty
    // string.
    const std::string text = known && !subsystem ? kept : "";
    lua_State* L = h.m_lua->GetState();
    // Remembering the stack height lets lua_settop clear whatever is left, including the value
    // lua_getglobal pushed when the global is not a function and so was not called.
    const int top = lua_gettop(L);
    lua_getglobal(L, "StatusBuildAvailable");
    if (lua_isfunction(L, -1)) {
      lua_pushstring(L, text.c_str());
      lua_call(L, 1, 0);
    }
    lua_settop(L, top);
    return kNone;
  }

  // The type tag is what makes each static_cast valid, so a new case must cast to the record class
  // that belongs to its tag. Cases set the place before they yield, and return kNone when the
  // object they speak about is missing.
  int map(const GameEventSys::Event& event) {
    switch (event.m_type) {
      case GE_BuildUnitStart: {
        const auto& e = static_cast<const GameEvent_BuildUnitStart&>(event);
        if (e.m_ship == nullptr) return kNone;
        at(e.m_ship);
        // Only a type id is known when building starts, so the name comes from the type's static
        // data; without build data it is empty.
        const SobStatic* built = e.m_buildData != nullptr ? Vr2Identify::GetStatic(e.m_buildData->m_typeid) : nullptr;
        return yield(23, NameOf(e.m_ship), built != nullptr ? built->getName() : "");
      }
      case GE_BuildUnitComplete: {
        const auto& e = static_cast<const GameEvent_BuildUnitComplete&>(event);
        if (e.m_ship == nullptr) return kNone;
        at(e.m_ship);
        // Finished ships and finished subsystems share event 22; the number tells the script
        // which, 1 here and 2 for a subsystem.
        return yield(22, NameOf(e.m_ship), NameOf(FirstShip(e.m_squadron)), 1.0f);
      }
      case GE_BuildSubSystemComplete: {
        const auto& e = static_cast<const GameEvent_BuildSubSystemComplete&>(event);
        if (e.m_ship == nullptr) return kNone;
        at(e.m_ship);
        return yield(22, NameOf(e.m_ship), NameOf(e.m_subSystem), 2.0f);
      }
      case GE_BuildUnitUnitCaps: {
        const auto& e = static_cast<const GameEvent_BuildUnitUnitCaps&>(event);
        if (e.m_ship == nullptr) return kNone;
        at(e.m_ship);
        return yield(64, NameOf(e.m_ship));
      }
      case GE_BuildAvailable: return buildAvailable(static_cast<const GameEvent_BuildAvailable&>(event));
      case GE_Research: {
        const auto& e = static_cast<const GameEvent_Research&>(event);
        nowhere();
        // An item without an upgrade type counts as research, anything else as an upgrade,
        // including a missing record. The same kind then picks from two rows: kind 2 gives 62 for
        // research and 70 for an upgrade.
        const bool research = e.m_research != nullptr && e.m_research->m_upgradeTypeUnion == ResearchData::NoUpgrade;
        switch (e.m_kind) {
          case 2: return yield(research ? 62 : 70);
          case 3: return yield(research ? 69 : 72);
          case 4: return yield(research ? 68 : 71);
          default: return kNone;
        }
      }
      case GE_ShipRemoved: {
        const auto& e = static_cast<const GameEvent_ShipRemoved&>(event);
        // Only removal reason 1 is voiced; ships that leave for another reason go silently.
        if (e.m_ship == nullptr || e.m_reason != 1) return kNone;
        nowhere();
        // Passes the number of the group in which this ship is the sole member, or -1, so the
        // script can tell when a whole hot-key group goes with it.
        return yield(32, NameOf(e.m_ship), "", static_cast<float>(aloneInGroup(*e.m_ship)));
      }
      case GE_ShipCaptured:
      case GE_ShipCaptureFailed: {
        // Two records of one shape but of two classes: each is read as what it is.
        const auto pair = [](const auto& record) { return std::pair{record.m_ship, record.m_other}; };
        // Both branches must yield the same pair type for the conditional to compile, so the two
        // records have to keep matching field types.
        const auto [ship, other] = event.m_type == GE_ShipCaptureFailed
                                       ? pair(static_cast<const GameEvent_ShipCaptureFailed&>(event))
                                       : pair(static_cast<const GameEvent_ShipCaptured&>(event));
        if (ship == nullptr) return kNone;
        at(ship);
        // A failed capture needs no distance; a successful one goes on to add how far the camera
        // is from the ship.
        if (event.m_type == GE_ShipCaptureFailed) return yield(30, NameOf(ship), NameOf(other));
        vector3 eye;
        h.surroundings().cameraEye(eye);
        return yield(29, NameOf(ship), NameOf(other), (m_position - eye).length());
      }
      case GE_ShipRepairs: {
        const auto& e = static_cast<const GameEvent_ShipRepairs&>(event);
        if (e.m_ship == nullptr) return kNone;
        at(e.m_ship);
        return yield(31, NameOf(e.m_ship), NameOf(e.m_repaired), static_cast<float>(e.m_kind));
      }
      case GE_ResourceCollection: {
        const auto& e = static_cast<const GameEvent_ResourceCollection&>(event);
        if (e.m_ship == nullptr) return kNone;
        at(e.m_ship);
        const std::string s0 = NameOf(e.m_ship);
        // Kinds 3, 4, 6 and 7 share event 24 and are told apart by the numbers 1, 3, 6 and 2.
        // These differ from the kind in part, so the scripts must go by the number sent.
        switch (e.m_kind) {
          case 0: return yield(33, s0);
          case 1: return yield(34, s0);
          case 2: return yield(76, s0);
          case 3: return yield(24, s0, "", 1.0f);
          case 4: return yield(24, s0, "", 3.0f);
          case 5: return yield(61, s0, "", 5.0f);
          case 6: return yield(24, s0, "", 6.0f);
          case 7: return yield(24, s0, "", 2.0f);
          default: return kNone;
        }
      }
      case GE_PlayerAlliance: {
        // Alliances are voiced outside the campaign only.
        if (h.surroundings().inCampaign()) return kNone;
        nowhere();
        return yield(80, "", "", static_cast<float>(static_cast<const GameEvent_PlayerAlliance&>(event).m_kind));
      }
      case GE_ShipDocked:
      case GE_ShipLaunched: {
        // Two records of one shape but of two classes: each is read as what it is.
        const auto pair = [](const auto& record) { return std::pair{record.m_ship, record.m_other}; };
        const auto [shipId, otherId] = event.m_type == GE_ShipLaunched
                                           ? pair(static_cast<const GameEvent_ShipLaunched&>(event))
                                           : pair(static_cast<const GameEvent_ShipDocked&>(event));
        // The record holds ids, not objects, so each has to be resolved and may turn out to have
        // no object behind it.
        Sob* first = shipId != nullptr ? shipId->getSobPtr() : nullptr;
        Sob* second = otherId != nullptr ? otherId->getSobPtr() : nullptr;
        if (first == nullptr) return kNone;
        Ship* ship = first->getShipPtr();
        if (event.m_type == GE_ShipLaunched) {
          // A launch is voiced only for a ship whose squadron acts on the player's order. The
          // carrier may be missing and then has an empty name.
          if (ship == nullptr || ship->getSquadron() == nullptr || !GivenByPlayer(ship->getSquadron()->getActiveCommand()))
            return kNone;
          at(first);
          return yield(7, NameOf(first), NameOf(second));
        }
        // Docking needs both partners, unlike a launch. An object that is not a ship passes
        // without the order test, since it has no squadron to ask.
        if (second == nullptr) return kNone;
        if (ship != nullptr && (ship->getSquadron() == nullptr || !GivenByPlayer(ship->getSquadron()->getActiveCommand())))
          return kNone;
        at(first);
        return yield(35, NameOf(first), NameOf(second));
      }
      case GE_CloakingStatusChange: {
        const auto& e = static_cast<const GameEvent_CloakingStatusChange&>(event);
        // The bound on the kind protects the sum below: 0 to 3 become events 13 to 16, while 4
        // would land on 17, the tactics event.
        if (e.m_ship == nullptr || e.m_ship->isDead() || e.m_kind < 0 || e.m_kind > 3) return kNone;
        at(e.m_ship);
        return yield(13 + e.m_kind, NameOf(e.m_ship));
      }
      case GE_CommandGiven: return commandGiven(static_cast<const GameEvent_CommandGiven&>(event));
      case GE_CommandCouldNotBeIssued:
      case GE_CommandCancelled:
      case GE_CommandCompelete: {
        // Three records of one shape but of three classes: each is read as what it is.
        const auto fields = [](const auto& record) { return std::pair{record.m_commandType, record.m_squadron}; };
        const auto [commandType, squadron] =
            event.m_type == GE_CommandCancelled    ? fields(static_cast<const GameEvent_CommandCancelled&>(event))
            : event.m_type == GE_CommandCompelete ? fields(static_cast<const GameEvent_CommandCompelete&>(event))
                                                  : fields(static_cast<const GameEvent_CommandCouldNotBeIssued&>(event));
        // Stands before the search for a ship, because a squadron that has despawned may have none
        // left and the function would return first.
        if (event.m_type == GE_CommandCompelete && commandType == COMMAND_Despawn && !h.m_speechReleased) {
          // The first completed despawn of a game lets the fleet speak.
          if (SoundManager* sound = SoundManager::i()) sound->EnableSpeech(true);
          h.m_speechReleased = true;
        }
        Ship* first = FirstShip(squadron);
        if (first == nullptr) return kNone;
        at(first);
        const std::string s0 = NameOf(first);
        if (event.m_type == GE_CommandCouldNotBeIssued) return yield(12, s0);
        if (event.m_type == GE_CommandCompelete) return commandType == COMMAND_Move ? yield(79, s0, "", 8.0f) : kNone;
        // Only cancellations get this far, as the other two records have returned above. Command
        // types 2 and 1 are voiced as event 48 with 1 or 0; the rest sound like the idle order,
        // event 3.
        if (commandType == 2) return yield(48, s0, "", 1.0f);
        if (commandType == 1) return yield(48, s0, "", 0.0f);
        return yield(3, s0);
      }
      case GE_TacticsSet: {
        const auto& e = static_cast<const GameEvent_TacticsSet&>(event);
        Ship* first = FirstShip(e.m_squadron);
        if (first == nullptr) return kNone;
        at(first);
        return yield(17, NameOf(first), "", static_cast<float>(e.m_tactics));
      }
      case GE_StrikeGroupFormed: {
        const auto& e = static_cast<const GameEvent_StrikeGroupFormed&>(event);
        vector3 centre;
        // The centre comes from the surroundings; their base answer is false, which keeps the
        // event silent.
        if (e.m_strikeGroup == nullptr || !h.surroundings().strikeGroupCentre(e.m_strikeGroup, centre)) return kNone;
        // Written directly, because the place is a point between ships and not an object at()
        // could take.
        m_position = centre;
        return yield(25, "", "", 1.0f);
      }
      case GE_Combat: return combat(static_cast<const GameEvent_Combat&>(event));
      case GE_DefenseFieldStatusChange: {
        const auto& e = static_cast<const GameEvent_DefenseFieldStatusChange&>(event);
        if (e.m_ship == nullptr) return kNone;
        at(e.m_ship);
        return yield(54, NameOf(e.m_ship), "", static_cast<float>(e.m_kind));
      }
      case GE_HyperspaceStatus: {
        const auto& e = static_cast<const GameEvent_HyperspaceStatus&>(event);
        Ship* first = FirstShip(e.m_squadron);
        // Hyperspace is voiced for squadrons under the player's own order; the squadron is known
        // to exist once it has a first ship.
        if (first == nullptr || !GivenByPlayer(e.m_squadron->getActiveCommand())) return kNone;
        at(first);
        const std::string s0 = NameOf(first);
        switch (e.m_kind) {
          // These four kinds share event 42 and pass the kind on unchanged as the number.
          case 0: case 1: case 3: case 6: return yield(42, s0, "", static_cast<float>(e.m_kind));
          case 2: return yield(53, s0);
          case 4: return yield(44, s0);
          case 5: return yield(55, s0, "", 14.0f);
          default: return kNone;
        }
      }
      case GE_SpecialSpeech: {
        const auto& e = static_cast<const GameEvent_SpecialSpeech&>(event);
        if (e.m_ship == nullptr) return kNone;
        at(e.m_ship);
        const std::string s0 = NameOf(e.m_ship);
        const std::string s1 = NameOf(e.m_other);
        // Several kinds share an event and differ by number: 0 and 1 go to 55, 2 to 5 go to 79.
        // Kinds 6 and 7 join the strike group event 25, which takes no names.
        switch (e.m_kind) {
          case 0: return yield(55, s0, s1, 1.0f);
          case 1: return yield(55, s0, s1, 2.0f);
          case 2: return yield(79, s0, s1, 5.0f);
          case 3: return yield(79, s0, s1, 11.0f);
          case 4: return yield(79, s0, s1, 4.0f);
          case 5: return yield(79, s0, s1, 3.0f);
          case 6: return yield(25, "", "", 3.0f);
          case 7: return yield(25, "", "", 2.0f);
          default: return kNone;
        }
      }
      case GE_SubSystemEvent: {
        const auto& e = static_cast<const GameEvent_SubSystemEvent&>(event);
        if (e.m_subSystem == nullptr || e.m_ship == nullptr || e.m_kind < 0 || e.m_kind > 3) return kNone;
        at(e.m_ship);
        // The subsystem comes first here and its ship second. Kinds 0 to 3 go out as 1 to 4, so 0
        // is not used.
        return yield(57, NameOf(e.m_subSystem), NameOf(e.m_ship),
                     static_cast<float>(e.m_kind + 1));
      }
      case GE_CloudEvent: {
        const auto& e = static_cast<const GameEvent_CloudEvent&>(event);
        if (e.m_object == nullptr) return kNone;
        if (Ship* ship = e.m_object->getShipPtr()) {
          const Command* current = ship->getSquadron() != nullptr ? ship->getSquadron()->getActiveCommand() : nullptr;
          // A ship still launching is not reported; objects that are not ships skip this test.
          if (current != nullptr && current->getCommandType() == COMMAND_Launch) return kNone;
        }
        at(e.m_object);
        return yield(59, NameOf(e.m_object), "", static_cast<float>(e.m_kind));
      }
      case GE_SquadronSpotted: {
        const auto& e = static_cast<const GameEvent_SquadronSpotted&>(event);
        Ship* first = FirstShip(e.m_squadron);
        // The player's own squadrons are not news, so only those with another owner are reported.
        if (first == nullptr || e.m_squadron->getPlayerOwner() == event.m_player) return kNone;
        at(first);
        const bool hyperspacing = e.m_squadron->isInHyperspace() || IsHyperspaceCommand(e.m_squadron->getActiveCommand());
        // 10 is sent for a squadron entering hyperspace and 9 for other sightings. Having a
        // hyperspace command is not enough for 10; the squadron must also be entering.
        const float n0 = hyperspacing && e.m_squadron->isHyperspaceEntering() ? 10.0f : 9.0f;
        // The second string is a flag here and not a name: "c" for a cloaked ship, empty
        // otherwise.
        return yield(79, NameOf(first), first->getVisibility()->isCloaked() ? "c" : "", n0);
      }
      case GE_HotkeyGroupSelected: {
        const auto& e = static_cast<const NDGameEvent_HotkeyGroupSelected&>(event);
        if (e.m_selection == nullptr || e.m_selection->size() == 0) return kNone;
        const Sob* first = (*e.m_selection)[0];
        at(first);
        // The one event that fills both numbers, group and kind. Its script entry needs function
        // type FT_S0N0N1 for the second to be passed on.
        return yield(20, NameOf(first), "", static_cast<float>(static_cast<uint32_t>(e.m_group)), static_cast<float>(e.m_kind));
      }
      case GE_ShipsSelected: {
        const auto& e = static_cast<const NDGameEvent_ShipsSelected&>(event);
        if (e.m_selection == nullptr || e.m_selection->size() == 0) return kNone;
        at((*e.m_selection)[0]);
        return yield(21, NameOf((*e.m_selection)[0]));
      }
      case GE_SubSystemSelected: {
        const auto& e = static_cast<const NDGameEvent_SubSystemSelected&>(event);
        if (e.m_selection == nullptr || e.m_selection->size() == 0) return kNone;
        // Answers with an interface sound at once and no chatter, so it plays whether or not the
        // scripts have loaded.
        if (ITweak* tweak = ITweak::i()) h.surroundings().playInterfaceSound(tweak->ship.subSystemMouseClickSound);
        return kNone;
      }
      case GE_BattleStatus:
        nowhere();
        return yield(41, "", "", static_cast<const NDGameEvent_BattleStatus&>(event).m_balance);
      case GE_BuildingUnit: {
        const auto& e = static_cast<const NDGameEvent_BuildingUnit&>(event);
        if (e.m_ship == nullptr) return kNone;
        at(e.m_ship);
        return yield(63, NameOf(e.m_ship));
      }
      default: return kNone;
    }
  }

 private:
  SoundEventHandler& h;
  vector3& m_position;
};

// The race is written to the Lua global before mapping, because buildAvailable may call a script
// during it and other events call theirs soon after. With no universe or player the global keeps
// its last value.
int SoundEventHandler::getChatterEvent(const GameEventSys::Event& event, vector3& position) {
  if (universe != nullptr)
    if (const Player* player = universe->getCurrentPlayer())
      m_lua->SetNumber("currentRace", static_cast<double>(player->getRaceID()));
  ChatterMapping mapping(*this, position);
  return mapping.map(event);
}
