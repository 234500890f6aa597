#pragma once
// Squadrons that jump through the world's hyperspace manager: three players (the first and the
// third allied, the second their enemy), a jumping ship type with hyperspace and gate-abort
// data, inhibitor ship types (one starting with its ability off), the real hyperspace commands,
// and a fake one for the manager's own tests that tells its transit time and counts its
// arrivals and drops.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/savegame/savegamedata.h"
#include "game/commands/despawncommand.h"
#include "game/commands/formhyperspacegatecommand.h"
#include "game/commands/hyperspacecommand.h"
#include "game/commands/hyperspacemanager.h"
#include "tests/game/commands/squadroncommand_fixture.h"

namespace squadtest {

/// A command the manager carries with a set destination and transit time, counting the
/// manager's calls; the commands' own tests use the real ones.
class FakeJump final : public Command, public HyperspaceCommandCalls {
 public:
  FakeJump(Squadron* squadron, const vector3& destination, float transit)
      : Command(squadron, CO_Player), m_destination(destination), m_transit(transit) {}
  explicit FakeJump(SaveGameData* data) : Command(data) {}
  bool update(float) override { return true; }
  bool canBeInterrupted(CommandType, Command*) override { return true; }
  CommandType getCommandType() const override { return COMMAND_Hyperspace; }
  const char* getName() const override { return "COMMAND_Hyperspace"; }
  const vector3& getDestinationDtrm() const override { return m_destination; }
  float getTransitTime() const override { return m_transit; }
  void exitHyperspace() override { ++m_exits; }
  void dropOutOfHyperspace() override { ++m_drops; }
  // Saved under the hyperspace command's name (the registry knows no other); a test that saves
  // one installs its factory under that name with InstallFakeJumpFactory.
  const char* saveToken() override { return "HyperSpaceCommand"; }
  bool save(SaveGameData* data, SaveType type) override {
    return saveDescribed(data, type, "FakeJump", kRows, 4) && Command::save(data, type);
  }
  bool restore(SaveGameData* data) override {
    return restoreDescribed(data, "FakeJump", kRows, 4) && Command::restore(data);
  }

  vector3 m_destination;
  float m_transit = 0.0f;
  uint32_t m_exits = 0;
  uint32_t m_drops = 0;

  static const SaveData kRows[4];
};

inline const SaveData FakeJump::kRows[4] = {
    VR2_SAVE_ROW(FakeJump, m_destination, 1, 12, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(FakeJump, m_transit, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(FakeJump, m_exits, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(FakeJump, m_drops, 1, 4, SK_Records, SDF_Deterministic),
};

/// The hyperspace status events published: (kind, squadron).
class StatusLog : public GameEventSys::Listener {
 public:
  StatusLog() { GameEventSys::Instance()->RegisterClient(this); }
  ~StatusLog() { GameEventSys::Instance()->UnregisterClient(this); }
  void OnEvent(const GameEventSys::Event& event) override {
    if (event.m_type != GE_HyperspaceStatus) return;
    const auto& status = static_cast<const GameEvent_HyperspaceStatus&>(event);
    kinds.push_back(status.m_kind);
    squadrons.push_back(status.m_squadron);
  }
  std::vector<int32_t> kinds;
  std::vector<Squadron*> squadrons;
};

class HyperspaceTest : public SquadronCommandTest {
 protected:
  size_t worldPlayers() const override { return 3; }

  void SetUp() override {
    SquadronCommandTest::SetUp();
    ASSERT_TRUE(HyperSpaceCommand::install());
    ASSERT_TRUE(HyperSpaceViaGateCommand::install());
    ASSERT_TRUE(FormHyperspaceGateCommand::install());
    ASSERT_TRUE(DeSpawnCommand::install());
    // Gate-abort damage a quarter of the maximum health; transit 6 s, cost factor 2.
    DefineShip("Jumper", "s.SquadronSize = 3\ns.maxhealth = 400\ns.aggressiveFormation = 'delta'\n"
                         "s.defensiveFormation = 'delta'\ns.passiveFormation = 'delta'\n"
                         "addAbility(s, 'HyperSpaceCommand', 1, 2, 300, 50, 4, 6)\n"
                         "addAbility(s, 'HyperSpaceViaGateCommand', 1, 3, 0.25, 0)");
    // Inhibitors of radius 100, the second with its ability off at first.
    DefineShip("Inhibitor", "addAbility(s, 'HyperspaceInhibitorAbility', 1, 100)");
    DefineShip("Dormant", "addAbility(s, 'HyperspaceInhibitorAbility', 0, 100)");
    WorldUpCalls world = worldUpCalls();
    SquadronsUpCalls squadrons = squadronsUpCalls();
    HyperspaceManager::fillUpCalls(world, squadrons);
    setWorldUpCalls(world);
    setSquadronsUpCalls(squadrons);
    // A world made with the manager: the first and third players are one team.
    ASSERT_TRUE(Universe::Startup());
    std::vector<Universe::SlotInfo> slots(3);
    slots[1].team = 1;
    ASSERT_TRUE(universe->allocateAndAddPlayers(slots));
    ASSERT_NE(manager(), nullptr);
  }
  void TearDown() override {
    for (const char* name : {"HyperSpaceCommand", "HyperSpaceViaGateCommand", "FormHyperspaceGateCommand",
                             "DeSpawnCommand"})
      SaveObjectRegistryInstall(name, nullptr);
    SaveObjectRegistryInstall("HyperspaceInhibitorManager", nullptr);
    SquadronCommandTest::TearDown();
  }

  static HyperspaceManager* manager() { return HyperspaceManager::instance(); }
  /// Loads make fake commands of the saved hyperspace commands (for tests that save fakes).
  static void InstallFakeJumpFactory() {
    SaveObjectRegistryInstall("HyperSpaceCommand", [](SaveGameData* data) -> SaveObject* { return new FakeJump(data); });
  }

  /// Puts every formation of the squadron at position and its ships at their places.
  static void Place(Squadron* squadron, const vector3& position) {
    for (Formation* formation : squadron->getFormations()) {
      formation->setPosition(position);
      formation->setShipsToInitialPositions();
    }
  }
  /// An awake jumper squadron of the player at position.
  static Squadron* Jumper(int player, const vector3& position, const char* name = "wing") {
    Squadron* squadron = NewSquadron("Jumper", player, 0, name);
    squadron->rouse();
    Place(squadron, position);
    return squadron;
  }
  /// Gives the squadron a fake hyperspace command to destination.
  static FakeJump* Order(Squadron* squadron, const vector3& destination, float transit) {
    auto* jump = new FakeJump(squadron, destination, transit);
    squadron->addCommand(jump);
    return squadron->getActiveCommand() == jump ? jump : nullptr;
  }
  /// An inhibitor ship of the type for the player at position, in the world.
  Ship& InhibitorShip(int player, const vector3& position, const char* type = "Inhibitor") {
    Ship& ship = WorldShip(type, PlayerAt(player));
    ship.setPosition(position);
    return ship;
  }
};

/// The real hyperspace commands with ship types that jump, hold gates and pass them.
class HyperspaceCommandTest : public HyperspaceTest {
 public:
  using RU = Player::RU;

 protected:
  void SetUp() override {
    HyperspaceTest::SetUp();
    // The builders ask the first ship: the hyperspace, gate and de-spawn orders are allowed
    // here, the others keep the squadron tests' rules.
    ShipsUpCalls ships = shipsUpCalls();
    ships.orderRule = [](int32_t order) {
      switch (order) {
        case 1:   // move
        case 6:   // idle
        case 24:  // hyperspace
        case 27:  // form a gate
        case 28:  // through a gate
        case 32:  // off the map
        case 35:  // de-spawn
          return Ship::OrderRule{Ship::OrderRule::Always, 0};
        default:
          return Ship::OrderRule{};
      }
    };
    setShipsUpCalls(ships);
    // Cost per distance 1, at most 400 and at least 50 a ship; and a maximum below the minimum.
    DefineShip("Costly", "s.SquadronSize = 3\ns.aggressiveFormation = 'delta'\ns.defensiveFormation = 'delta'\n"
                         "s.passiveFormation = 'delta'\naddAbility(s, 'HyperSpaceCommand', 1, 1, 400, 50, 0, 0)");
    DefineShip("Capped", "s.SquadronSize = 3\ns.aggressiveFormation = 'delta'\ns.defensiveFormation = 'delta'\n"
                         "s.passiveFormation = 'delta'\naddAbility(s, 'HyperSpaceCommand', 1, 1, 40, 50, 0, 0)");
    // Gate ships: radius 500, exit 700, set-up cost 100, 30 a use; one whose use costs too much.
    const std::string single = "s.aggressiveFormation = 'delta'\ns.defensiveFormation = 'delta'\n"
                               "s.passiveFormation = 'delta'\n";
    DefineShip("Gate", single + "addAbility(s, 'FormHyperspaceGateCommand', 1, 500, 700, 100, 30)");
    DefineShip("DearGate", single + "addAbility(s, 'FormHyperspaceGateCommand', 1, 500, 700, 100, 4000000000)");
    // Gate users: transit 3 s, abort damage a quarter, cost factor 1.5 (and 2000000).
    DefineShip("Traveller", "s.SquadronSize = 3\ns.aggressiveFormation = 'delta'\ns.defensiveFormation = 'delta'\n"
                            "s.passiveFormation = 'delta'\ns.maxhealth = 400\n"
                            "addAbility(s, 'HyperSpaceViaGateCommand', 1, 3, 0.25, 1.5)");
    DefineShip("Rich", single + "addAbility(s, 'HyperSpaceViaGateCommand', 1, 3, 0.25, 2000000)");
  }

  static void SetResources(int player, int32_t raw) { PlayerAt(player)->setNumResourceUnits(RU::fromRaw(raw)); }
  static int32_t Resources(int player) { return PlayerAt(player)->getNumResourceUnitsFixedPoint().raw; }

  /// An awake squadron of the type for the player at position.
  static Squadron* At(const char* type, int player, const vector3& position, const char* name) {
    Squadron* squadron = NewSquadron(type, player, 0, name);
    squadron->rouse();
    Place(squadron, position);
    return squadron;
  }
  /// One world step of 0.1 s for the squadrons and the manager.
  void Step(const std::vector<Squadron*>& squadrons, int steps = 1) {
    for (int i = 0; i < steps; ++i) {
      for (Squadron* squadron : squadrons) squadron->update(0.1f);
      manager()->update(0.1f);
    }
  }
  template <class T>
  static T* Active(const Squadron* squadron) {
    return dynamic_cast<T*>(squadron->getActiveCommand());
  }
  static void Jump(Squadron* squadron, const vector3& to) {
    squadron->orderHyperspaceCommand(to, vector3(0.0f, 0.0f, 1.0f), vector3(0.0f, 1.0f, 0.0f), 0, Command::CO_Player);
  }
};

}  // namespace squadtest
