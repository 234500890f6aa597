/*
 * Stands in for the game world behind the build code's hooks, so that build rules and queues run
 * without real ships or type files. A test fills the static tables and FakeShip records, calls
 * install(), and the hooks then answer from those tables each time they are asked, so a later
 * change to a record shows at the next call. Type names become ids through idOf(), and the type
 * creators turn table entries into SobStatic objects. The tables are shared by the whole program,
 * so uninstall() has to empty them before the next test.
 */
#pragma once
// A small world for the build rules and queues: ship and subsystem types made on request from
// a table (cost, time, families), an identity table of names, research that is done when the
// test says so, and production ships that are plain records behind the opaque Ship pointer.
// install() puts the hooks in place; uninstall() removes them.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "game/players/upcalls.h"
#include "game/players/prerequisites.h"
#include "game/world/sob/sobstatic.h"
#include "game/world/upcalls.h"
#include "tests/game/world/static_creators.h"

namespace vr2test {

// One row of the type table. make() copies the three families into the static, while cost, time
// and generic are read from the row by the hooks. Aggregate initialisation in the tests depends on
// the field order.
struct BuildTypeDef {
  SobType kind = SobType::Ship;
  int32_t cost = 100;
  int32_t time = 10;
  int32_t buildFamily = 0;
  int32_t displayFamily = -1;
  int32_t ucFamily = 0;
  uint32_t generic = 0;  ///< subsystems
};

/// A production ship as the build hooks see it.
struct FakeShip {
  Player* owner = nullptr;
  bool canWork = true;
  float speed = 1.0f;
  float distance = 10000.0f;
  // Family 0 is buildable by default, which matches the default buildFamily of a type.
  std::set<int32_t> families{0};
  /// The type ids each free hardpoint takes, in hardpoint order.
  std::vector<std::set<uint32_t>> freeHardpoints;
  std::set<uint32_t> present;
  // Count of fitted subsystems by generic type; a missing key counts as 0.
  std::map<uint32_t, int32_t> fittedGeneric;
  std::vector<std::string> built;  ///< squadrons and subsystems, by type name or id
  // The result points at a FakeShip, not at a Ship, so it may only be handed around and turned
  // back with of().
  Ship* ship() { return reinterpret_cast<Ship*>(this); }
  static FakeShip& of(const Ship* ship) { return *reinterpret_cast<FakeShip*>(const_cast<Ship*>(ship)); }
};

// Holds the tables in function-local statics, so every file that includes this header sees the
// same ones and no separate definition is needed.
struct BuildWorld {
  static std::map<std::string, BuildTypeDef>& types() {
    static std::map<std::string, BuildTypeDef> s;
    return s;
  }
  static std::map<std::string, uint32_t>& ids() {
    static std::map<std::string, uint32_t> s;
    return s;
  }
  static std::set<uint32_t>& researchDone() {
    static std::set<uint32_t> s;
    return s;
  }
  static std::map<int32_t, int32_t>& displayNumParams() {
    static std::map<int32_t, int32_t> s;
    return s;
  }

  // Changes the ASCII letters a to z only; other characters pass unchanged.
  static std::string upper(std::string text) {
    for (char& c : text) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
  }
  /// Names share one id space here; research names carry a prefix of their own.
  static uint32_t idOf(const std::string& name) {
    // Id 0 is kept for the empty name. A new name gets the table's size plus one, so the first is
    // 1 and the second 2, while emplace leaves a known name with the id it has. Case does not
    // matter: "Big" and "BIG" share one id.
    if (name.empty()) return 0;
    auto [it, added] = ids().emplace(upper(name), static_cast<uint32_t>(ids().size() + 1));
    return it->second;
  }
  // The prefix keeps a research item and a type of the same name on different ids.
  static uint32_t researchId(const std::string& name) { return name.empty() ? 0 : idOf("research:" + name); }
  static const BuildTypeDef* def(const SobStatic* s) {
    // The lookup is exact, so rows are keyed in upper case like the names that typeNameOfId gives
    // out.
    auto it = types().find(s->getName());
    return it == types().end() ? nullptr : &it->second;
  }

  static SobStatic* make(SobType kind, const std::string& name, SobStatic* reuse) {
    auto it = types().find(name);
    // An object passed in for reuse is returned unchanged, even when its name has no row.
    if (reuse) return reuse;
    // A row of the other kind counts as unknown: asking for a subsystem named FRIGATE gives null
    // when that row is a ship.
    if (it == types().end() || it->second.kind != kind) return nullptr;
    auto* s = new SobStatic(name, kind);
    s->m_buildFamily = it->second.buildFamily;
    s->m_displayFamily = it->second.displayFamily;
    s->m_unitCapsFamily = it->second.ucFamily;
    return s;
  }

  // Call before loading any build file. It replaces the whole set of player hooks, so a test that
  // needs one more must add it afterwards.
  static void install() {
    vr2test::setStaticCreate(SobType::Ship, [](const std::string& name, SobStatic* reuse) { return make(SobType::Ship, name, reuse); });
    vr2test::setStaticCreate(SobType::SubSystem,
                    [](const std::string& name, SobStatic* reuse) { return make(SobType::SubSystem, name, reuse); });
    // Only typeNameOfId changes in the world's set; the other entries are carried over.
    WorldUpCalls world = worldUpCalls();
    world.typeNameOfId = [](SobType, unsigned long id) -> const char* {
      for (const auto& [name, value] : ids()) {
        // Points into the map's key, which stays valid until ids() is cleared.
        if (value == id) return name.c_str();
      }
      return nullptr;
    };
    setWorldUpCalls(world);
    PlayersUpCalls hooks;
    hooks.sobStaticId = &idOf;
    hooks.researchId = &researchId;
    hooks.displayFamilyNumParam = [](int32_t index, int32_t* numParam) {
      auto it = displayNumParams().find(index);
      if (it == displayNumParams().end()) return false;
      *numParam = it->second;
      return true;
    };
    hooks.genericSubSystemType = [](const SobStatic* s) { return def(s) ? def(s)->generic : 0u; };
    hooks.costAndTime = [](const SobStatic* s, int32_t* cost, int32_t* time) {
      const BuildTypeDef* d = def(s);
      if (!d) return false;
      *cost = d->cost;
      *time = d->time;
      return true;
    };
    hooks.researchDone = [](const Player*, uint32_t id) { return researchDone().count(id) != 0; };
    hooks.owner = [](const Ship* ship) { return FakeShip::of(ship).owner; };
    hooks.canWorkOnJobs = [](const Ship* ship) { return FakeShip::of(ship).canWork; };
    hooks.buildSpeedMultiplier = [](const Ship* ship) { return FakeShip::of(ship).speed; };
    hooks.canBuildFamily = [](const Ship* ship, int32_t family) { return FakeShip::of(ship).families.count(family) != 0; };
    hooks.distanceToCamera = [](const Ship* ship) { return FakeShip::of(ship).distance; };
    hooks.subSystemTypePresent = [](const Ship* ship, uint32_t id) { return FakeShip::of(ship).present.count(id) != 0; };
    hooks.availableSpaceForSubSystem = [](const Ship* ship, uint32_t id) {
      for (const auto& fits : FakeShip::of(ship).freeHardpoints) {
        if (fits.count(id)) return true;
      }
      return false;
    };
    hooks.subSystemsFitted = [](const Ship* ship, uint32_t generic) {
      auto& fitted = FakeShip::of(ship).fittedGeneric;
      auto it = fitted.find(generic);
      return it == fitted.end() ? 0 : it->second;
    };
    hooks.freeHardpointCount = [](const Ship* ship) {
      return static_cast<int32_t>(FakeShip::of(ship).freeHardpoints.size());
    };
    // The index must be below freeHardpointCount for the same ship.
    hooks.hardpointFits = [](const Ship* ship, int32_t index, uint32_t id) {
      return FakeShip::of(ship).freeHardpoints[static_cast<std::size_t>(index)].count(id) != 0;
    };
    hooks.createSquadron = [](Ship* ship, const std::string& name) {
      FakeShip::of(ship).built.push_back(name);
      return reinterpret_cast<Squadron*>(ship);
    };
    // Only records the order. The free hardpoints and fitted counts stay as they were, so a test
    // that needs the fitted state sets it by hand.
    hooks.buildSubSystem = [](Ship* ship, uint32_t id) {
      FakeShip::of(ship).built.push_back("subsystem " + std::to_string(id));
      return reinterpret_cast<SubSystem*>(ship);
    };
    setPlayersUpCalls(hooks);
  }

  static void uninstall() {
    setPlayersUpCalls({});
    // Read again rather than restored from a copy, so changes made to other world entries since
    // install() survive.
    WorldUpCalls world = worldUpCalls();
    world.typeNameOfId = nullptr;
    setWorldUpCalls(world);
    staticClose();
    vr2test::setStaticCreate(SobType::Ship, nullptr);
    vr2test::setStaticCreate(SobType::SubSystem, nullptr);
    types().clear();
    // Numbering restarts at 1, so an id must not be carried from one test to the next.
    ids().clear();
    researchDone().clear();
    displayNumParams().clear();
    DependencyData::s_dependenciesAlwaysTrue = false;
  }
};

}  // namespace vr2test
